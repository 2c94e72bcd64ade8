// The contractors module: its tables, the rules of a contractor row and the opening of KONTRAH.DB.
#include "data/kdm.h"

#include "data/contractor_names.h"
#include "data/currency_codes.h"
#include "data/database_folder.h"
#include "data/dictionary_rules.h"
#include "data/firm_rules.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"

#include <QDir>
#include <QFileInfo>

namespace dz {

// The one contractors module that other code reaches globally; null while there is none. ~TKDM
// resets it when the instance it points to goes away.
TKDM *KDM = nullptr;

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kI = QStringLiteral("@I");
const QString kSkrot = QStringLiteral("Skrot");
const QString kDane = QStringLiteral("Dane");
// "Nip" keeps the number as typed, with prefix and separators. "Nip1" holds the same number
// normalised by KontrTBeforePost, and searches for duplicates compare against that one.
const QString kNip = QStringLiteral("Nip");
const QString kNip1 = QStringLiteral("Nip1");
const QString kBankKonto = QStringLiteral("BankKonto");
const QString kBankLk = QStringLiteral("BankLk");
// Refers to the "@I" of a row in the bank table; the bank's name and number are looked up through
// it.
const QString kIB = QStringLiteral("@IB");
const QString kKraj = QStringLiteral("Kraj");
const QString kKod = QStringLiteral("KodPocztowy");
const QString kWoj = QStringLiteral("Wojewodztwo");
const QString kIWaluta = QStringLiteral("@IWaluta");
const QString kNazwa1 = QStringLiteral("Nazwa 1");
const QString kNazwa2 = QStringLiteral("Nazwa 2");

// True only while a row is being changed or added, the states in which a change handler may write
// to other fields.
bool Editing(const Dataset &ds) {
  return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

} // namespace

// ------------------------------------------------------------------------ rules as functions

QString KDMShell::FirmSection() const {
  // With FirmNo 3 this gives "Firma_3", the section form that EraseFirmSections removes by its
  // digits, so the spelling must stay the same in both places.
  return QStringLiteral("Firma_") + QString::number(Vars().FirmNo);
}

// Existence alone counts: a file or a folder of this name in the root of the file system switches
// the answer to true, whatever it holds.
bool KDMShell::AddressTestingMarker() const {
  return QFileInfo::exists(QDir::rootPath() + QStringLiteral("testowanieadresow"));
}

// Finds the first two digits, dash, three digits in a text, or returns an empty string. Blanks go
// first, so "00 - 950 Warszawa" becomes "00-950Warszawa" and yields "00-950". Digits directly
// before or after the pattern do not prevent a match.
QString ExtractPostalCode(const QString &text) {
  QString s = RemoveChar(text, QLatin1Char(' '));
  for (;;) {
    const qsizetype dash = s.indexOf(QLatin1Char('-'));
    if (dash < 0)
      return {};
    // The two bounds come before the digit tests because && stops at the first false term; without
    // them a dash near either end would index outside the string.
    const bool fits = dash >= 2 && dash + 3 < s.size() && IsDigitChar(s[dash - 2]) &&
                      IsDigitChar(s[dash - 1]) && IsDigitChar(s[dash + 1]) && IsDigitChar(s[dash + 2]) &&
                      IsDigitChar(s[dash + 3]);
    if (fits)
      return s.mid(dash - 2, 6);
    // The search goes on behind the dash that did not fit, so the text gets shorter each round and
    // the loop ends. In "A-B,00-950" the first dash fails and the rest "B,00-950" gives the code.
    s = s.mid(dash + 1);
  }
}

// The stored "Kraj" is an index into this list, so entries may not be sorted or removed; a new
// country goes at the end, together with its prefix in ContractorNipPrefixes and the highest index
// 26 used by the text handlers.
const QStringList &ContractorCountryNames() {
  static const QStringList names = {
      U("Polska"),          U("Austria"),    U("Belgia"),     U("Cypr"),     U("Czechy"),    U("Dania"),
      U("Estonia"),         U("Finlandia"),  U("Francja"),    U("Grecja"),   U("Hiszpania"), U("Holandia"),
      U("Irlandia"),        U("Litwa"),      U("Luksemburg"), U("Łotwa"),    U("Malta"),     U("Niemcy"),
      U("Wlochy"),          U("Portugalia"), U("Słowacja"),   U("Słowenia"), U("Szwecja"),   U("Węgry"),
      U("Wielka Brytania"), U("Bułgaria"),   U("Rumunia")};
  return names;
}

// Runs parallel to ContractorCountryNames: index 17 is "Niemcy" there and "DE" here. Greece has
// "EL", its prefix in EU VAT numbers, not the ISO code "GR".
const QStringList &ContractorNipPrefixes() {
  static const QStringList prefixes = {"PL", "AT", "BE", "CY", "CZ", "DK", "EE", "FI", "FR",
                                       "EL", "ES", "NL", "IE", "LT", "LU", "LV", "MT", "DE",
                                       "IT", "PT", "SK", "SI", "SE", "HU", "GB", "BG", "RO"};
  return prefixes;
}

// Puts the country's prefix before a tax number, replacing another two-letter prefix. For kraj 17,
// "PL 123" loses "PL", becomes "DE 123" and keeps its blank, while "123" becomes "DE123" and then
// "DE 123". A code outside the list leaves the number alone.
QString NipWithCountryPrefix(const QString &nip, int kraj) {
  const QStringList &prefixes = ContractorNipPrefixes();
  if (kraj < 0 || kraj >= prefixes.size())
    return nip;
  const QString &p = prefixes[kraj];
  // A number that already has the right prefix comes back untouched, even without a blank after
  // it, so repeating the call changes nothing.
  if (nip.left(2) == p)
    return nip;
  QString rest = nip;
  if (rest.size() >= 2 && rest[0].isLetter() && rest[1].isLetter())
    rest = rest.mid(2);
  QString out = p + rest;
  // An empty number ends as the prefix and one blank, for example "PL ", ready for the digits to
  // be typed.
  if (out.size() > 2 && out[2] != QLatin1Char(' '))
    out.insert(2, QLatin1Char(' '));
  else if (out == p)
    out += QLatin1Char(' ');
  return out;
}

namespace {

// A date and time as its field shows it: the time only when it is not exactly midnight.
QString DateTimeText(const QDateTime &dt) {
  // An invalid value and 30 December 1899, day zero of the OLE date count, both mean "no date".
  // AddressValidityLine treats the resulting empty text as an open end.
  if (!dt.isValid() || dt.date() == QDate(1899, 12, 30))
    return {};
  if (dt.time() == QTime(0, 0))
    return dt.date().toString(QStringLiteral("dd-MM-yyyy"));
  return dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

} // namespace

// Chooses the sentence by which ends are known: only the start gives the present tense "obowiązuje
// od", only the end gives "obowiązywał do", both give the full span, and neither gives an empty
// string.
QString AddressValidityLine(const QDateTime &from, const QDateTime &to) {
  const QString od = DateTimeText(from);
  const QString dO = DateTimeText(to);
  if (dO.isEmpty())
    return od.isEmpty() ? QString() : U("Ten adres obowiązuje od ") + od;
  if (od.isEmpty())
    return U("Ten adres obowiązywał do ") + dO;
  return U("Ten adres obowiązywał od ") + od + QStringLiteral(" do ") + dO;
}

QString AddressChangeQuestion() {
  // The text promises the user what each answer does: Yes keeps the old address on existing
  // documents, No replaces it there. Whoever asks this question has to treat the answers exactly
  // that way.
  return U(
      "Zmieniłeś adres kontrahenta. Czy chcesz zapamiętać poprzedni adres w historii adresów?\r\n\r\n"
      "Uwaga - jeżeli odpowiesz NIE, to na wszystkich dokumentach wypisanych w trakcie obowiązywania "
      "poprzedniego adresu zostanie on zastąpiony nowym, aktualnym adresem. \r\n"
      "Odpowiedź NIE powinna zostać udzielona np. w sytuacji, gdy poprzedni adres był błędny, a dokumenty "
      "z tym adresem nie zostały jeszcze zaksięgowane.\r\n\r\n"
      "Natomiast jeżeli odpowiesz TAK, to na dotychczasowych dokumentach pozostanie stary adres "
      "kontrahenta. Odpowiedź TAK dotyczy więc sytuacji, w której kontrahent faktycznie zmienił adres "
      "swojej siedziby.");
}

QString ContractorCountryText(const Field &field) {
  // The last argument is the highest valid index, not the number of names: 27 countries, so 26.
  // Reading and writing must use the same list and limit, or a text shown could not be stored
  // back.
  return FieldToEnumText(field, ContractorCountryNames(), 26);
}
void SetContractorCountryText(Field &field, const QString &text) {
  EnumTextToField(field, text, ContractorCountryNames(), 26);
}
QString ContractorVoivodeshipText(const Field &field) {
  // Sixteen voivodeships, indexes 0 to 15, the same range that VoivodeshipOfPostalCode lets
  // through.
  return FieldToEnumText(field, VoivodeshipNames(), 15);
}
void SetContractorVoivodeshipText(Field &field, const QString &text) {
  EnumTextToField(field, text, VoivodeshipNames(), 15);
}
QString ContractorCurrencyText(const Field &field) {
  return FieldToEnumText(field, CurrencyCodes(), kHighestCurrencyCode);
}
void SetContractorCurrencyText(Field &field, const QString &text) {
  EnumTextToField(field, text, CurrencyCodes(), kHighestCurrencyCode);
}

void ContractorTable::doWithinPost(qint64 rowid) {
  // The base class does its part first, then the module's hook gets the row id. The hook is
  // optional, and an exception from it leaves through the post.
  ZTable::doWithinPost(rowid);
  if (WithinPost)
    WithinPost(rowid);
}

void ContractorTable::doWithinDelete(qint64 rowid) {
  ZTable::doWithinDelete(rowid);
  if (WithinDelete)
    WithinDelete(rowid);
}

// ------------------------------------------------------------------------ creation

T_KDM::T_KDM(TDM &dm, Settings &settings, KDMShell &shell, TableProfile profile)
    : dm_(dm), settings_(settings), shell_(shell), profile_(profile) {
  SetUpTable(KontrT, "KontrT", "KONTRAH.DB", "KONTRAHENCI");
  KontrT.BeforePostConfirmation = true;
  SetUpTable(UwagaT, "UwagaT", "UWAGI.DB", "UWAGI");
  UwagaT.setIndexName(QStringLiteral("NazwaIdx"));
  // The index name ends with a non-breaking space, which is part of the name; with an ordinary
  // blank or none, it would be a different index.
  const QString addressIndex = QStringLiteral("IKontr") + QChar(0x00A0);
  SetUpTable(AdresKontrT, "AdresKontrT", "KONTRADR.DB", "ADRESY KONTRAHENTÓW");
  AdresKontrT.setIndexName(addressIndex);
  // Ties this cursor to the current contractor: it shows the address rows whose "@IKontr" equals
  // the contractor's "@I". AllAdresKontrT below opens the same table without that link and sees
  // the rows of all contractors.
  AdresKontrT.setMasterSource(&KontrT, kI, QStringLiteral("@IKontr"));
  SetUpTable(AllAdresKontrT, "AllAdresKontrT", "KONTRADR.DB", "ADRESY KONTRAHENTÓW");
  AllAdresKontrT.setIndexName(addressIndex);
  AllAdresKontrT.BeforePostConfirmation = true;
  SetUpTable(GrKontrT, "GrKontrT", "GRKONTR.DB", "GRUPY KONTRAHENTÓW");
  LkKontrTAll.setName(QStringLiteral("LkKontrTAll"));
  LkKontrTAll.setTableName(QStringLiteral("KONTRAH.DB"));
  AddComponent(LkKontrTAll);
  WalutyLk.setName(QStringLiteral("WalutyLk"));
  WalutyLk.setTableName(QStringLiteral("WALUTY.DB"));
  WalutyLk.setReadOnly(true);
  AddComponent(WalutyLk);

  DeclareContractorFields();
  UwagaT.declareField(QStringLiteral("Nazwa")).onChange = [this](Field &) { UwagaTNazwaChange(); };
  LkKontrTAll.declareField(kSkrot);
  LkKontrTAll.addLookupField(QStringLiteral("Grupa"), FieldType::Alpha, 20,
                             {&GrKontrT, QStringLiteral("@IGrupa"), kI, QStringLiteral("Nazwa")});

  // These handlers capture this, so the module may not be copied or moved to another address once
  // they are bound.
  KontrT.beforeOpen = [this](Dataset &) { KontrTBeforeOpen(); };
  KontrT.afterOpen = [this](Dataset &) { KontrTAfterOpen(); };
  KontrT.afterClose = [this](Dataset &) { KontrTAfterClose(); };
  KontrT.onNewRecord = [this](Dataset &) { KontrTNewRecord(); };
  KontrT.beforePost = [this](Dataset &) { KontrTBeforePost(); };
  KontrT.beforeDelete = [this](Dataset &) { KontrTBeforeDelete(); };
  KontrT.onCalcFields = [this](Dataset &) { KontrTCalcFields(); };
  // A cancelled edit drops the address plan, otherwise it could reach WriteAddressRows with a
  // later post of another row.
  KontrT.afterCancel = [this](Dataset &) { addressPlan_.reset(); };
  KontrT.WithinPost = [this](qint64 rowid) { WriteAddressRows(rowid); };
  KontrT.WithinDelete = [this](qint64 rowid) { DeleteAddressRows(rowid); };
  AdresKontrT.beforeOpen = [this](Dataset &) { AdresKontrTBeforeOpen(); };
  AdresKontrT.afterOpen = [this](Dataset &) { AdresKontrTAfterOpen(); };
  AdresKontrT.afterScroll = [this](Dataset &) { AdresKontrTAfterScroll(); };
  AllAdresKontrT.beforeOpen = [this](Dataset &) { FollowContractorsFolder(AllAdresKontrT); };
  GrKontrT.beforeOpen = [this](Dataset &) { GrKontrTBeforeOpen(); };
  LkKontrTAll.beforeOpen = [this](Dataset &) { LkKontrTAllBeforeOpen(); };

  // While this is set, KontrTIBChange does nothing; it starts cleared because SetBankOfAccount
  // receives it as its guard.
  BankAccountChanging = false;

  // Everything below applies to profiles other than the program's own and takes back part of the
  // bindings made above, so new handlers for KontrT have to be bound before this point.
  if (profile == TableProfile::Program)
    return;
  // The components include datasets that are not ZTable and have no Profile, hence the cast.
  for (Dataset *ds : Components())
    if (auto *t = dynamic_cast<ZTable *>(ds))
      t->Profile = profile;
  // The converter posts what it converted as it is: no checks, no upgrade of the stored rows or of
  // the structure, no refusal of a contractor in use; the banks still serve the lookups.
  KontrT.beforeOpen = nullptr;
  KontrT.beforePost = nullptr;
  KontrT.beforeDelete = nullptr;
  // Without this the converter would run the duplicate search, with its message box, for each
  // number it writes.
  KontrT.declareField(kNip).onChange = nullptr;
  // Replaces the full opening work, so no data upgrade or address repair runs here. A bank table
  // that cannot be opened is tolerated, but an Abort still stops the opening.
  KontrT.afterOpen = [this](Dataset &) {
    try {
      dm_.BankT.EnsureOpen();
    } catch (const Abort &) {
      throw;
    } catch (const std::exception &) {
    }
  };
}

T_KDM::~T_KDM() {
  // An exception leaving a destructor ends the program, so a failed close is swallowed. Closing
  // KontrT runs KontrTAfterClose, which uses the central data module; that module must therefore
  // still exist here.
  try {
    CloseTables();
  } catch (const std::exception &) {
  }
}

TKDM::~TKDM() {
  // The check keeps the destruction of one instance from clearing the pointer to another.
  if (KDM == this)
    KDM = nullptr;
}

void T_KDM::DeclareContractorFields() {
  ZTable &t = KontrT;
  t.declareField(kSkrot).setDisplayLabel(U("Skrót"));
  // The labels are crossed on purpose of display: the stored account number gets the "@" label of
  // a system column, and the calculated "@BankKonto", which may carry the bank prefix, is shown
  // under the label "BankKonto".
  t.declareField(kBankKonto).setDisplayLabel(QStringLiteral("@BankKonto"));
  t.declareField(QStringLiteral("Konto brutto Wn")).setDisplayLabel(QStringLiteral("Konto odb."));
  t.declareField(QStringLiteral("Konto netto Ma")).setDisplayLabel(QStringLiteral("Konto sprz."));
  t.declareField(kWoj).setDisplayLabel(U("Województwo"));
  t.declareField(kKod).setDisplayLabel(QStringLiteral("Kod poczt."));
  t.declareField(QStringLiteral("KontoZakupow")).setDisplayLabel(QStringLiteral("Konto zak."));
  t.declareField(QStringLiteral("KontoDostawcy")).setDisplayLabel(QStringLiteral("Konto dost."));
  // The stored "Forma" is shown as the calculated field it became: always empty.
  t.declareField(QStringLiteral("Forma")).onGetText = [](const Field &) { return QString(); };

  t.addCalculatedField(kBankLk, FieldType::Alpha, 2);
  t.addCalculatedField(QStringLiteral("Dni po terminie"), FieldType::Long);
  t.addCalculatedField(U("Niezapłacone odsetki"), FieldType::Logical);
  for (const char *name : {"@O1", "@O2", "@O5"})
    t.addCalculatedField(U(name), FieldType::Alpha, 40);
  t.addCalculatedField(QStringLiteral("@BankKonto"), FieldType::Alpha, 52).setDisplayLabel(kBankKonto);
  t.addLookupField(QStringLiteral("BankNazwa"), FieldType::Alpha, 40,
                   {&dm_.BankT, kIB, kI, QStringLiteral("Nazwa")});
  t.addLookupField(QStringLiteral("BankNr"), FieldType::Alpha, 8,
                   {&dm_.BankT, kIB, kI, QStringLiteral("Nr banku")});
  // The lookup brings a numeric currency code, not a name; the two handlers below translate it
  // through CurrencyCodes.
  Field &waluta = t.addLookupField(QStringLiteral("Waluta"), FieldType::Short, 0,
                                   {&WalutyLk, kIWaluta, kI, QStringLiteral("NAZWA_NUM")});
  waluta.onGetText = ContractorCurrencyText;
  waluta.onSetText = SetContractorCurrencyText;
  t.addLookupField(QStringLiteral("Grupa"), FieldType::Alpha, 20,
                   {&GrKontrT, QStringLiteral("@IGrupa"), kI, QStringLiteral("Nazwa")});

  Field &kraj = t.declareField(kKraj);
  kraj.onGetText = ContractorCountryText;
  kraj.onSetText = SetContractorCountryText;
  kraj.onChange = [this](Field &) { KontrTKrajChange(); };
  // Fields labelled at the top of this method are declared already and are fetched by name here;
  // moving these lines above the declarations would break that.
  Field &woj = t.fieldByName(kWoj);
  woj.onGetText = ContractorVoivodeshipText;
  woj.onSetText = SetContractorVoivodeshipText;
  t.fieldByName(kSkrot).onChange = [this](Field &) { KontrTSkrotChange(); };
  t.declareField(kDane).onChange = [this](Field &) { KontrTDaneChange(); };
  t.declareField(kNip).onChange = [this](Field &) { KontrTNipChange(); };
  t.declareField(kIB).onChange = [this](Field &) { KontrTIBChange(); };
  t.fieldByName(kBankKonto).onChange = [this](Field &) { KontrTBankKontoChange(); };
  t.fieldByName(kKod).onChange = [this](Field &) { KontrTKodPocztowyChange(); };
  // Validation runs with the proposed value before it is stored, which is what lets
  // KontrTIWalutaValidate refuse it by throwing.
  t.declareField(kIWaluta).onValidate = [this](Field &, const QVariant &v) { KontrTIWalutaValidate(v); };
}

// ------------------------------------------------------------------------ folders and closing

QString T_KDM::ContractorsFolder() const {
  return KontrT.TableFolder();
}

// Makes a helper table read from the same folder as KontrT, so that contractors and their
// addresses never come from two databases. Nothing happens while KontrT has no folder. It is meant
// for the time before opening, as the beforeOpen handlers use it.
void T_KDM::FollowContractorsFolder(Dataset &t) {
  const QString folder = ContractorsFolder();
  if (folder.isEmpty())
    return;
  Database &db = FolderDatabase(folder);
  // The database is assigned only when it differs, so a table already in the right place is not
  // disturbed.
  if (t.database() != &db)
    t.setDatabase(&db);
  if (auto *z = dynamic_cast<ZTable *>(&t))
    z->FolderFixed = QDir::cleanPath(QDir::fromNativeSeparators(z->PlacementFolder())) !=
                         QDir::cleanPath(QDir::fromNativeSeparators(folder)) ||
                     KontrT.FolderFixed;
}

void T_KDM::CloseTables() {
  // Address rows and the contractor lookup close before KontrT, the dictionaries after it. The
  // casts are needed because a braced list must have one element type.
  for (Dataset *ds : {static_cast<Dataset *>(&AllAdresKontrT), static_cast<Dataset *>(&AdresKontrT),
                      static_cast<Dataset *>(&LkKontrTAll), static_cast<Dataset *>(&KontrT),
                      static_cast<Dataset *>(&UwagaT), static_cast<Dataset *>(&GrKontrT),
                      static_cast<Dataset *>(&WalutyLk)})
    ds->close();
}

// ------------------------------------------------------------------------ opening KONTRAH.DB

void T_KDM::UpgradeStructure(ZTable &contractors) {
  // Adds only what the table lacks, so it can run at every opening. Columns come before indexes,
  // since an index can be built only on columns that exist.
  dm_.AddMissingField(contractors, QStringLiteral("KontoZakupow"), true, 15, ftString);
  dm_.AddMissingField(contractors, QStringLiteral("KontoDostawcy"), true, 15, ftString);
  dm_.AddMissingField(contractors, QStringLiteral("@IGrupa"), true, 0, ftInteger);
  dm_.AddMissingField(contractors, QStringLiteral("@ILanguage"), true, 0, ftInteger);
  // Every other column the rules read ("Nip1", "KodPocztowy", "UE" …) comes the same way.
  dm_.AddMissingCatalogueFields(contractors, true);
  // The name orders the register offers came later than the table.
  dm_.AddMissingCatalogueIndexes(contractors, true);
}

// The unique-name and tax-number checks ask the table on every post: indexes of the database that
// the table's orderings do not list keep them from reading the whole table.
void T_KDM::EnsureHiddenIndexes() {
  Database *db = KontrT.database();
  if (!db)
    return;
  try {
    const auto ref = db->resolveTable(KontrT.tableName());
    // Only a table stored in this database itself is indexed: SQLite cannot create an index in
    // "main" for a table of an attached database.
    if (!ref || ref->schema != QLatin1String("main"))
      return;
    const QString table = QuoteIdentifier(ref->name);
    for (const QString &column : {kSkrot, kNip1}) {
      // For the two columns the names are the table's name plus "#Skrot" and "#Nip1". IF NOT
      // EXISTS makes later openings pass without work.
      const QString name = QuoteIdentifier(ref->name + QLatin1Char('#') + column);
      db->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.%1 ON %2 (%3)")
                   .arg(name, table, QuoteIdentifier(column)));
    }
  } catch (const std::exception &) {
    // A read-only or busy database keeps working, only slower.
  }
}

void T_KDM::KontrTBeforeOpen() {
  // The engine's validity file "kontrah.val" has no counterpart in this storage.
  UpgradeStructure(KontrT);
  // The order matters: the upgrade first supplies "Nip1", then the folder is set, and only then
  // can EnsureHiddenIndexes index that column in the right database.
  KontrT.SetTableFolder();
  EnsureHiddenIndexes();
}

bool T_KDM::FirmForeignTransactions() {
  QVariant v(false);
  try {
    // The variable starts as false and a failed read also answers false, so a firm that cannot be
    // read counts as one without foreign transactions and KONTRAH.DB still opens.
    dm_.ReadFirmField(QStringLiteral("Transakcje zagraniczne"), v);
  } catch (const std::exception &) {
    return false;
  }
  return v.toBool();
}

void T_KDM::KontrTAfterOpen() {
  // The sales program's marks are system columns here: no template tag, no column of the register.
  // Labelled once open, since an older table may lack them until its upgrade.
  for (const char *mark : {"UE", "INNY", "Staly", "Odbiorca", "Dostawca"})
    if (Field *f = KontrT.findField(U(mark)))
      f->setDisplayLabel(QLatin1Char('@') + U(mark));
  dm_.tblKOD.EnsureOpen();
  // The banks and currencies serve the looked-up columns; without them those stay empty.
  try {
    // Abort is caught separately and passed on because the general handler after it would swallow
    // it and the opening would continue.
    dm_.BankT.EnsureOpen();
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &) {
  }
  try {
    OpenTableInFolder(WalutyLk, true);
  } catch (const std::exception &) {
  }
  // Read once per opening and kept, because KontrTCalcFields needs it for each row it calculates.
  foreignTransactions_ = FirmForeignTransactions();
  UpgradeData();
  // The linked address table opens only while address history is on; KontrTBeforeDelete asks the
  // same switch.
  if (shell_.AddressHistoryOn())
    AdresKontrT.EnsureOpen();
  RepairAddresses();
  OpenTableInFolder(LkKontrTAll, false);
  GrKontrT.EnsureOpen();
}

void TKDM::KontrTAfterOpen() {
  T_KDM::KontrTAfterOpen();
  Dm().tblKOD.EnsureOpen();
}

void T_KDM::KontrTAfterClose() {
  // A plan belongs to a row being edited and has no meaning once the table is closed.
  addressPlan_.reset();
  // A bank register showing the banks keeps them open.
  if (!dm_.BankT.OwnerWindow)
    dm_.BankT.close();
  WalutyLk.close();
}

void T_KDM::LkKontrTAllBeforeOpen() {
  FollowContractorsFolder(LkKontrTAll);
}

// ------------------------------------------------------------------------ rules of a row

void T_KDM::KontrTNewRecord() {
  // A pasted row brings its own values, which the defaults below would overwrite.
  if (KontrT.PastePending)
    return;
  // The firm's table is opened by the read (and left alone while an import holds its row).
  QVariant vat;
  dm_.ReadFirmField(QStringLiteral("EnableVat"), vat);
  // Null and empty text mean the firm says nothing about VAT; the field then keeps what the new
  // row has instead of being forced to false.
  if (vat.isValid() && !vat.isNull() && !(vat.typeId() == QMetaType::QString && vat.toString().isEmpty()))
    KontrT.fieldByName(QStringLiteral("PlatnikVat")).setBoolean(vat.toBool());
  KontrT.fieldByName(kKraj).clear();
  const int home = HomeCurrency();
  // HomeCurrency answers -1 when the currency is unknown, and the reference then stays unset.
  if (home > 0)
    KontrT.fieldByName(kIWaluta).setInteger(home);
}

int T_KDM::HomeCurrency() const {
  // The value of the run wins over the data module's hook, and an unset hook gives -1.
  if (Vars().HomeCurrencyId > 0)
    return Vars().HomeCurrencyId;
  return dm_.HomeCurrencyId ? dm_.HomeCurrencyId() : -1;
}

void T_KDM::KontrTSkrotChange() {
  if (!Editing(KontrT))
    return;
  // The short name is only a first proposal for the address text: once "Dane" holds anything,
  // later changes of "Skrot" leave it alone. Writing it also runs KontrTDaneChange.
  if (KontrT.fieldByName(kDane).asString().isEmpty())
    KontrT.fieldByName(kDane).setValue(KontrT.fieldByName(kSkrot).value());
}

void T_KDM::KontrTDaneChange() {
  // The postal code is refreshed before the window is notified, so the window already finds the
  // new code in the row.
  UpdatePostalCode();
  KontrT.Notify(UM_CONTRACTORDATACHANGED);
}

// Looks the code up in the postal dictionary and returns the index for "Wojewodztwo", or nothing
// when the code is empty, unknown or outside the range. The caller must tell nothing from 0, which
// is a valid voivodeship.
std::optional<int> T_KDM::VoivodeshipOfPostalCode(const QString &code) {
  if (code.isEmpty())
    return std::nullopt;
  ZTable &kod = dm_.tblKOD;
  kod.EnsureOpen();
  Database *db = kod.database();
  if (!db)
    return std::nullopt;
  const auto ref = db->resolveTable(kod.tableName());
  if (!ref)
    return std::nullopt;
  // The dictionary's index on "Kod" ignores case, as its lookups always have.
  const QVariant iwoj =
      db->scalar(QStringLiteral("SELECT \"IWOJ\" FROM %1.%2 WHERE \"Kod\" = ? COLLATE PL_NOCASE "
                                "LIMIT 1")
                     .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)),
                 {code});
  if (iwoj.isNull())
    return std::nullopt;
  // The dictionary numbers voivodeships in steps of two: 2 becomes 0, 14 becomes 6 and 32 becomes
  // 15. A value of 0 or 1 gives -1 and is refused below.
  const int w = static_cast<int>(iwoj.toLongLong() / 2 - 1);
  if (w < 0 || w > 15)
    return std::nullopt;
  return w;
}

