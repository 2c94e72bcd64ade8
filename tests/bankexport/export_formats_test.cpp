// The line builders on records of their own: the Multicash/Eliksir options and code pages, the
// Netbank field count, the Minibank24 control sum, the VideoTEL joins and flags, the DB-Direct and
// KB24 layouts, each system's treatment of a separator inside a title, and the options of the bar-
// separated and fixed-width systems with the fields they change.
#include "bankexport/export_record.h"
#include "bankexport/line_builders.h"
#include "foundation/codepage.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Turns one hand-filled transfer into the export line of a given system and compares its bytes, or
// single fields, with values written out in the tests. Row supplies the transfer, With the
// options, and Line runs the two steps of an export: it fills an ExportRecord and hands it to the
// system's line builder, so a failure can come from either step. Fields then cuts a line apart
// where separators may stand inside quotes. Amounts are in ten-thousandths of a złoty, so 1234500
// is 123.45. The tests share no state.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

// The account parts belong together: "94" with the payer's 24 digits, and "45" with "10201026" and
// the payee's 16 digits, each make a valid 26-digit number. Another check pair, such as "00",
// makes the lines show the form for invalid accounts. A ZUS row gets its payee account from
// zusAccount "US" (83101010230000261395100000), not from lk, bankNo and payeeAccount.
TransferRow Row(int kind = KindOrdinary) {
  TransferRow r;
  r.wp = u("P");
  r.kind = kind;
  r.date = QDate(2011, 4, 28);
  r.amount = Money::FromUnits(1234500);
  r.currency = u("PLN");
  r.title1 = u("Faktura 1/2011");
  r.title2 = u("Druga linia");
  r.payerName1 = u("Firma");
  r.payerName2 = u("ul. Długa 5");
  r.payerAccount = u("1090 1522 0000 0000 5225 5177");
  r.zlk = u("94");
  r.payeeName1 = u("Odbiorca");
  r.bankNo = u("10201026");
  r.payeeAccount = u("0000 1102 0012 3456");
  r.lk = u("45");
  r.payerNip = u("5250001234");
  r.identifierType = u("N");
  r.year = 11;
  r.periodType = u("M");
  r.periodNo = u("03");
  r.supplementaryIdType = u("P");
  r.supplementaryId = u("80010112345");
  r.paymentType = u("S");
  r.declaration = u("032011");
  r.declarationNo = u("01");
  if (kind == KindZus) {
    r.zus = true;
    r.zusAccount = u("US");
  }
  return r;
}

QByteArray Line(int system, const TransferRow &row, const ExportOptions &options = {},
                const LineContext &context = {}) {
  ExportRecord record;
  FillExportRecord(row, system, {options.Bool(u("PayeeRepeatBankNo")), options.Bool(u("PayerRepeatBankNo"))},
                   nullptr, record);
  auto builder = MakeLineBuilder(system, options);
  // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void. The
  // check below then keeps a null builder from being called, and the caller gets an empty line.
  EXPECT_TRUE(builder) << system;
  QByteArray out;
  if (builder)
    builder->AppendLine(record, context, out);
  return out;
}

// Fields of a comma-separated line; quoted fields keep their quotes (they never hold a quote).
QList<QByteArray> Fields(const QByteArray &line, char separator = ',') {
  // The list starts with one empty field, so an empty line gives one field and a separator at the
  // end of a line gives an empty last one.
  QList<QByteArray> out{QByteArray()};
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    if (c == separator && !quoted)
      out.append(QByteArray());
    else
      out.last() += c;
  }
  return out;
}

ExportOptions With(std::initializer_list<std::pair<const char *, QVariant>> values) {
  ExportOptions o;
  // Item 2 writes code page 1250, which FromCp1250 in the tests can read back. It is set before
  // the caller's values, so a test may still override it.
  o.Set(u("PolishLetters"), 2);
  for (const auto &[name, value] : values)
    o.Set(u(name), value);
  return o;
}

