// The central data module as a whole: a database root made from the catalogue, the database folder
// with its advice messages, the firm folders, the lowest free identifier, the highlight filter and
// the small routines over the current firm.

#include "tdm_fixture.h"

#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "platform/error.h"

#include <QFile>

namespace dz::test {
namespace {

// Names stay in definition order, so comparing two of these lists checks the order of the columns
// as well as their presence.
QStringList FieldNames(const TableDef &def) {
  QStringList out;
  for (const FieldDef &f : def.fields)
    out << f.name;
  return out;
}
// A primary index appears under a fixed mark, so its stored name does not matter. Sorting makes
// the comparison independent of the order in which the database reports its indexes.
QStringList IndexNames(const TableDef &def) {
  QStringList out;
  for (const IndexDef &ix : def.indexes)
    out << (ix.primary ? QStringLiteral("<primary>") : ix.name);
  out.sort();
  return out;
}

TEST_F(TdmTest, FreshRootGetsEveryCataloguedTableColumnAndIndex) {
  const PreparedDatabase made = PrepareDatabaseFolder(root.path(), SourceSeedDir());
  // The root starts as an empty temporary folder, so a first pass has to report these three
  // folders, in this order. Firm folders are not among them.
  EXPECT_EQ(made.madeFolders, (QStringList{"BIN", "DB", "DB/BIN"}));
  EXPECT_GT(made.seedRows, 0);
  EXPECT_TRUE(FindPathNoCase(Path("BIN"), "program.ini").has_value());
  struct Folder {
    const char *relative;
    TableFolder kind;
  };
  // Tdb reaches BIN through the run's shared connection and the two DB folders through connections
  // of the test's own, so a template lacking a table cannot pass by showing a table from another
  // folder.
  for (const Folder f : {Folder{"BIN", TableFolder::Common}, Folder{"DB/BIN", TableFolder::Common},
                         Folder{"DB", TableFolder::Firm}}) {
    Database &db = Tdb(QString::fromLatin1(f.relative));
    for (const CatalogueTable *t : CatalogueTablesIn(f.kind)) {
      SCOPED_TRACE(std::string(f.relative) + "/" + t->def.name.toStdString());
      ASSERT_TRUE(db.tableExists(t->def.name));
      const TableDef stored = db.tableDef(t->def.name);
      EXPECT_EQ(FieldNames(stored), FieldNames(t->def));
      EXPECT_EQ(IndexNames(stored), IndexNames(t->def));
      for (const FieldDef &fd : t->def.fields) {
        const FieldDef *s = stored.findField(fd.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type, fd.type) << fd.name.toStdString();
      }
    }
    // Templates stay empty; only the live common folder gets the default rows.
    if (f.kind == TableFolder::Common) {
      // The main prefix limits the count to the database's own file, leaving attached databases
      // out.
      const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM main.\"RIGHTS.DB\"")).toInt();
      // One comparison covers both folders: BIN must have rows, and DB/BIN must have none.
      EXPECT_EQ(rows > 0, QString::fromLatin1(f.relative) == "BIN") << f.relative;
    }
  }
  // A second pass makes nothing and leaves rows the users deleted deleted.
  Exec("BIN", "DELETE FROM \"RIGHTS.DB\"");
  const PreparedDatabase again = PrepareDatabaseFolder(root.path(), SourceSeedDir());
  EXPECT_TRUE(again.madeFolders.isEmpty());
  EXPECT_TRUE(again.madeTables.isEmpty());
  EXPECT_EQ(again.seedRows, 0);
  // The table exists but is empty, so emptiness alone must not bring the default rows back.
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"RIGHTS.DB\"").toInt(), 0);
}

TEST_F(TdmTest, MissingRootIsRefusedWithItsName) {
  try {
    PrepareDatabaseFolder(Path("nie ma"), QString());
    FAIL();
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith("Brak katalogu bazy danych: ")) << e.text().toStdString();
  }
}

