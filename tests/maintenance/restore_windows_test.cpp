// The restore windows: the old-format window ticking and enabling what the folder holds and asking
// the date question, the header window of an archive with or without a password, and the SPX
// window showing the archive's information, refusing a wrong password, another program and a newer
// version, and restoring the ticked parts; F1 of both restore windows opens the restore topic.
#include "archive_fixture.h"

#include "foundation/help.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "maintenance/spx_archive.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/actual_window.h"
#include "maintenance/ui/new_actual_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

using namespace dz;

// The answer Enter gives to a question shown.
int DefaultAnswer(const ScriptedMessages::Shown &shown) {
  // defaultIndex is a position in the list of buttons, not an id, so it is looked up in ids before
  // it can be compared with IdNo.
  const ButtonSet set = ButtonsOf(shown.request);
  return set.ids.at(size_t(set.defaultIndex));
}

// The helpers build archives inside the fixture's own folder and read firm data back from there.
// The windows under test get the fixture's host, and their messages and answers go through its
// scripted user.
class RestoreWindowsTest : public test::ArchiveTest {
protected:
  // The content is written first and the time set afterwards, because a write would move the
  // modification time to now. A failed assertion here leaves only this helper, not the test that
  // called it.
  void Touch(const QString &relative, const QDateTime &when) {
    Put(relative, "zawartość");
    QFile f(Path(relative));
    // setFileTime needs an open file, and ReadWrite opens it without cutting off the content just
    // written.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  // General data, firm 3 and firm 1 under a password.
  QString Spx() {
    SpxRequest r;
    r.target = Path("kopia.spx");
    // Firm 3 stands before firm 1, so a list that shows Gamma in row 1 keeps the archive's order
    // and does not sort by firm number.
    r.items = {{0, 0, "Dane ogólne"}, {1, 3, "Dane firmy (3) [Gamma]"}, {2, 1, "Dane firmy (1) [Alfa]"}};
    r.password = "tajne";
    r.description = {"kopia tygodniowa"};
    RunSpxArchive(host, r, nullptr);
    CloseFolderDatabases();
    return r.target;
  }
  // An SPX holding only an information file of the given lines.
  QString SpxWithInfo(const QString &name, const QByteArray &ainfo) {
    QDir().mkpath(Path("info"));
    // Each call overwrites the same info/ainfo.bak. Several archives can still be made in a row,
    // since the file is packed before the call returns.
    Put("info/ainfo.bak", ainfo);
    SqxArchiver sqx;
    sqx.CompressToArchive({{Path("info/ainfo.bak"), "ainfo.bak"}}, Path(name), false);
    return Path(name);
  }
  // Opens a database of its own for the one query and drops it at once, so the result is what the
  // folder holds at that moment. Firm(3) reads DANE.3.
  QString Firm(int n) {
    return Database(Path("DANE." + QString::number(n)), false).scalar("SELECT a FROM \"DANE.DB\"").toString();
  }
  // Only closeConnections is set. The convert hook stays as default-constructed, so a test using
  // these hooks has to stop before a conversion, as the 3.30 archive does by answering No.
  RestoreHooks Hooks() {
    RestoreHooks h;
    h.closeConnections = [](int) { CloseFolderDatabases(); };
    return h;
  }
};

TEST_F(RestoreWindowsTest, OldFormatWindowTicksWhatTheFolderHoldsAndAsksAboutDates) {
  const QDateTime monday(QDate(2026, 12, 7), QTime(10, 0)), tuesday(QDate(2026, 12, 8), QTime(10, 0));
  QDir().mkpath(Path("stary"));
  QDir().mkpath(Path("pusty"));
  Touch("stary/Dane2.ZPK", monday);

  TfrmActual w(host);
  EXPECT_EQ(w.windowTitle(), "Odtwarzanie");
  EXPECT_EQ(w.OKBtn->text(), "Odtwarzaj");
  struct Case {
    const char *folder;
    bool general, firm;
  } cases[] = {{"pusty", false, false}, {"stary", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // Setting the text is enough here: the window reacts to the changed path and sets both boxes
    // and the button itself.
    w.DirectoryEdit->setText(Path(c.folder));
    EXPECT_EQ(w.CheckBox1->isChecked(), c.general);
    EXPECT_EQ(w.CheckBox1->isEnabled(), c.general);
    EXPECT_EQ(w.CheckBox2->isChecked(), c.firm);
    EXPECT_EQ(w.CheckBox2->isEnabled(), c.firm);
    EXPECT_EQ(w.OKBtn->isEnabled(), c.general || c.firm);
  }
  // Both archives, written on different days: the question, No keeps the window.
  Touch("stary/bin.zpk", tuesday);
  // The path in the edit is the same as before, and QLineEdit signals no change for equal text, so
  // the new file is noticed only through this direct call.
  w.FolderChanged();
  EXPECT_TRUE(w.CheckBox1->isChecked() && w.CheckBox2->isChecked());
  const QString question = "Data archiwizacji danych ogólnych (definicji) jest różna od daty archiwizacji "
                           "danych aktualnej fimy.\r\nZezwolić na odtwarzanie danych?";
  // The answer is queued beforehand because the question is asked and answered inside Confirm.
  user.Answer(IdNo, question);
  w.Confirm();
  // A dialog that was never closed has a result other than Accepted, so this holds as long as
  // Confirm did not accept.
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(user.texts().last(), question);
  // Leaving one out asks nothing.
  w.CheckBox1->setChecked(false);
  w.Confirm();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(host.archiveDir, Path("stary"));

  // No folder: the message, the window stays.
  TfrmActual empty(host);
  // A path of spaces alone counts as no folder.
  empty.DirectoryEdit->setText("  ");
  empty.Confirm();
  EXPECT_NE(empty.result(), QDialog::Accepted);
  EXPECT_EQ(user.texts().last(), "Nieokreślony katalog archiwum");

  // F1 opens the window's topic.
  QList<int> contexts;
  // SetHelpHook returns the hook it replaces. The lambda holds a reference to the local contexts,
  // so the old hook has to be back before the test ends.
  const HelpHook oldHelp = SetHelpHook([&contexts](int, int context) {
    contexts << context;
    return true;
  });
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers the key before it returns, straight to the window, so neither focus nor a
  // visible window is needed.
  QCoreApplication::sendEvent(&empty, &f1);
  SetHelpHook(oldHelp);
  EXPECT_EQ(contexts, QList<int>({140400}));
}

TEST_F(RestoreWindowsTest, HeaderWindowShowsTheArchiveAndAsksForAPasswordOnlyWhenSet) {
  ArchiveHeaderInfo info;
  info.firmLine = "Beta sp. z o.o.";
  info.user = "admin";
  // One string feeds two labels: it is split at the space into 2026-12-07 and 10:20:30. The date
  // keeps its year-first order here, unlike in the SPX window.
  info.start = "2026-12-07 10:20:30";
  info.version = "4.01";
  info.description = "przed zamknięciem roku";
  for (bool password : {true, false}) {
    SCOPED_TRACE(password);
    info.hasPassword = password;
    TfrmActPass w(info);
    EXPECT_EQ(w.lblFirm->text(), "BETA SP. Z O.O.");
    EXPECT_EQ(w.lblUser->text(), "ADMIN");
    EXPECT_EQ(w.lblDate->text(), "2026-12-07");
    EXPECT_EQ(w.lblTime->text(), "10:20:30");
    EXPECT_EQ(w.lblVersion->text(), "4.01");
    EXPECT_EQ(w.Opis->toPlainText(), "przed zamknięciem roku");
    // isHidden tells whether the field itself was hidden. isVisible would be false in both rounds,
    // because the window is never shown.
    EXPECT_EQ(w.Password->isHidden(), !password);
    EXPECT_EQ(w.Label5->text(), "Hasło");
    EXPECT_EQ(w.CancelBtn->text(), "Powrót");
  }
}

TEST_F(RestoreWindowsTest, SpxWindowShowsTheArchiveRefusesAWrongPasswordAndRestoresTheTicked) {
  const QString spx = Spx();
  // Making the archive used the same host, so the counters start again from zero and the later
  // checks count the restore alone.
  host.closes = host.reopens = 0;
  // Both firms now differ from the archive, so finding their old text again later proves that they
  // were restored.
  Db("DANE.1").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  Db("DANE.3").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  CloseFolderDatabases();

  TfrmNewActual w(host, Hooks(), nullptr);
  // The constructor publishes the window through this global pointer.
  EXPECT_EQ(frmNewActual, &w);
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.FilenameEdit->setText(spx);
  w.ReadInfo(true);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
  EXPECT_TRUE(w.InfoRead);
  // Stops the test on a wrong count, since item(1) would be null in a list that is too short.
  ASSERT_EQ(w.CheckListBox->count(), 3);
  EXPECT_EQ(w.CheckListBox->item(1)->text(), "Dane firmy (3) [Gamma]");
  EXPECT_EQ(w.lblUser->text(), Vars().UserName.isEmpty() ? "?" : Vars().UserName);
  EXPECT_EQ(w.lblVersion->text(), Vars().ProgramVersion);
  // Dates and times as the program writes them everywhere: 16-12-2026, 10:20:30.
  EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4}$").match(w.lblDate->text()).hasMatch())
      << w.lblDate->text().toStdString();
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(w.lblTime->text()).hasMatch())
      << w.lblTime->text().toStdString();
  EXPECT_EQ(w.Opis->toPlainText(), "kopia tygodniowa");
  EXPECT_FALSE(w.Password->isHidden());
  EXPECT_TRUE(w.OKBtn->isEnabled());
  w.btnUnsel->click();
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.btnSel->click();
  // Two of the three rows remain ticked, which keeps the button enabled. GeneralDataRestored must
  // then stay false after the restore.
  w.CheckListBox->item(0)->setCheckState(Qt::Unchecked); // the general data stay
  EXPECT_TRUE(w.OKBtn->isEnabled());