TEST(MulticashLineTest, EachOptionAndTheFieldItChanges) {
  TransferRow invalidPayee = Row(), invalidPayer = Row();
  invalidPayee.lk = u("00");
  invalidPayer.zlk = u("00");
  struct Case {
    const char *option;
    TransferRow row;
    int field; // from 1
    const char *without, *with;
  } cases[] = {
      {"BISE", Row(), 1, "110", ""},
      {"BISE", Row(), 5, "0", "10201026"},
      {"BISE", Row(), 10, "0", "10901522"},
      {"BISE", Row(), 15, "\"51\"", "\"\""},
      {"InvestBank", Row(), 4, "10901522", "16800007"},
      {"BRE", Row(), 8, "\"Firma||ul. Długa 5|\"", "\"Firma|ul. Długa 5||\""},
      {"OnlyFirstPart", Row(), 6, "\"94109015220000000052255177\"", "\"0000000052\""},
      {"OnlyFirstPart", Row(), 7, "\"45102010260000110200123456\"", "\"0000110200123456\""},
      {"PayeeRepeatBankNo", invalidPayee, 7, "\"0000110200123456\"", "\"00-10201026-0000110200123456\""},
      {"PayerRepeatBankNo", invalidPayer, 6, "\"0000000052255177\"", "\"00109015220000000052255177\""},
      {"PayerWithoutCheckDigits", Row(), 6, "\"94109015220000000052255177\"", "\"109015220000000052255177\""},
      {"ZusDeclarationYYYYMM", Row(KindZus), 12, "\"5250001234|P80010112345|S03201101|\"",
       "\"5250001234|P80010112345|S20110301|\""},
  };
  for (const Case &c : cases) {
    // The same row is written without and with the option, so a case proves both the default and
    // the change. OnlyFirstPart, for instance, cuts the payer to "0000000052", the first ten of
    // the sixteen digits after the bank number. Field numbers count from 1, hence the minus one
    // below.
    const QList<QByteArray> off = Fields(Line(SysMulticash, c.row, With({})));
    const QList<QByteArray> on = Fields(Line(SysMulticash, c.row, With({{c.option, true}})));
    ASSERT_GE(off.size(), c.field);
    ASSERT_GE(on.size(), c.field);
    EXPECT_EQ(FromCp1250(off[c.field - 1]), u(c.without)) << c.option << " field " << c.field;
    EXPECT_EQ(FromCp1250(on[c.field - 1]), u(c.with)) << c.option << " field " << c.field;
  }
}

TEST(MulticashLineTest, KindsAndTheLastField) {
  const QByteArray plain = Line(SysMulticash, Row(), With({}));
  EXPECT_TRUE(plain.startsWith("110,20110428,12345,10901522,0,")) << plain.toStdString();
  EXPECT_TRUE(plain.endsWith(",\"\",\"\",\"51\"")) << plain.toStdString();
  EXPECT_EQ(Fields(plain).size(), 15);
  EXPECT_TRUE(Line(SysMulticash, Row(), With({{"IBRE", true}})).endsWith(",\"51\",\"REF:\""));
  EXPECT_TRUE(Line(SysMulticash, Row(), With({{"IBRE", true}, {"BISE", true}})).endsWith(",\"\",\"\""));
  EXPECT_TRUE(Line(SysMulticash, Row(), With({{"BISE", true}})).endsWith(",\"\",\"\",\"\",\"\""));

  // The tax title packs the identifier type and number ("N" and "5250001234"), then the period:
  // "11", "M" and "03" give "11M03". Slashes mark the tags in this field, so the one in "Faktura
  // 1/2011" has to come out as a blank, or it would read as another tag.
  const QList<QByteArray> tax = Fields(Line(SysMulticash, Row(KindTax), With({})));
  EXPECT_EQ(tax[0], "110");
  EXPECT_EQ(tax[11], "\"/TI/N5250001234|/OKR/11M03/SFP/Faktura 1 2011|/TXT/Druga linia|\"");
  EXPECT_EQ(tax[14], "\"71\"");
  const QList<QByteArray> zus = Fields(Line(SysMulticash, Row(KindZus), With({})));
  EXPECT_EQ(zus[0], "120");
  EXPECT_EQ(zus[14], "\"51\"");
  EXPECT_EQ(zus[6], "\"83101010230000261395100000\"");

  // A character above 127 that is no Polish letter becomes "X"; a text opening with "-" a blank.
  TransferRow odd = Row();
  odd.payeeName1 = u("-Café");
  EXPECT_EQ(Fields(Line(SysMulticash, odd, With({})))[8], "\" -CafX|||\"");
}

