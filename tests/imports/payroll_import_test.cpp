// The payroll program's export file: one line read into a transfer's values (ordinary, tax and
// social-insurance lines, the payer's NIP cutting the name, positions counted in characters of the
// converted text) or refused with its reason; the whole file imported into NPrzelew.DB, all lines
// or none, with the transfers module's own checks, highlights and a break.
#include "data/przdm_fixture.h"

#include "foundation/codepage.h"
#include "foundation/dates.h"
#include "foundation/highlight_rules.h"
#include "foundation/polish_text.h"
#include "imports/payroll_import.h"
#include "support/statement_log.h"

#include <QFile>
#include <QVariantMap>

#include <ostream>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}
// The overload stays outside dz::test because gtest finds PrintTo by argument-dependent lookup,
// which searches the namespace of the Qt types and not the one the tests live in. Keys print in
// sorted order, so two rows of a failed comparison can be read side by side.
inline void PrintTo(const QVariantMap &row, std::ostream *os) {
  for (auto it = row.begin(); it != row.end(); ++it)
    *os << it.key().toStdString() << '=' << it.value().toString().toStdString() << "; ";
}

namespace dz::test {
namespace {

// The fields of an ordinary line; a test changes the ones it is about.
QStringList OrdinaryFields() {
  // A field's place in the list is its meaning, and several values are spread over neighbours: 6
  // and 7 make the orderer's second name line, 8 and 9 the orderer's account, 10 to 12 and 13 to
  // 14 the recipient's two name lines, 15 and 16 the recipient's account. The blanks around some
  // values are deliberate, so that joining them also proves the trimming.
  return {u("Zakład Usług Różnych Sp. z o.o."),
          QString(),
          QStringLiteral("x"),
          QStringLiteral("x"),
          QStringLiteral("x"),
          QStringLiteral(" ul. Polna 1 "),
          u("00-950 Warszawa"),
          QStringLiteral("94 1090 1522 "),
          QStringLiteral("0000 0000 5225 5177"),
          QStringLiteral("Jan"),
          QStringLiteral(" Kowalski "),
          u("ul. Żółta 3"),
          QStringLiteral("90-001"),
          u("Łódź"),
          QStringLiteral("94109015"),
          QStringLiteral("220000000052255177 "),
          QStringLiteral("1234.50"),
          u("Wynagrodzenie 03/2011"),
          QStringLiteral("Premia"),
          QStringLiteral("10032011")};
}

// The list is taken by value, so the caller's fields stay as they were and calls can be nested on
// TaxFields() or ZusFields(). Field numbers count from 1, as in the reasons and the export's
// order; a number must lie between 1 and the list's size, since it is used as an index without a
// check.
QStringList With(QStringList fields, const std::vector<std::pair<int, QString>> &changes) {
  for (const auto &[number, value] : changes)
    fields[number - 1] = value;
  return fields;
}

// A line as the payroll program writes it: quoted fields, separated by commas, in code page 852.
QByteArray Line(const QStringList &fields) {
  // Nothing is escaped: a quote inside a value reaches the line as it stands and breaks its
  // quoting. An empty value still writes its pair of quotes and so counts as a field. No line end
  // is added here; the fixture's File() does that.
  return Cp1250ToCp852(ToCp1250(QLatin1Char('"') + fields.join(QStringLiteral("\",\"")) + QLatin1Char('"')));
}

PayrollTransfer Read(const QStringList &fields) {
  // The fields go through Line() first, so each value checked by the tests has made the whole way
  // through code page 852 and back. A refused line is recorded as a failure with its reason and
  // gives an empty transfer, so the test goes on to its other checks instead of ending in the
  // exception std::get would throw.
  const PayrollLine line = ReadPayrollLine(Line(fields));
  if (const QString *reason = std::get_if<QString>(&line)) {
    ADD_FAILURE() << reason->toStdString();
    return {};
  }
  return std::get<PayrollTransfer>(line);
}

// Fields 16, 18 and 19 carry what the reader takes apart: "51" is the code, "S 200403 01" gives
// payment type, declaration and its number, and "R 012345678" gives the supplementary identifier's
// type and value. The date is left to the caller because the order of the declaration's digits
// depends on it.
QStringList ZusFields(const char *date) {
  return With(OrdinaryFields(), {{15, QStringLiteral("10101023-26-139-")},
                                 {16, QStringLiteral("51")},
                                 {18, QStringLiteral("S 200403 01")},
                                 {19, QStringLiteral("R 012345678")},
                                 {20, QString::fromLatin1(date)}});
}

// Two things together make the tax transfer: a form with its period in field 18 and a text
// beginning with "NIP" in field 19. Field 12 is emptied so that the recipient's name comes from
// the office's two parts alone.
QStringList TaxFields() {
  return With(OrdinaryFields(), {{10, u("Urząd Skarbowy")},
                                 {11, u("Warszawa-Mokotów")},
                                 {12, QString()},
                                 {18, QStringLiteral("PIT-4R za 01.2011")},
                                 {19, QStringLiteral("NIP: 1234567890")}});
}

TEST(PayrollLineTest, OrdinaryLineGivesTheTransfersValues) {
  const PayrollTransfer t = Read(OrdinaryFields());
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.ordererName1, u("Zakład Usług Różnych Sp. z o.o."));
  EXPECT_EQ(t.payerNip, "");
  EXPECT_EQ(t.ordererName2, u("ul. Polna 1 00-950 Warszawa"));
  // The orderer's account keeps the blanks between its groups, while the recipient's, split over
  // fields 15 and 16, comes out as 26 digits in one piece with the trailing blank gone.
  EXPECT_EQ(t.ordererAccount, "94 1090 1522 0000 0000 5225 5177");
  EXPECT_EQ(t.recipientName1, u("Jan Kowalski ul. Żółta 3"));
  EXPECT_EQ(t.recipientName2, u("90-001 Łódź"));
  EXPECT_EQ(t.recipientAccount, "94109015220000000052255177");
  // Money counts in ten-thousandths of a złoty: 1234.50 times 10000 is 12345000. The "Kwota"
  // column is checked against the same number further down.
  EXPECT_EQ(t.amount, Money::FromUnits(12345000));
  EXPECT_EQ(t.title1, u("Wynagrodzenie 03/2011"));
  EXPECT_EQ(t.title2, "Premia");
  EXPECT_EQ(t.date, QDate(2011, 3, 10));
  // Separators other than commas, and none at all, are skipped alike.
  QByteArray spaced = Line(OrdinaryFields());
  // The replaced text includes the closing and opening quotes, so only the separators change and
  // commas inside a value would stay.
  spaced.replace("\",\"", "\" ; \"");
  EXPECT_EQ(std::get<PayrollTransfer>(ReadPayrollLine(spaced)).title2, "Premia");
}

// A file saved in UTF-8 on its way: its Polish letters are read as such, not as code page 852
// garbage; a line of plain ASCII or of code page 852 reads as before.
TEST(PayrollLineTest, Utf8LinesWithPolishLettersAreReadAsUtf8) {
  const QStringList fields = OrdinaryFields();
  const QByteArray utf8 =
      (QLatin1Char('"') + fields.join(QStringLiteral("\",\"")) + QLatin1Char('"')).toUtf8();
  const PayrollLine line = ReadPayrollLine(utf8);
  // The reason is fetched only when the assertion fails, because gtest evaluates the streamed part
  // on that branch alone; on a line that was read, std::get<QString> would throw.
  ASSERT_TRUE(std::holds_alternative<PayrollTransfer>(line)) << std::get<QString>(line).toStdString();
  const PayrollTransfer t = std::get<PayrollTransfer>(line);
  EXPECT_EQ(t.ordererName1, u("Zakład Usług Różnych Sp. z o.o."));
  EXPECT_EQ(t.recipientName1, u("Jan Kowalski ul. Żółta 3"));
  EXPECT_EQ(t.recipientName2, u("90-001 Łódź"));
  // The same fields in code page 852 are the counterpart: recognising UTF-8 must not change how
  // the usual encoding is read.
  EXPECT_EQ(Read(fields).recipientName2, u("90-001 Łódź"));
}

TEST(PayrollLineTest, PayersNipCutsTheNameLineCountingPolishLettersAsOne) {
  // 60 characters, Polish letters among the first 43.
  const QString name = u("Zakład Gospodarki Komunalnej i Mieszkaniowej w Żółkiewce Pół");
  // The length is asserted so that an edit of the name cannot quietly make it shorter than the cut
  // and leave the test with nothing to prove.
  ASSERT_EQ(name.size(), 60);
  const PayrollTransfer t = Read(With(OrdinaryFields(), {{1, name}, {2, QStringLiteral("525-000-12-34")}}));
  EXPECT_EQ(t.payerNip, "5250001234");
  // The 43rd character falls inside "Mieszkaniowej" and leaves "Mieszkaniowe". Counting UTF-8
  // bytes instead would stop one character earlier, because the "ł" in "Zakład" takes two.
  EXPECT_EQ(t.ordererName1, name.left(43));
}

TEST(PayrollLineTest, PitWithNipMakesATaxTransferAndATaxOfficeName) {
  const PayrollTransfer t = Read(TaxFields());
  EXPECT_EQ(t.kind, 1);
  // "PIT-4R za 01.2011" is taken apart: the form loses its hyphen, the period keeps its leading
  // zero as text, and the year becomes the number 11. The second title ends up empty because its
  // number has moved to payerNip.
  EXPECT_EQ(t.title1, "PIT4R");
  EXPECT_EQ(t.title2, "");
  EXPECT_EQ(t.periodNo, "01");
  EXPECT_EQ(t.year, 11);
  EXPECT_EQ(t.payerNip, "1234567890");
  EXPECT_EQ(t.recipientName1, u("US WARSZAWA-MOKOTÓW"));
  // Written without the Polish letter too.
  EXPECT_EQ(Read(With(TaxFields(), {{10, QStringLiteral("Urzad Skarbowy w")}})).recipientName1,
            u("US W WARSZAWA-MOKOTÓW"));

  // A second title that does not begin with "NIP" keeps an ordinary transfer with both titles.
  const PayrollTransfer plain = Read(With(TaxFields(), {{19, QStringLiteral("Numer 1234567890")}}));
  // Without the NIP the whole line is treated as ordinary, not just its titles: the office's name
  // is neither shortened to "US" nor put in capitals.
  EXPECT_EQ(plain.kind, 0);
  EXPECT_EQ(plain.title1, "PIT-4R za 01.2011");
  EXPECT_EQ(plain.title2, "Numer 1234567890");
  EXPECT_EQ(plain.recipientName1, u("Urząd Skarbowy Warszawa-Mokotów"));
}

TEST(PayrollLineTest, ZusLineKeepsOrReordersTheDeclarationByItsDate) {
  const PayrollTransfer march = Read(ZusFields("31032004"));
  // One day separates the two dates: on 31 March 2004 the declaration stays year first, "200403",
  // and from 1 April the same text becomes month first, "032004". The account stays empty, since
  // the code from field 16 stands in for it.
  EXPECT_EQ(march.kind, 2);
  EXPECT_EQ(march.zusCode, "51");
  EXPECT_EQ(march.paymentType, "S");
  EXPECT_EQ(march.declaration, "200403");
  EXPECT_EQ(march.declarationNo, "01");
  EXPECT_EQ(march.supplementaryIdType, "R");
  EXPECT_EQ(march.supplementaryId, "012345678");
  EXPECT_EQ(march.recipientAccount, "");
  EXPECT_EQ(Read(ZusFields("01042004")).declaration, "032004");
}

TEST(PayrollLineTest, BrokenLinesGiveTheirReason) {
  QStringList nineteen = OrdinaryFields();
  nineteen.removeLast();
  QByteArray unclosed = Line(OrdinaryFields());
  unclosed.chop(1);
  QByteArray inner = Line(OrdinaryFields());
  // An ordinary line has 40 quotes. The extra one makes 41 and the chopped line above has 39, so
  // both leave a quote without its partner and give the same reason.
  inner.replace("\"Premia\"", "\"Pre\"mia\"");
  // Reasons are compared whole, so each case also fixes which check speaks first. The overlong
  // line is nothing but quotes, yet must be refused for its length. 922337203685477.58 in
  // ten-thousandths is 9223372036854775800, still within a signed 64-bit number, so the limit has
  // to be a check of its own and not a matter of overflow.
  const struct {
    const char *name;
    QByteArray line;
    const char *reason;
  } cases[] = {
      {"19 fields", Line(nineteen), "pól: 19 zamiast 20"},
      {"21 fields", Line(OrdinaryFields() << QStringLiteral("x")), "pól: 21 zamiast 20"},
      {"unclosed quote at the end", unclosed, "niezamknięty cudzysłów"},
      {"quote inside a field", inner, "niezamknięty cudzysłów"},
      {"decimal comma", Line(With(OrdinaryFields(), {{17, QStringLiteral("12,50")}})),
       "nieprawidłowa kwota \"12,50\""},
      {"fraction of a grosz", Line(With(OrdinaryFields(), {{17, QStringLiteral("1234.567")}})),
       "nieprawidłowa kwota \"1234.567\""},
      {"grouped amount", Line(With(OrdinaryFields(), {{17, QStringLiteral("1 234.50")}})),
       "nieprawidłowa kwota \"1 234.50\""},
      {"no amount", Line(With(OrdinaryFields(), {{17, QString()}})), "nieprawidłowa kwota \"\""},
      {"31 February", Line(With(OrdinaryFields(), {{20, QStringLiteral("31022011")}})),
       "nieprawidłowa data \"31022011\""},
      {"seven digits", Line(With(OrdinaryFields(), {{20, QStringLiteral("1032011")}})),
       "nieprawidłowa data \"1032011\""},
      {"tax form without its period", Line(With(TaxFields(), {{18, QStringLiteral("PIT-4R 01.2011")}})),
       "brak okresu \"za MM.RRRR\" w tytule \"PIT-4R 01.2011\""},
      {"too long", QByteArray(kPayrollMaxLineBytes + 1, '"'), "wiersz dłuższy niż 4096 znaków"},
      {"amount past the sums' range",
       Line(With(OrdinaryFields(), {{17, QStringLiteral("922337203685477.58")}})),
       "kwota \"922337203685477.58\" przekracza 999 999 999 999,99"},
      {"a grosz past the largest", Line(With(OrdinaryFields(), {{17, QStringLiteral("-1000000000000.00")}})),
       "kwota \"-1000000000000.00\" przekracza 999 999 999 999,99"},
  };
  for (const auto &c : cases) {
    const PayrollLine line = ReadPayrollLine(c.line);
    const QString *reason = std::get_if<QString>(&line);
    // The pointer is null when the line was read after all, so the test must stop here before the
    // next check dereferences it.
    ASSERT_NE(reason, nullptr) << c.name;
    EXPECT_EQ(*reason, u(c.reason)) << c.name;
  }
  // The largest amount that passes, in grosze. With the refused -1000000000000.00 above, it pins
  // the limit to the grosz and shows that it holds for both signs.
  EXPECT_EQ(Read(With(OrdinaryFields(), {{17, QStringLiteral("999999999999.99")}})).amount,
            Money::FromGrosze(99'999'999'999'999));
  // A negative amount is read: the transfers module refuses it.
  EXPECT_EQ(Read(With(OrdinaryFields(), {{17, QStringLiteral("-10.00")}})).amount, Money::FromZloty(-10));
}

// ---------------------------------------------------------------- the whole file

class PayrollImportTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    // The firm's name is made longer than the 54 characters of one name line, so the tests can
    // tell a name that is cut from one that runs on into the second line.
    Db(QStringLiteral("BIN"))
        .exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa\" = ? WHERE \"@I\" = 1"),
              {u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści w Jednym Wierszu")});
    Prz();
  }
  // Each call overwrites the same path, so a file has to be imported before the next one is
  // written. The end is added after the last line too, and the data is on disk on return because
  // QFile closes in its destructor.
  QString File(const QList<QByteArray> &lines, const QByteArray &end = "\r\n") {
    const QString path = Path(QStringLiteral("vyq.eks"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &l : lines)
      f.write(l + end);
    return path;
  }
  // The first option keeps the firm's own data as the orderer instead of the line's, the second
  // highlights the imported transfers. An empty step means that nobody follows or breaks the
  // import.
  int Import(const QString &path, PayrollImportOptions options = {}, const PayrollStep &step = {}) {
    return ImportPayrollFile(Przdm(), path, options, step);
  }
  // The error text of an import that fails.
  QString Failure(const QString &path, const PayrollStep &step = {}) {
    // A successful import gives a text that no message equals, so a missing error shows up in the
    // comparison. Only Error is caught; anything else ends the test.
    try {
      Import(path, {}, step);
    } catch (const Error &e) {
      return e.text();
    }
    return QStringLiteral("<no error>");
  }
  // Rows are read by SQL and not through the table object, so they show what is stored and not an
  // edit still pending. All columns are taken, which lets a comparison with an earlier snapshot
  // notice any change, and the order by "@I" is the order of the file's lines.
  std::vector<QVariantMap> Rows() {
    std::vector<QVariantMap> rows;
    Statement st =
        Db(QStringLiteral("DANE.1")).prepare(u("SELECT * FROM main.\"NPrzelew.DB\" ORDER BY \"@I\""));
    while (st.step()) {
      QVariantMap row;
      for (int c = 0; c < st.columnCount(); ++c)
        row[st.columnName(c)] = st.column(c);
      rows.push_back(row);
    }
    return rows;
  }
  // A field name that does not exist gives an empty text just like an empty field, so a check
  // against "" proves something only if the name is spelt right.
  static QString S(const QVariantMap &row, const char *field) { return row.value(u(field)).toString(); }
};

