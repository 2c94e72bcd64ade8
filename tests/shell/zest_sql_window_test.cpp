// "Zestawienia SQL" in the running program over a firm with transfers: a hand-written definition
// (code page 1250, comments, a common table) loaded and run, its amounts as the register shows
// them, a title click sorting both ways, "SELECT *" unsorted after its warning, a change statement
// refused with the rows unchanged, "Lista" read by python3-html5lib and "Format DBF" read back by
// python3-dbfread; the editor of an administrator saving before the run; "Zestawienia" of its print
// menu: the report window over the query's rows with the query window's own definitions only; F1
// opening the help of SQL reports.
#include "main_window_fixture.h"

#include "data/przdm.h"
#include "documents/ui/browse_window.h"
#include "foundation/codepage.h"
#include "foundation/folder_databases.h"
#include "foundation/help.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/progress_window.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"
#include "reports/ui/export_dialogs.h"
#include "reports/ui/prn_begin_dialog.h"
#include "reports/ui/zest_sql_window.h"
#include "reports/ui/zestaw_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The argument reaches the script as sys.argv[1]. Failures are reported with EXPECT because
// gtest's ASSERT macros need a function returning void, so the caller still gets whatever was
// printed. Trimming drops the last line break, which lets a caller count rows by splitting at line
// breaks.
QString Python(const QString &script, const QString &arg) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, arg});
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The bytes go out as given, so the caller decides the code page. A failed open ends this function
// but not the calling test. The file is closed on return, before the program opens it.
void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class ZestSqlRun : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  static void AddTransfers() {
    // Amounts are stored in ten-thousandths: 1234500 is shown as 123,45, 99900000 as 9 990,00 and
    // 500 as 0,05. Entered in this order they are sorted neither up nor down, so each sort visibly
    // moves rows.
    const std::pair<const char *, qint64> rows[] = {
        {"Żółw i Syn", 1234500}, {"Alfa", 99900000}, {"Gęś Łódź", 500}};
    for (const auto &[name, units] : rows)
      FolderDatabase(Vars().FirmDir)
          .exec(U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                  "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
                  "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", "
                  "\"Wyeksportowany\") VALUES (0, 'P', '2011-04-28', ?, 'PLN', 'Faktura', 'Firma', "
                  "'1090 1522 0000 0000 5225 5177', '94', ?, '10201026', '0000 1102 0012 3456', '45', 0, 0)"),
                {units, U(name)});
  }
  static void AddPayees(const QStringList &payees) {
    // The rows differ in the payee alone, all with the amount 10000, that is 1,00. They are
    // entered in the order of the list, which lets a test choose how scrambled the table is.
    for (const QString &name : payees)
      FolderDatabase(Vars().FirmDir)
          .exec(U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                  "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
                  "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", "
                  "\"Wyeksportowany\") VALUES (0, 'P', '2011-04-28', 10000, 'PLN', 'Faktura', 'Firma', "
                  "'1090 1522 0000 0000 5225 5177', '94', ?, '10201026', '0000 1102 0012 3456', '45', 0, 0)"),
                {name});
  }
  static TfrmZestSQL *OpenWindow() {
    // Goes through the menu action as a user would. PMainF has to exist, so the tests call this
    // inside the callback of Run. The cast gives null when no such window came up, which each
    // caller checks.
    PMainF->miZestawieniaSQL->trigger();
    return qobject_cast<TfrmZestSQL *>(PMainF->frmZestSQL.data());
  }
  // The prompt "Wykonywanie kwerendy" answered with "Wykonaj".
  void RunAtPrompt() {
    // The tests queue one answer for each dialog, in the order in which the dialogs will appear. A
    // dialog of another class fails the cast, and the message then names the class that was met
    // instead.
    modalAnswers.push_back([](QWidget *w) {
      auto *d = qobject_cast<TfrmZestSQLDlg *>(w);
      ASSERT_NE(d, nullptr) << w->metaObject()->className();
      d->btnExecute->click();
    });
  }
  // Gives the position in the grid, which a title click expects, and not the field's index in the
  // query, which Column() expects. A field that is not shown gives -1.
  static int GridColumnOf(TfrmZestSQL *w, const QString &field) {
    const TGridModel *m = w->FGrid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->columnField(c) == field)
        return c;
    return -1;
  }
  // Reads the query's own cursor from the first row to the end and leaves it there. The texts are
  // those shown to the user, with formatted amounts. With no query the list is empty, which is how
  // a refused statement is recognised below.
  static QStringList Column(TfrmZestSQL *w, int column) {
    QStringList out;
    Dataset *d = w->Query();
    if (!d)
      return out;
    for (d->first(); !d->eof(); d->next())
      out << d->field(column).displayText();
    return out;
  }
};