TEST(MulticashLineTest, PolishLetters) {
  TransferRow row = Row();
  // Both letters are needed: "ł" is the byte b3 under item 2 and item 3 alike, and "ś" tells the
  // two apart, 9c against b6.
  row.payeeName1 = u("łś");
  struct Case {
    int item;
    const char *bytes;
  } cases[] = {{0, "ls"}, {1, "\x88\x98"}, {2, "\xb3\x9c"}, {3, "\xb3\xb6"}};
  for (const Case &c : cases) {
    ExportOptions o;
    o.Set(u("PolishLetters"), c.item);
    EXPECT_EQ(Fields(Line(SysMulticash, row, o))[8], QByteArray("\"") + c.bytes + "|||\"") << c.item;
  }
  // Latin2 is the default.
  EXPECT_EQ(Fields(Line(SysMulticash, row, {}))[8], QByteArray("\"\x88\x98|||\""));
}

TEST(NetbankLineTest, AlwaysSeventyEightCommas) {
  TransferRow row = Row();
  // A comma left in a value would add a field, so the commas here test the fixed count of 78, that
  // is 79 fields. Because the values must lose their commas, a plain split is enough to read the
  // line back.
  row.title1 = u("a,b,c \"d\"");
  row.payeeName1 = u("Jan,  Kowalski, Nowak i Spółka z bardzo długą nazwą");
  for (int kind : {KindOrdinary, KindTax, KindZus})
    for (bool extra : {false, true}) {
      row.kind = kind;
      row.zus = kind == KindZus;
      row.zusAccount = u("US");
      const QByteArray line = Line(SysNetbank, row, With({{"PayeeExtraData", extra}}));
      EXPECT_EQ(line.count(','), 78) << kind << extra;
      const QList<QByteArray> f = line.split(',');
      EXPECT_EQ(f[36].isEmpty(), !extra);
      EXPECT_EQ(f[37].isEmpty(), !extra);
      if (extra) {
        // Commas become blanks and runs of blanks shrink before the cut: the name is "Jan Kowalski
        // Nowak i …" first and then gives its first 17 characters. Cut first, it would lose more
        // of the surname. The next field takes 32 characters of the same text.
        EXPECT_EQ(f[36], "Jan Kowalski Nowa");
        EXPECT_EQ(FromCp1250(f[37]), u("Jan Kowalski Nowak i Spółka z ba"));
      }
      EXPECT_FALSE(line.contains("  "));
      if (kind == KindOrdinary) {
        EXPECT_EQ(f[11], "a b c 'd'");
      }
    }
}

