// The columns dialog on its own: removing keeps one column and chooses the next, "&Wszystkie >>"
// rebuilds in alphabetical order, the move buttons and keys, mode 1's font rule with its one
// warning, the live bounds of the owner, and the default button's question.
#include "lists/ui/columns_dialog.h"

#include "support/scripted_user.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Kept global like QString, where GoogleTest's lookup finds it, so that failures show column names
// as text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;

namespace {

// The title starts equal to the field name, so a title edited later stands out. Tests pass a width
// or colour only when they need to see it change or be dropped.
StoredColumn Column(const char *field, int width = 60, int color = kWhiteValue) {
  StoredColumn c;
  c.fieldName = QString::fromUtf8(field);
  c.title = c.fieldName;
  c.look.width = width;
  c.look.color = color;
  return c;
}

// The tests press the dialog's own buttons and keys and replace its pickers and owner callbacks
// with lambdas, then read the result from Active(). The scripted user supplies the answers to
// questions and records the messages.
class ColumnsDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    owner.setWindowTitle(QStringLiteral("BANKI"));
    owner.setGeometry(100, 100, 400, 300);
    // Added out of alphabetical order, with a system field and a Polish initial, so sorting has
    // something to do. The 5 is the display width from which a default column width is worked out.
    for (const char *f : {"Nazwa", "Adres", "Źródło", "@I", "Miasto"})
      dialog.AddAvailable({QString::fromUtf8(f), QString::fromUtf8(f), ColumnRight, 5, QString::fromUtf8(f)});
  }
  // Reads the dialog's column data, not the rows of the list widget; a test that cares whether
  // both agree also checks ActiveList.
  QStringList ActiveFields() const {
    QStringList out;
    for (const ActiveColumn &a : dialog.Active())
      out << a.column.fieldName;
    return out;
  }

  ScriptedUser user;
  QWidget owner;
  // Declared after owner, so it is destroyed first. A Qt parent deletes the children it still has,
  // which must not happen to an object that is a plain member.
  TChangeColsDlg dialog{&owner};
};