TEST_F(TdmTest, FirstFreeIdIsTheLowestGap) {
  MakeDatabase();
  struct Case {
    std::vector<int> ids;
    int expected;
  };
  // The answer is the first number from 1 upwards that is not taken: 1, 3, 4, 6 gives 2, a list
  // starting at 2 gives 1, and a list without gaps gives the number after its last.
  const Case cases[] = {{{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{}, 1}, {{2, 3}, 1}, {{1, 3, 4, 6}, 2}};
  for (const Case &c : cases) {
    Exec("BIN", "DELETE FROM \"USERS.DB\"");
    for (int id : c.ids)
      Exec("BIN", "INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)",
           {id, QStringLiteral("U%1").arg(id)});
    // A new table object in each round keeps the filter set below from reaching the next case.
    ZTable users;
    users.Bin = true;
    users.setTableName(QStringLiteral("USERS.DB"));
    // Asked first while the table has not been opened by the test, then again when it is open
    // under a filter that matches no row. The answer must be the same both times.
    EXPECT_EQ(TDM::FirstFreeId(users), c.expected);
    // A view that hides rows does not hide their numbers.
    users.EnsureOpen();
    users.setFilter(QStringLiteral("Nazwa = 'nikt'"));
    users.setFiltered(true);
    EXPECT_EQ(TDM::FirstFreeId(users), c.expected);
  }
}

class OpenDatabaseDirTest : public TdmTest {
protected:
  // The order matters: the module is made while the main folder is still set, and the folder is
  // cleared last, so that a value found there later can come only from OpenDatabaseDir. Dm() is
  // called for its effect, since the tests use shell and dm directly.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Exec("BIN", "DELETE FROM \"FIRM.DB\"");
    Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Alfa', 'DANE.1')");
    Dm();
    Vars().MainDir.clear();
  }
};

