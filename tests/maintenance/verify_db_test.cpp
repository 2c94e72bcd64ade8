// The database check and repair over a database root with three firms: the backup read back before
// any change, tables made from the templates, indexes and counters mended, damaged tables rebuilt
// with the rows that can still be read, and the rows a rebuild cannot keep set aside.
#include "archive_fixture.h"

#include "data/database_folder.h"
#include "foundation/record_ids.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/verify_db.h"
#include "platform/db_catalog.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace dz::test {
namespace {

// Scripted answers, and a record of what the run showed.
class ScriptedView : public VerifyView {
public:
  bool repair = false;
  int breakAt = -1; // the step that raises the confirmed break
  QStringList steps, messages, questions;
  int maximum = -1;

  void ProgressStart(int max) override { maximum = max; }
  void ProgressStep(const QString &path, const QString &) override {
    if (static_cast<int>(steps.size()) == breakAt)
      throw Error(VerifyBreakText());
    steps << path;
  }
  bool ConfirmRepair(const QString &q) override {
    questions << q;
    return repair;
  }
  void TableCreatedMessage(const QString &text) override { messages << text; }
};

class VerifyDbTest : public ArchiveTest {
protected:
  bool FirmFoldersHoldTheirTables() const override { return false; }
  void SetUp() override {
    ArchiveTest::SetUp();
    for (const char *odd : {"DANE.0", "DANE.X1"}) {
      QDir().mkpath(Path(odd));
      Database d(Path(odd), true);
      d.exec("CREATE TABLE \"OBCA.DB\" (a TEXT)");
    }
  }
  QString Bin() { return Path("BIN"); }
  static QByteArray FileBytes(const QString &p) { return Read(p); }
  static const IndexDef &BankIndex(bool unique) {
    for (const auto &ix : FindCatalogueTable("BANK.DB")->def.indexes)
      if (!ix.primary && ix.unique == unique)
        return ix;
    throw Error("brak indeksu");
  }
  // Overwrites the page of the database file that holds the text with garbage.
  void DamagePageHolding(const QString &folder, const QByteArray &text) {
    CloseFolderDatabases();
    const QString file = folder + "/" + Database::fileName();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const int pageSize = (static_cast<unsigned char>(all[16]) << 8) | static_cast<unsigned char>(all[17]);
    const qsizetype at = all.indexOf(text);
    ASSERT_GE(at, 0);
    const qsizetype page = at / pageSize;
    ASSERT_GT(page, 0);
    f.seek(page * pageSize);
    f.write(QByteArray(pageSize, '\x5a'));
  }
  // Damages the record of the row that holds the text: its header's last column type no longer
  // fits the row's length, so the row cannot be read whole while the rest of its page can.
  void DamageRecordHolding(const QString &folder, const QByteArray &text) {
    CloseFolderDatabases();
    QFile f(folder + "/" + Database::fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(all[i]); };
    auto be16 = [&](qsizetype i) { return (byte(i) << 8) | byte(i + 1); };
    auto varint = [&](qsizetype &i) {
      qint64 v = 0;
      for (int n = 0; n < 9; ++n) {
        const unsigned char b = byte(i++);
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
          break;
      }
      return v;
    };
    const int pageSize = be16(16) == 1 ? 65536 : be16(16);
    const qsizetype at = all.indexOf(text);
    ASSERT_GE(at, 0);
    const qsizetype base = at / pageSize * pageSize;
    const qsizetype header = base == 0 ? 100 : base;
    ASSERT_EQ(byte(header), 0x0D) << "not a leaf page of a table";
    // The cell the text lies in: the nearest cell start before it.
    qsizetype cell = -1;
    for (int i = 0; i < be16(header + 3); ++i) {
      const qsizetype start = base + be16(header + 8 + 2 * i);
      if (start <= at && start > cell)
        cell = start;
    }
    ASSERT_GT(cell, 0);
    qsizetype p = cell;
    varint(p); // the payload's length
    varint(p); // the rowid
    const qsizetype record = p;
    const qint64 headerLength = varint(p);
    const qsizetype last = record + headerLength - 1;
    ASSERT_LT(byte(last), 0x80);
    const bool empty = byte(last) == 0 || byte(last) == 8 || byte(last) == 9;
    f.seek(last);
    f.write(QByteArray(1, empty ? '\x01' : '\x00'));
  }
};

TEST_F(VerifyDbTest, MissingTablesIndexesAndCountersOfTheChosenFolders) {
  Database &bin = Db("BIN");
  const IndexDef byName = BankIndex(false);
  bin.dropIndex("BANK.DB", byName.name);
  bin.exec("DELETE FROM \"BANKACC.DB\"");
  bin.exec("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"@I\", \"Nazwa\") VALUES (1, 25, 'Konto')");
  bin.setAutoIncCounter("BANKACC.DB", 10);
  Put("BIN/" + CounterFileName("Owners.DB"), CounterBytes(1)); // greatest "@I" is 3
  const int binTables = static_cast<int>(FolderTables(bin).size());
  CloseFolderDatabases();

  ScriptedView view;
  VerifyChoice c; // "Ogólne" and "Aktualna firma" (firm 2)
  const VerifyOutcome o = RunVerification(host, Path(""), c, 2, view);
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.restored, 1);