  w.Password->setText("zle");
  w.Restore();
  EXPECT_EQ(user.texts().last(), "Nieprawidłowe hasło");
  // The wrong password is refused before the host closes anything, and the same window can be used
  // for another try.
  EXPECT_EQ(host.closes, 0);
  EXPECT_FALSE(w.RestoreDone);

  w.Password->setText("tajne");
  user.Answer(IdYes, "Na pewno odtworzyć dane?");
  w.Restore();
  EXPECT_TRUE(w.RestoreDone);
  EXPECT_FALSE(w.GeneralDataRestored);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(Firm(1), "dane firmy Alfa");
  EXPECT_EQ(Firm(3), "dane firmy Gamma");
  // Two firms are restored, yet the host closes and reopens once for the whole run, not once per
  // firm.
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
}

TEST_F(RestoreWindowsTest, SpxWindowRefusesMissingFilesOtherProgramsAndNewerVersions) {
  TfrmNewActual w(host, Hooks(), nullptr);
  // The last two archives can be opened and fail on their information: one names the program INNY,
  // the other names the right program but has x where the firm number belongs, as 3 stands in
  // "(3)".
  struct Case {
    QString file;
    const char *message;
  } cases[] = {
      {"", "Nieokreślony plik archiwum"},
      {Path("brak.spx"), "Taki plik nie istnieje"},
      {SpxWithInfo("inny.spx", "Program=INNY\r\nWersja=4.01\r\nZawartosc1=Dane ogólne\r\n"),
       "Archiwum z innego programu"},
      {SpxWithInfo("zle.spx",
                   "Program=" + Vars().ProductPrefix.toUtf8() + "\r\nZawartosc1=Dane firmy (x) [Alfa]\r\n"),
       "Nieprawidłowy plik informacyjny archiwum"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    w.FilenameEdit->setText(c.file);
    w.ReadInfo(true);
    EXPECT_EQ(user.texts().last(), c.message);
    // The cases share one window, so each failed read has to leave the list empty and the button
    // disabled.
    EXPECT_EQ(w.CheckListBox->count(), 0);
    EXPECT_FALSE(w.OKBtn->isEnabled());
  }

  w.FilenameEdit->setText(SpxWithInfo("nowe.spx", "Program=" + Vars().ProductPrefix.toUtf8() +
                                                      "\r\nWersja=5.00\r\nZawartosc1=Dane ogólne\r\n"));
  // A newer version does not stop the reading: the contents are listed and the version is shown in
  // bold. The refusal comes only from Restore, before the host closes anything.
  w.ReadInfo(true);
  ASSERT_EQ(w.CheckListBox->count(), 1);
  EXPECT_TRUE(w.lblVersion->font().bold());
  user.Answer(IdYes, "Na pewno odtworzyć dane?");
  w.Restore();
  EXPECT_EQ(user.texts().last(), "Archiwum z nowszej wersji programu (5.00)");
  EXPECT_FALSE(w.RestoreDone);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(host.closes, 0);
}

TEST_F(RestoreWindowsTest, SpxWindowF1OpensTheRestoreTopicAndEscCloses) {
  TfrmNewActual w(host, Hooks(), nullptr);
  QList<int> contexts;
  const HelpHook oldHelp = SetHelpHook([&contexts](int, int context) {
    contexts << context;
    return true;
  });
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &f1);
  SetHelpHook(oldHelp);
  EXPECT_EQ(contexts, QList<int>({140400}));
  // A key event starts out accepted and QWidget's own handler ignores it, so an event still
  // accepted was taken by the window.
  EXPECT_TRUE(f1.isAccepted());

  // open shows the window without waiting for it to end, as exec would. It has to be visible first
  // for the later isVisible check to mean that Esc closed it.
  w.open();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &esc);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_FALSE(w.isVisible());
}

