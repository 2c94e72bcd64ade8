// The exchange with the service desk against a real FTP server on loopback: the sending window with
// the real archive writer, the send's folder and order, a failed preparation that sends nothing, a
// stop in the middle, and the fetch of an answer with its stops.
#include "maintenance/service_exchange.h"

#include "archive_fixture.h"
#include "foundation/codepage.h"
#include "foundation/system_helpers.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/recv_data_window.h"
#include "maintenance/ui/send_data_window.h"
#include "platform/ftp_client.h"
#include "support/ftp_server.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include "support/patience.h"

namespace dz::test {
namespace {

// Drives the send and receive windows by filling their fields and calling their button handlers,
// then judges a run from three sides: the messages the scripted user collected, the files in the
// server's folder and the server's command log. SetUp gives a test its own settings folder and a
// probe that reports the internet as present; TearDown takes both away again. A test starts its
// server before it calls UseServer, which copies the port, login and CA file into the settings.
// The FTPDir setting joins the two directions: a send stores the folder name there and a fetch
// looks in that folder.
class ServiceExchangeTest : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // Saved before the variable is replaced, so TearDown can put it back. A variable that was
    // unset comes back empty, which the XDG rules treat the same way.
    oldXdg_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config")));
    // The server is on loopback, so the result must not depend on whether the test machine has a
    // network.
    SetInternetProbe([] { return true; });
  }
  void TearDown() override {
    SetInternetProbe({});
    // ServiceExtraCaFile gives access to a value that outlives the test, so the path is cleared to
    // keep this server's certificate out of the next one.
    ServiceExtraCaFile().clear();
    qputenv("XDG_CONFIG_HOME", oldXdg_);
    ArchiveTest::TearDown();
  }
  // The program's settings pointing at the server.
  void UseServer(LocalFtpServer &server, bool plain = false) {
    settings.WriteProgramString("FTP", "Host",
                                (plain ? QString("ftp://") : QString()) +
                                    "127.0.0.1:" + QString::number(server.Port()));
    settings.WriteProgramString("FTP", "User", LocalFtpServer::kUser);
    // The password goes through the secret writer, not the string writer; the first send test
    // checks that its plain text is absent from program.ini.
    settings.WriteProgramSecret("FTP", "Password", LocalFtpServer::kPassword);
    // The client needs this CA file to accept the certificate the test server presents.
    ServiceExtraCaFile() = server.CaFile();
  }
  // Compared with a one-item list, the result shows both that the expected folder exists and that
  // no second one was made.
  QStringList ClientFolders(LocalFtpServer &server) const {
    return QDir(server.Service()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }
  QByteArray oldXdg_;
};

// The Polish letters and the two-line description are there for the check of opis.txt: the letters
// must survive code page 1250, and the "\n" between the lines must arrive as "\r\n".
void FillForm(TfrmSendData &w) {
  w.Problem->setPlainText("Nie drukuje się przelew.\nDruga linia");
  w.ImieNazwisko->setText("Zażółć Gęślą");
  w.Telefon->setText("22 123 45 67");
}

TEST_F(ServiceExchangeTest, SendWindowChecksTheFormFirst) {
  user.Clear();
  TfrmSendData w(host);
  w.show();
  // Each row repairs the field the row before it failed on, so the table also fixes the order of
  // the checks: description, name, phone, server. The untouched initial text counts as no
  // description even with spaces after it, and a name of one space counts as empty. The last row
  // has a complete form and fails because this test sets no Host.
  const struct {
    QString problem, name, phone, text;
  } cases[] = {
      {TfrmSendData::InitialDescription() + "  ", "Jan", "1", "Nieokreślony OPIS PROBLEMU"},
      {"Opis", " ", "1", "Nieokreślone IMIĘ I NAZWISKO osoby wysyłającej dane"},
      {"Opis", "Jan", "", "Nieokreślony TELEFON kontaktowy"},
      {"Opis", "Jan", "1", "Nieokreślony serwer FTP serwisu (program.ini, sekcja [FTP], klucz Host)"},
  };
  for (const auto &c : cases) {
    w.Problem->setPlainText(c.problem);
    w.ImieNazwisko->setText(c.name);
    w.Telefon->setText(c.phone);
    w.Button1Click();
    EXPECT_EQ(user.texts().last(), c.text);
  }
  // Four clicks gave four messages, so a click stops at the first thing it finds wrong.
  EXPECT_EQ(user.texts().size(), 4);
  // Encoded archives are always compressed.
  w.CheckBox4->setChecked(false);
  // The box was unticked just before, so the tick seen here can only come from choosing the
  // encoded kind. Choosing full data gives the box back to the user.
  w.DataKindEncoded->setChecked(true);
  EXPECT_TRUE(w.CheckBox4->isChecked());
  EXPECT_FALSE(w.CheckBox4->isEnabled());
  w.DataKindFull->setChecked(true);
  EXPECT_TRUE(w.CheckBox4->isEnabled());
}

TEST_F(ServiceExchangeTest, FirstSendMakesTheFolderAndLaterSendsReuseIt) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  user.Clear();
  {
    // Full data without compression through the real archive writer.
    TfrmSendData w(host);
    w.show();
    FillForm(w);
    // Uncompressed archives carry the extension .zpk; the second send leaves this box alone and
    // its archive is a .spk.
    w.CheckBox4->setChecked(false);
    w.Button1Click();
    EXPECT_EQ(user.texts(), QStringList{"Dane zostały wysłane"});
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  // The client makes up the folder name on the first send and stores it in the settings, which is
  // the place the test can learn it from.
  const QString folder = settings.ReadProgramString("Ogólne", "FTPDir", "");
  EXPECT_TRUE(QRegularExpression("^[A-Y]{8}$").match(folder).hasMatch()) << folder.toStdString();
  EXPECT_EQ(ClientFolders(server), QStringList{folder});
  const QString there = server.Service() + "/" + folder;
  EXPECT_EQ(Read(there + "/Bin.zpk"), Read(Path("BIN/ARCHIWUM/Bin.zpk")));
  EXPECT_EQ(Read(there + "/Dane2.zpk"), Read(Path("DANE.2/ARCHIWUM/Dane2.zpk")));
  // Guards the two comparisons above, which would also hold if both sides had been read as empty.
  EXPECT_FALSE(Read(there + "/Bin.zpk").isEmpty());
  const QByteArray opis = Read(there + "/opis.txt");
  EXPECT_EQ(opis, Read(Vars().WorkDir + "/opis.txt"));
  // The first three lines depend on the build, the machine and the clock, so only their beginnings
  // are compared. From the fourth on the text is exact; the empty string at the end comes from the
  // line break that closes the file.
  const QStringList lines = FromCp1250(opis).split("\r\n");
  EXPECT_TRUE(lines[0].startsWith("Program: RIzuvodiz v.")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("System operacyjny: "));
  EXPECT_TRUE(lines[2].startsWith("Data zapytania: "));
  EXPECT_EQ(lines.mid(3), (QStringList{"Imię i nazwisko: Zażółć Gęślą", "Telefon: 22 123 45 67", "",
                                       "Nie drukuje się przelew.", "Druga linia", ""}));
  // The log must hold this exact command, by which the client asks the server to take every
  // permission off the folder.
  EXPECT_TRUE(server.Commands().contains("SITE CHMOD 000 " + folder));
  EXPECT_FALSE(QString::fromUtf8(Read(Path("BIN/program.ini"))).contains(LocalFtpServer::kPassword));

  // Compressed, the firm only: the same folder, no new one made.
  user.Clear();
  TfrmSendData w(host);
  w.show();
  FillForm(w);
  // Without the general data only the firm's archive is prepared and sent.
  w.CheckBox1->setChecked(false);
  w.Button1Click();
  EXPECT_EQ(user.texts(), QStringList{"Dane zostały wysłane"});
  EXPECT_EQ(ClientFolders(server), QStringList{folder});
  EXPECT_EQ(Read(there + "/Dane2.spk"), Read(Path("DANE.2/ARCHIWUM/Dane2.spk")));
  // The command log covers both sends, so a single MKD means the second one found its folder
  // through the stored name.
  EXPECT_EQ(server.Commands().filter("MKD").size(), 1);
}

TEST_F(ServiceExchangeTest, FailedPreparationSendsNothing) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  // A stale archive of an earlier run must not go out in place of the failed one.
  QDir().mkpath(Path("BIN/ARCHIWUM"));
  Put("BIN/ARCHIWUM/Bin.spk", "stare archiwum");
  user.Clear();
  TfrmSendData w(host);
  w.show();
  FillForm(w);
  // Stands in for the real archive writer. Kind 1 is the general data and succeeds; the firm's
  // data, asked for next, fail. One finished archive is thus ready when the error comes, and the
  // empty command log below shows that sending waits until every archive is prepared.
  w.PrepareArchive = [&](int kind, bool, bool) -> QString {
    if (kind == 1) {
      // The window must have removed the stale file before it asks for a new one.
      EXPECT_FALSE(QFile::exists(Path("BIN/ARCHIWUM/Bin.spk")));
    } else {
      throw Error("Brak miejsca na dysku");
    }
    Put("BIN/ARCHIWUM/Bin.spk", "nowe");
    return Path("BIN/ARCHIWUM/Bin.spk");
  };
  w.Button1Click();
  EXPECT_EQ(user.texts(), QStringList{"Przerwano wysyłanie danych (Brak miejsca na dysku)"});
  // A failure is an error box, and the status no longer says the run goes on.
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(w.StatePanel->text(), "Przerwano wysyłanie danych");
  EXPECT_TRUE(server.Commands().isEmpty());
  EXPECT_TRUE(w.Button1->isEnabled());
  // No folder name is stored, so the next attempt still counts as a first send.
  EXPECT_EQ(settings.ReadProgramString("Ogólne", "FTPDir", ""), "");