void T_KDM::UpdatePostalCode() {
  // The code follows the text: when "Dane" holds no code, the field is emptied.
  // VoivodeshipOfPostalCode then answers nothing, and the voivodeship already stored stays.
  const QString code = ExtractPostalCode(KontrT.fieldByName(kDane).asString());
  // The change handler of the code looks the voivodeship up.
  KontrT.fieldByName(kKod).setString(code);
}

void T_KDM::KontrTKodPocztowyChange() {
  if (const auto woj = VoivodeshipOfPostalCode(KontrT.fieldByName(kKod).asString()))
    KontrT.fieldByName(kWoj).setInteger(*woj);
}

void T_KDM::KontrTNipChange() {
  const QString nip = KontrT.fieldByName(kNip).asString();
  // A number without digits, such as the bare "PL " that KontrTKrajChange writes into an empty
  // field, causes neither a search nor a notification.
  if (DigitsOnly(nip).isEmpty())
    return;
  const QString folder = Vars().FirmDir;
  if (!folder.isEmpty()) {
    Query q(FolderDatabase(folder));
    q.setSql(QStringLiteral("SELECT K.\"@I\", K.\"Skrot\" FROM \"KONTRAH.DB\" K WHERE K.\"Nip1\" = :nip"));
    // Both sides are normalised, so the same number typed with other separators is still found.
    // The query reads stored rows only, not the row being edited.
    q.bind(QStringLiteral("nip"), NormalizeNip(nip));
    q.open();
    const bool inserting = KontrT.state() == DatasetState::Insert;
    const int own = KontrT.fieldByName(kI).asInteger();
    QString list;
    while (q.next()) {
      // A stored row must not be reported as its own duplicate. While inserting there is no stored
      // row of its own, so each match is listed. The result is a warning; the number is still
      // accepted.
      if (!inserting && q.value(0).toInt() == own)
        continue;
      list += q.value(1).toString() + QStringLiteral("\r\n");
    }
    q.close();
    if (!list.isEmpty())
      WarningMsg(QStringLiteral("Wpisany numer NIP (") + nip + U(") mają już kontrahenci:") +
                 QStringLiteral("\r\n\r\n") + list);
  }
  KontrT.Notify(UM_CONTRACTORNIPCHANGED);
}

