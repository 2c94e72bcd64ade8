// The report window "ZESTAWIENIA" reached from the registers in the running program: the built-in
// reports installed once and only the register's own definitions listed, the insert menu and its
// templates, a run with the grid in the built-in font, a widened column kept in the definition, the
// DBF export of a result read back by python3-dbfread; "&Selekcja" narrowing the next run and the
// refusals of a vanished section label and of a statement that is no SELECT; the contractors' own
// set; the printout of "Odbiorcy sumarycznie" read by python3-html5lib.
#include "main_window_fixture.h"

#include "app/report_window_hooks.h"
#include "data/kdm.h"
#include "data/tdm.h"
#include "documents/ui/browse_window.h"
#include "foundation/exception_handler.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/selection_dialog.h"
#include "platform/error.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/transfer_window.h"
#include "reports/ui/export_dialogs.h"
#include "reports/ui/zestaw_window.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

// Decodes the literal as UTF-8, so that names with Polish letters compare equal to what the
// program stores and shows.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The script gets the path as sys.argv[1]. The output is trimmed, so splitting it at line ends
// gives no empty last item. A time-out or a non-zero exit is recorded but does not stop the
// caller, which goes on with whatever was printed.
QString Python(const QString &script, const QString &arg) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, arg});
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Amounts in units of 1/10000 zł.
struct Transfer {
  const char *payee;
  // For example 1500000 is 150,00 zł.
  qint64 amount;
};
// One payee comes twice, so a sum differs from a plain listing: 1500000 + 500000 = 2000000 for
// "Hurtownia Zieleń". With 2000000 and 800000 for the others the total is 4800000, that is 480,00
// zł. The expected sums, selection and printout below all follow from these four rows.
const Transfer kTransfers[] = {{"Hurtownia Zieleń", 1500000},
                               {"Hurtownia Zieleń", 500000},
                               {"Bank Ślązak", 2000000},
                               {"Kowalski Jan", 800000}};