TEST(Minibank24LineTest, ChecksumAndCounter) {
  // Blanks at the ends of the fields change neither the line nor the sum.
  TransferRow padded = Row();
  padded.payeeName1 = u("  Odbiorca  ");
  padded.title1 = u(" Faktura 1/2011 ");
  const QByteArray plain = Line(SysMinibank24, Row(), {}, LineContext{2});
  EXPECT_EQ(Line(SysMinibank24, padded, {}, LineContext{2}), plain);
  // A run of blanks inside a field is one blank in the line and in the sum.
  TransferRow single = Row(), runs = Row();
  single.payeeName2 = u("ul. Długa 5");
  runs.payeeName2 = u("ul.   Długa    5  ");
  EXPECT_EQ(Line(SysMinibank24, runs, {}, LineContext{2}), Line(SysMinibank24, single, {}, LineContext{2}));
  const QList<QByteArray> f = plain.split(',');
  ASSERT_EQ(f.size(), 18);
  EXPECT_EQ(f[1], "2");
  EXPECT_EQ(f[8], "123.45");
  EXPECT_EQ(f[14], "2"); // the default operation code of ordinary transfers
  EXPECT_EQ(f[15], "|2011-04-28|");

  // The amount enters the sum in whole złoty: 123,45 and 123,49 give one sum, 123,50 another.
  auto sum = [](qint64 units) {
    TransferRow r = Row();
    r.amount = Money::FromUnits(units);
    return Line(SysMinibank24, r, {}, LineContext{2}).split(',').last();
  };
  // The złoty are rounded, not cut off: 123.49 counts as 123 and 123.50 as 124. Cutting would give
  // 123 for both, and the second check would fail.
  EXPECT_EQ(sum(1234900), sum(1234500));
  EXPECT_NE(sum(1235000), sum(1234500));

  // Totals of up to ten digits pass unchanged and without padding; longer ones are scaled down to
  // ten digits. The rounding looks at the dropped digits as a whole: 12345678904999 loses 4999 and
  // gives 1234567890. Rounding at each division by ten would carry the nines upwards and end at
  // 1234567891.
  struct Case {
    quint64 total;
    const char *sum;
  } cases[] = {{9999999999ULL, "9999999999"},     {10000000000ULL, "1000000000"},
               {12345678901234ULL, "1234567890"}, // fourteen digits: four times by ten
               {12345678905000ULL, "1234567891"}, // the half rounds up
               {12345678904999ULL, "1234567890"}, {42ULL, "42"}};
  for (const Case &c : cases)
    EXPECT_EQ(Minibank24Checksum::Reduce(c.total), QByteArray(c.sum)) << c.total;

  // The ZUS title with the byte 254 between its parts.
  const QList<QByteArray> zus = Line(SysMinibank24, Row(KindZus), {}, LineContext{1}).split(',');
  // The literal is split before "Druga" because D is a hexadecimal digit and would be read as part
  // of the \xfe escape. The declaration is written with its year first: "S", "032011" and "01"
  // give "S20110301".
  EXPECT_EQ(zus[7], "|5250001234\xfeP80010112345\xfeS20110301\xfe"
                    "Druga linia|");
  EXPECT_EQ(zus[13], "|5|");
  EXPECT_EQ(zus[14], "3");
}

