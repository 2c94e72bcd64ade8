// The program update against a real web server on loopback that serves a service tree the test
// made: the menu command fetches, shows the versions in their colours and installs into a program
// folder of the test (files replaced, old ones kept, package and signature in BIN, the manual with
// help.txt's time) and ends the program; packages that are not the maker's are refused with nothing
// replaced; the daily look at start asks, stays away on a day already looked at, and never holds or
// ends the start-up; a second program folder with an older build takes the newer package of BIN.
#include "foundation/downloader.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "quiet_logon_users.h"
#include "shell/startup.h"
#include "shell/ui/main_window.h"
#include "shell/ui/update_windows.h"
#include "support/http_server.h"
#include "support/scripted_user.h"
#include "support/update_service.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace dz;
using namespace dz::test;

// The main window without its start-up; the update's program file is a copy in a folder of the test.
class UpdateHost : public TMainF {
public:
  void RegisterReferences() override {}
  using TMainF::OfferFirstUpdate;

protected:
  // Goes straight to QMainWindow's handler and steps over TMainF's own, so showing the window in a
  // test sets off nothing that the program's window does on being shown.
  void showEvent(QShowEvent *event) override { QMainWindow::showEvent(event); }
};

// The update window shows this text only up to the bracket: "4.01.081 z dnia 12-12-2026
// godz.10:00:00". Dates are written day first, so the 05-11-2026 in kHelp is 5 November, the day
// that the manual's file time is checked against.
const char *kVer = "4.01.081 z dnia 12-12-2026 godz.10:00:00 (data wydania 12-12-2026)";
const char *kHelp = "z dnia 05-11-2026 godz.08:15";

class UpdateTest : public ::testing::Test {
protected:
  QTemporaryDir root;
  LocalHttpServer server;
  TestSigner signer;
  QuietLogonUsers users;
  std::unique_ptr<UpdateHost> w;
  QString service;

  QString P(const QString &name) const { return root.filePath(name); }

  // The process-wide state (program variables, the terminating flag, the shared downloader) is
  // cleared first, since an earlier test in the same process may have left it set. The settings
  // and the window come last because they build on the folders and on the server's address. A
  // failed server start ends the set-up before the window is made, and the test body does not run.
  void SetUp() override {
    ResetProgramVars();
    ClearApplicationTerminating();
    FreeSharedDownloader();
    // The answer is fixed to "connected", so the result does not depend on the network of the
    // machine that runs the tests; the server is on loopback.
    SetInternetProbe([] { return true; });
    Vars().MainDir = P("baza");
    Vars().WorkDir = P("work");
    QDir().mkpath(P("baza/BIN"));
    QDir().mkpath(P("work"));
    PutFile(P("prog/dezozore"), "stary program");
    PutFile(P("www/Kursy/KursyA.html"), "<html></html>");
    service = P("www/Service/DEzozore/4.0/");
    // The file has two lines, and the newer build stands on the second. The tests expect 4.01.081
    // to be offered, so a reader that stopped at the first line would offer 4.01.079 and fail
    // them.
    PutFile(service + "ver.txt",
            QByteArray("4.01.079 z dnia 01-01-2026 godz.10:00:00 (data)\r\n") + kVer + "\r\n");
    PutFile(service + "help.txt", QByteArray(kHelp) + "\r\n");
    PutFile(service + "opis.html",
            QStringLiteral("<p>Nowości: <a href=\"https://www.example.pl\">strona</a></p>\n").toUtf8());
    // The star after "dezozore" is not part of the installed name: the menu test finds the file as
    // prog/dezozore and executable. The last argument is the package's own version, which the BIN
    // check compares with the running build.
    MakePackage(service + "update.zip", {{"dezozore*", "nowy program"}, {"pomoc.txt", "opis"}}, "4.01.081");
    // Signed only after the package is written, because the signature in update.zip.sig belongs to
    // exactly these bytes. A test that rewrites the package has to sign it again, unless a refusal
    // is what it wants.
    signer.Sign(service + "update.zip");
    PutFile(service + "DEzozore.chm", "instrukcja");
    signer.Sign(service + "DEzozore.chm");
    ASSERT_TRUE(server.Start(P("www")));
    Settings s;
    s.WriteProgramString("Ogólne", "AdresSerwisu", server.Base());
    // The central bank's address leads to the same server, so a request for its page would turn up
    // in the same log. The menu test relies on this when it expects KursyA.html not to have been
    // asked for.
    s.WriteProgramString("Ogólne", "AdresNBP", server.Base());

    w = std::make_unique<UpdateHost>();
    w->SetStartData(&users, nullptr);
    w->UpdateProgramFile = P("prog/dezozore");
    // Lies between the two builds of ver.txt: newer than 4.01.079 and older than 4.01.081, so by
    // default the service has something to offer.
    w->UpdateProgramVersion = "4.01.080";
    // The window's creation starts without a database and with a work folder of its own.
    Vars().MainDir = P("baza");
    Vars().WorkDir = P("work");
    Vars().UserNo = 1;
    w->settings().OpenUserFiles(1);
  }
  // The window goes first, while the downloader and the probe it may use are still there. The
  // probe and the terminating flag are then put back, because they outlive the fixture and would
  // reach the next test.
  void TearDown() override {
    w.reset();
    FreeSharedDownloader();
    SetInternetProbe({});
    ClearApplicationTerminating();
  }

