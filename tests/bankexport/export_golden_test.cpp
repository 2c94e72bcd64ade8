// The files of the twenty systems for one small firm, compared byte for byte with the expected files
// in golden/ (written out by hand from the formats): a cash payment "W" first (no line, but counted,
// the source of the Heuthes-Baset header and a line of the defCOM payees file), an ordinary transfer
// of 123,45 zł whose title holds the separators, a tax and a ZUS payment, names with Polish letters,
// the firm's account as stored with its client number and bank names from the register. The
// fixed-width systems also keep their line lengths under each option that changes them.
#include "bankexport/export_options.h"
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "data/przdm_fixture.h"
#include "foundation/codepage.h"

#include <QFile>

namespace dz::test {
namespace {

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportGoldenTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Database &bin = Db(u("BIN"));
    bin.exec(u("DELETE FROM \"BANK.DB\""));
    bin.exec(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES (?, '10901522'), (?, '10201026'), "
               "(?, '10101371')"),
             {u("Bank Zachodni WBK Łódź"), u("PKO BP Oddział 1 w Łodzi"), u("NBP O/Okręgowy w Łodzi")});
    bin.exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = ?, \"Nazwa 2\" = ? WHERE \"@I\" = 1"),
             {u("Firma Łódź Sp. z o.o."), u("ul. Żółta 7")});
    Statement st =
        Db(u("DANE.1"))
            .prepare(u("INSERT INTO \"NPrzelew.DB\" (\"WP\", \"Rodzaj\", \"Data\", \"Kwota\", \"Waluta\", "
                       "\"Tytułem 1\", "
                       "\"Tytułem 2\", \"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", \"Nr rachunku "
                       "zleceniodawcy\", "
                       "\"ZLk\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Nr banku\", \"Nr rachunku "
                       "odbiorcy\", \"Lk\", "
                       "\"Zus\", \"Nr rachunku ZUS\", \"NIP płatnika\", \"Typ identyfikatora\", \"Rok\", "
                       "\"Typ okresu\", "
                       "\"Nr okresu\", \"Typ ident.uzupełn.\", \"Identyfikator uzupełn.\", \"Typ wpłaty\", "
                       "\"Deklaracja\", "
                       "\"Numer deklaracji\", \"Wyeksportowany\") VALUES (?, ?, ?, ?, 'PLN', ?, ?, 'Firma "
                       "Łódź Sp. z o.o.', "
                       "'ul. Żółta 7', ?, ?, ?, ?, ?, ?, ?, ?, ?, '525-000-12-34', 'N', 11, 'M', '03', 'P', "
                       "'80010112345', 'S', '032011', '01', 0)"));
    struct Row {
      const char *wp;
      int kind;
      const char *date;
      qint64 units;
      const char *title1, *title2, *payerAccount, *zlk, *payee1, *payee2, *bank, *account, *lk;
      bool zus;
    } rows[] = {
        {"W", 0, "2011-04-01", 500000, "Wpłata", "", "1020 1026 0000 1102 0012 3456", "45", "Kasa", "",
         "10201026", "0000 1102 0012 3456", "45", false},
        {"P", 0, "2011-04-04", 1234500, "Faktura 1/2011; \"pilne\", nr|7", "Zapłata za usługi",
         "1090 1522 0000 0000 5225 5177", "94", "Zakład Usług Świętokrzyskich",
         "ul. Ćmielowska 3 00-950 Warszawa", "10201026", "0000 1102 0012 3456", "45", false},
        {"P", 1, "2011-04-05", 5000000, "PIT4R", "zaliczka za marzec", "1090 1522 0000 0000 5225 5177", "94",
         "Urząd Skarbowy Łódź-Bałuty", "", "10101371", "0023 4522 2200 0000", "66", false},
        {"P", 2, "2011-04-06", 7000000, "", "", "1090 1522 0000 0000 5225 5177", "94",
         "Zakład Ubezpieczeń Społecznych", "", "10101023", "0000 2613 9510 0000", "83", true},
    };
    for (const Row &r : rows) {
      st.bindAll({u(r.wp), qint64(r.kind), u(r.date), r.units, u(r.title1), u(r.title2), u(r.payerAccount),
                  u(r.zlk), u(r.payee1), u(r.payee2), u(r.bank), u(r.account), u(r.lk), qint64(r.zus),
                  u(r.zus ? "US" : "")});
      st.step();
      st.reset();
    }
    bin.exec(u("UPDATE \"BANKACC.DB\" SET \"Nr klienta\" = '123456789012' WHERE \"Konto\" = ?"),
             {kFirmAccount});
    target = Path(u("wynik.txt"));
  }

  QByteArray Export(int system) { return Export(system, LoadExportOptions(settings, system)); }

  QByteArray Export(int system, const ExportOptions &options) {
    Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
    BankExportRequest request;
    request.system = system;
    request.target = target;
    request.options = options;
    request.transfersTable = true;
    request.firmNo = 1;
    RunBankExport(Prz(), request, {});
    return ReadAll(target);
  }

  int Marked() {
    return int(Db(u("DANE.1"))
                   .scalar(u("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"))
                   .toLongLong());
  }

  QString target;
};

