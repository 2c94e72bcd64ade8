// The dates dialog offscreen (period rules, typed bounds, the computer's date, OK and Cancel, the
// closing date by the group's right) and the main window's side of it: the refusal while a list
// window of the period edits, the dates read at logon, the status bar and the F12 key.
#include "quiet_logon_users.h"

#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "lists/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/set_date_dialog.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

// Gives each test a program folder of its own, opened user settings and a known period, so the
// dialogs can be tried without a main window. The messages they show are collected in "user".
class DatesFixture : public ::testing::Test {
protected:
  QTemporaryDir root;
  Settings settings;
  ScriptedUser user;

  void SetUp() override {
    ResetProgramVars();
    // The folder and MainDir have to be ready before OpenUserFiles, as user 2's file lies in BIN
    // under MainDir.
    QDir().mkpath(root.filePath("BIN"));
    Vars().MainDir = root.path();
    settings.OpenUserFiles(2);
    ProgramVars &v = Vars();
    v.mainCurDate = QDate(2011, 3, 9);
    v.mainBeginDate = QDate(2011, 1, 1);
    v.mainEndDate = QDate(2011, 12, 31);
    // The period code is the index in the period list plus one: 1 to 12 are the months, 13 the
    // whole year, 14 a range and 15 everything. The tests set the index and read the code, so
    // index 2 is March and is stored as 3.
    v.mainCurMonth = 13;
    v.mainCurYear = 2011;
    v.mainSysDate = false;
    v.mainOnlyCurDay = false;
  }
  void TearDown() override {
    // Closed while the temporary folder still exists; the folder is a member and goes later.
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Reads the file on disk and not the settings object, so it shows what was really written.
  QString UserIni() { return QString::fromLatin1(test::Get(root.filePath("BIN/user2.ini"))); }
};

using SetDateDialog = DatesFixture;

TEST_F(SetDateDialog, MonthGivesItsDaysAndAForeignBeginDateIsRefused) {
  // The function answers whether the user's group may change the closing date.
  TSetDateF dialog(settings, [] { return true; });
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Daty");
  EXPECT_EQ(dialog.OkresCombo->currentText(), "Cały rok");
  EXPECT_EQ(dialog.focusWidget(), dialog.OkresCombo);
  dialog.OkresCombo->setCurrentIndex(2);
  EXPECT_EQ(dialog.OkresCombo->currentText(), "Marzec");
  EXPECT_EQ(dialog.YearSpinEdit->value(), 2011);
  EXPECT_EQ(dialog.BeginDate->text(), "01-03-2011");
  EXPECT_EQ(dialog.EndDate->text(), "31-03-2011");

  // Emptied first so that the typed characters make up the whole date. The date is valid but lies
  // in April, outside the chosen March.
  dialog.BeginDate->clear();
  QTest::keyClicks(dialog.BeginDate, "15-04-2011");
  // One message for the whole typing: the unfinished dates on the way cause none.
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().at(0), "Błędna data: 15-04-2011");
  EXPECT_EQ(dialog.BeginDate->text(), "15-04-2011") << "the field keeps what was typed";

  // Another year follows into the period.
  dialog.YearSpinEdit->setValue(2012);
  EXPECT_EQ(dialog.BeginDate->text(), "01-03-2012");
  EXPECT_EQ(dialog.EndDate->text(), "31-03-2012");
}