void T_KDM::KontrTIBChange() {
  // When the bank was derived from a typed account number, writing the bank's number here would
  // destroy what the user typed.
  if (BankAccountChanging)
    return;
  ZTable &banks = dm_.BankT;
  if (!banks.isOpen() || banks.isEmpty())
    return;
  // The number comes from the row BankT stands on, not from a search for the new "@IB", so the
  // chosen bank must be its current row.
  KontrT.fieldByName(kBankKonto).setValue(banks.fieldByName(QStringLiteral("Nr banku")).value());
}

void T_KDM::KontrTBankKontoChange() {
  // The reverse direction of KontrTIBChange: here the account number determines the bank. The flag
  // keeps the two handlers from answering each other.
  SetBankOfAccount(dm_.BankT, KontrT, kIB, KontrT.fieldByName(kBankKonto).asString(), true,
                   &BankAccountChanging);
}

void T_KDM::KontrTKrajChange() {
  if (KontrT.PastePending)
    return;
  const Field &kraj = KontrT.fieldByName(kKraj);
  // 0 is Poland, so a missing country needs its own test. Clearing "Kraj" in KontrTNewRecord
  // therefore adds no prefix.
  if (kraj.isNull())
    return;
  Field &nip = KontrT.fieldByName(kNip);
  const QString before = nip.asString();
  const QString after = NipWithCountryPrefix(before, kraj.asInteger());
  // Writing the number runs KontrTNipChange with its duplicate search, so it is written only when
  // the prefix changed it.
  if (after != before)
    nip.setString(after);
  // "UE" is not among the contractors' fields: only the one-shot upgrade sets it.
}

