// The list window's sum bar and print menu, offscreen: Ctrl+Enter shows and hides the totals, the
// frames stay under their columns through a sideways scroll and a column move, Shift+Down hides
// the bar; F2 opens the print menu with the own documents of the window's data kind, "Okno"
// prints the window's image into a PDF file, the import and export items follow the user and the
// right "NA_EI".
#include "foundation/ztable_fixture.h"

#include "foundation/codepage.h"
#include "foundation/folder_databases.h"
#include "lists/list_hooks.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"
#include "lists/ui/lprform.h"
#include "lists/ui/sum_box.h"
#include "platform/db_catalog.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "support/file_helpers.h"
#include "support/window_checks.h"

#include "support/patience.h"
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

const QString kTable = QStringLiteral("Sumy.DB");

TableDef SumsTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 30, false},
              {QStringLiteral("Liczba"), FieldType::Long, 0, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Ulamek"), FieldType::Number, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

class SumsF : public TLForm {
public:
  explicit SumsF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("SumsF"));
    setWindowTitle(QStringLiteral("SUMY"));
    IniSection = QStringLiteral("Sumy");
    SetGridColumns({{QStringLiteral("Lp"), QStringLiteral("Lp"), 5},
                    {QStringLiteral("Nazwa"), {}, 30},
                    {QStringLiteral("Liczba"), {}, 12},
                    {QStringLiteral("Kwota"), {}, 16},
                    {QStringLiteral("Ulamek"), {}, 12}});
  }
  ZTable *table;
  int beforeSum = 0, afterSum = 0;
  void BeforeSum() override { ++beforeSum; }
  void AfterSum() override { ++afterSum; }

protected:
  void BeforeShow() override { SetTable(table); }
};

class ListSumsPrintTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    Database &db = FolderDatabase(Folder("DANE.1"));
    db.createTable(SumsTable());
    const struct {
      const char *name;
      int liczba;
      qint64 kwota;
      double ulamek;
    } rows[] = {{"Alfa", 10, 11000, 1.1}, {"Beta", 20, 22000, 2.2}, {"Gamma", -3, 33000, 3.3}};
    for (const auto &r : rows)
      db.exec(QStringLiteral("INSERT INTO \"Sumy.DB\" (\"@P\", \"Nazwa\", \"Liczba\", \"Kwota\", \"Ulamek\") "
                             "VALUES (0, ?, ?, ?, ?)"),
              {QString::fromUtf8(r.name), r.liczba, r.kwota, r.ulamek});
    t.setName(QStringLiteral("SumyT"));
    t.setTableName(kTable);
    t.SetOutTableName(QStringLiteral("Sumy"));
  }
  void TearDown() override {
    ListHooks() = {};
    PrintHooks() = {};
    ResetCurrentPrinter();
    t.close();
    QLocale::setDefault(QLocale::c());
    ZTableTest::TearDown();
  }
  void Show(SumsF &w) {
    w.resize(320, 260);
    w.ShowModeless();
    ASSERT_TRUE(t.isOpen());
  }
  void PutDocuments(const QString &text) {
    Put(QDir(Folder("BIN")).filePath(QStringLiteral("Dokument.ini")), ToCp1250(text));
  }
  static QStringList Captions(QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
      out << a->text();
    return out;
  }

  ScriptedUser user;
  ZTable t;
};

// Each total's frame starts where its column's cells start and is as wide.
void ExpectFramesUnderColumns(SumsF &w) {
  ASSERT_NE(w.SumeBox, nullptr);
  for (int c = 0; c < w.LGrid->model()->columnCount(); ++c) {
    SCOPED_TRACE(testing::Message() << "column " << c);
    const int cellLeft = w.LGrid->viewport()->mapTo(&w, QPoint(w.LGrid->columnViewportPosition(c), 0)).x();
    const QRect frame = w.SumeBox->frameRect(c);
    EXPECT_EQ(w.SumeBox->mapTo(&w, frame.topLeft()).x(), cellLeft);
    EXPECT_EQ(frame.width(), w.LGrid->columnWidth(c));
  }
}