  // A server that is gone: the connection's reason, the window usable.
  server.Stop();
  user.Clear();
  // Both preparations succeed this time, so the error can come only from the connection: the
  // settings still hold the port of the stopped server.
  w.PrepareArchive = [&](int kind, bool, bool) {
    const QString f = Path(kind == 1 ? "BIN/ARCHIWUM/Bin.spk" : "DANE.2/ARCHIWUM/Dane2.spk");
    QDir().mkpath(QFileInfo(f).path());
    Put(kind == 1 ? "BIN/ARCHIWUM/Bin.spk" : "DANE.2/ARCHIWUM/Dane2.spk", "x");
    return f;
  };
  w.Button1Click();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].startsWith("Przerwano wysyłanie danych (Nie można połączyć się z serwerem"))
      << user.texts()[0].toStdString();
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(w.StatePanel->text(), "Przerwano wysyłanie danych");
  // This is the window at rest: sending and closing are possible, and the stop button is off
  // because nothing is running.
  EXPECT_TRUE(w.Button1->isEnabled() && w.Button2->isEnabled() && !w.Button3->isEnabled());
}

TEST_F(ServiceExchangeTest, StopDuringAThrottledUpload) {
  LocalFtpServer server;
  // The slowed server together with the 2 MB archive below leaves time to press stop while the
  // file is still on its way.
  ASSERT_TRUE(server.Start(true, 20000));
  UseServer(server);
  user.Clear();
  TfrmSendData w(host);
  w.show();
  FillForm(w);
  // Only the general data are sent, so there is one upload and one status text for the timers to
  // wait for.
  w.CheckBox2->setChecked(false);
  w.PrepareArchive = [&](int, bool, bool) {
    QDir().mkpath(Path("BIN/ARCHIWUM"));
    Put("BIN/ARCHIWUM/Bin.spk", QByteArray(2 * 1024 * 1024, 'x'));
    return Path("BIN/ARCHIWUM/Bin.spk");
  };
  // Button1Click returns only when the run is over, so the press has to come from a timer that
  // fires while the run handles events.
  QTimer press;
  int seenPercent = -1;
  QObject::connect(&press, &QTimer::timeout, [&] {
    // Both conditions are needed: the text shows that the upload has been reached, and a value
    // above zero that bytes have moved.
    if (w.StatePanel->text() == "Wysyłanie danych ogólnych" && w.ProgressBar->value() > 0) {
      seenPercent = w.ProgressBar->value();
      w.Button3->click();
      press.stop();
    }
  });
  press.start(5);
  w.Button1Click();
  // The start value of -1 fails this check if the timer never found its moment, so a run that was
  // not interrupted cannot pass.
  EXPECT_GT(seenPercent, 0);
  EXPECT_LT(seenPercent, 100);
  // A stop the user asked for is not an error: it shows in the status panel and brings up no
  // message box.
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("|").toStdString();
  EXPECT_EQ(w.StatePanel->text(), "Przerwany");
  EXPECT_TRUE(w.Button1->isEnabled() && w.Button2->isEnabled() && !w.Button3->isEnabled());
  EXPECT_EQ(settings.ReadProgramString("Ogólne", "FTPDir", ""), "");

  // Closing the window in the middle stops the transfer too, and the window goes once it has.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (w.StatePanel->text() == "Wysyłanie danych ogólnych" && w.ProgressBar->value() > 0) {
      w.close();
      closer.stop();
    }
  });
  closer.start(5);
  QElapsedTimer t;
  t.start();
  w.Button1Click();
  // The limit is in milliseconds and catches a close that leaves the transfer running.
  EXPECT_LT(t.elapsed(), 45000);
  EXPECT_TRUE(w.isVisible()); // the run unwound first
  // The window is still open when the handler returns and closes from a later event, so the wait
  // has to keep the event loop turning.
  QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), dz::test::kPatienceMs);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("|").toStdString();
}