TEST_F(SetDateDialog, EverythingEmptiesTheBoundsAndTheYear) {
  T_SetDateF dialog(settings);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "DATY");
  dialog.OkresCombo->setCurrentIndex(14);
  EXPECT_EQ(dialog.BeginDate->displayText(), "__-__-____");
  EXPECT_EQ(dialog.EndDate->displayText(), "__-__-____");
  // Zero stands for no year and is shown as blank, which the next line checks.
  EXPECT_EQ(dialog.YearSpinEdit->value(), 0);
  EXPECT_TRUE(dialog.YearSpinEdit->text().trimmed().isEmpty());
  EXPECT_FALSE(dialog.BeginDate->isEnabled());
  EXPECT_FALSE(dialog.EndDate->isEnabled());
  EXPECT_FALSE(dialog.YearSpinEdit->isEnabled());

  // A range keeps the bounds editable but not the year; back to a month, everything again.
  dialog.OkresCombo->setCurrentIndex(13);
  EXPECT_TRUE(dialog.BeginDate->isEnabled());
  EXPECT_FALSE(dialog.YearSpinEdit->isEnabled());
  dialog.OkresCombo->setCurrentIndex(0);
  EXPECT_TRUE(dialog.YearSpinEdit->isEnabled());
  EXPECT_EQ(dialog.BeginDate->text(), "01-01-2011") << "the year comes from the working date";
  // None of these changes of period, with the bounds they set or empty, counts as a wrong date.
  EXPECT_TRUE(user.texts().isEmpty());

  // OK stores "Wszystko" with its empty bounds.
  dialog.OkresCombo->setCurrentIndex(14);
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Index 14 is stored as code 15.
  EXPECT_EQ(Vars().mainCurMonth, 15);
  EXPECT_TRUE(Vars().mainBeginDate.isNull());
  EXPECT_EQ(Vars().mainCurYear, 0);
  // An empty date is written as a key without a value; the line end right after the equals sign
  // shows that.
  EXPECT_TRUE(UserIni().contains("mainBeginDate=\r\n")) << UserIni().toStdString();
}

TEST_F(SetDateDialog, RangeAcceptsAnEndBeforeTheBegin) {
  T_SetDateF dialog(settings);
  dialog.show();
  dialog.OkresCombo->setCurrentIndex(13);
  // The begin is set 18 days after the end. A range allows that, so no message may appear and both
  // dates are stored as given.
  dialog.BeginDate->setText("20-05-2011");
  dialog.EndDate->setText("02-05-2011");
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("|").toStdString();
  dialog.OKBtn->click();
  EXPECT_EQ(Vars().mainCurMonth, 14);
  EXPECT_EQ(Vars().mainBeginDate, QDate(2011, 5, 20));
  EXPECT_EQ(Vars().mainEndDate, QDate(2011, 5, 2));

  // The same with the whole year is refused.
  dialog.show();
  dialog.OkresCombo->setCurrentIndex(12);
  // The end goes in first, so the begin set next is later than it. Both dates lie in 2011, which
  // leaves their order as the reason for the refusal. The first half of the test gave no message,
  // so the one expected here belongs to this step.
  dialog.EndDate->setText("02-01-2011");
  dialog.BeginDate->setText("20-05-2011");
  EXPECT_EQ(user.texts(), QStringList{"Błędna data: 20-05-2011"});
}

TEST_F(SetDateDialog, OkWithAnEmptyWorkingDateStoresTodayAndTheSettingsReadBack) {
  T_SetDateF dialog(settings);
  dialog.show();
  EXPECT_TRUE(dialog.CurDate->isEnabled());
  dialog.CurDate->clear();
  // Without a date there is no weekday to name.
  EXPECT_EQ(dialog.DayOfWeekLabel->text(), "");
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The empty working date is replaced by today when OK is clicked. The other values go to the
  // file as SetUp left them, with the two switches written as 0.
  const QDate today = QDate::currentDate();
  EXPECT_EQ(Vars().mainCurDate, today);
  const QString ini = UserIni();
  EXPECT_TRUE(ini.contains("[Daty]")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("mainCurDate=" + today.toString("dd-MM-yyyy"))) << ini.toStdString();
  EXPECT_TRUE(ini.contains("mainCurMonth=13")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("mainCurYear=2011")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("mainSysDate=0")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("mainOnlyCurDay=0")) << ini.toStdString();
}

