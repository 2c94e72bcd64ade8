// A database root with one firm (DANE.1) and the transfers module over it: the firm's names, tax
// number and REGON, its default account, a working period of March 2011, a shell that counts the
// working-date renewals and an owning window that records the table's messages.
#pragma once

#include "data/przdm.h"
#include "kdm_fixture.h"

#include <QVariant>
#include <utility>
#include <vector>

namespace dz::test {

class TestPrzDmShell : public PrzDMShell {
public:
  void WorkingDateChanged() override { ++renewals; }
  int renewals = 0;
};

class RecordingWindow : public TableOwner {
public:
  void TableMessage(ZTable &, int message, std::intptr_t, std::intptr_t) override {
    messages.push_back(message);
  }
  // The module's own messages (0x424 … 0x427), in order.
  std::vector<int> accountMessages() const {
    std::vector<int> out;
    for (int m : messages)
      if (m >= 0x424 && m <= 0x427)
        out.push_back(m);
    return out;
  }
  std::vector<int> messages;
};

inline const QString kFirmAccount = QStringLiteral("94 1090 1522 0000 0000 5225 5177");

class PrzdmTest : public KdmTest {
protected:
  void SetUp() override {
    KdmTest::SetUp();
    MakeFirmTables();
    Database &bin = Db(QStringLiteral("BIN"));
    bin.exec(
        u("UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = ?, \"Nazwa 2\" = 'ul. Długa 5', \"NIP\" = '525-000-12-34', "
          "\"Regon\" = '012345678' WHERE \"@I\" = 1"),
        {u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści")});
    bin.exec(
        u("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\", \"Domyślny\", \"Aktywny\") VALUES "
          "(1, 'Pomocniczy', '11 1020 1026 0000 1102 0012 3456', 0, 1), (1, 'Główny', ?, 1, 1)"),
        {kFirmAccount});
    SetPeriod(QDate(2011, 3, 15), 3, 2011, QDate(2011, 3, 1), QDate(2011, 3, 31));
  }
  void TearDown() override {
    przdm.reset();
    KdmTest::TearDown();
  }
  static void SetPeriod(const QDate &workingDate, int code, int year, const QDate &begin, const QDate &end) {
    ProgramVars &v = Vars();
    v.mainCurDate = workingDate;
    v.mainCurMonth = code;
    v.mainCurYear = year;
    v.mainBeginDate = begin;
    v.mainEndDate = end;
  }
  TPrzDM &Przdm() {
    if (!przdm) {
      przdm = std::make_unique<TPrzDM>(Dm(), Kdm(), settings, pshell);
      przdm->NPrzelewT.BeforePostConfirmation = false;
    }
    return *przdm;
  }
  ZTable &Prz() {
    Przdm().NPrzelewT.EnsureOpen();
    return Przdm().NPrzelewT;
  }
  Field &P(const char *name) { return Prz().fieldByName(u(name)); }
  // A complete ordinary transfer on the new record, which the checks let through without a word.
  void FillValid() {
    P("Kwota").setMoneyUnits(1234500);
    P("Tytułem 1").setString(u("Faktura 1/2011"));
    P("Rodzaj").setInteger(0);
  }
  // A transfer with the values given over the defaults, posted.
  void Post(const std::vector<std::pair<const char *, QVariant>> &values) {
    ZTable &t = Prz();
    t.insert();
    FillValid();
    for (const auto &[name, value] : values)
      t.fieldByName(u(name)).setValue(value);
    t.post();
  }
  int Transfers() { return Count("NPrzelew.DB"); }

  TestPrzDmShell pshell;
  RecordingWindow window;
  std::unique_ptr<TPrzDM> przdm;
};

} // namespace dz::test
