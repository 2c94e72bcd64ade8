// The history of the contractors' addresses (KONTRADR.DB): the table made where it is missing, its
// first filling, the rows a contractor's save closes, opens or overwrites, the validity line of a
// row, and the repair of contractors without their full data and of empty address rows.
#include "data/database_folder.h"
#include "data/kdm.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"

#include <QDir>

namespace dz {

namespace {

// Keeps dated rows of the contractors' address texts and mends rows that lost theirs. Opening
// AdresKontrT first makes a missing table and updates its index, then gives contractors without a
// row their first one. A contractor's save takes two steps that share addressPlan_:
// RecordAddressHistory decides, perhaps asking the user, and WriteAddressRows then carries the
// plan out. Finding and repairing faults are free functions on a Database, used by
// RepairAddresses, which asks first, and by MakeAddressesConsistent, which does not. Throughout, a
// contractor's highest "@I" is the newest address.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kAddressTable = QStringLiteral("KONTRADR.DB");
const QString kI = QStringLiteral("@I");
const QString kIKontr = QStringLiteral("@IKontr");
const QString kDane = QStringLiteral("Dane");
const QString kDataOd = QStringLiteral("DataOd");
const QString kDataDo = QStringLiteral("DataDo");
const QString kMark = QStringLiteral("ChkKontrAdres");

QString AddressIndexName() {
  return QStringLiteral("IKontr") + QChar(0x00A0);
}

// Paths are compared after cleaning and upper-casing, so on Windows "C:\Dane\" equals "c:/dane".
// An empty path matches nothing, not even another empty one, so an unset FirmDir is never taken
// for the folder in question.
bool SameFolder(const QString &a, const QString &b) {
  if (a.isEmpty() || b.isEmpty())
    return false;
  return UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(a))) ==
         UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(b)));
}

// Whether a local SQL query finds any row.
bool Finds(Database &db, const QString &sql) {
  Query q(db);
  q.setSql(sql);
  q.open();
  const bool found = q.next();
  q.close();
  return found;
}

// A plain table of the folder's database.
void OpenPlain(Dataset &t, Database &db, const QString &table) {
  t.setDatabase(&db);
  t.setTableName(table);
  t.open();
}

// Closes the listed tables however the scope is left, also by an exception. It must be declared
// after the datasets it points to, so that it is destroyed before them; the detail table is listed
// ahead of its master.
struct CloseOnExit {
  std::vector<Dataset *> tables;
  ~CloseOnExit() {
    for (Dataset *t : tables)
      t->close();
  }
};

} // namespace

// ------------------------------------------------------------------------ the table

void T_KDM::CreateAddressTable(const QString &folder, const QString &fileName) {
  if (folder.isEmpty())
    return;
  const CatalogueTable *cat = FindCatalogueTable(kAddressTable);
  if (!cat)
    return;
  // A copy is renamed, so the catalogue's own definition keeps its name for the next caller.
  TableDef def = cat->def;
  def.name = fileName;
  const bool live = SameFolder(folder, Vars().FirmDir) || SameFolder(folder, CommonFolder());
  CreateTableInFolder(folder, live, def);
}

void T_KDM::PrepareAddressTable() {
  if (!shell_.AddressHistoryOn())
    return;
  const QString folder = ContractorsFolder();
  if (folder.isEmpty())
    return;
  // A table that resolves to a schema other than "main" is not stored in this folder's own
  // database, so it counts as missing here.
  const auto ref = FolderDatabase(folder).resolveTable(kAddressTable);
  // The language driver of an older table has no meaning in this storage: a table there is used.
  if (!ref || ref->schema != QLatin1String("main")) {
    const QString mainDir = Vars().MainDir;
    // The table is made in the folder that holds the contractors and also in the matching
    // template: the firm's folder goes with TemplateFolder, the common one with TemplateBinFolder.
    // Without MainDir the templates are left out, and so is the common folder.
    if (SameFolder(folder, Vars().FirmDir)) {
      CreateAddressTable(Vars().FirmDir, kAddressTable);
      if (!mainDir.isEmpty())
        CreateAddressTable(TemplateFolder(mainDir), kAddressTable);
    } else if (!mainDir.isEmpty()) {
      CreateAddressTable(CommonFolder(), kAddressTable);
      CreateAddressTable(TemplateBinFolder(mainDir), kAddressTable);
    }
  }
  FollowContractorsFolder(AdresKontrT);
}

