// An earlier Windows version's folders, written with pxlib at test time (old names, fewer fields,
// cp1250 texts, memos), converted into targets made from the current templates with the program's
// own field rules: the general folder first, then a firm's, by one engine.
#include "data/schema_catalogue.h"
#include "foundation/record_ids.h"
#include "foundation/settings.h"
#include "maintenance/archive_host.h"
#include "maintenance/table_conversion.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "shell/conversion_field_rules.h"
#include "support/paradox_writer.h"
#include "support/quiet_archive_host.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace dz;
using namespace dz::test;

namespace {

class ProgramRulesHost : public QuietArchiveHost {
public:
  void ConvertFieldValue(Dataset &target, Dataset &source, int targetPos, int sourcePos) override {
    CopyUpgradeFieldValue(target, source, sourcePos, targetPos);
  }
  bool DefaultNewFieldValue(Dataset &target, Dataset &source, int targetPos) override {
    return DefaultForNewField(target, source, targetPos);
  }
  // The user ticks "Nie pokazuj &więcej tego komunikatu" at the first message of a table.
  int ShowCondMessage(int number, const QString &text, int, int) override {
    if (!silenced)
      shown << QString::number(number) + "|" + text;
    silenced = true;
    return 1;
  }
  void ReenableCondMessage(int, int) override { silenced = false; }

  QStringList shown;
  bool silenced = false;
};

QByteArray B(const char *bytes) {
  return QByteArray(bytes);
}

QStringList Rows(Database &db, const QString &sql) {
  QStringList out;
  Statement s = db.prepare(sql);
  while (s.step()) {
    QStringList cols;
    for (int i = 0; i < s.columnCount(); ++i)
      cols << (s.column(i).isNull() ? QStringLiteral("null") : s.column(i).toString());
    out << cols.join(",");
  }
  return out;
}

class TableConversionFolders : public ::testing::Test {
protected:
  QTemporaryDir dir;
  ProgramRulesHost host;
  QString Dir(const QString &rel) {
    const QString d = dir.path() + "/" + rel;
    QDir().mkpath(d);
    return d;
  }

  void SetUp() override {
    {
      Database bin(Dir("DB/BIN"), true);
      CreateMissingTables(bin, TableFolder::Common);
      Database firm(Dir("DB"), true);
      CreateMissingTables(firm, TableFolder::Firm);
    }
    const QString bin = Dir("stare/BIN"), firm = Dir("stare/DANE.1");
    WriteParadox(bin + "/USERS.DB", {{"@I", pxfLong, 4}, {"Login", pxfAlpha, 20}}, {{1, B("jan")}});
    WriteParadox(bin + "/FIRM.DB", {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 50}, {"NIP", pxfAlpha, 15}},
                 {{1, B("Firma \xA3\xF3\x64\x9F"), B("1234563218")}}); // "Łódź"
    // Two rows repeat the unique bank number of the first.
    WriteParadox(bin + "/BANK.DB",
                 {{"@I", pxfAutoInc, 4}, {"Nazwa", pxfAlpha, 40}, {"Nr banku", pxfAlpha, 15}},
                 {{3, B("Bank \x8Cl\xB9ski"), B("10501234")},
                  {5, B("Kopia"), B("10501234")},
                  {6, B("Kopia 2"), B("10501234")},
                  {7, B("Bank \xAFu\xB3\x61w"), B("10205678")}});
    // "Domyślny" was a text marked "X"; the second account names a bank that is gone.
    WriteParadox(bin + "/BANKACC.DB",
                 {{"@I", pxfAutoInc, 4},
                  {"@IFirma", pxfLong, 4},
                  {"@IBank", pxfLong, 4},
                  {"Konto", pxfAlpha, 50},
                  {"Domy\x9Clny", pxfAlpha, 1}},
                 {{1, 1, 3, B("61105012341111111111111111"), B("X")},
                  {2, 1, 42, B("27102056782222222222222222"), QVariant()}});
    WriteParadox(firm + "/KONTRAH.DB",
                 {{"@I", pxfLong, 4}, {"Nazwa 1", pxfAlpha, 54}, {"Uwagi", pxfMemoBLOb, 15}},
                 {{1, B("\xAF\x61\x62ka"),
                   B("Sta\xB3y odbiorca, p\xB3"
                     "aci w terminie")},              // "Żabka", "Stały … płaci"
                  {2, B("\xC6ma"), B("kr\xF3tka")}}); // "Ćma", "krótka"
    WriteParadox(
        firm + "/NPRZELEW.DB",
        {{"@I", pxfAutoInc, 4},
         {"Nazwa odbiorcy 1", pxfAlpha, 54},
         {"Kwota", pxfCurrency, 8},
         {"Data", pxfDate, 4},
         {"@IOdbiorca", pxfLong, 4},
         {"Uwagi", pxfMemoBLOb, 12}},
        {{3, B("\xAF\x61\x62ka"), 123.45, QDate(2011, 3, 1), 1, B("zap\xB3\x61ta za towar z magazynu")},
         {7, B("\xC6ma"), 0.1, QDate(2011, 3, 2), 2, QVariant()}});
    // The old program had drawn contractors up to 30.
    QFile inc(firm + "/KONTRAH.INC");
    ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
    inc.write(CounterBytes(30));
  }

