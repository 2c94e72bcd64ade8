/*
 * Checks that the database layer keeps table structures and field values intact, and that its
 * Polish text comparison follows the alphabet. The DbTest cases create tables through db, change
 * them or write rows through a Dataset, then read the result back from the catalogue, by a query
 * or through a second Dataset. The collation cases first try chosen pairs, then set ComparePolish
 * against a slow reference written out here, on random strings from a fixed seed. The last case
 * opens a file that holds no database and checks the message.
 */
#include "db_fixture.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace dz;
using namespace dz::test;

TEST_F(DbTest, CatalogueReadsBackWhatWasCreated) {
  TableDef def = AllTypesTable();
  // One flag is switched on by hand so that the comparison of required below covers a field known
  // to have it set.
  def.fields[1].required = true;
  db->createTable(def);
  TableDef back = db->tableDef(QStringLiteral("wszystko.db")); // any letter case
  EXPECT_EQ(back.name, QStringLiteral("Wszystko.DB"));
  // Fatal on a mismatch, because the loop indexes both lists by the same position; it also makes
  // field order part of the check.
  ASSERT_EQ(back.fields.size(), def.fields.size());
  for (size_t i = 0; i < def.fields.size(); ++i) {
    EXPECT_EQ(back.fields[i].name, def.fields[i].name);
    EXPECT_EQ(back.fields[i].type, def.fields[i].type) << def.fields[i].name.toStdString();
    EXPECT_EQ(back.fields[i].size, def.fields[i].size);
    EXPECT_EQ(back.fields[i].required, def.fields[i].required);
  }
  // The primary key comes back as an index of its own, placed before the named one.
  ASSERT_EQ(back.indexes.size(), 2u);
  EXPECT_TRUE(back.indexes[0].primary);
  EXPECT_EQ(back.indexes[1].name, QStringLiteral("wg Nazwy"));
  EXPECT_TRUE(back.indexes[1].caseInsensitive);
  EXPECT_EQ(back.indexes[1].fields, QStringList{QStringLiteral("Nazwa firmy")});
  EXPECT_NE(back.findField(QStringLiteral("DŁUGA")), nullptr); // Polish case folding
}

TEST_F(DbTest, StructureChanges) {
  db->createTable(NamesTable());
  // The table and the index are addressed in differing letter case throughout this test; each
  // spelling must reach the same object.
  db->addField(QStringLiteral("KONTRAH.DB"),
               {QStringLiteral("@IRodzajRachunku"), FieldType::Short, 0, false});
  db->addIndex(QStringLiteral("Kontrah.DB"),
               {QStringLiteral("Miasto"), {QStringLiteral("Miejscowość")}, false, false, false, false});
  TableDef d = db->tableDef(QStringLiteral("Kontrah.DB"));
  // An added field goes to the end of the list.
  EXPECT_EQ(d.fields.back().name, QStringLiteral("@IRodzajRachunku"));
  EXPECT_NE(d.findIndex(QStringLiteral("miasto")), nullptr);
  db->dropIndex(QStringLiteral("Kontrah.DB"), QStringLiteral("Miasto"));
  EXPECT_EQ(db->tableDef(QStringLiteral("Kontrah.DB")).findIndex(QStringLiteral("Miasto")), nullptr);
  // A row is put in first, so the count of 0 below comes from emptying; the count also needs the
  // table itself to be still there.
  Fill(*db, QStringLiteral("Kontrah.DB"), {{1, "A", nullptr, 0}});
  db->emptyTable(QStringLiteral("Kontrah.DB"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Kontrah.DB\"")).toInt(), 0);
  // An unknown table raises its own error type instead of giving back an empty definition.
  EXPECT_THROW(db->tableDef(QStringLiteral("Brak.DB")), TableMissingError);
}