void T_KDM::AdresKontrTBeforeOpen() {
  PrepareAddressTable();
  // PrepareAddressTable returns early when the history is off or the folder is empty, so the table
  // is pointed at its folder here for those cases too.
  FollowContractorsFolder(AdresKontrT);
  // An index of an older version also ordered by the start date; the rows' order is their "@I".
  try {
    Database *db = AdresKontrT.database();
    if (!db)
      return;
    const TableDef def = db->tableDef(kAddressTable);
    const IndexDef *ix = def.findIndex(AddressIndexName());
    // Only the exact three-field index is replaced. With it, a row "@I" 6 starting on 1 March
    // sorted before a row "@I" 5 starting on 10 March, and last() gave row 5; ordered by "@I"
    // alone, it gives row 6, the newest. An error is swallowed, so it does not stop the table from
    // opening.
    if (ix && ix->fields == QStringList{kIKontr, kDataOd, kI}) {
      // The drop and the new index are committed together, so a failure between them does not
      // leave the table without its index.
      Database::Transaction tr(*db);
      db->dropIndex(def.name, AddressIndexName());
      IndexDef fixed;
      fixed.name = AddressIndexName();
      fixed.fields = QStringList{kIKontr, kI};
      fixed.unique = true;
      db->addIndex(def.name, fixed);
      tr.commit();
    }
  } catch (const std::exception &) {
  }
}

void T_KDM::AdresKontrTAfterOpen() {
  InitAddressHistory();
  AllAdresKontrT.EnsureOpen();
}

void T_KDM::AdresKontrTAfterScroll() {
  KontrT.Notify(UM_CONTRACTORADDRESSSCROLLED);
}

// ------------------------------------------------------------------------ first filling

void T_KDM::InitAddressHistory() {
  if (!shell_.AddressHistoryOn())
    return;
  const QString section = shell_.FirmSection();
  // The mark in the firm's section makes the filling a one-time job; AddressTestingMarker forces
  // another walk in spite of it.
  if (settings_.ReadProgramBool(section, kMark, false) && !shell_.AddressTestingMarker())
    return;
  Database &db = FolderDatabase(ContractorsFolder());
  Dataset contractors, addresses;
  CloseOnExit closing{{&addresses, &contractors}};
  OpenPlain(contractors, db, KontrT.tableName());
  addresses.setIndexName(AddressIndexName());
  // The master link narrows addresses to the current contractor's rows and moves with
  // contractors.next(), so isEmpty() in the loop asks whether this one contractor has a row.
  // Contractors that have one are skipped, which lets the walk be repeated without doubling rows.
  addresses.setMasterSource(&contractors, kI, kIKontr);
  OpenPlain(addresses, db, kAddressTable);
  {
    // The contractors are walked on a cursor of their own: the register's cursor stays where it is.
    ProgressRun run(10, contractors.recordCount(), U("Inicjalizowanie danych"), true,
                    U("Adresy kontrahentów"));
    Database::Transaction tr(db);
    for (contractors.first(); !contractors.eof(); contractors.next()) {
      ProgressStep();
      if (!addresses.isEmpty())
        continue;
      addresses.insert();
      addresses.fieldByName(kDane).setValue(contractors.fieldByName(kDane).value());
      addresses.fieldByName(kIKontr).setValue(contractors.fieldByName(kI).value());
      addresses.fieldByName(kDataOd).setValue(contractors.fieldByName(QStringLiteral("@F7DataCzas")).value());
      addresses.post();
    }
    tr.commit();
  }
  addresses.close();
  contractors.close();
  // Written only after the commit: a filling that failed leaves no mark and is tried again at the
  // next open.
  settings_.WriteProgramBool(section, kMark, true);
  if (AdresKontrT.isOpen())
    AdresKontrT.refresh();
}

// ------------------------------------------------------------------------ a contractor's save