// The tests queue answers for the modal windows first, then call Run, whose callback fills the
// tables and opens the reports. Values are collected in locals while the windows are open and
// checked once Run is back.
class ReportWindow : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // To be called inside Run, as it takes the company's folder and the current date from the
  // program's variables. Only the amount and the payee differ between the rows, so grouping by
  // payee is the one thing that can split them.
  static void AddTransfers() {
    Database &firm = FolderDatabase(Vars().FirmDir);
    const QString date = Vars().mainCurDate.toString(Qt::ISODate);
    for (const Transfer &t : kTransfers)
      firm.exec(U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                  "\"Tytułem 1\", "
                  "\"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", "
                  "\"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Wyeksportowany\") VALUES "
                  "(0, 'P', ?, ?, 'PLN', 'Faktura', 'Firma', '1020 1026 0000 1102 0012 3456', '45', ?, "
                  "'10901522', '0000 0000 5225 5177', '94', 0)"),
                {date, t.amount, U(t.payee)});
  }
  // A definition of another list, which the transfer register's window never shows.
  void AddForeignDefinition() {
    // Put in before the report window opens: without the filter on the owner the count of
    // definitions would go above the four expected.
    Bin().exec(U("INSERT INTO \"ZESTAW.DB\" (\"Nazwa\", \"Grupowanie\", \"OwnerTableName\") VALUES "
                 "('Obcy', 'S', 'KONTRAH')"));
  }
  // Null when the register did not open or its widget is of another class, so callers check the
  // result before using it.
  static TPrzelewF *OpenRegister() {
    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    return list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
  }
  // A run that adds the transfers and opens "Zestawienia" from the transfers' register.
  void RunReportsOverTransfers() {
    // The ASSERT leaves only this callback, not the test that called the method; the failure is
    // still recorded.
    Run({}, [&] {
      AddTransfers();
      TPrzelewF *w = OpenRegister();
      ASSERT_NE(w, nullptr);
      OpenReports(*w);
      w->close();
    });
  }
  // "Zestawienia" of the register's print menu (F2).
  static void OpenReports(TLForm &w) {
    // The menu's popup step goes before the search, which accepts only a visible action.
    w.PrintMenuPopup();
    for (QAction *a : w.PrintMenu->actions())
      if (a->objectName() == QLatin1String("ZestawieniaMenuItem") && a->isVisible()) {
        // Checked separately, because triggering the action from code does not show that a user
        // could have chosen it.
        EXPECT_TRUE(a->isEnabled());
        // This opens the modal report window, so its answer must already be in the queue, as
        // AnswerReports leaves it.
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no Zestawienia";
  }
  // The window answered as a modal one; kept by the program, so it is to be answered again.
  void AnswerReports(std::function<void(TZestawF &)> answer) {
    // The callback is copied into the queue and runs later, inside Run. Locals that it captures by
    // reference must therefore live until Run returns.
    modalAnswers.push_back([answer](QWidget *w) {
      auto *z = qobject_cast<TZestawF *>(w);
      if (z == nullptr) {
        ADD_FAILURE() << "ZESTAWIENIA was expected, not " << w->metaObject()->className();
        // An unexpected window is closed as well, so that the run can go on to its end and report
        // the failure.
        w->close();
        return;
      }
      // A failed ASSERT in the callback returns only to here, so the window is still reset and
      // closed.
      answer(*z);
      z->setProperty("answered", false);
      z->close();
    });
  }
  // Reads the table itself and not the window's dataset, so it tells what was really written. The
  // column goes into the text of the statement because an identifier cannot be bound; the name is
  // bound.
  QString Stored(const char *column, const char *name) {
    return Bin()
        .scalar(QStringLiteral("SELECT \"%1\" FROM \"ZESTAW.DB\" WHERE \"Nazwa\" = ?").arg(U(column)),
                {U(name)})
        .toString();
  }
  // The result's rows as "payee=sum" (sums in 1/10000 zł).
  static QStringList ResultRows(Dataset &r) {
    // Takes the payee from the first column and the sum from the second. The rows are sorted, so
    // the comparison does not depend on the order of the report. The result's cursor is left at
    // the end.
    QStringList out;
    for (r.first(); !r.eof(); r.next())
      out << r.field(0).asString() + QLatin1Char('=') + QString::number(r.field(1).value().toLongLong());
    out.sort();
    return out;
  }
};

