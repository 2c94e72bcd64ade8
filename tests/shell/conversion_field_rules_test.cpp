// The field rules of the conversion of older data, over pairs of tables: an old table positioned
// on its row and the new table with a row being inserted.
#include "foundation/exception_handler.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "shell/conversion_field_rules.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace dz;

class ConversionFieldRules : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true, QStringLiteral("Jan"));
  }
  // Makes both tables; the old one gets its rows (field name → value), the new one is opened in
  // insert state. "@I" comes first in both.
  void Tables(const QString &name, std::vector<FieldDef> oldFields, std::vector<FieldDef> newFields,
              const std::vector<std::vector<QVariant>> &oldRows) {
    TableDef o;
    o.name = QStringLiteral("STARE_") + name;
    o.fields = std::move(oldFields);
    o.fields.insert(o.fields.begin(), {QStringLiteral("@I"), FieldType::Long, 0, false});
    db->createTable(o);
    TableDef n;
    n.name = name;
    n.fields = std::move(newFields);
    n.fields.insert(n.fields.begin(), {QStringLiteral("@I"), FieldType::Long, 0, false});
    db->createTable(n);
    oldT = std::make_unique<Dataset>(db.get());
    oldT->setTableName(o.name);
    oldT->open();
    for (const auto &row : oldRows) {
      oldT->append();
      for (size_t i = 0; i < row.size(); ++i)
        oldT->field(int(i)).setValue(row[i]);
      oldT->post();
    }
    newT = std::make_unique<Dataset>(db.get());
    newT->setTableName(name);
    newT->open();
  }
  int NewPos(const char *name) { return newT->fieldByName(QString::fromUtf8(name)).index(); }
  int OldPos(const char *name) { return oldT->fieldByName(QString::fromUtf8(name)).index(); }
  // The default of the new field on a fresh row: the answer and the value set.
  std::pair<bool, QVariant> Default(const char *field) {
    newT->cancel();
    newT->insert();
    const bool answer = DefaultForNewField(*newT, *oldT, NewPos(field));
    return {answer, newT->fieldByName(QString::fromUtf8(field)).value()};
  }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> oldT, newT;
};

// The old text column "DOMYŚLNY" of the firm accounts becomes the Boolean: "X" is true, anything
// else false; in another table the same column is copied as it stands.
TEST_F(ConversionFieldRules, DefaultAccountTextBecomesBoolean) {
  Tables("BANKACC.DB", {{QStringLiteral("Domyślny"), FieldType::Alpha, 1, false}},
         {{QStringLiteral("DOMYŚLNY"), FieldType::Logical, 0, false}},
         {{1, "X"}, {2, " "}, {3, "T"}, {4, QVariant()}});
  const std::vector<bool> expected{true, false, false, false};
  int row = 0;
  for (oldT->first(); !oldT->eof(); oldT->next(), ++row) {
    newT->insert();
    CopyUpgradeFieldValue(*newT, *oldT, OldPos("Domyślny"), NewPos("DOMYŚLNY"));
    EXPECT_EQ(newT->fieldByName("DOMYŚLNY").value(), QVariant(bool(expected[size_t(row)]))) << row;
    newT->cancel();
  }
}

// A value the new field cannot take stops the table with the file, row and field named; the two
// stamp fields never stop it.
TEST_F(ConversionFieldRules, FailedCopyNamesFileRowAndField) {
  Tables("FIRM.DB",
         {{QStringLiteral("Kwota"), FieldType::Alpha, 10, false},
          {QStringLiteral("@F7DataCzas"), FieldType::Alpha, 20, false},
          {QStringLiteral("@F6DataCzas"), FieldType::Timestamp, 0, false}},
         {{QStringLiteral("Kwota"), FieldType::Long, 0, false},
          {QStringLiteral("@F7DataCzas"), FieldType::Timestamp, 0, false},
          {QStringLiteral("@F6DataCzas"), FieldType::Timestamp, 0, false}},
         {{7, "dużo", "wczoraj", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))}});
  oldT->first();
  newT->insert();
  EXPECT_NO_THROW(CopyUpgradeFieldValue(*newT, *oldT, OldPos("@F7DataCzas"), NewPos("@F7DataCzas")));
  EXPECT_TRUE(newT->fieldByName("@F7DataCzas").isNull());
  CopyUpgradeFieldValue(*newT, *oldT, OldPos("@F6DataCzas"), NewPos("@F6DataCzas"));
  EXPECT_EQ(newT->fieldByName("@F6DataCzas").asDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));

  // What the field itself says of the value, then where it stands.
  QString own;
  try {
    newT->fieldByName("Kwota").setValue(QStringLiteral("dużo"));
  } catch (const std::exception &e) {
    own = ExceptionText(e);
  }
  ASSERT_FALSE(own.isEmpty());
  try {
    CopyUpgradeFieldValue(*newT, *oldT, OldPos("Kwota"), NewPos("Kwota"));
    FAIL() << "the copy did not stop";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), own + "\rPlik STARE_FIRM.DB, rekord @I=7, pole: Kwota");
  }
}

