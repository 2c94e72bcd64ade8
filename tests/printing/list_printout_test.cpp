// The list printouts' frame and the control list: groups by the payer account with their pages,
// row numbers and sums as display lists, the margins raised to the printer's edge, the footer by
// program.ini, and the run over a fixture firm's transfers through the print dialog to "Plik PDF",
// read back with pdftotext, with the register and the firms table as they were afterwards.
#include "data/przdm_fixture.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/list_printout.h"
#include "printing/pdf_printing.h"
#include "printing/ui/list_printout_forms.h"
#include "printing/ui/print_range_dialog.h"
#include "sample_pages.h"
#include "support/cups_test_server.h"
#include "support/fixed_printer_margins.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace dz::test {
namespace {

// Kept for a look when DZ_TEST_SHOTS names a folder.
void Keep(const QString &pdf) {
  const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
  if (!folder.isEmpty())
    QFile::copy(pdf, QDir(folder).filePath(QFileInfo(pdf).fileName()));
}

QStringList TextsOf(const Page &page) {
  QStringList out;
  for (const PageItem &item : page.items)
    if (const auto *t = std::get_if<TextItem>(&item))
      out << t->text;
  return out;
}

// The page number after "Strona:", the row numbers and the sums after "Razem" of a page.
struct PageFacts {
  QString pageNumber;
  QStringList lp;
  QStringList sums;
  QString account;
};

PageFacts FactsOf(const Page &page) {
  PageFacts f;
  const TextItem *previous = nullptr;
  for (const PageItem &item : page.items) {
    const auto *t = std::get_if<TextItem>(&item);
    if (!t)
      continue;
    if (previous && previous->text == QStringLiteral("Razem"))
      f.sums << t->text;
    if (previous && previous->text == QStringLiteral("Lista kontrolna do rachunku nr:"))
      f.account = t->text;
    if (t->style.font.pointSize == 12 && t->style.font.bold)
      f.pageNumber = t->text;
    if (t->style.font.pointSize == 7 && t->style.hAlign == HAlign::Center)
      f.lp << t->text;
    previous = t;
  }
  return f;
}

ControlListRow Row(const char *account, int64_t grosze) {
  ControlListRow r;
  r.payerAccount = QString::fromUtf8(account);
  r.payerAccountText = QStringLiteral("nr ") + r.payerAccount;
  r.payeeName1 = QStringLiteral("Odbiorca");
  r.amount = Money::FromGrosze(grosze);
  r.amountText = r.amount.Format(2, QLatin1Char(','), QLatin1Char(' '));
  return r;
}

ListFrame Frame() {
  ListFrame frame;
  frame.firm = {QStringLiteral("Firma Pełna"), QStringLiteral("Gdańsk"), QDate(2011, 3, 15)};
  frame.footer = {QStringLiteral("program 1.0"), QString()};
  return frame;
}

// Groups: sorted accounts give one group each, interleaved ones a group per run, a long group goes
// on over pages numbered on; every group starts at "Strona:" 1 and "Lp" 1 with its own "Razem".
TEST(ControlListLayout, GroupsPagesRowNumbersAndSums) {
  struct Case {
    const char *what;
    std::vector<ControlListRow> rows;
    std::vector<PageFacts> pages;
  };
  std::vector<ControlListRow> longGroup(35, Row("A", 100));
  longGroup.push_back(Row("B", 5));
  const Case cases[] = {
      {"sorted",
       {Row("A", 1000), Row("A", 2050), Row("B", 123456)},
       {{"1", {"1", "2"}, {"30,50"}, "nr A"}, {"1", {"1"}, {"1 234,56"}, "nr B"}}},
      {"interleaved",
       {Row("A", 100), Row("B", 200), Row("A", 300)},
       {{"1", {"1"}, {"1,00"}, "nr A"}, {"1", {"1"}, {"2,00"}, "nr B"}, {"1", {"1"}, {"3,00"}, "nr A"}}},
  };
  for (const Case &c : cases) {
    const PageDocument doc = ComposeControlList(Frame(), c.rows);
    ASSERT_EQ(doc.pages.size(), c.pages.size()) << c.what;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      const PageFacts f = FactsOf(doc.pages[i]);
      EXPECT_EQ(f.pageNumber, c.pages[i].pageNumber) << c.what << " page " << i;
      EXPECT_EQ(f.lp, c.pages[i].lp) << c.what << " page " << i;
      EXPECT_EQ(f.sums, c.pages[i].sums) << c.what << " page " << i;
      EXPECT_EQ(f.account, c.pages[i].account) << c.what << " page " << i;
      const QStringList texts = TextsOf(doc.pages[i]);
      EXPECT_TRUE(texts.contains(QStringLiteral("Firma Pełna")) &&
                  texts.contains(QStringLiteral("15-03-2011")) &&
                  texts.contains(QStringLiteral("program 1.0")))
          << c.what << " page " << i;
    }
  }