TEST_F(SetDateDialog, SystemDateAndWeekdayFollowTheWorkingDate) {
  T_SetDateF dialog(settings);
  dialog.show();
  EXPECT_EQ(dialog.DayOfWeekLabel->text(), QLocale().dayName(3)); // 09-03-2011 was a Wednesday
  // A Saturday, day 6 in Qt's numbering, which starts with Monday as 1.
  dialog.CurDate->setText("12-03-2011");
  EXPECT_EQ(dialog.DayOfWeekLabel->text(), QLocale().dayName(6));
  // The first click puts in the computer's date and locks the field; the second unlocks it.
  dialog.SysDate->click();
  EXPECT_EQ(dialog.CurDate->date(), QDate::currentDate());
  EXPECT_FALSE(dialog.CurDate->isEnabled());
  dialog.SysDate->click();
  EXPECT_TRUE(dialog.CurDate->isEnabled());
  EXPECT_FALSE(dialog.chkOnlyCurDay->isVisible());
}

TEST_F(SetDateDialog, CancelAndEscapeChangeNothing) {
  T_SetDateF dialog(settings);
  dialog.show();
  dialog.OkresCombo->setCurrentIndex(4);
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.show();
  // Index 12 is code 13 from SetUp: the choice dropped by Cancel does not survive into the next
  // showing.
  EXPECT_EQ(dialog.OkresCombo->currentIndex(), 12) << "shown again from the program's values";
  dialog.OkresCombo->setCurrentIndex(4);
  // The key goes to a field inside the dialog and not to the dialog, as it would for someone
  // typing there.
  QTest::keyClick(dialog.BeginDate, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Vars().mainCurMonth, 13);
  EXPECT_EQ(Vars().mainBeginDate, QDate(2011, 1, 1));
  // The file is still empty, so neither way of leaving has written anything.
  EXPECT_EQ(UserIni(), "");
}

TEST_F(SetDateDialog, ClosingDateOnlyForAGroupThatMayClose) {
  Vars().ClosingDate = QDate(2010, 12, 31);
  // Captured by reference, so the same dialog can be tried without the right and then with it.
  bool may = false;
  TSetDateF dialog(settings, [&] { return may; });
  dialog.show();
  EXPECT_EQ(dialog.CloseDate->text(), "31-12-2010");
  EXPECT_TRUE(dialog.CloseDate->isVisible());
  EXPECT_FALSE(dialog.CloseDate->isEnabled());
  dialog.reject();

  may = true;
  // The right is asked for again at each showing, so the change made above takes effect in the
  // dialog that already exists.
  dialog.show();
  EXPECT_TRUE(dialog.CloseDate->isEnabled());
  dialog.CloseDate->setText("31-01-2011");
  dialog.OKBtn->click();
  EXPECT_EQ(Vars().ClosingDate, QDate(2011, 1, 31));
  EXPECT_TRUE(UserIni().contains("mainCloseDate=31-01-2011")) << UserIni().toStdString();
}

TEST_F(SetDateDialog, AFieldHoldingNoDateKeepsTheDialogOpen) {
  T_SetDateF dialog(settings);
  dialog.show();
  dialog.OkresCombo->setCurrentIndex(13);
  // There is no month 13. Setting the text is accepted; it is OK that finds the fault, gives the
  // message and leaves the dialog open.
  dialog.EndDate->setText("31-13-2011");
  dialog.OKBtn->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(user.texts(), QStringList{"'31-13-2011' nie jest poprawną datą"});
  // Still the whole year from SetUp: the range chosen above would have been stored as 14.
  EXPECT_EQ(Vars().mainCurMonth, 13);
}

TEST_F(SetDateDialog, CancelAndEscapeCloseWithoutCheckingAnyField) {
  TSetDateF dialog(settings, [] { return true; });
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Anuluj");
    dialog.show();
    // Offscreen there is no window manager to activate the dialog, and without an active window
    // the field would not get the focus.
    QApplication::setActiveWindow(&dialog);
    dialog.CurDate->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), dialog.CurDate);
    // A day that does not exist, left in the focused field, so that a check on leaving it would
    // have something to complain about.
    dialog.CurDate->setText("31-02-2011");
    // The button gets a real mouse click and not click(), because the press can take the focus
    // from the field, which is the moment a check would run.
    if (escape)
      QTest::keyClick(dialog.CurDate, Qt::Key_Escape);
    else
      QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    // Handles what is still queued, so that a message that came late would be counted too.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  }
  EXPECT_EQ(Vars().mainCurDate, QDate(2011, 3, 9));

  // Leaving the field for another control of the dialog still checks it.
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.CurDate->setFocus();
  dialog.CurDate->setText("31-02-2011");
  // The focus goes to a control that does not cancel, so here the check must run and give its one
  // message.
  dialog.OkresCombo->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(user.texts(), QStringList{"'31-02-2011' nie jest poprawną datą"});
  dialog.reject();
}

