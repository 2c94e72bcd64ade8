// A database of the catalogue with one firm (number 1, current) and the central data module over it,
// for the rules of the tables that hang on a firm: bank accounts, owners, places of business.
#pragma once

#include "tdm_fixture.h"

#include "foundation/account_numbers.h"

namespace dz::test {

class FirmTablesTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Firma', 'DANE.1'), "
                "(2, 'Druga', 'DANE.2')");
    Exec("BIN", "INSERT INTO \"KRAJ.DB\" (\"Nazwa\", \"Kod\") VALUES ('Niemcy', 'DE'), ('Polska', 'PL')");
    Vars().FirmNo = 1;
    Vars().FirmDir = Path("DANE.1");
    Vars().mainCurDate = QDate(2011, 4, 28);
  }
  QVariant Bin(const QString &sql, const QVariantList &params = {}) { return Db("BIN").scalar(sql, params); }
  // A valid 26-digit account of the bank number, written without blanks.
  static QString Nrb(const QString &bank, const QString &rest) {
    return NrbCheckDigits(bank + rest, 0) + bank + rest;
  }
};

} // namespace dz::test