void T_KDM::KontrTIWalutaValidate(const QVariant &value) {
  (void)value;
  if (KontrT.PastePending)
    return;
  const Field *uc = KontrT.findField(QStringLiteral("@UC"));
  // A table without "@UC", or a row where it is 0, changes currency without a question.
  if (!uc || uc->asInteger() == 0)
    return;
  // No is the default button, and any answer but Yes throws Abort, which refuses the new value
  // without an error message of its own.
  if (ConfirmMsg(U("Zmieniasz domyślną walutę w kontrahencie, który został już użyty na jakimś dokumencie. "
                   "Kontynuować?"),
                 MbYesNo | MbDefButton2) != IdYes)
    throw Abort();
}

void T_KDM::KontrTCalcFields() {
  ZTable &t = KontrT;
  TDM::SetRowNumber(t);
  const QString account = t.fieldByName(kBankKonto).asString();
  t.fieldByName(kBankLk).setString(NrbCheckDigits(account, 1));
  // "Kod" gets the row's key only where it is not a stored column; a stored one must not be
  // written during calculation.
  if (Field *kod = t.findField(QStringLiteral("Kod")); kod && kod->kind() != FieldKind::Data)
    kod->setValue(t.fieldByName(kI).value());
  QString shown = account;
  const QString prefix = t.fieldByName(QStringLiteral("BankPrefix")).asString();
  // The blank after the prefix follows the style of the number: "PL" with "12 3456" shows "PL 12
  // 3456", with "123456" it shows "PL123456". The stored number stays without prefix.
  if (foreignTransactions_ && !prefix.isEmpty())
    shown = prefix + (account.contains(QLatin1Char(' ')) ? QStringLiteral(" ") : QString()) + account;
  t.fieldByName(QStringLiteral("@BankKonto")).setString(shown);
}