TEST(VideoTELLineTest, NamesFlagsAndZus) {
  TransferRow row = Row();
  row.payeeName1 = u("Przedsiębiorstwo Usług Transportowych Nowak"); // 43 characters
  row.payeeName2 = u("");
  const ExportFirm firm{u("Firma"), u("ul. Długa 5"), {u("94 1090-1522 0000 0000 5225 5177")}};
  const LineContext context{1, &firm, nullptr};
  QList<QByteArray> f = Fields(Line(SysVideoTEL, row, {}, context), ' ');
  EXPECT_EQ(FromCp1250(f[1]), u("\"Przedsiębiorstwo Usług Transportow???ych Nowak\""));
  EXPECT_EQ(f[7], "\"94 1090-1522 0000 0000 5225 5177\"");
  EXPECT_EQ(f[f.size() - 2], "\"N\"");

  // The firm paying itself in one bank.
  row.payeeName1 = u("Firma");
  // The payee now has the firm's names, bank number and account, which turns the last field but
  // one to "T". The names are compared exactly: one blank added at the end of the second name
  // further down brings back "N".
  row.payeeName2 = u("ul. Długa 5");
  row.bankNo = u("10901522");
  row.payeeAccount = u("0000 0000 5225 5177");
  row.lk = u("94");
  f = Fields(Line(SysVideoTEL, row, {}, context), ' ');
  EXPECT_EQ(f[f.size() - 2], "\"T\"") << f.join(' ').toStdString();
  row.payeeName2 = u("ul. Długa 5 ");
  f = Fields(Line(SysVideoTEL, row, {}, context), ' ');
  EXPECT_EQ(f[f.size() - 2], "\"N\"");

  const QByteArray zus = Line(SysVideoTEL, Row(KindZus), {}, context);
  EXPECT_TRUE(zus.startsWith(ToCp1250(u("\"NBP Główny Oddział Walutowo-Dewiz.  w Warszawie\" \"ZUS\" "))));
  EXPECT_TRUE(zus.endsWith("\"PLN\" \"ZUS\" \"ZUS\" \"N\" \"\""));

  // Three question marks stand for one line break. Six in a row shrink to three until fewer than
  // six are left, and odd marks stay: seven become four, eight become five. A break at the end
  // goes altogether, so nine marks there vanish, while one at the start remains. The text and byte
  // versions must agree on each case.
  struct Case {
    const char *in, *out;
  } cases[] = {{"a??????b", "a???b"},
               {"??????b", "???b"},
               {"a???b???", "a???b"},
               {"a?????????", "a"},
               {"a???b???c", "a???b???c"},
               {"a???????b", "a????b"},
               {"a????????b", "a?????b"}};
  for (const Case &c : cases) {
    EXPECT_EQ(CollapseLineBreaks(u(c.in)), u(c.out)) << c.in;
    EXPECT_EQ(CollapseLineBreaks(QByteArray(c.in)), QByteArray(c.out)) << c.in;
  }

  // Characters the code page lacks become '?' only after the lines are joined: three of them at
  // the end of a title are the user's, not a line break to drop.
  row = Row();
  row.title1 = u("x☺☺☺");
  row.title2 = u("");
  EXPECT_TRUE(Line(SysVideoTEL, row, {}, context).contains("\"x???\" \"PLN\""));
}

TEST(VeririvKBLineTest, EightFieldsEachFollowedByABlank) {
  const QByteArray line = Line(SysVeririvKB, Row());
  EXPECT_TRUE(line.endsWith("\"Druga linia\" ")) << line.toStdString();
  EXPECT_EQ(line.count('"'), 16);
  const QList<QByteArray> zus = Fields(Line(SysVeririvKB, Row(KindZus)), ' ');
  EXPECT_EQ(zus[2], "\"Firma\"");
  EXPECT_EQ(zus[6], "\"#ZUS,5250001234,P80010112345\"");
}

TEST(DBDirectLineTest, FourCombinationsOfItsOptions) {
  struct Case {
    bool internet, individual;
    // Internet shortens this run from eight to five and lengthens the tail instead. Individual
    // puts the number from the LineContext, here 7, into a field that is otherwise empty.
    int empties; // empty quoted fields after the payee's account
    const char *tail;
  } cases[] = {
      {false, false, 8, ";\"PLN\",\"Faktura 1/2011\";\"\";\"Druga linia\";\"\";\"\";"},
      {false, true, 8, ";\"PLN\",\"Faktura 1/2011\";\"\";\"Druga linia\";\"\";\"7\";"},
      {true, false, 5, ";\"PLN\",\"Faktura 1/2011\";\"\";\"Druga linia\";\"\";\"\";\"\";0;\"\";\"\";"},
      {true, true, 5, ";\"PLN\",\"Faktura 1/2011\";\"\";\"Druga linia\";\"\";\"7\";\"\";0;\"\";\"\";"},
  };
  TransferRow row = Row();
  // The name comes out as "Lodz Zolc" although With asks for code page 1250: this system's line
  // drops the Polish signs regardless of that setting.
  row.payeeName1 = u("Łódź Żółć");
  for (const Case &c : cases) {
    const QByteArray line = Line(
        SysDBDirect, row, With({{"Internet", c.internet}, {"Individual", c.individual}}), LineContext{7});
    const QByteArray head = "28.04.2011;123.45;\"PLN\";\"Lodz Zolc\";\"\";\"\";\"\";\"PL\";"
                            "\"45102010260000110200123456\";" +
                            QByteArray("\"\";").repeated(c.empties) + "\"94109015220000000052255177\"";
    EXPECT_EQ(line.toStdString(), (head + c.tail).toStdString()) << c.internet << c.individual;
  }
}