TEST_F(DbTest, EveryFieldTypeRoundTripsAndBlankIsNull) {
  db->createTable(AllTypesTable());
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  // The 250 milliseconds are there to show that the stored time is not cut to whole seconds.
  const QDateTime stamp(QDate(2011, 2, 1), QTime(13, 45, 10, 250));
  ds.insert();
  ds.fieldByName(QStringLiteral("Nazwa firmy")).setString(QStringLiteral("Żółć Łódź"));
  // The lowest value of a 16-bit integer.
  ds.fieldByName(QStringLiteral("Krótka")).setInteger(-32768);
  ds.fieldByName(QStringLiteral("Długa")).setInteger(0); // zero is a value, not blank
  ds.fieldByName(QStringLiteral("Liczba")).setFloat(2.5);
  ds.fieldByName(QStringLiteral("Kwota")).setString(QStringLiteral("1234.5678"));
  ds.fieldByName(QStringLiteral("Zus")).setBoolean(false);
  ds.fieldByName(QStringLiteral("Data")).setDate(QDate(2011, 2, 1));
  ds.fieldByName(QStringLiteral("Czas")).setValue(QTime(8, 30, 0));
  ds.fieldByName(QStringLiteral("@F7DataCzas")).setDateTime(stamp);
  ds.fieldByName(QStringLiteral("Opis")).setString(QStringLiteral("linia 1\r\nlinia 2"));
  // The length is given because the data holds a zero byte: without it QByteArray would stop after
  // the first 4 of the 6 bytes.
  ds.fieldByName(QStringLiteral("Obraz")).setValue(QByteArray("\x89PNG\0\1", 6));
  ds.fieldByName(QStringLiteral("Bajty")).setValue(QByteArray("\0\1\2", 3));
  ds.post();

  // A second dataset reads the row from the database, so the values cannot come from the edit
  // buffer of the first.
  Dataset back(db.get());
  back.setTableName(QStringLiteral("Wszystko.DB"));
  back.open();
  ASSERT_EQ(back.recordCount(), 1);
  // The test did not set this field; the first row got 1 from the auto-increment.
  EXPECT_EQ(back.fieldByName(QStringLiteral("@I")).asInteger(), 1);
  EXPECT_EQ(back.fieldByName(QStringLiteral("Nazwa firmy")).asString(), QStringLiteral("Żółć Łódź"));
  EXPECT_EQ(back.fieldByName(QStringLiteral("Krótka")).asInteger(), -32768);
  // A blank number also reads as 0, so only the null check tells a stored zero from a blank. The
  // same holds for the false in "Zus" below.
  EXPECT_FALSE(back.fieldByName(QStringLiteral("Długa")).isNull());
  EXPECT_EQ(back.fieldByName(QStringLiteral("Długa")).asInteger(), 0);
  EXPECT_DOUBLE_EQ(back.fieldByName(QStringLiteral("Liczba")).asFloat(), 2.5);
  // Money is held in units of a ten-thousandth: 1234.5678 is 12345678 units.
  EXPECT_EQ(back.fieldByName(QStringLiteral("Kwota")).asMoneyUnits(), 12345678);
  EXPECT_EQ(back.fieldByName(QStringLiteral("Kwota")).asString(), QStringLiteral("1234.5678"));
  EXPECT_FALSE(back.fieldByName(QStringLiteral("Zus")).isNull());
  EXPECT_FALSE(back.fieldByName(QStringLiteral("Zus")).asBoolean());
  EXPECT_EQ(back.fieldByName(QStringLiteral("Data")).asDate(), QDate(2011, 2, 1));
  EXPECT_EQ(back.fieldByName(QStringLiteral("Czas")).asTime(), QTime(8, 30, 0));
  EXPECT_EQ(back.fieldByName(QStringLiteral("@F7DataCzas")).asDateTime(), stamp);
  EXPECT_EQ(back.fieldByName(QStringLiteral("Opis")).asString(), QStringLiteral("linia 1\r\nlinia 2"));
  EXPECT_EQ(back.fieldByName(QStringLiteral("Obraz")).asBytes(), QByteArray("\x89PNG\0\1", 6));
  EXPECT_EQ(back.fieldByName(QStringLiteral("Bajty")).asBytes(), QByteArray("\0\1\2", 3));
  // Fields never set are blank: null, reading as empty text and 0.
  for (const char *name : {"Sformatowany", "Dane"}) {
    EXPECT_TRUE(back.fieldByName(QString::fromUtf8(name)).isNull()) << name;
    EXPECT_EQ(back.fieldByName(QString::fromUtf8(name)).asString(), QString());
  }
  // An empty text stores as blank, as the original engine did.
  back.edit();
  back.fieldByName(QStringLiteral("Nazwa firmy")).setString(QString());
  back.fieldByName(QStringLiteral("Kwota")).clear();
  back.post();
  EXPECT_TRUE(back.fieldByName(QStringLiteral("Nazwa firmy")).isNull());
  EXPECT_TRUE(back.fieldByName(QStringLiteral("Kwota")).isNull());
  // A cleared amount reads as 0 units although it is null.
  EXPECT_EQ(back.fieldByName(QStringLiteral("Kwota")).asMoneyUnits(), 0);
}