void T_KDM::CheckUniqueSkrot() {
  const QString skrot = KontrT.fieldByName(kSkrot).asString();
  if (skrot.isEmpty())
    return;
  OpenCloseDataSetTable(KontrT);
  if (!ContractorSkrotTaken(*this, skrot))
    return;
  throw Error(U("Nie można zatwierdzić kontrahenta:\rskrót: ") + skrot + U("\rnip: ") +
              KontrT.fieldByName(kNip).asString() + U("\rdane:\r") + KontrT.fieldByName(kDane).asString() +
              U("\r\rKontrahent o takim skrócie już istnieje."));
}

// Tells whether another contractor has exactly this short name, with case counted: "Abc" and "ABC"
// may both exist. A row being edited is left out of the search by its key; a new row has nothing
// to leave out.
bool ContractorSkrotTaken(T_KDM &kdm, const QString &skrot) {
  ZTable &t = kdm.KontrT;
  const bool editing = t.state() == DatasetState::Edit;
  if (!t.isOpen()) {
    // With the table closed there is no prepared statement to reuse and no current row to exclude,
    // so any match counts.
    Query q(*t.database());
    q.setSql(QStringLiteral("SELECT K.\"@I\" FROM \"KONTRAH.DB\" K WHERE K.\"Skrot\" = :Skrot "
                            "COLLATE PL_NOCASE AND K.\"Skrot\" = :Skrot"));
    q.bind(QStringLiteral("Skrot"), skrot);
    q.open();
    const bool found = q.next();
    q.close();
    return found;
  }
  // Run for every post (and twice a row by the converter): kept prepared with the open table. The
  // first term finds the candidates through the short-name index (kept without regard to case);
  // without it every post reads the whole register.
  Statement &st = t.preparedStatement(
      QStringLiteral(
          "SELECT K.\"@I\" FROM %1 K WHERE K.\"Skrot\" = ?1 COLLATE PL_NOCASE AND K.\"Skrot\" = ?1")
          .arg(t.schemaTable()) +
      (editing ? QStringLiteral(" AND K.\"@I\" <> ?2") : QString()));
  st.bind(1, skrot);
  // The second parameter exists in the SQL only while editing; binding it otherwise would address
  // a parameter the statement does not have.
  if (editing)
    st.bind(2, qint64(t.fieldByName(kI).asInteger()));
  const bool found = st.step();
  // The statement is kept for the next post, and in SQLite one that is stepped but not reset can
  // keep its read open and hinder writes. The answer is taken before the reset.
  st.reset();
  return found;
}