TEST_F(ExportGoldenTest, FilesOfTheElevenSystems) {
  struct Case {
    int system;
    const char *golden;
    const char *amount; // 123,45 zł as the first line writes it
  } cases[] = {
      {SysMulticash, "multicash.pli", ",12345,"},     {SysNetbank, "netbank.txt", ",123.45,"},
      {SysMinibank24, "minibank24.uni", ",123.45,"},  {SysVideoTEL, "videotel.imp", " 123.45 "},
      {SysVeririvKB, "veririv_kb.txt", "\"123.45\""}, {SysBGZ, "bgz.txt", ";123,45;"},
      {SysDBDirect, "dbdirect.txt", ";123.45;"},      {SysEIntegrum, "eintegrum.csv", ";123.45"},
      {SysHeuthesBaset, "heuthes.txt", ";123.45;"},   {SysKB24, "kb24.txt", "\t123.45\t"},
      {SysZorbaPKOBP, "zorba.txt", ";123.45;"},
  };
  for (const Case &c : cases) {
    const QByteArray expected = ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/") + QString::fromLatin1(c.golden));
    ASSERT_FALSE(expected.isEmpty()) << c.golden;
    const QByteArray written = Export(c.system);
    EXPECT_EQ(written.toStdString(), expected.toStdString()) << c.golden;
    const QList<QByteArray> lines = written.split('\n');
    const QByteArray first = lines[c.system == SysHeuthesBaset ? 9 : 0];
    EXPECT_TRUE(first.contains(c.amount)) << c.golden << ": " << first.toStdString();
  }
}

QByteArray Golden(const char *name) {
  return ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/") + QString::fromLatin1(name));
}

TEST_F(ExportGoldenTest, FilesOfTheSystemsSeparatedByBars) {
  struct Case {
    int system;
    const char *golden;
    const char *amount; // 123,45 zł as the first transfer line writes it
  } cases[] = {
      {SysBZWBK24, "bzwbk24.txt", "|123,45|2|"},
      {SysDefCOM, "defcom.txt", "04/04/11|123.45|"},
      {SysSezamBPH, "sezam.txt", "||123.45|PLN|04-04-2011|"},
  };
  for (const Case &c : cases) {
    const QByteArray expected = Golden(c.golden);
    ASSERT_FALSE(expected.isEmpty()) << c.golden;
    const QByteArray written = Export(c.system);
    EXPECT_EQ(written.toStdString(), expected.toStdString()) << c.golden;
    const QList<QByteArray> lines = written.split('\n');
    EXPECT_TRUE(lines[c.system == SysSezamBPH ? 0 : 1].contains(c.amount)) << c.golden;
  }
  // The payees of every row of the dataset, the cash payment and the tax and ZUS rows included.
  const QByteArray payees = ReadAll(Path(u("kontrahenci.txt")));
  EXPECT_EQ(payees.toStdString(), Golden("kontrahenci.txt").toStdString());
  EXPECT_EQ(payees.count("\r\n"), 5);
}

