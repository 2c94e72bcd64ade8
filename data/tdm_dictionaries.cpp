// The central data module's banks, tax offices and address dictionaries: the rules bound to BANK.DB,
// URZSKARB.DB, KOD.DB, KRAJ.DB, WOJ.DB, GMN.DB and MSC.DB, and the refreshes that bring those tables up to
// the dictionaries shipped in the root's PREFILES folder. Each refresh runs at the table's opening and costs
// two small ini reads, a file date and a stamp when nothing is new.
#include "data/database_folder.h"
#include "data/dictionary_rules.h"
#include "data/schema_catalogue.h"
#include "data/table_stamps.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>

namespace dz {

namespace {

// Field names and labels with Polish letters go through here, because the name in the source is
// UTF-8 bytes and has to become the same text that the tables use, as with "Domyślny".
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Sets a named guard for a scope; false when it was set already (the caller then does nothing).
class GuardScope {
public:
  // A name missing from the hash reads as false, so the first scope enters and sets it. The hash
  // is held by reference and must outlive the guard.
  GuardScope(QHash<QString, bool> &guards, const QString &name) : guards_(guards), name_(name) {
    entered_ = !guards_.value(name_);
    if (entered_)
      guards_[name_] = true;
  }
  // Only the scope that set the name clears it. A nested scope that was turned away leaves the
  // outer one's guard standing, and an exception in the outer scope still releases it.
  ~GuardScope() {
    if (entered_)
      guards_.remove(name_);
  }
  // A copy would clear the name a second time, possibly while the first scope is still at work.
  GuardScope(const GuardScope &) = delete;
  GuardScope &operator=(const GuardScope &) = delete;
  bool entered() const { return entered_; }

private:
  QHash<QString, bool> &guards_;
  QString name_;
  bool entered_;
};

// The installed table's name in BIN for the version file: Bank.db, UrzSkarb.db, KOD.db, KRAJ.db,
// WOJ.db, GMN.db, MSC.db, POW.db.
QString InstalledName(Dictionary d) {
  // Callers add ".db" or ".ini" themselves. A value outside the enumeration falls through to an
  // empty name.
  switch (d) {
  case Dictionary::Banks:
    return QStringLiteral("Bank");
  case Dictionary::TaxOffices:
    return QStringLiteral("UrzSkarb");
  case Dictionary::PostCodes:
    return QStringLiteral("KOD");
  case Dictionary::Countries:
    return QStringLiteral("KRAJ");
  case Dictionary::Voivodeships:
    return QStringLiteral("WOJ");
  case Dictionary::Communes:
    return QStringLiteral("GMN");
  case Dictionary::Places:
    return QStringLiteral("MSC");
  case Dictionary::Counties:
    return QStringLiteral("POW");
  }
  return {};
}

// Where the dictionary and its installed copy keep their versions, and which is newer.
struct DictionaryVersions {
  QString csv;
  QString sourceIni; // PREFILES/PreBank.ini …
  int dictionary = 0;
  int table = 0;
};

// The fallback version is 1 for the dictionary and 0 for the installed table. When both fall back,
// the test 0 >= 1 fails, so the table counts as outdated and gets the dictionary.
DictionaryVersions ReadVersions(const QString &csv, Dictionary d) {
  DictionaryVersions v;
  v.csv = csv;
  const QString prefiles = QFileInfo(csv).absolutePath();
  const QString dictTable = JoinPath(prefiles, DictionaryTableName(d));
  // Both run before anything is decided, so both version files exist afterwards.
  v.dictionary = ReadDictionaryVersion(dictTable, 1);
  v.table = ReadDictionaryVersion(JoinPath(CommonFolder(), InstalledName(d) + QStringLiteral(".db")), 0);
  // Looked up after the versions are read, so an ini made by that reading is found too. If there
  // is still none, the path stays empty and InstallVersionFile copies nothing.
  v.sourceIni =
      FindPathNoCase(prefiles, QFileInfo(DictionaryTableName(d)).completeBaseName() + QStringLiteral(".ini"))
          .value_or(QString());
  return v;
}

// The table's stamp is at least the dictionary file's date.
bool TableIsCurrent(const DictionaryTableState &state, const QString &csv) {
  // A table without a stamp is never current. Equal times count as current: a file dated 10:00
  // with a stamp of 10:00 passes, while a file saved at 10:01 does not.
  return state.appliedAt && *state.appliedAt >= QFileInfo(csv).lastModified();
}

// Called only after the rows are written. If loading or merging throws, the old version number
// stays in BIN and the next opening tries again.
void InstallVersionFile(const DictionaryVersions &v, Dictionary d) {
  if (!v.sourceIni.isEmpty())
    CopyVersionFile(v.sourceIni, CommonFolder(), InstalledName(d) + QStringLiteral(".ini"));
}

// A browsing table shows the rows the refresh wrote.
void ShowNewRows(Dataset &table) {
  // In other states, such as a row being edited or a closed table, nothing is reread.
  if (table.state() == DatasetState::Browse)
    table.refresh();
}

} // namespace

// ------------------------------------------------------------------------ wiring

void TDM::InstallDictionaryHandlers() {
  AppendHandler(BankT.beforePost, [this](Dataset &) { BankTBeforePost(); });
  AppendHandler(BankT.afterOpen, [this](Dataset &) { BankTAfterOpen(); });

  AppendHandler(UrzSkarbT.beforeOpen, [this](Dataset &) { UrzSkarbTBeforeOpen(); });
  AppendHandler(UrzSkarbT.afterOpen, [this](Dataset &) { UrzSkarbTAfterOpen(); });
  AppendHandler(UrzSkarbT.onNewRecord, [this](Dataset &) { UrzSkarbTNewRecord(); });
  // This handler is assigned, not appended, so UrzSkarbTCalcFields has to do all the work for the
  // row, including its number.
  UrzSkarbT.onCalcFields = [this](Dataset &ds) { UrzSkarbTCalcFields(ds); };
  // The bank's name is found by matching "@IBank" with the bank's "@I". BankT must be open for
  // that, which UrzSkarbTBeforeOpen sees to.
  UrzSkarbT.addLookupField(
      QStringLiteral("Bank"), FieldType::Alpha, 40,
      LookupSpec{&BankT, QStringLiteral("@IBank"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
  // Each account field gets a two-character companion, "Lk" plus the account's name, for its check
  // digits.
  for (const QString &kind : TaxOfficeAccountFields())
    UrzSkarbT.addCalculatedField(QStringLiteral("Lk") + kind, FieldType::Alpha, 2);
  // "DJB" is bound at each opening: an older file may lack it.
  for (const QString &kind : TaxAccountKindNames())
    UrzSkarbT.declareField(kind).onChange = [this](Field &f) { UrzSkarbTCITChange(f); };
  Field &kind = UrzSkarbT.declareField(U("Domyślny"));
  kind.onGetText = [](const Field &f) { return UrzSkarbTDomylnyGetText(f); };
  kind.onSetText = [](Field &f, const QString &text) { UrzSkarbTDomylnySetText(f, text); };

  AppendHandler(tblKOD.beforeOpen, [this](Dataset &) { tblKODBeforeOpen(); });
  AppendHandler(tblKOD.afterOpen, [this](Dataset &) { tblKODAfterOpen(); });
  Field &voivodeship = tblKOD.declareField(QStringLiteral("IWOJ"));
  voivodeship.setDisplayLabel(U("Województwo"));
  voivodeship.onGetText = [](const Field &f) { return tblKODIWOJGetText(f); };
  voivodeship.onSetText = [](Field &f, const QString &text) { tblKODIWOJSetText(f, text); };
  tblKOD.declareField(QStringLiteral("IMSC")).setDisplayLabel(QStringLiteral("@IMSC"));

  // A country table that is missing is made before the structure upgrade would make it empty.
  PrependHandler(tblKraj.beforeOpen, [this](Dataset &) { tblKrajBeforeOpen(); });
  AppendHandler(tblKraj.afterOpen, [this](Dataset &) { tblKrajAfterOpen(); });

  AppendHandler(tblMSC.beforeOpen, [this](Dataset &) { tblMSCBeforeOpen(); });
  AppendHandler(tblMSC.afterOpen, [this](Dataset &) { tblMSCAfterOpen(); });
  AppendHandler(tblWOJ.afterOpen, [this](Dataset &) { tblWOJAfterOpen(); });
  AppendHandler(tblGMN.afterOpen, [this](Dataset &) { tblGMNAfterOpen(); });
  AppendHandler(tblPOW.afterOpen, [this](Dataset &) { tblPOWAfterOpen(); });
  tblMSC.declareField(QStringLiteral("IGMN")).setDisplayLabel(QStringLiteral("Kod GUS gminy"));
  tblMSC.declareField(QStringLiteral("NMSC")).setDisplayLabel(U("Miejscowość"));
  // A place's commune, county and voivodeship, one lookup after the other.
  tblMSC.addLookupField(
      QStringLiteral("Gmina"), FieldType::Alpha, 30,
      LookupSpec{&tblGMN, QStringLiteral("IGMN"), QStringLiteral("IGMN"), QStringLiteral("NGMN")});
  // The county number is not stored with the place. It is fetched from the commune here and serves
  // as the key of both county lookups below.
  tblMSC.addLookupField(
      QStringLiteral("@IPowiat"), FieldType::Long, 0,
      LookupSpec{&tblGMN, QStringLiteral("IGMN"), QStringLiteral("IGMN"), QStringLiteral("IPOW")});
  tblMSC.addLookupField(
      QStringLiteral("Powiat"), FieldType::Alpha, 30,
      LookupSpec{&tblPOW, QStringLiteral("@IPowiat"), QStringLiteral("IPOW"), QStringLiteral("NPOW")});
  // The last link of the chain: the county gives the voivodeship number, and the next lookup turns
  // that into a name.
  tblMSC.addLookupField(
      QStringLiteral("@IWojewodztwo"), FieldType::Long, 0,
      LookupSpec{&tblPOW, QStringLiteral("@IPowiat"), QStringLiteral("IPOW"), QStringLiteral("IWOJ")});
  tblMSC.addLookupField(
      U("Województwo"), FieldType::Alpha, 30,
      LookupSpec{&tblWOJ, QStringLiteral("@IWojewodztwo"), QStringLiteral("IWOJ"), QStringLiteral("NWOJ")});

  tblZusy.declareField(QStringLiteral("NAZWA")).setDisplayLabel(QStringLiteral("Nazwa"));
  tblZusy.declareField(QStringLiteral("KOD")).setDisplayLabel(QStringLiteral("Kod"));
  tblZusy.declareField(QStringLiteral("PELNANAZWA")).setDisplayLabel(U("Pełna nazwa"));
  tblZusy.declareField(QStringLiteral("ADRES")).setDisplayLabel(QStringLiteral("Adres"));
}

// Lists the existing folders of the firms in FIRM.DB, each path once, for RefreshBanks to hand to
// the merge. Without a firm table the list is empty and the merge still runs.
QStringList TDM::FirmFolders() {
  QStringList out;
  Database &db = FolderDatabase(CommonFolder());
  const auto firms = db.resolveTable(QStringLiteral("FIRM.DB"));
  // The query below names the main schema outright, so a table resolved from any other schema is
  // treated as absent.
  if (!firms || firms->schema != QLatin1String("main"))
    return out;
  Statement st =
      db.prepare(QStringLiteral("SELECT \"Katalog\" FROM main.%1").arg(QuoteIdentifier(firms->name)));
  while (st.step()) {
    try {
      // The try block covers one row at a time, so a folder name that cannot be turned into a path
      // skips that firm and the loop goes on.
      const QString folder = FirmFolderPath(Vars().MainDir, st.column(0).toString());
      if (QFileInfo(folder).isDir() && !out.contains(folder))
        out << folder;
    } catch (const Error &) {
      // A firm row without a proper folder has no contractors to move.
    }
  }
  return out;
}

// ------------------------------------------------------------------------ banks

void TDM::BankTBeforePost() {
  // The check throws before the record is posted, so a bank with an invalid number does not reach
  // the table.
  if (!IsValidBankNumber(BankT.fieldByName(QStringLiteral("Nr banku")).asString()))
    throw Error(BankNumberMessage());
}

void TDM::BankTAfterOpen() {
  RefreshBanks(false);
}

// The namespace qualifier is needed: without it the name would find this method again and recurse
// without end.
int TDM::ReadDictionaryVersion(const QString &tablePath, int defaultVersion) {
  return dz::ReadDictionaryVersion(tablePath, defaultVersion);
}

// An empty table is filled outright; one with rows is merged, so that existing entries are matched
// against the dictionary instead of being dropped. With force set, only the up-to-date test is
// skipped: a missing dictionary file still ends the call.
void TDM::RefreshBanks(bool force) {
  // Work done below can lead back to BankT's opening handler, and the nested call then returns at
  // once.
  GuardScope guard(Guards, QStringLiteral("RefreshBanks"));
  if (!guard.entered())
    return;
  const auto csv = DictionaryFile(Vars().MainDir, Dictionary::Banks);
  if (!csv)
    return;
  const DictionaryVersions versions = ReadVersions(*csv, Dictionary::Banks);
  Database &db = FolderDatabase(CommonFolder());
  const DictionaryTableState state = ReadDictionaryTableState(db, Dictionary::Banks);
  if (state.rows == 0) {
    InstallDictionary(db, Dictionary::Banks, LoadDictionary(Dictionary::Banks, *csv));
  } else {
    // Both tests must pass to skip the merge. With version 3 on both sides but a dictionary file
    // newer than the stamp, the merge still runs; so it does with a fresh stamp and versions 2
    // against 3.
    if (!force && versions.table >= versions.dictionary && TableIsCurrent(state, *csv))
      return;
    // The firms' folders go along because contractors kept there may have to follow the banks.
    MergeBanks(db, LoadDictionary(Dictionary::Banks, *csv), FirmFolders());
  }
  InstallVersionFile(versions, Dictionary::Banks);
  ShowNewRows(BankT);
}

// ------------------------------------------------------------------------ tax offices

void TDM::UrzSkarbTBeforeOpen() {
  // A file without "DJB" (when the column could not be added) opens with it calculated and empty.
  const QString djb = QStringLiteral("DJB");
  bool stored = true;
  try {
    Database &db = FolderDatabase(CommonFolder());
    const auto ref = db.resolveTable(UrzSkarbT.tableName());
    stored = !ref || db.tableDef(ref->name).findField(djb);
  } catch (const Error &) {
    // The open that follows names what is wrong with the folder.
  }
  // The field set outlives an opening, so it is adjusted both ways: a calculated field is added
  // when the column is missing, and one left from an earlier opening is removed once the file has
  // the column.
  Field *f = UrzSkarbT.findField(djb);
  if (!stored && !f)
    UrzSkarbT.addCalculatedField(djb, FieldType::Alpha, 54).setDisplayLabel(QStringLiteral("@DJB"));
  else if (stored && f && f->isCalculated())
    UrzSkarbT.removeField(djb);
  // Opening the banks also runs their own refresh, so the bank lookup works on updated rows from
  // the first tax office on.
  BankT.EnsureOpen();
}

void TDM::UrzSkarbTAfterOpen() {
  // Bound only after opening, when it is known whether the field is stored. A calculated "DJB"
  // gets no handler, as nobody types an account into it.
  if (Field *djb = UrzSkarbT.findField(QStringLiteral("DJB")); djb && !djb->isCalculated())
    djb->onChange = [this](Field &f) { UrzSkarbTCITChange(f); };
  RefreshTaxOffices(false);
}

void TDM::UrzSkarbTNewRecord() {
  UrzSkarbT.fieldByName(U("Domyślny")).setInteger(1);
}

void TDM::UrzSkarbTCalcFields(Dataset &dataset) {
  // The loop after this writes the check digits of each account into its "Lk" field and passes
  // over accounts that have no such field.
  SetRowNumber(dataset);
  // "LkDJB" stays uncomputed.
  for (const QString &kind : TaxAccountKindNames())
    if (Field *lk = dataset.findField(QStringLiteral("Lk") + kind))
      lk->setString(NrbCheckDigits(dataset.fieldByName(kind).asString(), 1));
}

// Serves all the account fields: the text of the one just changed is used to find the bank for
// "@IBank".
void TDM::UrzSkarbTCITChange(Field &field) {
  // Choosing a bank writes into no account here, so no guard is needed.
  SetBankOfAccount(BankT, UrzSkarbT, QStringLiteral("@IBank"), field.asString(), false);
}

QString TDM::UrzSkarbTDomylnyGetText(const Field &field) {
  return TaxAccountKindText(field);
}

void TDM::UrzSkarbTDomylnySetText(Field &field, const QString &text) {
  SetTaxAccountKindText(field, text);
}

// Reads the current row of UrzSkarbT. Kinds 0 to 3 index the list of account names, and a number
// outside that range gives an empty account instead of reading past the list.
QString TDM::TaxOfficeAccount(int kind) {
  if (kind < 0 || kind > 3)
    return {};
  return UrzSkarbT.fieldByName(TaxAccountKindNames().at(kind)).asString();
}

QString TDM::SpaceHyphens(const QString &name) {
  return dz::SpaceHyphens(name);
}

QString TDM::ExpandTaxChamberSuffix(const QString &name) {
  return dz::ExpandTaxChamberSuffix(name);
}

// Follows the same course as RefreshBanks, but the merge takes no firm folders.
void TDM::RefreshTaxOffices(bool force) {
  GuardScope guard(Guards, QStringLiteral("RefreshTaxOffices"));
  if (!guard.entered())
    return;
  // Has to come before the dictionary is looked up, so that the path, version and file date read
  // below are those left by this update.
  shell_.UpdatePrefiles();
  const auto csv = DictionaryFile(Vars().MainDir, Dictionary::TaxOffices);
  if (!csv)
    return;
  const DictionaryVersions versions = ReadVersions(*csv, Dictionary::TaxOffices);
  Database &db = FolderDatabase(CommonFolder());
  const DictionaryTableState state = ReadDictionaryTableState(db, Dictionary::TaxOffices);
  if (state.rows == 0) {
    InstallDictionary(db, Dictionary::TaxOffices, LoadDictionary(Dictionary::TaxOffices, *csv));
  } else {
    if (!force && versions.table >= versions.dictionary && TableIsCurrent(state, *csv))
      return;
    MergeTaxOffices(db, LoadDictionary(Dictionary::TaxOffices, *csv));
  }
  InstallVersionFile(versions, Dictionary::TaxOffices);
  ShowNewRows(UrzSkarbT);
}

// ------------------------------------------------------------------------ address dictionaries

namespace {

// The catalogue's secondary indexes that the stored table lacks are added; a failure leaves the
// table without that index.
void EnsureCatalogueIndexes(const QString &tableName) {
  HourglassCursor hourglass;
  const CatalogueTable *cat = FindCatalogueTable(tableName);
  // A table unknown to the catalogue has no index list to compare with, and without a main folder
  // there is no database to look in.
  if (!cat || Vars().MainDir.isEmpty())
    return;
  try {
    Database &db = FolderDatabase(CommonFolder());
    const auto ref = db.resolveTable(tableName);
    if (!ref || ref->schema != QLatin1String("main"))
      return;
    const TableDef def = db.tableDef(ref->name);
    for (const IndexDef &ix : cat->def.indexes) {
      // The primary index belongs to the table's own structure, and an index without a name could
      // not be matched below.
      if (ix.primary || ix.name.isEmpty())
        continue;
      bool present = false;
      // Only names are compared, so an index of the same name over other columns counts as
      // present.
      for (const IndexDef &have : def.indexes)
        present = present || have.name == ix.name;
      if (present)
        continue;
      // Caught for each index separately, so one that cannot be built does not keep the remaining
      // ones from being added, nor the table from opening.
      try {
        db.addIndex(ref->name, ix);
      } catch (const Error &) {
      }
    }
  } catch (const Error &) {
  }
}

} // namespace

// The order matters: the index step gives up when the table does not exist, so the table has to be
// made first.
void TDM::tblKODBeforeOpen() {
  EnsurePostCodeTable();
  EnsureCatalogueIndexes(tblKOD.tableName());
}

void TDM::tblKODAfterOpen() {
  RefreshPostCodes();
}

QString TDM::tblKODIWOJGetText(const Field &field) {
  return VoivodeshipCodeText(field);
}

void TDM::tblKODIWOJSetText(Field &field, const QString &text) {
  SetVoivodeshipCodeText(field, text);
}

void TDM::tblKrajBeforeOpen() {
  EnsureCountryTable();
}

void TDM::tblKrajAfterOpen() {
  RefreshCountries();
}

void TDM::tblMSCBeforeOpen() {
  EnsureCatalogueIndexes(tblMSC.tableName());
}

// Opening the three lookup tables runs their own refreshes in turn, so opening the places also
// brings communes, counties and voivodeships up to date.
void TDM::tblMSCAfterOpen() {
  RefreshPlaces();
  // The lookups read these three.
  for (ZTable *t : {&tblGMN, &tblPOW, &tblWOJ})
    t->EnsureOpen();
}

void TDM::tblWOJAfterOpen() {
  RefreshVoivodeships();
}

void TDM::tblGMNAfterOpen() {
  RefreshCommunes();
}

void TDM::tblPOWAfterOpen() {
  RefreshCounties();
}

void TDM::EnsurePostCodeTable() {
  // The table comes from the catalogue; its rows come with the refresh after open.
  EnsureCatalogueTable(tblKOD);
}

// Acts only when the main database has no country table. The new table starts empty, and
// RefreshCountries fills it once it is open.
void TDM::EnsureCountryTable() {
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return;
  try {
    Database &db = FolderDatabase(CommonFolder());
    const auto ref = db.resolveTable(tblKraj.tableName());
    if (ref && ref->schema == QLatin1String("main"))
      return;
  } catch (const Error &) {
    // If the folder cannot be read, it is unknown whether the table exists, so nothing is moved or
    // created.
    return;
  }
  // A country dictionary left in BIN belongs in PREFILES.
  const QString csvName = DictionaryCsvName(Dictionary::Countries);
  if (const auto stray = FindPathNoCase(CommonFolder(), csvName)) {
    const QString prefiles = ResolvePathNoCase(mainDir, QStringLiteral("PREFILES"));
    // A file already in PREFILES is replaced under the name it has, whatever its letter case, so
    // two spellings do not end up side by side.
    const QString target = FindPathNoCase(prefiles, csvName).value_or(JoinPath(prefiles, csvName));
    if (QFileInfo(prefiles).isDir()) {
      // QFile::copy refuses to overwrite, so the old target goes first. The stray file is deleted
      // only after the copy has succeeded.
      QFile::remove(target);
      if (QFile::copy(*stray, target))
        QFile::remove(*stray);
    }
  }
  EnsureCatalogueTable(tblKraj);
}

// The common path for post codes, countries, communes, counties and places. An empty table is
// always filled, whatever its version and stamp say.
void TDM::ReplaceAddressDictionary(ZTable &table, Dictionary d) {
  const auto csv = DictionaryFile(Vars().MainDir, d);
  if (!csv)
    return;
  // Versions, row count and stamp are all read before the table is touched, because replacing it
  // would change what they are compared with.
  const DictionaryVersions versions = ReadVersions(*csv, d);
  Database &db = FolderDatabase(CommonFolder());
  const DictionaryTableState state = ReadDictionaryTableState(db, d);
  if (state.rows > 0 && versions.table >= versions.dictionary && TableIsCurrent(state, *csv))
    return;
  // The user's own rows go: the dictionary replaces the table whole.
  ReplaceDictionaryTable(db, d, LoadDictionary(d, *csv), state.appliedAt);
  InstallVersionFile(versions, d);
  ShowNewRows(table);
}

void TDM::RefreshPostCodes() {
  // Each refresh has a guard name of its own, so it blocks only its own nested call and not the
  // refresh of another table opened meanwhile.
  GuardScope guard(Guards, QStringLiteral("RefreshPostCodes"));
  if (guard.entered())
    ReplaceAddressDictionary(tblKOD, Dictionary::PostCodes);
}

void TDM::RefreshCountries() {
  GuardScope guard(Guards, QStringLiteral("RefreshCountries"));
  if (guard.entered())
    ReplaceAddressDictionary(tblKraj, Dictionary::Countries);
}

// Differs from the other address tables in that no dictionary file is involved: the path passed
// for loading is empty, and the version is compared with a constant, without any file date.
void TDM::RefreshVoivodeships() {
  GuardScope guard(Guards, QStringLiteral("RefreshVoivodeships"));
  if (!guard.entered() || Vars().MainDir.isEmpty())
    return;
  const Dictionary d = Dictionary::Voivodeships;
  const QString installed = JoinPath(CommonFolder(), InstalledName(d) + QStringLiteral(".db"));
  Database &db = FolderDatabase(CommonFolder());
  const DictionaryTableState state = ReadDictionaryTableState(db, d);
  // The list is the program's own: only a newer program brings another.
  if (state.rows > 0 && dz::ReadDictionaryVersion(installed, 0) >= kVoivodeshipsVersion)
    return;
  ReplaceDictionaryTable(db, d, LoadDictionary(d, QString()), state.appliedAt);
  // There is no source ini to copy, so the version is written directly. It comes after the
  // replacement, so a failed one is tried again at the next opening.
  IniFile(JoinPath(CommonFolder(), InstalledName(d) + QStringLiteral(".ini")))
      .WriteInteger(QStringLiteral("Wersja"), QStringLiteral("Wersja"), kVoivodeshipsVersion);
  ShowNewRows(tblWOJ);
}

void TDM::RefreshCommunes() {
  GuardScope guard(Guards, QStringLiteral("RefreshCommunes"));
  if (guard.entered())
    ReplaceAddressDictionary(tblGMN, Dictionary::Communes);
}

void TDM::RefreshCounties() {
  GuardScope guard(Guards, QStringLiteral("RefreshCounties"));
  if (guard.entered())
    ReplaceAddressDictionary(tblPOW, Dictionary::Counties);
}

void TDM::RefreshPlaces() {
  GuardScope guard(Guards, QStringLiteral("RefreshPlaces"));
  if (guard.entered())
    ReplaceAddressDictionary(tblMSC, Dictionary::Places);
}

} // namespace dz