// The sole column cannot be removed. Removing the last of three moves the choice from 2 to 1;
// removing the first leaves it at 0, where "Adres" now stands.
TEST_F(ColumnsDialogTest, RemovingKeepsOneColumnAndChoosesTheNext) {
  struct Case {
    std::vector<const char *> columns;
    int chosen;
    QStringList after;
    int chosenAfter;
  } cases[] = {
      {{"Nazwa"}, 0, {"Nazwa"}, 0},
      {{"Nazwa", "Adres", "Miasto"}, 2, {"Nazwa", "Adres"}, 1},
      {{"Nazwa", "Adres", "Miasto"}, 0, {"Adres", "Miasto"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chosen);
    // The cases share one dialog, so each starts from an empty list.
    dialog.ClearActive();
    for (const char *f : c.columns)
      dialog.AddActive(QString::fromUtf8(f), Column(f));
    dialog.ChooseActive(c.chosen);
    // click() does nothing on a disabled button, so the single-column case holds whether the
    // button is disabled or its handler refuses.
    dialog.DelBtn->click();
    EXPECT_EQ(ActiveFields(), c.after);
    EXPECT_EQ(dialog.ChosenActive(), c.chosenAfter);
    EXPECT_EQ(dialog.ActiveList->count(), int(c.after.size()));
  }
}

TEST_F(ColumnsDialogTest, AllRebuildsAlphabeticallyAndDropsEarlierChanges) {
  // Width 300 and colour 255 differ from the defaults, so any value surviving the rebuild would
  // show below.
  dialog.AddActive(QStringLiteral("Nazwa"), Column("Nazwa", 300, 255));
  dialog.ChooseActive(0);
  // The text goes into the chosen column at once, without OK; that is why a column is chosen
  // first.
  dialog.NazwaKolumny->setText(QStringLiteral("Nazwa banku"));
  EXPECT_EQ(dialog.Active()[0].column.title, QStringLiteral("Nazwa banku"));
  dialog.AddAllBtn->click();
  EXPECT_EQ(dialog.AvailableLabels(), (QStringList{"@I", "Adres", "Miasto", "Nazwa", "Źródło"}));
  EXPECT_EQ(ActiveFields(), (QStringList{"@I", "Adres", "Miasto", "Nazwa", "Źródło"}));
  // Position 3 after sorting: "@I" comes before the letters and "Źródło" after "Nazwa". Its width
  // is 5 * 8 = 40, not the earlier 300.
  const StoredColumn &nazwa = dialog.Active()[3].column;
  EXPECT_EQ(nazwa.title, QStringLiteral("Nazwa"));
  EXPECT_EQ(nazwa.look.width, 40) << "8 times the display width, unscaled";
  EXPECT_EQ(nazwa.look.color, kWhiteValue);
  EXPECT_EQ(nazwa.look.alignment, ColumnRight);
  EXPECT_EQ(nazwa.look.fontSize, 8);

  // One field may be added twice; the system fields go when the box is cleared.
  dialog.AllList->setCurrentRow(0);
  // The rebuild has already put "@I" in the active list, and Insert adds the highlighted row
  // again, giving two.
  QTest::keyClick(dialog.AllList, Qt::Key_Insert);
  EXPECT_EQ(ActiveFields().count(QStringLiteral("@I")), 2);
  // The dialog leaves refilling the available fields to this callback, so it has to be set before
  // the box is clicked.
  dialog.fillAllColumns = [](TChangeColsDlg &d, bool checked) {
    if (!checked)
      d.RemoveSystemAvailable();
  };
  // click() toggles, so the box must be checked first for the click to clear it.
  dialog.SysCols->setChecked(true);
  dialog.SysCols->click();
  EXPECT_FALSE(dialog.AvailableLabels().contains(QStringLiteral("@I")));
}

TEST_F(ColumnsDialogTest, MovingByButtonsAndKeysButNotInModeOne) {
  for (const char *f : {"Nazwa", "Adres", "Miasto"})
    dialog.AddActive(QString::fromUtf8(f), Column(f));
  dialog.PrepareMode(0);
  // The choice travels with the moved column. "Miasto" goes from 2 to 1, then to 0, then back to
  // 1, and so it is the one that Delete removes.
  dialog.ChooseActive(2);
  dialog.MoveUpBtn->click();
  EXPECT_EQ(ActiveFields(), (QStringList{"Nazwa", "Miasto", "Adres"}));
  EXPECT_EQ(dialog.ChosenActive(), 1);
  QTest::keyClick(dialog.ActiveList, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(ActiveFields(), (QStringList{"Miasto", "Nazwa", "Adres"}));
  dialog.MoveDownBtn->click();
  EXPECT_EQ(ActiveFields(), (QStringList{"Nazwa", "Miasto", "Adres"}));
  QTest::keyClick(dialog.ActiveList, Qt::Key_Delete);
  EXPECT_EQ(ActiveFields(), (QStringList{"Nazwa", "Adres"}));

  dialog.PrepareMode(1, QStringLiteral("Arial"), 8);
  // The dialog is not shown in this test, so isVisible would tell nothing; isHidden gives the
  // widget's own state.
  EXPECT_TRUE(dialog.DefaultBtn->isHidden());
  EXPECT_TRUE(dialog.AllList->isHidden());
  EXPECT_TRUE(dialog.AddBtn->isHidden());
  dialog.ChooseActive(1);
  // Called directly, so the handler itself has to refuse, whatever the state of the button.
  // Position 1 has room to move up, so the unchanged order is not just the edge of the list.
  dialog.MoveUpBtnClick();
  QTest::keyClick(dialog.ActiveList, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(ActiveFields(), (QStringList{"Nazwa", "Adres"})) << "no moving in mode 1";
}

TEST_F(ColumnsDialogTest, ModeOneKeepsTheReportsFontNameAndSize) {
  struct Case {
    const char *family;
    int size;
    // One message lists what was put back, its lines separated by "\r". Bold alone causes none, as
    // the "Arial" 8 case shows.
    QString warning;
  } cases[] = {
      {"Arial", 8, {}},
      {"Courier New", 8, QStringLiteral("Przywrócono domyślne ustawienia czcionki\r- nazwa: Arial")},
      {"Arial", 12, QStringLiteral("Przywrócono domyślne ustawienia czcionki\r- rozmiar: 8")},
      {"Courier New", 12,
       QStringLiteral("Przywrócono domyślne ustawienia czcionki\r- nazwa: Arial\r- rozmiar: 8")},
  };
  dialog.AddActive(QStringLiteral("Nazwa"), Column("Nazwa"));
  dialog.PrepareMode(1, QStringLiteral("Arial"), 8);
  dialog.ChooseActive(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.family);
    // Drops the previous case's messages, so the count below belongs to this case.
    user.Clear();
    // Stands in for the font window. It holds c by reference and must not be called once the loop
    // ends; mode 0 installs its own picker below.
    dialog.fontPicker = [&c](const QFont &) {
      QFont f(QString::fromLatin1(c.family));
      f.setPointSize(c.size);
      f.setBold(true);
      return std::optional<QFont>(f);
    };
    dialog.FontBtn->setEnabled(true);
    dialog.FontBtnClick();
    const ColumnLook &look = dialog.Active()[0].column.look;
    EXPECT_EQ(look.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(look.fontSize, 8);
    EXPECT_EQ(look.fontStyle, FontBold) << "the style is kept";
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(user.texts().isEmpty());
    } else {
      // An ASSERT, because front() on an empty list is undefined.
      ASSERT_EQ(user.texts().size(), 1);
      EXPECT_EQ(user.texts().front(), c.warning);
    }
  }
  // Mode 0 takes any font, and the colour from its picker.
  dialog.PrepareMode(0);
  dialog.fontPicker = [](const QFont &) {
    return std::optional<QFont>(QFont(QStringLiteral("Courier New"), 12));
  };
  dialog.colorPicker = [](const QColor &from) {
    EXPECT_EQ(from, QColor(Qt::white));
    return std::optional<QColor>(QColor(0, 0, 255));
  };
  user.Clear();
  dialog.FontBtnClick();
  dialog.ClButtonClick();
  EXPECT_EQ(dialog.Active()[0].column.look.fontName, QStringLiteral("Courier New"));
  EXPECT_EQ(dialog.Active()[0].column.look.fontSize, 12);
  // Blue is stored in the high byte, as in a Windows COLORREF: 255 * 65536 = 16711680.
  EXPECT_EQ(dialog.Active()[0].column.look.color, 16711680);
  EXPECT_TRUE(user.texts().isEmpty());
}

TEST_F(ColumnsDialogTest, EditsMoveTheOwnerLiveAndTheDefaultButtonAsks) {
  dialog.AddActive(QStringLiteral("Nazwa"), Column("Nazwa"));
  // The edits start at the owner's own position and size, so only the two changes made during
  // Execute move it.
  dialog.EditLeft->setValue(100);
  dialog.EditTop->setValue(100);
  dialog.EditWidth->setValue(400);
  dialog.EditHeight->setValue(300);
  QRect during;
  // Execute blocks in its own event loop, so the steps are queued beforehand and run inside it.
  // They must end by closing the dialog, or Execute would not return.
  QTimer::singleShot(0, [&] {
    dialog.EditLeft->setValue(150);
    dialog.EditHeight->setValue(350);
    // Taken before Cancel, so it shows that the window moved while the dialog was still open.
    during = QRect(owner.pos(), owner.size());
    dialog.CancelBtn->click();
  });
  EXPECT_EQ(dialog.Execute(0), TChangeColsDlg::ResultCancel);
  EXPECT_EQ(during, QRect(150, 100, 400, 350));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kolumny okna BANKI"));

  // The answers serve the two clicks in order: No leaves the dialog open, Yes closes it with
  // ResultRetry.
  user.Answer(IdNo, QStringLiteral("Przywrócić ustawienia domyślne wszystkich kolumn i rozmiaru okna?"));
  user.Answer(IdYes, QStringLiteral("Przywrócić"));
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    dialog.DefaultBtn->click();
    stillOpen = dialog.isVisible();
    dialog.DefaultBtn->click();
  });
  EXPECT_EQ(dialog.Execute(0), TChangeColsDlg::ResultRetry);
  EXPECT_TRUE(stillOpen);

  // Starts as true, so the false expected at the end can only come from the callback that OK runs.
  bool shownSystem = true;
  dialog.ownerSystemColumns = [] { return false; };
  dialog.setOwnerSystemColumns = [&](bool on) { shownSystem = on; };
  QTimer::singleShot(0, [&] { dialog.OKBtn->click(); });
  EXPECT_EQ(dialog.Execute(0), TChangeColsDlg::ResultOk);
  EXPECT_FALSE(shownSystem);
}

} // namespace