TEST_F(ListSumsPrintTest, CtrlEnterShowsTheTotalsUnderTheirColumns) {
  SumsF w(&t);
  Show(w);
  QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w.SumsShown);
  EXPECT_TRUE(w.SumePanel->isVisible());
  EXPECT_TRUE(w.ToolButtons[SumeBtn]->isDown());
  EXPECT_EQ(w.beforeSum, 1);
  EXPECT_EQ(w.afterSum, 1);
  EXPECT_EQ(w.SumeBox->texts(), (QStringList{"3", "", "27", "6,60", "6,6"}));
  QApplication::processEvents();
  ExpectFramesUnderColumns(w);

  QScrollBar *sideways = w.LGrid->horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0) << "the columns are wider than the window";
  sideways->setValue(sideways->maximum());
  ExpectFramesUnderColumns(w);
  w.LGrid->horizontalHeader()->moveSection(0, 3);
  w.LGrid->setColumnWidth(3, 150);
  ExpectFramesUnderColumns(w);
  w.resize(700, 260);
  QApplication::processEvents();
  ExpectFramesUnderColumns(w);

  QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(w.SumsShown);
  EXPECT_FALSE(w.SumePanel->isVisible());
  EXPECT_FALSE(w.ToolButtons[SumeBtn]->isDown());
  EXPECT_EQ(w.beforeSum, 1) << "hiding adds nothing up";

  // Shift+Down toggles the row's highlight: the totals no longer hold.
  QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w.SumsShown);
  QTest::keyClick(w.LGrid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FALSE(w.SumsShown);
  EXPECT_FALSE(w.SumePanel->isVisible());
  // The first row is now highlighted: only it counts. The first column was moved to the fourth
  // place above, and a moved header section moves the grid's column with it.
  QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(w.SumeBox->texts(), (QStringList{"", "10", "1,10", "1", "1,1"}));
  w.close();
}

// A total wider than its column is never shown cut unseen: it is drawn marked, within its frame,
// and the tooltip over it holds the whole figure; widened, the column shows it whole.
TEST_F(ListSumsPrintTest, ATotalWiderThanItsColumnIsMarkedAndWholeOnHover) {
  SumsF w(&t);
  Show(w);
  w.LGrid->setColumnWidth(1, 40);
  w.LGrid->setColumnWidth(3, 20);
  QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w.SumsShown);
  QApplication::processEvents();
  TSumBox *box = w.SumeBox;
  const QString whole = box->texts().value(3);
  ASSERT_EQ(whole, QStringLiteral("6,60"));
  const QRect frame = box->frameRect(3);
  ASSERT_TRUE(box->cellsArea().contains(frame.center()));
  ASSERT_GT(box->fontMetrics().horizontalAdvance(whole), box->textRect(3).width()) << "the case needs a cut";
  const QString shown = box->shownText(3);
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), box->textRect(3).width());
  EXPECT_EQ(box->toolTipAt(frame.center()), whole);
  QHelpEvent hover(QEvent::ToolTip, frame.center(), box->mapToGlobal(frame.center()));
  QApplication::sendEvent(box, &hover);
  EXPECT_EQ(QToolTip::text(), whole);
  // A total that fits is drawn whole and needs no tooltip.
  EXPECT_EQ(box->shownText(2), box->texts().value(2));
  EXPECT_EQ(box->toolTipAt(box->frameRect(2).center()), QString());

  w.LGrid->setColumnWidth(3, 150);
  QApplication::processEvents();
  EXPECT_EQ(box->shownText(3), whole);
  EXPECT_EQ(box->toolTipAt(box->frameRect(3).center()), QString());
  w.close();
}

// Totals shown never outlive the rows they add up: a delete, a bulk change done detached from the
// window, and rows another program added (seen at a refresh) take the bar away; moving through the
// rows keeps it.
TEST_F(ListSumsPrintTest, TheTotalsGoWhenTheRowsChange) {
  SumsF w(&t);
  Show(w);
  t.BeforeDeleteConfirmation = false;
  auto sums = [&w] {
    QTest::keyClick(w.LGrid, Qt::Key_Return, Qt::ControlModifier);
    return w.SumsShown ? w.SumeBox->texts().value(3) : QStringLiteral("ukryte");
  };
  ASSERT_EQ(sums(), "6,60");
  QTest::keyClick(w.LGrid, Qt::Key_Down);
  EXPECT_TRUE(w.SumsShown);

  t.first();
  t.remove();
  EXPECT_FALSE(w.SumsShown);
  EXPECT_FALSE(w.SumePanel->isVisible());
  ASSERT_EQ(sums(), "5,50");

  {
    ZTable::DisableGuard detached(t, 1);
    for (t.first(); !t.eof(); t.next()) {
      t.edit();
      t.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(10000);
      t.post();
    }
  }
  EXPECT_FALSE(w.SumsShown);
  ASSERT_EQ(sums(), "2,00");

  FolderDatabase(Folder("DANE.1"))
      .exec(QStringLiteral(
          "INSERT INTO \"Sumy.DB\" (\"@P\", \"Nazwa\", \"Kwota\") VALUES (0, 'Delta', 70000)"));
  w.RefreshTable();
  EXPECT_FALSE(w.SumsShown);
  EXPECT_EQ(sums(), "9,00");
  w.close();
}