  const PageDocument doc = ComposeControlList(Frame(), longGroup);
  ASSERT_EQ(doc.pages.size(), 3u);
  const PageFacts p1 = FactsOf(doc.pages[0]), p2 = FactsOf(doc.pages[1]), p3 = FactsOf(doc.pages[2]);
  EXPECT_EQ(p1.pageNumber + p2.pageNumber + p3.pageNumber, QStringLiteral("121"));
  ASSERT_FALSE(p1.lp.isEmpty() || p2.lp.isEmpty());
  EXPECT_EQ(p1.lp.first(), QStringLiteral("1"));
  EXPECT_EQ(p2.lp.first(), QString::number(p1.lp.size() + 1)); // rows count on over the page
  EXPECT_EQ(p2.lp.last(), QStringLiteral("35"));
  EXPECT_TRUE(p1.sums.isEmpty());
  EXPECT_EQ(p2.sums, QStringList{QStringLiteral("35,00")});
  EXPECT_EQ(p3.lp, QStringList{QStringLiteral("1")});
  EXPECT_EQ(p2.account, QStringLiteral("nr A"));
  // The rows stay above the footer, whose line sits at the bottom margin.
  for (const Page &page : doc.pages) {
    for (const PageItem &item : page.items) {
      if (const auto *t = std::get_if<TextItem>(&item)) {
        EXPECT_LE(t->box.bottom(), 297 - 8 + 0.01) << t->text.toStdString();
      }
    }
  }

  EXPECT_TRUE(ComposeControlList(Frame(), {}).pages.empty());
  EXPECT_EQ(FormatListSum(Money::FromGrosze(123456789)), QStringLiteral("1 234 567,89"));
  EXPECT_EQ(FormatListSum(Money::FromGrosze(-5)), QStringLiteral("-0,05"));
}

class ListPrintoutTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    PrzdmTest::SetUp();
    ResetCurrentPrinter();
    dialog = std::make_unique<TPrnRangeF>(settings);
    hooks.SetSettings(&settings);
    Db(QStringLiteral("BIN"))
        .exec(u("UPDATE \"FIRM.DB\" SET \"NazwaPelna\" = 'Hurtownia Pełna Nazwa', \"Miejscowosc\" = 'Łódź' "
                "WHERE \"@I\" = 1"));
  }
  void TearDown() override {
    dialog.reset();
    PrzdmTest::TearDown();
  }
  void Insert(const char *payee, qint64 units, const char *zlk, const char *account) {
    Db(QStringLiteral("DANE.1"))
        .exec(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem "
                "1\", "
                "\"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", "
                "\"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\") VALUES (0, 'P', '2011-03-15', ?, "
                "'PLN', 'Faktura', 'Firma', ?, ?, ?, '10901522', '0000 0000 5225 5177', '94', 0)"),
              {units, u(account), u(zlk), u(payee)});
  }
  QString Current() { return Prz().fieldByName(u("Nazwa odbiorcy 1")).asString(); }
  // The control list through the print dialog to "Plik PDF" written at pdf; the error or "".
  QString RunToPdf(const QString &pdf) {
    asker.answers << pdf;
    QTimer::singleShot(0, dialog.get(), [this] {
      dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(PdfPrinterName()));
      dialog->PrintBtn->click();
    });
    return ErrorText([&] { form->Run(ModeControlList); });
  }

  QTemporaryDir out;
  std::unique_ptr<TPrnRangeF> dialog;
  ScriptedPdfFileAsker asker;
  PdfPrinting hooks{[](int i) { return AvailablePrinters().value(i); }, &asker};
  FixedPrinterMargins margins;
  std::unique_ptr<TLKontroF> form;
  void MakeForm(std::function<QString(int)> footer) {
    form = std::make_unique<TLKontroF>(OverprintServices{settings, *dialog, Prz(), Dm(), hooks},
                                       ListPrintServices{Przdm(), margins, std::move(footer), {}});
  }
};

