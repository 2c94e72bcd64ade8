// The print dialog: its model without a screen (modes, answers, the choices kept per user), and the
// window in each mode offscreen. The print system here has no server, so the printer list is the
// PDF entry alone.
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/printers.h"
#include "printing/print_range.h"
#include "printing/ui/print_range_dialog.h"
#include "support/cups_test_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

// Drives the print dialog's model, then its window, against a temporary data folder, checking what
// a run shows, which answers it leaves and what reaches the user's ini file. PrnRangeTest prepares
// the program state, and its Run plays one cycle of Begin, Show and then Finish or Close.
// PrnRangeWindowTest inherits that state and goes through Execute instead, acting from a callback
// inside the modal loop. Runs within a test share the settings and the file, so an accepted run
// changes what the next one opens with, and the expected values depend on the order of the runs.
class PrnRangeTest : public ::testing::Test {
protected:
  // Called once per suite, and again for the window tests, which inherit it.
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    // This state lives outside the fixture and outlasts a test, so it is reset before the folder
    // and user are set.
    ResetProgramVars();
    ResetCurrentPrinter();
    // The user's ini file lies in this folder. A failed ASSERT in SetUp makes gtest skip the test
    // body.
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    SetCurrentUserNo(3);
    // The 3 must agree with the user3.ini that UserFile names.
    settings.OpenUserFiles(3);
  }
  // The temporary folder is deleted with the fixture, after this, so the program state that was
  // pointed at it is reset first.
  void TearDown() override { ResetProgramVars(); }

  QString UserFile() const { return QDir(db.path()).filePath(QStringLiteral("BIN/user3.ini")); }
  // Reads the file anew on each call, so a test sees what was really written and not what the
  // settings hold in memory.
  IniDocument Stored() const { return IniFile(UserFile()).Read(); }
  // An absent key gives an empty optional, which equals no text, so a value that was never written
  // fails the comparison.
  std::optional<QString> Stored(const char *key) const {
    return Stored().Value(QStringLiteral("PrnRangeF"), QLatin1String(key));
  }

  // One run of the dialog's logic: mode, show, then the user's changes and the closing button.
  PrnRangeChoices Run(TPrnRangeModel &m, int mode, int outcome,
                      const std::function<void(PrnRangeChoices &)> &change = {}) {
    m.Begin(mode);
    PrnRangeChoices c = m.Show(0);
    // Copied before the user's changes: callers get what the dialog opened with, and read the
    // answers from the model.
    const PrnRangeChoices shown = c;
    if (change)
      change(c);
    // Cancelling goes through Close, which takes the answers without storing them; the other
    // outcomes go through Finish, which stores them too.
    if (outcome == OutcomeCancel)
      m.Close(c);
    else
      m.Finish(outcome, c);
    return shown;
  }

  // Declared before the settings, so the folder is destroyed after them.
  QTemporaryDir db;
  Settings settings;
};

// The flags stand in the struct's order. The collective order has no range box and its options
// move to the left; the control list has neither box, so there the printer moves.
TEST(PrnRangeLayoutTest, EachModeShowsItsQuestions) {
  struct Case {
    int mode;
    bool range, options, amount, payer, positions, optionsLeft, printerLeft;
  } cases[] = {
      {ModeTransfers, true, true, true, true, false, false, false},
      {ModeCollective, false, true, false, false, true, true, false},
      {ModeControlList, false, false, false, false, false, false, true},
  };
  for (const Case &c : cases) {
    const PrnRangeLayout l = LayoutForMode(c.mode);
    EXPECT_EQ(l.range, c.range) << c.mode;
    EXPECT_EQ(l.options, c.options) << c.mode;
    EXPECT_EQ(l.amount, c.amount) << c.mode;
    EXPECT_EQ(l.payerAccount, c.payer) << c.mode;
    EXPECT_EQ(l.positions, c.positions) << c.mode;
    EXPECT_EQ(l.optionsAtLeft, c.optionsLeft) << c.mode;
    EXPECT_EQ(l.printerAtLeft, c.printerLeft) << c.mode;
  }
}

