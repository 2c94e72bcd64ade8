// Small builders for the table layer's tests: a temporary data folder with a database and a
// table of every field type.
#pragma once

#include "platform/db_database.h"
#include "platform/db_dataset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {

// Builds table definitions, sample rows and a temporary database for tests of the table layer. A
// test class based on DbTest gets a new folder and an open Database in SetUp, creates a table from
// one of the definitions here, loads it with Fill and can read one field of it back with Column.
// Fill sets fields by the names NamesTable gives them, so it suits only tables that have those
// fields.
inline TableDef AllTypesTable(const QString &name = QStringLiteral("Wszystko.DB")) {
  TableDef t;
  t.name = name;
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa firmy"), FieldType::Alpha, 20, false},
      {QStringLiteral("Krótka"), FieldType::Short, 0, false},
      {QStringLiteral("Długa"), FieldType::Long, 0, false},
      {QStringLiteral("Liczba"), FieldType::Number, 0, false},
      {QStringLiteral("Kwota"), FieldType::Money, 0, false},
      {QStringLiteral("Zus"), FieldType::Logical, 0, false},
      {QStringLiteral("Data"), FieldType::Date, 0, false},
      {QStringLiteral("Czas"), FieldType::Time, 0, false},
      {QStringLiteral("@F7DataCzas"), FieldType::Timestamp, 0, false},
      {QStringLiteral("Opis"), FieldType::Memo, 200, false},
      {QStringLiteral("Sformatowany"), FieldType::FmtMemo, 0, false},
      {QStringLiteral("Obraz"), FieldType::Graphic, 0, false},
      {QStringLiteral("Dane"), FieldType::Blob, 0, false},
      {QStringLiteral("Bajty"), FieldType::Bytes, 8, false},
  };
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa firmy")}, false, true, false, false},
  };
  return t;
}

// Contractors-like table: name, city, amount, firm link.
inline TableDef NamesTable(const QString &name = QStringLiteral("Kontrah.DB")) {
  TableDef t;
  t.name = name;
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("@IFirma"), FieldType::Long, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, true},
      {QStringLiteral("Miejscowość"), FieldType::Alpha, 30, false},
      {QStringLiteral("Kwota"), FieldType::Money, 0, false},
      {QStringLiteral("Data"), FieldType::Date, 0, false},
  };
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false},
      {QStringLiteral("Firma"),
       {QStringLiteral("@IFirma"), QStringLiteral("Nazwa")},
       false,
       true,
       false,
       false},
      {QStringLiteral("Malejąco"), {QStringLiteral("Kwota")}, false, false, true, false},
  };
  return t;
}

// A null city leaves the field unset, so it reads as NULL. Units count ten-thousandths of the
// currency unit: 1005000 is 100.5.
struct Row {
  int firm;
  const char *name;
  const char *city;
  qint64 units;
};

// Leaves "@I" to the auto-increment, so in a new table the rows are numbered 1, 2, 3 in the order
// given, and tests select them by those numbers.
inline void Fill(Database &db, const QString &table, const std::vector<Row> &rows) {
  Dataset ds(&db);
  ds.setTableName(table);
  ds.open();
  Database::Transaction t(db);
  for (const Row &r : rows) {
    ds.insert();
    ds.fieldByName(QStringLiteral("@IFirma")).setInteger(r.firm);
    ds.fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(r.name));
    if (r.city)
      ds.fieldByName(QStringLiteral("Miejscowość")).setString(QString::fromUtf8(r.city));
    ds.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(r.units);
    ds.post();
  }
  t.commit();
}

// Needs an open dataset and moves its cursor: afterwards it stands at the end, not on the row it
// had before.
inline QStringList Column(Dataset &ds, const QString &field) {
  QStringList out;
  for (ds.first(); !ds.eof(); ds.next())
    out << ds.fieldByName(field).asString();
  return out;
}

class DbTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true, QStringLiteral("Jan"));
  }
  // Declared before db so that it is destroyed after it: the database is closed before its folder
  // is deleted.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
};

} // namespace dz::test

// Stands outside the namespace because googletest finds PrintTo by the argument's type, and
// QString lives in the global namespace.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}