TEST_F(ConversionFieldRules, DefaultsOfNewFieldsByTable) {
  struct Case {
    const char *table;
    const char *field;
    FieldDef def;
    bool answer;
    QVariant value;
  };
  auto f = [](const char *name, FieldType type, int size = 0) {
    return FieldDef{QString::fromUtf8(name), type, size, false};
  };
  const std::vector<Case> cases = {
      {"BANKACC.DB", "@Wydruk", f("@Wydruk", FieldType::Alpha, 1), true, QStringLiteral("0")},
      {"BANKACC.DB", "@CommonPrintOps", f("@CommonPrintOps", FieldType::Logical), true, true},
      {"BANKACC.DB", "Aktywny", f("Aktywny", FieldType::Logical), true, true},
      {"BANKACC.DB", "PozwolNaLuki", f("PozwolNaLuki", FieldType::Logical), true, false},
      {"BANKACC.DB", "Inne", f("Inne", FieldType::Long), false, QVariant()},
      {"FIRM.DB", "NrSeryjneSzerokosc", f("NrSeryjneSzerokosc", FieldType::Long), true, 80},
      {"FIRM.DB", "NrSeryjneNazwa", f("NrSeryjneNazwa", FieldType::Alpha, 20), true, QStringLiteral("Nr seryjny")},
      {"FIRM.DB", "MinOdsetki", f("MinOdsetki", FieldType::Money), true, qint64(100000)},
      {"FIRM.DB", "Marza", f("Marza", FieldType::Long), true, 0},
      {"FIRM.DB", "Transakcje zagraniczne", f("Transakcje zagraniczne", FieldType::Logical), true, false},
      {"FIRM.DB", "Vat7", f("Vat7", FieldType::Logical), true, true},
      {"FIRM.DB", "Nieznane", f("Nieznane", FieldType::Long), false, QVariant()},
      {"ST.DB", "Typ", f("Typ", FieldType::Short), true, 4},
      {"ST.DB", "Komplet", f("Komplet", FieldType::Short), true, 0},
      {"KP.DB", "DivideIntoUsers", f("DivideIntoUsers", FieldType::Logical), true, false},
      // The same name in a table the rules do not know.
      {"INNA.DB", "Aktywny", f("Aktywny", FieldType::Logical), false, QVariant()},
  };
  int folder = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.field);
    // Each case in a folder of its own, so that the table names can repeat.
    oldT.reset();
    newT.reset();
    const QString path = dir.filePath(QString::number(++folder));
    ASSERT_TRUE(QDir().mkpath(path));
    db = std::make_unique<Database>(path, true, QStringLiteral("Jan"));
    Tables(QString::fromUtf8(c.table), {}, {c.def}, {{1}});
    oldT->first();
    const auto [answer, value] = Default(c.field);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(value, c.value);
  }
}

// The owners' new address kinds take the main address; the health contributions follow the row's
// count; the reduced bases get false and still answer false.
TEST_F(ConversionFieldRules, OwnersTakeTheirMainAddress) {
  auto alpha = [](const char *name) { return FieldDef{QString::fromUtf8(name), FieldType::Alpha, 40, false}; };
  Tables("OWNERS.DB", {alpha("Ulica"), alpha("Miejscowość")},
         {alpha("Ulica"), alpha("Miejscowość"), alpha("Z Ulica"), alpha("Z Miejscowość"), alpha("K Ulica"),
          alpha("K Miejscowość"), {QStringLiteral("@ZOps"), FieldType::Short, 0, false},
          {QStringLiteral("@KOps"), FieldType::Short, 0, false},
          {QStringLiteral("Ilosc_skladek"), FieldType::Short, 0, false},
          {QStringLiteral("Ilosc_skladek_zdrow"), FieldType::Short, 0, false},
          {QStringLiteral("Obnizone_podstawy_ERCW"), FieldType::Logical, 0, false}},
         {{1, "Polna 1", "Łódź"}});
  oldT->first();
  newT->insert();
  newT->fieldByName("Ulica").setString("Polna 1");
  newT->fieldByName("Miejscowość").setString("Łódź");
  EXPECT_TRUE(DefaultForNewField(*newT, *oldT, NewPos("@ZOps")));
  EXPECT_EQ(newT->fieldByName("@ZOps").asInteger(), 0);
  EXPECT_EQ(newT->fieldByName("Z Ulica").asString(), "Polna 1");
  EXPECT_EQ(newT->fieldByName("Z Miejscowość").asString(), "Łódź");
  EXPECT_TRUE(newT->fieldByName("K Ulica").isNull());
  EXPECT_TRUE(DefaultForNewField(*newT, *oldT, NewPos("@KOps")));
  EXPECT_EQ(newT->fieldByName("@KOps").asInteger(), 2);
  EXPECT_EQ(newT->fieldByName("K Miejscowość").asString(), "Łódź");
  newT->fieldByName("Ilosc_skladek").setInteger(3);
  EXPECT_TRUE(DefaultForNewField(*newT, *oldT, NewPos("Ilosc_skladek_zdrow")));
  EXPECT_EQ(newT->fieldByName("Ilosc_skladek_zdrow").asInteger(), 3);
  EXPECT_TRUE(DefaultForNewField(*newT, *oldT, NewPos("Ilosc_skladek")));
  EXPECT_EQ(newT->fieldByName("Ilosc_skladek").asInteger(), 1);
  EXPECT_FALSE(DefaultForNewField(*newT, *oldT, NewPos("Obnizone_podstawy_ERCW")));
  EXPECT_EQ(newT->fieldByName("Obnizone_podstawy_ERCW").value(), QVariant(false));
}

TEST_F(ConversionFieldRules, ContractorTaxNumberWithoutSeparatorsAndPrefix) {
  Tables("KONTRAH.DB", {{QStringLiteral("Nip"), FieldType::Alpha, 20, false}},
         {{QStringLiteral("Nip"), FieldType::Alpha, 20, false}, {QStringLiteral("NIP1"), FieldType::Alpha, 20, false}},
         {{1, "PL 123-456-78-90"}});
  oldT->first();
  newT->insert();
  EXPECT_TRUE(DefaultForNewField(*newT, *oldT, NewPos("NIP1")));
  EXPECT_EQ(newT->fieldByName("NIP1").asString(), "1234567890");
}

} // namespace