TEST_F(SetDateDialog, TypedWorkingDateMovesTheWeekdayWithoutResizingTheDialog) {
  Vars().mainCurDate = QDate(2011, 3, 7); // a Monday
  TSetDateF dialog(settings, [] { return true; });
  dialog.show();
  EXPECT_EQ(dialog.DayOfWeekLabel->text(), "poniedziałek");
  // Measured with the long name of Monday in the label, to be compared after a shorter name has
  // taken its place.
  const int groupWidth = dialog.GroupCurDate->sizeHint().width();
  const QSize size = dialog.size();
  // Digits typed over the filled field, without selecting it first.
  dialog.CurDate->setCursorPosition(0);
  // Digits overwrite from the cursor on: 07-03-2011 becomes 17-03-2011 after the first key and
  // 10-03-2011 after the second. The separators stay where they are.
  QTest::keyClicks(dialog.CurDate, "10");
  EXPECT_EQ(dialog.CurDate->text(), "10-03-2011");
  EXPECT_EQ(dialog.DayOfWeekLabel->text(), "czwartek");
  QApplication::processEvents();
  EXPECT_EQ(dialog.GroupCurDate->sizeHint().width(), groupWidth);
  EXPECT_EQ(dialog.size(), size);
  dialog.reject();
}

// ---------------------------------------------------------------- the main window

class DatesMainWindow : public TMainF {
public:
  using TMainF::LoadDates;
  // Left empty, so the window for these tests registers no references.
  void RegisterReferences() override {}
  // Counts the notices and then lets the base class do its work, so the tests can tell one change
  // from none.
  void WorkingDateChanged() override {
    ++changes;
    TMainF::WorkingDateChanged();
  }
  int changes = 0;
};

// A list window of the working period over one table.
class PeriodWindow : public QWidget, public ListWindow {
public:
  // The window borrows the table and does not own it. Kind 1 belongs to the working period; the
  // tests pass 2 for a window that must not block the dates.
  explicit PeriodWindow(ZTable *table, int kind = 1) : table_(table), kind_(kind) {}
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return table_; }
  bool ChooseMode() const override { return false; }
  bool Modal() const override { return false; }
  int PeriodKind() const override { return kind_; }
  void ReloadSettingsOnShow() override {}

private:
  ZTable *table_;
  int kind_;
};

// The users table's confirmations as the dates dialog finds and leaves them.
class ConfirmingUsers : public test::QuietLogonUsers {
public:
  int UserCount() override { return 1; }
  int FirstUser() override { return 1; }
  LogonPassword CheckPassword(int, const QString &) override { return LogonPassword::Match; }
  // Reads and writes the same public field, so a test can look at the confirmations while the
  // dialog is open and after it.
  Confirmations UserConfirmations() override { return state; }
  void SetUserConfirmations(const Confirmations &c) override { state = c; }
  Confirmations state{true, true};
};

// Adds a main window to the prepared dates. The window has a settings object of its own, separate
// from the one in the base fixture.
class MainWindowDates : public DatesFixture {
protected:
  std::unique_ptr<DatesMainWindow> window;