TEST_F(OpenDatabaseDirTest, AdviceMessagesAndFirmFolder) {
  struct Case {
    const char *name;
    bool polishName;
    bool dialogVisible;
    bool programInBin;
    std::vector<int> expected;
  };
  // The expected numbers identify messages: 2 is the advice about Polish letters in the folder
  // name, 1 the advice shown when the database dialog is open on a local folder.
  const Case cases[] = {
      // The program never lies in the database's BIN here: no advice about that.
      {"plain folder, program elsewhere", false, false, false, {}},
      {"program in the database's BIN", false, false, true, {}},
      {"folder with a Polish letter", true, false, true, {2}},
      {"database dialog open on a local folder", false, true, true, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QString dir = root.path();
    if (c.polishName) {
      dir = Path(QStringLiteral("Baza łódź"));
      ASSERT_TRUE(QDir().mkpath(dir));
      PrepareDatabaseFolder(dir, QString());
      // The temporary connection closes at the end of this statement, before the module opens the
      // same folder. The different firm name shows later which database the firm was read from.
      Database(JoinPath(dir, "BIN"), false)
          .exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Beta', 'DANE.1')");
    }
    shell->window.shown.clear();
    shell->dialogVisible = c.dialogVisible;
    // The program folder is set before the call because the module asks the shell for it while
    // opening.
    shell->programFolder = c.programInBin ? JoinPath(dir, "BIN") : QStringLiteral("/opt/dezozore/bin");
    Vars().FirmNo = 1;
    dm->OpenDatabaseDir(dir);
    EXPECT_EQ(shell->window.numbers(), c.expected);
    EXPECT_EQ(Vars().MainDir, NativePath(dir));
    EXPECT_EQ(Vars().FirmDir, JoinPath(dir, "DANE.1"));
    EXPECT_EQ(Vars().FirmName, c.polishName ? "Beta" : "Alfa");
    // SetBusy is paired: whatever the opening switched on must be switched back by the time it
    // returns.
    EXPECT_FALSE(shell->busy);
    // Closed so that the next case does not begin with a firm table still open on the former
    // folder.
    dm->FirmT.close();
  }
  // The texts as the user reads them.
  shell->window.shown.clear();
  shell->dialogVisible = true;
  shell->programFolder = QStringLiteral("/opt/dezozore/bin");
  // The folder and its database were made by the third case above, so this part depends on the
  // loop having run.
  const QString polish = Path(QStringLiteral("Baza łódź"));
  dm->OpenDatabaseDir(polish);
  // With both conditions met, the advice about the name comes before the advice about the local
  // folder, and the text checks below rely on that order.
  ASSERT_EQ(shell->window.numbers(), (std::vector<int>{2, 1}));
  EXPECT_EQ(shell->window.shown[0].text,
            QStringLiteral("Nazwa katalogu bazy danych\r\n(") + polish +
                QStringLiteral(")\r\nnie powinna zawierać polskich liter (ą,ę,ł...)."));
  EXPECT_TRUE(shell->window.shown[1].text.endsWith("\\\\Serwer\\Dysk_c\\Program files\\ZENTOR\\Veririv.40x"));
}

TEST_F(OpenDatabaseDirTest, WithoutFirmNoTableOpensAndFirmValuesEmpty) {
  // Firm number 0 means no firm is chosen. The folder and name are filled with leftovers first, to
  // show that opening empties them instead of keeping the former firm's values.
  Vars().FirmNo = 0;
  Vars().FirmDir = QStringLiteral("/stary/DANE.3");
  Vars().FirmName = QStringLiteral("Stara");
  shell->programFolder = Path("BIN");
  dm->OpenDatabaseDir(root.path());
  EXPECT_TRUE(Vars().FirmDir.isEmpty());
  EXPECT_TRUE(Vars().FirmName.isEmpty());
  for (Dataset *ds : dm->Components())
    EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
  // The help file is installed even when no firm is chosen.
  EXPECT_EQ(shell->helpInstalls, 1);
}

TEST_F(OpenDatabaseDirTest, FailuresLeaveTheFormerFolder) {
  // A successful opening comes first, so that there is a former folder for the failures to leave
  // in place.
  shell->programFolder = Path("BIN");
  Vars().FirmNo = 1;
  dm->OpenDatabaseDir(root.path());
  dm->FirmT.close();
  const QString good = Vars().MainDir;

  // A folder that is no database.
  const QString empty = Path("pusty");
  // BIN exists but holds no database, so the refusal does not come from a missing folder.
  ASSERT_TRUE(QDir().mkpath(JoinPath(empty, "BIN")));
  try {
    dm->OpenDatabaseDir(empty);
    FAIL();
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith("Błąd katalogu bazy danych.\r")) << e.text().toStdString();
  }
  EXPECT_EQ(Vars().MainDir, good);
  // The busy state has to be restored on the way out of an exception too.
  EXPECT_FALSE(shell->busy);

  // A firm whose stored folder would lead out of the database.
  Exec("BIN", "UPDATE \"FIRM.DB\" SET \"Katalog\" = '../obcy' WHERE \"@I\" = 1");
  dm->FirmT.close();
  // The call below uses the same folder that opened well before. Were it still set as the main
  // folder, a failed opening could not be told from one that had changed it, so the value is
  // cleared and must stay empty.
  Vars().MainDir.clear();
  try {
    dm->OpenDatabaseDir(good);
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Błąd katalogu bazy danych.\rNieprawidłowy katalog firmy: ../obcy");
  }
  EXPECT_TRUE(Vars().MainDir.isEmpty());

  // A firm another copy deleted leaves no firm folder rather than the root.
  Vars().FirmNo = 7;
  dm->FirmT.close();
  dm->OpenDatabaseDir(good);
  EXPECT_TRUE(Vars().FirmDir.isEmpty());

  // A program ending at the version check goes no further.
  shell->ending = true;
  // The shell now answers the version check with false. The count is taken beforehand, since the
  // earlier openings have already raised it.
  const int installs = shell->helpInstalls;
  dm->FirmT.close();
  dm->OpenDatabaseDir(good);
  EXPECT_EQ(shell->helpInstalls, installs);
  EXPECT_FALSE(dm->FirmT.isOpen());
}