TEST_F(PayrollImportTest, FileImportsEveryKindAsTheLinesSay) {
  const QString file = File(
      {Line(With(OrdinaryFields(), {{1, u("Zakład Gospodarki Komunalnej i Mieszkaniowej w Żółkiewce Pół")},
                                    {2, QStringLiteral("525-000-12-34")}})),
       Line(TaxFields()), Line(ZusFields("31032004")), Line(ZusFields("01042004")), QByteArray("\x1a")});
  // Five lines go in and four transfers come out: the last line holds only the DOS end-of-file
  // character and is neither counted nor refused.
  EXPECT_EQ(Import(file, {false, true}), 4);
  const std::vector<QVariantMap> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  const QVariantMap &ordinary = rows[0];
  EXPECT_EQ(S(ordinary, "Rodzaj"), "0");
  EXPECT_EQ(S(ordinary, "Nazwa zleceniodawcy 1"), u("Zakład Gospodarki Komunalnej i Mieszkaniowe"));
  EXPECT_EQ(S(ordinary, "Nazwa zleceniodawcy 1").size(), 43);
  EXPECT_EQ(S(ordinary, "NIP płatnika"), "5250001234");
  EXPECT_EQ(S(ordinary, "Nazwa zleceniodawcy 2"), u("ul. Polna 1 00-950 Warszawa"));
  // Read as "94 1090 1522 0000 ...", the account loses the blanks after 94 and after 1090 when it
  // is split into columns, while the groups that follow keep theirs.
  EXPECT_EQ(S(ordinary, "ZLk") + S(ordinary, "Nr rachunku zleceniodawcy"), "9410901522 0000 0000 5225 5177");
  EXPECT_EQ(S(ordinary, "Nazwa odbiorcy 1"), u("Jan Kowalski ul. Żółta 3"));
  EXPECT_EQ(S(ordinary, "Lk") + S(ordinary, "Nr banku") + S(ordinary, "Nr rachunku odbiorcy"),
            "94109015220000000052255177");
  EXPECT_EQ(ordinary.value("Kwota").toLongLong(), 12345000);
  EXPECT_EQ(S(ordinary, "Tytułem 1"), u("Wynagrodzenie 03/2011"));
  EXPECT_EQ(S(ordinary, "Tytułem 2"), "Premia");
  EXPECT_EQ(S(ordinary, "Data"), "2011-03-10");

  const QVariantMap &tax = rows[1];
  EXPECT_EQ(S(tax, "Rodzaj"), "1");
  EXPECT_EQ(S(tax, "Tytułem 1"), "PIT4R");
  EXPECT_EQ(S(tax, "Nr okresu"), "01");
  EXPECT_EQ(S(tax, "Rok"), "11");
  EXPECT_EQ(S(tax, "NIP płatnika"), "1234567890");
  // The line has no field for this type or for the period's type below; the import fills both in
  // for a tax transfer.
  EXPECT_EQ(S(tax, "Typ identyfikatora"), "N");
  EXPECT_EQ(S(tax, "Typ okresu"), "M");
  EXPECT_EQ(S(tax, "Nazwa odbiorcy 1"), u("US WARSZAWA-MOKOTÓW"));

  for (const QVariantMap &zus : {rows[2], rows[3]}) {
    EXPECT_EQ(S(zus, "Rodzaj"), "2");
    EXPECT_EQ(S(zus, "Zus"), "1");
    EXPECT_EQ(S(zus, "Nr rachunku ZUS"), "51");
    EXPECT_EQ(S(zus, "Lk"), "");
    EXPECT_EQ(S(zus, "Typ wpłaty"), "S");
    EXPECT_EQ(S(zus, "Identyfikator uzupełn."), "012345678");
  }
  EXPECT_EQ(S(rows[2], "Deklaracja"), "200403");
  EXPECT_EQ(S(rows[3], "Deklaracja"), "032004");

  // Highlighted for the user who imported.
  for (const QVariantMap &row : rows)
    EXPECT_TRUE(HighlightBitSet(row.value("@P").toLongLong(), Vars().UserNo));
}

