// A list printout on paper: the page of an eleven-column list, laid out as the register's grid gave
// its widths (wider than the paper either way), printed from the preview to "Plik PDF" in portrait
// and in landscape; pdftotext must find every column title and every cell on the paper, numbers
// and single words in one piece, and no text below the readable size.
#include "documents/ui/browse_window.h"
#include "documents/ui/print_dialog.h"
#include "foundation/money.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/pdf_protection.h"
#include "platform/printers.h"
#include "printing/pdf_printing.h"
#include "printing/sample_pages.h"
#include "reports/zest_html.h"
#include "support/cups_test_server.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace dz::test {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

struct Row {
  int lp;
  QDate date;
  const char *payee, *bank, *account;
  qint64 amount; // in ten-thousandths
  const char *title, *kind, *currency, *payer, *note;
};

const Row kRows[] = {
    {1, QDate(2026, 12, 14), "Przedsiębiorstwo Handlowe Żuraw", "10501445",
     "19 1050 1445 0000 9999 0000 1234", 12345600, "Faktura FV/2026/12/0045", "Podatki", "PLN",
     "Firma Wzorcowa", "pilne"},
    {2, QDate(2026, 12, 15), "Kowalski", "10901522", "94109015220000000052255177", 987654321000,
     "Czynsz grudzień", "Zwykły", "PLN", "Firma Wzorcowa", "co miesiąc"},
};

class ListPaperTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ResetProgramVars();
    ResetCurrentPrinter();
    for (const char *folder : {"BIN", "work", "db"})
      ASSERT_TRUE(QDir(dir.path()).mkpath(u(folder)));
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath(u("work"));
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);

    db = std::make_unique<Database>(dir.filePath(u("db")));
    TableDef def;
    def.name = u("PRZELEWY.DB");
    def.fields = {{u("Lp."), FieldType::Long},           {u("Data"), FieldType::Date},
                  {u("Odbiorca"), FieldType::Alpha, 60}, {u("NrBanku"), FieldType::Alpha, 15},
                  {u("Rachunek"), FieldType::Alpha, 40}, {u("Kwota"), FieldType::Money},
                  {u("Tytul"), FieldType::Alpha, 60},    {u("Rodzaj"), FieldType::Alpha, 10},
                  {u("Waluta"), FieldType::Alpha, 3},    {u("Zleceniodawca"), FieldType::Alpha, 40},
                  {u("Uwagi"), FieldType::Alpha, 40}};
    db->createTable(def);
    table = std::make_unique<Dataset>(db.get());
    table->setTableName(def.name);
    table->open();
    for (const Row &r : kRows) {
      table->append();
      table->fieldByName(u("Lp.")).setValue(r.lp);
      table->fieldByName(u("Data")).setValue(r.date);
      table->fieldByName(u("Odbiorca")).setValue(u(r.payee));
      table->fieldByName(u("NrBanku")).setValue(u(r.bank));
      table->fieldByName(u("Rachunek")).setValue(u(r.account));
      table->fieldByName(u("Kwota")).setValue(r.amount);
      table->fieldByName(u("Tytul")).setValue(u(r.title));
      table->fieldByName(u("Rodzaj")).setValue(u(r.kind));
      table->fieldByName(u("Waluta")).setValue(u(r.currency));
      table->fieldByName(u("Zleceniodawca")).setValue(u(r.payer));
      table->fieldByName(u("Uwagi")).setValue(u(r.note));
      table->post();
    }
    // The grid's widths (pixels): 1270 in all, more than a landscape page holds.
    columns = {{u("Lp."), u("Lp."), 1, 30},
               {u("Data"), u("Data"), 2, 80},
               {u("Odbiorca"), u("Nazwa odbiorcy"), 0, 200},
               {u("NrBanku"), u("Nr banku"), 0, 70},
               {u("Rachunek"), u("Rachunek odbiorcy"), 0, 220},
               {u("Kwota"), u("Kwota"), 1, 90},
               {u("Tytul"), u("Tytułem"), 0, 200},
               {u("Rodzaj"), u("Rodzaj"), 0, 60},
               {u("Waluta"), u("Waluta"), 2, 50},
               {u("Zleceniodawca"), u("Zleceniodawca"), 0, 150},
               {u("Uwagi"), u("Uwagi"), 0, 120}};
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }

  // The list printed from the preview to "Plik PDF".
  void Print(bool portrait) {
    TBrowseF preview(&settings);
    TZestHTML().ShowList(761, *table, columns, {u("Przelewy")}, true, portrait, preview,
                         [&] { preview.Page().Current().orientation = portrait ? 0 : 1; });
    ProgramPdfPrinting().SetAsker(&asker);
    asker.answers = {pdf()};
    preview.ShowPrintDialog = [](TStronyF &d) {
      return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    preview.DrukujClick();
    preview.hide();
  }
  QString pdf() const { return dir.filePath(u("lista.pdf")); }

  QTemporaryDir dir;
  Settings settings;
  ScriptedPdfFileAsker asker;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> table;
  std::vector<ListColumn> columns;
};