TEST_F(TdmTest, PrepareFirmFolderCopiesTemplatesOnlyIntoAFolderWithoutTables) {
  MakeDatabase();
  // DANE.0 is the folder whose contents a new firm starts from: here an ini file and a database
  // with one row of its own.
  ASSERT_TRUE(QDir().mkpath(Path("DANE.0")));
  {
    QFile f(Path("DANE.0/firma.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Ogólne]\r\n");
  }
  // The firm template's rows reach the new firm in place of the empty template's.
  {
    // The inner block closes this connection, so the row is stored and the file released before
    // PrepareFirmFolder copies it.
    Database d0(Path("DANE.0"), true);
    CreateMissingTables(d0, TableFolder::Firm);
    d0.exec("INSERT INTO \"Tresc.DB\" (\"Nazwa\") VALUES ('Z szablonu')");
  }
  TDM &m = Dm();
  m.FirmT.EnsureOpen();
  m.FirmT.SetSilent(true);
  m.FirmT.insert();
  m.FirmT.fieldByName("@I").setInteger(5);
  m.FirmT.fieldByName("Nazwa").setString("Gamma");
  m.FirmT.fieldByName("Katalog").setString("DANE.5");
  // The row is still being inserted, so the folder name is read from the edited record and not
  // from the stored table. The cancel that follows drops the row, while the folder stays.
  m.PrepareFirmFolder(m.FirmT);
  m.FirmT.cancel();
  const QString folder = Path("DANE.5");
  ASSERT_TRUE(FolderHasTables(folder));
  EXPECT_TRUE(QFileInfo::exists(JoinPath(folder, "firma.ini")));
  Database &db = Db("DANE.5");
  for (const CatalogueTable *t : CatalogueTablesIn(TableFolder::Firm))
    EXPECT_TRUE(db.tableExists(t->def.name)) << t->def.name.toStdString();
  EXPECT_EQ(db.scalar("SELECT \"Nazwa\" FROM \"Tresc.DB\"").toString(), "Z szablonu");

  // A folder that already holds tables is left alone.
  QFile::remove(JoinPath(folder, "firma.ini"));
  // The ini file was removed just before, so its absence after the call shows that nothing was
  // copied again. The name now differs in letter case from the folder made above.
  m.FirmT.insert();
  m.FirmT.fieldByName("Katalog").setString("dane.5");
  m.PrepareFirmFolder(m.FirmT);
  EXPECT_FALSE(QFileInfo::exists(JoinPath(folder, "firma.ini")));

  // Stored data never names a folder outside the root.
  for (const char *bad : {"..", "../DANE.5", "/tmp", "a/b", ""}) {
    // The refused names cover the parent folder, a way out and back in, an absolute path, a nested
    // path, and the empty name, which would stand for the root itself.
    m.FirmT.fieldByName("Katalog").setString(QString::fromLatin1(bad));
    EXPECT_THROW(m.PrepareFirmFolder(m.FirmT), Error) << bad;
  }
  m.FirmT.cancel();
}

// Only a folder without a database file counts as one without tables: a file that cannot be
// opened is named with the reason, and the firm's default data never replace it.
TEST_F(TdmTest, PrepareFirmFolderNeverReplacesADatabaseItCannotOpen) {
  MakeDatabase();
  const QString folder = Path("DANE.7");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = JoinPath(folder, Database::fileName());
  // The folder exists but has no database file yet, and that is answered with false, not with an
  // error.
  EXPECT_FALSE(FolderHasTables(folder));
  {
    Database made(folder, true);
    EXPECT_FALSE(FolderHasTables(folder)); // a database without tables
    CreateMissingTables(made, TableFolder::Firm);
  }
  EXPECT_TRUE(FolderHasTables(folder));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The intact file is kept as bytes so that the first case below can write back just its
  // beginning.
  const QByteArray whole = f.readAll();
  f.close();
  // If the file were no longer than this, left(8192) would return it whole and the truncated case
  // would test an intact database.
  ASSERT_GT(whole.size(), 8192);

  struct Case {
    const char *name;
    QByteArray bytes;
    const char *reason;
  };
  // Empty bytes mark the case where a directory stands in place of the file. It comes last, and
  // the loop makes and removes it by other calls than a file.
  const Case cases[] = {{"ucięty", whole.left(8192), "plik jest uszkodzony"},
                        {"nie baza", QByteArray(4096, 'x'), "plik jest uszkodzony"},
                        {"katalog", QByteArray(), "w miejscu pliku jest katalog"}};
  TDM &m = Dm();
  m.FirmT.EnsureOpen();
  m.FirmT.SetSilent(true);
  m.FirmT.insert();
  m.FirmT.fieldByName("@I").setInteger(7);
  m.FirmT.fieldByName("Nazwa").setString("Siódma");
  m.FirmT.fieldByName("Katalog").setString("DANE.7");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The folder's shared connection is closed before its file is replaced. Otherwise the check
    // could answer from the connection already open on the old contents.
    CloseFolderDatabase(folder);
    QFile::remove(file);
    if (c.bytes.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(file));
    } else {
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.bytes);
      f.close();
    }
    try {
      FolderHasTables(folder);
      ADD_FAILURE() << "no error";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), QStringLiteral("Nie można otworzyć bazy danych: %1 (%2)")
                              .arg(QDir::toNativeSeparators(file), QString::fromUtf8(c.reason)));
    }
    // The row being inserted names the same folder, so the failure has to pass through
    // PrepareFirmFolder as well, before it copies anything.
    EXPECT_THROW(m.PrepareFirmFolder(m.FirmT), Error);
    if (c.bytes.isEmpty()) {
      EXPECT_TRUE(QFileInfo(file).isDir());
      QDir().rmdir(file);
    } else {
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      // The damaged bytes must be exactly as written: neither the check nor the refused
      // preparation may repair or overwrite them.
      EXPECT_EQ(f.readAll(), c.bytes);
      f.close();
    }
  }
  m.FirmT.cancel();
}