TEST_F(ReportWindow, DefiningRunningAndKeepingReportsOfTheTransferRegister) {
  ScriptedUser user;
  // The counts start at -1, a value no check expects, so an answer that never ran cannot pass.
  int listed = -1, insertItems = -1, afterPost = -1, resultColumns = 0;
  // forcedFont starts as true because it is and-ed over the columns; the check that there are two
  // columns keeps an empty grid from passing.
  bool mark = false, insertPending = false, forcedFont = true, storedOnWiden = false, unchangedKept = false;
  QString chosenName, noResult;
  QStringList sums;
  const QString dbf = root.filePath("zestaw.dbf");
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    listed = t.recordCount();
    // The default is false, so true can only come from a written setting. It is kept under the
    // name of the register's table.
    mark = PMainF->settings().ReadProgramBool("Zestaw", "NPrzelew.DB", false);
    int items = 0;
    // An action that is neither a separator nor has a text is not counted.
    for (QAction *a : z.InsertMenu->actions())
      items += a->isSeparator() || !a->text().isEmpty() ? 1 : 0;
    insertItems = items;

    // A template fills the row, not posted; renamed and posted it stays.
    z.InsertMenuChosen(U("Zleceniodawcy sumarycznie"));
    // The Insert state shows that choosing a template has not posted the row.
    insertPending = t.state() == DatasetState::Insert;
    chosenName = t.fieldByName("Nazwa").asString();
    t.fieldByName("Nazwa").setString(U("Moi zleceniodawcy"));
    t.post();
    afterPost = t.recordCount();

    // Ctrl+F4 without a result.
    try {
      // Must come before the first ShowResult, while the engine has no result yet. If nothing is
      // thrown, noResult stays empty and the check after the run fails.
      z.ColumnDialog();
    } catch (const Error &e) {
      noResult = e.text();
    }

    // A run in the built-in font; a widened column is kept at the page change.
    ASSERT_TRUE(t.locate("Nazwa", U("Odbiorcy sumarycznie")));
    // The baseline for two checks: leaving the result untouched must keep this text, widening a
    // column must change it.
    const QString before = Stored("DefinicjeKolumn", "Odbiorcy sumarycznie");
    z.ShowResult();
    ASSERT_NE(z.Engine().Result(), nullptr);
    sums = ResultRows(*z.Engine().Result());
    for (const GridColumn &c : z.ZGrid->gridModel()->columns()) {
      ++resultColumns;
      // A column without a look of its own counts as a failure too.
      forcedFont = forcedFont && c.look && c.look->fontName == U("Arial") && c.look->fontSize == 7;
    }
    // Nothing was altered on the result page, so this page change must not rewrite the column
    // definitions.
    z.SetActivePage(z.Lista);
    unchangedKept = Stored("DefinicjeKolumn", "Odbiorcy sumarycznie") == before;
    z.ShowResult();
    QHeaderView *h = z.ZGrid->horizontalHeader();
    // The width is made relative to the present one, so it surely changes whatever the start width
    // was.
    h->resizeSection(0, h->sectionSize(0) + 60);
    z.SetActivePage(z.Lista);
    // Two conditions, as a changed text alone could come from something else: the new width must
    // also appear in it as a number.
    storedOnWiden =
        Stored("DefinicjeKolumn", "Odbiorcy sumarycznie") != before &&
        Stored("DefinicjeKolumn", "Odbiorcy sumarycznie").contains(QString::number(h->sectionSize(0)));

    // The result's DBF export.
    z.ShowResult();
    // Opens the export dialog, which the second answer in the queue fills in.
    z.ExportResult(0);
  });
  // Queued after the report window's answer because this dialog is opened from within that window.
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TExportDbfF *>(w);
    ASSERT_NE(f, nullptr) << w->metaObject()->className();
    f->FilenameEdit->setText(dbf);
    f->StartBtn->click();
    f->close();
  });
  Run({}, [&] {
    AddForeignDefinition();
    AddTransfers();
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    OpenReports(*w);
    w->close();
  });
  // Fatal, since the values below mean nothing if the callback of the run was not reached.
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(listed, 4) << "the four built-in reports, never another list's";
  EXPECT_TRUE(mark);
  EXPECT_EQ(insertItems, 6);
  EXPECT_TRUE(insertPending);
  EXPECT_EQ(chosenName, U("Zleceniodawcy sumarycznie"));
  // The four built-in definitions and the renamed one.
  EXPECT_EQ(afterPost, 5);
  EXPECT_EQ(noResult, U("Najpierw przygotuj zestawienie"));
  // "Hurtownia Zieleń" is the sum of its two transfers, 1500000 + 500000.
  EXPECT_EQ(sums,
            (QStringList{U("Bank Ślązak=2000000"), U("Hurtownia Zieleń=2000000"), U("Kowalski Jan=800000")}));
  EXPECT_EQ(resultColumns, 2);
  EXPECT_TRUE(forcedFont);
  EXPECT_TRUE(unchangedKept);
  EXPECT_TRUE(storedOnWiden);
  // The file is read by an independent library, with the code page given, so that Polish letters
  // are checked as well.
  const QString read = Python(U(R"(
import dbfread, sys
for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):
    print('|'.join(str(v) for v in r.values()))
)"),
                              dbf);
  // One line per payee: four transfers make three rows.
  EXPECT_EQ(read.split('\n').size(), 3) << read.toStdString();
  EXPECT_TRUE(read.contains(U("Hurtownia Zieleń"))) << read.toStdString();
}

