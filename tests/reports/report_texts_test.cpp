// The texts of a report definition without tables: alias forms, the quoted lists and column
// properties with quotes inside, the condition triples, the merge of a hand-made selection, the
// result fields read back from a stored query and the completion of a query before its run.

#include "data/report_definitions.h"
#include "data/selection_triples.h"
#include "platform/error.h"
#include "reports/report_texts.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Checks the functions that turn a report definition into stored or query text and read it back,
// using literal input and exact expected output. Nothing here opens a database or shares a
// fixture, so the tests run in any order. Several tests write a text, compare it with the stored
// form and then read it again, so a change on one side alone shows up. The literals are converted
// as UTF-8, which the Polish letters in names and messages depend on.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

TEST(ReportTexts, AliasFormsAndAggregateNames) {
  // Spaces, dots, "@" and "-" turn into one underscore apiece, a trailing dot included, "%"
  // becomes the word Procent, and Polish letters lose their marks.
  const std::pair<const char *, const char *> cases[] = {
      {"Nr rach.zleceniod.", "Nr_rach_zleceniod_"},
      {"Stawka %", "Stawka_Procent"},
      {"Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ", "Zazolc_gesla_jazn_ACELNOSZZ"},
      {"@Konto-1", "_Konto_1"},
  };
  for (const auto &[label, alias] : cases)
    EXPECT_EQ(ReportAliasForm(u(label)), u(alias)) << label;
  // The prefix is joined to a finished alias form and does not pass through it, so "Średnia_"
  // keeps its Polish letter while the field part loses such letters.
  const std::pair<const char *, const char *> aggregates[] = {
      {"S", "Suma_"}, {"Ś", "Średnia_"}, {"N", "Min_"}, {"X", "Max_"}};
  for (const auto &[grouping, prefix] : aggregates)
    EXPECT_EQ(ReportAggregateOf(u(grouping))->prefix + ReportAliasForm(u("Nr rach.zleceniod.")),
              u(prefix) + u("Nr_rach_zleceniod_"));
  // An empty or unknown grouping letter gives no value instead of a default prefix, so callers
  // have to test the result before using it.
  EXPECT_FALSE(ReportAggregateOf(QString()).has_value());
  EXPECT_FALSE(ReportAggregateOf(u("Q")).has_value());
}