TEST_F(ServiceExchangeTest, ProxyLoginAndPlainAddresses) {
  LocalFtpServer plain;
  ASSERT_TRUE(plain.Start(false));
  // Through the proxy (here the server itself) the login names the service host.
  settings.WriteProgramString("FTP", "Host", "ftp://127.0.0.1");
  settings.WriteProgramString("FTP", "User", "svc");
  settings.WriteProgramString("Proxy", "Use", "1");
  settings.WriteProgramString("Proxy", "Host", "127.0.0.1");
  // The service address above has no port, so the session can reach the test server only by way of
  // the proxy's port.
  settings.WriteProgramString("Proxy", "Port", QString::number(plain.Port()));
  settings.WriteProgramSecret("FTP", "Password", LocalFtpServer::kPassword);
  {
    FtpClient c;
    ConfigureServiceClient(c, settings);
    EXPECT_EQ(c.user, "svc@127.0.0.1");
    c.Connect();
  }
  EXPECT_TRUE(plain.Commands().contains("USER svc@127.0.0.1"));
  // Without "ftp://" the session must be encrypted: a server without TLS is refused.
  settings.WriteProgramString("Proxy", "Use", "0");
  settings.WriteProgramString("FTP", "Host", "127.0.0.1:" + QString::number(plain.Port()));
  FtpClient c;
  ConfigureServiceClient(c, settings);
  EXPECT_FALSE(c.plain);
  EXPECT_THROW(c.Connect(), Error);
  // The one PASS belongs to the proxy session, so the refused session ended before the password
  // was sent in clear text.
  EXPECT_EQ(plain.Commands().filter("PASS").size(), 1);
}

