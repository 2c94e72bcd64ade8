// The query window around its rows: the period box and the filter settings kept in user<N>.ini,
// the bounds kept in userQ<N>.ini and the default files of the screen, "Wyszukiwanie" over the
// rows, the window's own highlights with their saved definitions, and, through a window of the
// tests that edits contractors, the properties and the insert/edit dialogs around lent panels.

#include "data/przdm_fixture.h"

#include "data/tdm.h"
#include "foundation/files.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_edits.h"
#include "lists/find_rules.h"
#include "lists/layout_storage.h"
#include "lists/list_hooks.h"
#include "lists/ui/highlight_definitions_dialog.h"
#include "lists/ui/list_grid.h"
#include "platform/error.h"
#include "reports/query_form_rules.h"
#include "reports/ui/query_form.h"
#include "reports/ui/query_form_dialogs.h"
#include "reports/zest_sql.h"
#include "support/modal_script.h"
#include "support/window_checks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace dz::test {
namespace {

// A query window of the tests: its rows are a statement's.
class TestQueryWindow : public T_frmQueryForm {
public:
  explicit TestQueryWindow(Database &db) : query_(db, 1) { setObjectName(QStringLiteral("frmTestQuery")); }
  ~TestQueryWindow() override { SetQuery(nullptr); }
  // Without a meta-object of its own the window would take its base's class name.
  void InitSettingsSection() override { SettingsSection = QStringLiteral("TestQueryWindow"); }
  void Open(const QString &sql) {
    SetQuery(nullptr); // the statement's run frees the rows of the last one
    SetQuery(&query_.Open(sql));
  }
  void RunQuery() override {
    ++runs;
    if (!statement.isEmpty())
      Open(statement);
  }
  QString statement;
  int runs = 0;

private:
  ZestSqlQuery query_;
};

class QueryWindowTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    DM = &Dm();
    const char *names[] = {"Abecadło", "Nowakowski", "Kowalski", "kow",  "Zenon",
                           "Ewa",      "Jan",        "Olga",     "Piotr"};
    for (const char *n : names)
      Post({{"Nazwa odbiorcy 1", u(n)}});
    LayoutFiles().userFile = [this](int kind) { return kind == 1 ? settings.UserIni() : nullptr; };
    LayoutFiles().userQueryFile = [this] { return userQuery ? settings.UserQueryIni() : nullptr; };
    LayoutFiles().openDefaultQueryLayouts = [this] {
      defaults = std::make_unique<IniFile>(
          Path(QStringLiteral("BIN/") +
               (CurrentScreenMetrics().width > 800 ? QStringLiteral("1024") : QStringLiteral("800")) +
               (CurrentScreenMetrics().at96Dpi ? QStringLiteral("xQ.ini") : QStringLiteral("BQ.ini"))));
    };
    LayoutFiles().defaultQueryLayouts = [this] { return defaults.get(); };
    LayoutFiles().closeDefaultQueryLayouts = [this] {
      defaults.reset();
      ++defaultsClosed;
    };
  }
  void TearDown() override {
    window.reset();
    LayoutFiles() = {};
    ScreenMetricsProvider() = nullptr;
    DM = nullptr;
    PrzdmTest::TearDown();
  }
  TestQueryWindow &Window(const QString &statement = u("SELECT A.\"@I\", A.\"Nazwa odbiorcy 1\", A.\"Kwota\" "
                                                       "FROM NPrzelew.DB A ORDER BY A.\"@I\"")) {
    window = std::make_unique<TestQueryWindow>(Db(QStringLiteral("DANE.1")));
    window->statement = ResolveBinNames(statement, Vars().MainDir);
    window->RunQuery();
    return *window;
  }
  QString Name() { return window->Query()->fieldByName(u("Nazwa odbiorcy 1")).asString(); }
  int Id() { return window->Query()->fieldByName(QStringLiteral("@I")).asInteger(); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window->FGrid, Qt::Key(key), mods);
  }

  std::unique_ptr<TestQueryWindow> window;
  std::unique_ptr<IniFile> defaults;
  int defaultsClosed = 0;
  bool userQuery = true;
};