// The words of `text` one after the other on one line of one page (a no-break space may join them
// into one word).
bool OnOneLine(const std::vector<PdfWord> &words, const QString &text) {
  if (std::any_of(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == text; }))
    return true;
  const QStringList tokens =
      QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const PdfWord &first : words) {
    if (first.text != tokens[0])
      continue;
    const PdfWord *last = &first;
    for (qsizetype t = 1; t < tokens.size() && last != nullptr; ++t) {
      const PdfWord *next = nullptr;
      for (const PdfWord &w : words)
        if (w.page == last->page && w.text == tokens[t] &&
            std::abs(w.boxMm.top() - last->boxMm.top()) < 0.5 && w.boxMm.left() > last->boxMm.right() - 0.1 &&
            w.boxMm.left() < last->boxMm.right() + 3) {
          next = &w;
          break;
        }
      last = next;
    }
    if (last != nullptr)
      return true;
  }
  return false;
}

bool HasWord(const std::vector<PdfWord> &words, const QString &word) {
  return std::any_of(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == word; });
}

TEST_F(ListPaperTest, EveryColumnReachesThePaperInBothOrientations) {
  for (const bool portrait : {true, false}) {
    SCOPED_TRACE(portrait ? "pionowa" : "pozioma");
    Print(portrait);
    const std::vector<PdfWord> words = PdfWords(pdf());
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(IsEncryptedPdf(pdf()));
    QString all;
    for (const PdfWord &w : words)
      all += w.text + QLatin1Char(' ');

    // Every title on the paper; a title may wrap between its words, never inside one.
    for (const ListColumn &c : columns)
      for (const QString &word : c.caption.split(QLatin1Char(' ')))
        EXPECT_TRUE(HasWord(words, word)) << c.caption.toStdString() << "\n" << all.toStdString();
    // Every cell; numbers in one piece on one line, words whole.
    for (const Row &r : kRows) {
      const QStringList numbers = {QString::number(r.lp), r.date.toString(u("dd-MM-yyyy")), u(r.bank),
                                   u(r.account), TZestHTML::FormatAmount(Money::FromUnits(r.amount), 2)};
      for (const QString &n : numbers)
        EXPECT_TRUE(OnOneLine(words, n)) << n.toStdString() << "\n" << all.toStdString();
      for (const char *text : {r.payee, r.title, r.kind, r.currency, r.payer, r.note})
        for (const QString &word : u(text).split(QLatin1Char(' ')))
          EXPECT_TRUE(HasWord(words, word)) << word.toStdString() << "\n" << all.toStdString();
    }

    // All of it inside the paper's printable width, none of it below the readable size.
    const double paperWidth = portrait ? 210 : 297;
    for (const PdfWord &w : words) {
      EXPECT_LE(w.boxMm.right(), paperWidth - 10 + 0.5) << w.text.toStdString();
      EXPECT_GE(w.boxMm.height(), 6 * 25.4 / 72 * 0.9) << w.text.toStdString();
    }
  }
}

} // namespace
} // namespace dz::test