TEST_F(ReportWindow, SelectionAndRefusals) {
  ScriptedUser user;
  bool stayedInEdit = false;
  QString sectionRefusal, deleteRefusal, triples;
  QStringList selected;
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    // "&Selekcja": Kwota > 100 narrows the next run.
    ASSERT_TRUE(t.locate("Nazwa", U("Odbiorcy sumarycznie")));
    // Opens the selection dialog, which the second answer in the queue fills in with the
    // condition.
    z.SelekcjaClick();
    // The row is posted if the dialog left it in edit or insert, so that the condition is stored
    // before the run.
    if (t.state() != DatasetState::Browse)
      t.post();
    triples = t.fieldByName("Warunek1").asString();
    z.ShowResult();
    selected = ResultRows(*z.Engine().Result());

    // A section label the owner no longer has keeps the row in edit.
    ASSERT_TRUE(t.locate("Nazwa", U("Przelewy z podziałem na odbiorców")));
    try {
      t.edit();
      t.fieldByName(U("Z podziałem na 1")).setString(U("Nieistniejące pole"));
      t.post();
    } catch (const std::exception &e) {
      // Caught as std::exception and turned into text by the program's own function, whatever the
      // class of the error.
      sectionRefusal = ExceptionText(e);
    }
    // Read before the cancel below, which would end the edit.
    stayedInEdit = t.state() == DatasetState::Edit;
    // Drops the label that was refused; left in the row, it would have the next post refused as
    // well.
    if (t.state() != DatasetState::Browse)
      t.cancel();

    // A statement that is no SELECT runs nothing.
    t.edit();
    t.fieldByName("SQL").setString(U("DELETE FROM \"NPrzelew.DB\""));
    t.post();
    try {
      // The engine is called directly, so its Error arrives here with the text to compare.
      z.Engine().RunReport();
    } catch (const Error &e) {
      deleteRefusal = e.text();
    }
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TQueryF *>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    // The condition is given in złoty: 100 stands for 1000000 in the stored units.
    d->Conditions.SetRow("Kwota", ">", "100");
    d->OkBtn->click();
    // Resets the same mark as AnswerReports does, so that this dialog too can be answered again.
    d->setProperty("answered", false);
  });
  int transfersAfter = -1;
  Run({}, [&] {
    AddTransfers();
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    OpenReports(*w);
    // Counted in the company's database after the report window is closed: had the DELETE run, the
    // four rows would be gone.
    Statement st = FolderDatabase(Vars().FirmDir).prepare(U("SELECT COUNT(*) FROM \"NPrzelew.DB\""));
    transfersAfter = st.step() ? st.column(0).toInt() : -1;
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(triples.contains(U("Kwota"))) << triples.toStdString();
  // The condition works on single transfers before they are summed. The 500000 of "Hurtownia
  // Zieleń" drops out and 1500000 is left, though its full sum of 2000000 is above the limit too;
  // "Kowalski Jan" with 800000 disappears.
  EXPECT_EQ(selected, (QStringList{U("Bank Ślązak=2000000"), U("Hurtownia Zieleń=1500000")}));
  EXPECT_EQ(sectionRefusal, U("Brak pola o DisplayLabel=Nieistniejące pole"));
  EXPECT_TRUE(stayedInEdit);
  // Only the beginning is compared; what follows the bracket is left open.
  EXPECT_TRUE(deleteRefusal.startsWith(U("Nie można przygotować tego zestawienia:   \r(")))
      << deleteRefusal.toStdString();
  EXPECT_EQ(transfersAfter, 4);
}

// The printout needs the report builder of the preview.
TEST_F(ReportWindow, ThePayeesReportPrintsOneRowPerPayeeAndTheTotal) {
  ScriptedUser user;
  QString page;
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    ASSERT_TRUE(t.locate("Nazwa", U("Odbiorcy sumarycznie")));
    z.SetActivePage(z.Lista);
    z.WydrukZestawienia->trigger();
    ASSERT_NE(BrowseF, nullptr);
    // The preview takes the input above the modal report window until it is closed.
    EXPECT_EQ(QApplication::activeModalWidget(), BrowseF);
    // The path is taken and the page copied while the preview is open, so the check below does not
    // depend on the preview keeping its file.
    page = BrowseF->PageFile;
    QFile::copy(page, root.filePath("zestaw.htm"));
    BrowseF->close();
    // Closing the preview must hand the input back to the report window, which is still waiting
    // for its answer to end.
    EXPECT_EQ(QApplication::activeModalWidget(), &z);
  });
  RunReportsOverTransfers();
  ASSERT_TRUE(firstIdle);
  ASSERT_FALSE(page.isEmpty());
  // Runs of white space are reduced to one space, so line breaks and indents in the HTML do not
  // matter to the search.
  const QString read = Python(U(R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
print(' '.join(' '.join(doc.find('.//body').itertext()).split()))
)"),
                              root.filePath("zestaw.htm"));
  EXPECT_TRUE(read.contains(U("SUMARYCZNIE"))) << read.toStdString();
  // The amounts are 2000000 / 10000 = 200,00, then 80,00, and the total 200 + 200 + 80 = 480,00.
  for (const char *text : {"Hurtownia Zieleń", "Bank Ślązak", "Kowalski Jan", "200,00", "80,00", "480,00"})
    EXPECT_TRUE(read.contains(U(text))) << text << "\n" << read.toStdString();
}