TEST(QueryPeriodTest, ItemsAndYearsGiveTheirDates) {
  struct Case {
    int item, year;
    QDate from, to;
  } cases[] = {
      {2, 2010, QDate(2010, 3, 1), QDate(2010, 3, 31)},   {1, 2012, QDate(2012, 2, 1), QDate(2012, 2, 29)},
      {12, 2011, QDate(2011, 1, 1), QDate(2011, 12, 31)}, {13, 2011, QDate(2011, 1, 1), QDate(2011, 12, 31)},
      {14, 2011, QDate(2000, 5, 5), QDate(2000, 6, 6)}, // "Wszystko": left alone
      {2, 0, QDate(2000, 5, 5), QDate(2000, 6, 6)},     // a year no date has: left alone
      {2, 10000, QDate(2000, 5, 5), QDate(2000, 6, 6)},
  };
  for (const Case &c : cases) {
    QDate from(2000, 5, 5), to(2000, 6, 6);
    ComputePeriodDates(c.item, c.year, from, to);
    EXPECT_EQ(from, c.from) << c.item << " " << c.year;
    EXPECT_EQ(to, c.to) << c.item << " " << c.year;
  }
  EXPECT_EQ(PeriodItems().size(), 15);
  EXPECT_EQ(PeriodItems().value(14), QStringLiteral("Wszystko"));
}

TEST(QueryLayoutTest, CountsAndBoundsOutOfRangeAreIgnored) {
  const ScreenMetrics screen{1024, 768, true};
  QueryLayout current;
  current.left = 10;
  current.top = 20;
  current.width = 500;
  current.height = 400;
  current.columns.resize(3);
  struct Case {
    const char *text;
    bool fromDefault;
    int left, width, columns;
    bool columnsRead;
  } cases[] = {
      {"[W]\nCCount=0\nLeft=1024\nWidth=1024\n", false, 10, 1024, 3, false},
      {"[W]\nCCount=130\nLeft=5\n", false, 5, 500, 3, false},
      {"[W]\nCCount=2\nFN1=A\nCA1=1\n", false, 0, 500, 2, true}, // the user's file: 0 for a missing left
      {"[W]\nWidth=1025\n", true, 10, 500, 3, true},             // the default file keeps the current left
  };
  for (const Case &c : cases) {
    bool read = false;
    const QueryLayout l = ReadQueryLayout(IniDocument::Parse(QString::fromLatin1(c.text)),
                                          QStringLiteral("W"), c.fromDefault, current, screen, read);
    EXPECT_EQ(l.left, c.left) << c.text;
    EXPECT_EQ(l.width, c.width) << c.text;
    EXPECT_EQ(int(l.columns.size()), c.columns) << c.text;
    EXPECT_EQ(read, c.columnsRead) << c.text;
    if (read && !c.fromDefault) {
      EXPECT_EQ(l.columns[0].look.alignment, ColumnRight);
      EXPECT_EQ(l.columns[1].look.fontName, QStringLiteral("Arial"));
      EXPECT_EQ(l.columns[1].look.fontSize, 8);
    }
  }
}

