// A transfer as a user enters it, through the transfers module alone (no window): the defaults of
// each kind, the tax transfer remembered for the next one, and the bank name of a bank number.
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/table_helpers.h"
#include "foundation/zbuffer.h"
#include "przdm_fixture.h"

namespace dz::test {
namespace {

class TransferEntryDefaultsTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Database &bin = Db(QStringLiteral("BIN"));
    bin.exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa\" = 'PHU WIELKA' WHERE \"@I\" = 1"));
    bin.exec(
        u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"Nazwa 1\", \"Nazwa 2\", \"CIT\", \"VAT\", \"Domyślny\", "
          "\"@UC\") VALUES ('US Testowy', 'Urząd Skarbowy Testowy', 'ul. Skarbowa 1', "
          "'11 1010 1010 0000 1111 2222 3333', '83 1010 1010 0000 1111 2222 3333', 1, 0)"));
    office = bin.scalar(u("SELECT \"@I\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = 'US Testowy'")).toInt();
  }
  // A new transfer of the kind, as the record page starts it.
  ZTable &NewTransfer(TransferKind kind) {
    ZTable &t = Prz();
    t.insert();
    Przdm().NewTransferDefaults(kind);
    return t;
  }
  QString S(const QString &name) { return Prz().fieldByName(name).asString(); }
  QString Remembered(const char *key) { return settings.ReadUserString("Veririv", u(key), 1, "?"); }

  int office = 0;
};

TEST_F(TransferEntryDefaultsTest, EachKindSetsItsKindAndTheSocialInsuranceMark) {
  // The payee's account: the firm's default one for an ordinary transfer; a tax one with nothing
  // remembered starts without one; a ZUS one has no check digits (its account follows its code).
  struct Case {
    TransferKind kind;
    bool zus;
    const char *payer1; // null: the firm's full name; ZUS takes its short name
    const char *payer2;
    const char *idType;
    const char *lk;
    const char *bankNo;
  };
  const QString fullName = u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści").left(54);
  const Case cases[] = {{KindOrdinary, false, nullptr, "ul. Długa 5", "N", "94", "10901522"},
                        {KindTax, false, nullptr, "ul. Długa 5", "N", "", ""},
                        {KindZus, true, "PHU WIELKA", "", "1", "", "10901522"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.kind));
    ZTable &t = NewTransfer(c.kind);
    EXPECT_EQ(t.fieldByName(tf::Kind).asInteger(), c.kind);
    EXPECT_EQ(t.fieldByName(tf::Zus).asBoolean(), c.zus);
    EXPECT_EQ(S(tf::PayerName1), c.payer1 ? u(c.payer1) : fullName);
    EXPECT_EQ(S(tf::PayerName2), u(c.payer2));
    EXPECT_EQ(S(tf::IdType), u(c.idType));
    EXPECT_EQ(S(tf::Lk), u(c.lk));
    EXPECT_EQ(S(tf::BankNo), u(c.bankNo));
    t.cancel();
  }
}