TEST_F(TdmTest, CloseTablesInFolderClosesOnlyThatFolder) {
  MakeDatabase();
  for (const char *f : {"DANE.1", "DANE.2"}) {
    ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(f))));
    // The connection lasts for one round of the loop, so the module later opens the folder by
    // itself.
    Database db(Path(QString::fromLatin1(f)), true);
    CreateMissingTables(db, TableFolder::Firm);
  }
  TDM &m = Dm();
  m.BankT.EnsureOpen();
  Vars().FirmDir = Path("DANE.1");
  m.TmpT.setTableName("NPrzelew.DB");
  // FirmDir is set before this call because the table takes its folder from there. TmpT then lies
  // in DANE.1 and BankT in BIN, which gives each closing below something to close or to spare.
  TDM::PlaceInFirmFolder(m.TmpT);
  m.TmpT.open();
  TDM::CloseTablesInFolder(Path("DANE.2"));
  EXPECT_TRUE(m.TmpT.isOpen());
  TDM::CloseTablesInFolder(Path("DANE.1"));
  EXPECT_FALSE(m.TmpT.isOpen());
  EXPECT_TRUE(m.BankT.isOpen());
  TDM::CloseTablesInFolder(Path("BIN"));
  EXPECT_FALSE(m.BankT.isOpen());
}

TEST_F(TdmTest, HighlightedOnlyViewOfAModuleTableIsTheViewsOwnSql) {
  MakeDatabase();
  TDM &m = Dm();
  // No record filter of the module's own: the view stays SQL, counted and paged by the engine.
  for (Dataset *ds : m.Components())
    EXPECT_FALSE(bool(ds->onFilterRecord)) << ds->name().toStdString();

  Exec("BIN", "DELETE FROM \"BANK.DB\"");
  // The @P column holds the number of the user who highlighted the row. For user 2 just the first
  // row qualifies; the row of user 1 and the null one must not.
  Exec("BIN",
       "INSERT INTO \"BANK.DB\" (\"Nazwa\", \"@P\") VALUES ('Zaznaczony', 2), ('Obcy', 1), ('Pusty', NULL)");
  SetCurrentUserNo(2);
  ZTable &t = m.BankT;
  t.EnsureOpen();
  t.setFiltered(true);
  // Filtering is on, but with neither a filter text nor the highlight view it hides nothing.
  EXPECT_EQ(t.recordCount(), 3);
  t.HighlightedOnly = true;
  t.refresh();
  ASSERT_EQ(t.recordCount(), 1);
  t.first();
  EXPECT_EQ(t.fieldByName("Nazwa").asString(), "Zaznaczony");
  EXPECT_TRUE(t.viewSql().complete);
  // Only while filtered, as the filter text.
  t.setFiltered(false);
  EXPECT_EQ(t.recordCount(), 3);
  t.HighlightedOnly = false;
}