void T_KDM::KontrTBeforePost() {
  ZTable &t = KontrT;
  // What an earlier, failed post planned must not be written with this one.
  addressPlan_.reset();
  if (t.fieldByName(kSkrot).asString().isEmpty())
    throw Error(U("Nieokreślone pola w oknie ") + t.OutTableName() + U(":\r- Skrót nazwy\r"));
  CheckUniqueSkrot();
  // Must come before UpdatePostalCode, which reads the code out of "Dane". With both name lines
  // given, they become two lines of the text; a "Dane" already filled is kept.
  if (!t.fieldByName(kNazwa1).asString().isEmpty() && t.fieldByName(kDane).asString().isEmpty())
    SaveTextToBlob(t.fieldByName(kNazwa1).asString() + QStringLiteral("\r\n") +
                       t.fieldByName(kNazwa2).asString(),
                   t.fieldByName(kDane));
  t.fieldByName(kNip1).setString(NormalizeNip(t.fieldByName(kNip).asString()));
  UpdatePostalCode();
  // The check digits as they are now, not as the row was read.
  t.fieldByName(kBankLk).setString(NrbCheckDigits(t.fieldByName(kBankKonto).asString(), 1));
  // Compares the account with the check digits refreshed just above; digits from before the edit
  // would be judged against the new number.
  CheckAccountNumberField(kBankKonto, kBankLk, t, 0);
  t.Notify(UM_CONTRACTORBEFOREPOST);
  RecordAddressHistory(true, IdNo);
}