TEST_F(ListSumsPrintTest, F2OpensThePrintMenuWithTheWindowsOwnDocuments) {
  PutDocuments(QStringLiteral("[WJakichOknach]\r\n"
                              "899=;PRZ;KON;\r\n"
                              "905=;PRZ;\r\n"
                              "906=;KON;PRZ;\r\n"
                              "910=;PRZ;\r\n"
                              "920=;PRZ;\r\n"
                              "[NazwyDokumentów]\r\n"
                              "899=Ostatni programu\r\n"
                              "905=Wezwanie\r\n"
                              "906=Nota\r\n"
                              "920=Umowa\r\n"
                              "910=Umowa\r\n"));
  SumsF w(&t);
  w.DataKind = 8;
  Show(w);
  QTest::keyClick(w.LGrid, Qt::Key_F2);
  ASSERT_TRUE(w.PrintMenu->isVisible());
  EXPECT_TRUE(w.ToolButtons[PrnBtn]->isDown());
  EXPECT_TRUE(w.miDokumenty->menuAction()->isVisible());
  EXPECT_EQ(Captions(w.miDokumenty), (QStringList{"Wezwanie", "Nota", "Umowa", "Umowa"}));
  EXPECT_FALSE(w.miDokumenty->actions().front()->isEnabled()) << "nothing renders documents yet";
  EXPECT_FALSE(w.miZestawieniaL->isVisible());
  EXPECT_FALSE(w.miListaHTML->isEnabled());
  EXPECT_TRUE(w.miPrintOkno->isEnabled());
  // "Okno" and "Lista" with their Alt letters, each once in "Systemowe".
  ASSERT_NE(w.miSystemowe->menu(), nullptr);
  EXPECT_EQ(MenuKeyFaults(w.miSystemowe->menu()->actions(), QStringLiteral("Systemowe")), QStringList());
  w.PrintMenu->hide();
  EXPECT_FALSE(w.ToolButtons[PrnBtn]->isDown());

  // Of two documents of one name the first key of "NazwyDokumentów" is the one clicked.
  std::vector<int> shown;
  PrintHooks().showOwnDocument = [&](int number, TLForm &) { shown.push_back(number); };
  w.PrintMenuPopup();
  ASSERT_TRUE(w.miDokumenty->actions().back()->isEnabled());
  w.miDokumenty->actions().back()->trigger();
  w.miDokumenty->actions()[2]->trigger();
  w.miDokumenty->actions().front()->trigger();
  EXPECT_EQ(shown, (std::vector<int>{920, 920, 905}));
  EXPECT_EQ(w.OwnDocumentNumber(QStringLiteral("&Umowa")), 920);
  EXPECT_EQ(w.OwnDocumentNumber(QStringLiteral("Ostatni programu")), std::nullopt);

  // A render failure is reported with its reason.
  PrintHooks().showOwnDocument = [](int, TLForm &) { throw Error(QStringLiteral("Brak szablonu")); };
  w.miDokumenty->actions().front()->trigger();
  EXPECT_EQ(user.texts().value(0), QStringLiteral("Błąd wydruku dokumentu.\rBrak szablonu"));

  // With the template menus installed each item is prepared for its own number and prints it, so
  // of two documents of one name each prints itself.
  std::vector<int> prepared;
  PrintHooks().fillTemplateMenu = [&](QAction *item, int number, std::function<void()> print) {
    prepared.push_back(number);
    QObject::connect(item, &QAction::triggered, item, print);
  };
  PrintHooks().showOwnDocument = [&](int number, TLForm &) { shown.push_back(number); };
  shown.clear();
  w.PrintMenuPopup();
  EXPECT_EQ(prepared, (std::vector<int>{905, 906, 910, 920}));
  w.miDokumenty->actions()[2]->trigger();
  w.miDokumenty->actions()[3]->trigger();
  EXPECT_EQ(shown, (std::vector<int>{910, 920}));
  PrintHooks().fillTemplateMenu = nullptr;

  // The contractors' code, and a window without documents.
  w.DataKind = 37;
  w.PrintMenuPopup();
  EXPECT_EQ(Captions(w.miDokumenty), QStringList{"Nota"});
  w.DataKind = 0;
  w.PrintMenuPopup();
  EXPECT_FALSE(w.miDokumenty->menuAction()->isVisible());
  w.close();
}

