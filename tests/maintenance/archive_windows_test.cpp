// The archive windows: when "Archiwizuj" may be pressed, the file name's date mark on show, and the
// password kept only as the user's own secret while it is to be remembered, never in user<N>.ini.
#include "archive_fixture.h"

#include "foundation/ini_file.h"
#include "foundation/user_secrets.h"
#include "maintenance/spx_archive.h"
#include "maintenance/ui/archiv_window.h"
#include "maintenance/ui/archive_commands.h"
#include "maintenance/ui/new_archiv_window.h"
#include "maintenance/ui/sqx_form.h"
#include "platform/zip_archive.h"
#include "support/modal_script.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace dz;

class ArchiveWindowsTest : public test::ArchiveTest {
protected:
  // Gives the file's raw bytes, so a search for a typed password covers the whole of it, whatever
  // section or key it might have landed in.
  QByteArray UserIni() { return Read(Path("BIN/user1.ini")); }
};

// The rule followed step by step: OK needs at least one of CheckBox1 and CheckBox2 checked, and a
// password that is either empty or the same in both fields.
TEST_F(ArchiveWindowsTest, OldArchiveWindowEnablesArchivingByKindsAndPassword) {
  TfrmArchiv w(host);
  EXPECT_EQ(w.CheckBox1->text(), "Załącz dane ogólne");
  EXPECT_TRUE(w.OKBtn->isEnabled());
  w.CheckBox1->setChecked(false);
  w.CheckBox2->setChecked(false);
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.CheckBox2->setChecked(true);
  EXPECT_TRUE(w.OKBtn->isEnabled());
  w.Password->setText("abc");
  EXPECT_FALSE(w.OKBtn->isEnabled());
  // A beginning of the password is not enough: "ab" against "abc" keeps OK disabled until the two
  // texts are equal.
  w.Retype->setText("ab");
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.Retype->setText("abc");
  EXPECT_TRUE(w.OKBtn->isEnabled());
  // Retype still holds "abc" here. With Password empty the two are not compared, so leftover text
  // in Retype does not block an archive without a password.
  w.Password->clear();
  EXPECT_TRUE(w.OKBtn->isEnabled());

  // A missing folder keeps the window open.
  w.DirectoryEdit->clear();
  EXPECT_FALSE(w.Confirm());
  EXPECT_EQ(user.texts(), QStringList{"Nieokreślony katalog archiwum"});
}

TEST_F(ArchiveWindowsTest, PasswordIsRememberedOnlyAsTheUsersSecret) {
  {
    // The first window lives in its own block and is gone before the secret is read, so the next
    // window can have the password only from what Confirm stored. CheckBox3 is left as it opens,
    // which must therefore mean remembering.
    TfrmArchiv w(host);
    w.DirectoryEdit->setText(Path("arch"));
    w.Password->setText("Tajne1");
    w.Retype->setText("Tajne1");
    ASSERT_TRUE(w.Confirm());
  }
  EXPECT_FALSE(UserIni().contains("Tajne1"));
  EXPECT_EQ(ReadUserSecret(settings, "frmArchiv", "Password"), "Tajne1");
  {
    TfrmArchiv w(host);
    EXPECT_EQ(w.Password->text(), "Tajne1");
    EXPECT_EQ(w.Retype->text(), "Tajne1");
    // Both fields still hold the password filled in from the secret. Confirming with CheckBox3 off
    // has to remove the stored one, not merely skip storing it again.
    w.CheckBox3->setChecked(false);
    ASSERT_TRUE(w.Confirm());
  }
  // Not to be remembered: gone, and the next opening shows no password.
  EXPECT_TRUE(ReadUserSecret(settings, "frmArchiv", "Password").isEmpty());
  TfrmArchiv again(host);
  EXPECT_TRUE(again.Password->text().isEmpty());
  EXPECT_TRUE(again.Retype->text().isEmpty());
  EXPECT_FALSE(again.PasswordNote->text().isEmpty());
}