// The range is not remembered between runs, unlike the copies: RangeAll printed in the first run
// is followed by RangeCurrent in the second.
TEST_F(PrnRangeTest, RangeOpensOnTheCurrentRowAndControlListPrintsTheShownRows) {
  TPrnRangeModel m(settings);
  Run(m, ModeTransfers, OutcomePrint, [](PrnRangeChoices &c) { c.rangeItem = RangeAll; });
  EXPECT_EQ(m.Outcome, OutcomePrint);
  EXPECT_EQ(m.RangeKind, RangeAll);
  EXPECT_EQ(Run(m, ModeTransfers, OutcomePreview).rangeItem, RangeCurrent);
  EXPECT_EQ(m.Outcome, OutcomePreview);
  EXPECT_EQ(m.RangeKind, RangeCurrent);
  // A caller's own choice after the close (the collective order's 3) is undone by the next run.
  m.RangeKind = RangeShown;
  EXPECT_EQ(Run(m, ModeTransfers, OutcomeCancel).rangeItem, RangeCurrent);
  // No range is picked here, yet RangeKind ends as RangeShown: in this mode the answer comes from
  // the mode, on printing and on cancelling alike.
  Run(m, ModeControlList, OutcomePrint);
  EXPECT_EQ(m.RangeKind, RangeShown);
  Run(m, ModeControlList, OutcomeCancel);
  EXPECT_EQ(m.RangeKind, RangeShown);
  EXPECT_EQ(m.Mode, ModeControlList);
}

// The copies' key begins with the mode's number, as in 2IlKopii, 5IlKopii and 11IlKopii, so the 3
// stored for transfers does not show up in the control list.
TEST_F(PrnRangeTest, CopiesAreKeptPerModeAndPositionsDefaultToNinetyNine) {
  TPrnRangeModel m(settings);
  const PrnRangeChoices first = Run(m, ModeTransfers, OutcomePrint, [](PrnRangeChoices &c) { c.copies = 3; });
  EXPECT_EQ(first.copies, 1);
  EXPECT_EQ(first.positions, 99);
  EXPECT_EQ(m.Copies, 3);
  EXPECT_EQ(Stored("2IlKopii"), "3");
  EXPECT_EQ(Run(m, ModeControlList, OutcomePrint).copies, 1);
  EXPECT_EQ(Stored("11IlKopii"), "1");
  EXPECT_EQ(Run(m, ModeTransfers, OutcomeCancel).copies, 3);
  // Run returns the choices from before the change, hence 99 here while 12 is stored.
  EXPECT_EQ(Run(m, ModeCollective, OutcomePrint, [](PrnRangeChoices &c) { c.positions = 12; }).positions, 99);
  EXPECT_EQ(Stored("IlPozEditValue"), "12");
  // The copies were not touched in that run; accepting it stores them all the same.
  EXPECT_EQ(Stored("5IlKopii"), "1");
}

// Copies are held to 1 to 99 and positions to 2 to 99, so 500 shows as 99 and a position count of
// 1 as 2. Text that is no number gives the default: "x" becomes 1 copy, an empty text 99
// positions.
TEST_F(PrnRangeTest, StoredNumbersOutsideTheSpinsShowAsTheNearestAllowed) {
  struct Case {
    const char *copies, *positions;
    int shownCopies, shownPositions;
  } cases[] = {
      {"0", "1", 1, 2}, {"500", "150", 99, 99}, {"-4", "-1", 1, 2}, {"x", "", 1, 99}, {"7", "40", 7, 40}};
  for (const Case &c : cases) {
    // The settings were opened in SetUp, before these writes, so the values must be read from the
    // file afterwards for the cases to differ.
    IniFile(UserFile()).Update([&](IniDocument &d) {
      d.SetValue("PrnRangeF", "5IlKopii", QLatin1String(c.copies));
      d.SetValue("PrnRangeF", "IlPozEditValue", QLatin1String(c.positions));
    });
    TPrnRangeModel m(settings);
    // Begin and Show without a closing call, so nothing is written over the case's values.
    m.Begin(ModeCollective);
    const PrnRangeChoices shown = m.Show(0);
    EXPECT_EQ(shown.copies, c.shownCopies) << c.copies;
    EXPECT_EQ(shown.positions, c.shownPositions) << c.positions;
  }
}

TEST_F(PrnRangeTest, CancelWritesNothingButTakesTheAnswers) {
  TPrnRangeModel m(settings);
  Run(m, ModeTransfers, OutcomeCancel, [](PrnRangeChoices &c) {
    c.withDate = false;
    c.copies = 5;
    c.rangeItem = RangeHighlighted;
  });
  EXPECT_EQ(m.Outcome, OutcomeCancel);
  // SetUp makes only the folder, so the file's existence would prove a write.
  EXPECT_FALSE(QFileInfo::exists(UserFile()));
  // The model keeps the opposite of the check box: withDate false becomes OmitDate true.
  EXPECT_TRUE(m.OmitDate);
  EXPECT_EQ(m.Copies, 5);
  EXPECT_EQ(m.RangeKind, RangeHighlighted);
}

