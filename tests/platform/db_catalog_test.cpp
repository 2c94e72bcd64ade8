#include "db_fixture.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFile>

using namespace dz;
using namespace dz::test;

TEST_F(DbTest, CatalogueReadsBackWhatWasCreated) {
  TableDef def = AllTypesTable();
  def.fields[1].required = true;
  db->createTable(def);
  TableDef back = db->tableDef(QStringLiteral("wszystko.db")); // any letter case
  EXPECT_EQ(back.name, QStringLiteral("Wszystko.DB"));
  ASSERT_EQ(back.fields.size(), def.fields.size());
  for (size_t i = 0; i < def.fields.size(); ++i) {
    EXPECT_EQ(back.fields[i].name, def.fields[i].name);
    EXPECT_EQ(back.fields[i].type, def.fields[i].type) << def.fields[i].name.toStdString();
    EXPECT_EQ(back.fields[i].size, def.fields[i].size);
    EXPECT_EQ(back.fields[i].required, def.fields[i].required);
  }
  ASSERT_EQ(back.indexes.size(), 2u);
  EXPECT_TRUE(back.indexes[0].primary);
  EXPECT_EQ(back.indexes[1].name, QStringLiteral("wg Nazwy"));
  EXPECT_TRUE(back.indexes[1].caseInsensitive);
  EXPECT_EQ(back.indexes[1].fields, QStringList{QStringLiteral("Nazwa firmy")});
  EXPECT_NE(back.findField(QStringLiteral("DŁUGA")), nullptr); // Polish case folding
}

TEST_F(DbTest, StructureChanges) {
  db->createTable(NamesTable());
  db->addField(QStringLiteral("KONTRAH.DB"),
               {QStringLiteral("@IRodzajRachunku"), FieldType::Short, 0, false});
  db->addIndex(QStringLiteral("Kontrah.DB"),
               {QStringLiteral("Miasto"), {QStringLiteral("Miejscowość")}, false, false, false, false});
  TableDef d = db->tableDef(QStringLiteral("Kontrah.DB"));
  EXPECT_EQ(d.fields.back().name, QStringLiteral("@IRodzajRachunku"));
  EXPECT_NE(d.findIndex(QStringLiteral("miasto")), nullptr);
  db->dropIndex(QStringLiteral("Kontrah.DB"), QStringLiteral("Miasto"));
  EXPECT_EQ(db->tableDef(QStringLiteral("Kontrah.DB")).findIndex(QStringLiteral("Miasto")), nullptr);
  Fill(*db, QStringLiteral("Kontrah.DB"), {{1, "A", nullptr, 0}});
  db->emptyTable(QStringLiteral("Kontrah.DB"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Kontrah.DB\"")).toInt(), 0);
  EXPECT_THROW(db->tableDef(QStringLiteral("Brak.DB")), TableMissingError);
}

TEST_F(DbTest, EveryFieldTypeRoundTripsAndBlankIsNull) {
  db->createTable(AllTypesTable());
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  const QDateTime stamp(QDate(2011, 2, 1), QTime(13, 45, 10, 250));
  ds.insert();
  ds.fieldByName(QStringLiteral("Nazwa firmy")).setString(QStringLiteral("Żółć Łódź"));
  ds.fieldByName(QStringLiteral("Krótka")).setInteger(-32768);
  ds.fieldByName(QStringLiteral("Długa")).setInteger(0); // zero is a value, not blank
  ds.fieldByName(QStringLiteral("Liczba")).setFloat(2.5);
  ds.fieldByName(QStringLiteral("Kwota")).setString(QStringLiteral("1234.5678"));
  ds.fieldByName(QStringLiteral("Zus")).setBoolean(false);
  ds.fieldByName(QStringLiteral("Data")).setDate(QDate(2011, 2, 1));
  ds.fieldByName(QStringLiteral("Czas")).setValue(QTime(8, 30, 0));
  ds.fieldByName(QStringLiteral("@F7DataCzas")).setDateTime(stamp);
  ds.fieldByName(QStringLiteral("Opis")).setString(QStringLiteral("linia 1\r\nlinia 2"));
  ds.fieldByName(QStringLiteral("Obraz")).setValue(QByteArray("\x89PNG\0\1", 6));
  ds.fieldByName(QStringLiteral("Bajty")).setValue(QByteArray("\0\1\2", 3));
  ds.post();

  Dataset back(db.get());
  back.setTableName(QStringLiteral("Wszystko.DB"));
  back.open();
  ASSERT_EQ(back.recordCount(), 1);
  EXPECT_EQ(back.fieldByName(QStringLiteral("@I")).asInteger(), 1);
  EXPECT_EQ(back.fieldByName(QStringLiteral("Nazwa firmy")).asString(), QStringLiteral("Żółć Łódź"));
  EXPECT_EQ(back.fieldByName(QStringLiteral("Krótka")).asInteger(), -32768);
  EXPECT_FALSE(back.fieldByName(QStringLiteral("Długa")).isNull());
  EXPECT_EQ(back.fieldByName(QStringLiteral("Długa")).asInteger(), 0);
  EXPECT_DOUBLE_EQ(back.fieldByName(QStringLiteral("Liczba")).asFloat(), 2.5);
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
  EXPECT_EQ(back.fieldByName(QStringLiteral("Kwota")).asMoneyUnits(), 0);
}

TEST_F(DbTest, ValuesThatDoNotFitAreRefused) {
  db->createTable(AllTypesTable());
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  ds.insert();
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Krótka")).setInteger(40000), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Długa")).setString(QStringLiteral("12a")), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Data")).setString(QStringLiteral("31.02.2011")), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("Kwota")).setString(QStringLiteral("1.23456")), DbError);
  EXPECT_THROW(ds.fieldByName(QStringLiteral("@I")).setInteger(5), DbError); // auto-increment is read-only
  ds.fieldByName(QStringLiteral("Nazwa firmy")).setString(QStringLiteral("123456789012345678901234"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Nazwa firmy")).asString().size(), 20);
}

TEST(PolishText, CollationOrder) {
  auto cmp = [](const char *a, const char *b, bool cs) { return ComparePolish(a, b, cs); };
  EXPECT_LT(cmp("a", "ą", false), 0);
  EXPECT_LT(cmp("ą", "b", false), 0);
  EXPECT_LT(cmp("lz", "ł", false), 0);
  EXPECT_LT(cmp("ł", "m", false), 0);
  EXPECT_LT(cmp("z", "ź", false), 0);
  EXPECT_LT(cmp("ź", "ż", false), 0);
  EXPECT_EQ(cmp("ŁÓDŹ", "łódź", false), 0);
  EXPECT_NE(cmp("ŁÓDŹ", "łódź", true), 0);
  EXPECT_LT(cmp("Zebra", "Żaba", true), 0);
  EXPECT_LT(cmp("10", "A", false), 0);
}

// Field names match without regard to letter case, Polish letters included, and nothing else.
TEST(PolishText, SameNameIgnoresCaseOnly) {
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
  file.write(QByteArray(4096, 'x'));
  file.close();
  try {
    Database db(dir.path(), false);
    db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ADD_FAILURE() << "opened";
  } catch (const DbError &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Uszkodzony plik bazy danych: ") +
                            QDir::toNativeSeparators(dir.filePath(Database::fileName())));
  }
}
