// The collective order: sheets, counts in the sentence, amount lines and totals per sheet as display
// lists; the run over a fixture firm's transfers (which rows count, the error when none does) with
// the table's filter, window link and row back after success and failure; and the form through the
// print dialog to "Plik PDF".
#include "data/przdm_fixture.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/collective_order.h"
#include "printing/pdf_printing.h"
#include "printing/print_range.h"
#include "printing/ui/list_printout_forms.h"
#include "printing/ui/print_range_dialog.h"
#include "sample_pages.h"
#include "support/cups_test_server.h"
#include "support/fixed_printer_margins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace dz::test {
namespace {

// Kept for a look when DZ_TEST_SHOTS names a folder.
void Keep(const QString &pdf) {
  const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
  if (!folder.isEmpty())
    QFile::copy(pdf, QDir(folder).filePath(QFileInfo(pdf).fileName()));
}

// What a sheet shows on each half: counts (11 pt bold), amount lines (9 pt), totals (12 pt bold),
// and whether the letters, titles and dates are there.
struct SheetFacts {
  QStringList counts, amounts, totals;
  int dates = 0;
  bool halves = false;
};

SheetFacts FactsOf(const Page &page, const QString &date) {
  SheetFacts f;
  QStringList texts;
  for (const PageItem &item : page.items) {
    const auto *t = std::get_if<TextItem>(&item);
    if (!t)
      continue;
    texts << t->text;
    if (t->style.font.pointSize == 11 && t->style.font.bold && t->style.hAlign == HAlign::Right)
      f.counts << t->text;
    else if (t->style.font.pointSize == 9 && t->style.hAlign == HAlign::Right)
      f.amounts << t->text;
    else if (t->style.font.pointSize == 12 && t->style.font.bold && t->text.endsWith(QStringLiteral(" zł")))
      f.totals << t->text;
    if (t->text == date)
      ++f.dates;
  }
  f.halves = texts.contains(QStringLiteral("A")) && texts.contains(QStringLiteral("D")) &&
             texts.contains(QStringLiteral("ZBIORCZE POLECENIE PRZELEWÓW z dnia:")) &&
             texts.contains(QStringLiteral("KOPIA ZBIORCZEGO POLECENIA PRZELEWÓW z dnia:"));
  return f;
}

QStringList Twice(std::initializer_list<const char *> texts) {
  QStringList out;
  for (const char *t : texts)
    out << QString::fromUtf8(t) << QString::fromUtf8(t);
  return out;
}

// Sheets of perSheet positions: the count of each sheet in its sentence, its own amount lines and
// total (summed to the grosz as each amount is added), both halves, dates only with "z datą".
TEST(CollectiveLayout, SheetsCountsAndTotals) {
  auto items = [](std::initializer_list<int64_t> units) {
    std::vector<CollectiveItem> out;
    for (int64_t u : units) {
      const Money m = Money::FromUnits(u);
      out.push_back({m, m.Format(2, QLatin1Char(','), QLatin1Char(' '))});
    }
    return out;
  };
  struct Case {
    const char *what;
    std::vector<CollectiveItem> items;
    int perSheet;
    bool withDate;
    std::vector<SheetFacts> sheets;
  };
  const Case cases[] = {
      {"5 by 2",
       items({10000, 20000, 30000, 40000, 50000}),
       2,
       true,
       {{Twice({"2"}), Twice({"1,00", "2,00"}), Twice({"3,00 zł"}), 2, true},
        {Twice({"2"}), Twice({"3,00", "4,00"}), Twice({"7,00 zł"}), 2, true},
        {Twice({"1"}), Twice({"5,00"}), Twice({"5,00 zł"}), 2, true}}},
      {"2 by 99 without dates",
       items({12345600, 10000}),
       99,
       false,
       {{Twice({"2"}), Twice({"1 234,56", "1,00"}), Twice({"1 235,56 zł"}), 0, true}}},
      {"half grosze rounded at each step",
       items({50, 50}),
       99,
       true,
       {{Twice({"2"}), Twice({"0,01", "0,01"}), Twice({"0,02 zł"}), 2, true}}},
  };
  for (const Case &c : cases) {
    CollectiveOrder order;
    order.date = QDate(2011, 3, 15);
    order.withDate = c.withDate;
    order.accountText = QStringLiteral("94 1090 1522");
    order.perSheet = c.perSheet;
    const PageDocument doc = ComposeCollective(order, c.items);
    ASSERT_EQ(doc.pages.size(), c.sheets.size()) << c.what;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      const SheetFacts f = FactsOf(doc.pages[i], QStringLiteral("15-03-2011"));
      EXPECT_EQ(f.counts, c.sheets[i].counts) << c.what << " sheet " << i;
      EXPECT_EQ(f.amounts, c.sheets[i].amounts) << c.what << " sheet " << i;
      EXPECT_EQ(f.totals, c.sheets[i].totals) << c.what << " sheet " << i;
      EXPECT_EQ(f.dates, c.sheets[i].dates) << c.what << " sheet " << i;
      EXPECT_TRUE(f.halves) << c.what << " sheet " << i;
    }
  }
  EXPECT_EQ(FormatCurrency(Money::FromGrosze(123456780)), QStringLiteral("1 234 567,80 zł"));
}