  std::vector<ConversionLink> Links() {
    return {{"BANKACC.DB", "@IBank", "BANK.DB", "@I"},
            {"BANKACC.DB", "@IFirma", "FIRM.DB", "@I"},
            {"NPrzelew.DB", "@IOdbiorca", "KONTRAH.DB", "@I"}};
  }
};

TEST_F(TableConversionFolders, EarlierVersionFoldersArriveInTheCurrentTables) {
  TableConversion engine(host);
  engine.setLinks(Links());
  engine.Run(dir.path() + "/DB/BIN", dir.path() + "/stare/BIN", Dir("BIN"), false);
  engine.Run(dir.path() + "/DB", dir.path() + "/stare/DANE.1", Dir("DANE.1"), false);

  Database bin(dir.path() + "/BIN", false);
  Database firm(dir.path() + "/DANE.1", false);
  // Values by name, cp1250 texts in UTF-8, memos, amounts to the 1/10000 scale, dates.
  EXPECT_EQ(Rows(bin, "SELECT \"@I\", Nazwa, NIP FROM \"FIRM.DB\""),
            QStringList({"1,Firma Łódź,1234563218"}));
  EXPECT_EQ(Rows(firm, "SELECT \"@I\", \"Nazwa 1\", Uwagi FROM \"KONTRAH.DB\" ORDER BY 1"),
            QStringList({"1,Żabka,Stały odbiorca, płaci w terminie", "2,Ćma,krótka"}));
  EXPECT_EQ(Rows(firm,
                 "SELECT \"@I\", \"Nazwa odbiorcy 1\", Kwota, Data, \"@IOdbiorca\" FROM \"NPrzelew.DB\" "
                 "ORDER BY 1"),
            QStringList({"3,Żabka,1234500,2011-03-01,1", "7,Ćma,1000,2011-03-02,2"}));

  // "@I" 3 and 7 kept; the next new transfer gets 8.
  firm.exec("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\") VALUES ('nowy')");
  EXPECT_EQ(firm.scalar("SELECT MAX(\"@I\") FROM \"NPrzelew.DB\"").toInt(), 8);
  // The contractors go on above what the old counter file had given out.
  EXPECT_EQ(DrawCounterId(dir.path() + "/DANE.1", "KONTRAH.DB", 2, 1), 31);

  // New required texts: "NN<k>" counted on across both folders, in the order the tables came.
  EXPECT_EQ(Rows(bin, "SELECT Nazwa FROM \"USERS.DB\""), QStringList({"NN0"}));
  EXPECT_EQ(Rows(bin, "SELECT Nazwa, \"Domyślny\", Aktywny FROM \"BANKACC.DB\" ORDER BY \"@I\""),
            QStringList({"NN1,1,1", "NN2,0,1"}));
  EXPECT_EQ(Rows(firm, "SELECT Skrot FROM \"KONTRAH.DB\" ORDER BY \"@I\""), QStringList({"NN3", "NN4"}));

  // The repeated bank numbers: message 16 once for the table, both rows in the report.
  ASSERT_EQ(host.shown.size(), 1);
  EXPECT_EQ(host.shown[0],
            "16|Wystąpił błąd \"Taka pozycja już istnieje\" w trakcie konwersji pliku BANK.DB w "
            "rekordzie:\r\n@I: 5\r\nNazwa: Kopia\r\nNr banku: 10501234\r\n\r\nRekord ten zostanie "
            "pominięty.");
  EXPECT_EQ(engine.report().skippedRows, QStringList({"BANK.DB: @I: 5; Nazwa: Kopia; Nr banku: 10501234",
                                                      "BANK.DB: @I: 6; Nazwa: Kopia 2; Nr banku: 10501234"}));

  // The account of the vanished bank gets a made-up bank, listed with the replaced reference.
  EXPECT_EQ(Rows(bin, "SELECT \"@I\", Nazwa, \"Nr banku\" FROM \"BANK.DB\" ORDER BY 1"),
            QStringList({"3,Bank Śląski,10501234", "7,Bank Żuław,10205678", "8,null,null"}));
  EXPECT_EQ(Rows(bin, "SELECT \"@IBank\" FROM \"BANKACC.DB\" ORDER BY \"@I\""), QStringList({"3", "8"}));
  EXPECT_EQ(engine.report().addedMasters, QStringList({"BANK.DB: @I=8 (dla BANKACC.DB)"}));
  EXPECT_EQ(engine.report().replacedValues, QStringList({"BANKACC.DB.@IBank: 42 zamieniono na 8"}));
  EXPECT_EQ(Rows(bin, "SELECT \"@UC\" FROM \"BANK.DB\" ORDER BY \"@I\""), QStringList({"1", "0", "1"}));
}