  void SetUp() override {
    // Made before the base set-up, so the dates assigned there come after anything the constructor
    // may do to the program's values. Its user files are opened last, when MainDir is known.
    window = std::make_unique<DatesMainWindow>();
    DatesFixture::SetUp();
    window->settings().OpenUserFiles(2);
  }
  void TearDown() override {
    // The window goes first, while the program's values it works with are still in place.
    window.reset();
    DatesFixture::TearDown();
  }
  // Answers the dates dialog once it is on screen.
  void AnswerDialog(const std::function<void(TSetDateF &)> &answer) {
    // Has to be called before the dialog is opened, since opening it blocks. The timer fires in
    // the dialog's own event loop; the answer is copied because this method has returned by then.
    QTimer::singleShot(0, [answer] {
      auto *d = qobject_cast<TSetDateF *>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      answer(*d);
    });
  }
};

TEST_F(MainWindowDates, EditingPeriodListRefusesTheDialog) {
  QTemporaryDir dir;
  Database db(dir.path(), true);
  TableDef def;
  def.name = "NPrzelew.DB";
  def.fields = {{"@I", FieldType::AutoInc, 0, false}, {"Nazwa", FieldType::Alpha, 20, false}};
  def.indexes = {{QString(), {"@I"}, true, false, false, true}};
  db.createTable(def);
  ZTable table(&db);
  table.setTableName("NPrzelew.DB");
  // This name, in capitals, appears in the refusal instead of the table's file name.
  table.SetOutTableName("Przelewy");
  table.open();

  PeriodWindow window1(&table);
  window1.show();
  EXPECT_NO_THROW(window->CheckNotEditing()) << "browsing";
  // A new record puts the table into editing, and it stays so through the checks below. From here
  // on just the window's visibility and kind make the difference.
  table.insert();
  EXPECT_EQ(test::ErrorText([&] { window->CheckNotEditing(); }),
            "Nie można zmieniać okresu ani daty bieżącej w trakcie wprowadzania lub poprawiania pozycji w "
            "oknie PRZELEWY.");
  // The first 20 characters are enough to recognise the refusal compared in full above.
  EXPECT_EQ(test::ErrorText([&] { window->SelectDates(); }).left(20), "Nie można zmieniać o");
  EXPECT_EQ(window->SetDateF, nullptr) << "refused before the dialog is made";

  // A hidden window or one without a period does not count.
  window1.hide();
  EXPECT_NO_THROW(window->CheckNotEditing());
  // Visible and over the same table, but of a kind that the check does not count.
  PeriodWindow window2(&table, 2);
  window2.show();
  EXPECT_NO_THROW(window->CheckNotEditing());
  table.cancel();
}

TEST_F(MainWindowDates, LoadDatesReadsTheUsersSectionAndShowsIt) {
  // The begin and end dates are left out on purpose, to see which default takes their place.
  window->settings().WriteUserBool("Daty", "mainSysDate", 1, false);
  window->settings().WriteUserDate("Daty", "mainCurDate", 1, QDate(2011, 3, 9));
  window->settings().WriteUserInteger("Daty", "mainCurMonth", 1, 3);
  window->settings().WriteUserInteger("Daty", "mainCurYear", 1, 2011);
  window->LoadDates();
  EXPECT_EQ(Vars().mainCurDate, QDate(2011, 3, 9));
  EXPECT_EQ(Vars().mainCurMonth, 3);
  // The default begin follows the computer's year and not the year 2011 stored with the period.
  EXPECT_EQ(Vars().mainBeginDate, QDate(QDate::currentDate().year(), 1, 1)) << "absent: the default";
  EXPECT_EQ(window->changes, 1);
  EXPECT_EQ(window->StatusPeriod->text(), "Marzec 2011");
  EXPECT_EQ(window->StatusDate->text(), "09-03-2011");

  // With this switch on, both bounds become the working date, and the status bar names the day in
  // place of the month read before.
  window->settings().WriteUserBool("Daty", "mainOnlyCurDay", 1, true);
  window->LoadDates();
  EXPECT_EQ(Vars().mainBeginDate, QDate(2011, 3, 9));
  EXPECT_EQ(Vars().mainEndDate, QDate(2011, 3, 9));
  EXPECT_EQ(window->StatusPeriod->text(), "Bieżący dzień");
}