// Adds a running server and an empty answer folder, KLIENTAB, to the fixture. Answers are written
// straight to the server's disk, so the command log holds nothing but what the window itself sent.
class ReceiveTest : public ServiceExchangeTest {
protected:
  void SetUp() override {
    ServiceExchangeTest::SetUp();
    // A fatal failure here keeps the test body from running against a server that did not start.
    ASSERT_TRUE(server.Start());
    UseServer(server);
    answer = server.Service() + "/KLIENTAB";
    QDir().mkpath(answer);
  }
  // ASSERT_TRUE works only in a function that returns void; Spa returns bytes and therefore uses
  // EXPECT_TRUE.
  void Serve(const QString &name, const QByteArray &bytes) {
    QFile f(answer + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // An SPA: a zip holding the APK (and a stray entry that must not come out).
  QByteArray Spa(const QString &apkName, const QByteArray &apk) {
    QTemporaryDir d;
    QFile a(d.filePath(apkName));
    EXPECT_TRUE(a.open(QIODevice::WriteOnly));
    a.write(apk);
    // Closing writes the buffered bytes out, so the archiver reads a complete file.
    a.close();
    QFile s(d.filePath("inny.txt"));
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("obcy");
    s.close();
    SqxArchiver sqx;
    sqx.CompressToArchive({{a.fileName(), apkName}, {s.fileName(), "inny.txt"}}, d.filePath("x.spa"), false);
    // The bytes are read before the function returns, because the temporary folder is deleted with
    // its object.
    return Read(d.filePath("x.spa"));
  }
  LocalFtpServer server;
  QString answer;
};

TEST_F(ReceiveTest, FetchesTheAnswerOfThisFirmAndLeavesOthers) {
  settings.WriteProgramString("Ogólne", "FTPDir", "KLIENTAB");
  Serve("r_opis.txt", ToCp1250("Dzień dobry,\r\nnaprawione dane w załączniku.\r\n"));
  Serve("r_Dane2.spa", Spa("Dane2.apk", "zakodowane dane firmy"));
  Serve("r_Bin.zpk", "archiwum ogólne");
  Serve("r_Dane1.zpk", "archiwum innej firmy");
  // An old file of the same name lies in the work folder and must be replaced by the one from the
  // fetched SPA.
  Put("TEMP/work/Dane2.apk", "stary");
  user.Clear();
  // The answer is queued now and used by Button4Click further down, which asks this question.
  user.Answer(IdYes, "Czy na pewno chcesz odtworzyć dane z serwisu");
  TfrmRecvData w(settings);
  w.show();
  w.Button1Click();
  EXPECT_EQ(
      user.texts(),
      QStringList{"Dane zostały poprawnie pobrane.\r\nKliknij teraz \"Odtwórz dane\" aby kontynuować."});
  // The "\r\n" breaks are shown as plain line breaks, and the one at the end of the text adds no
  // empty line.
  EXPECT_EQ(w.Answer->toPlainText(), "Dzień dobry,\nnaprawione dane w załączniku.");
  const QString work = Vars().WorkDir;
  EXPECT_EQ(Read(work + "/Bin.zpk"), "archiwum ogólne");
  EXPECT_EQ(Read(work + "/Dane2.apk"), "zakodowane dane firmy");
  EXPECT_FALSE(QFile::exists(work + "/inny.txt"));
  EXPECT_FALSE(QFile::exists(work + "/Dane1.zpk"));
  // Files that were fetched are deleted from the server; the other firm's archive stays for its
  // owner.
  EXPECT_EQ(QDir(answer).entryList(QDir::Files), QStringList{"r_Dane1.zpk"});
  const ReceivedAnswer &got = w.Received();
  // The second argument tells the general data from the firm's. Bin came as a ZPK and the firm's
  // data as an SPA, so a ZPK of the firm must be reported as missing.
  EXPECT_TRUE(got.Has(AnswerKind::Zpk, true));
  EXPECT_TRUE(got.Has(AnswerKind::Spa, false));
  EXPECT_FALSE(got.Has(AnswerKind::Zpk, false));
  EXPECT_TRUE(w.Button4->isEnabled());
  EXPECT_TRUE(w.Button5->isEnabled());
  EXPECT_TRUE(w.ArchiveFirst());
  w.Button4Click();
  EXPECT_TRUE(w.RestoreRequested());
  // The current data go: No is the question's default answer.
  const ButtonSet asked = ButtonsOf(user.shown().back().request);
  EXPECT_EQ(user.shown().back().request.kind, MsgKind::Confirm);
  EXPECT_EQ(asked.ids.at(size_t(asked.defaultIndex)), IdNo);
  // One login means that listing, fetching and deleting shared a single session.
  EXPECT_EQ(server.Commands().filter("USER").size(), 1);
}

TEST_F(ReceiveTest, StopsSayWhy) {
  const struct {
    const char *folder;
    QStringList texts;
  } cases[] = {
      {"", {"Nieokreślony katalog FTP. Aby pobrać dane z serwisu, trzeba je najpierw tam wysłać."}},
      {"INNYKAT", {"Brak katalogu serwisowego", "Przerwano pobieranie danych"}},
      {"KLIENTAB", {"Brak odpowiedzi serwisu. Spróbuj później", "Przerwano pobieranie danych"}},
  };
  // The third case therefore finds a folder that is not empty but holds nothing for this firm,
  // which must count as no answer yet.
  Serve("r_Dane1.zpk", "archiwum innej firmy");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    settings.WriteProgramString("Ogólne", "FTPDir", c.folder);
    user.Clear();
    TfrmRecvData w(settings);
    w.show();
    w.Button1Click();
    EXPECT_EQ(user.texts(), c.texts);
    // An empty folder name is refused before the run begins, so that case has one message and no
    // status to compare.
    if (c.texts.size() > 1)
      EXPECT_EQ(w.StatePanel->text(), "Przerwano pobieranie danych");
    EXPECT_FALSE(w.Button4->isEnabled());
    EXPECT_TRUE(w.Button1->isEnabled());
  }
  // The first stop never connected.
  EXPECT_EQ(server.Commands().filter("USER").size(), 2);
}

TEST(ServiceTexts, DescriptionAndAnswerInCodePage1250) {
  DescriptionHeader h;
  h.program = "RIzuvodiz v.4.01 (4.01.0 01-02-2026 10:00:00)";
  h.system = "Debian 12 6.1.0";
  // Single-digit parts show the zero padding: the file must say 04-03-2026, day first, and
  // 05:06:07.
  h.asked = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
  h.name = "Łukasz Żółw";
  h.phone = "600";
  EXPECT_EQ(DescriptionFile(h, "Błąd\r\nprzy wydruku"),
            ToCp1250("Program: RIzuvodiz v.4.01 (4.01.0 01-02-2026 10:00:00)\r\nSystem operacyjny: Debian 12 "
                     "6.1.0\r\nData zapytania: 04-03-2026 Czas: 05:06:07\r\nImię i nazwisko: Łukasz Żółw\r\n"
                     "Telefon: 600\r\n\r\nBłąd\r\nprzy wydruku\r\n"));
  // "\r\n", a lone "\r" and a lone "\n" each end a line, and the break at the end does not produce
  // a fourth, empty one.
  EXPECT_EQ(AnswerLines(ToCp1250("Zażółć\r\ngęślą\rjaźń\n")), (QStringList{"Zażółć", "gęślą", "jaźń"}));
  EXPECT_TRUE(AnswerLines("").isEmpty());
}

} // namespace
} // namespace dz::test
