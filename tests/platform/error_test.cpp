#include "platform/error.h"

#include <gtest/gtest.h>

TEST(Error, CarriesPolishTextAsUtf8) {
  dz::Error e(QStringLiteral("Błąd zapisu"), QStringLiteral("szczegóły"));
  EXPECT_EQ(e.text(), QStringLiteral("Błąd zapisu"));
  EXPECT_STREQ(e.what(), "Błąd zapisu");
  EXPECT_EQ(e.detail(), QStringLiteral("szczegóły"));
}

#include "db_fixture.h"
#include "platform/write_errors.h"

#include <QDir>
#include <cerrno>

using namespace dz;

// A write refused for lack of room names the place in Polish; other refusals keep their own text
// with the system's reason in Polish (the C library's is English).
TEST(WriteErrors, NoRoomIsNamedWithThePlace) {
  for (int err : {ENOSPC, EDQUOT, EFBIG}) {
    try {
      ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: /tmp/a.zpk"), QStringLiteral("/tmp/a.zpk"), err);
      ADD_FAILURE() << err;
    } catch (const DiskFullError &e) {
      EXPECT_EQ(e.text(), QStringLiteral("Brak miejsca na dysku: ") + QDir::toNativeSeparators("/tmp/a.zpk"));
      EXPECT_EQ(e.where(), QStringLiteral("/tmp/a.zpk"));
    }
  }
  try {
    ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: /tmp/a.zpk"), QStringLiteral("/tmp/a.zpk"), EACCES);
    ADD_FAILURE();
  } catch (const DiskFullError &) {
    ADD_FAILURE() << "not a full disk";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Błąd zapisu zbioru: /tmp/a.zpk"));
    EXPECT_EQ(e.detail(), QStringLiteral("brak dostępu"));
  }
  EXPECT_EQ(SystemErrorText(0), QStringLiteral("nieznana przyczyna"));
  EXPECT_EQ(SystemErrorText(EIO), QStringLiteral("błąd wejścia-wyjścia dysku"));
}

// The database file at its size limit (as a full disk): a post says so with the file, in Polish,
// instead of "Błąd bazy danych" with the engine's English detail.
using DiskFullDbTest = test::DbTest;

TEST_F(DiskFullDbTest, FullDatabaseIsTheDiskWithTheFileNamed) {
  db->createTable(test::AllTypesTable());
  const int pages = db->scalar(QStringLiteral("PRAGMA page_count")).toInt();
  db->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 4));
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  QString text, detail;
  try {
    for (int i = 0; i < 100; ++i) {
      ds.insert();
      ds.fieldByName(QStringLiteral("Opis")).setString(QString(16000, QLatin1Char('x')));
      ds.post();
    }
  } catch (const Error &e) {
    text = e.text();
    detail = e.detail();
  }
  EXPECT_EQ(text, QStringLiteral("Brak miejsca na dysku: ") + QDir::toNativeSeparators(db->filePath()));
  EXPECT_EQ(detail, QStringLiteral("brak miejsca na dysku"));
}
