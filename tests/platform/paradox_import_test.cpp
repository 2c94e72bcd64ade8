#include "db_fixture.h"

#include "platform/db_errors.h"
#include "platform/paradox_import.h"

extern "C" {
#include <paradox.h>
}

#include <QFile>
#include <cstdlib>
#include <cstring>

using namespace dz;
using namespace dz::test;

namespace {

// Writes a small Paradox table with pxlib: texts in code page 1250, a memo long enough to live
// in the .MB file, and a blank row.
void WriteFixture(const QString &dbPath, const QString &mbPath) {
  pxdoc_t *px = PX_new();
  struct Spec {
    const char *name;
    char type;
    int len;
  } specs[] = {{"Nazwa", pxfAlpha, 20},   {"Ilosc", pxfLong, 4}, {"Krotka", pxfShort, 2},
               {"Kwota", pxfCurrency, 8}, {"Data", pxfDate, 4},  {"Zus", pxfLogical, 1},
               {"Opis", pxfMemoBLOb, 15}};
  const int n = sizeof(specs) / sizeof(specs[0]);
  auto *fields = static_cast<pxfield_t *>(calloc(n, sizeof(pxfield_t)));
  for (int i = 0; i < n; ++i) {
    fields[i].px_fname = strdup(specs[i].name);
    fields[i].px_ftype = specs[i].type;
    fields[i].px_flen = specs[i].len;
  }
  ASSERT_GE(PX_create_file(px, fields, n, QFile::encodeName(dbPath).constData(), pxfFileTypNonIndexDB), 0);
  PX_set_value(px, "codepage", 1250);
  pxblob_t *blob = PX_new_blob(px);
  ASSERT_GE(PX_create_blob_file(blob, QFile::encodeName(mbPath).constData()), 0);
  px->px_blob = blob;
  std::vector<char> rec(px->px_head->px_recordsize);
  auto put = [&](const char *name, double amount, int days, const char *memo, bool zus) {
    std::fill(rec.begin(), rec.end(), 0);
    char *p = rec.data();
    PX_put_data_alpha(px, p, 20, const_cast<char *>(name));
    PX_put_data_long(px, p + 20, 4, 123456);
    PX_put_data_short(px, p + 24, 2, -7);
    PX_put_data_double(px, p + 26, 8, amount);
    PX_put_data_long(px, p + 34, 4, days);
    PX_put_data_byte(px, p + 38, 1, zus ? 1 : 0);
    PX_put_data_blob(px, p + 39, 15, const_cast<char *>(memo), static_cast<int>(strlen(memo)));
    PX_put_record(px, rec.data());
  };
  // "Łódź Żółw" in code page 1250; the amount is not exact in binary floating point.
  put("\xA3\xF3\x64\x9F \xAF\xF3\xB3w", 1234.5678, PX_GregorianToSdn(2011, 2, 1) - 1721425,
      "Pierwsza linia notatki\r\nDruga linia: za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", true);
  std::fill(rec.begin(), rec.end(), 0);
  PX_put_record(px, rec.data()); // a blank row
  PX_close_blob(blob);
  PX_close(px);
  PX_delete(px);
}

TEST_F(DbTest, ParadoxTableArrivesIntact) {
  const QString dbPath = dir.path() + QStringLiteral("/STARE.DB");
  WriteFixture(dbPath, dir.path() + QStringLiteral("/stare.mb")); // memo file found regardless of case
  TableDef def = ReadParadoxStructure(dbPath);
  ASSERT_EQ(def.fields.size(), 7u);
  EXPECT_EQ(def.fields[0].type, FieldType::Alpha);
  EXPECT_EQ(def.fields[0].size, 20);
  EXPECT_EQ(def.fields[3].type, FieldType::Money);
  EXPECT_EQ(def.fields[6].type, FieldType::Memo);

  EXPECT_EQ(ImportParadoxTable(*db, dbPath, QStringLiteral("Stare.DB")), 2);
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Stare.DB"));
  ds.open();
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Łódź Żółw"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Ilosc")).asInteger(), 123456);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Krotka")).asInteger(), -7);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits(), 12345678);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Data")).asDate(), QDate(2011, 2, 1));
  EXPECT_TRUE(ds.fieldByName(QStringLiteral("Zus")).asBoolean());
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Opis")).asString(),
            QStringLiteral("Pierwsza linia notatki\r\nDruga linia: zażółć gęślą jaźń"));
  ds.next();
  for (int i = 0; i < ds.fieldCount(); ++i)
    EXPECT_TRUE(ds.field(i).isNull()) << ds.field(i).name().toStdString();
}

TEST_F(DbTest, BrokenParadoxFileIsReportedAndChangesNothing) {
  const QString path = dir.path() + QStringLiteral("/ZLY.DB");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(300, '\x7f'));
  f.close();
  try {
    ImportParadoxTable(*db, path);
    FAIL();
  } catch (const DbError &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błąd odczytu zbioru: "))) << e.text().toStdString();
  }
  EXPECT_FALSE(db->tableExists(QStringLiteral("ZLY.DB")));
}

// Field lengths that disagree with their types or with the record size, and a chain of data blocks
// that runs in a circle or holds fewer records than counted, are refused before a record is read:
// each case patches one valid file.
TEST_F(DbTest, ParadoxHeaderIsCheckedBeforeReading) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, char>> bytes; // file offset, new value
  } cases[] = {
      {"four lengths 0xFF", {{0x79, '\xFF'}, {0x7B, '\xFF'}, {0x7D, '\xFF'}, {0x7F, '\xFF'}}},
      {"long of 8 bytes", {{0x7B, 8}}},
      {"text longer than the record", {{0x79, 40}}},
      {"first block followed by itself", {{0x800, 1}, {0x801, 0}}},
      {"first block beyond the file", {{0x0E, 9}}},
      {"more records counted than the blocks hold", {{0x06, 3}}},
      {"more fields than the record has bytes", {{0x21, '\xF7'}, {0x22, '\xFF'}}},
      {"locked with a password", {{0x25, 0x01}}},
      {"locked with a password in the data header", {{0x5D, 0x2E}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.path() + QStringLiteral("/DLUGI.DB");
    QFile::remove(path);
    WriteFixture(path, dir.path() + QStringLiteral("/DLUGI.MB"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (const auto &[offset, value] : c.bytes) {
      f.seek(offset);
      f.write(&value, 1);
    }
    f.close();
    EXPECT_THROW(ReadParadoxStructure(path), DbError);
    try {
      ImportParadoxTable(*db, path);
      ADD_FAILURE() << "imported";
    } catch (const DbError &e) {
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błąd odczytu zbioru: "))) << e.text().toStdString();
    }
    EXPECT_FALSE(db->tableExists(QStringLiteral("DLUGI.DB")));
  }
}

} // namespace
