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

// The old tables of tests/fixtures/locked-tables, locked with the earlier versions' password and
// open (tools/make_locked_tables.cpp): several data blocks, memos in the memo file.
QString LockedFixtures(const char *kind) {
  return qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../fixtures/locked-tables/") +
         QLatin1String(kind);
}

// A locked table reads as its open copy, memos included; no password is asked for or needed.
TEST_F(DbTest, LockedParadoxTablesReadAsTheirOpenCopies) {
  for (const char *name : {"BANK.DB", "USERS.DB", "RIGHTS.DB", "FIRM.DB", "KONTRAH.DB"}) {
    SCOPED_TRACE(name);
    ParadoxCursor locked(LockedFixtures("zablokowane") + "/" + name);
    ParadoxCursor open(LockedFixtures("otwarte") + "/" + name);
    ASSERT_EQ(locked.structure().fields.size(), open.structure().fields.size());
    ASSERT_EQ(locked.recordCount(), open.recordCount());
    QVariantList a, b;
    int rows = 0;
    while (open.next(b)) {
      ASSERT_TRUE(locked.next(a));
      EXPECT_EQ(a, b) << "row " << rows;
      ++rows;
    }
    EXPECT_FALSE(locked.next(a));
    EXPECT_EQ(rows, open.recordCount());
  }
  EXPECT_EQ(ImportParadoxTable(*db, LockedFixtures("zablokowane") + "/FIRM.DB"), 2);
  EXPECT_EQ(db->scalar("SELECT Notatki FROM \"FIRM.DB\" WHERE \"@I\" = 1").toString(),
            QStringLiteral("Pierwsza linia notatki firmy\r\nDruga linia: zażółć gęślą jaźń"));
  EXPECT_EQ(ImportParadoxTable(*db, LockedFixtures("zablokowane") + "/BANK.DB"), 160);
  EXPECT_EQ(db->scalar("SELECT Nazwa FROM \"BANK.DB\" WHERE \"@I\" = 160").toString(),
            QStringLiteral("Bank spółdzielczy nr 160"));
}

// A key that does not open the blocks (damage, or a lock of another kind) leaves no chain to
// follow: the table is refused as locked, and nothing is made.
TEST_F(DbTest, ALockedTableItsKeyDoesNotOpenIsRefused) {
  const QString path = dir.path() + QStringLiteral("/BANK.DB");
  ASSERT_TRUE(QFile::copy(LockedFixtures("zablokowane") + "/BANK.DB", path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(0x5C);
  f.write("\x01", 1);
  f.close();
  try {
    ImportParadoxTable(*db, path);
    ADD_FAILURE() << "imported";
  } catch (const DbError &e) {
    EXPECT_TRUE(
        e.detail().startsWith(QStringLiteral("tabela zabezpieczona hasłem, której nie można odczytać (")))
        << e.detail().toStdString();
  }
  EXPECT_FALSE(db->tableExists(QStringLiteral("BANK.DB")));
}

// The fixture rewritten as a table of version 4 (byte 0x39): no data header, so the field list
// starts at 0x58, and table names of 79 bytes; the header keeps its length and the blocks stay.
QByteArray AsVersion4(const QByteArray &v7, int fields) {
  const int headerSize = uchar(v7[2]) | uchar(v7[3]) << 8;
  QByteArray out = v7.left(0x58);
  out[0x39] = 4;
  int at = 0x78;
  out += v7.mid(at, fields * 2 + 4 + fields * 4); // field types, table name and field name pointers
  at += fields * 2 + 4 + fields * 4;
  out += v7.mid(at, 79); // the table name, cut to this version's length
  at += 261;
  for (int i = 0; i < fields; ++i) {
    const int end = int(v7.indexOf('\0', at));
    out += v7.mid(at, end + 1 - at);
    at = end + 1;
  }
  out += QByteArray(headerSize - out.size(), '\0');
  return out + v7.mid(headerSize);
}

// Leaves a pattern in the stack below the caller, as the frames of an earlier table's reading do.
__attribute__((noinline, no_sanitize_address)) void DirtyStack() {
  volatile unsigned char junk[256 * 1024];
  for (size_t i = 0; i < sizeof junk; ++i)
    junk[i] = 0xA5;
}

// A table of version 4 carries no key of its own; the reading library took one from its stack
// (0xA5A5A5A5 here) and decrypted the blocks with it. The table reads as written, however dirty the
// stack.
TEST_F(DbTest, ParadoxTableOfVersion4IsNeverDecrypted) {
  const QString v7Path = dir.path() + QStringLiteral("/NOWA.DB");
  WriteFixture(v7Path, dir.path() + QStringLiteral("/NOWA.MB"));
  QFile v7(v7Path);
  ASSERT_TRUE(v7.open(QIODevice::ReadOnly));
  const QByteArray v4 = AsVersion4(v7.readAll(), 7);
  const QString path = dir.path() + QStringLiteral("/STARA.DB");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(v4);
  out.close();
  QFile::copy(dir.path() + QStringLiteral("/NOWA.MB"), dir.path() + QStringLiteral("/STARA.MB"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const QString table = QStringLiteral("Stara%1.DB").arg(round);
    DirtyStack();
    ASSERT_EQ(ImportParadoxTable(*db, path, table), 2);
    Dataset ds(db.get());
    ds.setTableName(table);
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Łódź Żółw"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Ilosc")).asInteger(), 123456);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits(), 12345678);
  }
}

} // namespace