TEST_F(ReportWindow, TheContractorsHaveTheirOwnSet) {
  ScriptedUser user;
  int listed = -1, insertItems = -1, afterCancel = -1;
  bool blank = false;
  QStringList labels;
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    listed = t.recordCount();
    int items = 0;
    for (QAction *a : z.InsertMenu->actions())
      items += a->isSeparator() || !a->text().isEmpty() ? 1 : 0;
    insertItems = items;
    // "Inne": a blank definition; cancelled, nothing changes.
    z.InsertMenuChosen(U("Inne"));
    // Read before the cancel: the row must be pending and, unlike one filled from a template,
    // without a name.
    blank = t.state() == DatasetState::Insert && t.fieldByName("Nazwa").asString().isEmpty();
    t.cancel();
    afterCancel = t.recordCount();
    ASSERT_TRUE(t.locate("Nazwa", U("Lista kontrahentów")));
    z.ShowResult();
    ASSERT_NE(z.Engine().Result(), nullptr);
    // Collects the labels shown to the user, not the field names: the field is "Skrot", the label
    // "Skrót".
    for (int i = 0; i < z.Engine().Result()->fieldCount(); ++i)
      labels << z.Engine().Result()->field(i).displayLabel();
  });
  Run({}, [&] {
    ZTable &k = KDM->KontrT;
    k.EnsureOpen();
    // Turned off so that post does not stop to ask for a confirmation.
    k.BeforePostConfirmation = false;
    k.insert();
    k.fieldByName("Skrot").setString(U("ŻÓŁW"));
    k.fieldByName("Dane").setString(U("Żółw i Syn"));
    k.post();
    PMainF->KontrahenciBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci);
    ASSERT_NE(list, nullptr);
    // The base class is enough here, as OpenReports needs only the print menu.
    auto *w = qobject_cast<TLForm *>(list->Widget());
    ASSERT_NE(w, nullptr);
    OpenReports(*w);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(insertItems, 3);
  EXPECT_TRUE(blank);
  EXPECT_EQ(afterCancel, 1);
  EXPECT_TRUE(labels.contains(U("Skrót"))) << labels.join(", ").toStdString();
}