TEST_F(QueryWindowTest, FilterSettingsComeBackWithThePeriodDerivedAgain) {
  TestQueryWindow &w = Window();
  w.show();
  w.YearSpinEdit->setValue(2010);
  w.OkresCombo->setCurrentIndex(2);
  w.OkresComboChange();
  EXPECT_EQ(w.tblU.DataOd, QDate(2010, 3, 1));
  w.close();
  EXPECT_EQ(settings.UserIni()->ReadString(QStringLiteral("TestQueryWindow"), QStringLiteral("DataDo"), {}),
            QStringLiteral("31-03-2010"));
  EXPECT_EQ(
      settings.UserIni()->ReadInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("OkresCombo"), -1),
      2);
  w.tblU.DataOd = QDate();
  w.show();
  EXPECT_EQ(w.tblU.DataOd, QDate(2010, 3, 1));
  EXPECT_EQ(w.tblU.DataDo, QDate(2010, 3, 31));
  w.close();

  // Year 0 with "Marzec" comes back as "Wszystko" with zero dates.
  settings.UserIni()->WriteInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("YearSpinEdit"), 0);
  w.show();
  EXPECT_EQ(w.OkresCombo->currentIndex(), kPeriodAll);
  EXPECT_FALSE(w.YearSpinEdit->isEnabled());
  EXPECT_FALSE(w.BeginDate->isEnabled());
  w.OkresCombo->setCurrentIndex(kPeriodAll);
  w.OkresComboChange();
  EXPECT_FALSE(w.tblU.DataOd.isValid());
  w.close();

  // A file that cannot be written: the warning, nothing lost in the window.
  userQuery = false;
  QFile::setPermissions(settings.UserIni()->FileName(), QFile::ReadOwner);
  QFile::setPermissions(Path(QStringLiteral("BIN")), QFile::ReadOwner | QFile::ExeOwner);
  w.show();
  w.close();
  QFile::setPermissions(Path(QStringLiteral("BIN")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(settings.UserIni()->FileName(), QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_TRUE(user.texts().contains(u("Wystąpił błąd podczas zapisu ustawień filtrów do pliku.")));
}

TEST_F(QueryWindowTest, BoundsAreKeptAndTheFirstShowSeedsTheDefaultFile) {
  ScreenMetricsProvider() = [] { return ScreenMetrics{1024, 768, true}; };
  TestQueryWindow &w = Window();
  w.show();
  // The first show seeds the default file of the screen (1024 × 768 at 96 dpi here).
  const QString seeded = Path(QStringLiteral("BIN/1024xQ.ini"));
  EXPECT_TRUE(IniFile(seeded).SectionExists(QStringLiteral("TestQueryWindow"))) << seeded.toStdString();
  EXPECT_GE(defaultsClosed, 1);
  w.resize(555, 333);
  w.close();
  IniFile *q = settings.UserQueryIni();
  EXPECT_EQ(q->ReadInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("Width"), 0), 555);
  w.resize(600, 400);
  w.LoadLayout(false);
  EXPECT_EQ(w.width(), 555);

  // Ctrl+Alt+F12 on a 1280 × 1024 screen at 120 dpi: the "B" file, which needs the section first.
  ScreenMetricsProvider() = [] { return ScreenMetrics{1280, 1024, false}; };
  IniFile(Path(QStringLiteral("BIN/1024BQ.ini")))
      .WriteInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("CCount"), 0);
  Key(Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(IniFile(Path(QStringLiteral("BIN/1024BQ.ini")))
                .ReadInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("Width"), 0),
            555);
  EXPECT_TRUE(user.texts().contains(u("Udało się zapisać domyślną konfigurację okna (TestQueryWindow) dla "
                                      "rozdzielczości 1280x1024 (duże czcionki)")));
  EXPECT_FALSE(defaults);

  // Without the user's file: closing writes nothing, showing reads the default file.
  userQuery = false;
  w.resize(480, 300);
  w.close();
  EXPECT_EQ(q->ReadInteger(QStringLiteral("TestQueryWindow"), QStringLiteral("Width"), 0), 555);
  EXPECT_EQ(w.ReadLayoutInteger(QStringLiteral("Width"), 77), 0);
  EXPECT_FALSE(w.ReadLayoutBool(QStringLiteral("ShowSysC"), true));
  w.show();
  EXPECT_EQ(w.width(), 555); // the "B" file's bounds
  w.close();
}