TEST(KB24LineTest, FormatsAndThePayerAccount) {
  const QByteArray csv = Line(SysKB24, Row(), With({{"KB24Format", 1}, {"KB24PayerAccount", true}}));
  EXPECT_EQ(csv.toStdString(), "94109015220000000052255177;Faktura 1/2011 Druga linia;123.45;PLN;Odbiorca;;"
                               "45102010260000110200123456");
  // Five tabs are six fields: without KB24PayerAccount the line lacks the leading account and is
  // one field shorter than the one above. Tabs are the default separator; KB24Format 1 gives
  // semicolons.
  EXPECT_EQ(Line(SysKB24, Row()).count('\t'), 5);
  const QByteArray tax = Line(SysKB24, Row(KindTax), With({{"KB24Format", 1}}));
  EXPECT_EQ(tax.count(';'), 17);
  EXPECT_TRUE(tax.startsWith(";123.45;PLN;"));
  // The tax line takes just the first six characters of the first title, so "Faktura 1/2011" gives
  // "Faktur".
  EXPECT_TRUE(tax.endsWith(";N;Faktur;11M03;;;N")) << tax.toStdString();
  const QByteArray zus = Line(SysKB24, Row(KindZus), With({{"KB24Format", 1}}));
  EXPECT_EQ(zus.count(';'), 15);
  EXPECT_TRUE(zus.contains(";03/2011;01;83101010230000261395100000;P;;;Druga linia")) << zus.toStdString();
}

TEST(SeparatorInTitleTest, CommaOrBlankBySystem) {
  TransferRow row = Row();
  row.title1 = u("a;b");
  struct Case {
    int system;
    const char *title;
  } cases[] = {{SysBGZ, "a,b"},          {SysKB24, "a,b"},        {SysZorbaPKOBP, "a,b"},
               {SysDBDirect, "\"a b\""}, {SysEIntegrum, ";a b "}, {SysHeuthesBaset, "\"a b|"}};
  for (const Case &c : cases) {
    const QByteArray line = Line(c.system, row);
    EXPECT_TRUE(line.contains(c.title)) << c.system << ": " << line.toStdString();
    EXPECT_FALSE(line.contains("a;b")) << c.system;
  }
}