TEST(ReportTexts, QuotedListsKeepQuotesInsideItems) {
  struct Case {
    const char *stored;
    QStringList read;
  };
  // An item closes at a single quote followed by a comma or the end of the text. In the case of a
  // space before the comma, "Data" is already closed and is kept, but nothing after it is read. In
  // the case ending in two quotes, the pair counts as a quote inside the item, which then never
  // closes and is dropped.
  const Case cases[] = {
      // written before quotes were doubled: read as they always were
      {"\"Nazwa odbiorcy\",\"Suma_Kwota\"", {u("Nazwa odbiorcy"), u("Suma_Kwota")}},
      {"\"Lp.\",\"Data\",", {u("Lp."), u("Data")}},
      {"\"Data\",\"\",\"Kwota\"", {u("Data"), QString(), u("Kwota")}},
      // a quote inside an item, doubled
      {"\"Kwota \"\"netto\"\"\",\"Data\"", {u("Kwota \"netto\""), u("Data")}},
      // broken rests end the list
      {"\"Data\",\"Kwo", {u("Data")}},
      {"\"Data\" ,\"Kwota\"", {u("Data")}},
      {"\"Data\"\"", {}},
      {",", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReadQuotedList(u(c.stored)), c.read) << c.stored;
  // The lone quote is the tightest case: doubled and then enclosed, it is stored as four quotes.
  // The empty item is stored as two and must not vanish on reading.
  const QStringList items{u("Kwota \"netto\""), u("\""), QString(), u("Tytułem")};
  EXPECT_EQ(WriteQuotedList(items), u("\"Kwota \"\"netto\"\"\",\"\"\"\",\"\",\"Tytułem\""));
  EXPECT_EQ(ReadQuotedList(WriteQuotedList(items)), items);
}

TEST(ReportTexts, ConditionTriplesWithAndWithoutTheLastComma) {
  const std::vector<SelectionTriple> triples{{u(">="), u("100"), u("Kwota")},
                                             {u("zawiera"), u("\"Kowal\""), u("Nazwa odbiorcy 1")}};
  // The writer puts a comma after the last item too, and the reader has to accept the text with or
  // without it. The quotes around Kowal belong to the value, so they are stored doubled inside the
  // enclosing pair.
  const QString written = WriteSelectionTriples(triples);
  EXPECT_EQ(written, u("\">=\",\"100\",\"Kwota\",\"zawiera\",\"\"\"Kowal\"\"\",\"Nazwa odbiorcy 1\","));
  EXPECT_EQ(ReadSelectionTriples(written), triples);
  EXPECT_EQ(ReadSelectionTriples(written.chopped(1)), triples);
}

TEST(ReportTexts, ColumnPropertiesRoundTrip) {
  // A default column is written as nine quoted items. These defaults are part of the stored
  // format: changing one changes what a new definition contains.
  const ReportColumnProperties numer;
  EXPECT_EQ(WriteColumnDefinitions({numer}),
            u("\"Numer\",\"Numer\",\"2\",\"72\",\"-2147483643\",\"\",\"0\",\"0\",\"0\""));
  ReportColumnProperties kwota;
  kwota.fieldName = u("SUMA_KWOTA");
  // The title holds both a quote and a comma, so splitting the text at commas alone would shift
  // the properties that follow.
  kwota.title = u("Suma \"brutto\", zł");
  kwota.alignment = 1;
  kwota.width = 110;
  kwota.background = 255;
  kwota.fontName = u("Arial CE");
  kwota.fontSize = 8;
  // Style bits are combined into one number, here 5.
  kwota.fontStyle = 1 | 4;
  kwota.fontColor = kWindowTextColor;
  const std::vector<ReportColumnProperties> columns{numer, kwota};
  const QString text = WriteColumnDefinitions(columns);
  EXPECT_EQ(ReadColumnDefinitions(text), columns);
  // An unfinished last column is dropped, a number that does not read keeps its default.
  EXPECT_EQ(ReadColumnDefinitions(text + u(",\"Data\",\"Data\"")), columns);
  // The third item is the alignment. With "x" there the column is still read, and its alignment
  // stays at the default 2.
  const auto odd =
      ReadColumnDefinitions(u("\"Data\",\"Data\",\"x\",\"72\",\"-2147483643\",\"\",\"0\",\"0\",\"0\""));
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].alignment, 2);
}

TEST(ReportTexts, WindowConditionQuotesTheOwner) {
  // The letters DB are cut off but the dot stays, so KONTRAH.DB gives 'KONTRAH.'; NPrzelew.DB is
  // the case that loses its dot as well. An apostrophe in the name is doubled, since the name
  // stands in an apostrophe-quoted literal.
  EXPECT_EQ(ReportWindowCondition(u("NPrzelew.DB")), u("([OwnerTableName]='NPrzelew')"));
  EXPECT_EQ(ReportWindowCondition(u("KONTRAH.DB")), u("([OwnerTableName]='KONTRAH.')"));
  EXPECT_EQ(ReportWindowCondition(u("O'Brien.DB")), u("([OwnerTableName]='O''Brien.')"));
}