TEST_F(DbTest, ValuesThatDoNotFitAreRefused) {
  db->createTable(AllTypesTable());
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  ds.insert();
  // The error comes from the assignment itself, before any post. The upper limit of a 16-bit field
  // is 32767.
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Krótka")).setInteger(40000), DbError);
  // Text with a numeric beginning is refused as a whole, not read as 12.
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Długa")).setString(QStringLiteral("12a")), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Data")).setString(QStringLiteral("31.02.2011")), DbError);
  // Five decimals are one more than the field keeps; the value is refused, not rounded.
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Kwota")).setString(QStringLiteral("1.23456")), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("@I")).setInteger(5), DbError); // auto-increment is read-only
  // Text that is too long is treated differently from the values above: the 24 characters are cut
  // to 20 without an error.
  ds.fieldByName(QStringLiteral("Nazwa firmy")).setString(QStringLiteral("123456789012345678901234"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Nazwa firmy")).asString().size(), 20);
}

TEST(PolishText, CollationOrder) {
  auto cmp = [](const char *a, const char *b, bool cs) { return ComparePolish(a, b, cs); };
  EXPECT_LT(cmp("a", "ą", false), 0);
  EXPECT_LT(cmp("ą", "b", false), 0);
  // ł is a letter of its own, so each word beginning with l comes before it, even "lz".
  EXPECT_LT(cmp("lz", "ł", false), 0);
  EXPECT_LT(cmp("ł", "m", false), 0);
  EXPECT_LT(cmp("z", "ź", false), 0);
  EXPECT_LT(cmp("ź", "ż", false), 0);
  EXPECT_EQ(cmp("ŁÓDŹ", "łódź", false), 0);
  EXPECT_NE(cmp("ŁÓDŹ", "łódź", true), 0);
  // The first letter decides, Z before Ż, though the second letters alone would order the words
  // the other way.
  EXPECT_LT(cmp("Zebra", "Żaba", true), 0);
  EXPECT_LT(cmp("10", "A", false), 0);
}

namespace collation_reference {

// The order by its definition, a character at a time: each UTF-8 character decoded (a malformed
// byte stands for itself), weighed by its letter of the Polish alphabet with case folded, and
// ties broken by the first difference in case, then by the bytes.
char32_t Next(std::string_view s, size_t &i) {
  // The caller must make sure that i is inside s; each call moves i forward by at least one byte,
  // so a loop over it ends.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // ASCII, or a continuation byte with no lead before it, which stands for itself.
  if (c < 0xC0) {
    ++i;
    return c;
  }
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  // The mask keeps the payload of the lead byte: 5 bits for two bytes, 4 for three, 3 for four.
  // For ą, C4 85: C4 & 1F is 4, and 4 << 6 | 5 gives 0x105.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    // When the sequence is cut off or broken, only the lead byte is consumed and the bytes after
    // it are decoded afresh. E2 82 followed by "a" gives 0xE2, 0x82 and "a".
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Gives the weight of the letter and its case, 0 for a capital and 1 for a small letter, so
// capitals win ties. Letters start at 0x110000, just above the last Unicode code point: other
// ASCII characters keep their code and sort before them, and foreign characters start at 0x120000
// and sort after them.
std::pair<uint32_t, int> Weigh(char32_t c) {
  // The two strings run in parallel, so a capital's position finds its small letter. q is in
  // neither and is handled on its own, between p and r.
  static const std::u32string letters = U"aąbcćdeęfghijklłmnńoóprsśtuvwxyzźż";
  static const std::u32string upper = U"AĄBCĆDEĘFGHIJKLŁMNŃOÓPRSŚTUVWXYZŹŻ";
  const auto at = letters.find(c), atUpper = upper.find(c);
  if (c == U'q' || c == U'Q')
    return {0x110000u + (U'q' - U'a') * 2u, c == U'q'};
  // Two places for each Latin letter: the plain one on the even number, its Polish variant on the
  // odd one after it. So l is 22, ł 23 and m 24.
  auto slot = [](char32_t letter) {
    static const std::u32string diacritics = U"ąćęłńóśźż";
    static const std::u32string bases = U"acelnoszz";
    const auto d = diacritics.find(letter);
    // z has two variants: z is 50, ź 51 and ż 52. Through the table ż would fall on 51 together
    // with ź.
    if (letter == U'ż')
      return 0x110000u + 25u * 2u + 2u;
    return d == std::u32string::npos ? 0x110000u + uint32_t(letter - U'a') * 2u
                                     : 0x110000u + uint32_t(bases[d] - U'a') * 2u + 1u;
  };
  if (at != std::u32string::npos)
    return {slot(c), 1};
  if (atUpper != std::u32string::npos)
    return {slot(letters[atUpper]), 0};
  if (c < 0x80)
    return {uint32_t(c), 0};
  // A malformed byte arrives here as the character with its number, so a lone C4 weighs the same
  // as Ä, U+00C4.
  const char32_t folded = QChar::toLower(c);
  return {0x120000u + uint32_t(folded), folded == c};
}

int Compare(std::string_view a, std::string_view b, bool caseSensitive) {
  size_t i = 0, j = 0;
  // Keeps the first difference in case only; a later difference in letters still overrides it.
  // "Ab" comes before "aB", but after "aa".
  int tie = 0;
  while (i < a.size() && j < b.size()) {
    const auto wa = Weigh(Next(a, i)), wb = Weigh(Next(b, j));
    if (wa.first != wb.first)
      return wa.first < wb.first ? -1 : 1;
    if (tie == 0 && wa.second != wb.second)
      tie = wa.second < wb.second ? -1 : 1;
  }
  // At most one string has anything left here. The shorter comes first whatever the case: "a" is
  // before "Ab".
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  if (!caseSensitive)
    return 0;
  if (tie != 0)
    return tie;
  // Reached when letters and case all agree, yet the bytes may still differ: a lone C4 against Ä
  // written as C3 84 gives 1.
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace collation_reference

// Pairs that share long beginnings (as an index's neighbours do), with Polish letters, letters from
// outside the alphabet and malformed bytes on either side of where they part: the comparison gives
// the definition's answer for each.
TEST(PolishText, CollationAgreesWithItsDefinition) {
  // Some pieces are halves of characters that may join up: C4 followed by 84 becomes Ą, C5
  // followed by 84 becomes ń, and E2 82 is a euro sign without its last byte.
  const std::vector<std::string> pieces = {"a",        "A",
                                           "z",        "Z",
                                           "q",        "0",
                                           " ",        "-",
                                           "ą",        "Ą",
                                           "ł",        "Ł",
                                           "ź",        "Ż",
                                           "ó",        "Ó",
                                           "ä",        "Ä",
                                           "ß",        "\xE2\x82\xAC",
                                           "\xC4",     "\x84",
                                           "\xC5",     "\xFF",
                                           "\xE2\x82", "\xF0\x9F\x98\x80"};
  // The fixed seed makes a failing pair come up again on the next run.
  QRandomGenerator gen(11);
  auto random = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k)
      s += pieces[gen.bounded(int(pieces.size()))];
    return s;
  };
  int checked = 0;
  for (int round = 0; round < 20000; ++round) {
    // A quarter of the rounds start without a common part; the others share up to 19 pieces, since
    // the bound itself is excluded.
    const std::string common = round % 4 == 0 ? std::string() : random(int(gen.bounded(20)));
    std::string a = common + random(int(gen.bounded(4))), b = common + random(int(gen.bounded(4)));
    // Random tails are seldom equal, so each seventh round forces the equal case.
    if (round % 7 == 0)
      b = a;
    for (const bool cs : {false, true}) {
      const int expected = collation_reference::Compare(a, b, cs);
      // The result must be exactly -1, 0 or 1, not just of the right sign; on failure both strings
      // are shown in hex, as they may not be valid UTF-8.
      ASSERT_EQ(ComparePolish(a, b, cs), expected) << QByteArray::fromStdString(a).toHex().constData() << " "
                                                   << QByteArray::fromStdString(b).toHex().constData();
      // Swapping the arguments must turn the sign, or an ordering built on the comparison would
      // contradict itself.
      ASSERT_EQ(ComparePolish(b, a, cs), -expected);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 40000);
}

// Field names match without regard to letter case, Polish letters included, and nothing else.
TEST(PolishText, SameNameIgnoresCaseOnly) {
  // "[" and "{", like "@" and "`", differ by 0x20 just as ASCII capitals and small letters do, so
  // a folding that merely flips that bit would wrongly match them.
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {{"Skrot", "Skrot", true},
               {"skrot", "SKROT", true},
               {"@F7DataCzas", "@f7dataczas", true},
               {"Skrot", "Skrut", false},
               {"Skrot", "Skrot ", false},
               {"DŁUGA", "długa", true},
               {"Łódź", "ŁÓDŹ", true},
               {"Łódź", "Lodz", false},
               {"ą", "a", false},
               {"Nazwa 1", "NAZWA 1", true},
               {"Nazwa 1", "Nazwa_1", false},
               {"[", "{", false},
               {"@", "`", false},
               {"ż", "Ż", true}};
  for (const auto &c : cases)
    EXPECT_EQ(SameNamePolish(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " " << c.b;
}

// A file that is no database is named as the file it is; no table is taken for a file.
TEST(DatabaseFile, NoDatabaseNamesTheFile) {
  QTemporaryDir dir;
  QFile file(dir.filePath(Database::fileName()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A SQLite file begins with a fixed header text, which a run of "x" does not have.
  file.write(QByteArray(4096, 'x'));
  file.close();
  try {
    Database db(dir.path(), false);
    // SQLite may put off reading the file until the first statement, so a query is made inside the
    // try as well as the opening.
    db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ADD_FAILURE() << "opened";
  } catch (const DbError &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Uszkodzony plik bazy danych: ") +
                            QDir::toNativeSeparators(dir.filePath(Database::fileName())));
  }
}