TEST(BarAndFixedWidthLineTest, EachOptionAndWhatItChanges) {
  TransferRow payeeWithAddress = Row();
  payeeWithAddress.payeeName2 = u("ul. Długa 5 00-950 Warszawa");
  struct Case {
    int system;
    TransferRow row;
    const char *option;
    QVariant value;
    int column;          // from 1; 0: anywhere in the line
    const char *without; // with the option at its default
    const char *with;
  } cases[] = {
      // BZWBK24's Elixir flag stands only in ordinary transfers.
      {SysBZWBK24, Row(), "Elixir", true, 0, "|123,45|2|Faktura", "|123,45|1|Faktura"},
      {SysBZWBK24, Row(KindTax), "Elixir", true, 0, "|123,45|28-04-2011|Firma|N|",
       "|123,45|28-04-2011|Firma|N|"},
      // Sezam BPH: the SORBNET field before the kind's tail; street and city split at the postal code.
      {SysSezamBPH, payeeWithAddress, "Sorbnet", true, 0, "|ul. Długa 5|00-950 Warszawa||N|||",
       "|ul. Długa 5|00-950 Warszawa||N|||N|"},
      {SysSezamBPH, Row(KindTax), "Sorbnet", true, 0, "||N|||N|5250001234|Faktura 1/2011|Druga linia|M|03|11",
       "||N|||N|N|5250001234|Faktura 1/2011|Druga linia|M|03|11"},
      // Getin: the kind letter of "Rodzaj przelewu" for ordinary transfers, "E" for the others.
      {SysGetin, Row(), "GetinKind", 1, 320, "P", "E"},
      {SysGetin, Row(), "GetinKind", 2, 320, "P", "S"},
      {SysGetin, Row(KindZus), "GetinKind", 2, 320, "E", "E"},
      // Goniec's payer: the whole account or the identifier "01", then "PZ".
      {SysGoniec, Row(), "PayerAccountKind", 0, 700, "94109015220000000052255177        PZ", "01PZ"},
      // Bank Spółdzielczy's date field, by the pattern and its separator.
      {SysBankSpoldzielczy, Row(), "TransferDate", true, 1, "94109015", "04/28/11"},
      {SysGoniec, Row(), "DateSeparator", u("-"), 354, "28.04.11", "28.04.11"},
  };
  for (const Case &c : cases) {
    // The Goniec case that sets the separator to "-" expects no change, because DD.MM.YY has no
    // slash for the separator to replace. PayerAccountKind 1 writes the whole account padded to 34
    // characters; 0 writes the two of "01", and "PZ" moves up behind them.
    ExportOptions defaults = With({{"DateFormat", u("DD.MM.YY")},
                                   {"DateSeparator", u(".")},
                                   {"PayerAccountKind", 1},
                                   {"LinesPerPart", u("20")}});
    if (c.system == SysBankSpoldzielczy) {
      defaults.Set(u("DateFormat"), u("MM/DD/YY"));
      defaults.Set(u("DateSeparator"), u("/"));
    }
    ExportOptions changed = defaults;
    changed.Set(u(c.option), c.value);
    // Code page 1250 has one byte for each character, so after the conversion a column in the text
    // is still the byte column of the line, Polish letters included.
    const QString off = FromCp1250(Line(c.system, c.row, defaults));
    const QString on = FromCp1250(Line(c.system, c.row, changed));
    if (c.column == 0) {
      EXPECT_TRUE(off.contains(u(c.without))) << c.option << ": " << off.toStdString();
      EXPECT_TRUE(on.contains(u(c.with))) << c.option << ": " << on.toStdString();
    } else {
      EXPECT_EQ(off.mid(c.column - 1, u(c.without).size()), u(c.without)) << c.option;
      EXPECT_EQ(on.mid(c.column - 1, u(c.with).size()), u(c.with)) << c.option;
    }
  }
}

TEST(BarAndFixedWidthLineTest, DefComTakesOnlyOrdinaryTransfersAndGbpzNoZus) {
  for (int kind : {KindOrdinary, KindTax, KindZus}) {
    EXPECT_EQ(MakeLineBuilder(SysDefCOM, {})->Takes(kind), kind == KindOrdinary);
    EXPECT_EQ(MakeLineBuilder(SysGBPZ, {})->Takes(kind), kind != KindZus);
  }
  // A bar in a defCOM value becomes "/", the line goes out in the Mazovia code page.
  TransferRow row = Row();
  row.title1 = u("Zapłata|ą");
  // The literal is broken after \x92 because the "a" that follows is a hexadecimal digit. Mazovia
  // has 92 for "ł" and 86 for "ą", where code page 1250 has b3 and b9.
  EXPECT_EQ(Line(SysDefCOM, row).toStdString(),
            "04/28/11|123.45|94109015220000000052255177|45102010260000110200123456|Zap\x92"
            "ata/\x86 | |");
}

} // namespace
} // namespace dz