TEST_F(ZestSqlRun, ADefinitionRunsSortsPrintsAndExports) {
  ScriptedUser user;
  const QString file = root.filePath("odbiorcy.sql");
  // The lines starting with a semicolon and the blank line have to be dropped before the statement
  // runs. Were the first WHERE left in, the statement would have two. The join takes the one firm
  // with "@I" = 1, so each transfer appears once and three rows are expected.
  WriteFile(file, ToCp1250(U("; Odbiorcy przelewów z nazwą firmy\r\n"
                             "SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\", B.\"Nazwa\"\r\n"
                             "\r\n"
                             "FROM NPrzelew.DB A, {BIN}FIRM.DB B\r\n"
                             ";WHERE A.\"Kwota\" > 1000\r\n"
                             "WHERE B.\"@I\" = 1\r\n")));
  const QString star = root.filePath("wszystko.sql");
  WriteFile(star, "SELECT * FROM NPrzelew.DB\r\n");
  const QString change = root.filePath("zmiana.sql");
  WriteFile(change, "UPDATE NPrzelew.DB SET Kwota = 0\r\n");
  const QString dbf = root.filePath("odbiorcy.dbf");
  // Five answers for five dialogs: the prompt of the first definition, the print dialog, the DBF
  // export, and one prompt each for the "SELECT *" and the UPDATE. The title clicks run the query
  // again without a prompt and need none.
  RunAtPrompt();
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TPrnBeginF *>(w);
    ASSERT_NE(d, nullptr);
    d->OKBtn->click();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TExportDbfF *>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    d->FilenameEdit->setText(dbf);
    d->StartBtn->click();
    // The export dialog is closed here once the export has been started, so that the menu action
    // which opened it can return to the test.
    d->close();
  });
  RunAtPrompt();
  RunAtPrompt();
  QString caption, timer, page;
  QStringList loaded, ascending, descending, afterStar, afterRefusal;
  bool enabled = false;
  // The values are gathered in locals while the program runs and checked after Run returns. An
  // ASSERT inside the callback leaves just the lambda, and the test goes on to the checks below.
  Run({}, [&] {
    AddTransfers();
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    enabled =
        PMainF->miZestawieniaSQL->isEnabled() && w->isVisible() && w->windowTitle() == U("ZESTAWIENIA SQL");
    // Stands in for the file dialog, so loading goes on without a window to answer. The lambdas
    // refer to local paths, and the window is closed before these go out of scope.
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    caption = w->windowTitle();
    timer = w->lblSqlTimer->text();
    // Two columns joined into one list: the three names first, then the three amounts, in the
    // order in which the transfers were entered.
    loaded = Column(w, 0) + Column(w, 1);
    // The first click on a title sorts upwards and a second click on the same title downwards, so
    // both calls name column 1 and the rows are read after each.
    w->FGridTitleBtnClick(1);
    ascending = Column(w, 1);
    w->FGridTitleBtnClick(1);
    descending = Column(w, 1);
    w->miLista->trigger();
    page = BrowseF ? BrowseF->PageFile : QString();
    // Copied to a name of the test's own, to be parsed after Run has ended. With no browse window
    // the path is empty, nothing is copied, and the parsing script fails.
    QFile::copy(page, root.filePath("lista.htm"));
    w->FormatDBF2->trigger();

    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return star; };
    w->actLoad->trigger();
    // The grid position and the field index are looked up separately, because with "SELECT *"
    // neither is known from the statement. The rows must come out in the order of entry, since
    // this sort is refused with a message.
    w->FGridTitleBtnClick(GridColumnOf(w, U("Kwota")));
    afterStar = Column(w, w->Query() ? w->Query()->fieldByName(U("Kwota")).index() : 0);

    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return change; };
    w->actLoad->trigger();
    afterRefusal = Column(w, 0);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(caption, U("ZESTAWIENIA SQL - ") + QDir::toNativeSeparators(file));
  EXPECT_EQ(timer, U("Zestawienie zostało utworzone w czasie 0 s"));
  EXPECT_EQ(loaded, (QStringList{U("Żółw i Syn"), U("Alfa"), U("Gęś Łódź"), U("123,45"), U("9\u00a0990,00"),
                                 U("0,05")}));
  EXPECT_EQ(ascending, (QStringList{U("0,05"), U("123,45"), U("9\u00a0990,00")}));
  EXPECT_EQ(descending, (QStringList{U("9\u00a0990,00"), U("123,45"), U("0,05")}));
  EXPECT_EQ(afterStar, (QStringList{U("123,45"), U("9\u00a0990,00"), U("0,05")})) << "unsorted";
  EXPECT_TRUE(
      user.texts().contains(U("Nie udało się posortować po tej kolumnie. Najprawdopodobniej dlatego, że "
                              "w poleceniu SELECT użyto * zamiast wyliczenia poszczególnych pól")))
      << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(user.texts().contains(U("Polecenie UPDATE może być wykorzystywane tylko w trybie serwisowym")))
      << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(afterRefusal.isEmpty()) << "nothing runs";

  // The script prints the title, then three table rows with their cells joined by "|". Slicing
  // from 1 leaves out the first row, and 4 is the exclusive end. An independent parser shows that
  // the page is readable outside the program.
  const QString read = Python(U(R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
print(doc.find('.//title').text)
for tr in list(doc.iter('tr'))[1:4]:
    print('|'.join(''.join(td.itertext()).strip() for td in tr.findall('td')))
)"),
                              root.filePath("lista.htm"));
  EXPECT_TRUE(read.startsWith(U("LISTA\n"))) << read.toStdString();
  EXPECT_TRUE(read.contains(U("Gęś Łódź|0,05"))) << read.toStdString();

  // In the DBF the amount is a number, so it is looked for as 9990 without the separator and the
  // comma of the screen. The text must decode as code page 1250. Three printed lines mean three
  // records.
  const QString rows = Python(U(R"(
import dbfread, sys
for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):
    print('|'.join(str(v) for v in r.values()))
)"),
                              dbf);
  EXPECT_TRUE(rows.contains(U("Alfa|9990"))) << rows.toStdString();
  EXPECT_EQ(rows.split('\n').size(), 3) << rows.toStdString();

  // The refused statement changed nothing.
  Database firm(db + QStringLiteral("/DANE.1"), false);
  // No transfer was entered with the amount 0, so a count of 0 shows the UPDATE never took effect;
  // had it run, all three rows would be counted.
  EXPECT_EQ(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Kwota\" = 0")).toInt(),
            0);
}

