// A list window's stored layout through the window: user files read at show with the key checks,
// a close that writes nothing when nothing changed and every column key when a column moved, the
// default-layout commands on a large-font screen, and the columns dialog run by Ctrl+F4.
#include "foundation/ztable_fixture.h"

#include "foundation/codepage.h"
#include "lists/layout_storage.h"
#include "lists/list_hooks.h"
#include "lists/ui/columns_dialog.h"
#include "lists/ui/lform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Shows a small list window over real settings files in the test's BIN folder and checks both the
// window and the bytes or keys left on disk. The fixture's hooks tell the layout code which user
// file and which default-layout file belong to a settings kind, and replace the screen's
// measurements with values a test can change. A typical test writes or changes a layout, closes
// the window and shows another one on the same section to see what came back. Dialog actions are
// queued before the key press that starts the modal run.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

class LayoutListF : public TLForm {
public:
  // kind picks the pair of files, user and default, that the layout is kept in; the section is
  // "Kontr" for both kinds.
  explicit LayoutListF(ZTable *t, int kind = 1) : table(t) {
    setObjectName(QStringLiteral("LayoutListF"));
    setWindowTitle(QStringLiteral("KONTRAHENCI"));
    IniSection = QStringLiteral("Kontr");
    SettingsKind = kind;
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}, {QStringLiteral("Miejscowość"), {}, 0}});
  }
  ZTable *table;
  // Count the calls of the two overrides below, so a test can tell one notification from none or
  // several.
  int columnsChanged = 0, defaultRestored = 0;
  void ColumnsChanged() override { ++columnsChanged; }
  void DefaultLayoutRestored() override { ++defaultRestored; }

protected:
  void BeforeShow() override { SetTable(table); }
};

class WindowLayoutTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}});
    Prepare(t);
    t.OwnerWindow = nullptr;
    screen = {1024, 768, true};
    // The lambda reads the member at each call, so a test may assign screen later and the next
    // lookup sees the new values.
    ScreenMetricsProvider() = [this] { return screen; };
    // These objects live through the whole test while WriteUser() replaces user1.ini beneath them;
    // the tests rely on the next show reading the new text.
    userFiles[0] = std::make_unique<IniFile>(Bin("user1.ini"));
    userFiles[1] = std::make_unique<IniFile>(Bin("user1_2.ini"));
    LayoutFileHooks &h = LayoutFiles();
    // Kinds 1 and 2 map to elements 0 and 1; another kind has no user file and gets null.
    h.userFile = [this](int kind) { return kind == 1 || kind == 2 ? userFiles[kind - 1].get() : nullptr; };
    // Opens the file on first use and keeps it until closeDefaultLayouts. The name is worked out
    // from screen at that moment, so a test that wants another screen sets it before the file is
    // opened.
    h.openDefaultLayouts = [this](int kind) {
      if (!defaults[kind - 1])
        defaults[kind - 1] = std::make_unique<IniFile>(Bin(DefaultLayoutFileName(kind, screen)));
    };
    // Null before the file is opened and again after it is closed.
    h.defaultLayouts = [this](int kind) { return defaults[kind - 1].get(); };
    h.closeDefaultLayouts = [this](int kind) { defaults[kind - 1].reset(); };
  }
  void TearDown() override {
    // The hooks and the metrics provider are global and capture this fixture, so they have to be
    // dropped before it is destroyed.
    LayoutFiles() = {};
    ScreenMetricsProvider() = nullptr;
    ListHooks() = {};
    t.close();
    ZTableTest::TearDown();
  }
  QString Bin(const QString &name) const { return QDir(Folder("BIN")).filePath(name); }
  // A missing file and an empty one both give an empty array, so isEmpty() can stand for "nothing
  // was written there".
  QByteArray Bytes(const QString &name) const {
    QFile f(Bin(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void WriteUser(const QString &text) {
    // Opening for writing truncates the file, so the text given becomes the whole content and
    // nothing from an earlier close remains. A failed ASSERT here leaves this helper, not the
    // calling test.
    QFile f(Bin("user1.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(text)); // settings files are in code page 1250
  }
  static QStringList Fields(const TLForm &w) {
    QStringList out;
    // Lists the fields in the model's order, which is also the order on screen, because moving a
    // header section reorders the model.
    for (int i = 0; i < w.LGrid->gridModel()->columnCount(); ++i)
      out << w.LGrid->gridModel()->columnField(i);
    return out;
  }
  // Runs the action on the modal dialog of the next modal run.
  static void OnDialog(std::function<void(TChangeColsDlg &)> action) {
    // Queued for the dialog's own event loop, so OnDialog() comes before the key press that opens
    // it.
    QTimer::singleShot(0, [action] {
      auto *d = qobject_cast<TChangeColsDlg *>(QApplication::activeModalWidget());
      if (d == nullptr) {
        ADD_FAILURE() << "the columns dialog was expected";
        // Some other modal window would block the test for good, so it is closed after the failure
        // is recorded.
        if (QWidget *w = QApplication::activeModalWidget())
          w->close();
        return;
      }
      // The action has to end the dialog itself, with OK, Cancel or the default button; nothing
      // here closes it afterwards.
      action(*d);
    });
  }

  ScriptedUser user;
  ZTable t;
  ScreenMetrics screen;
  std::unique_ptr<IniFile> userFiles[2];
  // Indexed by kind - 1 like the user files.
  std::unique_ptr<IniFile> defaults[2];
};

TEST_F(WindowLayoutTest, StoredSectionsGiveTheWindowItsLayout) {
  struct Case {
    const char *section;
    int left, width;
    QStringList fields;
  } cases[] = {
      {"Left=5000\nTop=10\nWidth=500\nHeight=300\n", 0, 500, {"Nazwa", "Miejscowość"}},
      {"Left=20\nWidth=2000\nHeight=300\n", 20, 600, {"Nazwa", "Miejscowość"}},
      {"CCount=0\nFN1=@I\n", 0, 600, {"Nazwa", "Miejscowość"}},
      {"CCount=200\nFN1=@I\n", 0, 600, {"Nazwa", "Miejscowość"}},
      {"CCount=2\nFN1=Miejscowość\nFN2=@I\nCW1=140\nCA1=1\nCC1=255\n", 0, 600, {"Miejscowość", "@I"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.section);
    WriteUser(QStringLiteral("[Kontr]\n") + QString::fromUtf8(c.section));
    LayoutListF w(&t);
    // Sets the size the window falls back to when the stored width is missing or refused; the
    // expected 600 comes from here.
    w.resize(600, 400);
    w.ShowModeless();
    EXPECT_EQ(w.x(), c.left);
    EXPECT_EQ(w.width(), c.width);
    EXPECT_EQ(Fields(w), c.fields);
    // Only the last case puts this field first, so the width, colour and alignment checks run for
    // that case alone.
    if (c.fields.first() == QStringLiteral("Miejscowość")) {
      EXPECT_EQ(w.LGrid->columnWidth(0), 140);
      const QModelIndex cell = w.LGrid->gridModel()->index(0, 0);
      EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
      EXPECT_EQ(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight, Qt::AlignRight);
    }
    w.close();
  }
}

TEST_F(WindowLayoutTest, AFirstCloseKeepsTheLayoutAndAnUnchangedOneWritesNothing) {
  {
    LayoutListF w(&t);
    w.ShowModeless();
    w.move(30, 40);
    w.resize(520, 310);
    w.LGrid->setColumnWidth(1, 111);
    w.close();
  }
  EXPECT_TRUE(Bytes("1024x768.ini").contains("[Kontr]")) << "the design layout went to the default file";
  const QByteArray first = Bytes("user1.ini");
  // The window has two columns, and the stored file ends its lines with CR LF.
  ASSERT_TRUE(first.contains("CCount=2\r\n")) << first.toStdString();
  {
    LayoutListF w(&t);
    w.ShowModeless();
    EXPECT_EQ(w.pos(), QPoint(30, 40));
    EXPECT_EQ(w.size(), QSize(520, 310));
    EXPECT_EQ(w.LGrid->columnWidth(1), 111);
    w.close();
  }
  EXPECT_EQ(Bytes("user1.ini"), first) << "closing without a change leaves the file as it was";

  // Only the new position; then a moved column writes every column key.
  WriteUser(QStringLiteral("[Kontr]\nCCount=2\nFN1=Nazwa\nFN2=Miejscowość\nCW1=100\nCW2=90\nLeft=5\n"));
  {
    LayoutListF w(&t);
    w.ShowModeless();
    w.close();
  }
  QByteArray now = Bytes("user1.ini");
  // The text written above has no CFN1 key, so its appearance would show that the close had
  // written the column keys again.
  EXPECT_FALSE(now.contains("CFN1")) << "no column changed: no column keys written";
  {
    LayoutListF w(&t);
    w.ShowModeless();
    // Dragging the second column to the front must reorder the model itself. Logical index 0 at
    // position 0 shows that the header was brought back in step, and the width 90 has travelled
    // with its column.
    w.LGrid->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(Fields(w), (QStringList{"Miejscowość", "Nazwa"}));
    EXPECT_EQ(w.LGrid->horizontalHeader()->logicalIndex(0), 0) << "the header shows the model's order";
    EXPECT_EQ(w.LGrid->columnWidth(0), 90);
    w.close();
  }
  // A separate object on the same path checks what reached the disk. Eleven prefixes for two
  // columns make 22 keys, and the moved column is now number 1, with FN1 and CW1 describing it.
  IniFile stored(Bin("user1.ini"));
  for (const char *key : {"FN", "TC", "CW", "CA", "CC", "CFN", "CFS", "CFT", "CFC", "CBS", "CR"})
    for (int i = 1; i <= 2; ++i)
      EXPECT_TRUE(stored.ValueExists(QStringLiteral("Kontr"), QString::fromLatin1(key) + QString::number(i)))
          << key << i;
  EXPECT_EQ(stored.ReadString(QStringLiteral("Kontr"), QStringLiteral("FN1"), {}),
            QStringLiteral("Miejscowość"));
  EXPECT_EQ(stored.ReadInteger(QStringLiteral("Kontr"), QStringLiteral("CW1"), 0), 90);
}

TEST_F(WindowLayoutTest, AWindowComesBackWhereItWasClosedAndWholeOnTheScreen) {
  // The stored place is the frame's corner: five closes and shows keep it.
  QPoint placed(37, 55);
  {
    LayoutListF w(&t);
    w.ShowModeless();
    w.resize(400, 300);
    w.move(placed);
    // The window system may adjust the requested position, so the test goes on with the corner the
    // frame really got.
    placed = w.frameGeometry().topLeft();
    w.close();
  }
  for (int start = 0; start < 5; ++start) {
    LayoutListF w(&t);
    w.ShowModeless();
    EXPECT_EQ(w.frameGeometry().topLeft(), placed) << "show " << start;
    // Read while the window is still open, so these are the values left by the previous close.
    // Storing the client area's corner instead would shift the window by the frame's thickness at
    // each round.
    IniFile stored(Bin("user1.ini"));
    EXPECT_EQ(QPoint(stored.ReadInteger(QStringLiteral("Kontr"), QStringLiteral("Left"), -1),
                     stored.ReadInteger(QStringLiteral("Kontr"), QStringLiteral("Top"), -1)),
              placed);
    w.close();
  }
  // Stored partly beyond the screen's edge: it comes back whole on it.
  WriteUser(QStringLiteral("[Kontr]\nLeft=700\nTop=600\nWidth=500\nHeight=300\n"));
  LayoutListF w(&t);
  w.ShowModeless();
  // This is the area of the real screen the test runs on, not the 1024x768 set in SetUp(). On the
  // latter the stored window would end at 1200 by 900.
  const QRect area = w.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
  w.close();
}

TEST_F(WindowLayoutTest, AStoredFieldTheTableLacksMakesTheNextShowReadTheDefault) {
  // The count is valid but the table has no such field, so the show raises ReloadDefaultLayout.
  // The flag lives in the window object, which is why the same window is shown again below.
  WriteUser(QStringLiteral("[Kontr]\nCCount=1\nFN1=Nieznane\n"));
  LayoutListF w(&t);
  w.ShowModeless();
  EXPECT_TRUE(w.ReloadDefaultLayout);
  w.close();
  w.ShowModeless();
  EXPECT_FALSE(w.ReloadDefaultLayout);
  EXPECT_EQ(Fields(w), (QStringList{"Nazwa", "Miejscowość"})) << "the default file's design columns";
  w.close();
}

TEST_F(WindowLayoutTest, DefaultLayoutCommandsOnALargeFontScreen) {
  // Set before the first show, so the default files get the large-font names, with B in place of
  // x.
  screen = {1280, 1024, false};
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    // Forgets the previous round's texts, so the check for exactly one message holds for each
    // kind.
    user.Clear();
    LayoutListF w(&t, kind);
    w.ShowModeless();
    w.resize(700, 500);
    w.LGrid->setColumnWidth(0, 222);
    QTest::keyClick(w.LGrid, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    const QString file = kind == 1 ? QStringLiteral("1024B768.ini") : QStringLiteral("1024B762.ini");
    IniFile written(Bin(file));
    EXPECT_EQ(written.ReadInteger(QStringLiteral("Kontr"), QStringLiteral("Width"), 0), 700);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("Kontr"), QStringLiteral("CW1"), 0), 222);
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_EQ(user.texts().front(),
              QStringLiteral("Udało się zapisać domyślną konfigurację okna (Kontr) dla rozdzielczości "
                             "1280x1024 (duże czcionki) (%1)")
                  .arg(kind));
    // Ctrl+Alt+F11 takes it back.
    w.resize(650, 450);
    // Size, column width and column order all differ from the saved layout now, so each has to be
    // restored for the checks below to pass.
    w.LGrid->setColumnWidth(0, 60);
    w.LGrid->horizontalHeader()->moveSection(1, 0);
    QTest::keyClick(w.LGrid, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_EQ(w.LGrid->columnWidth(0), 222);
    EXPECT_EQ(Fields(w), (QStringList{"Nazwa", "Miejscowość"}));
    w.close();
  }
  // The small-font file stayed untouched by both kinds.
  EXPECT_TRUE(Bytes("1024x768.ini").isEmpty());
}

TEST_F(WindowLayoutTest, TheColumnsDialogChangesTheGridAndTheRestartKeepsIt) {
  {
    LayoutListF w(&t);
    w.ShowModeless();
    w.move(10, 10);
    OnDialog([](TChangeColsDlg &d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Kolumny okna KONTRAHENCI"));
      const QStringList labels = d.AvailableLabels();
      EXPECT_TRUE(labels.contains(QStringLiteral("Miejscowość")) && labels.contains(QStringLiteral("Nazwa")));
      EXPECT_FALSE(labels.contains(QStringLiteral("@I"))) << "system fields left out";
      EXPECT_EQ(d.EditLeft->value(), 10);
      d.SysCols->click();
      EXPECT_TRUE(d.AvailableLabels().contains(QStringLiteral("@I")));
      // The position is looked up after SysCols has brought the system fields in; before that the
      // label is absent and indexOf() would give -1.
      d.AllList->setCurrentRow(int(d.AvailableLabels().indexOf(QStringLiteral("@I"))));
      d.AddBtn->click();
      d.ChooseActive(2);
      d.MoveUpBtn->click();
      d.WidthSpinEdit->setValue(33);
      d.EditLeft->setValue(60);
      d.OKBtn->click();
    });
    QTest::keyClick(w.LGrid, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Fields(w), (QStringList{"Nazwa", "@I", "Miejscowość"}));
    EXPECT_EQ(w.LGrid->columnWidth(1), 33);
    EXPECT_EQ(w.x(), 60);
    EXPECT_TRUE(w.ShowSystemColumns);
    // Several edits accepted with one OK count as a single change.
    EXPECT_EQ(w.columnsChanged, 1);
    w.close();
  }
  // A new window on the same section can know the columns and position only from what the first
  // one stored at its close.
  LayoutListF again(&t);
  again.ShowModeless();
  EXPECT_EQ(Fields(again), (QStringList{"Nazwa", "@I", "Miejscowość"}));
  EXPECT_EQ(again.LGrid->columnWidth(1), 33);
  EXPECT_EQ(again.x(), 60);

  // Cancel after the edits moved the window puts it back.
  again.resize(500, 300);
  QRect during;
  OnDialog([&](TChangeColsDlg &d) {
    d.EditLeft->setValue(200);
    d.EditWidth->setValue(640);
    // Taken before Cancel, to prove that the edits move and resize the window while the dialog is
    // still open.
    during = QRect(again.pos(), again.size());
    d.CancelBtn->click();
  });
  QTest::keyClick(again.LGrid, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(during.left(), 200);
  EXPECT_EQ(during.width(), 640);
  EXPECT_EQ(again.x(), 60);
  EXPECT_EQ(again.width(), 500);
  EXPECT_EQ(Fields(again), (QStringList{"Nazwa", "@I", "Miejscowość"}));

  // "Do&myślne" answered Yes: the default layout.
  user.Answer(IdYes, QStringLiteral("Przywrócić ustawienia domyślne"));
  OnDialog([](TChangeColsDlg &d) { d.DefaultBtn->click(); });
  QTest::keyClick(again.LGrid, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(Fields(again), (QStringList{"Nazwa", "Miejscowość"}));
  EXPECT_EQ(again.defaultRestored, 1);
  again.close();
}

} // namespace