// Both halves of a sheet carry the same content at the same offsets, the copy 95 mm further right:
// the copy's longer title wraps, and the bank's half keeps its date where the copy has it.
TEST(CollectiveLayout, BothHalvesAlike) {
  CollectiveOrder order;
  order.date = QDate(2011, 3, 15);
  order.withDate = true;
  order.accountText = QStringLiteral("94 1090 1522 0000 0000 5225 5177");
  order.perSheet = 99;
  const Money m = Money::FromGrosze(123456);
  const PageDocument doc = ComposeCollective(order, {{m, QStringLiteral("1 234,56")}});
  ASSERT_EQ(doc.pages.size(), 1u);
  std::vector<const TextItem *> bank, copy;
  for (const PageItem &item : doc.pages[0].items)
    if (const auto *t = std::get_if<TextItem>(&item))
      (t->box.left() < 10 + 95 ? bank : copy).push_back(t); // the left margin, then the bank's half
  ASSERT_EQ(bank.size(), copy.size());
  const QMap<QString, QString> ownText = {{QStringLiteral("A"), QStringLiteral("D")},
                                          {QStringLiteral("ZBIORCZE POLECENIE PRZELEWÓW z dnia:"),
                                           QStringLiteral("KOPIA ZBIORCZEGO POLECENIA PRZELEWÓW z dnia:")}};
  int dates = 0;
  for (size_t i = 0; i < bank.size(); ++i) {
    const TextItem &a = *bank[i], &d = *copy[i];
    EXPECT_EQ(ownText.value(a.text, a.text), d.text);
    EXPECT_NEAR(d.box.top(), a.box.top(), 1e-6) << a.text.toStdString();
    EXPECT_NEAR(d.box.left() - a.box.left(), 95, 1e-6) << a.text.toStdString();
    EXPECT_NEAR(d.box.height(), a.box.height(), 1e-6) << a.text.toStdString();
    dates += a.text == QStringLiteral("15-03-2011") ? 1 : 0;
  }
  EXPECT_EQ(dates, 1);
}

class CollectiveRunTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    PrzdmTest::SetUp();
    ResetCurrentPrinter();
    const char *a = "1090 1522 0000 0000 5225 5177";
    Insert("Odbiorca A", 100000, "P", "2011-03-15", a);
    Insert("Odbiorca B", 200000, "P", "2011-03-15", a); // hidden by the list's filter
    Insert("Odbiorca C", 400000, "P", "2011-03-15", "10901522000000005225 5177");
    Insert("Odbiorca D", 800000, "P", "2011-03-15", "1020 1026 0000 1102 0012 3456");
    Insert("Odbiorca E", 1600000, "P", "2011-03-16", a);
    Insert("Odbiorca F", 3200000, "W", "2011-03-15", a);
    Insert("Odbiorca G", 6400000, "W", "2011-03-17", a); // a cash payment alone on its date
    Prz().SetFilter(u("[Nazwa odbiorcy 1] <> 'Odbiorca B'"));
    Prz().OwnerWindow = &window;
  }
  void Insert(const char *payee, qint64 units, const char *wp, const char *date, const char *account) {
    Db(QStringLiteral("DANE.1"))
        .exec(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem "
                "1\", "
                "\"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", "
                "\"Zus\") VALUES (0, ?, ?, ?, 'PLN', 'Faktura', 'Firma', ?, '94', ?, 0)"),
              {u(wp), u(date), units, u(account), u(payee)});
  }
  void GoTo(const char *payee) { ASSERT_TRUE(Prz().locate(u("Nazwa odbiorcy 1"), u(payee))); }
  QString Current() { return Prz().fieldByName(u("Nazwa odbiorcy 1")).asString(); }
  void ExpectTableAsBefore(const char *payee, const char *what) {
    EXPECT_EQ(Current(), u(payee)) << what;
    EXPECT_TRUE(Prz().filtered()) << what;
    EXPECT_EQ(Prz().filter(), u("[Nazwa odbiorcy 1] <> 'Odbiorca B'")) << what;
    EXPECT_EQ(Prz().OwnerWindow, &window) << what;
    EXPECT_EQ(Prz().DisableDepth(), 0) << what;
    EXPECT_EQ(Prz().recordCount(), 6) << what;
  }
  // A run with the answers of a print to "Plik PDF"; the pages land in `printed`.
  QString Run(int perSheet, bool fail = false, const QStringList &printers = {PdfPrinterName()},
              ListMargins userMargins = {8, 8}) {
    TPrnRangeModel answers(settings);
    answers.Outcome = OutcomePrint;
    answers.PrinterIndex = 0;
    const CollectiveTargets targets{Prz(),
                                    Przdm(),
                                    userMargins,
                                    margins,
                                    printers,
                                    [&](const PageDocument &doc, int, int) {
                                      if (fail)
                                        throw Error(QStringLiteral("Drukarka odmówiła"));
                                      printed.push_back(doc);
                                    },
                                    [](const PageDocument &, int) {}};
    return ErrorText([&] { RunCollective(answers, perSheet, targets); });
  }

  FixedPrinterMargins margins;
  std::vector<PageDocument> printed;
};