TEST_F(PayrollImportTest, DefaultOrdererKeepsTheFirmsDataAndZusTakesTheFirmsFullName) {
  EXPECT_EQ(Import(File({Line(With(OrdinaryFields(), {{2, QStringLiteral("525-000-12-34")}})),
                         Line(ZusFields("01042004"))}),
                   {true, false}),
            2);
  const std::vector<QVariantMap> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  // The new record's defaults: the firm's first name line and its default account.
  EXPECT_EQ(S(rows[0], "Nazwa zleceniodawcy 1"),
            u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści").left(54));
  EXPECT_EQ(S(rows[0], "Nazwa zleceniodawcy 2"), u("ul. Długa 5"));
  EXPECT_EQ(S(rows[0], "ZLk"), "94");
  // The payer's NIP still comes from the line, even though the orderer's names and account are the
  // firm's.
  EXPECT_EQ(S(rows[0], "NIP płatnika"), "5250001234");
  const QString firm =
      u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści w Jednym Wierszu");
  EXPECT_EQ(S(rows[1], "Nazwa zleceniodawcy 1"), firm.left(54));
  // The 54th character is the blank after "Która", so the first line ends with it and this one
  // starts at "Się". The rest of the name takes the place that holds the address in an ordinary
  // transfer.
  EXPECT_EQ(S(rows[1], "Nazwa zleceniodawcy 2"), firm.mid(54));
  for (const QVariantMap &row : rows)
    EXPECT_FALSE(HighlightBitSet(row.value("@P").toLongLong(), Vars().UserNo));
}

TEST_F(PayrollImportTest, BrokenFilesImportNothing) {
  // One stored transfer is the starting point, so the checks below also show that a failed import
  // leaves earlier data alone, which an empty table could not show.
  Import(File({Line(OrdinaryFields())}));
  const std::vector<QVariantMap> before = Rows();
  ASSERT_EQ(before.size(), 1u);
  QStringList nineteen = OrdinaryFields();
  nineteen.removeLast();
  QByteArray unclosed = Line(OrdinaryFields());
  unclosed.chop(1);
  const QByteArray good = Line(OrdinaryFields());
  const QString broken = u("Zły format pliku z danymi lub inny błąd\r\n(wiersz 2: ");
  // The first line was good, yet it went with the transaction: the message says so.
  const QString none = u("\r\nNie zaimportowano żadnego przelewu.");
  const struct {
    const char *name;
    QList<QByteArray> lines;
    QString text;
  } cases[] = {
      {"19 fields", {good, Line(nineteen)}, broken + u("pól: 19 zamiast 20)")},
      {"unclosed quote", {good, unclosed}, broken + u("niezamknięty cudzysłów)")},
      {"decimal comma",
       {good, Line(With(OrdinaryFields(), {{17, QStringLiteral("12,50")}}))},
       broken + u("nieprawidłowa kwota \"12,50\")")},
      {"fraction of a grosz",
       {good, Line(With(OrdinaryFields(), {{17, QStringLiteral("1234.567")}}))},
       broken + u("nieprawidłowa kwota \"1234.567\")")},
      {"negative amount",
       {good, Line(With(OrdinaryFields(), {{17, QStringLiteral("-10.00")}}))},
       broken + u("Kwota przelewu nie może być ujemna)")},
      {"31 February",
       {good, Line(With(OrdinaryFields(), {{20, QStringLiteral("31022011")}}))},
       broken + u("nieprawidłowa data \"31022011\")")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Failure(File(c.lines)), c.text + none) << c.name;
    EXPECT_EQ(Rows(), before) << c.name;
  }

  // The second line dated on the closing date.
  Vars().ClosingDate = QDate(2011, 3, 10);
  // The first line is dated 11 March and passes; the second, dated 10 March, is refused, so the
  // closing date itself belongs to the closed period.
  const QString closed =
      Failure(File({Line(With(OrdinaryFields(), {{20, QStringLiteral("11032011")}})), good}));
  EXPECT_EQ(closed, u("Zły format pliku z danymi lub inny błąd\r\n(wiersz 2: ") +
                        ClosedPeriodMessage(ClosedPeriodApprove, false, QDate(2011, 3, 10)) + u(")") + none);
  EXPECT_EQ(Rows(), before);
  // The date must be cleared again, because the good line used in the rest of this test is dated
  // 10 March 2011 and would be refused.
  Vars().ClosingDate = QDate();

  // A break after the first line.
  int steps = 0;
  // The first call makes steps 1, and 1 < 1 is false, so the import is told to stop at once. The
  // count checked next shows that the step is not called again for the two lines left.
  EXPECT_EQ(Failure(File({good, good, good}), [&steps](int, int) { return ++steps < 1; }),
            u("Import przerwany przez użytkownika") + none);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(Rows(), before);

  // The module's question about wrong check digits, answered No.
  user.Answer(IdNo, u("Nieprawidłowa liczba kontrolna dla rachunku odbiorcy"));
  // Only the check digits differ, 95 in place of 94. Answering No to one line ends the whole
  // import, with the same text as a break.
  EXPECT_EQ(Failure(File({good, Line(With(OrdinaryFields(), {{15, QStringLiteral("95 10901522")},
                                                             {16, QStringLiteral(" 0000000052255177")}}))})),
            u("Import przerwany przez użytkownika") + none);
  EXPECT_EQ(Rows(), before);

  // A missing file.
  try {
    // The missing file has an error type of its own, and its text lacks the closing sentence about
    // nothing being imported that the other failures carry.
    Import(Path(QStringLiteral("brak.eks")));
    ADD_FAILURE() << "no error";
  } catch (const PayrollFileMissing &e) {
    EXPECT_EQ(e.text(), u("Błąd. Import przerwany. Nie znaleziono pliku o podanej nazwie"));
  }
  EXPECT_EQ(Rows(), before);

  // The transfer table takes new transfers afterwards as before.
  EXPECT_EQ(Import(File({good})), 1);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(PayrollImportTest, ChangeLeftPendingIsStoredBeforeTheImportAndSurvivesItsFailure) {
  Import(File({Line(OrdinaryFields())}));
  // The table is left in edit without a post. The import has to store that change outside its own
  // transaction, otherwise undoing the failed import would take the user's correction with it.
  ZTable &t = Prz();
  t.first();
  t.edit();
  t.fieldByName(u("Tytułem 2")).setString(u("Poprawka"));
  QStringList nineteen = OrdinaryFields();
  nineteen.removeLast();
  EXPECT_EQ(Failure(File({Line(nineteen)})),
            u("Zły format pliku z danymi lub inny błąd\r\n(wiersz 1: pól: 19 zamiast 20)\r\n"
              "Nie zaimportowano żadnego przelewu."));
  EXPECT_EQ(t.state(), DatasetState::Browse);
  const std::vector<QVariantMap> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(S(rows[0], "Tytułem 2"), "Poprawka");
}

TEST_F(PayrollImportTest, EmptyFileImportsNothingAndStepsCountTheLines) {
  EXPECT_EQ(Import(File({})), 0);
  EXPECT_TRUE(Rows().empty());
  std::vector<std::pair<int, int>> steps;
  EXPECT_EQ(Import(File({Line(OrdinaryFields()), Line(OrdinaryFields())}, "\n"), {},
                   [&steps](int done, int total) {
                     steps.emplace_back(done, total);
                     return true;
                   }),
            2);
  // The step comes after each line, the last included, with the count starting at 1 and the total
  // known from the first call. The file here ends its lines with a bare line feed, which is
  // accepted like the usual pair.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

// The firm's default account and the register's greatest number are looked up once a file, not once
// a line: the reads do not grow with the file.
TEST_F(PayrollImportTest, LookupsDoNotGrowWithTheLines) {
  struct Reads {
    int accounts, greatest;
  };
  auto reads = [this](int lines) {
    QList<QByteArray> file;
    for (int i = 0; i < lines; ++i)
      file << Line(OrdinaryFields()) << Line(ZusFields("01042004"));
    const QString path = File(file);
    // The logs are opened after the file is written and live only until the lambda returns, so
    // each count covers a single import. Two are needed because accounts are read from one
    // database and the greatest number from the other.
    StatementLog bin(Db(QStringLiteral("BIN")).handle()), data(Db(QStringLiteral("DANE.1")).handle());
    EXPECT_EQ(Import(path, {true, false}), 2 * lines);
    return Reads{bin.Count(QStringLiteral("\"BANKACC.DB\"")), data.Count(QStringLiteral("MAX("))};
  };
  const Reads few = reads(1), many = reads(6);
  // Without this, equal counts of zero would pass as well, for example if the table's name in the
  // searched text no longer matched.
  EXPECT_GT(few.accounts, 0);
  EXPECT_EQ(many.accounts, few.accounts);
  EXPECT_EQ(many.greatest, few.greatest);
  // Every transfer has its own number, in the order of the lines.
  const std::vector<QVariantMap> rows = Rows();
  // Both runs stay in the table: 2 transfers from the first file and 12 from the second. The
  // numbers must therefore keep rising across the two imports too, not only within one.
  ASSERT_EQ(rows.size(), 14u);
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_GT(rows[i].value("@I").toLongLong(), rows[i - 1].value("@I").toLongLong());
  for (const QVariantMap &row : rows)
    EXPECT_EQ(S(row, "ZLk"), "94");
}

} // namespace
} // namespace dz::test
