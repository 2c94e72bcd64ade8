// The service exchange from the real program's menu, started offscreen as user 1, against a local
// FTP server with TLS: "&Wysyłanie danych do serwisu" sends the encoded archives and the description
// into a new client folder; "&Pobieranie danych z serwisu" fetches the desk's answer for this firm
// and "Odtwórz dane" runs the reception: the firm archived first, then the encoded data decoded.
#include "program_environment.h"

#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "maintenance/service_exchange.h"
#include "maintenance/ui/recv_data_window.h"
#include "maintenance/ui/send_data_window.h"
#include "shell/database_root.h"
#include "shell/ui/program_entry.h"
#include "support/ftp_server.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include "support/patience.h"

namespace {

using namespace dz;

// A file that cannot be opened reads as empty, just like an empty one. Where the content must be
// there, the caller checks that as well, as the test does with sentSpa.
QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ServiceExchangeFromMenu : public test::ProgramEnvironment {
protected:
  void SetUp() override {
    ProgramEnvironment::SetUp();
    CreateNewDatabase(db, SeedDir());
    // What the set-up opened is closed again, so the program started by Run works with databases
    // it opens itself.
    CloseFolderDatabases();
    // Replaces the probe for the whole process, so the result does not depend on the machine's own
    // connection.
    SetInternetProbe([] { return true; });
  }
  // Undoes the two process-wide changes, the probe and the certificate file, before the base class
  // clears up; otherwise they would reach the next test.
  void TearDown() override {
    SetInternetProbe({});
    ServiceExtraCaFile().clear();
    ProgramEnvironment::TearDown();
  }
  // Returns the program's exit code. The guard timer lives on this stack frame and so covers the
  // whole run.
  int Run(std::function<void()> atFirstIdle) {
    QTimer guard;
    FailIfRunHangs(guard);
    // The callback is copied into both lambdas because it is called later, from the event loop.
    // The short delay lets the start-up finish first, and with PMainF as context the call is
    // dropped if the window has gone.
    return RunProgram({"/DB:" + db}, InstancesWatching([atFirstIdle] {
                        QTimer::singleShot(20, PMainF, [atFirstIdle] { atFirstIdle(); });
                      }));
  }
};

TEST_F(ServiceExchangeFromMenu, SendsEncodedDataThenFetchesAndRestoresTheAnswer) {
  test::LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  // Set before the run, so it is in place for the first TLS connection to the local server.
  ServiceExtraCaFile() = server.CaFile();
  ScriptedUser user;
  test::ModalScript script;
  // Both windows are scripted before the program starts, because their menu items hold until the
  // window closes. The class name selects the script, and that is what makes the static_cast
  // valid.
  script.Then("dz::TfrmSendData", [](QWidget *w) {
    auto *window = static_cast<TfrmSendData *>(w);
    window->Problem->setPlainText("Zły wydruk przelewu");
    window->ImieNazwisko->setText("Jan Nowak");
    window->Telefon->setText("22 111 22 33");
    window->DataKindEncoded->setChecked(true);
    window->Button1->click();
  });
  script.Then("dz::TfrmRecvData", [](QWidget *w) {
    auto *window = static_cast<TfrmRecvData *>(w);
    // The order is needed: the first button fetches the answer, the second restores from what was
    // fetched.
    window->Button1->click();
    window->Button4->click();
  });
  // The opening words are enough to match; the full text is compared at the end. Without a yes the
  // restoring would not go on.
  user.Answer(IdYes, "Czy na pewno chcesz odtworzyć dane z serwisu");

  // Kept outside the callback because these values are checked after the program has ended.
  QString folder, workDir, firmDir, answerShown;
  QByteArray sentSpa;
  bool apkThereAtDecode = false;
  bool firmArchivedBeforeDecode = false;
  QStringList decoded;
  EXPECT_EQ(Run([&] {
              Settings &s = PMainF->settings();
              // Written at first idle and before the menu item is used, so the sending finds the
              // local server and its port.
              s.WriteProgramString("FTP", "Host", "127.0.0.1:" + QString::number(server.Port()));
              s.WriteProgramString("FTP", "User", test::LocalFtpServer::kUser);
              s.WriteProgramSecret("FTP", "Password", test::LocalFtpServer::kPassword);
              workDir = Vars().WorkDir;
              firmDir = Vars().FirmDir;
              PMainF->miWysylanie->trigger();

              // The name of the client folder is made during sending and stored in the settings,
              // so it can be read only after the trigger above has returned.
              folder = s.ReadProgramString("Ogólne", "FTPDir", "");
              const QString there = server.Service() + "/" + folder;
              EXPECT_EQ(Read(there + "/Bin.spa"), Read(workDir + "/Bin.spa"));
              sentSpa = Read(there + "/Dane1.spa");
              // Two missing files would compare equal in the next line; this rules that out.
              EXPECT_FALSE(sentSpa.isEmpty());
              EXPECT_EQ(sentSpa, Read(workDir + "/Dane1.spa"));
              EXPECT_EQ(Read(there + "/opis.txt"), Read(workDir + "/opis.txt"));

              // The desk answers with this firm's encoded data and another firm's archive.
              for (const auto &[name, bytes] :
                   std::map<QString, QByteArray>{{"r_opis.txt", "Poprawione.\r\n"},
                                                 {"r_Dane1.spa", sentSpa},
                                                 {"r_Dane2.zpk", "inna firma"}}) {
                QFile f(there + "/" + name);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
              }
              // Removed so that its presence at decoding proves that the fetched answer produced
              // it again.
              QFile::remove(workDir + "/Dane1.apk");
              // Stands in for the decoding command: it notes its arguments and which files exist
              // at that moment, then reports success. This is how the order, archive first and
              // decoding second, can be checked afterwards.
              PMainF->DecodeArchiveCommand = [&](int kind, const QString &f) {
                decoded << QString::number(kind) + "|" + f;
                apkThereAtDecode = QFile::exists(workDir + "/Dane1.apk");
                firmArchivedBeforeDecode = QFile::exists(firmDir + "/ARCHIWUM/Dane1.zpk");
                return true;
              };
              PMainF->miPobieranie->trigger();
              // Ends the event loop, so RunProgram can return its code.
              PMainF->close();
            }),
            0);
  // The whole list is compared, so an additional message or another order fails too.
  EXPECT_EQ(
      user.texts(),
      (QStringList{"Dane zostały wysłane",
                   "Dane zostały poprawnie pobrane.\r\nKliknij teraz \"Odtwórz dane\" aby kontynuować.",
                   "Czy na pewno chcesz odtworzyć dane z serwisu ?\r\rBieżące dane zostaną bezpowrotnie "
                   "utracone !"}));
  // Exactly eight capitals from A to Y: "ABCDEFGH" would pass, a name with a Z or a digit would
  // not.
  EXPECT_TRUE(QRegularExpression("^[A-Y]{8}$").match(folder).hasMatch()) << folder.toStdString();
  EXPECT_TRUE(server.Commands().contains("SITE CHMOD 000 " + folder));
  EXPECT_EQ(decoded, QStringList{"2|" + firmDir});
  EXPECT_TRUE(apkThereAtDecode);
  EXPECT_TRUE(firmArchivedBeforeDecode);
  // What the fetch took is gone from the server: of the three r_ files the other firm's archive
  // alone remains.
  EXPECT_EQ(QDir(server.Service() + "/" + folder).entryList({"r_*"}, QDir::Files),
            QStringList{"r_Dane2.zpk"});
}

} // namespace