  // Backups of the two verified folders only.
  EXPECT_TRUE(QFile::exists(Path("BIN/VBIN.SQX")));
  EXPECT_TRUE(QFile::exists(Path("DANE.2/VDANE.SQX")));
  for (const char *other : {"DANE.0", "DANE.X1", "DANE.1", "DANE.3"})
    EXPECT_FALSE(QFile::exists(Path(QString(other) + "/VDANE.SQX"))) << other;

  // The firm folder had only the user's own table: every firm template table is made, each
  // announced once, and the own table is shown in the progress and left alone.
  Database firm(Path("DANE.2"), false);
  const auto firmTemplates = CatalogueTablesIn(TableFolder::Firm);
  for (const auto *t : firmTemplates)
    EXPECT_TRUE(firm.tableExists(t->def.name)) << t->def.name.toStdString();
  EXPECT_EQ(view.messages.size(), static_cast<qsizetype>(firmTemplates.size()));
  EXPECT_EQ(view.messages.removeDuplicates(), 0);
  EXPECT_TRUE(view.messages.first().startsWith("Brak lub zerowy rozmiar pliku "));
  EXPECT_TRUE(
      view.messages.first().endsWith(".\r\n\r\nZostanie utworzony PUSTY plik o prawidłowej strukturze."));
  EXPECT_EQ(firm.scalar("SELECT a FROM \"DANE.DB\"").toString(), "dane firmy Beta");
  EXPECT_TRUE(view.steps.contains(Path("DANE.2") + "/DANE.DB"));
  EXPECT_EQ(o.untouched.size(), 1);
  // Tables made now are not verified: BIN's tables and the own table only.
  EXPECT_EQ(view.steps.size(), binTables + 1);
  EXPECT_EQ(view.maximum, binTables + 1);

  Database b(Bin(), false);
  EXPECT_NE(b.tableDef("BANK.DB").findIndex(byName.name), nullptr);
  EXPECT_EQ(b.autoIncCounter("BANKACC.DB"), 26);
  EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM \"BANKACC.DB\"").toInt(), 1);
  EXPECT_EQ(CounterFromBytes(Read(Path("BIN/" + CounterFileName("Owners.DB"))), "c"), 3);
  EXPECT_TRUE(b.integrityCheck().isEmpty());
  EXPECT_EQ(FinalMessage(o), "Weryfikacja zakończona");
}