TEST_F(TdmTest, FirmFieldsQuantityFormatAndFullBooks) {
  MakeDatabase();
  // The two firms are opposites: Alfa has a quantity precision of 2 and bookkeeping kind 4, Beta a
  // null precision and kind 1.
  Exec("BIN", "DELETE FROM \"FIRM.DB\"");
  Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"PrecyzjaIle\", \"Ksiegowosc\") "
              "VALUES (1, 'Alfa', 'DANE.1', 2, 4), (2, 'Beta', 'DANE.2', NULL, 1)");
  TDM &m = Dm();
  EXPECT_EQ(TDM::QuantityFormat(0), ",0;-,0");
  EXPECT_EQ(TDM::QuantityFormat(4), ",0.0000;-,0.0000");
  // A precision of 5 gives the empty text, not a format with five decimals.
  EXPECT_EQ(TDM::QuantityFormat(5), "");

  Dataset q(&Db("BIN"));
  q.setTableName("FIRM.DB");
  q.open();
  Field &f = q.fieldByName("PrecyzjaIle");
  // An old format is set first, so that a replaced format can be told from one left alone.
  f.setDisplayFormat("stary");
  Vars().FirmNo = 1;
  m.SetQuantityFormat(q, "PrecyzjaIle");
  EXPECT_EQ(f.displayFormat(), ",0.00;-,0.00");
  EXPECT_TRUE(m.FirmKeepsFullBooks());

  f.setDisplayFormat("stary");
  Vars().FirmNo = 2;
  m.SetQuantityFormat(q, "PrecyzjaIle");
  // Beta's precision is null, so the field keeps the format it had.
  EXPECT_EQ(f.displayFormat(), "stary");
  EXPECT_FALSE(m.FirmKeepsFullBooks());

  QVariant value = QStringLiteral("bez zmian");
  m.ReadFirmField("PrecyzjaIle", value);
  EXPECT_EQ(value.toString(), "bez zmian");
  Vars().FirmNo = 9;
  m.ReadFirmField("Nazwa", value);
  // A missing firm differs from a null field: null keeps the caller's value, while a firm number
  // without a row replaces it with the empty text.
  EXPECT_EQ(value, QVariant(QString()));
}

TEST_F(TdmTest, FirmRowHoldAnswersAsWithoutItFromOneRead) {
  MakeDatabase();
  Exec("BIN", "DELETE FROM \"FIRM.DB\"");
  Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"PrecyzjaIle\") "
              "VALUES (1, 'Alfa', 'DANE.1', 2), (2, 'Beta', 'DANE.2', NULL)");
  TDM &m = Dm();
  // The order alternates between firms 1 and 2, so under one hold a kept row must be checked
  // against the current firm number. Serving Alfa's row to firm 2 would fail the second case.
  struct Case {
    int firm;
    const char *field;
    QVariant expected; // from "bez zmian"
  } cases[] = {{1, "Nazwa", QStringLiteral("Alfa")},
               {2, "Nazwa", QStringLiteral("Beta")},
               {1, "PrecyzjaIle", 2},
               {2, "PrecyzjaIle", QStringLiteral("bez zmian")}, // null leaves the value alone
               {9, "Nazwa", QString()}};                        // no such firm: the empty text
  // Each read starts again from the same marker text, so a value left alone shows as the marker
  // and not as the result of an earlier read.
  auto read = [&](const Case &c) {
    Vars().FirmNo = c.firm;
    QVariant value = QStringLiteral("bez zmian");
    m.ReadFirmField(QString::fromLatin1(c.field), value);
    return value;
  };
  for (bool held : {false, true}) {
    // The optional lets one loop body run with and without a hold. The hold is released at the end
    // of each round.
    std::optional<TDM::FirmRowHold> hold;
    if (held)
      hold.emplace();
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(held) + c.field + std::to_string(c.firm));
      // Compared as text, so the number 2 matches whatever numeric type the field returns.
      EXPECT_EQ(read(c).toString(), c.expected.toString());
      EXPECT_EQ(read(c).toString(), c.expected.toString()); // the second time from what was read
    }
  }
  // Under the hold the row is read once; after it, as it is stored.
  const Case alfa{1, "Nazwa", {}};
  {
    TDM::FirmRowHold hold;
    EXPECT_EQ(read(alfa).toString(), "Alfa");
    // The update goes straight to the database, past the module, so the held row still gives the
    // former name.
    Exec("BIN", "UPDATE \"FIRM.DB\" SET \"Nazwa\" = 'Alfa 2' WHERE \"@I\" = 1");
    EXPECT_EQ(read(alfa).toString(), "Alfa");
  }
  EXPECT_EQ(read(alfa).toString(), "Alfa 2");
  {
    // A new hold must read the row afresh and not take over what the earlier hold had kept.
    TDM::FirmRowHold hold;
    EXPECT_EQ(read(alfa).toString(), "Alfa 2");
  }
}

} // namespace
} // namespace dz::test
