// The converter's profile of the table layer and the data modules: a contractor posted as the
// conversions post them, the firm table of an older database, the log and the open failure.
#include "converter/converter_run.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "foundation/messages.h"
#include "foundation/record_ids.h"
#include "foundation/user_log.h"
#include "platform/error.h"

#include <QFile>

namespace dz::test {
namespace {

class ConverterProfile : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &bin = Db(QStringLiteral("BIN"));
    // An older FIRM.DB: without the health-fund branch and the commune code.
    bin.dropTable(QStringLiteral("FIRM.DB"));
    bin.createTable(OlderTable(QStringLiteral("FIRM.DB"),
                               {QStringLiteral("Oddzial NFZ"), QStringLiteral("Kod GUS gminy")}));
    bin.exec(QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES "
                            "(1, 'A', 'DANE.1', 0), (2, 'B', 'DANE.2', 1)"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.2")));
    { Database made(Path(QStringLiteral("DANE.2")), true); }
    Database &firm = Db(QStringLiteral("DANE.2"));
    CreateMissingTables(firm, TableFolder::Firm);
    for (int id : {5, 57})
      firm.exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (?, ?)"),
                {id, QStringLiteral("STARY%1").arg(id)});
    Vars().FirmDir = Path(QStringLiteral("DANE.2"));
    Vars().FirmNo = 2;
    modules = std::make_unique<ConverterModules>();
  }
  void TearDown() override {
    modules.reset();
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  std::unique_ptr<ConverterModules> modules;
};

TEST_F(ConverterProfile, AConvertedContractorIsNumberedFromTheCounterAndPassesNoCheck) {
  SetCurrentUserNo(3); // whoever the variables name, the converter writes as nobody
  Vars().SoundOnError = true;
  ZTable &k = modules->Kdm().KontrT;
  k.EnsureOpen();
  k.insert();
  // A short name already taken and no data: the main program would refuse both.
  k.fieldByName(QStringLiteral("Skrot")).setString(QStringLiteral("STARY5"));
  k.fieldByName(QStringLiteral("Nip")).setString(QStringLiteral("123"));
  k.post();
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join(QLatin1Char('|')).toStdString();
  Database &firm = Db(QStringLiteral("DANE.2"));
  const QVariantList row{58};
  EXPECT_EQ(firm.scalar(QStringLiteral("SELECT \"@F7\" FROM \"KONTRAH.DB\" WHERE \"@I\" = ?"), row).toInt(),
            0);
  EXPECT_TRUE(firm.scalar(QStringLiteral("SELECT \"PlatnikVat\" FROM \"KONTRAH.DB\" WHERE \"@I\" = ?"), row)
                  .toBool());
  EXPECT_FALSE(firm.scalar(QStringLiteral("SELECT \"@F7DataCzas\" FROM \"KONTRAH.DB\" WHERE \"@I\" = ?"), row)
                   .isNull());
  QFile counter(Path(QStringLiteral("DANE.2/") + CounterFileName(QStringLiteral("KONTRAH.DB"))));
  ASSERT_TRUE(counter.open(QIODevice::ReadOnly));
  EXPECT_EQ(counter.readAll(), CounterBytes(58));

  // Closing the contractors closes the banks they opened; the firm table of the older database opened.
  EXPECT_TRUE(modules->Dm().BankT.isOpen());
  k.close();
  EXPECT_FALSE(modules->Dm().BankT.isOpen());
  EXPECT_TRUE(modules->Dm().FirmT.isOpen());

  // An error box beeps not.
  ErrorMsg(QStringLiteral("x"), false);
  EXPECT_EQ(user.beeps(), 0);
}

TEST_F(ConverterProfile, ErrorBoxesGoToTheLogOnlyWhenItIsThere) {
  const QString log = Path(QStringLiteral("BIN/log.txt"));
  ErrorMsg(QStringLiteral("Pierwszy"));
  EXPECT_FALSE(QFileInfo::exists(log));
  { QFile(log).open(QIODevice::WriteOnly); }
  ErrorMsg(QStringLiteral("Drugi"));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("------------ ERRORMSG ---------")) << text.toStdString();
  EXPECT_TRUE(text.contains("       Msg: Drugi"));
  user.Clear();
}

TEST_F(ConverterProfile, AFailedOpenNamesTheFolderAndTable) {
  Db(QStringLiteral("DANE.2")).dropTable(QStringLiteral("UWAGI.DB"));
  try {
    modules->Kdm().UwagaT.EnsureOpen();
    FAIL() << "opened";
  } catch (const Error &e) {
    const QString head = QStringLiteral("Błąd otwarcia pliku: ") + Path(QStringLiteral("DANE.2")) +
                         QStringLiteral("/UWAGI.DB\r\n");
    EXPECT_TRUE(e.text().startsWith(head)) << e.text().toStdString();
    EXPECT_GT(e.text().size(), head.size());
  }
}

} // namespace
} // namespace dz::test