// A sound table is rebuilt whole: the identifiers deleted rows had above the greatest "@I" stay
// used, and a row its template's unique index refuses is set aside while the others stay.
TEST_F(VerifyDbTest, ASoundTableKeepsItsCounterAndSetsAsideADuplicate) {
  Database &bin = Db("BIN");
  bin.exec("DELETE FROM \"URZSKARB.DB\"");
  bin.exec("INSERT INTO \"URZSKARB.DB\" (\"@I\", \"Nazwa\") VALUES (25, 'US')");
  bin.setAutoIncCounter("URZSKARB.DB", 100);
  const IndexDef unique = BankIndex(true);
  bin.exec("DELETE FROM \"BANK.DB\"");
  bin.dropIndex("BANK.DB", unique.name);
  for (const char *bank : {"PIERWSZY", "DRUGI", "TRZECI"})
    bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES (?, ?)",
             {bank, QString(bank) == "TRZECI" ? "10000002" : "10000001"});
  CloseFolderDatabases();
  ScriptedView view;
  VerifyChoice c;
  c.currentFirm = false;
  const VerifyOutcome o = VerifyDatabase(Path(""), c, 2, view);
  EXPECT_TRUE(view.questions.isEmpty());
  Database b(Bin(), false);
  EXPECT_EQ(b.autoIncCounter("URZSKARB.DB"), 100);
  EXPECT_EQ(b.scalar("SELECT \"Nazwa\" FROM \"URZSKARB.DB\" WHERE \"@I\" = 25").toString(), "US");
  EXPECT_NE(b.tableDef("BANK.DB").findIndex(unique.name), nullptr);
  EXPECT_EQ(b.scalar("SELECT GROUP_CONCAT(\"Nazwa\") FROM \"BANK.DB\" ORDER BY \"@I\"").toString(),
            "PIERWSZY,TRZECI");
  EXPECT_EQ(o.keyViolations, 1);
  EXPECT_EQ(o.problems, 0);
  EXPECT_EQ(o.setAsideFiles, QStringList{Bin() + "/KEYVIOL.DB"});
}

