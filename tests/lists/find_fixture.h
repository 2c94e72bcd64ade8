// A firm table of five rows with a field of every kind the search reads, two rows highlighted by
// user 1, and named indexes of which two are never offered as orderings.
#pragma once

#include "foundation/ztable_fixture.h"

#include <QDate>

namespace dz::test {

// Defines a table and five rows and writes them into the "DANE.1" folder database before each
// test, so a test can tell in advance on which row a search must stop. SetUp creates the table
// first, then copies each member of a row into a field found by its name, so the names in both
// places must stay in step. Rows go in as listed, and the tests rely on that order. A test then
// opens its own ZTable through PrepareSearch and reads the current row's name with RowName.
inline TableDef SearchTable() {
  TableDef t;
  t.name = QStringLiteral("Szukaj.DB");
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("Ilość"), FieldType::Long, 0, false},
      {QStringLiteral("Cena"), FieldType::Number, 0, false},
      {QStringLiteral("Kwota"), FieldType::Money, 0, false},
      {QStringLiteral("Data"), FieldType::Date, 0, false},
      {QStringLiteral("Opis"), FieldType::Memo, 0, false},
      {QStringLiteral("Aktywny"), FieldType::Logical, 0, false},
      {QStringLiteral("@F7"), FieldType::Long, 0, false},
      {QStringLiteral("@P"), FieldType::Long, 0, false},
  };
  // The unnamed index orders by "@I", and the ordering test sees it under the text "Kolejność
  // wprowadzania".
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false},
      {QStringLiteral("Alfabet"), {QStringLiteral("Nazwa"), QStringLiteral("@I")}, false, true, false, false},
      {QStringLiteral("@Ukryty"), {QStringLiteral("Ilość")}, false, false, false, false},
      {QStringLiteral("HighIndex"), {QStringLiteral("@P")}, false, false, false, false},
  };
  return t;
}

struct SearchRow {
  const char *name;
  int quantity;
  double price;
  // Counts ten-thousandths: the searches find 1250000 as "125", 5 as "0,0005" and -15000 as
  // "-1,5".
  qint64 amountUnits;
  QDate date;
  const char *memo;
  int author; // "@F7"
  bool highlighted;
};

inline const std::vector<SearchRow> &SearchRows() {
  // Expected results hang on these values: the fragment "abc" matches the second row only without
  // regard to case, and author and quantity decide the filtered counts.
  static const std::vector<SearchRow> rows = {
      {"Alfa", 10, 6.6, 1250000, QDate(2020, 5, 1), "linia1\r\nlinia2", 1, false},
      {"XABCY", 20, 1.5, 5, QDate(2021, 1, 2), "", 1, true},
      {"Beta", 30, 2, 100000, QDate(2022, 3, 4), "", 2, false},
      {"abc", 40, 0.25, -15000, QDate(2023, 6, 7), "", 1, true},
      {"Gamma", 50, 100, 0, QDate(2024, 8, 9), "", 2, false},
  };
  return rows;
}

class SearchTableTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    Database &db = FolderDatabase(Folder("DANE.1"));
    db.createTable(SearchTable());
    Dataset ds(&db);
    ds.setTableName(QStringLiteral("Szukaj.DB"));
    ds.open();
    for (const SearchRow &r : SearchRows()) {
      ds.insert();
      ds.fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(r.name));
      ds.fieldByName(QStringLiteral("Ilość")).setInteger(r.quantity);
      ds.fieldByName(QStringLiteral("Cena")).setFloat(r.price);
      ds.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(r.amountUnits);
      ds.fieldByName(QStringLiteral("Data")).setDate(r.date);
      // An empty memo is not written at all, so only the first row gets a text in "Opis".
      if (*r.memo)
        ds.fieldByName(QStringLiteral("Opis")).setString(QString::fromUtf8(r.memo));
      ds.fieldByName(QStringLiteral("Aktywny")).setBoolean(true);
      ds.fieldByName(QStringLiteral("@F7")).setInteger(r.author);
      ds.fieldByName(QStringLiteral("@P")).setInteger(r.highlighted ? 1 : 0);
      ds.post();
    }
  }
  // The search table, open on its first row, named as the windows show it.
  void PrepareSearch(ZTable &t) {
    t.setName(QStringLiteral("SzukajT"));
    t.setTableName(QStringLiteral("Szukaj.DB"));
    t.SetOutTableName(QStringLiteral("Szukane"));
    t.EnsureOpen();
    // Gives a known starting row, also when a test closes the table and prepares it again.
    t.first();
  }
  static QString RowName(ZTable &t) { return t.fieldByName(QStringLiteral("Nazwa")).asString(); }
};

} // namespace dz::test