void T_KDM::KontrTBeforeDelete() {
  pendingDelete_.reset();
  // Notes the row id and key while the row can still be read, since DeleteAddressRows runs when
  // the delete is already under way. Without address history nothing is noted and the address rows
  // are left.
  if (shell_.AddressHistoryOn() && !KontrT.isEmpty())
    pendingDelete_ = PendingDelete{KontrT.currentRowId(), KontrT.fieldByName(kI).asInteger()};
}

void T_KDM::DeleteAddressRows(qint64 rowid) {
  // The note is taken and cleared at once, so it serves one delete only, even when a later step
  // throws. A different row id means it belongs to another delete and is ignored.
  const auto pending = pendingDelete_;
  pendingDelete_.reset();
  if (!pending || pending->rowid != rowid)
    return;
  Database &db = *KontrT.database();
  const auto ref = db.resolveTable(QStringLiteral("KONTRADR.DB"));
  // Rows are deleted only where the address table belongs to the contractors' own database, not
  // where the name resolves to an attached one.
  if (!ref || ref->schema != QLatin1String("main"))
    return;
  db.exec(QStringLiteral("DELETE FROM main.%1 WHERE \"@IKontr\" = ?").arg(QuoteIdentifier(ref->name)),
          {qint64(pending->kontrId)});
}