TEST_F(VerifyDbTest, DamagedTableIsAskedAboutAndRebuiltWithTheReadableRows) {
  Database &bin = Db("BIN");
  const IndexDef unique = BankIndex(true);
  bin.exec("DELETE FROM \"BANK.DB\"");
  bin.dropIndex("BANK.DB", unique.name);
  {
    Database::Transaction tr(bin);
    for (int i = 1; i <= 3000; ++i)
      bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES (?, ?)",
               {QString("BANK-%1").arg(i, 5, 10, QChar('0')), QString::number(10000 + i)});
    // A second holder of a bank number: a key violation once the template's index is back.
    bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('DRUGI', '10007')");
    tr.commit();
  }
  DamagePageHolding(Bin(), "BANK-01500");
  const QByteArray damaged = FileBytes(Bin() + "/" + Database::fileName());

  VerifyChoice c;
  c.currentFirm = false;
  {
    ScriptedView no;
    const VerifyOutcome o = VerifyDatabase(Path(""), c, 2, no);
    EXPECT_TRUE(o.refused);
    ASSERT_EQ(no.questions.size(), 1);
    EXPECT_TRUE(no.questions[0].startsWith("Uszkodzony zbiór danych: BANK.DB\r\nPrzyczyna: "))
        << no.questions[0].toStdString();
    EXPECT_TRUE(
        no.questions[0].contains("\r\n\r\nNaprawić strukturę BANK.DB (co oznacza utratę ewentualnych danych "
                                 "zawartych w tym pliku) i kontynuować weryfikację?"));
    // Refused: nothing changed, and the backup was already written and read back.
    EXPECT_EQ(FileBytes(Bin() + "/" + Database::fileName()), damaged);
    EXPECT_TRUE(QFile::exists(Bin() + "/VBIN.SQX"));
  }
  // The backup holds the folder as it was, damage and all.
  {
    QTemporaryDir out;
    SqxArchiver().ExtractArchive(Bin() + "/VBIN.SQX", out.path(), false, Database::fileName());
    Database copy(out.path(), false);
    EXPECT_FALSE(copy.integrityCheck("BANK.DB").isEmpty());
  }

  ScriptedView yes;
  yes.repair = true;
  VerifyOutcome o;
  try {
    o = VerifyDatabase(Path(""), c, 2, yes);
  } catch (const Error &e) {
    FAIL() << e.text().toStdString() << " / " << e.detail().toStdString();
  }
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(yes.questions.size(), 1);
  Database b(Bin(), false);
  EXPECT_TRUE(b.integrityCheck().isEmpty());
  const int kept = b.scalar("SELECT COUNT(*) FROM \"BANK.DB\"").toInt();
  EXPECT_GT(kept, 2800); // one page's rows lost at most
  EXPECT_LT(kept, 3000);
  EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM \"BANK.DB\" WHERE \"Nazwa\" = 'BANK-00001'").toInt(), 1);
  EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM \"BANK.DB\" WHERE \"Nazwa\" = 'BANK-03000'").toInt(), 1);
  EXPECT_NE(b.tableDef("BANK.DB").findIndex(unique.name), nullptr);

  // The second holder of the number is set aside in KEYVIOL.DB, counted in the final message; the
  // rows of the damaged page are counted, and what the index of names keeps of them is in PROBLEM.DB.
  EXPECT_EQ(o.keyViolations, 1);
  ASSERT_EQ(o.setAsideFiles, (QStringList{Bin() + "/KEYVIOL.DB", Bin() + "/PROBLEM.DB"}));
  {
    QTemporaryDir tmp;
    QFile::copy(Bin() + "/KEYVIOL.DB", tmp.path() + "/" + Database::fileName());
    Database kv(tmp.path(), false);
    EXPECT_EQ(kv.scalar("SELECT \"Nazwa\" FROM \"BANK.DB\"").toString(), "DRUGI");
  }
  {
    QTemporaryDir tmp;
    QFile::copy(Bin() + "/PROBLEM.DB", tmp.path() + "/" + Database::fileName());
    Database lost(tmp.path(), false);
    EXPECT_EQ(
        lost.scalar("SELECT COUNT(*) FROM \"BANK.DB\" WHERE \"Nazwa\" LIKE 'BANK-%' AND \"@I\" > 0").toInt(),
        3001 - kept - 1);
    EXPECT_EQ(lost.scalar("SELECT COUNT(*) FROM \"BANK.DB\" WHERE \"Nazwa\" = 'BANK-01500'").toInt(), 1);
  }
  const QString m = FinalMessage(o);
  EXPECT_TRUE(m.startsWith("Weryfikacja zakończona\r\n\r\n"));
  EXPECT_TRUE(m.contains(QString("BIN/BANK.DB: zachowano %1 z 3001 rekordów").arg(kept))) << m.toStdString();
  EXPECT_TRUE(m.contains("KEYVIOL.DB"));
  EXPECT_TRUE(m.contains(": 1"));
}