TEST_F(MainWindowDates, StatusBarTexts) {
  // Months and the whole year are shown with the year, a range and everything without it. Codes
  // outside 1 to 15, here 27 and 0, are shown as everything and also written back as 15.
  const struct {
    int code;
    const char *text;
    int normalized;
  } cases[] = {{1, "Styczeń 2011", 1}, {13, "Cały rok 2011", 13}, {14, "Od-Do", 14},
               {15, "Wszystko", 15},   {27, "Wszystko", 15},      {0, "Wszystko", 15}};
  for (const auto &c : cases) {
    Vars().mainCurMonth = c.code;
    window->UpdateStatusBar();
    EXPECT_EQ(window->StatusPeriod->text(), QString::fromUtf8(c.text)) << c.code;
    EXPECT_EQ(Vars().mainCurMonth, c.normalized);
  }
  EXPECT_EQ(window->StatusDate->text(), "09-03-2011");
}

TEST_F(MainWindowDates, DialogFromTheMainWindowWithConfirmationsOff) {
  ConfirmingUsers users;
  window->SetStartData(&users, nullptr);
  bool seenOff = false;
  // Queued first, because SelectDates returns after the dialog is closed. The confirmations are
  // read while it is open, which is when they must be off.
  AnswerDialog([&](TSetDateF &d) {
    seenOff = !users.state.post && !users.state.cancel;
    // Without the group's rights at hand the closing date cannot be changed.
    EXPECT_FALSE(d.CloseDate->isEnabled());
    d.OkresCombo->setCurrentIndex(13);
    d.OKBtn->click();
  });
  EXPECT_EQ(window->SelectDates(), QDialog::Accepted);
  EXPECT_TRUE(seenOff);
  EXPECT_TRUE(users.state.post && users.state.cancel) << "given back";
  EXPECT_EQ(window->StatusPeriod->text(), "Od-Do");
  EXPECT_EQ(window->changes, 1);
  // Kept to show that the second call uses the same dialog object again.
  TSetDateF *made = window->SetDateF;

  AnswerDialog([](TSetDateF &d) { d.CancelBtn->click(); });
  EXPECT_EQ(window->SelectDates(), QDialog::Rejected);
  EXPECT_EQ(window->SetDateF, made) << "made once";
  // Still one: a cancelled dialog sends no notice of a change.
  EXPECT_EQ(window->changes, 1);
}

TEST_F(MainWindowDates, F12OpensTheDialogButNotWithAltAlone) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The item is hidden in the framework; the program's window shows it.
  window->miDaty->setVisible(true);
  EXPECT_TRUE(window->miDaty->isEnabled());
  int shown = 0;
  // Closes the dialog whenever it comes up.
  QTimer closer;
  // Polls instead of waiting for one dialog, because two of the key presses below must open
  // nothing; AnswerDialog would fail when it finds no dialog.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto *d = qobject_cast<TSetDateF *>(QApplication::activeModalWidget())) {
      ++shown;
      d->reject();
    }
  });
  closer.start(5);
  const auto press = [&](Qt::KeyboardModifiers mods) {
    // The window manager gives the activation back after a modal dialog; offscreen the test does.
    window->activateWindow();
    QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, dz::test::kPatienceMs);
    // Leaves this lambda if the window is not active; the key is then not sent and the count after
    // it does not match.
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    QTest::keyClick(window.get(), Qt::Key_F12, mods);
    // Long enough for several rounds of the 5 ms timer, so a dialog that comes up late is still
    // closed and counted.
    QTest::qWait(50);
  };
  press(Qt::NoModifier);
  EXPECT_EQ(shown, 1);
  press(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(shown, 2);
  press(Qt::AltModifier);
  EXPECT_EQ(shown, 2);
  press(Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(shown, 2) << "the window's default position, not the dates";
  // Stopped first, or it could close the next dialog before AnswerDialog sees it.
  closer.stop();
  AnswerDialog([&](TSetDateF &d) {
    ++shown;
    d.reject();
  });
  // The menu item leads to the same dialog as the key.
  window->miDaty->trigger();
  EXPECT_EQ(shown, 3);
}

} // namespace