// These keys carry no mode number, so the date cleared in the collective order is still cleared
// when the transfers open.
TEST_F(PrnRangeTest, CheckBoxesAreSharedByAllModes) {
  TPrnRangeModel m(settings);
  Run(m, ModeCollective, OutcomePrint, [](PrnRangeChoices &c) { c.withDate = false; });
  EXPECT_EQ(Stored("ZData"), "0");
  // The collective order does not show the amount and account boxes, yet their values are written
  // with the rest.
  EXPECT_EQ(Stored("ZKwota"), "1");
  EXPECT_EQ(Stored("ZNrRachZlec"), "1");
  const PrnRangeChoices shown = Run(m, ModeTransfers, OutcomePrint, [](PrnRangeChoices &c) {
    c.withAmount = false;
    c.withPayerAccount = false;
  });
  EXPECT_FALSE(shown.withDate);
  EXPECT_TRUE(shown.withAmount);
  // The second run did not touch the date; this comes from the choice stored by the first.
  EXPECT_TRUE(m.OmitDate);
  EXPECT_TRUE(m.OmitAmount);
  EXPECT_TRUE(m.OmitPayerAccount);
  EXPECT_EQ(Stored("ZKwota"), "0");
}

TEST_F(PrnRangeTest, WithoutAServerOnlyThePdfEntryIsOffered) {
  const QStringList printers = AvailablePrinters();
  EXPECT_EQ(printers, QStringList{"Plik PDF"});
  EXPECT_EQ(CurrentPrinterIndex(printers), 0);
  EXPECT_TRUE(IsPdfPrinter(printers, 0));
  TPrnRangeF dialog(settings);
  // Prepare fills the printer box without entering the modal loop.
  dialog.Prepare(ModeTransfers);
  EXPECT_EQ(dialog.ComboBox1->count(), 1);
  EXPECT_EQ(dialog.ComboBox1->currentText(), "Plik PDF");
}

// The window, shown modally in each mode, closed by a button or Esc from within the loop.
class PrnRangeWindowTest : public PrnRangeTest {
protected:
  // Execute blocks until the dialog closes, so the callback is queued first and runs once the
  // modal loop turns.
  void RunModal(TPrnRangeF &dialog, int mode, const std::function<void()> &whileShown) {
    // Without this flag a loop that ended early would skip the callback's checks and the test
    // would still pass.
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
      ran = true;
      whileShown();
      // A callback that leaves the dialog open would keep Execute from returning; rejecting it
      // here ends the run as a cancel.
      if (dialog.isVisible())
        dialog.reject();
    });
    dialog.Execute(mode);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog.isVisible());
  }
  // Asks whether the widget would show along with its window, so a control inside a hidden box
  // counts as hidden.
  static bool Shown(QWidget *w) { return w->isVisibleTo(w->window()); }
  void SaveShot(TPrnRangeF &dialog, int mode) {
    // Pictures are saved only when the variable names a folder. The name holds the mode alone, so
    // a repeated mode overwrites its earlier picture.
    const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
    if (!folder.isEmpty())
      dialog.grab().save(QDir(folder).filePath(QStringLiteral("wydruk_%1.png").arg(mode)));
  }
};