TEST_F(QueryWindowTest, SearchFollowsTheOptions) {
  TestQueryWindow &w = Window();
  w.show();
  // A letter typed in the grid opens "Wyszukiwanie" with that letter; the next ones go on from it.
  {
    ModalScript script;
    QString typed;
    script.Then("dz::TfrmGridSeek", [&](QWidget *d) {
      auto *seek = static_cast<TfrmGridSeek *>(d);
      QTest::keyClicks(seek->TextCombo->lineEdit(), QStringLiteral("ow"));
      typed = seek->TextCombo->currentText();
      seek->reject();
    });
    Key(Qt::Key_K);
    EXPECT_EQ(typed, QStringLiteral("kow"));
  }
  TfrmGridSeek seek;
  seek.Prepare(*w.Query(), {});
  seek.FieldCombo->setCurrentIndex(seek.FieldCombo->findData(u("Nazwa odbiorcy 1")));
  seek.TakeField();
  seek.TextCombo->setEditText(QStringLiteral("kow"));
  struct Case {
    bool quick, fragment, beginning;
    const char *found;
  } cases[] = {
      {false, true, false, "Nowakowski"},
      {true, false, true, "Kowalski"},
      {false, false, false, "kow"},
  };
  for (const Case &c : cases) {
    w.Query()->first();
    seek.LocateBox->setChecked(c.quick);
    seek.chkFragment->setChecked(c.fragment);
    seek.chkBeginning->setChecked(c.beginning);
    seek.Search(false);
    EXPECT_EQ(Name(), u(c.found)) << c.found;
  }
  // "&Następny" from the last match wraps once to the first.
  seek.LocateBox->setChecked(false);
  seek.chkFragment->setChecked(true);
  seek.Search(true);
  EXPECT_EQ(Name(), u("Nowakowski"));
  seek.Search(true);
  EXPECT_EQ(Name(), u("Kowalski"));

  // Letters in an integer field with "Szybko": the message, the field forgotten, Ctrl+L idle.
  seek.FieldCombo->setCurrentIndex(seek.FieldCombo->findData(QStringLiteral("@I")));
  if (seek.FieldCombo->currentIndex() < 0) {
    seek.cbSysCols->setChecked(true);
    seek.FieldCombo->setCurrentIndex(seek.FieldCombo->findData(QStringLiteral("@I")));
  }
  seek.TakeField();
  seek.LocateBox->setChecked(true);
  seek.TextCombo->setEditText(QStringLiteral("abc"));
  const int before = Id();
  try {
    seek.Search(false);
    ADD_FAILURE() << "letters searched in a number";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), FindBadValueText());
  }
  EXPECT_TRUE(seek.ChosenField().isEmpty());
  EXPECT_EQ(Id(), before);
  // "Podświetlone" over rows without "@P": the layer's error, the position kept.
  seek.FieldCombo->setCurrentIndex(seek.FieldCombo->findData(u("Nazwa odbiorcy 1")));
  seek.TakeField();
  seek.LocateBox->setChecked(false);
  seek.rbPodswietlone->setChecked(true);
  EXPECT_ANY_THROW(seek.Search(false));
  EXPECT_EQ(Id(), before);
  w.close();
}