void T_KDM::UwagaTNazwaChange() {
  Field &uwaga = UwagaT.fieldByName(QStringLiteral("Uwaga"));
  // A note without text starts with its name; text already there is not replaced.
  if (uwaga.asString().isEmpty())
    uwaga.setValue(UwagaT.fieldByName(QStringLiteral("Nazwa")).value());
}

// ------------------------------------------------------------------------ groups

namespace {

// The folder's own database for a change of its structure: the run's connection for the live
// folders, a passing one for the templates, none when the folder holds no database.
struct StructureDb {
  // The connection to use, or null when there is none. It points either to the run's shared
  // connection, which is not owned here, or to the one held in own.
  Database *db = nullptr;
  std::unique_ptr<Database> own;
};

StructureDb OpenStructureDb(const QString &folder, bool live) {
  StructureDb s;
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return s;
  const auto file = FindPathNoCase(folder, Database::fileName());
  if (!file)
    return s;
  // A folder that is already open reuses its connection even when it is a template: a second
  // connection to the same file could meet its locks. Otherwise a private one is opened, and it
  // closes when the result goes out of scope.
  if (live || FolderDatabaseOpen(folder)) {
    s.db = &FolderDatabase(folder);
  } else {
    s.own = std::make_unique<Database>(QFileInfo(*file).absolutePath(), false, Vars().UserName);
    s.db = s.own.get();
  }
  return s;
}

} // namespace

// Makes the table unless the folder's own database has it. A folder without a database is skipped
// silently, and a table of that name in an attached database does not count as present.
void T_KDM::CreateTableInFolder(const QString &folder, bool live, const TableDef &def) {
  StructureDb s = OpenStructureDb(folder, live);
  if (!s.db)
    return;
  const auto ref = s.db->resolveTable(def.name);
  if (ref && ref->schema == QLatin1String("main"))
    return;
  s.db->createTable(def);
}

void T_KDM::CreateGroupTable() {
  const CatalogueTable *cat = FindCatalogueTable(QStringLiteral("GRKONTR.DB"));
  if (!cat)
    return;
  const QString mainDir = Vars().MainDir;
  // The firm's folder needs only FirmDir; the templates and the common folder depend on MainDir.
  // The templates get the table too, so folders filled from them have it from the start.
  if (!Vars().FirmDir.isEmpty())
    CreateTableInFolder(Vars().FirmDir, true, cat->def);
  if (mainDir.isEmpty())
    return;
  CreateTableInFolder(TemplateFolder(mainDir), false, cat->def);
  CreateTableInFolder(CommonFolder(), true, cat->def);
  CreateTableInFolder(TemplateBinFolder(mainDir), false, cat->def);
}

void T_KDM::GrKontrTBeforeOpen() {
  // The table has to exist before its folder is set and the opening goes on, because an older
  // database may lack it.
  CreateGroupTable();
  GrKontrT.SetTableFolder();
  Database *db = GrKontrT.database();
  if (!db)
    return;
  try {
    // The trailing non-breaking space belongs to this index name as well; searching without it
    // would miss the existing index and try to add another at each opening.
    const QString name = QStringLiteral("Nazwa") + QChar(0x00A0);
    const TableDef def = db->tableDef(GrKontrT.tableName());
    if (!def.findIndex(name)) {
      IndexDef ix;
      ix.name = name;
      ix.fields = QStringList{QStringLiteral("Nazwa")};
      ix.unique = true;
      db->addIndex(def.name, ix);
    }
  } catch (const std::exception &) {
    // Groups of the same name only make the index impossible; the table opens without it.
  }
}

} // namespace dz