TEST_F(PrnRangeWindowTest, EachModeShowsItsControls) {
  TPrnRangeF dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "WYDRUK");
  struct Case {
    int mode;
    bool range, dateBox, amount, positions;
  } cases[] = {
      {ModeTransfers, true, true, true, false},
      {ModeCollective, false, true, false, true},
      {ModeControlList, false, false, false, false},
      {ModeTransfers, true, true, true, false}, // back from the narrower layouts
  };
  // One dialog serves all the rows, so controls hidden for one mode have to come back for a later
  // one.
  for (const Case &c : cases)
    RunModal(dialog, c.mode, [&] {
      EXPECT_EQ(Shown(dialog.RangeBox), c.range) << c.mode;
      EXPECT_EQ(Shown(dialog.DateBox), c.dateBox) << c.mode;
      EXPECT_EQ(Shown(dialog.Data), c.dateBox) << c.mode;
      EXPECT_EQ(Shown(dialog.Kwota), c.amount) << c.mode;
      EXPECT_EQ(Shown(dialog.NrRachZlec), c.amount) << c.mode;
      EXPECT_EQ(Shown(dialog.IlPozEdit), c.positions) << c.mode;
      EXPECT_TRUE(Shown(dialog.ComboBox1));
      EXPECT_TRUE(Shown(dialog.IlKopiiEdit));
      EXPECT_TRUE(dialog.RangeCurrentBtn->isChecked());
      EXPECT_EQ(dialog.focusWidget(), dialog.PrintBtn);
      EXPECT_TRUE(dialog.PrintBtn->isDefault());
      if (c.mode == ModeControlList) { // the printer column moves to the left edge
        EXPECT_LT(dialog.ComboBox1->geometry().left(), dialog.width() / 4);
      }
      SaveShot(dialog, c.mode);
    });
  // The callbacks never close the dialog, so RunModal's reject gives this outcome.
  EXPECT_EQ(dialog.Outcome, OutcomeCancel);
}

// The steps build on one another: the first two must leave no file, the third stores two copies
// and a cleared amount, the fourth a cleared date, and the fifth opens with those values.
TEST_F(PrnRangeWindowTest, ButtonsEscAndCloseBoxGiveTheirOutcomes) {
  TPrnRangeF dialog(settings);
  // Esc: cancel, nothing stored.
  RunModal(dialog, ModeTransfers, [&] {
    dialog.IlKopiiEdit->setValue(4);
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.Outcome, OutcomeCancel);
  EXPECT_FALSE(QFileInfo::exists(UserFile()));
  // The close box: the same.
  RunModal(dialog, ModeTransfers, [&] { dialog.close(); });
  EXPECT_EQ(dialog.Outcome, OutcomeCancel);
  EXPECT_FALSE(QFileInfo::exists(UserFile()));
  // "&Wydruk" with the highlighted rows and two copies.
  RunModal(dialog, ModeTransfers, [&] {
    dialog.RangeHighlightedBtn->setChecked(true);
    dialog.IlKopiiEdit->setValue(2);
    dialog.Kwota->setChecked(false);
    dialog.PrintBtn->click();
  });
  EXPECT_EQ(dialog.Outcome, OutcomePrint);
  EXPECT_EQ(dialog.RangeKind, RangeHighlighted);
  EXPECT_EQ(dialog.Copies, 2);
  EXPECT_TRUE(dialog.OmitAmount);
  EXPECT_FALSE(dialog.OmitDate);
  EXPECT_EQ(dialog.PrinterIndex, 0);
  EXPECT_EQ(Stored("2IlKopii"), "2");
  // "&Podgląd" in the collective order: Enter would print, the preview button previews.
  RunModal(dialog, ModeCollective, [&] {
    // The two copies just stored belong to the transfers, so the collective order still opens with
    // 1.
    EXPECT_EQ(dialog.IlKopiiEdit->value(), 1);
    EXPECT_EQ(dialog.IlPozEdit->value(), 99);
    EXPECT_FALSE(dialog.Kwota->isChecked()); // hidden, but showing the shared choice
    dialog.Data->setChecked(false);
    dialog.Button4->click();
  });
  EXPECT_EQ(dialog.Outcome, OutcomePreview);
  EXPECT_EQ(dialog.RangeKind, RangeCurrent);
  EXPECT_EQ(Stored("ZData"), "0");
  // Mode 2 shows the date cleared; Enter prints.
  RunModal(dialog, ModeTransfers, [&] {
    EXPECT_FALSE(dialog.Data->isChecked());
    EXPECT_TRUE(dialog.RangeCurrentBtn->isChecked());
    EXPECT_EQ(dialog.IlKopiiEdit->value(), 2);
    // The key goes to the dialog itself, which passes Enter on to its default button, PrintBtn.
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.Outcome, OutcomePrint);
  EXPECT_TRUE(dialog.OmitDate);
  // Mode 11: the shown rows, whatever the hidden range box holds.
  RunModal(dialog, ModeControlList, [&] {
    dialog.RangeAllBtn->setChecked(true);
    dialog.PrintBtn->click();
  });
  EXPECT_EQ(dialog.RangeKind, RangeShown);
}

} // namespace
} // namespace dz::test