// The user's margins raised to what the printer reaches, in whole millimetres at 25.375 to the inch.
TEST_F(ListPrintoutTest, MarginsRaisedToThePrinterEdge) {
  margins.margins[u("Wąska")] = PrinterMargins{0, 5 / 25.375, 0, 0.2};
  const QStringList printers{u("Wąska"), PdfPrinterName()};
  EXPECT_EQ(UserListMargins(settings), (ListMargins{8, 8}));
  struct Case {
    int top, bottom, printer;
    ListMargins expected;
  } cases[] = {{3, 3, 0, {5, 5}}, {12, 3, 0, {12, 5}}, {3, 4, 1, {3, 4}}};
  for (const Case &c : cases) {
    settings.WriteUserInteger(u("Wydruki"), u("TopMargin"), 1, c.top);
    settings.WriteUserInteger(u("Wydruki"), u("BottomMargin"), 1, c.bottom);
    EXPECT_EQ(RaisedToPrinter(UserListMargins(settings), margins, printers, c.printer), c.expected)
        << c.top << "/" << c.printer;
    EXPECT_EQ(CurrentPrinterIndex(printers), c.printer); // measuring made it the current printer
  }
}

// Kind 0 at the left always; kind 2 at the right only with "DataICzasWStopce".
TEST_F(ListPrintoutTest, FooterByProgramSetting) {
  const auto footer = [](int kind) { return QStringLiteral("rodzaj %1").arg(kind); };
  EXPECT_EQ(ReadListFooter(settings, footer).left, QStringLiteral("rodzaj 0"));
  EXPECT_EQ(ReadListFooter(settings, footer).right, QString());
  settings.WriteProgramBool(u("Wydruki HTML"), u("DataICzasWStopce"), true);
  EXPECT_EQ(ReadListFooter(settings, footer).right, QStringLiteral("rodzaj 2"));
  ListFrame frame = Frame();
  frame.footer = ReadListFooter(settings, footer);
  const QStringList texts = TextsOf(ComposeControlList(frame, {Row("A", 1)}).pages.at(0));
  EXPECT_TRUE(texts.contains(QStringLiteral("rodzaj 0")) && texts.contains(QStringLiteral("rodzaj 2")));
}

// The rows the list shows, grouped by payer account (its digits), to "Plik PDF": two pages, the firm's header and
// the accounts in printed form; the list back on its row with its filter, the firms table closed as
// it was, also after a failed print.
TEST_F(ListPrintoutTest, ControlListToPdfFile) {
  Insert("Odbiorca A", 100000, "94", "1090 1522 0000 0000 5225 5177");
  Insert("Odbiorca B", 250000, "94", "10901522000000005225 5177"); // the same account, other blanks
  Insert("Odbiorca C", 990000, "94", "1090 1522 0000 0000 5225 5177");
  Insert("Odbiorca D", 12345600, "", "1234-5678");
  Prz().SetFilter(u("[Nazwa odbiorcy 1] <> 'Odbiorca C'"));
  ASSERT_TRUE(Prz().locate(u("Nazwa odbiorcy 1"), u("Odbiorca B")));
  Dm().FirmT.close();
  MakeForm([](int kind) { return kind == 0 ? QStringLiteral("Stopka programu") : QStringLiteral("czas"); });

  const QString pdf = QDir(out.path()).filePath(QStringLiteral("lista.pdf"));
  EXPECT_EQ(RunToPdf(pdf), QStringLiteral("<no error>"));
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(asker.proposed[0].endsWith(QStringLiteral("/Dokument.pdf"))) << asker.proposed[0].toStdString();
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 2);
  const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
  for (const char *expected :
       {"Lista kontrolna do rachunku nr:", "94 1090 1522 0000 0000 5225 5177", "Hurtownia Pełna Nazwa",
        "Miejscowość:", "Łódź", "15-03-2011", "Stopka programu", "35,00", "1234-5678", "1 234,56"})
    EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Odbiorca C")));
  EXPECT_FALSE(text.contains(QStringLiteral("czas")));
  EXPECT_EQ(Current(), u("Odbiorca B"));
  EXPECT_TRUE(Prz().filtered());
  EXPECT_FALSE(Dm().FirmT.isOpen());

  // A file that cannot be written: the error reaches the caller, everything is as it was.
  const QString bad = QDir(out.path()).filePath(QStringLiteral("brak/lista.pdf"));
  EXPECT_EQ(RunToPdf(bad), QStringLiteral("Nie można zapisać pliku: ") + bad);
  EXPECT_EQ(Current(), u("Odbiorca B"));
  EXPECT_TRUE(Prz().filtered());
  EXPECT_FALSE(Dm().FirmT.isOpen());

  // An open firms table is used where it stands and stays open.
  Dm().FirmT.EnsureOpen();
  EXPECT_EQ(RunToPdf(pdf), QStringLiteral("<no error>"));
  EXPECT_TRUE(Dm().FirmT.isOpen());
}

} // namespace
} // namespace dz::test
