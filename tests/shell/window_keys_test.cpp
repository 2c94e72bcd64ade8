// The Alt keys of the program: every dialog offers each letter once (in "Daty" Alt+O is OK and the
// period's group leads to "Od:"), and every item of the main window's menus has a letter of its
// own within its menu.
#include "main_window_fixture.h"

#include "foundation/messages.h"
#include "foundation/settings.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/message_boxes.h"
#include "lists/ui/columns_dialog.h"
#include "lists/ui/find_dialog.h"
#include "lists/ui/highlight_definitions_dialog.h"
#include "lists/ui/row_counts_dialog.h"
#include "lists/ui/selection_dialog.h"
#include "printing/ui/coords_dialogs.h"
#include "printing/ui/narrow_ops_dialog.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_ops_dialog.h"
#include "printing/ui/print_range_dialog.h"
#include "registers/ui/change_date_dialog.h"
#include "shell/ui/about_box.h"
#include "shell/ui/database_folder_dialog.h"
#include "shell/ui/default_layouts_dialog.h"
#include "shell/ui/set_date_dialog.h"
#include "shell/ui/sound_settings_window.h"
#include "shell/ui/system_params_window.h"
#include "shell/ui/table_monitor_window.h"
#include "shell/ui/update_windows.h"
#include "support/window_checks.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

// Gives the dialogs a temporary program folder with the files of user 1, so whatever they read or
// store stays out of real settings.
class WindowKeys : public ::testing::Test {
protected:
  QTemporaryDir root;
  Settings settings;

  void SetUp() override {
    // The program's variables are shared by the whole process, so they are reset before and after
    // each test and no values pass from one to the next.
    ResetProgramVars();
    QDir().mkpath(root.filePath("BIN"));
    Vars().MainDir = root.path();
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
};

TEST_F(WindowKeys, EveryDialogOffersEachAltLetterOnce) {
  // Declared before the vector on purpose. Locals are destroyed in reverse order, so the dialogs
  // go first; the other way round, the owner would delete its child dialogs and the vector would
  // delete them again.
  QWidget owner;
  std::vector<std::unique_ptr<QWidget>> dialogs;
  dialogs.emplace_back(new T_SetDateF(settings));
  dialogs.emplace_back(new TSetDateF(settings, [] { return true; }));
  dialogs.emplace_back(new TAboutF([] { return QString(); }));
  dialogs.emplace_back(new TfrmNewDBase);
  dialogs.emplace_back(new TSoundCfgF(settings));
  dialogs.emplace_back(new TfrmDefaults);
  dialogs.emplace_back(new TfrmTblMon);
  dialogs.emplace_back(new TfrmOpisUpd);
  dialogs.emplace_back(new TParamSysF(settings, ParamSysHost{}));
  for (int kind : {0, 1, 2, 3})
    dialogs.emplace_back(new TCondWarnF(kind));
  dialogs.emplace_back(new TQueryF);
  dialogs.emplace_back(new TfrmPodswOdczyt);
  dialogs.emplace_back(new TFindRecDlg);
  dialogs.emplace_back(new TChangeColsDlg(&owner));
  dialogs.emplace_back(new TChangeDateF);
  dialogs.emplace_back(new TfrmFilters(&owner, 0));
  dialogs.emplace_back(new TPrintConfigMessageF(settings));
  dialogs.emplace_back(new TPrnRangeF(settings));
  dialogs.emplace_back(new TPrintOpsF(settings));
  dialogs.emplace_back(new TNarrowOpsF);
  for (int layout : {1, 2})
    dialogs.emplace_back(new TCoordsF(layout, &owner));
  dialogs.emplace_back(new DateCalendarDialog(QDate(2026, 12, 14)));
  dialogs.emplace_back(new TDetailErrF);
  // Each set puts different buttons in the box, so their letters can clash in one set and not in
  // another.
  for (int buttons : {MbOk, MbOkCancel, MbYesNo, MbYesNoCancel}) {
    MessageRequest r;
    r.kind = MsgKind::Confirm;
    r.text = QStringLiteral("Czy na pewno?");
    r.buttons = buttons;
    dialogs.emplace_back(new MessageBoxWindow(r));
  }
  for (auto &d : dialogs) {
    d->show();
    // The clashes are listed again only when the check fails, to name the letters, the class and
    // the title of the dialog at fault.
    EXPECT_TRUE(AcceleratorClashes(d.get()).isEmpty())
        << AcceleratorClashes(d.get()).join(QStringLiteral("; ")).toStdString() << " in "
        << d->metaObject()->className() << " \"" << d->windowTitle().toStdString() << "\"";
    d->hide();
  }
}

TEST_F(WindowKeys, InDatesAltOIsOkAndAltKLeadsIntoThePeriod) {
  // A working year, as after a start: its bounds may be typed.
  ProgramVars &v = Vars();
  // Set before the dialog is built, so that it opens on these dates. Code 13 is the whole year,
  // which is why the bounds are 1 January and 31 December.
  v.mainCurDate = QDate(2011, 3, 9);
  v.mainBeginDate = QDate(2011, 1, 1);
  v.mainEndDate = QDate(2011, 12, 31);
  v.mainCurMonth = 13;
  v.mainCurYear = 2011;
  v.ClosingDate = QDate(2010, 12, 31);
  TSetDateF dates(settings, [] { return true; });
  // Set by the signal, because the dialog is accepted some time after the key press and not during
  // it.
  bool accepted = false;
  QObject::connect(&dates, &QDialog::accepted, [&] { accepted = true; });
  dates.show();
  dates.activateWindow();
  // Focus and Alt letters work only in an active window. Without this wait the keys could be lost
  // and focusWidget() could be null.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dates, dz::test::kPatienceMs));
  // Focus starts from the working date, so its arrival in the group has to come from Alt+K.
  dates.CurDate->setFocus();
  QTest::keyClick(&dates, Qt::Key_K, Qt::AltModifier);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(dates.GroupOkres->isAncestorOf(QApplication::focusWidget()));
  // Alt+O is pressed from the field labelled "Od:", where a letter taken by that label would be
  // most likely to win over OK.
  dates.BeginDate->setFocus();
  QTest::keyClick(&dates, Qt::Key_O, Qt::AltModifier);
  // A button's letter clicks it after its short press animation.
  QTRY_VERIFY_WITH_TIMEOUT(accepted, dz::test::kPatienceMs);
  // The key must press OK and leave the date alone, so the bound is still the one set at the
  // start.
  EXPECT_EQ(v.mainBeginDate, QDate(2011, 1, 1));
}

// Needs the whole program with a database, because the menus belong to the real main window.
class MainMenuKeys : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
};

TEST_F(MainMenuKeys, EveryMenuItemHasItsOwnAltLetter) {
  QStringList faults, clashes;
  // The menus are examined while the main window is alive, and the findings are copied into lists
  // that outlast it.
  Run({}, [&] {
    for (QAction *a : PMainF->menuBar()->actions())
      a->setVisible(true); // a menu the rights hide still has its letter
    faults = MenuKeyFaults(PMainF->menuBar()->actions(), QStringLiteral("menu"));
    clashes = AcceleratorClashes(PMainF);
  });
  // If the program never came as far as the examination, both lists would be empty and the checks
  // below would pass without having looked at anything.
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QStringLiteral("\n")).toStdString();
}

} // namespace