TEST_F(ArchiveWindowsTest, SpxWindowShowsTodaysMarkAndArchivesWithAPasswordKeptNowhere) {
  host.archiveFile = Path("DEzozore.spx");
  TfrmNewArchiv w(host, host.FirmsByName());
  // Set before PrepareShow, which puts the mark into the name: 12 May turns DEzozore.spx into
  // DEzozore[05-12].spx, the mark standing before the extension.
  w.Today = QDate(2026, 5, 12);
  w.PrepareShow();
  EXPECT_EQ(w.FilenameEdit->text(), Path("DEzozore[05-12].spx"));
  ASSERT_EQ(w.CheckListBox->count(), 4);
  EXPECT_EQ(w.CheckListBox->item(2)->text(), "Dane firmy (2) [Beta]");
  EXPECT_TRUE(w.OKBtn->isEnabled());
  w.Password->setText("Sekret");
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.Retype->setText("Sekret");
  EXPECT_TRUE(w.OKBtn->isEnabled());
  // The passwords match at this point, so the empty selection alone disables OK; marking the
  // entries again brings it back.
  w.btnUnsel->click();
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.btnSel->click();
  EXPECT_TRUE(w.OKBtn->isEnabled());

  w.Archive();
  EXPECT_TRUE(w.Archived);
  EXPECT_EQ(user.texts(), QStringList{"OK. Archiwizacja zakończona pomyślnie"});
  const QString spx = Path("DEzozore[05-12].spx");
  ASSERT_TRUE(QFileInfo::exists(spx));
  // The host takes over the name with its mark, not the plain name the window was opened with.
  EXPECT_EQ(host.archiveFile, spx);
  // The whole SPX archive is made within one closing and reopening of the databases, while the old
  // archive command closes them twice.
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  // The password is in no settings file and no line of ainfo.bak.
  EXPECT_FALSE(UserIni().contains("Sekret"));
  // Shows that the window did write its settings, so the password's absence above is not just the
  // absence of a write.
  EXPECT_TRUE(UserIni().contains("VolSize"));
  // The filter lets through ainfo.bak, which makes entries[0] that file in the checks below.
  const std::vector<ZipEntry> entries =
      ReadZipDirectory(spx, -1, [](const QString &n) { return n == "ainfo.bak"; });
  EXPECT_FALSE(entries[0].data.contains("Sekret"));
  // Nothing typed in "Opis": the hint is shown, never stored.
  EXPECT_TRUE(w.Opis->toPlainText().isEmpty());
  EXPECT_EQ(w.Opis->placeholderText(), "Proszę opisać to archiwum ...");
  EXPECT_FALSE(entries[0].data.contains("opisa")) << entries[0].data.constData();
  EXPECT_FALSE(entries[0].data.contains("Opis")) << entries[0].data.constData();
}

TEST_F(ArchiveWindowsTest, OtherDatesMarkIsAskedAboutAndRefusalKeepsTheWindow) {
  host.archiveFile = Path("kopia[04-30].spx");
  TfrmNewArchiv w(host, host.FirmsByName());
  w.Today = QDate(2026, 5, 12);
  w.chkAddDate->setChecked(true);
  w.PrepareShow();
  // Typed after PrepareShow, which may itself put a date mark into the name; the mark of 30 April
  // has to be there when Archive compares it with Today.
  w.FilenameEdit->setText(Path("kopia[04-30].spx"));
  user.Answer(IdNo,
              "W nazwie pliku znajduje się oznaczenie innej daty [04-30] niż data bieżąca i systemowa.");
  w.Archive();
  EXPECT_FALSE(w.Archived);
  // The question comes before the databases are closed, so a refusal leaves nothing to reopen and
  // no file behind.
  EXPECT_EQ(host.closes, 0);
  EXPECT_FALSE(QFileInfo::exists(Path("kopia[04-30].spx")));
  EXPECT_TRUE(w.OKBtn->isEnabled());
}

TEST_F(ArchiveWindowsTest, OldArchiveCommandCopiesBothKindsOutCompressed) {
  QDir().mkpath(Path("stare"));
  // The command runs the window modally and does not return until it closes, so the steps to take
  // in it are queued beforehand. The script finds the window by its class name, which is what
  // makes the cast valid.
  test::ModalScript script;
  script.Then("dz::TfrmArchiv", [&](QWidget *w) {
    auto *window = static_cast<TfrmArchiv *>(w);
    window->DirectoryEdit->setText(Path("stare"));
    window->CheckBox4->setChecked(true);
    window->OKBtn->click();
  });
  OldArchiveCommand(host, nullptr);
  EXPECT_EQ(user.texts(), QStringList{"OK. Archiwizacja zakończona pomyślnie"});
  EXPECT_TRUE(host.compress);
  EXPECT_TRUE(QFileInfo::exists(Path("stare/Bin.spk")));
  EXPECT_TRUE(QFileInfo::exists(Path("stare/Dane2.spk")));
  // One closing for each kind, the general data in Bin.spk and the firm's in Dane2.spk, while sole
  // use is taken once and released once around both.
  EXPECT_EQ(host.closes, 2);
  EXPECT_EQ(host.reopens, 2);
  EXPECT_EQ(host.soleUse, 1);
  EXPECT_EQ(host.released, 1);
  EXPECT_EQ(host.restored, 1);
  EXPECT_EQ(host.archiveDir, Path("stare"));
  EXPECT_EQ(host.program["stamped firm"], "2");
}

TEST_F(ArchiveWindowsTest, VolumePromptsAskForAPathBeforeOk) {
  TFormNewDiskSave save;
  EXPECT_EQ(save.windowTitle(), "Potrzebna następna dyskietka");
  EXPECT_FALSE(save.OKBtn->isEnabled());
  save.PathEdit->setText("/mnt");
  EXPECT_TRUE(save.OKBtn->isEnabled());
  TSQXForm form;
  form.ShowWindow("Kompresja archiwum 1/3");
  form.SetLabel("Kompresja BIN.BAK");
  // The percent text comes ready from the caller and is shown as given; the form does not work it
  // out from 1 and 3.
  form.SetBar(1, 3, "33%");
  EXPECT_EQ(form.windowTitle(), "Kompresja archiwum 1/3");
  EXPECT_EQ(form.LabelProgress->text(), "Kompresja BIN.BAK");
  EXPECT_EQ(form.lblProc->text(), "33%");
  form.CloseWindow();
}

} // namespace