void T_KDM::RecordAddressHistory(bool ask, int answer) {
  // Only plans the change; WriteAddressRows does the writing. Dropping the old plan first keeps
  // one left by an abandoned save from being carried out by this one, since several paths below
  // return without making a new plan.
  addressPlan_.reset();
  if (!shell_.AddressHistoryOn())
    return;
  Database *db = KontrT.database();
  if (!db)
    return;
  const auto ref = db->resolveTable(kAddressTable);
  if (!ref || ref->schema != QLatin1String("main"))
    return;
  AddressPlan plan;
  plan.kontrId = KontrT.fieldByName(kI).asInteger();
  plan.dane = KontrT.fieldByName(kDane).asString();
  // The newest row of the contractor: the rows of AdresKontrT in the order of their "@I".
  Statement last = db->prepare(QStringLiteral("SELECT \"@I\", \"Dane\" FROM main.%1 WHERE \"@IKontr\" = ? "
                                              "ORDER BY \"@I\" DESC LIMIT 1")
                                   .arg(QuoteIdentifier(ref->name)));
  last.bind(1, qint64(plan.kontrId));
  if (last.step()) {
    plan.lastRowId = static_cast<int>(last.column(0).toLongLong());
    const QString lastDane = last.column(1).toString();
    // The text is already copied, so the statement is released before the question below, which
    // may stay open for as long as the user likes.
    last.reset();
    // An unchanged address leaves no plan, and the save then writes no address row.
    if (lastDane == plan.dane)
      return;
    int decision = answer;
    // A stored text equal to what MemoFieldToString makes of the new one closes the old row
    // without a question, whatever `ask` and `answer` say. Otherwise the user decides, or `answer`
    // when `ask` is off. Anything but IdYes overwrites: `ask` false with IdNo changes the newest
    // row's text and keeps its dates.
    if (lastDane == MemoFieldToString(plan.dane, true, QString()))
      decision = IdYes;
    else if (ask)
      decision = ConfirmMsg(AddressChangeQuestion(), MbYesNo);
    plan.kind = decision == IdYes ? AddressPlan::CloseAndOpen : AddressPlan::Overwrite;
  } else {
    plan.kind = AddressPlan::Open;
  }
  // One moment serves both rows, so the DataDo of the closed row equals the DataOd of the new one,
  // with no gap or overlap.
  plan.now = shell_.Now();
  addressPlan_ = plan;
}

void T_KDM::WriteAddressRows(qint64 rowid) {
  (void)rowid;
  // The plan is taken out before any writing, so it is used at most once, even if the writing
  // throws. A plan made for another contractor is dropped by the test below.
  const auto plan = addressPlan_;
  addressPlan_.reset();
  if (!plan || plan->kontrId != KontrT.fieldByName(kI).asInteger())
    return;
  ZTable &t = AllAdresKontrT;
  FollowContractorsFolder(t);
  t.EnsureOpen();
  try {
    ZTable::SilentGuard silent(t);
    bool opening = plan->kind != AddressPlan::Overwrite;
    if (plan->kind != AddressPlan::Open) {
      if (t.locate(kI, plan->lastRowId)) {
        EditWithRetry(t);
        if (plan->kind == AddressPlan::CloseAndOpen)
          t.fieldByName(kDataDo).setDateTime(plan->now);
        else
          t.fieldByName(kDane).setString(plan->dane);
        PostChecked(t);
      } else {
        // Another user removed the row meanwhile: the new address opens a row of its own.
        opening = true;
      }
    }
    if (opening) {
      t.insert();
      t.fieldByName(kIKontr).setInteger(plan->kontrId);
      t.fieldByName(kDataOd).setDateTime(plan->now);
      t.fieldByName(kDane).setString(plan->dane);
      PostChecked(t);
    }
  } catch (...) {
    // The contractor's transaction rolls back: the cursor must not show what never was.
    try {
      if (t.state() == DatasetState::Edit || t.state() == DatasetState::Insert)
        t.cancel();
      t.refresh();
    } catch (const std::exception &) {
    }
    // The error goes on to the caller so that the contractor's save fails with it; errors of the
    // tidying above are swallowed so that they do not replace the first one.
    throw;
  }
}