// A report of payees apart only by a Polish letter or by case, ordered by the payee and numbered:
// the grid, the DBF export and the printout list them in the order of the Polish alphabet with
// "Lp." first, numbered 1, 2, 3 …
TEST_F(ReportWindow, PayeesInPolishOrderNumberedAlikeEverywhere) {
  ScriptedUser user;
  // The expected order. Letters with a mark follow their plain letter, so "Ąbel" stands after
  // "agrest" and "Źdźbło" before "Żak". Case decides only between equal words: "Adam" precedes
  // "adam", but "cel" precedes "Cezary", which plain character codes would turn round.
  const QStringList polish{U("Adam"),  U("adam"),   U("agrest"), U("Ąbel"),  U("ąkla"),
                           U("cel"),   U("Cezary"), U("Ćma"),    U("ćwiek"), U("zebra"),
                           U("Zenon"), U("Źdźbło"), U("źrebak"), U("Żak"),   U("żuk")};
  QStringList numbers;
  for (int i = 1; i <= polish.size(); ++i)
    numbers << QString::number(i);
  QStringList header, gridNumbers, gridPayees;
  QString page;
  const QString dbf = root.filePath("polskie.dbf");
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    z.InsertMenuChosen(U("Inne"));
    t.fieldByName("Nazwa").setString(U("Odbiorcy alfabetycznie"));
    t.fieldByName(U("Uporządkowanie 1")).setString(U("Nazwa odbiorcy"));
    // "Lp." is added last on purpose of the check below, which expects it as the first column all
    // the same.
    for (const char *label : {"Nazwa odbiorcy", "Kwota", "Lp."}) {
      // An exact match is needed, as the list can also hold names such as "Suma_Kwota".
      const auto items = z.DostepneKolumny->findItems(U(label), Qt::MatchExactly);
      ASSERT_FALSE(items.isEmpty()) << label;
      // AddColumn takes the current item of the list, so the item is selected first.
      z.DostepneKolumny->setCurrentItem(items.first());
      z.AddColumn();
    }
    t.post();
    z.ShowResult();
    const TGridModel *m = z.ZGrid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c)
      header << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The payee's column is found by its title, so its place among the columns does not matter;
    // the number is read from column 0, which the check of the header confirms.
    const int payee = int(header.indexOf(U("Nazwa odbiorcy")));
    ASSERT_GE(payee, 0) << qPrintable(header.join(", "));
    for (int r = 0; r < m->rowCount(); ++r) {
      gridNumbers << m->data(m->index(r, 0)).toString();
      gridPayees << m->data(m->index(r, payee)).toString();
    }
    z.ExportResult(0);
    z.SetActivePage(z.Lista);
    z.WydrukZestawienia->trigger();
    ASSERT_NE(BrowseF, nullptr);
    page = BrowseF->PageFile;
    QFile::copy(page, root.filePath("polskie.htm"));
    BrowseF->close();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TExportDbfF *>(w);
    ASSERT_NE(f, nullptr) << w->metaObject()->className();
    f->FilenameEdit->setText(dbf);
    f->StartBtn->click();
    f->close();
  });
  Run({}, [&] {
    Database &firm = FolderDatabase(Vars().FirmDir);
    const QString date = Vars().mainCurDate.toString(Qt::ISODate);
    // The names go in mixed: 7 and 15 have no common divisor, so (i * 7) % 15 gives 0, 7, 14, 6,
    // 13 … and takes each name once. A list with another number of names would need that checked
    // again. Date and amount are equal, so only the payee can order the rows.
    for (int i = 0; i < polish.size(); ++i)
      firm.exec(
          U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
            "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
            "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Wyeksportowany\") "
            "VALUES (0, 'P', ?, 10000, 'PLN', 'Faktura', 'Firma', '1020 1026 0000 1102 0012 3456', '45', "
            "?, '10901522', '0000 0000 5225 5177', '94', 0)"),
          {date, polish[(i * 7) % polish.size()]});
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    OpenReports(*w);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  ASSERT_FALSE(header.isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(header.first(), U("Lp.")) << qPrintable(header.join(", "));
  // The grid holds the rows on screen only.
  EXPECT_GE(gridNumbers.size(), 7);
  // The expected list is cut to the number of rows the grid holds; the export and the printout are
  // compared in full.
  EXPECT_EQ(gridNumbers, numbers.mid(0, gridNumbers.size()));
  EXPECT_EQ(gridPayees, polish.mid(0, gridPayees.size()));

  // The number is printed with %d, so a text in that column makes the script fail instead of
  // passing as a digit.
  const QString exported = Python(U(R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1250')
print(t.field_names[0])
for r in t:
    v = list(r.values())
    print('%d|%s' % (v[0], v[1]))
)"),
                                  dbf);
  // The first line is the field's name in the file, where "Lp." appears as "LP_".
  QStringList exportedRows{U("LP_")};
  for (int i = 0; i < polish.size(); ++i)
    exportedRows << numbers[i] + QLatin1Char('|') + polish[i];
  EXPECT_EQ(exported.split('\n'), exportedRows) << exported.toStdString();

  ASSERT_FALSE(page.isEmpty());
  // Takes the last table of the page and its rows with more than two cells and a non-empty first
  // one, which skips blank and summary lines of another shape. Hard spaces are made plain before
  // the comparison.
  const QString printed = Python(U(R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
table = doc.findall('.//table')[-1]
for tr in table.iter('tr'):
    texts = [' '.join(''.join(td.itertext()).replace('\xa0', ' ').split()) for td in tr.findall('td')]
    if len(texts) > 2 and texts[0]:
        print('|'.join(texts[:2]))
)"),
                                 root.filePath("polskie.htm"));
  // The titles are in ordinary cells, so their row passes the same filter and comes first.
  QStringList printedRows{U("Lp.|Nazwa odbiorcy")};
  for (int i = 0; i < polish.size(); ++i)
    printedRows << numbers[i] + QLatin1Char('|') + polish[i];
  EXPECT_EQ(printed.split('\n'), printedRows) << printed.toStdString();
}

// A new report defined as a bookkeeper does it after another report was shown: "Wiersz 1", the sum
// of "Kwota" added, "&Właściwości kolumn" before saving. The definition is posted and runs as
// itself; its columns are titled by the label and the sum's name; Esc gives the list back with its
// commands; a sum of years or ordinals is never offered.
TEST_F(ReportWindow, ANewDefinitionRunsAsItselfBeforeItIsSaved) {
  ScriptedUser user;
  QStringList available, active, titles, sums;
  bool posted = false, navigatorBack = false, insertBack = false;
  QWidget *pageAfterEsc = nullptr;
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    ASSERT_TRUE(t.locate("Nazwa", U("Przelewy z podziałem na odbiorców")));
    // Another report's result is shown first, so the new definition has an old result and old
    // columns that it must not take over.
    z.ShowResult();
    ASSERT_NE(z.Engine().Result(), nullptr);
    QTest::keyClick(z.ZGrid, Qt::Key_Escape);

    z.InsertMenuChosen(U("Inne"));
    t.fieldByName("Nazwa").setString(U("Kwoty odbiorców"));
    const int row = z.Group[0]->findText(U("Nazwa odbiorcy"));
    ASSERT_GE(row, 0);
    z.Group[0]->setCurrentIndex(row);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so the signal is sent by hand.
    emit z.Group[0]->activated(row);
    z.PageControl->setCurrentWidget(z.TabSheet1);
    for (int i = 0; i < z.DostepneKolumny->count(); ++i)
      available << z.DostepneKolumny->item(i)->text();
    const auto sum = z.DostepneKolumny->findItems(U("Suma_Kwota"), Qt::MatchExactly);
    ASSERT_FALSE(sum.isEmpty()) << qPrintable(available.join(", "));
    z.DostepneKolumny->setCurrentItem(sum.first());
    z.DodajBtn->click();
    for (int i = 0; i < z.AktywneKolumny->count(); ++i)
      active << z.AktywneKolumny->item(i)->text();
    // Pressed while the new row is still unsaved; the checks below expect it to be posted and run
    // by this click.
    z.WlasciwosciBtn->click();
    // Both are needed: Browse alone would also follow from a cancelled row, so the name is looked
    // up in the table.
    posted = t.state() == DatasetState::Browse && !Stored("Nazwa", "Kwoty odbiorców").isEmpty();
    const TGridModel *m = z.ZGrid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c)
      titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Without a result sums stays empty and the comparison after the run fails, rather than the
    // test crashing here.
    if (z.Engine().Result())
      sums = ResultRows(*z.Engine().Result());
    QTest::keyClick(z.ZGrid, Qt::Key_Escape);
    pageAfterEsc = z.ActivePage();
    navigatorBack = z.Navigator->isEnabled();
    insertBack = z.Navigator->button(nbxInsert)->isEnabled();
  });
  RunReportsOverTransfers();
  ASSERT_TRUE(firstIdle);
  EXPECT_FALSE(available.contains(U("Suma_Lp"))) << qPrintable(available.join(", "));
  EXPECT_FALSE(available.contains(U("Suma_Rok"))) << qPrintable(available.join(", "));
  // Only the sum was added with the button; the payee is there because it was chosen as the group.
  EXPECT_EQ(active, (QStringList{U("Nazwa odbiorcy"), U("Suma_Kwota")}))
      << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(posted) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(titles, (QStringList{U("Nazwa odbiorcy"), U("Suma Kwota")}));
  EXPECT_EQ(sums,
            (QStringList{U("Bank Ślązak=2000000"), U("Hurtownia Zieleń=2000000"), U("Kowalski Jan=800000")}));
  EXPECT_NE(pageAfterEsc, nullptr);
  EXPECT_TRUE(navigatorBack);
  EXPECT_TRUE(insertBack);
}

} // namespace