TEST_F(TableConversionFolders, APasswordLockedOldTableIsNamedAndTheRestConverts) {
  QFile f(dir.path() + "/stare/BIN/FIRM.DB");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(0x25);
  f.write(QByteArray("\x12\x34\x56\x78", 4)); // the lock word of a table with a password
  f.close();
  TableConversion engine(host);
  engine.setLinks(Links());
  engine.Run(dir.path() + "/DB/BIN", dir.path() + "/stare/BIN", Dir("BIN"), false);
  // The lock word is no key of this table: opened with it, the blocks make no chain.
  ASSERT_EQ(engine.report().refusedTables.size(), 1);
  EXPECT_TRUE(engine.report().refusedTables[0].startsWith(
      "FIRM.DB: tabela zabezpieczona hasłem, której nie można odczytać ("))
      << engine.report().refusedTables[0].toStdString();
  EXPECT_TRUE(engine.report().text().contains("Tabele nieprzeniesione (1):\r\n  FIRM.DB"));
  Database bin(dir.path() + "/BIN", false);
  // The firm the accounts name is made up like any other missing master.
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 1);
  EXPECT_TRUE(engine.report().addedMasters.join("|").contains("FIRM.DB: @I=1"))
      << engine.report().text().toStdString();
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"BANK.DB\"").toInt(), 3);
}

// The earlier versions locked every table of a verified folder with their password: such a folder
// converts to the same rows as the same tables open.
TEST_F(TableConversionFolders, ALockedFolderConvertsAsItsOpenCopy) {
  const QString fixtures = qEnvironmentVariable("DZ_TEST_DATA") + "/../fixtures/locked-tables/";
  std::map<QString, QStringList> converted[2];
  const char *kinds[] = {"zablokowane", "otwarte"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(kinds[k]);
    const QString source = Dir(QString("zrodlo-") + kinds[k]);
    for (const QString &f : QDir(fixtures + kinds[k]).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(fixtures + kinds[k] + "/" + f, source + "/" + f));
    TableConversion engine(host);
    engine.setLinks(Links());
    const QString bin = Dir(QString(kinds[k]) + "/BIN"), firm = Dir(QString(kinds[k]) + "/DANE.1");
    engine.Run(dir.path() + "/DB/BIN", source, bin, false);
    engine.Run(dir.path() + "/DB", source, firm, false);
    EXPECT_TRUE(engine.report().isEmpty()) << engine.report().text().toStdString();
    Database b(bin, false), f(firm, false);
    for (const char *t : {"BANK.DB", "USERS.DB", "RIGHTS.DB", "FIRM.DB"})
      converted[k][t] = Rows(b, QString("SELECT * FROM \"%1\" ORDER BY \"@I\"").arg(t));
    converted[k]["KONTRAH.DB"] = Rows(f, "SELECT * FROM \"KONTRAH.DB\" ORDER BY \"@I\"");
  }
  EXPECT_EQ(converted[0]["BANK.DB"].size(), 160);
  EXPECT_EQ(converted[0]["KONTRAH.DB"].size(), 2);
  EXPECT_TRUE(converted[0]["FIRM.DB"].join("|").contains("zażółć gęślą jaźń"));
  for (const auto &[table, rows] : converted[1])
    EXPECT_EQ(converted[0][table], rows) << table.toStdString();
}

// An earlier version's group table lacked the rights of archiving, of export and import and of the
// data-access level: the administrators get them as a new database gives them, another group none;
// the rights the old table had stay as they were.
TEST_F(TableConversionFolders, TheAdministratorsKeepTheRightsTheOldGroupTableLacked) {
  const QByteArray oldSeed = qgetenv("DZ_SEED_DIR");
  qputenv("DZ_SEED_DIR",
          QDir(qEnvironmentVariable("DZ_TEST_DATA") + "/../../data/seed").absolutePath().toLocal8Bit());
  struct Back {
    QByteArray value;
    ~Back() { qputenv("DZ_SEED_DIR", value); }
  } back{oldSeed};
  WriteParadox(dir.path() + "/stare/BIN/RIGHTS.DB",
               {{"@I", pxfLong, 4},
                {"NAZWA", pxfAlpha, 30},
                {"NAD", pxfLogical, 1},
                {"GO_PZ", pxfLogical, 1},
                {"GO_FI", pxfLogical, 1},
                {"NA_PS", pxfLogical, 1},
                {"NA_NA", pxfLogical, 1},
                {"NA_GU", pxfLogical, 1}},
               {{1, B("Administratorzy"), true, true, true, true, true, true},
                {2, B("Kasa"), false, true, false, false, true, false}});
  TableConversion engine(host);
  engine.setLinks(Links());
  engine.Run(dir.path() + "/DB/BIN", dir.path() + "/stare/BIN", Dir("BIN"), false);

  Database bin(dir.path() + "/BIN", false);
  EXPECT_EQ(Rows(bin, "SELECT NAZWA, NAD, NA_PS, NA_NA, NA_GU, NA_AR, NA_EI, PRZELEWY, Zamykanie, GO_KO, GO_BA, "
                      "GO_US, CloseDateAutoInc FROM \"RIGHTS.DB\" ORDER BY \"@I\"")
                .join(" | ")
                .toStdString(),
            "Administratorzy,1,1,1,1,1,1,0,1,1,1,1,0 | Kasa,0,0,1,0,null,null,null,null,null,null,null,null");
}

} // namespace