TEST_F(ZestSqlRun, ALongResultShowsItsFirstRowsAtOnceAndIsWholeWhereverItIsReadToTheEnd) {
  QStringList payees;
  // The names run from "Odbiorca 000" to "Odbiorca 449". Three digits with leading zeros make the
  // order of the texts the same as the order of the numbers. With 450 rows the first 200 leave a
  // remainder still to be read.
  for (int i = 0; i < 450; ++i)
    payees << U("Odbiorca %1").arg(i, 3, 10, QLatin1Char('0'));
  const QString file = root.filePath("dlugie.sql");
  WriteFile(file, "SELECT A.\"@I\", A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A\r\n");
  const QString dbf = root.filePath("dlugie.dbf");
  // One prompt is enough although the query runs twice: the title click repeats it without asking.
  // The answer after it belongs to the DBF export.
  RunAtPrompt();
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TExportDbfF *>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    d->FilenameEdit->setText(dbf);
    d->StartBtn->click();
    d->close();
  });
  QString first, sortedFirst, last;
  qsizetype highlighted = 0;
  Run({}, [&] {
    AddPayees(payees);
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    // Read straight after the load, before any event is processed here, to catch the label while
    // the first 200 rows stand and the rest is still coming.
    first = w->lblRecNo->text();
    // The export starts while part of the result is outstanding and must still write all 450
    // records, not just the 200 already shown.
    w->FormatDBF2->trigger();
    // A title click runs it again; "Podświetl wszystkie" before the rest of it is in.
    w->FGridTitleBtnClick(GridColumnOf(w, U("Nazwa odbiorcy 1")));
    sortedFirst = w->lblRecNo->text();
    // Marking all rows has to fetch the remainder first, so 450 highlights are expected although
    // the label has just said 200.
    w->HighlightAllRows(T_frmQueryForm::HighlightModeAll);
    highlighted = static_cast<qsizetype>(w->Highlights.size());
    // The rest arrives through the event loop, so events are processed until the label gives the
    // full count. The limit of 1000 rounds makes a stalled load end in a failed check instead of a
    // hang.
    for (int i = 0; i < 1000 && w->lblRecNo->text() != U("Liczba pozycji: 450"); ++i)
      QCoreApplication::processEvents();
    last = w->lblRecNo->text();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(first, U("Liczba pozycji: 200 (trwa wczytywanie)"));
  EXPECT_EQ(sortedFirst, U("Liczba pozycji: 200 (trwa wczytywanie)"));
  EXPECT_EQ(highlighted, 450);
  EXPECT_EQ(last, U("Liczba pozycji: 450"));
  const QString rows = Python(U(R"(
import dbfread, sys
print(len(list(dbfread.DBF(sys.argv[1], encoding='cp1250'))))
)"),
                              dbf);
  EXPECT_EQ(rows.trimmed(), U("450"));
}

TEST_F(ZestSqlRun, TheAdministratorWritesADefinitionThatIsSavedBeforeItRuns) {
  ScriptedUser user;
  const QString file = root.filePath("nowa.sql");
  QStringList tables, fields;
  const auto editor = [&](QWidget *w) {
    auto *e = qobject_cast<TfrmZestSQLQryBld *>(w);
    ASSERT_NE(e, nullptr) << w->metaObject()->className();
    for (int i = 0; i < e->lstBoxTables->count(); ++i)
      tables << e->lstBoxTables->item(i)->text();
    // Choosing a table fills the list of fields that is read next. If the table is missing,
    // indexOf gives -1, no row is current, and the check on the fields fails.
    e->lstBoxTables->setCurrentRow(int(tables.indexOf(U("NPRZELEW.DB"))));
    for (int i = 0; i < e->lstBoxFields->count(); ++i)
      fields << e->lstBoxFields->item(i)->text();
    e->memSql->setPlainText(U("SELECT A.\"Kwota\" FROM "));
    // After setPlainText the text cursor stands at the start. It is moved to the end so that the
    // inserted table name follows "FROM " and does not land in front of SELECT.
    e->memSql->moveCursor(QTextCursor::End);
    e->InsertText(U("NPRZELEW.DB"));
    e->memSql->appendPlainText(U("A"));
    e->chkSaveBeforeExecute->setChecked(true);
    e->btnExecute->click();
  };
  QStringList amounts;
  const QString first = root.filePath("pierwsza.sql");
  WriteFile(first, "SELECT A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A\r\n");
  RunAtPrompt();
  // Queued after the prompt because the first definition is loaded and run before the editor is
  // opened by actInsert.
  modalAnswers.push_back(editor);
  Run({}, [&] {
    AddTransfers();
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // Nowa definicja acts over a query that ran.
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return first; };
    w->actLoad->trigger();
    w->chooseSaveFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actInsert->trigger();
    amounts = Column(w, 0);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(tables.contains(U("{BIN}FIRM.DB")));
  EXPECT_TRUE(fields.contains(U("Nazwa odbiorcy 1")));
  EXPECT_EQ(amounts.size(), 3) << qPrintable(user.texts().join("\n"));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The whole file is compared. The appended "A", the alias used by the statement, is a paragraph
  // of its own, every line ends in CR LF, and the last line has its line end too.
  EXPECT_EQ(saved.readAll(), QByteArray("SELECT A.\"Kwota\" FROM NPRZELEW.DB\r\nA\r\n"));
}

TEST_F(ZestSqlRun, ReportsOverTheRowsOfAQuery) {
  ScriptedUser user;
  const QString file = root.filePath("kwoty.sql");
  WriteFile(file, "SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\" FROM NPrzelew.DB A\r\n");
  RunAtPrompt();
  bool enabled = false, inserted = false;
  QStringList listed, available, gridRows, gridFields;
  int afterPost = -1;
  QString owner, activeDbg;
  modalAnswers.push_back([&](QWidget *w) {
    auto *z = qobject_cast<TZestawF *>(w);
    // An unexpected window is reported and closed, not just asserted on: a modal window left open
    // would keep the program waiting.
    if (z == nullptr) {
      ADD_FAILURE() << "ZESTAWIENIA was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    // Walks the definitions as the report window offers them. Of the two entered below, just the
    // one whose owner is "frmZestS" may be among them.
    ZTable &t = z->Engine().Definitions();
    for (t.first(); !t.eof(); t.next())
      listed << t.fieldByName("Nazwa").asString();
    // No built-in set: the navigator inserts at once, as "Inne" does.
    z->InsertButtonClick();
    inserted = t.state() == DatasetState::Insert;
    for (int i = 0; i < z->DostepneKolumny->count(); ++i)
      available << z->DostepneKolumny->item(i)->text();
    t.fieldByName("Nazwa").setString(U("Kwoty odbiorców"));
    // AddColumn works on the current item, so each label is found and selected first. A label that
    // is not offered is skipped, and the missing column then shows up in the comparison of the
    // grid's rows.
    for (const char *label : {"Nazwa odbiorcy 1", "Kwota"}) {
      const auto items = z->DostepneKolumny->findItems(U(label), Qt::MatchExactly);
      if (!items.isEmpty()) {
        z->DostepneKolumny->setCurrentItem(items.first());
        z->AddColumn();
      }
    }
    activeDbg = z->Engine().Active().join(QLatin1Char(','));
    // The new definition must be posted before the count, the query for its owner and the report,
    // since a separate query on ZESTAW.DB finds posted rows only. The count of 2 is "Moje
    // zapytanie" plus the new one.
    t.post();
    afterPost = t.recordCount();
    owner = Bin()
                .scalar(U("SELECT \"OwnerTableName\" FROM \"ZESTAW.DB\" WHERE \"Nazwa\" = ?"),
                        {U("Kwoty odbiorców")})
                .toString();
    // Builds the report over the query's rows; the grid is read after the click, first its fields
    // for the failure message, then its cells as shown.
    z->WlasciwosciBtn->click();
    const TGridModel *m = z->ZGrid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c)
      gridFields << m->columnField(c);
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c)
        cells << m->data(m->index(r, c)).toString();
      gridRows << cells.join(QLatin1Char('|'));
    }
    // Sorted so that the check covers the contents and not the order of the report. By character
    // code A comes before G, and Ż after both, which is the order of the expected list.
    gridRows.sort();
    z->setProperty("answered", false);
    z->close();
  });
  Run({}, [&] {
    // One definition of this window's own and one of the transfer register's.
    Bin().exec(U("INSERT INTO \"ZESTAW.DB\" (\"Nazwa\", \"Grupowanie\", \"OwnerTableName\") VALUES "
                 "('Przelewy rejestru', 'S', 'NPrzelew'), ('Moje zapytanie', 'S', 'frmZestS')"));
    AddTransfers();
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    // The menu is never popped up here, so its signal is sent by hand. The state of the item is
    // read afterwards, as a user would see it on opening the menu.
    emit w->ppmPrint->aboutToShow();
    enabled = w->miZestawienia->isEnabled();
    w->miZestawienia->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(listed, QStringList{U("Moje zapytanie")}) << "never the transfer register's";
  EXPECT_TRUE(inserted);
  EXPECT_TRUE(available.contains(U("Kwota"))) << qPrintable(available.join(", "));
  EXPECT_EQ(afterPost, 2) << qPrintable(user.texts().join("\n")) << qPrintable(activeDbg);
  EXPECT_EQ(owner, U("frmZestS"));
  EXPECT_EQ(gridRows, (QStringList{U("Alfa|9\u00a0990,00"), U("Gęś Łódź|0,05"), U("Żółw i Syn|123,45")}))
      << qPrintable(gridFields.join(", ")) << "\n"
      << qPrintable(user.texts().join("\n"));
}

// Payees apart only by a Polish letter or by case: the statement's own ORDER BY and both title
// clicks put them in the order of the Polish alphabet.
TEST_F(ZestSqlRun, TextsComeInPolishOrder) {
  ScriptedUser user;
  // The expected order itself. Ą follows every word in A, Ć follows C, and Ź and Ż follow Z in
  // that order. Case decides between words that are otherwise equal, "Adam" before "adam", but
  // does not separate capitals from small letters: "agrest" still comes before "Ąbel".
  const QStringList polish{U("Adam"),  U("adam"),   U("agrest"), U("Ąbel"),  U("ąkla"),
                           U("cel"),   U("Cezary"), U("Ćma"),    U("ćwiek"), U("zebra"),
                           U("Zenon"), U("Źdźbło"), U("źrebak"), U("Żak"),   U("żuk")};
  QStringList scrambled;
  // Steps of 7 through 15 names visit each once, because 7 and 15 have no common factor: the
  // indexes run 0, 7, 14, 6, 13 and so on. A list whose length is a multiple of 7 would lose names
  // here.
  for (int i = 0; i < polish.size(); ++i)
    scrambled << polish[(i * 7) % polish.size()];
  QStringList reversed = polish;
  std::reverse(reversed.begin(), reversed.end());
  const QString file = root.filePath("polskie.sql");
  // The descending order is in the statement itself, so the first reading tests the sorting of
  // typed SQL, before any title click has changed it.
  WriteFile(file, "SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\" FROM NPrzelew.DB A\r\n"
                  "ORDER BY A.\"Nazwa odbiorcy 1\" DESC\r\n");
  RunAtPrompt();
  QStringList typed, ascending, descending;
  Run({}, [&] {
    AddPayees(scrambled);
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    typed = Column(w, 0);
    const int payee = GridColumnOf(w, U("Nazwa odbiorcy 1"));
    ASSERT_GE(payee, 0);
    // The click has to override the statement's own descending order: the first gives the alphabet
    // upwards, the second downwards again.
    w->FGridTitleBtnClick(payee);
    ascending = Column(w, 0);
    w->FGridTitleBtnClick(payee);
    descending = Column(w, 0);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(typed, reversed) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(ascending, polish);
  EXPECT_EQ(descending, reversed);
}

// A first SQL report in a new database: the administrator writes it from the first opening, a
// failed statement stays to be corrected, an empty definition is not for saving, and the window
// lies whole on the screen with its first column's title whole.
TEST_F(ZestSqlRun, TheFirstDefinitionIsWrittenAndCorrected) {
  ScriptedUser user;
  QString corrected;
  // The first answer writes a statement over a field "Brak" that the table does not have, so that
  // running it fails. Saving is switched off, since no file name is provided in this test.
  modalAnswers.push_back([](QWidget *w) {
    auto *e = qobject_cast<TfrmZestSQLQryBld *>(w);
    ASSERT_NE(e, nullptr) << w->metaObject()->className();
    e->memSql->setPlainText(U("SELECT A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A WHERE A.\"Brak\" = 1"));
    e->chkSaveBeforeExecute->setChecked(false);
    e->btnExecute->click();
    e->setProperty("answered", false); // the editor is kept for the correction
  });
  modalAnswers.push_back([&corrected](QWidget *w) {
    auto *e = qobject_cast<TfrmZestSQLQryBld *>(w);
    ASSERT_NE(e, nullptr) << w->metaObject()->className();
    // Taken before the text is replaced: it must still be the failed statement, which shows that
    // the editor opens with what the user has to correct.
    corrected = e->memSql->toPlainText();
    e->memSql->setPlainText(U("SELECT A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A"));
    e->btnExecute->click();
  });
  bool insertAtFirst = false, editAtFirst = false, saveWhileEmpty = true, editAfterFailure = false,
       saveWithDefinition = false, whole = false;
  QStringList rows;
  QString title;
  Run({}, [&] {
    AddTransfers();
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    // The action and its button are checked together, since a button can be disabled apart from
    // its action.
    insertAtFirst = w->actInsert->isEnabled() && w->btnInsert->isEnabled();
    editAtFirst = w->actEdit->isEnabled();
    saveWhileEmpty = w->actSave->isEnabled();
    const QRect screen = w->screen()->availableGeometry();
    // The second condition limits the frame to 768 - 40 = 728 pixels in height, so a test screen
    // taller than that cannot hide a window grown too high.
    whole = screen.contains(w->frameGeometry()) && w->frameGeometry().height() <= 768 - 40;
    // Opens the editor for the first answer, whose statement fails. The edit action must be
    // enabled after that failure, and triggering it brings the second answer.
    w->actInsert->trigger();
    editAfterFailure = w->actEdit->isEnabled() && w->btnEdit->isEnabled();
    w->actEdit->trigger();
    rows = Column(w, 0);
    saveWithDefinition = w->actSave->isEnabled();
    const QHeaderView *h = w->FGrid->horizontalHeader();
    title = h->model()->headerData(0, Qt::Horizontal).toString();
    // Checked inside the callback because the header exists only while the window does. The
    // title's width is measured in the header's own font, so the check holds for whatever font the
    // test machine uses.
    EXPECT_GE(h->sectionSize(0), h->fontMetrics().horizontalAdvance(title)) << "the title is cut";
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(insertAtFirst);
  EXPECT_TRUE(editAtFirst);
  EXPECT_FALSE(saveWhileEmpty);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(editAfterFailure) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(corrected.contains(U("Brak"))) << "the failed statement is the one to correct";
  EXPECT_EQ(rows.size(), 3) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(saveWithDefinition);
  EXPECT_EQ(title, U("Nazwa odbiorcy 1"));
}

// A size stored for the whole screen (a larger screen's, or one kept without the title bar) opens
// smaller, the window with its frame whole within the screen.
TEST_F(ZestSqlRun, AStoredSizeAsLargeAsTheScreenOpensWholeWithItsFrame) {
  QRect frame, screen;
  Run({}, [&] {
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    screen = w->screen()->availableGeometry();
    // Starts from the window's current layout and changes just place and size, so the other stored
    // values stay valid. The size is that of the whole available area, which leaves no room for a
    // title bar unless the window is made smaller.
    QueryLayout stored = w->CurrentLayout();
    stored.left = 0;
    stored.top = 0;
    stored.width = screen.width();
    stored.height = screen.height();
    w->ApplyLayout(stored, false);
    // Lets pending move and resize events through before the frame is measured.
    QApplication::processEvents();
    frame = w->frameGeometry();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  // Bounding a positive size by 0 x 0 gives 0 x 0, which differs from the size itself. A frame
  // that was never filled in is already 0 x 0, so the two are equal and the check fails.
  EXPECT_NE(frame.size(), frame.size().boundedTo(QSize(0, 0))) << "the window did not open";
  EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << screen.width() << "x" << screen.height();
}

// A first opening has no place of its own: the window comes below the main window, whose menu and
// toolbar stay in reach.
TEST_F(ZestSqlRun, AFirstOpeningLeavesTheMainWindowsMenuUncovered) {
  QRect frame, main;
  QString active;
  Run({}, [&] {
    // Another form's name is put in first, so the later check proves that activating this window
    // replaced it.
    Vars().ActiveFormName = QStringLiteral("PrzKontrF");
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    w->activateWindow();
    // Activation comes from the window system some time after the request, so the name is read
    // only after this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w, dz::test::kPatienceMs));
    active = Vars().ActiveFormName; // what the user log names for an error met here
    frame = w->frameGeometry();
    // Without a main window `main` stays a null rectangle, which is asserted below before the
    // positions are compared.
    if (const QWidget *m = MainWindowOf(w))
      main = m->frameGeometry();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(active, QStringLiteral("frmZestSQL"));
  ASSERT_FALSE(main.isNull()) << "no main window";
  // QRect::bottom() is the last row inside the rectangle: a top of 0 and a height of 150 give 149.
  // A window starting at 150 touches the main window without covering it, and the strict
  // comparison lets it pass.
  EXPECT_GT(frame.top(), main.bottom()) << frame.y() << " under the main window's " << main.bottom();
}

// F1 in the window, on its grid or elsewhere, opens the help of SQL reports, as its editor does.
TEST_F(ZestSqlRun, F1OpensTheHelpOfSqlReports) {
  QList<int> contexts;
  Run({}, [&] {
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // The hook notes the help context instead of opening anything. It refers to the local list, so
    // the previous hook is put back before the callback ends.
    const HelpHook old = SetHelpHook([&contexts](int, int context) {
      contexts << context;
      return true;
    });
    // The key is sent once to the grid and once to the window. Exactly two entries are expected,
    // so a press on the grid must reach the help once and not be handled a second time by the
    // window.
    for (QWidget *target : {static_cast<QWidget *>(w->FGrid), static_cast<QWidget *>(w)}) {
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(target, &f1);
    }
    SetHelpHook(old);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(contexts, QList<int>({1705, 1705}));
}

// In service mode the administrator's change statement runs after he confirms it, its time in the
// label and its entry in his log; a refused confirmation changes nothing.
TEST_F(ZestSqlRun, AChangeStatementRunsInServiceModeForTheAdministrator) {
  ScriptedUser user;
  // Answers are tied to a part of the question's text. The confirmation has two, used in turn: No
  // for the first load and Yes for the second.
  user.Answer(IdYes, U("TRYBIE SERWISOWYM"));
  user.Answer(IdNo, U("Czy wykonać polecenie zmieniające dane?"));
  user.Answer(IdYes, U("Czy wykonać polecenie zmieniające dane?"));
  const QString file = root.filePath("zeruj.sql");
  // The statement compares amounts as the user writes them, not as they are stored. Of 123,45, 9
  // 990,00 and 0,05 just the last is below 1, so one row changes; measured against the stored 500
  // the condition would match nothing.
  WriteFile(file, "UPDATE NPrzelew.DB SET Kwota = 0 WHERE Kwota < 1\r\n");
  RunAtPrompt();
  RunAtPrompt();
  QString declined, timer;
  bool admin = false;
  Run({QStringLiteral("/SERVICE_MODE")}, [&] {
    AddTransfers();
    admin = Vars().UserIsAdmin;
    TfrmZestSQL *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    // Counted between the two loads, after the refusal, when no transfer may have the amount 0
    // yet.
    declined = FolderDatabase(Vars().FirmDir)
                   .scalar(U("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Kwota\" = 0"))
                   .toString();
    w->actLoad->trigger();
    timer = w->lblSqlTimer->text();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  ASSERT_TRUE(admin);
  EXPECT_EQ(declined, QStringLiteral("0"));
  EXPECT_EQ(timer, U("Polecenie zostało wykonane w czasie 0 s")) << qPrintable(user.texts().join("\n"));
  Database firm(db + QStringLiteral("/DANE.1"), false);
  EXPECT_EQ(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Kwota\" = 0")).toInt(),
            1);
  // The log is in code page 1250, so it is decoded before the Polish text is looked for. The entry
  // must hold the statement as written and the number of changed rows.
  QFile log(db + QStringLiteral("/BIN/log1.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = FromCp1250(log.readAll());
  EXPECT_TRUE(text.contains(U(" Polecenie: UPDATE NPrzelew.DB SET Kwota = 0 WHERE Kwota < 1\r\n"
                              "     Wynik: wykonane, zmienione pozycje: 1")))
      << text.toStdString();
}

// Contractors crossed with themselves make statements that run long: each is broken from its
// progress window, whichever engine step it is in, and leaves the window as it was.
class ZestSqlBreakRun : public ZestSqlRun, public ::testing::WithParamInterface<bool> {
protected:
  // Crossed with themselves, 3000 contractors make 9,000,000 pairs, and with the three transfers
  // the counting statement faces 27,000,000 combinations. That gives the progress window time to
  // appear; a much smaller number could let the statement finish before it is broken.
  static constexpr int kContractors = 3000;
  static void AddContractors() {
    // One statement makes the rows with i from 1 to 3000 and ids from 1001. The names are
    // scattered so that sorting has work to do: i = 1 gives "Nazwa 7919", i = 2 gives 15838 %
    // 10007, "Nazwa 5831". As 10007 is prime and i stays below it, no name repeats.
    FolderDatabase(Vars().FirmDir)
        .exec(U("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Nazwa 1\", \"LimitKredytu\") "
                "SELECT i + 1000, 'K' || i, 'Nazwa ' || (i * 7919 % 10007), (i * 31 % 997) * 10000 FROM n")
                  .arg(kContractors));
  }
  static int Contractors() {
    return FolderDatabase(Vars().FirmDir).scalar(U("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toInt();
  }
  // "Przerwij" of the progress window once `ready` holds; a window shown before is let be. Two
  // answers wait, so that one given to a window already gone is not missed.
  void BreakWhen(const std::function<bool()> &ready) {
    // An answer that finds `ready` false uses itself up and queues two more through the inner
    // call, so waiting can go on for as long as progress windows keep coming. `ready` is copied
    // into each answer, because the answers outlive this call.
    for (int i = 0; i < 2; ++i)
      modalAnswers.push_back([this, ready](QWidget *w) {
        auto *p = qobject_cast<ProgressWindow *>(w);
        ASSERT_NE(p, nullptr) << w->metaObject()->className();
        if (!ready()) {
          BreakWhen(ready);
          return;
        }
        // Counted before the click, so the test can require that exactly one break was enough.
        ++breaks;
        p->BreakBtn->click();
      });
  }
  int breaks = 0;
};

TEST_P(ZestSqlBreakRun, PrzerwijEndsTheRunAndTheWindowStaysUsable) {
  const bool sorted = GetParam();
  ScriptedUser user;
  // Pressing the break button asks for confirmation; without this Yes the statement would run on.
  user.Answer(IdYes, U("Przerwać operację?"));
  const QString file = root.filePath("dlugie.sql");
  // The count steps once for all its rows; the order sorts the whole result while its first
  // screen is shown.
  WriteFile(file, sorted ? "SELECT A.\"Skrot\", B.\"Nazwa 1\" FROM KONTRAH.DB A, KONTRAH.DB B "
                           "ORDER BY B.\"Nazwa 1\", A.\"Skrot\"\r\n"
                         : "SELECT COUNT(*) FROM KONTRAH.DB A, KONTRAH.DB B, NPRZELEW.DB C "
                           "WHERE A.\"LimitKredytu\" > B.\"LimitKredytu\"\r\n");
  const QString small = root.filePath("male.sql");
  WriteFile(small, "SELECT A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A\r\n");
  TfrmZestSQL *w = nullptr;
  RunAtPrompt();
  // The count may be broken at once. The sorted query waits until its label says that loading goes
  // on, so the break falls after the first rows are shown. `w` is captured by reference because it
  // is set later, inside Run, and is checked for null until then.
  BreakWhen([&] { return !sorted || (w && w->lblRecNo->text().contains(U("trwa wczytywanie"))); });
  QString timer, count, after;
  bool noRows = false;
  int contractorsBefore = 0, contractorsAfter = 0;
  Run({}, [&] {
    AddTransfers();
    AddContractors();
    contractorsBefore = Contractors();
    w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return file; };
    w->actLoad->trigger();
    // The sorted query returns from the load with its remaining rows still coming, so events are
    // processed until the break has taken effect. The counting statement has no such label and
    // passes straight through. The deadline turns a run that never ends into a failed check.
    const QDeadlineTimer deadline(kPatienceMs);
    while (w->lblRecNo->text().contains(U("trwa wczytywanie")) && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    timer = w->lblSqlTimer->text();
    count = w->lblRecNo->text();
    noRows = w->Query() == nullptr;
    contractorsAfter = Contractors();
    // The next definition runs as ever.
    modalAnswers.clear();
    // Queued after the clearing, since a break answer left over from the pair would otherwise meet
    // this prompt and fail on its class.
    RunAtPrompt();
    w->chooseOpenFile = [&](QWidget *, const QString &, const QString &) { return small; };
    w->actLoad->trigger();
    after = w->lblRecNo->text();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(breaks, 1);
  EXPECT_TRUE(timer.startsWith(U("Zestawienie zostało przerwane po "))) << qPrintable(timer);
  // A broken run leaves no query and an empty row label, even when the sorted statement had
  // already shown its first rows.
  EXPECT_TRUE(noRows);
  EXPECT_EQ(count, QString());
  EXPECT_EQ(contractorsAfter, contractorsBefore);
  EXPECT_EQ(after, U("Liczba pozycji: 3"));
}

// Runs the test for both values and names the cases by the statement used: false is "Count", true
// is "Order".
INSTANTIATE_TEST_SUITE_P(Statements, ZestSqlBreakRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Order" : "Count"; });

} // namespace