  // Hidden files are listed too, so a leftover whose name begins with a dot also spoils a
  // comparison; folders are left out.
  QStringList Listing(const QString &folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

// Answers the description window once it is the active modal window.
class DescriptionAnswer {
public:
  std::function<void(TfrmOpisUpd &)> look;
  bool shown = false;
  // The description window is modal and holds up the code that opened it, so the answer has to
  // come from inside its event loop. A timer of 20 ms still fires there and looks for the window.
  DescriptionAnswer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto *d = qobject_cast<TfrmOpisUpd *>(QApplication::activeModalWidget());
      if (d == nullptr || shown)
        return;
      // Set before look runs, so that a timer tick arriving while look handles events does not
      // answer a second time. It is not reset, so one object answers one window only.
      shown = true;
      if (look)
        look(*d);
      // A click on a disabled button does nothing, and no second try follows. A look that leaves
      // both boxes unticked would therefore leave the window open; the test of equal versions
      // ticks the program's box first.
      d->OKBtn->click();
    });
    timer_.start();
  }

private:
  QTimer timer_;
};

// A server that accepts connections (the system completes them) and never answers.
class SilentServer {
public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname
    // then reads which it was. If any of the calls fails, port_ stays 0, and the tests check for
    // that before they use the server.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

QColor TextColour(const QLineEdit *e) {
  return e->palette().color(QPalette::Text);
}

// Follows the whole path from the menu command: Button1Click fetches and returns once the
// description window is answered and the files are there, then Button4Click installs. The checks
// after the trigger look at what is left on disk, at the messages and at the server's log.
TEST_F(UpdateTest, TheMenuCommandFetchesShowsAndInstallsThenTheProgramEnds) {
  ScriptedUser user;
  DescriptionAnswer answer;
  answer.look = [](TfrmOpisUpd &d) {
    EXPECT_EQ(d.eNewP->text(), "4.01.081 z dnia 12-12-2026 godz.10:00:00");
    // Green stands for a version newer than the one in use, here 4.01.081 against 4.01.080. The
    // test of equal versions expects black.
    EXPECT_EQ(TextColour(d.eNewP), QColor(0, 128, 0));
    EXPECT_TRUE(d.chkP->isChecked());
    // The set-up puts no manual into BIN, so there is no current version to show and the new one
    // comes ticked.
    EXPECT_EQ(d.eCurH->text(), "brak pliku");
    EXPECT_EQ(d.eNewH->text(), "z dnia 05-11-2026 godz.08:15");
    EXPECT_TRUE(d.chkH->isChecked());
    EXPECT_TRUE(d.htmlOpis->toPlainText().contains(QStringLiteral("Nowości")));
  };
  // Stands in for the way the command runs the window, so the test presses the buttons itself. The
  // ASSERT inside leaves only this function, not the test: with Button4 disabled nothing is
  // installed and the checks below fail as well.
  w->RunUpdateWindow = [](TfrmUpdate &u) {
    u.show();
    u.Button1Click();
    EXPECT_EQ(u.Button4->text(), "Aktualizuj program i instrukcję");
    ASSERT_TRUE(u.Button4->isEnabled());
    u.Button4Click();
  };
  // The host skips the start-up, so the command is switched on by hand before it is triggered.
  TMainF::SetItemEnabled(w->miAktualizacja, true);
  w->miAktualizacja->trigger();

  EXPECT_TRUE(answer.shown);
  // The whole list is compared, so one message more or a different order fails: the first follows
  // the fetch, the second the installation.
  EXPECT_EQ(user.texts(),
            (QStringList{"Aktualizacja została poprawnie pobrana.\nKliknij teraz \"Aktualizuj program "
                         "i instrukcję\" aby kontynuować.",
                         "Aktualizacja została wykonana poprawnie.\rProgram zostanie teraz zamknięty i "
                         "zastąpiony przez nową wersję.\r\nUruchom go potem ponownie."}));
  EXPECT_EQ(FileBytes(P("prog/dezozore")), "nowy program");
  EXPECT_TRUE(QFileInfo(P("prog/dezozore")).isExecutable());
  EXPECT_EQ(FileBytes(P("prog/dezozore.old")), "stary program");
  EXPECT_EQ(FileBytes(P("prog/pomoc.txt")), "opis");
  EXPECT_EQ(FileBytes(P("baza/BIN/update.zip")), FileBytes(service + "update.zip"));
  EXPECT_EQ(FileBytes(P("baza/BIN/update.zip.sig")), FileBytes(service + "update.zip.sig"));
  EXPECT_EQ(FileBytes(P("baza/BIN/DEzozore.chm")), "instrukcja");
  // The time comes from help.txt, "05-11-2026 godz.08:15", not from the moment of the download. It
  // is how a later look can tell which manual is already there.
  EXPECT_EQ(QFileInfo(P("baza/BIN/DEzozore.chm")).lastModified(),
            QDateTime(QDate(2026, 11, 5), QTime(8, 15)));
  // Only the flag is checked; the test process itself runs on.
  EXPECT_TRUE(ApplicationTerminating());
  EXPECT_TRUE(server.Requests().contains("/Service/DEzozore/4.0/ver.txt"));
  EXPECT_TRUE(server.Requests().contains("/Service/DEzozore/4.0/update.zip.sig"));
  // The maker's service alone was asked: no route test on the central bank's page.
  EXPECT_FALSE(server.Requests().contains("/Kursy/KursyA.html"));
  // Nothing of the installation's journal is left beside the program.
  EXPECT_TRUE(QDir(P("prog")).entryList({".aktualizacja-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
  // Sole use was given back.
  EXPECT_NE(Settings().ReadProgramString("Ogólne", "WyłącznośćBazy", "Nie"), "Tak");
}

// Three ways to spoil a good package, each run through the same fetch. All of them have to end in
// the same refusal, with the program folder, BIN and the work folder free of the package.
TEST_F(UpdateTest, PackagesThatAreNotTheMakersAreRefusedWithNothingReplaced) {
  const QByteArray good = FileBytes(service + "update.zip");
  struct Case {
    const char *what;
    std::function<void()> spoil;
  } cases[] = {
      {"one byte changed",
       [&] {
         // One bit is flipped a third of the way in, for example 0x41 becomes 0x61. The length
         // stays the same and the signature still belongs to the old bytes, so only a check of the
         // content can notice.
         QByteArray b = good;
         b[b.size() / 3] = char(b[b.size() / 3] ^ 0x20);
         PutFile(service + "update.zip", b);
       }},
      {"another key", [&] { signer.Sign(service + "update.zip", true); }},
      {"unsigned", [&] { QFile::remove(service + "update.zip.sig"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts again from the good package with a good signature. Otherwise the damage of
    // the case before would still be there and could cause the refusal in place of the case's own.
    PutFile(service + "update.zip", good);
    signer.Sign(service + "update.zip");
    c.spoil();
    ScriptedUser user;
    DescriptionAnswer answer;
    // The manual is left out, so that the single message expected below can only be about the
    // program's package.
    answer.look = [](TfrmOpisUpd &d) { d.chkH->setChecked(false); };
    // The window is made without the main window here, so the program's file and version have to
    // be set by hand.
    TfrmUpdate u(SharedDownloader());
    u.ProgramFile = P("prog/dezozore");
    u.ProgramVersion = "4.01.080";
    u.show();
    u.Button1Click();
    ASSERT_EQ(user.texts().size(), 1u);
    EXPECT_TRUE(
        user.texts()[0].startsWith("Przerwano pobieranie aktualizacji.\n(Plik update.zip nie ma ważnego "
                                   "podpisu producenta programu"))
        << user.texts()[0].toStdString();
    EXPECT_FALSE(u.Button4->isEnabled());
    EXPECT_TRUE(u.Button2->isEnabled());
    // The folder still holds just the one file: no dezozore.old, no pomoc.txt and no hidden
    // leftover, so the installation did not even begin.
    EXPECT_EQ(Listing(P("prog")), QStringList{"dezozore"});
    EXPECT_EQ(FileBytes(P("prog/dezozore")), "stary program");
    EXPECT_TRUE(Listing(P("baza/BIN")).filter("update").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(P("work/update.zip")));
    EXPECT_FALSE(QFileInfo::exists(P("work/update.zip.sig")));
  }
}

// Program and manual both match the service, so neither box is ticked and OK stays off until the
// user ticks one. The fetch then still asks, and with "no" as the answer the package is not
// requested.
TEST_F(UpdateTest, TheSameVersionsAreOfferedUncheckedAndAskBeforeTheyAreFetched) {
  // The same moment as in the ver.txt written below. The program in use is described by its
  // version number together with its file's time, so both have to agree for the versions to count
  // as equal.
  const QDateTime programTime(QDate(2026, 12, 12), QTime(10, 0, 0));
  {
    QFile f(P("prog/dezozore"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(programTime, QFileDevice::FileModificationTime));
  }
  PutFile(service + "ver.txt", "4.01.080 z dnia 12-12-2026 godz.10:00:00 (data wydania)\r\n");
  PutFile(P("baza/BIN/DEzozore.chm"), "instrukcja");
  {
    QFile f(P("baza/BIN/DEzozore.chm"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file's time is 08:15:42 while help.txt knows only 08:15. The seconds must not count, or
    // the same manual would be shown as a different one.
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2026, 11, 5), QTime(8, 15, 42)), QFileDevice::FileModificationTime));
  }
  ScriptedUser user;
  user.Answer(IdNo,
              "Wersja programu dostępna do pobrania jest taka sama jak aktualnie używana. Na pewno pobrać?");
  DescriptionAnswer answer;
  answer.look = [](TfrmOpisUpd &d) {
    EXPECT_EQ(TextColour(d.eNewP), QColor(Qt::black));
    EXPECT_EQ(TextColour(d.eNewH), QColor(Qt::black));
    EXPECT_EQ(d.eCurH->text(), "z dnia 05-11-2026 godz.08:15");
    EXPECT_TRUE(d.chkP->isEnabled());
    EXPECT_FALSE(d.chkP->isChecked());
    EXPECT_FALSE(d.chkH->isChecked());
    EXPECT_FALSE(d.OKBtn->isEnabled());
    d.chkP->click();
    EXPECT_TRUE(d.OKBtn->isEnabled());
  };
  TfrmUpdate u(SharedDownloader());
  u.ProgramFile = P("prog/dezozore");
  u.ProgramVersion = "4.01.080";
  u.show();
  u.Button1Click();
  EXPECT_TRUE(answer.shown);
  EXPECT_EQ(user.texts().last(), "Przerwano pobieranie aktualizacji");
  EXPECT_FALSE(server.Requests().contains("/Service/DEzozore/4.0/update.zip"));
  EXPECT_FALSE(u.Button4->isEnabled());
}

// Four looks in a row on one window, each with its own ScriptedUser so that only its own messages
// are counted. The date NewVersionChecked joins them: the first look writes it, the second is
// stopped by it, and the later ones set it back a day to be let through.
TEST_F(UpdateTest, TheDailyLookAsksOnceADayAndNeverHoldsTheStart) {
  const QDate today = QDate::currentDate();
  {
    ScriptedUser user;
    user.Answer(IdNo,
                "Jest już dostępna nowa wersja:\r- programu: 4.01.081 z dnia 12-12-2026 godz.10:00:00\r- "
                "instrukcji obsługi: z dnia 05-11-2026 godz.08:15\r\rWykonać teraz aktualizację?");
    w->CheckForUpdate();
    ASSERT_EQ(user.texts().size(), 2u);
    EXPECT_TRUE(user.texts()[1].startsWith("Aktualizację można pobrać w każdej chwili z menu "
                                           "Zbiory-Narzędzia-Aktualizacja programu, bądź ze strony "));
    // The day is recorded although the answer was "no", so a user who declines is not asked again
    // until tomorrow.
    EXPECT_EQ(w->settings().ReadUserDate("FTP", "NewVersionChecked", 1, QDate()), today);
  }
  {
    // Looked at today already: not a single request reaches the server.
    ScriptedUser user;
    // The log still holds the requests of the first look, so it is emptied before the absence of
    // new ones can mean anything.
    server.ClearLog();
    w->CheckForUpdate();
    EXPECT_TRUE(server.Requests().isEmpty()) << server.Requests().join(' ').toStdString();
    EXPECT_TRUE(user.texts().isEmpty());
  }
  {
    // A portal's page in place of ver.txt: the information at most.
    ScriptedUser user;
    w->settings().WriteUserDate("FTP", "NewVersionChecked", 1, today.addDays(-1));
    PutFile(service + "ver.txt", "<html><body>Zaloguj się do sieci</body></html>\n");
    w->CheckForUpdate();
    EXPECT_EQ(user.texts(), QStringList{"Nie można sprawdzić aktualizacji."});
  }
  {
    // A server that accepts and never answers: the look ends within its time limits.
    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    Settings().WriteProgramString("Ogólne", "AdresSerwisu",
                                  QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()));
    w->settings().WriteUserDate("FTP", "NewVersionChecked", 1, today.addDays(-1));
    // Shortened so that the test is quick and the limit can be told from the default: an end
    // before 14 s cannot come from the default of 15 s.
    w->UpdateCheckTransferMs = 1500;
    ScriptedUser user;
    QElapsedTimer clock;
    clock.start();
    w->CheckForUpdate();
    EXPECT_LT(clock.elapsed(), 14000); // the default limit is 15 s
    ASSERT_EQ(user.texts().size(), 1u);
    EXPECT_TRUE(user.texts()[0].startsWith("Nie można sprawdzić aktualizacji.\r\n("))
        << user.texts()[0].toStdString();
  }
}

TEST_F(UpdateTest, AgainstASilentServiceTheBreakWorksAndTheCommandIsOff) {
  SilentServer silent;
  ASSERT_NE(silent.Port(), 0);
  Settings().WriteProgramString("Ogólne", "AdresSerwisu",
                                QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()));
  TMainF::SetItemEnabled(w->miAktualizacja, true);
  {
    // The window's "&Przerwij" stops the fetch; the menu command is off while it runs.
    ScriptedUser user;
    // Both start with the opposite of what is expected, so the test also fails if the timer below
    // did not fire.
    bool commandOn = true, breakOn = false;
    w->RunUpdateWindow = [&](TfrmUpdate &u) {
      u.show();
      // Set before Button1Click, because that call returns only when the fetch is over. The timer
      // fires after 300 ms inside the fetch's event loop, notes the state of the command and the
      // button and then presses the break.
      QTimer::singleShot(300, &u, [&] {
        commandOn = w->miAktualizacja->isEnabled();
        breakOn = u.Button3->isEnabled();
        u.Button3->click();
      });
      QElapsedTimer clock;
      clock.start();
      u.Button1Click();
      EXPECT_LT(clock.elapsed(), 45000);
      EXPECT_TRUE(u.Button2->isEnabled());
    };
    w->miAktualizacja->trigger();
    EXPECT_FALSE(commandOn);
    EXPECT_TRUE(breakOn);
    EXPECT_EQ(user.texts(), QStringList{"Przerwano pobieranie aktualizacji"});
    EXPECT_TRUE(w->miAktualizacja->isEnabled());
  }
}

// The FirstStart mark is used up only by an offer really made: without a service address it stays,
// and once there is an address the offer is made and clears it.
TEST_F(UpdateTest, TheFirstStartOffersOnceAndWithoutAnAddressNothingIsLookedAt) {
  Settings().WriteProgramBool("Ogólne", "FirstStart", true);
  Settings().DeleteProgramKey("Ogólne", "AdresSerwisu");
  server.ClearLog();
  {
    ScriptedUser user;
    w->OfferFirstUpdate();
    EXPECT_TRUE(user.texts().isEmpty());
  }
  EXPECT_TRUE(server.Requests().isEmpty());
  // The default given to each read is the opposite of the value expected, here false and further
  // down true, so a missing key cannot pass for a correct one.
  EXPECT_TRUE(Settings().ReadProgramBool("Ogólne", "FirstStart", false));

  Settings().WriteProgramString("Ogólne", "AdresSerwisu", server.Base());
  {
    ScriptedUser user;
    // Both questions are answered with "no": the offer itself and the one that follows the
    // refusal. The mark is cleared all the same and no request goes out.
    user.Answer(IdNo, "Aktualizować teraz program?").Answer(IdNo, "Zrezygnowałeś z pobrania");
    w->OfferFirstUpdate();
  }
  EXPECT_FALSE(Settings().ReadProgramBool("Ogólne", "FirstStart", true));
  EXPECT_TRUE(server.Requests().isEmpty());
}

// CheckBinProgramVersion returns true when the program may go on and false when it has been
// replaced and has to end. The steps share one BIN folder and run from the refusals to the
// replacement, since the last one changes the program file that the earlier ones expect untouched.
TEST_F(UpdateTest, ASecondProgramFolderWithAnOlderBuildTakesTheNewerPackageOfBin) {
  // A bad package in BIN is not installed, and the program goes on.
  MakePackage(P("baza/BIN/update.zip"), {{"dezozore*", "nowy program"}}, "4.01.081");
  signer.Sign(P("baza/BIN/update.zip"), true);
  {
    ScriptedUser user;
    EXPECT_TRUE(w->CheckBinProgramVersion());
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Warning);
    EXPECT_TRUE(user.texts()[0].contains("nie ma ważnego podpisu producenta programu"));
    EXPECT_EQ(FileBytes(P("prog/dezozore")), "stary program");
  }
  // With the switch /NO_VERCHECK nothing is looked at.
  signer.Sign(P("baza/BIN/update.zip"));
  // The package is properly signed and newer by now, so the switch alone is what holds it back.
  w->NoVersionCheck = true;
  EXPECT_TRUE(w->CheckBinProgramVersion());
  EXPECT_EQ(FileBytes(P("prog/dezozore")), "stary program");
  w->NoVersionCheck = false;
  // The same build: nothing to do.
  w->UpdateProgramVersion = "4.01.081";
  EXPECT_TRUE(w->CheckBinProgramVersion());
  EXPECT_FALSE(ApplicationTerminating());
  // An older build: replaced from the checked copy, and this program ends.
  w->UpdateProgramVersion = "4.01.080";
  ScriptedUser user;
  // 4.01.080 is older than the package's 4.01.081, so this time the files are replaced without a
  // question; the user gets only the notice checked below.
  EXPECT_FALSE(w->CheckBinProgramVersion());
  ASSERT_EQ(user.texts().size(), 1u);
  EXPECT_EQ(user.texts()[0], "Wykryto nową wersję programu w folderze " +
                                 QDir::toNativeSeparators(P("baza/BIN")) +
                                 ".\r\rProgram zostanie teraz zamknięty i zastąpiony przez nową wersję.\r\n"
                                 "Uruchom go potem ponownie.");
  EXPECT_EQ(FileBytes(P("prog/dezozore")), "nowy program");
  EXPECT_EQ(FileBytes(P("prog/dezozore.old")), "stary program");
  EXPECT_TRUE(ApplicationTerminating());
}

} // namespace