// A row whose record is damaged in a firm's transfers: the question is Polish, the other rows stay,
// the loss is named in the final message and the log, and the lost row's readable columns are
// set aside in PROBLEM.DB.
TEST_F(VerifyDbTest, ARowThatCannotBeReadIsCountedNamedAndSetAside) {
  const QString firmDir = Path("DANE.2");
  {
    Database &firm = Db("DANE.2");
    firm.createTable(FindCatalogueTable("NPrzelew.DB")->def);
    for (int i = 1; i <= 10; ++i)
      firm.exec(QString("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Tytułem 1\", \"Data\", \"Kwota\") "
                        "VALUES (?, ?, ?, ?)"),
                {i, QString("PRZELEW-%1").arg(i, 2, 10, QChar('0')),
                 QString("2026-12-%1").arg(i, 2, 10, QChar('0')), 100 * i});
  }
  DamageRecordHolding(firmDir, "PRZELEW-07");

  ScriptedView view;
  view.repair = true;
  VerifyChoice c;
  c.general = false;
  VerifyOutcome o;
  try {
    o = VerifyDatabase(Path(""), c, 2, view);
  } catch (const Error &e) {
    FAIL() << e.text().toStdString() << " / " << e.detail().toStdString();
  }
  ASSERT_EQ(view.questions.size(), 1);
  EXPECT_TRUE(view.questions[0].startsWith("Uszkodzony zbiór danych: NPRZELEW.DB\r\nPrzyczyna: "))
      << view.questions[0].toStdString();
  EXPECT_FALSE(view.questions[0].contains("malformed")) << view.questions[0].toStdString();
  EXPECT_FALSE(view.questions[0].contains("Tree")) << view.questions[0].toStdString();

  Database firm(firmDir, false);
  EXPECT_TRUE(firm.integrityCheck().isEmpty());
  EXPECT_EQ(firm.scalar("SELECT GROUP_CONCAT(\"@I\") FROM (SELECT \"@I\" FROM \"NPrzelew.DB\" ORDER BY 1)")
                .toString(),
            "1,2,3,4,5,6,8,9,10");

  const QString m = FinalMessage(o);
  EXPECT_TRUE(m.startsWith("Weryfikacja zakończona\r\n\r\n")) << m.toStdString();
  EXPECT_TRUE(m.contains("DANE.2/NPRZELEW.DB: zachowano 9 z 10 rekordów")) << m.toStdString();
  EXPECT_TRUE(m.contains(firmDir + "/PROBLEM.DB")) << m.toStdString();

  // What was readable of the lost row: all but the damaged last column.
  {
    QTemporaryDir tmp;
    ASSERT_TRUE(QFile::copy(firmDir + "/PROBLEM.DB", tmp.path() + "/" + Database::fileName()));
    Database problem(tmp.path(), false);
    EXPECT_EQ(problem.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\"").toInt(), 1);
    EXPECT_EQ(problem.scalar("SELECT \"@I\" || ' ' || \"Tytułem 1\" || ' ' || \"Data\" FROM \"NPrzelew.DB\"")
                  .toString(),
              "7 PRZELEW-07 2026-12-07");
  }
  // And in the log, for later.
  QFile log(Path("BIN/log.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("DANE.2/NPRZELEW.DB: zachowano 9 z 10 rekord"));
}

TEST_F(VerifyDbTest, BreakEndsTheRunWithTablesAndWindowsReopened) {
  ScriptedView view;
  view.breakAt = 1;
  VerifyChoice c;
  try {
    RunVerification(host, Path(""), c, 2, view);
    FAIL() << "no break";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Weryfikacja bazy danych przerwana");
  }
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.restored, 1);
  EXPECT_EQ(view.steps.size(), 1);
}

TEST_F(VerifyDbTest, ChoicesProtectionAndTheOemText) {
  VerifyChoice none;
  none.general = none.currentFirm = false;
  VerifyChoice noScope;
  noScope.verifyDb = false;
  for (auto [choice, text] : {std::pair{none, "Nieokreślony rodzaj danych"},
                              std::pair{noScope, "Nieokreślony zakres weryfikacji"}}) {
    try {
      CheckVerifyChoice(choice);
      ADD_FAILURE() << text;
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), text);
    }
  }
  VerifyChoice all;
  all.currentFirm = false;
  all.allFirms = true;
  EXPECT_EQ(FirmFoldersToVerify(Path(""), all, 2),
            (QStringList{Path("") + "/DANE.1", Path("") + "/DANE.2", Path("") + "/DANE.3"}));

  // The databases, the settings and the lock files of the verified folders, open to all before.
  const QStringList files{Path("DANE.1/") + Database::fileName(), Path("BIN/") + Database::fileName(),
                          Path("BIN/1024x768.ini"), Path("BIN/WUCHK12.LCK"), Path("BIN/.program.ini.lock")};
  for (const QString &file : files)
    ::chmod(QFile::encodeName(file).constData(), 0666);
  CloseFolderDatabases();
  ScriptedView view;
  VerifyChoice c;
  c.protect = true;
  VerifyDatabase(Path(""), c, 1, view);
  for (const QString &file : files) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0660u) << file.toStdString();
  }

  EXPECT_EQ(ToOemString("Łódź ąę"), QByteArray("\x9d\xa2\x64\xab \xa5\xa9"));
  EXPECT_TRUE(ToOemString("").isEmpty());
}

} // namespace
} // namespace dz::test