TEST(ReportTexts, SelectionMerge) {
  const QString from = u("\r\nFROM Z{UIde}.DB A");
  struct Case {
    const char *where;
    const char *selection;
    const char *from;
    const char *mergedWhere;
  };
  // A condition already present is joined by AND, and the added one gets its own parentheses, so
  // an OR inside it could not widen the whole. In the last case A belongs to the working table, so
  // the selection's A becomes B and its K becomes C, in the table list and in the condition alike.
  const Case cases[] = {
      // the condition dialog: the working table unquoted, only the condition counts
      {"", "SELECT A.'@I' FROM Z3.DB A WHERE (A.'Kwota'>=100)", "\r\nFROM Z{UIde}.DB A",
       "\r\nWHERE (A.'Kwota'>=100)"},
      {"", "SELECT A.'@I' FROM Z3.DB A", "\r\nFROM Z{UIde}.DB A", ""},
      {"\r\nWHERE (A.'Kwota'>1)", "SELECT * FROM Z3.DB A WHERE (A.'Data'>\"01.03.2011\")",
       "\r\nFROM Z{UIde}.DB A", "\r\nWHERE (A.'Kwota'>1) AND ((A.'Data'>\"01.03.2011\"))"},
      // hand-made: quoted tables join with aliases of their own; quoted texts keep their letters
      {"", "SELECT * FROM \"BANK.DB\" A, \"KONTRAH.DB\" K WHERE (A.'Nazwa'=\"S.A.\") AND (K.'Nip'=A.'Nip')",
       "\r\nFROM Z{UIde}.DB A, \"BANK.DB\" B, \"KONTRAH.DB\" C",
       "\r\nWHERE (B.'Nazwa'=\"S.A.\") AND (C.'Nip'=B.'Nip')"},
  };
  for (const Case &c : cases) {
    const MergedSelection m = MergeReportSelection(from, u(c.where), u(c.selection));
    EXPECT_EQ(m.fromList, u(c.from)) << c.selection;
    EXPECT_EQ(m.where, u(c.mergedWhere)) << c.selection;
  }
  // The loop writes T0 to T20, each followed by a comma, so U.DB is needed to close the list.
  QString many = u("SELECT * FROM ");
  for (int i = 0; i < 21; ++i)
    many += u("\"T%1.DB\" X, ").arg(i);
  many += u("\"U.DB\" Y WHERE (X.'a'=1)");
  try {
    MergeReportSelection(from, QString(), many);
    ADD_FAILURE() << "21 tables merged";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Przekroczony zakres AliasCount"));
  }
}

TEST(ReportTexts, ResultFieldsReadFromTheQuery) {
  const QString sql =
      u("SELECT\r\nA.'Nazwa zleceniodawcy 1', A.'Nr rachunku zleceniodawcy', SUM(A.'Kwota') AS "
        "Suma_Kwota, AVG(A.'Kwota') AS Średnia_Kwota\r\nFROM Z{UIde}.DB A\r\nWHERE (A.'Tytułem 1'>'x')"
        "\r\nGROUP BY A.'Nazwa zleceniodawcy 1', A.'Nr rachunku zleceniodawcy'");
  const std::vector<ReportResultField> fields = ParseReportResultFields(sql);
  // The query selects four items, but AVG reads Kwota, which SUM has already brought in, so three
  // remain. Field names and result names come back in upper case.
  ASSERT_EQ(fields.size(), 3u) << "a field seen before is skipped, the WHERE part is not read";
  EXPECT_EQ(fields[0].fieldName, u("NAZWA ZLECENIODAWCY 1"));
  EXPECT_FALSE(fields[0].aggregate);
  EXPECT_EQ(fields[2].fieldName, u("KWOTA"));
  EXPECT_EQ(fields[2].resultName, u("SUMA_KWOTA"));
  EXPECT_TRUE(fields[2].aggregate);
  // A field name whose quote never closes gives an empty list, not a shortened name.
  EXPECT_TRUE(ParseReportResultFields(u("SELECT A.'Kwo")).empty());
}

TEST(ReportTexts, EveryPlaceholderIsCompleted) {
  // The date placeholder occurs twice, so replacing the first one only would fail. Day and month
  // are padded to two digits.
  EXPECT_EQ(CompleteReportSql(u("SELECT * FROM Z{UIde}.DB A WHERE A.'Data'<=\"{DB}\" OR A.'Data'=\"{DB}\""),
                              QDate(2011, 3, 5), 3),
            u("SELECT * FROM Z3.DB A WHERE A.'Data'<=\"05.03.2011\" OR A.'Data'=\"05.03.2011\""));
}

} // namespace
} // namespace dz