// The program's one "Wyszukiwanie" driven from the grid: Ctrl+F with OK, Ctrl+L repeating the last
// search, "&Następny" on the only match and a text nothing matches.
TEST_F(QueryWindowTest, TheSearchDialogFromTheGridRepeatsAndContinues) {
  TestQueryWindow &w = Window();
  w.show();
  // One dialog answer: the name field, a fragment scan from the top, the text, and the button.
  const auto answer = [](const char *text, bool next) {
    return [text, next](QWidget *d) {
      auto *seek = static_cast<TfrmGridSeek *>(d);
      seek->FieldCombo->setCurrentIndex(seek->FieldCombo->findData(u("Nazwa odbiorcy 1")));
      seek->LocateBox->setChecked(false);
      seek->chkCaseSensitive->setChecked(false);
      seek->chkFragment->setChecked(true);
      seek->rbNaprzod->setChecked(true);
      seek->rbOdPoczatku->setChecked(true);
      seek->rbCalosc->setChecked(true);
      seek->TextCombo->setEditText(u(text));
      (next ? seek->BitBtn1 : seek->OKBtn)->click();
    };
  };
  {
    ModalScript script;
    script.Then("dz::TfrmGridSeek", answer("kow", false));
    Key(Qt::Key_F, Qt::ControlModifier);
  }
  EXPECT_EQ(Name(), u("Nowakowski"));
  // Ctrl+L goes on with the same field and text, and wraps once past the last match.
  QStringList repeated;
  for (int i = 0; i < 3; ++i) {
    Key(Qt::Key_L, Qt::ControlModifier);
    repeated << Name();
  }
  EXPECT_EQ(repeated, (QStringList{u("Kowalski"), u("kow"), u("Nowakowski")}));

  // "&Następny" on the only matching row finds it again from the top: it stays, with no message.
  {
    ModalScript script;
    script.Then("dz::TfrmGridSeek", answer("zen", false));
    Key(Qt::Key_F, Qt::ControlModifier);
  }
  ASSERT_EQ(Name(), u("Zenon"));
  {
    ModalScript script;
    script.Then("dz::TfrmGridSeek", answer("zen", true));
    Key(Qt::Key_F, Qt::ControlModifier);
  }
  EXPECT_EQ(Name(), u("Zenon"));
  EXPECT_FALSE(user.texts().contains(FindNotFoundText())) << qPrintable(user.texts().join("\n"));
  Key(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(Name(), u("Zenon"));

  // A text no row has: the warning, and the row stays where it was.
  {
    ModalScript script;
    script.Then("dz::TfrmGridSeek", answer("xyz", true));
    Key(Qt::Key_F, Qt::ControlModifier);
  }
  EXPECT_EQ(Name(), u("Zenon"));
  EXPECT_TRUE(user.texts().contains(FindNotFoundText())) << qPrintable(user.texts().join("\n"));
  w.close();
}

TEST_F(QueryWindowTest, HighlightsKeysSelectionAndSavedDefinitions) {
  TestQueryWindow &w = Window();
  w.show();
  // The print menu's "Okno" and "Lista" with their Alt letters.
  for (QAction *a : {w.miOkno, w.miLista})
    EXPECT_FALSE(AltLetter(a->text()).isEmpty()) << a->text().toStdString();
  const int rows = 9;
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(int(w.Highlights.size()), rows);
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(w.Highlights.empty());
  w.ToggleHighlight(2, 0);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(int(w.Highlights.size()), rows - 1);
  EXPECT_FALSE(w.IsHighlighted(2, 0));
  Key(Qt::Key_N, Qt::ControlModifier);

  // Shift+Up three times on the first row toggles it once.
  w.Query()->first();
  for (int i = 0; i < 3; ++i)
    Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(w.Highlights, (std::vector<std::pair<int, int>>{{1, 0}}));

  // The condition text in the order marked; nothing without the selection.
  w.ToggleHighlight(7, 0);
  EXPECT_EQ(w.GetHighlightCondition(), QString());
  Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(w.GetHighlightCondition(), u("AND((A.\"@I\"=1)OR(A.\"@I\"=7))"));
  EXPECT_TRUE(w.windowTitle().endsWith(u(" - TYLKO PODŚWIETLONE")));
  EXPECT_TRUE(w.Changed);
  EXPECT_TRUE(w.ReportFilterText().contains(u("TYLKO PODŚWIETLONE POZYCJE")));
  Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_FALSE(w.windowTitle().contains(u("PODŚWIETLONE")));

  // A definition keeps ",5,7,9,"; read back after Ctrl+N it highlights the same rows.
  Key(Qt::Key_N, Qt::ControlModifier);
  for (int id : {5, 7, 9})
    w.ToggleHighlight(id, 0);
  {
    ModalScript script;
    script.Then("dz::TfrmPodswOdczyt", [](QWidget *d) {
      auto *dialog = static_cast<TfrmPodswOdczyt *>(d);
      dialog->eNazwa->setText(QStringLiteral("trzy"));
      dialog->btnOk->click();
    });
    w.Zapiszbiecepodwietlenia1Click();
  }
  EXPECT_EQ(DM->DefPodswT.fieldByName(QStringLiteral("@Memo")).asString(), QStringLiteral(",5,7,9,"));
  EXPECT_EQ(DM->DefPodswT.fieldByName(QStringLiteral("UserId")).asInteger(), Vars().UserNo);
  Key(Qt::Key_N, Qt::ControlModifier);
  w.ToggleHighlight(1, 0);
  {
    ModalScript script;
    script.Then("dz::TfrmPodswOdczyt", [](QWidget *d) { static_cast<TfrmPodswOdczyt *>(d)->btnOk->click(); });
    w.Odczytajpodwietleniazdefinicji1Click();
  }
  EXPECT_EQ(w.Highlights, (std::vector<std::pair<int, int>>{{5, 0}, {7, 0}, {9, 0}}));
  w.close();
}

// A result longer than the rows the grid has read: every row is marked, and unmarked again.
TEST_F(QueryWindowTest, HighlightingEveryRowOfALongResult) {
  const int extra = 20000;
  Db(QStringLiteral("DANE.1"))
      .exec(QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\") WITH RECURSIVE n(x) AS "
                           "(SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) SELECT 'R' || x FROM n")
                .arg(extra));
  TestQueryWindow &w = Window();
  w.show();
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(int(w.Highlights.size()), extra + 9);
  EXPECT_EQ(Id(), 1) << "back on the row it stood on";
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(w.Highlights.empty());
  // Under a record filter no one statement answers: the rows are walked.
  w.Query()->onFilterRecord = [](Dataset &d) {
    return d.fieldByName(QStringLiteral("@I")).asInteger() % 2 == 0;
  };
  w.Query()->setFiltered(true);
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(int(w.Highlights.size()), (extra + 9) / 2);
  EXPECT_FALSE(w.IsHighlighted(1, 0));
  w.close();
}

