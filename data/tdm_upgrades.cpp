// Structure and one-time data upgrades of the central tables. A database made by an older version
// lacks columns the record layouts read and keeps values in older forms; both are brought up to
// date while the tables open. A column is added first to the empty template table (DB/BIN or DB)
// and then to the live one, under the table's exclusive lock so that no other copy has it open.
// One-time upgrades are marked done in program.ini only after they succeeded, so a failed one runs
// again at the next open.
#include "data/database_folder.h"
#include "data/exclusive_table.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/user_log.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"

#include <QFileInfo>

namespace dz {

namespace {

QString WyplatyField() {
  return QString::fromUtf8("@WypłatyBezAdresów");
}

// Goes from a field type back to the type code the clause builders take. The way back is lossy:
// Long and AutoInc share ftInteger, both memo kinds share ftMemo, and Graphic, Blob and Bytes
// share ftBlob. AddToFolder uses it for the text of its diagnostic entry, not for the change
// itself.
int TypeCodeOf(FieldType type) {
  switch (type) {
  case FieldType::Alpha:
    return ftString;
  case FieldType::Short:
    return ftSmallint;
  case FieldType::Long:
  case FieldType::AutoInc:
    return ftInteger;
  case FieldType::Logical:
    return ftBoolean;
  case FieldType::Number:
    return ftFloat;
  case FieldType::Money:
    return ftCurrency;
  case FieldType::Date:
    return ftDate;
  case FieldType::Time:
    return ftTime;
  case FieldType::Timestamp:
    return ftDateTime;
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return ftMemo;
  case FieldType::Graphic:
  case FieldType::Blob:
  case FieldType::Bytes:
    return ftBlob;
  }
  return 0;
}

// The size matters for CHAR and BLOB alone; the other types ignore it. An unknown code gives an
// empty text, which AddClause passes on as an empty clause.
QString ColumnClause(int size, int typeCode) {
  switch (typeCode) {
  case ftString:
    return QStringLiteral("CHAR(%1)").arg(size);
  case ftSmallint:
    return QStringLiteral("SMALLINT");
  case ftInteger:
    return QStringLiteral("INTEGER");
  case ftBoolean:
    return QStringLiteral("BOOLEAN");
  case ftFloat:
    return QStringLiteral("NUMERIC");
  case ftCurrency:
    return QStringLiteral("MONEY");
  case ftDate:
    return QStringLiteral("DATE");
  case ftTime:
    return QStringLiteral("TIME");
  case ftDateTime:
    return QStringLiteral("TIMESTAMP");
  case ftBlob:
  case ftMemo:
    return QStringLiteral("BLOB(%1,1)").arg(size);
  default:
    return QString();
  }
}

// For table T, field "Nr lokalu_5", size 5 and ftString this gives ADD "T"."Nr lokalu_5" CHAR(5).
QString AddClause(const QString &table, const QString &field, int size, int typeCode) {
  const QString column = ColumnClause(size, typeCode);
  if (column.isEmpty())
    return QString();
  return QStringLiteral("ADD \"") + table + QStringLiteral("\".\"") + field + QStringLiteral("\" ") + column;
}

// The table's definition in a database; nullopt without a database or without such a table of its
// own (the common tables a firm connection sees do not count).
std::optional<TableDef> ReadDef(Database *db, const QString &table) {
  if (!db)
    return std::nullopt;
  // Errors end as nullopt too, so callers cannot tell an unreadable table from a missing one and
  // treat both as nothing to upgrade.
  try {
    const auto ref = db->resolveTable(table);
    if (!ref || ref->schema != QLatin1String("main"))
      return std::nullopt;
    return db->tableDef(ref->name);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// Runs a local SQL change statement in a folder; errors reach the caller.
int RunChange(const QString &folder, const QString &sql, const QHash<QString, QVariant> &params = {}) {
  // Parameters are bound by name without the colon: the key "waluta" fills :waluta. The statement
  // runs on the folder's shared connection, not on one of the template connections.
  Query q(FolderDatabase(folder));
  q.setSql(sql);
  for (auto it = params.begin(); it != params.end(); ++it)
    q.bind(it.key(), it.value());
  return q.exec();
}

} // namespace

// Builds the column definition for a type code. It is not an exact inverse of TypeCodeOf:
// ftInteger comes back as Long and ftBlob as Memo. An unknown code gives nullopt, and the callers
// then add nothing.
std::optional<FieldDef> FieldForTypeCode(const QString &name, int size, int typeCode) {
  FieldDef f{name, FieldType::Alpha, 0, false};
  switch (typeCode) {
  case ftString:
    // A text column needs a width, so a size of 0 or less becomes 1.
    f.size = size > 0 ? size : 1;
    break;
  case ftSmallint:
    f.type = FieldType::Short;
    break;
  case ftInteger:
    f.type = FieldType::Long;
    break;
  case ftBoolean:
    f.type = FieldType::Logical;
    break;
  case ftFloat:
    f.type = FieldType::Number;
    break;
  case ftCurrency:
    f.type = FieldType::Money;
    break;
  case ftDate:
    f.type = FieldType::Date;
    break;
  case ftTime:
    f.type = FieldType::Time;
    break;
  case ftDateTime:
    f.type = FieldType::Timestamp;
    break;
  case ftBlob:
  case ftMemo:
    // BLOB(n,1): a memo whose first n characters are kept with the row.
    f.type = FieldType::Memo;
    f.size = size;
    break;
  default:
    return std::nullopt;
  }
  return f;
}

// ------------------------------------------------------------------------ structure upgrades

void TDM::AlterAddClause(const ZTable &table, const QString &fieldName, QString &clause, int size,
                         int typeCode) {
  clause = AddClause(table.tableName(), fieldName, size, typeCode);
}

// Forgets both remembered structures and destroys the template connections. Pointers that
// UpgradeDatabase returned for a template are invalid afterwards; the next call opens a new
// connection.
void TDM::ReleaseUpgradeTables() {
  templateTable_ = UpgradeTable{};
  liveTable_ = UpgradeTable{};
  templateDbs_.clear();
}

// Gives the connection an upgrade step works on, or null when the folder is empty, a template
// folder has no database file, or opening fails. The caller does not own the result: templates
// belong to templateDbs_, live folders to the shared connections.
Database *TDM::UpgradeDatabase(const QString &folder, bool live) {
  if (folder.isEmpty())
    return nullptr;
  try {
    if (live)
      return &FolderDatabase(folder);
    // Templates get connections of their own: a connection of the run would see the live common
    // tables beside the template's and could change those in their place.
    const auto file = FindPathNoCase(folder, Database::fileName());
    if (!file)
      return nullptr;
    const QString dir = QFileInfo(*file).absolutePath();
    // The key is the directory as found on disk, so differently cased spellings of one folder
    // share a connection. If opening throws, the slot stays empty and the next call tries again.
    auto &slot = templateDbs_[dir];
    if (!slot)
      slot = std::make_unique<Database>(dir, false, Vars().UserName);
    return slot.get();
  } catch (const std::exception &) {
    return nullptr;
  }
}

// A table goes to the common folder when its Bin flag is set, unless firmFolder overrides that.
// LiveFolderOf decides by the same condition, and the two must stay in step, or template and live
// table would be upgraded in unrelated folders.
QString TDM::TemplateFolderOf(const ZTable &t, bool firmFolder) const {
  const QString mainDir = Vars().MainDir;
  return firmFolder || !t.Bin ? TemplateFolder(mainDir) : TemplateBinFolder(mainDir);
}

// The result may be empty; AddField, EnsureCatalogueTable and UpgradeDatabase check for that and
// leave the live side alone.
QString TDM::LiveFolderOf(const ZTable &t, bool firmFolder) const {
  return firmFolder || !t.Bin ? NativePath(Vars().FirmDir) : CommonFolder();
}

// Adds one column in one folder. Present means the column was there already, Added that this call
// committed it, Failed that the table is missing or the change went wrong. A busy table is
// reported as an Error naming its user, and Abort passes through; other standard exceptions become
// Failed.
TDM::AddResult TDM::AddToFolder(UpgradeTable &cache, const QString &tableName, const QString &folder,
                                bool live, const FieldDef &field, const std::optional<QVariant> &fill) {
  // The structure is read again only when the table or folder changes, so adding several columns
  // in a row costs one read. In return, every path below that changes or doubts the structure must
  // update or reset cache.def.
  if (cache.table != tableName || cache.folder != folder) {
    cache.table = tableName;
    cache.folder = folder;
    cache.def = ReadDef(UpgradeDatabase(folder, live), tableName);
  }
  if (!cache.def)
    return AddResult::Failed;
  if (cache.def->findField(field.name))
    return AddResult::Present;
  try {
    Database *dbp = UpgradeDatabase(folder, live);
    if (!dbp) {
      // With the definition dropped, further columns for this table fail at once instead of trying
      // the database again, until the cache is cleared or turns to another table.
      cache.def.reset();
      return AddResult::Failed;
    }
    Database &db = *dbp;
    const auto ref = db.resolveTable(tableName);
    if (!ref || ref->schema != QLatin1String("main")) {
      cache.def.reset();
      return AddResult::Failed;
    }
    // The diagnostic entry is a courtesy: an Error while writing it must not stop the structure
    // change.
    if (Vars().DiagLogOpen) {
      try {
        WriteDiag(QStringLiteral("ALTER TABLE \"%1\" %2")
                      .arg(ref->name, AddClause(ref->name, field.name, field.size, TypeCodeOf(field.type))));
      } catch (const Error &) {
      }
    }
    // No other copy may have the table open while its structure changes.
    ExclusiveTable exclusive(db, ref->name);
    // Declared after the exclusive lock, so it is destroyed first: the transaction is over before
    // other copies can get at the table again.
    Database::Transaction tr(db);
    const TableDef now = db.tableDef(ref->name);
    if (now.findField(field.name)) {
      // Another copy added it since the structure was read: nothing to add, nothing to fill.
      cache.def = now;
      return AddResult::Present;
    }
    // The column and its starting value belong to one transaction, so other copies do not see the
    // column between the two steps.
    db.addField(ref->name, field);
    if (fill) {
      try {
        // The structure is read once more to address the column by the name the table now holds;
        // the requested name serves if it is not found.
        const TableDef after = db.tableDef(ref->name);
        const FieldDef *added = after.findField(field.name);
        db.exec(QStringLiteral("UPDATE main.%1 SET %2 = ?")
                    .arg(QuoteIdentifier(ref->name), QuoteIdentifier(added ? added->name : field.name)),
                {ToStorage(field, *fill)});
      } catch (const Error &) {
        // The column stays empty; the table opens with it all the same.
      }
    }
    tr.commit();
    // The cache must hold the new column, or a second request for it would go through the lock
    // again.
    cache.def = db.tableDef(ref->name);
    return AddResult::Added;
  } catch (const TableBusyError &e) {
    // The message has room for a shortened name: 15 characters for a live table, 10 for a
    // template.
    const QString user = UpperCasePL(e.user()).left(live ? 15 : 10);
    throw Error(QStringLiteral("Nie można wykonać konwersji tabeli ") + JoinPath(folder, tableName) +
                    QStringLiteral(".\rTabela jest zajęta przez użytkownika: ") + user,
                e.detail());
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &) {
    // After a failure the cached structure may be out of date, so it is read again. AddField
    // relies on this: a definition that can still be read tells it that the live table exists.
    cache.def = ReadDef(UpgradeDatabase(folder, live), tableName);
    return AddResult::Failed;
  }
}

// Upgrades the template first, then the live table. True tells the caller that it may fill the
// column: the live table can be read and did not have the column before this call. If the template
// lacked the column but the live table had it, the template is changed and the result is still
// false.
bool TDM::AddField(ZTable &t, const FieldDef &field, bool firmFolder, const std::optional<QVariant> &fill) {
  if (NoCreateField || Vars().MainDir.isEmpty())
    return false;
  HourglassCursor wait;
  // The exclusive lock could not be had while this table is open here. It is left closed, so a
  // caller that needs it open must open it again.
  if (t.isOpen())
    t.close();
  // The template gets no starting value, and its result is not looked at: a missing template does
  // not keep the live table from being upgraded. A busy template does, because the Error leaves
  // from here.
  AddToFolder(templateTable_, t.tableName(), TemplateFolderOf(t, firmFolder), false, field, std::nullopt);
  const QString live = LiveFolderOf(t, firmFolder);
  if (live.isEmpty())
    return false;
  // A failed statement still counts as sent: the caller's filling is tried and fails alike.
  return AddToFolder(liveTable_, t.tableName(), live, true, field, fill) != AddResult::Present &&
         liveTable_.def.has_value();
}

// The new column stays NULL in existing rows, unlike with the two variants below, which give it a
// value.
bool TDM::AddMissingField(ZTable &table, const QString &fieldName, bool firmFolder, int size, int typeCode) {
  const auto field = FieldForTypeCode(fieldName, size, typeCode);
  if (!field)
    return false;
  return AddField(table, *field, firmFolder, std::nullopt);
}

// The value reaches existing rows only when this call adds the column. Where the column is already
// present, its NULLs are left as they are.
bool TDM::AddMissingIntField(int value, ZTable &table, bool firmFolder, int size, int typeCode,
                             const QString &fieldName) {
  const auto field = FieldForTypeCode(fieldName, size, typeCode);
  if (!field)
    return false;
  return AddField(table, *field, firmFolder, QVariant(value));
}

bool TDM::AddMissingBoolField(bool value, ZTable &table, bool firmFolder, int size, int typeCode,
                              const QString &fieldName) {
  const auto field = FieldForTypeCode(fieldName, size, typeCode);
  if (!field)
    return false;
  return AddField(table, *field, firmFolder, QVariant(value));
}

// Compares the catalogue's columns with the live and the template table and adds what either
// lacks, without values. An empty live folder or a missing table simply gives no definition to
// compare.
void TDM::AddMissingCatalogueFields(ZTable &table, bool firmFolder) {
  if (NoCreateField || Vars().MainDir.isEmpty())
    return;
  const CatalogueTable *cat = FindCatalogueTable(table.tableName());
  if (!cat)
    return;
  const QString live = LiveFolderOf(table, firmFolder);
  const QString tmpl = TemplateFolderOf(table, firmFolder);
  const std::optional<TableDef> liveDef = ReadDef(UpgradeDatabase(live, true), table.tableName());
  const std::optional<TableDef> tmplDef = ReadDef(UpgradeDatabase(tmpl, false), table.tableName());
  for (const FieldDef &f : cat->def.fields) {
    // An auto-increment column is not added to an existing table, even when it is missing there.
    if (f.type == FieldType::AutoInc)
      continue;
    // A table that could not be read does not count as lacking the column. If the live table has
    // it and the template does not, AddField still runs; it changes the template and finds the
    // live column present.
    const bool lacking = (liveDef && !liveDef->findField(f.name)) || (tmplDef && !tmplDef->findField(f.name));
    if (lacking)
      AddField(table, f, firmFolder, std::nullopt);
  }
}

// Adds the catalogue's named secondary indexes to the template and the live table. Unlike the
// column upgrades, it does not look at NoCreateField.
void TDM::AddMissingCatalogueIndexes(const ZTable &table, bool firmFolder) {
  if (Vars().MainDir.isEmpty())
    return;
  const CatalogueTable *cat = FindCatalogueTable(table.tableName());
  if (!cat)
    return;
  bool added = false;
  for (const bool isLive : {false, true}) {
    const QString folder = isLive ? LiveFolderOf(table, firmFolder) : TemplateFolderOf(table, firmFolder);
    Database *db = UpgradeDatabase(folder, isLive);
    const std::optional<TableDef> def = ReadDef(db, table.tableName());
    // This covers a null database as well, since ReadDef gives nullopt for one; db can be used
    // below without a further check.
    if (!def)
      continue;
    for (const IndexDef &ix : cat->def.indexes) {
      // Indexes are matched by name alone: one with the right name but other columns counts as
      // present and stays unchanged.
      if (ix.primary || ix.name.isEmpty() || def->findIndex(ix.name))
        continue;
      // An index changes no row and no column, so copies that have the table open go on reading it;
      // they see the new order at their next open.
      try {
        if (Vars().DiagLogOpen) {
          try {
            WriteDiag(QStringLiteral("CREATE INDEX \"%1\" ON \"%2\"").arg(ix.name, def->name));
          } catch (const Error &) {
          }
        }
        // A failure is swallowed for this index only, so the remaining ones are still tried.
        db->addIndex(def->name, ix);
        added = true;
      } catch (const Abort &) {
        throw;
      } catch (const std::exception &) {
      }
    }
  }
  if (added) {
    // The remembered definitions were read without the new indexes, so both are dropped and read
    // again on demand.
    templateTable_ = UpgradeTable{};
    liveTable_ = UpgradeTable{};
  }
}

// Creates the table from the catalogue in the template and live databases that lack it. It must
// run before columns are added, because AddToFolder can do nothing with a table that does not
// exist.
void TDM::EnsureCatalogueTable(ZTable &table, bool firmFolder) {
  if (Vars().MainDir.isEmpty())
    return;
  const CatalogueTable *cat = FindCatalogueTable(table.tableName());
  if (!cat)
    return;
  const QString tmpl = TemplateFolderOf(table, firmFolder);
  const QString live = LiveFolderOf(table, firmFolder);
  for (const bool isLive : {false, true}) {
    const QString folder = isLive ? live : tmpl;
    // Checked before a connection is asked for: tables are created only in a folder that already
    // has its database file.
    if (folder.isEmpty() || !FindPathNoCase(folder, Database::fileName()))
      continue;
    try {
      Database *dbp = UpgradeDatabase(folder, isLive);
      if (!dbp)
        continue;
      Database &db = *dbp;
      const auto ref = db.resolveTable(cat->def.name);
      // A common table seen through a firm connection is not enough: the table must be in this
      // database itself.
      if (ref && ref->schema == QLatin1String("main"))
        continue;
      db.createTable(cat->def);
      // A cached definition may still say that the table is missing, which would make AddToFolder
      // fail for its columns.
      templateTable_ = UpgradeTable{};
      liveTable_ = UpgradeTable{};
    } catch (const Abort &) {
      throw;
    } catch (const std::exception &) {
      // The open that follows names what is wrong with the folder.
    }
  }
}

// Looks up the country by its exact name. A row whose name matches no country receives NULL again
// and so stays as it was; rows that already have an id are not touched.
void TDM::FillCountryIdFromName(ZTable &table, const QString &idField, const QString &nameField) {
  RunChange(CommonFolder(), QStringLiteral("UPDATE \"%1\" A\n"
                                           "SET A.\"%2\"=\n"
                                           "(\n"
                                           "SELECT B.\"@I\"\n"
                                           "FROM \"KRAJ.DB\" B\n"
                                           "WHERE B.\"Nazwa\"=A.\"%3\"\n"
                                           ")\n"
                                           "WHERE A.\"%2\" IS NULL")
                                .arg(table.tableName(), idField, nameField));
}

// ------------------------------------------------------------------------ one-time upgrades

QString TDM::FirmMarkSection() const {
  // Marks kept here are per firm, even for upgrades of common tables, so such an upgrade runs once
  // for each firm. Without a configured section, firm 3 uses "Firma_3".
  const QString s = settings_.FirmSection();
  return s.isEmpty() ? QStringLiteral("Firma_") + QString::number(Vars().FirmNo) : s;
}

// Stands in when no HomeCurrencyId function is set: the lowest id among currencies whose NAZWA_NUM
// is 0. A missing table, no such row or a database error all give -1, which the caller reads as
// "not known yet".
int TDM::DefaultHomeCurrencyId() const {
  try {
    Database &db = FolderDatabase(CommonFolder());
    const auto ref = db.resolveTable(QStringLiteral("WALUTY.DB"));
    if (!ref)
      return -1;
    const QVariant id = db.scalar(QStringLiteral("SELECT \"@I\" FROM %1.%2 WHERE \"NAZWA_NUM\" = 0 "
                                                 "ORDER BY \"@I\" LIMIT 1")
                                      .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
    return id.isNull() ? -1 : id.toInt();
  } catch (const Error &) {
    return -1;
  }
}

// Turns NULL into false in the column, row by row with a progress display. It keeps no mark in
// program.ini: the remaining NULLs show what is left, so an interrupted run continues at the next
// open.
void TDM::UpgradeBankAccounts() {
  Database &db = FolderDatabase(CommonFolder());
  const auto ref = db.resolveTable(QStringLiteral("BankAcc.db"));
  if (!ref || !db.tableDef(ref->name).findField(WyplatyField()))
    return;
  // One row is enough to know there is work; without any, neither the dataset nor the progress
  // display is opened.
  const QVariant pending = db.scalar(
      QStringLiteral("SELECT 1 FROM %1.%2 WHERE %3 IS NULL LIMIT 1")
          .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name), QuoteIdentifier(WyplatyField())));
  if (pending.isNull())
    return;
  // TmpT is a shared work dataset, so whatever it was open on is closed before it is pointed at
  // this table.
  TmpT.close();
  TmpT.setDatabase(&db);
  TmpT.setTableName(QStringLiteral("BankAcc.db"));
  TmpT.setIndexName(QString());
  TmpT.open();
  // Closes TmpT on every way out, including an exception from a post.
  struct CloseBack {
    Dataset &ds;
    ~CloseBack() { ds.close(); }
  } closeBack{TmpT};
  ProgressRun run(100, TmpT.recordCount(), QStringLiteral("Konwersja danych do aktualnej wersji"), true,
                  QStringLiteral("Konwersja rachunków bankowych firmy"));
  for (TmpT.first(); !TmpT.eof(); TmpT.next()) {
    ProgressStep();
    Field &f = TmpT.fieldByName(WyplatyField());
    if (f.isNull()) {
      TmpT.edit();
      f.setBoolean(false);
      TmpT.post();
    }
    // Asked after the post, so a break falls between rows and leaves no row in edit mode.
    if (ProgressBreakRequested())
      break;
  }
}

// Gives accounts without a currency the home currency, once per firm mark. If the statement
// throws, the mark below is not reached and the error goes up to the open that started the
// upgrade.
void TDM::FillAccountCurrency() {
  const QString section = FirmMarkSection();
  const QString key = QStringLiteral("ChkBAccIWaluta");
  if (settings_.ReadProgramBool(section, key, false))
    return;
  const int home = HomeCurrencyId ? HomeCurrencyId() : DefaultHomeCurrencyId();
  // Without a home currency row there is nothing to point at: tried again at the next open.
  if (home <= 0)
    return;
  RunChange(CommonFolder(),
            QStringLiteral("UPDATE \"BANKACC.DB\" A\n"
                           "SET A.\"@IWaluta\"=:waluta\n"
                           "WHERE (A.\"@IWaluta\"=0)OR(A.\"@IWaluta\" IS NULL)"),
            {{QStringLiteral("waluta"), home}});
  settings_.WriteProgramBool(section, key, true);
}

// Copies the three flat numbers into their wider columns. The mark lies in the section "Owners",
// shared by all firms. The three new columns must exist already; UpgradeOnOpen adds them first.
void TDM::UpgradeOwnerFlatNumbers() {
  const QString section = QStringLiteral("Owners");
  const QString key = QStringLiteral("NrLokaluCheck");
  if (settings_.ReadProgramBool(section, key, false))
    return;
  // A row is copied only if all three new columns are NULL. One filled value means the row is
  // already in the new form, and copying could overwrite it.
  RunChange(CommonFolder(), QStringLiteral("UPDATE \"%1\" A\n"
                                           "SET A.\"Nr lokalu_5\"=A.\"Nr lokalu\",\n"
                                           " A.\"Z Nr lokalu_5\"=A.\"Z Nr lokalu\",\n"
                                           " A.\"K Nr lokalu_5\"=A.\"K Nr lokalu\"\n"
                                           "WHERE A.\"Nr lokalu_5\" IS NULL \n"
                                           "AND A.\"K Nr lokalu_5\" IS NULL \n"
                                           "AND A.\"Z Nr lokalu_5\" IS NULL ")
                                .arg(OwnerT.tableName()));
  settings_.WriteProgramBool(section, key, true);
}

// The mark is set even if some country names found no match; those rows keep NULL and are not
// tried again under this firm's mark.
void TDM::FillAddressCountries() {
  const QString section = FirmMarkSection();
  const QString key = QStringLiteral("CheckAdrmpdKraj");
  if (settings_.ReadProgramBool(section, key, false))
    return;
  FillCountryIdFromName(tblADRMPD, QStringLiteral("@IKraj"), QStringLiteral("Kraj"));
  settings_.WriteProgramBool(section, key, true);
}

void TDM::MarkVatReports() {
  const QString section = FirmMarkSection();
  const QString key = QStringLiteral("CheckZ1");
  if (settings_.ReadProgramBool(section, key, false))
    return;
  // The stored owner name must equal the first 8 characters of an entry, ignoring case: FAKTURY.DB
  // is compared as "FAKTURY.", KSIEGPOZ.DB as "KSIEGPOZ", and MM.DB whole.
  static const char *const kVatTables[] = {"FAKTURY.DB", "FAKTPOZ.DB", "ASORT.DB",  "PZ.DB",      "PZPOZ.DB",
                                           "MM.DB",      "MMPOZ.DB",   "KSIEGA.DB", "KSIEGPOZ.DB"};
  auto isVatTable = [](const QString &owner) {
    const QString o = UpperCasePL(owner);
    for (const char *t : kVatTables)
      if (o == QString::fromLatin1(t).left(8))
        return true;
    return false;
  };
  if (ZestawT.isOpen()) {
    ZTable::SilentGuard silent(ZestawT);
    ZestawT.disableControls();
    struct ControlsBack {
      Dataset &ds;
      ~ControlsBack() { ds.enableControls(); }
    } controlsBack{ZestawT};
    // The loop moves the cursor, so the current row is remembered and restored afterwards. An
    // empty table has no row to remember.
    const QByteArray position = ZestawT.isEmpty() ? QByteArray() : ZestawT.bookmark();
    for (ZestawT.first(); !ZestawT.eof(); ZestawT.next()) {
      Field &vat = ZestawT.fieldByName(QStringLiteral("PlatnikVat"));
      // Only NULL is filled in; a report already set to false keeps its choice.
      if (!vat.isNull() || !isVatTable(ZestawT.fieldByName(QStringLiteral("OwnerTableName")).asString()))
        continue;
      EditWithRetry(ZestawT);
      vat.setBoolean(true);
      PostChecked(ZestawT);
    }
    if (!position.isEmpty()) {
      try {
        ZestawT.gotoBookmark(position);
      } catch (const Error &) {
      }
    }
  }
  settings_.WriteProgramBool(section, key, true);
}

// ------------------------------------------------------------------------ wiring

void TDM::UpgradeOnOpen(ZTable &t) {
  // Opening the same table again while its upgrade runs returns here at once, which prevents
  // endless recursion.
  if (Vars().MainDir.isEmpty() || upgrading_.value(&t))
    return;
  upgrading_[&t] = true;
  // Removes the mark even when an upgrade throws; otherwise later opens of this table would skip
  // their upgrades.
  struct Back {
    QHash<const ZTable *, bool> &map;
    const ZTable *t;
    ~Back() { map.remove(t); }
  } back{upgrading_, &t};

  EnsureCatalogueTable(t);
  if (&t == &BankAccT) {
    // These calls must come before the catalogue pass. That pass adds columns without values, and
    // a column it had already added would be found present here and keep its NULLs.
    AddMissingBoolField(false, t, false, 0, ftBoolean, QStringLiteral("KontoMoznaZmieniac"));
    AddMissingBoolField(false, t, false, 0, ftBoolean, QStringLiteral("DivideIntoUsers"));
    AddMissingField(t, QStringLiteral("KontoStatus"), false, 0, ftSmallint);
  } else if (&t == &OwnerT) {
    for (const char *f : {"Nr lokalu_5", "Z Nr lokalu_5", "K Nr lokalu_5"})
      AddMissingField(t, QString::fromUtf8(f), false, 5, ftString);
  } else if (&t == &ZestawT) {
    AddMissingBoolField(false, t, false, 0, ftBoolean, QStringLiteral("ZapytajODaty"));
    AddMissingBoolField(false, t, false, 0, ftBoolean, QStringLiteral("PomijanieKont"));
  }
  AddMissingCatalogueFields(t);

  // The data upgrades change stored rows: they run before the table reads any.
  if (&t == &BankAccT) {
    FillAccountCurrency();
    UpgradeBankAccounts();
  } else if (&t == &OwnerT) {
    UpgradeOwnerFlatNumbers();
  } else if (&t == &tblADRMPD) {
    FillAddressCountries();
  }
}

// Hooks the upgrades to the opening of the ZTable components; other datasets are skipped.
// Assigning beforeOpen and afterOpen replaces earlier handlers. MarkVatReports has to wait for
// afterOpen because it edits rows through the open ZestawT itself.
void TDM::InstallUpgradeHandlers() {
  for (Dataset *ds : Components()) {
    auto *t = dynamic_cast<ZTable *>(ds);
    if (!t)
      continue;
    t->beforeOpen = [this, t](Dataset &) { UpgradeOnOpen(*t); };
  }
  ZestawT.afterOpen = [this](Dataset &) { MarkVatReports(); };
}

} // namespace dz