TEST_F(ExportGoldenTest, FilesOfTheFixedWidthSystems) {
  struct Case {
    int system;
    const char *golden;
    int length;
    int column;       // from 1, in the first line
    const char *text; // what stands there
  } cases[] = {
      {SysBankSpoldzielczy, "bank_spoldzielczy.txt", 598, 436, "123.45                 "},
      {SysBNPParibas, "bnp.txt", 312, 280, "          12345"},
      {SysGBPZ, "gbpz.txt", 372, 351, "0000000123452011.04.04"},
      {SysGetin, "getin.txt", 336, 301, "000          123,45P"},
      {SysGoniec, "goniec.txt", 1113, 336, "123.45         PLN04.04.11"},
  };
  for (const Case &c : cases) {
    const QByteArray expected = Golden(c.golden);
    ASSERT_FALSE(expected.isEmpty()) << c.golden;
    const QByteArray written = Export(c.system);
    EXPECT_EQ(written.toStdString(), expected.toStdString()) << c.golden;
    const QByteArray first = written.left(written.indexOf("\r\n"));
    EXPECT_EQ(first.mid(c.column - 1, qstrlen(c.text)).toStdString(), std::string(c.text)) << c.golden;
  }
  // GBPZ: "." for a payee without a second name line, code page 852, no line for the ZUS payment.
  const QList<QByteArray> gbpz = Export(SysGBPZ).split('\n');
  ASSERT_EQ(gbpz.size(), 3);
  EXPECT_EQ(gbpz[1].mid(103, 34), QByteArray(".").leftJustified(34));
  EXPECT_TRUE(gbpz[0].startsWith(" Zak\x88\x61\x64 Us\x88ug \x97wi\xa9tokrzyskich"));
  EXPECT_EQ(Marked(), 2);
}

// Every line of a fixed-width system has the system's length, whatever the option.
TEST_F(ExportGoldenTest, LineLengthsUnderEachOption) {
  struct Case {
    int system;
    const char *option;
    QVariant value;
    int length;
  } cases[] = {
      {SysBankSpoldzielczy, "TransferDate", false, 598},
      {SysBankSpoldzielczy, "TransferDate", true, 606},
      {SysGoniec, "PayerAccountKind", 1, 1113},
      {SysGoniec, "PayerAccountKind", 0, 1081},
      {SysGetin, "GetinKind", 2, 336},
      {SysBNPParibas, "", {}, 312},
      {SysGBPZ, "", {}, 372},
  };
  // A long title, names and accounts in every row: values are cut, never moved.
  Db(u("DANE.1"))
      .exec(u("UPDATE \"NPrzelew.DB\" SET \"Tytułem 1\" = ?, \"Nazwa odbiorcy 2\" = ? WHERE \"WP\" = 'P'"),
            {QString(54, QLatin1Char('T')), u("Świętokrzyska ").repeated(4).left(54)});
  for (const Case &c : cases) {
    ExportOptions options = LoadExportOptions(settings, c.system);
    if (*c.option)
      options.Set(u(c.option), c.value);
    const QByteArray written = Export(c.system, options);
    const QList<QByteArray> lines = written.left(written.size() - 2).split('\n');
    ASSERT_EQ(lines.size(), c.system == SysGBPZ ? 2 : 3) << c.system;
    for (const QByteArray &line : lines)
      EXPECT_EQ(line.size() - (line.endsWith('\r') ? 1 : 0), c.length) << c.system << " " << c.option;
  }
}

TEST_F(ExportGoldenTest, HeuthesBasetHeaderOfAnEmptyDataset) {
  Prz().setFilter(u("[WP] = 'X'"));
  Prz().setFiltered(true);
  const QByteArray expected = ToCp1250(
      QString::fromUtf8("GRYFBANK PAKIET ZLECEŃ\r\nNB=\r\nNRB=\r\nNF=\r\nAF=\r\nNKF=\r\nLT=\r\nST=\r\n\r\n"));
  EXPECT_EQ(Export(SysHeuthesBaset).toStdString(), expected.toStdString());
}

} // namespace
} // namespace dz::test