TEST_F(QueryWindowTest, RowsOfOneIdWithAnotherHigh1StayApart) {
  TestQueryWindow &w = Window(u("SELECT A.\"@I\", 1 AS High1, A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A "
                                "UNION ALL SELECT A.\"@I\", 2, A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A "
                                "ORDER BY 1, 2"));
  w.show();
  w.Query()->first();
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(w.IsHighlighted(1, 1));
  EXPECT_FALSE(w.IsHighlighted(1, 2));
  // A definition holds identifiers only: both rows of @I 1 come back.
  w.ApplyHighlightedRowsMemo(QStringLiteral(",1,"));
  EXPECT_TRUE(w.IsHighlighted(1, 1));
  EXPECT_TRUE(w.IsHighlighted(1, 2));
  EXPECT_EQ(w.Highlights.size(), 2u);
  w.close();
}

TEST_F(QueryWindowTest, WithoutAnIdColumnNothingIsHighlighted) {
  TestQueryWindow &w = Window(u("SELECT A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A"));
  w.show();
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(w.Highlights.empty());
  w.Zapiszbiecepodwietlenia1Click();
  w.Odczytajpodwietleniazdefinicji1Click();
  EXPECT_TRUE(user.texts().contains(u("Nie można zapisać podświetleń w tym oknie.")));
  EXPECT_TRUE(user.texts().contains(u("Nie można odczytać podświetleń w tym oknie.")));
  emit w.ppmF3->aboutToShow();
  EXPECT_FALSE(w.miPodswietlenia->menuAction()->isVisible());
  w.close();
}

// A window of the tests that edits contractors: "Skrot" on the record panel.
class ContractorQueryWindow : public TestQueryWindow {
public:
  explicit ContractorQueryWindow(Database &db) : TestQueryWindow(db) {
    AllowEdit = true;
    tblEdycja.setTableName(QStringLiteral("KONTRAH.DB"));
    Skrot = new ZDBEdit(EPanel);
    Skrot->setObjectName(QStringLiteral("Skrot"));
    Skrot->setDataSource(&tblEdycja, QStringLiteral("Skrot"));
    Skrot->setGeometry(8, 8, 92, 21);
    tblEdycja.beforePost = [](Dataset &d) {
      if (d.fieldByName(QStringLiteral("Skrot")).asString().isEmpty())
        throw Error(QStringLiteral("Pole Skrót musi być wypełnione"));
    };
  }
  bool CanEditRecord() const override { return true; }
  ZDBEdit *Skrot = nullptr;
};