void T_KDM::AddressValidityText(QString &text) {
  text.clear();
  // The line describes the row AdresKontrT stands on, not necessarily the newest; with the history
  // off, the table closed or no rows, the text stays empty.
  if (!shell_.AddressHistoryOn() || !AdresKontrT.isOpen() || AdresKontrT.isEmpty())
    return;
  text = AddressValidityLine(AdresKontrT.fieldByName(kDataOd).asDateTime(),
                             AdresKontrT.fieldByName(kDataDo).asDateTime());
}

QString T_KDM::AddressValidityText() {
  QString text;
  AddressValidityText(text);
  return text;
}

// ------------------------------------------------------------------------ repair

AddressFaults FindAddressFaults(Database &db, const QString &contractorsTable, bool historyOn) {
  AddressFaults faults;
  // A NULL "Skrot" makes the comparison with "!!!" unknown in SQL, so contractors without a
  // "Skrot" are left out here just like those marked "!!!".
  faults.contractors =
      Finds(db, QStringLiteral("SELECT K.\"@I\" FROM \"%1\" K WHERE (K.\"Dane\" IS NULL) AND "
                               "(K.\"Skrot\" <> \"!!!\")")
                    .arg(contractorsTable));
  if (!historyOn)
    return faults;
  // The single-table query comes first, and the join runs only if it finds something. The join
  // then drops empty rows whose contractor no longer exists or is marked "!!!".
  if (Finds(db, QStringLiteral("SELECT A.\"@I\" FROM \"%1\" A WHERE (A.\"Dane\" IS NULL) AND "
                               "(A.\"@IKontr\" IS NOT NULL)")
                    .arg(kAddressTable)))
    faults.rows =
        Finds(db, QStringLiteral("SELECT A.\"@I\" FROM \"%1\" A, \"%2\" K WHERE (A.\"Dane\" IS NULL) "
                                 "AND (A.\"@IKontr\" = K.\"@I\") AND (K.\"Skrot\" <> \"!!!\")")
                      .arg(kAddressTable, contractorsTable));
  // After the left join a NULL A."@I" means a contractor with no address row at all. That is
  // reported under `contractors`, since the repair adds such rows even when `repairRows` is off.
  if (Finds(db, QStringLiteral("SELECT K.\"@I\" FROM \"%1\" K LEFT JOIN \"%2\" A ON (A.\"@IKontr\" = "
                               "K.\"@I\") WHERE (K.\"Skrot\" <> \"!!!\") AND (A.\"@I\" IS NULL)")
                    .arg(contractorsTable, kAddressTable)))
    faults.contractors = true;
  return faults;
}

// Walks all contractors, adds missing address rows and fills empty texts from whichever side still
// has one. Take a contractor with no "Dane" and no row: a row with an empty text is added (added
// 1), "Dane" is built from the two names (repaired 1), and the new row receives that text
// (repaired 2). The counts are therefore of changes, not of contractors.
AddressRepair RepairAddressRows(Database &db, const QString &contractorsTable, bool repairRows,
                                const std::function<void()> &step) {
  Dataset contractors, addresses;
  CloseOnExit closing{{&addresses, &contractors}};
  OpenPlain(contractors, db, contractorsTable);
  addresses.setIndexName(AddressIndexName());
  addresses.setMasterSource(&contractors, kI, kIKontr);
  OpenPlain(addresses, db, kAddressTable);
  AddressRepair counts;
  // One transaction: a failure on the way leaves the data as it was, and the next open asks again.
  Database::Transaction tr(db);
  for (contractors.first(); !contractors.eof(); contractors.next()) {
    if (step)
      step();
    Field &dane = contractors.fieldByName(kDane);
    if (addresses.isEmpty()) {
      addresses.insert();
      addresses.fieldByName(kDane).setValue(dane.value());
      addresses.fieldByName(kIKontr).setValue(contractors.fieldByName(kI).value());
      addresses.fieldByName(kDataOd).setValue(contractors.fieldByName(QStringLiteral("@F7DataCzas")).value());
      addresses.post();
      ++counts.added;
    }
    // A contractor with its data in place needs no more than the row added above, unless empty
    // address rows are to be filled as well.
    if (!dane.asString().isEmpty() && !repairRows)
      continue;
    addresses.last();
    const QString lastDane = addresses.fieldByName(kDane).asString();
    // The newest address row is the first source for a contractor's lost text; the names are used
    // only when that row is empty too.
    if (!lastDane.isEmpty() && dane.asString().isEmpty()) {
      contractors.edit();
      dane.setString(lastDane);
      contractors.post();
      ++counts.repaired;
      if (!repairRows)
        continue;
    }
    if (dane.asString().isEmpty()) {
      contractors.edit();
      SaveTextToBlob(contractors.fieldByName(QStringLiteral("Nazwa 1")).asString() + QStringLiteral("\r\n") +
                         contractors.fieldByName(QStringLiteral("Nazwa 2")).asString(),
                     dane);
      contractors.post();
      ++counts.repaired;
    }
    const QString text = dane.asString();
    // Every empty row of the contractor gets the same current text, older periods included,
    // because what they once held is not known.
    for (addresses.last(); !addresses.bof(); addresses.prior()) {
      if (!addresses.fieldByName(kDane).asString().isEmpty())
        continue;
      addresses.edit();
      addresses.fieldByName(kDane).setString(text);
      addresses.post();
      ++counts.repaired;
    }
  }
  tr.commit();
  return counts;
}

