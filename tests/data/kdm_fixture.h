// A database root with one firm (DANE.1) and the contractors module over it: a firm row, a postal
// code and two banks in the common tables, a shell whose address-history flag, marker and clock the
// tests set, and helpers that save contractors through the module's table.
#pragma once

#include "data/kdm.h"
#include "tdm_fixture.h"

namespace dz::test {

class TestKdmShell : public KDMShell {
public:
  bool AddressHistoryOn() const override { return historyOn; }
  QString FirmSection() const override { return QStringLiteral("Firma_1"); }
  bool AddressTestingMarker() const override { return marker; }
  QDateTime Now() const override { return now; }

  bool historyOn = false;
  bool marker = false;
  QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30));
};

inline QString u(const char *s) {
  return QString::fromUtf8(s);
}

class KdmTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    Vars().FirmNo = 1;
    Vars().FirmDir = Path("DANE.1");
    Vars().HomeCurrencyId = 3;
    Database &bin = Db(QStringLiteral("BIN"));
    bin.exec(u("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES (1, 'Firma', "
               "'DANE.1', 1)"));
    bin.exec(u("INSERT INTO \"KOD.DB\" (\"Kod\", \"Miasto\", \"IWOJ\") VALUES ('00-950', 'Warszawa', 14)"));
    bin.exec(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('Bank Zachodni', '10901522'), "
               "('Bank z kreską', '11602202-')"));
  }
  void TearDown() override {
    kdm.reset();
    TdmTest::TearDown();
  }
  // The firm's tables, as a new firm folder gets them (or an older layout when given).
  void MakeFirmTables(const std::optional<TableDef> &contractors = std::nullopt) {
    { Database made(Path("DANE.1"), true); }
    Database &firm = Db(QStringLiteral("DANE.1"));
    if (contractors)
      firm.createTable(*contractors);
    CreateMissingTables(firm, TableFolder::Firm);
  }
  TKDM &Kdm() {
    if (!kdm) {
      kdm = std::make_unique<TKDM>(Dm(), settings, kshell);
      kdm->KontrT.BeforePostConfirmation = false;
    }
    return *kdm;
  }
  ZTable &Kontr() {
    Kdm().KontrT.EnsureOpen();
    return Kdm().KontrT;
  }
  // A new contractor with the fields given, posted through the module's table.
  void Insert(const std::vector<std::pair<const char *, QVariant>> &values) {
    ZTable &t = Kontr();
    t.insert();
    for (const auto &[name, value] : values)
      t.fieldByName(u(name)).setValue(value);
    t.post();
  }
  void Edit(const std::vector<std::pair<const char *, QVariant>> &values) {
    ZTable &t = Kontr();
    t.edit();
    for (const auto &[name, value] : values)
      t.fieldByName(u(name)).setValue(value);
    t.post();
  }
  QVariant Firm(const QString &sql, const QVariantList &params = {}) {
    return Db(QStringLiteral("DANE.1")).scalar(sql, params);
  }
  int Count(const char *table) { return Firm(u("SELECT COUNT(*) FROM main.\"%1\"").arg(u(table))).toInt(); }

  TestKdmShell kshell;
  std::unique_ptr<TKDM> kdm;
};

} // namespace dz::test