// The transfer orders of the date and account, also those the filter hides and the one stored
// without blanks; not another account, date or a cash payment. Everything back after the print, a
// failed print and a run with nothing to print.
TEST_F(CollectiveRunTest, WhichTransfersAndTheTableAfterwards) {
  GoTo("Odbiorca A");
  EXPECT_EQ(Run(99), QStringLiteral("<no error>"));
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_EQ(printed[0].pages.size(), 1u);
  const SheetFacts f = FactsOf(printed[0].pages[0], QStringLiteral("15-03-2011"));
  EXPECT_EQ(f.counts, Twice({"3"}));
  EXPECT_EQ(f.amounts, Twice({"10,00", "20,00", "40,00"}));
  EXPECT_EQ(f.totals, Twice({"70,00 zł"}));
  QStringList texts;
  for (const PageItem &item : printed[0].pages[0].items)
    if (const auto *t = std::get_if<TextItem>(&item))
      texts << t->text;
  EXPECT_EQ(texts.count(QStringLiteral("94 1090 1522 0000 0000 5225 5177")), 2);
  EXPECT_EQ(printed[0].title, QStringLiteral("Zbiorcze polecenie przelewów"));
  ExpectTableAsBefore("Odbiorca A", "after the print");

  // The sheet starts at the larger of the user's top margin and the printer's edge.
  margins.margins[u("Wąska")] = PrinterMargins{0, 5 / 25.375, 0, 0};
  for (const auto &[userTop, top] : {std::pair{3, 5.0}, std::pair{12, 12.0}}) {
    printed.clear();
    EXPECT_EQ(Run(99, false, {u("Wąska"), PdfPrinterName()}, {userTop, 8}), QStringLiteral("<no error>"));
    ASSERT_EQ(printed.size(), 1u);
    const auto *rule = std::get_if<LineItem>(&printed[0].pages[0].items.at(0));
    ASSERT_TRUE(rule);
    EXPECT_DOUBLE_EQ(rule->from.y(), top) << userTop;
  }

  GoTo("Odbiorca C");
  EXPECT_EQ(Run(2, true), QStringLiteral("Drukarka odmówiła"));
  ExpectTableAsBefore("Odbiorca C", "after the failure");

  GoTo("Odbiorca G");
  printed.clear();
  EXPECT_EQ(Run(2), QStringLiteral("Brak przelewów z dnia 17-03-2011"));
  EXPECT_TRUE(printed.empty());
  ExpectTableAsBefore("Odbiorca G", "after no match");
}

// The form through the print dialog: positions a sheet and "z datą" from it, the file proposed as
// the order's name; an empty table says "Brak pozycji".
TEST_F(CollectiveRunTest, FormToPdfFile) {
  auto dialog = std::make_unique<TPrnRangeF>(settings);
  ScriptedPdfFileAsker asker;
  PdfPrinting hooks{[](int i) { return AvailablePrinters().value(i); }, &asker};
  hooks.SetSettings(&settings);
  QTemporaryDir out;
  const QString pdf = QDir(out.path()).filePath(QStringLiteral("zbiorcze.pdf"));
  asker.answers << pdf;
  GoTo("Odbiorca C");
  QTimer::singleShot(0, dialog.get(), [&] {
    dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(PdfPrinterName()));
    dialog->IlPozEdit->setValue(2);
    dialog->Data->setChecked(false);
    dialog->PrintBtn->click();
  });
  const OverprintServices services{settings, *dialog, Prz(), Dm(), hooks};
  const ListPrintServices lists{Przdm(), margins, {}, {}};
  EXPECT_EQ(ErrorText([&] { TPrnZbiorF(services, lists).PrintCollective(); }), QStringLiteral("<no error>"));
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(asker.proposed[0].endsWith(QStringLiteral("/Zbiorcze_polecenie_przelewów.pdf")))
      << asker.proposed[0].toStdString();
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 2);
  const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
  for (const char *expected : {"ZBIORCZE POLECENIE PRZELEWÓW z dnia:", "KOPIA ZBIORCZEGO POLECENIA PRZELEWÓW",
                               "Prosimy o wykonanie załączonych poleceń przelewu", "z naszego rachunku nr",
                               "30,00 zł", "40,00 zł", "pieczęć i podpisy"})
    EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("15-03-2011")));
  ExpectTableAsBefore("Odbiorca C", "after the form");

  Db(QStringLiteral("DANE.1")).exec(u("DELETE FROM \"NPrzelew.DB\""));
  Prz().refresh();
  QTimer::singleShot(0, dialog.get(), [&] { dialog->PrintBtn->click(); });
  EXPECT_EQ(ErrorText([&] { TPrnZbiorF(services, lists).PrintCollective(); }), QStringLiteral("<no error>"));
  EXPECT_TRUE(user.texts().contains(QStringLiteral("Brak pozycji"))) << user.texts().join("|").toStdString();
  EXPECT_EQ(asker.proposed.size(), 1);
}

} // namespace
} // namespace dz::test