// A restore replaces the current data: each question before it has No as its default answer, and
// No restores nothing.
TEST_F(RestoreWindowsTest, QuestionsBeforeARestoreDefaultToNo) {
  const QString spx = Spx();
  Db("DANE.1").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  CloseFolderDatabases();
  const QString older =
      SpxWithInfo("starsze.spx", "Program=" + Vars().ProductPrefix.toUtf8() +
                                     "\r\nWersja=3.30\r\nZawartosc1=Dane firmy (1) [Alfa]\r\n");
  // The answers are given in the order of the questions. For 3.30 the first Yes only leads on to
  // the conversion question, where No ends the restore.
  struct Case {
    QString file;
    QList<std::pair<int, QString>> answers; // the last one is the question under test
  } cases[] = {
      {spx, {{IdNo, "Na pewno odtworzyć dane?"}}},
      {older,
       {{IdYes, "Na pewno odtworzyć dane?"},
        {IdNo, "Zbiór archiwalny z innej wersji programu (3.30)\r\nOdtworzyć dane i dokonać konwersji"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // Messages of the previous case are dropped, so the counts below belong to this one.
    user.Clear();
    TfrmNewActual w(host, Hooks(), nullptr);
    w.FilenameEdit->setText(c.file);
    w.ReadInfo(true);
    w.Password->setText("tajne");
    for (const auto &[id, text] : c.answers)
      user.Answer(id, text);
    w.Restore();
    // No answer left over means that each expected question was asked, and the equal size below
    // means that nothing else was shown.
    EXPECT_EQ(user.pendingAnswers(), 0);
    ASSERT_EQ(user.shown().size(), size_t(c.answers.size()));
    for (const ScriptedMessages::Shown &shown : user.shown())
      EXPECT_EQ(DefaultAnswer(shown), IdNo) << shown.request.text.toStdString();
    EXPECT_FALSE(w.RestoreDone);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // The archive holds "dane firmy Alfa" for this firm, so the changed text shows that nothing
    // was written over it.
    EXPECT_EQ(Firm(1), "zmienione");
  }

  // The old-format window's question about archives of different days.
  const QDateTime monday(QDate(2026, 12, 7), QTime(10, 0)), tuesday(QDate(2026, 12, 8), QTime(10, 0));
  QDir().mkpath(Path("stary"));
  Touch("stary/Dane2.ZPK", monday);
  Touch("stary/bin.zpk", tuesday);
  user.Clear();
  TfrmActual old(host);
  // Both files exist before the path is set, so this one change ticks both boxes and FolderChanged
  // need not be called.
  old.DirectoryEdit->setText(Path("stary"));
  user.Answer(IdNo, "Zezwolić na odtwarzanie danych?");
  old.Confirm();
  // front() needs at least one message, so the test stops here if none was shown.
  ASSERT_EQ(user.shown().size(), size_t(1));
  EXPECT_EQ(DefaultAnswer(user.shown().front()), IdNo);
  EXPECT_NE(old.result(), QDialog::Accepted);
}

} // namespace
