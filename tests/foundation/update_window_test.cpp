// The window "Aktualizacja" offscreen against a real web server: its own fetch from the maker's
// service, the break of a running transfer while the window keeps answering, and its panels.
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/update_window.h"
#include "support/file_helpers.h"
#include "support/http_server.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;
using dz::test::Get;
using dz::test::LocalHttpServer;
using dz::test::Put;

namespace {

// Drives a TTUpdate window by its buttons while an HttpDownloader fetches from a local server that
// serves a temporary www folder. SetUp writes the server's address into the settings and builds
// the downloader, which each test passes to its own window. A test then names the file, clicks,
// and compares the server's request log, the messages caught by ScriptedUser, the work folder and
// the state of the window. The program variables and the internet probe are global, so TearDown
// puts them back.
class UpdateWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(root.path()).mkpath("baza/BIN"));
    ASSERT_TRUE(QDir(root.path()).mkpath("work"));
    ASSERT_TRUE(QDir(root.path()).mkpath("www/Kursy"));
    Vars().MainDir = root.filePath("baza");
    Vars().WorkDir = root.filePath("work");
    // Keeps the result independent of the network of the machine running the tests.
    SetInternetProbe([] { return true; });
    Put(root.filePath("www/Kursy/KursyA.html"), "<html/>");
    ASSERT_TRUE(server.Start(root.filePath("www")));
    // Comes after Start, so that Base() is asked of a server already running.
    settings.WriteProgramString("Ogólne", "AdresNBP", server.Base());
    settings.WriteProgramString("Ogólne", "AdresSerwisu", server.Base());
    downloader = std::make_unique<HttpDownloader>(root.filePath("brak.txt"));
    // From here the log holds only the requests of the test itself, which lets the tests compare
    // the whole list.
    server.ClearLog();
  }
  void TearDown() override {
    SetInternetProbe(nullptr);
    ResetProgramVars();
  }

  QTemporaryDir root;
  Settings settings;
  LocalHttpServer server;
  // Declared last and so destroyed first, while the server and the settings still exist.
  std::unique_ptr<HttpDownloader> downloader;
};

} // namespace

TEST_F(UpdateWindowTest, FetchesFromTheServiceAndOffersTheUpdate) {
  ScriptedUser user;
  Put(root.filePath("www/ZPlatnik/3.2/banki.csv"), "1;10101010;Bank\r\n");
  TTUpdate window(*downloader);
  window.FileName = "banki.csv";
  // "Inny" does not appear in the requested path, which is /ZPlatnik/3.2/banki.csv; a name such as
  // "wolno" in the next test is used as it stands.
  window.ServiceFolder = "Inny";
  window.show();
  EXPECT_EQ(window.windowTitle(), "Aktualizacja");
  EXPECT_EQ(window.StatePanel->text(), "Rozłączony");
  EXPECT_FALSE(window.btnPrzerwij->isEnabled());
  EXPECT_FALSE(window.btnAnuluj->isEnabled());

  // The click returns only when the fetch is over, so the results can be checked at once without
  // waiting.
  window.btnPobierz->click();
  EXPECT_EQ(server.Requests(), QStringList({"/ZPlatnik/3.2/banki.csv"}));
  EXPECT_EQ(Get(QDir(root.filePath("work")).filePath("banki.csv")), QByteArray("1;10101010;Bank\r\n"));
  EXPECT_EQ(user.texts(),
            QStringList({"Aktualne dane zostały poprawnie pobrane.\nKliknij teraz \"Aktualizuj\" "
                         "aby kontynuować."}));
  EXPECT_TRUE(window.btnAktualizuj->isEnabled());
  EXPECT_TRUE(window.btnAnuluj->isEnabled());
  EXPECT_TRUE(window.btnPobierz->isEnabled());
  EXPECT_FALSE(window.btnPrzerwij->isEnabled());
  EXPECT_EQ(window.StatePanel->text(), "Rozłączony");
  EXPECT_EQ(window.ProgressBar->value(), 0);

  // The answer must be queued before the click, because the question is asked inside it; IdNo
  // stops the long update from running.
  user.Answer(IdNo, "Aktualizacja może potrwać około pół godziny. Kontynuować ?");
  window.btnAktualizuj->click();
  window.close();
  EXPECT_EQ(downloader->View(), &window);
}

TEST_F(UpdateWindowTest, TheBreakButtonEndsARunningTransfer) {
  ScriptedUser user;
  Put(root.filePath("www/wolny.csv"), QByteArray(4000, 'x'));
  auto window = std::make_unique<TTUpdate>(*downloader);
  window->FileName = "wolny.csv";
  window->ServiceFolder = "wolno";
  window->show();
  bool enabledWhileRunning = false;
  // Fires during the click below, which works only if the fetch keeps handling events and still
  // runs after 400 ms. The buttons are sampled here because they change back before the click
  // returns.
  QTimer::singleShot(400, window.get(), [&] {
    enabledWhileRunning = window->btnPrzerwij->isEnabled() && !window->btnZamknij->isEnabled();
    window->btnPrzerwij->click();
  });
  window->btnPobierz->click();
  EXPECT_TRUE(enabledWhileRunning);
  EXPECT_EQ(server.Requests(), QStringList({"/wolno/3.2/wolny.csv"}));
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(user.texts()[0].startsWith("Przerwano pobieranie danych ze strony "));
  EXPECT_FALSE(QFileInfo::exists(QDir(root.filePath("work")).filePath("wolny.csv")));
  EXPECT_EQ(window->StatePanel->text(), "Przerwany");
  EXPECT_FALSE(window->btnAktualizuj->isEnabled() && window->btnAnuluj->isEnabled());
  EXPECT_TRUE(window->btnZamknij->isEnabled());
  // Destroying the window must clear the downloader's pointer to it; closing alone keeps it, as
  // the previous test shows.
  window.reset();
  EXPECT_EQ(downloader->View(), nullptr);
}

TEST_F(UpdateWindowTest, WithoutAServiceAddressNothingIsFetched) {
  ScriptedUser user;
  // Takes away the address written by SetUp; the message must then name the missing key and no
  // request may go out.
  settings.DeleteProgramKey("Ogólne", "AdresSerwisu");
  TTUpdate window(*downloader);
  window.FileName = "uskarb.csv";
  window.btnPobierz->click();
  EXPECT_TRUE(server.Requests().isEmpty());
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(user.texts()[0].contains("AdresSerwisu"));
}