QString PdfInfo(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  p.waitForFinished(dz::test::kPatienceMs);
  return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

TEST_F(ListSumsPrintTest, WindowImagePrintsAfterTheQuestion) {
  const QStringList printers = AvailablePrinters();
  SetCurrentPrinter(printers, int(printers.indexOf(PdfPrinterName())));
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("okno.pdf"));
  QStringList calls;
  PrintHooks().beginPdfPrinting = [&](int index, const QString &name) {
    calls << QStringLiteral("begin %1 %2").arg(index).arg(name);
    return pdf;
  };
  PrintHooks().endPdfPrinting = [&](int index, bool printed) {
    calls << QStringLiteral("end %1%2").arg(index).arg(printed ? QString() : QStringLiteral(" nieudany"));
  };
  const int pdfIndex = int(printers.indexOf(PdfPrinterName()));
  SumsF w(&t);
  Show(w);

  user.Answer(IdNo, QStringLiteral("Zostanie wydrukowane okno SUMY na domyślnej drukarce. Kontynuować?"));
  w.miPrintOkno->trigger();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(QFile::exists(pdf));

  user.Answer(IdYes);
  w.miPrintOkno->trigger();
  EXPECT_EQ(calls, (QStringList{QStringLiteral("begin %1 SUMY").arg(pdfIndex),
                                QStringLiteral("end %1").arg(pdfIndex)}));
  EXPECT_TRUE(PdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
      << PdfInfo(pdf).toStdString();

  // No file to write: the failure is told and the hook still ends.
  calls.clear();
  user.Clear();
  PrintHooks().beginPdfPrinting = [&](int, const QString &) {
    calls << QStringLiteral("begin");
    return QString();
  };
  user.Answer(IdYes);
  w.miPrintOkno->trigger();
  EXPECT_EQ(calls, (QStringList{QStringLiteral("begin"), QStringLiteral("end %1 nieudany").arg(pdfIndex)}));
  EXPECT_EQ(user.texts().value(1), QStringLiteral("Błąd drukowania"));
  w.close();
}

TEST_F(ListSumsPrintTest, ImportAndExportFollowTheUserAndTheRight) {
  bool right = false;
  ListHooks().groupRight = [&](const QString &column) { return column == QLatin1String("NA_EI") && right; };
  int exports = 0;
  PrintHooks().exportDbf = [&](TLForm &) { ++exports; };
  for (int userNo : {1, 2}) {
    for (bool withRight : {false, true}) {
      SCOPED_TRACE(testing::Message() << "user " << userNo << " right " << withRight);
      SetCurrentUserNo(userNo);
      right = withRight;
      SumsF w(&t);
      Show(w);
      w.RunAction(ListAction::GridMenu, 0);
      EXPECT_EQ(w.miImport->isVisible(), userNo == 1);
      // A hidden item is never enabled.
      EXPECT_EQ(w.miImport->isEnabled(), withRight && userNo == 1);
      EXPECT_EQ(w.miEksport->isEnabled(), withRight);
      EXPECT_TRUE(w.ExportDbfItem->isEnabled()) << "its hook is there";
      EXPECT_FALSE(w.formatHTML1->isEnabled());
      EXPECT_FALSE(w.FormatDBF1->isEnabled());
      w.GridPopupMenu->hide();
      exports = 0;
      QTest::keyClick(w.LGrid, Qt::Key_F6, Qt::ControlModifier);
      EXPECT_EQ(exports, withRight ? 1 : 0);
      w.close();
    }
  }
}

TEST_F(ListSumsPrintTest, RecordPageWindowsOfferTheirReportsFirst) {
  TLPRForm w;
  const QList<QAction *> items = w.PrintMenu->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&Zestawienia"));
  // Every entry of the menu has an Alt letter of its own.
  QStringList letters;
  qsizetype entries = 0;
  for (QAction *a : items) {
    if (a->isSeparator() || a->objectName() == QLatin1String("miZestawieniaL"))
      continue;
    const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
    ASSERT_GE(amp, 0) << a->text().toStdString();
    letters << a->text().mid(amp + 1, 1).toUpper();
    ++entries;
  }
  letters.removeDuplicates();
  EXPECT_EQ(letters.size(), entries) << letters.join(',').toStdString();
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_FALSE(w.miZestawieniaL->isVisible()) << "the list window's own stays hidden";
  int opened = 0;
  PrintHooks().showReports = [&](TLForm &window) { opened += &window == &w; };
  emit w.PrintMenu->aboutToShow();
  ASSERT_TRUE(items[0]->isEnabled());
  items[0]->trigger();
  EXPECT_EQ(opened, 1);
}

} // namespace