TEST_F(QueryWindowTest, PropertiesAndRecordDialogsFitAroundTheLentPanels) {
  Insert({{"Skrot", u("PIERWSZY")}});
  auto *w = new ContractorQueryWindow(Db(QStringLiteral("DANE.1")));
  window.reset(w);
  w->statement = u("SELECT A.\"@I\", A.\"Skrot\" FROM KONTRAH.DB A ORDER BY A.\"@I\"");
  w->RunQuery();
  w->show();

  // The fit: a panel reaching x = 400 gives 426, one reaching x = 100 the minimum 291.
  for (const auto &[right, width] : {std::pair{400, 426}, std::pair{100, 291}}) {
    QWidget panel;
    auto *child = new QWidget(&panel);
    child->setGeometry(0, 0, right, 20);
    TfrmQueryFormFiltr dialog(w);
    dialog.FitPanel(&panel);
    EXPECT_EQ(dialog.width(), right == 400 ? right + ScaleToScreen(26) : ScaleToScreen(width));
  }

  // "Do&myślne": the question; Yes restores the defaults and closes with OK.
  w->tblU.Selekcja = 0;
  w->filtrShowModal = [&](TfrmQueryFormFiltr &d) {
    EXPECT_EQ(w->UPanel->parentWidget(), d.Panel);
    w->SelectGroup->setCurrentIndex(1);
    user.Answer(IdNo);
    d.DefaultBtn->click();
    EXPECT_EQ(w->SelectGroup->currentIndex(), 1); // No: nothing changed
    user.Answer(IdYes);
    d.DefaultBtn->click();
    return d.result();
  };
  w->AllowFilter = true;
  w->UpdatePrintButtons();
  w->actFiltrExecute();
  EXPECT_EQ(w->UPanel->parentWidget(), w->Ustawienia);
  EXPECT_EQ(w->SelectGroup->currentIndex(), 0);
  EXPECT_TRUE(user.texts().contains(u("Przywrócić domyślne ustawienia parametrów?")));

  // "Nowa pozycja": a failed post keeps the dialog open; the row typed then goes in.
  int shown = 0;
  w->editShowModal = [&](TfrmQueryFormEdit &d) {
    ++shown;
    EXPECT_EQ(d.windowTitle(), u("Nowa pozycja"));
    EXPECT_EQ(w->EPanel->parentWidget(), d.Panel);
    d.btnOK->click();
    EXPECT_EQ(d.result(), 0);
    w->tblEdycja.fieldByName(QStringLiteral("Skrot")).setString(u("NOWY"));
    d.btnOK->click();
    return d.result();
  };
  w->EditRecord(6);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(w->EPanel->parentWidget(), w->PGroupBox);
  EXPECT_TRUE(user.texts().contains(QStringLiteral("Pole Skrót musi być wypełnione")));
  EXPECT_EQ(w->Query()->fieldByName(QStringLiteral("Skrot")).asString(), u("NOWY"));
  EXPECT_FALSE(w->tblEdycja.isOpen());

  // "Poprawa danych" of a row that is gone.
  Db(QStringLiteral("DANE.1")).exec(u("DELETE FROM \"KONTRAH.DB\""));
  w->editShowModal = [](TfrmQueryFormEdit &d) { return d.result(); };
  try {
    w->EditRecord(8);
    ADD_FAILURE() << "a missing row edited";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("TfrmQueryFormEdit.MyShowModal: Nie znaleziono rekordu"));
  }
  EXPECT_EQ(w->EPanel->parentWidget(), w->PGroupBox);

  // "Razem": the grid 200 pixels wide beside the record panel.
  w->pcMain->setTabVisible(3, true);
  w->pcMain->setCurrentWidget(w->tabRazem);
  EXPECT_EQ(w->FGrid->parentWidget(), w->tabRazem);
  EXPECT_EQ(w->FGrid->width(), ScaleToScreen(200));
  EXPECT_EQ(w->PGroupBox->x(), ScaleToScreen(200) + ScaleToScreen(4));
  w->pcMain->setCurrentWidget(w->tabLista);
  EXPECT_EQ(w->FGrid->parentWidget(), w->tabLista);
  w->close();
}

// Enter in the last control of the lent filter panel: with "EnterKey" "Active" on it moves to "OK"
// (a button of the dialog is not passed over) and the dialog stays open; off, it presses "OK".
TEST_F(QueryWindowTest, EnterInThePropertiesDialogMovesOnOrPressesOk) {
  const auto saved = ListHooks().readUserBool;
  struct Restore {
    decltype(ListHooks().readUserBool) hook;
    ~Restore() { ListHooks().readUserBool = hook; }
  } restore{saved};
  auto *w = new ContractorQueryWindow(Db(QStringLiteral("DANE.1")));
  window.reset(w);
  w->statement = u("SELECT A.\"@I\", A.\"Skrot\" FROM KONTRAH.DB A");
  w->RunQuery();
  w->AllowFilter = true;
  w->show();
  w->UpdatePrintButtons();
  for (const bool moves : {true, false}) {
    ListHooks().readUserBool = [moves](const QString &section, const QString &key, int, bool fallback) {
      return section == QLatin1String("EnterKey") && key == QLatin1String("Active") ? moves : fallback;
    };
    bool okDefault = moves, okFocused = false, stillOpen = false;
    ModalScript script;
    script.Then("dz::TfrmQueryFormFiltr", [&](QWidget *d) {
      auto *dialog = static_cast<TfrmQueryFormFiltr *>(d);
      okDefault = dialog->btnOK->isDefault();
      w->SelectGroup->setCurrentIndex(1); // "Podświetlone", kept only by OK
      w->SelectGroup->setFocus();
      QTest::keyClick(w->SelectGroup, Qt::Key_Return);
      okFocused = QApplication::focusWidget() == dialog->btnOK;
      stillOpen = dialog->isVisible();
      if (stillOpen)
        dialog->btnAnuluj->click();
    });
    w->tblU.Selekcja = 0;
    w->actFiltrExecute();
    EXPECT_EQ(okDefault, !moves) << moves;
    EXPECT_EQ(okFocused, moves) << moves;
    EXPECT_EQ(stillOpen, moves) << moves;
    EXPECT_EQ(w->tblU.Selekcja, moves ? 0 : 1) << moves;
  }
  w->close();
}

} // namespace
} // namespace dz::test