namespace {

// Enter on the list prints the current report, as a double click does; the record page stays shut.
TEST_F(ReportWindow, EnterOnTheListPrintsTheCurrentReport) {
  ScriptedUser user;
  bool previewed = false, stayedOnList = false, browsing = false;
  QString page;
  AnswerReports([&](TZestawF &z) {
    ZTable &t = z.Engine().Definitions();
    ASSERT_TRUE(t.locate("Nazwa", U("Odbiorcy sumarycznie")));
    z.SetActivePage(z.Lista);
    z.activateWindow();
    // The wait comes before the focus is set, since a widget gets the keyboard focus only in an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&z, dz::test::kPatienceMs));
    z.LGrid->setFocus();
    QTest::keyClick(z.LGrid, Qt::Key_Return);
    // The null check goes first. The preview must be visible and also the top modal window, as it
    // is when opened by the command.
    previewed = BrowseF != nullptr && BrowseF->isVisible() && QApplication::activeModalWidget() == BrowseF;
    if (BrowseF != nullptr) {
      page = BrowseF->PageFile;
      QFile::copy(page, root.filePath("enter.htm"));
      BrowseF->close();
    }
    stayedOnList = z.ActivePage() == z.Lista;
    // An Enter that opened the record for editing would leave another state here.
    browsing = t.state() == DatasetState::Browse;
  });
  RunReportsOverTransfers();
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(stayedOnList);
  EXPECT_TRUE(browsing);
  QFile f(root.filePath("enter.htm"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The name is plain ASCII, so it can be sought in the raw bytes without knowing the page's
  // encoding.
  EXPECT_TRUE(f.readAll().contains("Kowalski Jan"));
}

} // namespace