void MakeAddressesConsistent(Database &db) {
  const auto contractors = db.resolveTable(QStringLiteral("KONTRAH.DB"));
  if (!contractors || contractors->schema != QLatin1String("main"))
    return;
  const auto addresses = db.resolveTable(kAddressTable);
  // A table made here is empty, so the search below finds each contractor not excluded by its
  // "Skrot" to be without a row, and the repair adds them.
  if (!addresses || addresses->schema != QLatin1String("main")) {
    const CatalogueTable *cat = FindCatalogueTable(kAddressTable);
    if (!cat)
      return;
    db.createTable(cat->def);
  }
  // Whether the history is kept is the running program's choice: the rows are there for either.
  const AddressFaults faults = FindAddressFaults(db, contractors->name, true);
  if (faults.Any())
    RepairAddressRows(db, contractors->name, faults.rows);
}

void T_KDM::RepairAddresses() {
  const QString folder = ContractorsFolder();
  if (folder.isEmpty())
    return;
  Database &db = FolderDatabase(folder);
  // The search runs under the hourglass and changes nothing. Data is written only after a Yes, and
  // No is the preselected button; after a refusal the faults remain and the next call finds them
  // again.
  const QString contractorsTable = KontrT.tableName();
  AddressFaults faults;
  {
    HourglassCursor hourglass;
    faults = FindAddressFaults(db, contractorsTable, shell_.AddressHistoryOn());
  }
  if (!faults.Any())
    return;
  if (ConfirmMsg(
          U("W bazie danych wykryto błędy związane z adresami kontrahentów. Błędy te związane są zapewne "
            "z działaniem programu antywirusowego. Wskazane jest przywrócenie bazy z kopii zapasowej. "
            "Jeżeli nie posiadasz aktualnej kopii zapasowej bazy danych, program spróbuje naprawić "
            "błędy, jednak naprawa ta może nie odzyskać wszystkich danych. Czy mimo to chcesz teraz "
            "dokonać tej naprawy?"),
          MbYesNo | MbDefButton2) != IdYes)
    return;

  AddressRepair counts;
  {
    // A separate dataset only counts the contractors, for the length of the progress run, and is
    // closed before the repair opens its own. The repair calls ProgressStep once per contractor,
    // which matches that total.
    Dataset counting;
    OpenPlain(counting, db, contractorsTable);
    const int total = counting.recordCount();
    counting.close();
    ProgressRun run(10, total, U("Naprawianie danych"), true, U("Kartoteka kontrahentów"));
    counts = RepairAddressRows(db, contractorsTable, faults.rows, [] { ProgressStep(); });
  }
  // The repair wrote through datasets of its own, so the open register is refreshed to show the
  // new texts, without losing the user's place.
  if (KontrT.isOpen())
    KontrT.RefreshKeepPosition();
  InfoMsg(U("Dane zostały naprawione. Liczba dodanych adresow: ") + QString::number(counts.added) +
          QStringLiteral("\r\nLiczba naprawionych adresow: ") + QString::number(counts.repaired));
}

} // namespace dz