TEST_F(TransferEntryDefaultsTest, ATaxTransferIsRememberedAndStartsTheNextOne) {
  // Nothing remembered: the payee and titles start empty, the firm's own account is the payee's.
  ZTable &t = NewTransfer(KindTax);
  EXPECT_EQ(S(tf::PayeeName1), "");
  EXPECT_EQ(S(tf::Title1), "");
  t.fieldByName(tf::PayeeId).setInteger(office);
  t.fieldByName(tf::IsContractor).setBoolean(false);
  t.fieldByName(tf::PayeeName1).setString(u("Urząd Skarbowy Testowy"));
  t.fieldByName(tf::PayeeName2).setString(u("ul. Skarbowa 1"));
  t.fieldByName(tf::AccountKind).setInteger(1);
  t.fieldByName(tf::Amount).setMoneyUnits(10000);
  t.fieldByName(tf::Title1).setString("VAT-7");
  t.fieldByName(tf::Title2).setString("Za marzec");
  Przdm().RememberTaxTransfer();
  // Without an owning window the module asks about the made-up office account's check digits.
  user.Answer(IdYes, u("Problem z przelewem"));
  t.post();
  EXPECT_EQ(Remembered("PodatkiUs1"), u("Urząd Skarbowy Testowy"));
  EXPECT_EQ(Remembered("PodatkiNrBanku"), "10101010");
  EXPECT_EQ(Remembered("PodatkiRRach"), "1");
  EXPECT_EQ(Remembered("PodatkiIdentyfikacja"), "Za marzec");

  // An ordinary transfer and a tax one being edited leave the remembered keys alone.
  NewTransfer(KindOrdinary);
  t.fieldByName(tf::Title2).setString("Zwykły");
  Przdm().RememberTaxTransfer();
  t.cancel();
  t.last();
  EditWithRetry(t);
  t.fieldByName(tf::Title2).setString("Inny okres");
  Przdm().RememberTaxTransfer();
  t.cancel();
  EXPECT_EQ(Remembered("PodatkiIdentyfikacja"), "Za marzec");

  // The next one finds the office again by its names, with its account of the remembered kind.
  Db(QStringLiteral("BIN"))
      .exec(u("UPDATE \"URZSKARB.DB\" SET \"VAT\" = '10 1010 1010 0000 4444 5555 6666'"));
  NewTransfer(KindTax);
  EXPECT_EQ(t.fieldByName(tf::PayeeId).asInteger(), office);
  EXPECT_FALSE(t.fieldByName(tf::IsContractor).asBoolean());
  EXPECT_EQ(t.fieldByName(tf::AccountKind).asInteger(), 1);
  EXPECT_EQ(S(tf::PayeeName2), u("ul. Skarbowa 1"));
  EXPECT_EQ(S(tf::PayeeAccount), "0000 4444 5555 6666");
  EXPECT_EQ(S(tf::Title1), "VAT-7");
  EXPECT_EQ(S(tf::Title2), "Za marzec");
  t.cancel();

  // An office gone from the register: the remembered texts themselves.
  Db(QStringLiteral("BIN")).exec(u("DELETE FROM \"URZSKARB.DB\""));
  NewTransfer(KindTax);
  EXPECT_EQ(S(tf::PayeeName1), u("Urząd Skarbowy Testowy"));
  EXPECT_EQ(S(tf::Lk), "83");
  EXPECT_EQ(S(tf::BankNo), "10101010");
  EXPECT_EQ(S(tf::PayeeAccount), "0000 1111 2222 3333");
  EXPECT_EQ(S(tf::Title1), "VAT-7");
  t.cancel();
}

TEST_F(TransferEntryDefaultsTest, APastedTaxTransferKeepsWhatItWasCopiedWith) {
  settings.WriteUserString("Veririv", "PodatkiUs1", 1, u("Urząd Skarbowy Testowy"));
  settings.WriteUserString("Veririv", "PodatkiSymbol", 1, "PIT-4");
  Post({{"Rodzaj", int(KindTax)}, {"Tytułem 1", u("CIT-8")}, {"Nazwa odbiorcy 1", u("Urząd X")}});
  ZTable &t = Prz();
  t.Buffer()->CopyRecord();
  t.PastePending = true;
  t.insert();
  Przdm().NewTransferDefaults(KindTax);
  t.PastePending = false;
  EXPECT_EQ(t.fieldByName(tf::Kind).asInteger(), KindTax);
  EXPECT_FALSE(t.fieldByName(tf::Zus).asBoolean());
  EXPECT_EQ(S(tf::PayeeName1), u("Urząd X"));
  EXPECT_EQ(S(tf::Title1), "CIT-8");
  t.cancel();
}

TEST_F(TransferEntryDefaultsTest, TheBankNameOfABankNumber) {
  Db(QStringLiteral("BIN"))
      .exec(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES ('Bank Testowy', "
              "'12345678', 0)"));
  EXPECT_EQ(Dm().BankName("12345678"), "Bank Testowy");
  EXPECT_EQ(Dm().BankName("87654321"), "");
}

} // namespace
} // namespace dz::test
