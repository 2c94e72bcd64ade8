/*
 * Builds the list of the program's table definitions, each with its columns, indexes, folder and
 * source of ids, and creates from it the tables a database lacks. Small helpers make the field and
 * index values, one function per table combines them through Make, BuildCatalogue gathers the
 * results and WithLaterTablesMarked flags those made on first opening. SchemaCatalogue does this
 * once and keeps the list, so the lookups hand out pointers into it. CreateMissingTables walks the
 * part of one folder inside a single transaction and leaves existing tables alone.
 */
#include "data/schema_catalogue.h"

#include "data/transfer_fields.h"

#include "platform/db_database.h"
#include "platform/polish_collation.h"

namespace dz {

namespace {

// Column, index and table names hold Polish letters in UTF-8 literals; another decoding would give
// names that do not match the stored ones.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A size of 0 stands for types given without a length, such as dates and numbers, and for memos
// without a stated size. Required is off unless asked for.
FieldDef Fd(const char *name, FieldType type, int size = 0, bool required = false) {
  return FieldDef{U(name), type, size, required};
}
// Takes a name that is already a QString. It has no required argument, so a column made through it
// is stored as optional.
FieldDef Fd(const QString &name, FieldType type, int size = 0) {
  return FieldDef{name, type, size, false};
}
FieldDef Str(const char *name, int size) {
  return Fd(name, FieldType::Alpha, size);
}
FieldDef StrReq(const char *name, int size) {
  return Fd(name, FieldType::Alpha, size, true);
}
FieldDef Short(const char *name) {
  return Fd(name, FieldType::Short);
}
FieldDef Long(const char *name) {
  return Fd(name, FieldType::Long);
}
FieldDef Bool(const char *name) {
  return Fd(name, FieldType::Logical);
}
FieldDef Money(const char *name) {
  return Fd(name, FieldType::Money);
}
FieldDef Float(const char *name) {
  return Fd(name, FieldType::Number);
}
FieldDef Date(const char *name) {
  return Fd(name, FieldType::Date);
}
FieldDef Time(const char *name) {
  return Fd(name, FieldType::Time);
}
FieldDef Stamp(const char *name) {
  return Fd(name, FieldType::Timestamp);
}
FieldDef Memo(const char *name, int size = 0) {
  return Fd(name, FieldType::Memo, size);
}
FieldDef FmtMemo(const char *name, int size = 0) {
  return Fd(name, FieldType::FmtMemo, size);
}
FieldDef Picture(const char *name) {
  return Fd(name, FieldType::Graphic);
}
FieldDef Blob(const char *name) {
  return Fd(name, FieldType::Blob);
}
// Goes with IdSource::AutoInc: each table below that takes this field names that source in Make,
// while the tables numbered from a counter file or by the lowest free id declare "@I" as Long.
// Change both together.
FieldDef AutoId() {
  return Fd("@I", FieldType::AutoInc);
}

QStringList Names(std::initializer_list<const char *> names) {
  QStringList out;
  for (const char *n : names)
    out << U(n);
  return out;
}

// The primary index has no name, and its fields are unique as a combination: with {"@IFirma",
// "@I"} two firms may each have a row numbered 1.
IndexDef Primary(std::initializer_list<const char *> fields) {
  IndexDef ix;
  ix.fields = Names(fields);
  ix.unique = true;
  ix.primary = true;
  return ix;
}

// The two flags stand side by side in each call, unique first and caseInsensitive second. A swap
// still compiles, and turns a plain name order into a rule that refuses repeated names.
IndexDef Secondary(const QString &name, const QStringList &fields, bool unique, bool caseInsensitive) {
  IndexDef ix;
  ix.name = name;
  ix.fields = fields;
  ix.unique = unique;
  ix.caseInsensitive = caseInsensitive;
  return ix;
}
IndexDef Secondary(const QString &name, std::initializer_list<const char *> fields, bool unique,
                   bool caseInsensitive) {
  return Secondary(name, Names(fields), unique, caseInsensitive);
}

// Three index names of the shared table set end in a no-break space; stored files and other
// programs on the same database look them up under exactly these names.
QString WithNoBreakSpace(const char *name) {
  // Reports() depends on this giving the same name as ReportIndexName(), which is looked up when
  // the report table is opened. The added character cannot be told from an ordinary space by eye,
  // so a plain "Nazwa" looks equal but is another name.
  return U(name) + QChar(0x00A0);
}

// Numbered fields "<prefix><first>" … "<prefix><last>".
void AddNumbered(std::vector<FieldDef> &out, const char *prefix, int first, int last, FieldType type,
                 int size = 0) {
  // Both ends are included: "S" from 1 to 10 gives the ten columns "S1" to "S10". The number can
  // only stand at the end of the name, and the columns are not marked required.
  for (int i = first; i <= last; ++i)
    out.push_back(FieldDef{U(prefix) + QString::number(i), type, size, false});
}

// Lets each table function pass its literals as one braced list, which Make decodes. The order of
// the members is the order in those lists.
struct TableSpec {
  const char *name;
  TableFolder folder;
  IdSource idSource;
  const char *outName;
};

// Takes the two vectors by value and moves them in, so long lists built step by step are not
// copied when handed over with std::move. madeWhenMissing is not set here; WithLaterTablesMarked
// does it for the tables concerned.
CatalogueTable Make(const TableSpec &spec, std::vector<FieldDef> fields, std::vector<IndexDef> indexes) {
  CatalogueTable t;
  t.def.name = U(spec.name);
  t.def.fields = std::move(fields);
  t.def.indexes = std::move(indexes);
  t.folder = spec.folder;
  t.idSource = spec.idSource;
  t.outName = U(spec.outName);
  return t;
}

constexpr auto Common = TableFolder::Common;
constexpr auto Firm = TableFolder::Firm;

// "Nazwa" is required, yet the only index is the key on "@I", so the table itself does not refuse
// two users of the same name.
CatalogueTable Users() {
  return Make({"USERS.DB", Common, IdSource::LowestFree, "UŻYTKOWNICY"},
              {Long("@I"), Long("@P"), StrReq("Nazwa", 20),
               // Room for a salted password verifier, not the short plain text of old files.
               Str("Haslo", 128), Bool("@InUse"), Str("Nazwisko", 40), Str("Imie", 20), Short("@F7"),
               Short("@F6"), Long("@UC"), Str("@ConnectionId", 10), Bool("PasswordEncrypted"),
               Long("@IRights"), Bool("@SessionEnded"), Bool("@ForceEnd"), Str("Message", 50),
               Long("@SendTo"), Long("@MessageParam"), Date("@LastPassDate"), Bool("@PassChange"),
               Str("Symbol", 10), Short("CRM"), Str("Miejscowosc", 25)},
              {Primary({"@I"})});
}

// The long record is built in steps: a braced list first, then loops that each give one type to
// many names. The steps set the order of the columns in the definition, and moving a name from one
// loop to another changes its column type.
CatalogueTable Firms() {
  std::vector<FieldDef> f = {
      // system
      Long("@I"), Long("@P"), Bool("@InUse"), Short("@F7"), Short("@F6"), Long("@UC"), Stamp("@F6DataCzas"),
      Stamp("@F7DataCzas"),
      // names
      StrReq("Nazwa", 50), Memo("NazwaPelna"), Str("Nazwa 1", 54), Str("Nazwa 2", 54),
      Str("NazwaPelnaPIT", 100), Str("NazwaPP", 50),
      // folder and archive
      Str("Katalog", 50), Picture("Logo"), Time("LastArchiveTime"), Date("LastArchiveDate"),
      // identity and registration
      Str("NIP", 15), Date("Data NIP"), Str("Regon", 30), Date("Data REGON"), Str("Urząd statystyczny", 30),
      Str("EKD", 15), Bool("Osoba fizyczna"), Date("Data rozp. działalności"), Str("OrganRejestrowy", 40),
      Str("NazwaRejestru", 40), Date("DataRejestracji"), Str("NumerWRejestrze", 15),
      Str("RodzajDzialalnosci", 150), Str("MiejsceDzialalnosci", 150), Str("SadGospodarczy", 100),
      Short("SzFormaPrawna"), Str("Imię os. reprez.", 20), Str("Nazwisko os. reprez.", 40),
      Str("NIPOsReprez", 13), Str("AdresKOsReprez", 200), Str("Imię os. (PIT)", 20),
      Str("Nazwisko os. (PIT)", 40), Str("Siedz. Sądu Pracy", 40), Str("Siedz. Kom. Pojedn.", 40),
      Memo("Notatki"), Str("Grupa", 20), Date("Data"),
      // address
      Str("Miejscowosc", 25), Short("Województwo"), Str("Gmina", 30), Str("Kod GUS gminy", 8),
      Str("Powiat", 30), Str("Ulica", 40), Str("Nr domu", 5), Str("Nr lokalu", 5), Str("Kod pocztowy", 6),
      Str("Poczta", 30), Str("Telefon", 20), Str("Telex", 20), Str("Fax", 20), Str("Email", 35),
      Str("EmailInfoPodat", 60), Long("@IKraj"),
      // accounting office
      Short("B Dokumentacja"), Long("@BIFirma"), Str("B Nazwa", 100), Str("B NIP", 15), Long("@IBKraj"),
      Str("B Miejscowosc", 25), Short("B Województwo"), Str("B Gmina", 30), Str("B Kod GUS gminy", 8),
      Str("B Powiat", 30), Str("B Ulica", 40), Str("B Nr domu", 5), Str("B Nr lokalu", 5),
      Str("B Kod pocztowy", 6), Str("B Poczta", 30), Str("B Telefon", 20), Str("B Telex", 20),
      Str("B Fax", 20), Str("B Email", 35),
      // tax office
      Long("@IUrzad"), Bool("@USFullName"),
      // taxation
      Short("RodzajPodatnika"), Short("Ksiegowosc"), Short("Forma opodatkowania"), Bool("EnableVat"),
      Bool("VAT7K"), Bool("Vat7"), Bool("VAT7D"), Bool("Taxi"), Bool("Metoda kasowa"), Short("VS"),
      Short("VZ"), Short("CZ"), Float("ProcMinKraj"), Bool("CitK"), Bool("UEMiesieczny"),
      Bool("Transakcje zagraniczne"), Bool("Waluty"), Bool("CenyWalutowe"), Bool("KursCen"),
      Short("RzisType"),
      // closing
      Date("CloseDate"), Date("CloseDateP"),
      // payroll and social insurance
      Bool("UprWypZas"), Bool("ZPCHR"), Short("ZPCHR1"), Str("NrDecyzji", 30), Date("DataDecyzji"),
      Str("NrPFRON", 30), Bool("Ponizej25Etatow"), Short("Rodzaj jednostki"), Str("Podkatalog Platnika", 20),
      Money("Skladka wypadkowa"), Bool("NiePomnStazWych"), Bool("NieNalFGSP"), Bool("NadgOdprac"),
      Bool("Nadg100"), Short("Oddzial NFZ")};
  AddNumbered(f, "S", 1, 10, FieldType::Money);
  // ledger numbering and fixed assets
  for (const char *n : {"FirstPoz", "Pierwszy wpis", "Pierwsza strona", "W roku", "WMiesiacu"})
    f.push_back(Long(n));
  // These become logical columns, while the loop before made Long ones. An "@" is part of the
  // stored name, not a marker that gets stripped.
  for (const char *n :
       {"LpMonthly", "@Przenumeruj", "@STAutoNrEwid", "@WYPAutoNrEwid", "@STNrInGrupa", "@WYPNrInGrupa",
        "@STWYPSkipGaps", "OddzielnaAmortyzacja", "OdpisWMiesiacuLikwidacji", "BORazWRoku"})
    f.push_back(Bool(n));
  // modules and trade settings
  for (const char *n : {"MagazynWlaczony",      "MagazynMM",          "MagazynTransport",
                        "MagazynZyskT",         "PrzelewyWlaczone",   "SprzedazWlaczona",
                        "RozrachunkiWlaczone",  "RestrykcjeWlaczone", "NaleznosciWlaczone",
                        "KasaWlaczona",         "KasaGodziny",        "WindykacjaWlaczona",
                        "WzorceWlaczone",       "PominWeekendy",      "Kontrakty",
                        "KontrGlobal",          "ZdarzGlobal",        "KontraktGlobal",
                        "IndeksyAsortymentowe", "NrSeryjne",          "FakturaRR",
                        "CenyDedykowane",       "Zaliczki",           "eFaktury"})
    f.push_back(Bool(n));
  f.push_back(Str("NrSeryjneNazwa", 25));
  f.push_back(Long("NrSeryjneSzerokosc"));
  for (const char *n : {"Algorytm", "PrecyzjaIle", "Marza"})
    f.push_back(Short(n));
  f.push_back(Str("KontoOdbiorcow", 10));
  f.push_back(Money("MinOdsetki"));
  for (const char *n : {"@ImportDok", "@ExportDok", "ImportIdent"})
    f.push_back(Short(n));
  // cost and settlement accounts of the book-keeping programs
  for (const char *n : {"srKUP", "srNKUP", "srRK", "srUmS", "srUmW", "srUmN", "srSchMP", "srWNIP", "srONW"})
    f.push_back(Str(n, 30));
  f.push_back(Bool("srPMPK"));
  f.push_back(Bool("srMPK"));
  for (const char *n : {"srSchKP1", "srSchKP2", "srSchMP1", "srSchMP2"})
    f.push_back(Short(n));
  // older country names, read once by the upgrade into "@IKraj" and "@IBKraj"
  f.push_back(Str("Kraj", 20));
  f.push_back(Str("B Kraj", 20));
  // Firm names are unique without regard to letter case, so "Abc" and "ABC" cannot both be stored.
  return Make({"FIRM.DB", Common, IdSource::LowestFree, "FIRMY"}, std::move(f),
              {Primary({"@I"}), Secondary(U("Nazwa firmy"), {"Nazwa"}, true, true)});
}

// Bank names may repeat, as their index is not unique; the number may not. The number is compared
// exactly, the name without regard to case.
CatalogueTable Banks() {
  return Make(
      {"BANK.DB", Common, IdSource::AutoInc, "BANKI"},
      {AutoId(), Long("@P"), Str("Nazwa", 40), Str("Nr banku", 15), Short("@F7"), Short("@F6"), Long("@UC")},
      {Primary({"@I"}), Secondary(U("Nazwa banku"), {"Nazwa"}, false, true),
       // A bank number is held by one row only: the dictionary merge relies on it.
       Secondary(U("Nr banku"), {"Nr banku"}, true, false)});
}

// The key begins with "@IFirma", so the accounts of one firm lie together in key order, while "@I"
// is given out by the AutoInc field.
CatalogueTable BankAccounts() {
  return Make({"BANKACC.DB", Common, IdSource::AutoInc, "RACHUNKI BANKOWE FIRMY"},
              {Long("@IFirma"),
               AutoId(),
               StrReq("Nazwa", 10),
               Str("Konto", 50),
               Long("@IBank"),
               Long("@P"),
               Short("@F7"),
               Short("@F6"),
               Long("@UC"),
               Str("@Wydruk", 1),
               Str("@System", 1),
               Bool("Domyślny"),
               Bool("@ZbiorczeWyplaty"),
               Long("@ZbiorczeWyplatyPowyzej"),
               Bool("@CommonPrintOps"),
               Bool("@WypłatyBezAdresów"),
               Str("Nr klienta", 20),
               Long("Pierwszy"),
               Long("Wroku"),
               Long("Wmiesiacu"),
               Str("Uklad", 15),
               Bool("Aktywny"),
               Long("@IRejestru"),
               Long("@IKontaFK"),
               Bool("PozwolNaLuki"),
               Long("@IWaluta"),
               Str("Makieta", 80),
               Str("Swift", 15),
               Str("Prefix", 2),
               Bool("KontoMoznaZmieniac"),
               Short("KontoStatus"),
               Bool("DivideIntoUsers")},
              {Primary({"@IFirma", "@I"})});
}

// Row columns are added in three groups: 1 to 3 in the first list, 4 to 7 and 8 to 9 further down.
// The names must agree with the rf names and with the field lists in the report definitions'
// rules. ZestawTBeforeOpen skips a listed column the table lacks without a message, so a misspelt
// name could go unnoticed there.
CatalogueTable Reports() {
  std::vector<FieldDef> f = {AutoId(),
                             Str("@SourceTableName", 8),
                             StrReq("Nazwa", 60),
                             FmtMemo("Nagłówek", 240),
                             FmtMemo("Stopka", 240),
                             Str("Wiersz 1", 40),
                             Str("Wiersz 2", 40),
                             Str("Wiersz 3", 40),
                             Str("Z podziałem na 1", 40),
                             Str("Z podziałem na 2", 40),
                             Bool("Dane firmy"),
                             Str("Z podziałem na 3", 40),
                             StrReq("Grupowanie", 1),
                             Str("Uporządkowanie 1", 40),
                             Str("Uporządkowanie 2", 40),
                             Str("Uporządkowanie 3", 40),
                             Memo("SQL", 240),
                             Memo("Selekcja SQL", 240),
                             Memo("Dostępne kolumny", 240),
                             Memo("Aktywne kolumny", 240),
                             Memo("Warunek1", 240),
                             Memo("Warunek2", 240),
                             Memo("Warunek3", 240),
                             Str("OwnerTableName", 8),
                             Bool("Ramka"),
                             Str("OrientacjaPapieru", 7)};
  AddNumbered(f, "Wiersz ", 4, 7, FieldType::Alpha, 40);
  AddNumbered(f, "Desc", 1, 6, FieldType::Logical);
  for (const char *n : {"GF1Summary", "GF2Summary", "GF3Summary", "TotalSummary"})
    f.push_back(Bool(n));
  f.push_back(Memo("DefinicjeKolumn", 240));
  f.push_back(Bool("ForceNewPage"));
  AddNumbered(f, "Wiersz ", 8, 9, FieldType::Alpha, 40);
  // True, false and null all have a meaning here. Null makes a definition count for both VAT
  // values when CheckReportNameUnique compares names, and ZestawTNewRecord writes no default for
  // it.
  f.push_back(Bool("PlatnikVAT"));
  f.push_back(Str("Czcionka", 30));
  // ZestawTBeforePost keeps this value within 0 to 100, or null.
  f.push_back(Short("Rozmiar"));
  // The digit stands inside these names, so AddNumbered, which puts the number last, cannot make
  // them.
  for (const char *n : {"ZPodzialemNa1FN", "ZPodzialemNa2FN", "ZPodzialemNa3FN"})
    f.push_back(Str(n, 40));
  f.push_back(Bool("@ReadOnly"));
  AddNumbered(f, "@IKonto", 1, 9, FieldType::Long);
  // Three prefixes by eight numbers make 24 columns of size 8, from "Maska2N1" to "Maska1N8".
  for (const char *prefix : {"Maska2N", "Maska3N", "Maska1N"})
    AddNumbered(f, prefix, 1, 8, FieldType::Alpha, 8);
  f.push_back(Bool("PomijanieKont"));
  f.push_back(Bool("ZapytajODaty"));
  // The index over owner and name is not unique, because definitions for different VAT values may
  // share a name; CheckReportNameUnique enforces the finer rule before a post. EnsureReportIndex
  // adds the same index to stored tables without it, so the two definitions must change together.
  return Make(
      {"ZESTAW.DB", Common, IdSource::AutoInc, "ZESTAWIENIA"}, std::move(f),
      {Primary({"@I"}), Secondary(WithNoBreakSpace("Nazwa"), {"OwnerTableName", "Nazwa"}, false, true)});
}

// Dots and Polish letters belong to the stored column names, as in "Wew." and "Bezpośredni", so
// code that reads them has to spell them the same way. Office names may repeat.
CatalogueTable TaxOffices() {
  return Make({"URZSKARB.DB", Common, IdSource::AutoInc, "URZĘDY SKARBOWE"},
              {AutoId(),
               Long("@IBank"),
               Long("@P"),
               StrReq("Nazwa", 40),
               Long("@UC"),
               Short("@F7"),
               Short("@F6"),
               Str("Nazwa 1", 54),
               Str("Nazwa 2", 54),
               Str("Konto brutto Wn", 15),
               Str("CIT", 54),
               Str("VAT", 54),
               Str("PIT", 54),
               Str("INNE", 54),
               Str("DJB", 54),
               Short("Domyślny"),
               Str("Kierunkowy", 4),
               Memo("Bezpośredni", 27),
               Memo("Fax", 27),
               Memo("Centrala", 27),
               Memo("Wew.", 12),
               Str("Kod", 4)},
              {Primary({"@I"}), Secondary(U("Nazwa urzędu skarbowego"), {"Nazwa"}, false, true)});
}

// Assembled in three parts: the person's own data, the paired address columns, then the remaining
// fields, among them "@I". A key field may stand anywhere in the column list, since the primary
// index names its fields itself.
CatalogueTable Owners() {
  std::vector<FieldDef> f = {Long("@IFirma"),
                             StrReq("Nazwisko", 40),
                             Fd("Imię", FieldType::Alpha, 20, true),
                             Long("@P"),
                             Short("Rodzaj"),
                             Str("NIP", 20),
                             Str("PESEL", 20),
                             Short("Rodzaj dokumentu"),
                             Str("Seria i nr", 10),
                             Date("Data urodzenia"),
                             Bool("Ubezp. E."),
                             Bool("Ubezp. R."),
                             Bool("Ubezp. C."),
                             Bool("Ubezp. W."),
                             Bool("Ubezp. Z."),
                             Str("Organ wydający", 40),
                             Money("Podstawa E-R"),
                             Money("Podstawa C-W"),
                             Money("Podstawa Zdr"),
                             Bool("PStInd"),
                             Short("Prawo do emer-renty"),
                             Bool("Przekr. E-R"),
                             Short("RapInd"),
                             Short("@F7"),
                             Short("@F6"),
                             Long("@UC"),
                             Short("Grupa inwalidzka"),
                             Str("Imię ojca", 20),
                             Str("Imię matki", 20),
                             Short("Województwo"),
                             Str("Powiat", 25),
                             Str("Gmina", 25),
                             Str("Ulica", 30),
                             Str("Nr domu", 5),
                             Str("Nr lokalu_5", 5),
                             Str("Miejscowość", 30),
                             Str("Kod pocztowy", 6),
                             Str("Poczta", 30),
                             Str("Telefon", 20),
                             Str("Fax", 20),
                             Str("E-mail", 35),
                             Long("@IUrządSkarbowy"),
                             Str("Kod tytulu ubezpieczenia", 6),
                             Bool("Nazwa skr.na DRA"),
                             Bool("PIT5L"),
                             Bool("Kwota_wolna"),
                             Short("Ograniczenie_podatku"),
                             Short("Ilosc_skladek"),
                             Money("Skl_wypadk_proc"),
                             Stamp("@F7DataCzas"),
                             Stamp("@F6DataCzas"),
                             Str("Kod GUS gminy", 8),
                             Bool("Ryczalt kwartalnie"),
                             Str("Nazwa 1", 54),
                             Str("Nazwa 2", 54),
                             Str("Konto", 54),
                             Long("@IBank"),
                             Short("Plec"),
                             Bool("ZusDataZapl"),
                             Short("Ilosc_skladek_zdrow"),
                             Str("Drugie imię", 20),
                             Str("Miejsce urodzenia", 30),
                             Str("Obywatelstwo", 20),
                             Str("Nazwisko rodowe", 50)};
  // Residence ("Z ") and correspondence ("K ") address sets, pairwise as the record keeps them.
  const struct {
    const char *name;
    FieldType type;
    int size;
  } pairs[] = {{"Miejscowość", FieldType::Alpha, 30}, {"Gmina", FieldType::Alpha, 25},
               {"Powiat", FieldType::Alpha, 25},      {"Województwo", FieldType::Short, 0},
               {"Ulica", FieldType::Alpha, 30},       {"Nr domu", FieldType::Alpha, 5},
               {"Nr lokalu_5", FieldType::Alpha, 5},  {"Kod pocztowy", FieldType::Alpha, 6},
               {"Poczta", FieldType::Alpha, 30},      {"Telefon", FieldType::Alpha, 20},
               {"Fax", FieldType::Alpha, 20},         {"E-mail", FieldType::Alpha, 35}};
  // Each entry adds two neighbouring columns, so "Gmina" becomes "Z Gmina" and "K Gmina". The
  // twelve entries make 24 columns, and both addresses get the same types and sizes.
  for (const auto &p : pairs) {
    f.push_back(FieldDef{QStringLiteral("Z ") + U(p.name), p.type, p.size, false});
    f.push_back(FieldDef{QStringLiteral("K ") + U(p.name), p.type, p.size, false});
  }
  for (FieldDef d : {Short("@ZOps"), Short("@KOps"), Bool("Obnizone_podstawy_ERCW"), Date("Data"),
                     Date("Z Data"), Date("K Data"), Bool("PIT5K"), Long("@I"), Bool("PIT28K"),
                     Long("@IKraj"), Long("Z @IKraj"), Long("K @IKraj"),
                     // the older 3-character flat numbers, copied once into the "_5" columns
                     Str("Nr lokalu", 3), Str("K Nr lokalu", 3), Str("Z Nr lokalu", 3)})
    f.push_back(d);
  // Rows are keyed by firm and then by number; the number comes from the counter file, so "@I" is
  // a plain Long and not an AutoInc field.
  return Make({"Owners.DB", Common, IdSource::CounterFile, "WŁAŚCICIELE"}, std::move(f),
              {Primary({"@IFirma", "@I"})});
}

CatalogueTable Occupations() {
  return Make({"Zawod.DB", Common, IdSource::AutoInc, "ZAWODY"},
              {AutoId(), Str("Kod cyfrowy", 10), Str("Nazwa", 50), Long("@P"), Short("@F7"), Short("@F6"),
               Long("@UC")},
              {Primary({"@I"})});
}

// The two secondary indexes hold the same columns in opposite order: one finds a place by its name
// in whatever commune, the other lists the places of one commune by name. Neither refuses a
// repeated name.
CatalogueTable Places() {
  return Make({"MSC.DB", Common, IdSource::CounterFile, "MIEJSCOWOŚCI"},
              {Long("@I"), Long("IGMN"), Str("NMSC", 30)},
              {Primary({"@I"}), Secondary(U("Nazwa miejscowości"), {"NMSC", "IGMN"}, false, true),
               Secondary(U("Kod GUS gminy"), {"IGMN", "NMSC"}, false, true)});
}

// No id is given out for this table: "IGMN" comes with the data and is the number that rows of
// MSC.DB carry, as "IPOW" leads on to POW.DB. Changing a number here would cut a commune off from
// its places.
CatalogueTable Communes() {
  return Make({"GMN.DB", Common, IdSource::None, "GMINY"},
              {Long("IGMN"), Long("IPOW"), Str("NGMN", 30), Str("PFIX", 3), Str("SFIX", 20), Str("MIGM", 1)},
              {Primary({"IGMN"})});
}

// "IWOJ" leads from a district to its row in WOJ.DB. As in GMN.DB, the numbers are part of the
// data, hence IdSource::None.
CatalogueTable Districts() {
  return Make({"POW.DB", Common, IdSource::None, "POWIATY"},
              {Long("IPOW"), Long("IWOJ"), Str("NPOW", 30), Str("ZIGR", 1)}, {Primary({"IPOW"})});
}

// Top of the chain commune, district, voivodeship; post codes carry the same "IWOJ" number
// directly.
CatalogueTable Voivodeships() {
  return Make({"WOJ.DB", Common, IdSource::None, "WOJEWÓDZTWA"}, {Long("IWOJ"), Str("NWOJ", 30)},
              {Primary({"IWOJ"})});
}

CatalogueTable ZusBranches() {
  return Make({"ZUSY.DB", Common, IdSource::AutoInc, "ODDZIAŁY ZUS"},
              {AutoId(), Str("NAZWA", 30), Str("KOD", 4), Memo("PELNANAZWA", 90), Memo("ADRES", 60)},
              {Primary({"@I"}), Secondary(U("Nazwa oddziału"), {"NAZWA"}, false, true)});
}

// A firm can have several addresses: the key is the firm's number plus "@I" from the counter file.
CatalogueTable BusinessAddresses() {
  return Make({"ADRMPD.DB", Common, IdSource::CounterFile, "ADRESY MIEJSC PROWADZENIA DZIAŁALNOŚCI"},
              {Long("@IFirma"), Long("@I"), Short("Województwo"), Str("Powiat", 30), Str("Gmina", 30),
               Str("Ulica", 40), Str("Nr domu", 5), Str("Nr lokalu", 5), Str("Miejscowość", 25),
               Str("Kod pocztowy", 6), Str("Poczta", 30), Str("Telefon", 20), Str("Fax", 20), Bool("Aktywny"),
               Bool("Domyslny"), Str("Kod GUS Gminy", 8), Date("Wazny_od"), Str("Adres_nietypowy", 250),
               Long("@IKraj"),
               // older country name, read once by the upgrade into "@IKraj"
               Str("Kraj", 20)},
              {Primary({"@IFirma", "@I"})});
}

// One code can cover several places and one place can have several codes, so no index but the key
// is unique. The longer indexes sort by their first column and then by the next: "Województwo"
// gives the towns of one region in order, and the codes within each town.
CatalogueTable PostCodes() {
  return Make({"KOD.DB", Common, IdSource::AutoInc, "KODY POCZTOWE"},
              {AutoId(), Str("Kod", 6), Str("Miasto", 50), Long("IWOJ"), Long("IMSC")},
              {Primary({"@I"}), Secondary(U("Kod pocztowy"), {"Kod"}, false, true),
               Secondary(U("Miejscowość"), {"Miasto", "Kod"}, false, true),
               Secondary(U("Województwo"), {"IWOJ", "Miasto", "Kod"}, false, true)});
}

CatalogueTable Countries() {
  return Make({"KRAJ.DB", Common, IdSource::AutoInc, "KRAJE"}, {AutoId(), Str("Nazwa", 40), Str("Kod", 2)},
              {Primary({"@I"})});
}

CatalogueTable HighlightDefinitions() {
  return Make({"DEFPODSW.DB", Common, IdSource::AutoInc, "DEFINICJE_PODŚWIETLEŃ"},
              {AutoId(), Str("Nazwa", 40), Blob("@Memo"), Str("FormName", 20), Long("UserId")},
              {Primary({"@I"})});
}

CatalogueTable Currencies() {
  return Make({"WALUTY.DB", Common, IdSource::CounterFile, "WALUTY"},
              {Long("@I"), Short("NAZWA_NUM"), Long("@F7"), Long("@F6"), Stamp("@F7DataCzas"),
               Stamp("@F6DataCzas"), Long("@UC")},
              {Primary({"@I"})});
}

// The index sorts by currency and then by date, which suits looking up the rates of one currency
// for a period. It is not unique, so several rates of one currency for the same day are accepted.
CatalogueTable Rates() {
  return Make({"WALPOZ.DB", Common, IdSource::AutoInc, "KURSY WALUT"},
              {AutoId(), Long("@I_WALUTY"), Date("DATA"), Float("KURS"), Str("Tabela", 20), Long("@UC"),
               Long("@F7"), Long("@F6"), Stamp("@F6DataCzas"), Stamp("@F7DataCzas")},
              {Primary({"@I"}), Secondary(U("IWaluta_Data"), {"@I_WALUTY", "DATA"}, false, false)});
}

// The list starts with fields of mixed types, then a loop adds a long run of logical flags. The
// short names are the stored column names and have to stay as they are.
CatalogueTable Groups() {
  std::vector<FieldDef> f = {Long("@I"),       Long("@UC"),      Bool("DFN"),         Bool("NAD"),
                             Short("KAD"),     Short("PLA"),     StrReq("NAZWA", 30), Bool("GO_PR"),
                             Long("GO_PR_OD"), Long("GO_PR_DO"), Bool("GO_LS"),       Long("GO_LS_OD"),
                             Long("GO_LS_DO")};
  for (const char *n :
       {"GO_PZ",    "GO_FI",   "GO_KSIEGA", "GO_SRODKI", "GO_WYPOSAZ", "GO_SAM",  "GO_DW",   "GO_KO",
        "GO_OWNER", "DP_DP",   "DP_AD",     "DP_RB",     "DP_CR",      "DP_WY",   "DP_OB",   "DP_BL",
        "DP_KB",    "DP_NP",   "DP_UB",     "DP_SP",     "DP_HZ",      "ZA_US",   "ZA_RZ",   "ZA_AZ",
        "ZA_AZUM",  "ZA_AZST", "ZA_AZDN",   "ZA_AZPO",   "ZA_AZZU",    "ZA_AZPZ", "ZA_AZIN", "RP_BO",
        "RP_UP",    "RP_UZ",   "RP_UD",     "RP_UO",     "RP_RK",      "RP_MK",   "RP_KU",   "RP_KZ",
        "RP_NB",    "RP_EK",   "RP_EP",     "RP_EA",     "RP_RE",      "BI_DZ",   "BI_KA",   "BI_RE",
        "BI_RO",    "BI_ZL",   "BI_US",     "BI_BA",     "BI_OP",      "BI_ZA",   "ZS_KW",   "ZS_ZA",
        "ZS_KA",    "ZS_LP",   "ZS_RP",     "ZS_ZS",     "ZS_ZB",      "ZS_PP",   "ZS_ZK",   "ZS_RZ",
        "ZS_MP",    "ZS_ZL",   "ZS_IZ",     "ZS_KP",     "ZS_KU",      "ZS_KZ",   "ZS_PO",   "ZS_OK",
        "DF_DE",    "DF_ZK",   "DF_RP",     "NA_PS",     "NA_PZ",      "NA_PN",   "NA_MD",   "NA_AR",
        "NA_EI",    "NA_NA",   "NA_GU"})
    f.push_back(Bool(n));
  // this program's own columns of the shared group structure
  f.push_back(Short("PRZELEWY"));
  f.push_back(Bool("GO_BA"));
  f.push_back(Bool("GO_US"));
  f.push_back(Bool("Zamykanie"));
  f.push_back(Short("CloseDateAutoInc"));
  // Group names are unique without regard to case, while "@I" from the counter file is the key.
  return Make({"RIGHTS.DB", Common, IdSource::CounterFile, "GRUPY UŻYTKOWNIKÓW"}, std::move(f),
              {Primary({"@I"}), Secondary(U("Nazwa grupy"), {"NAZWA"}, true, true)});
}

// The key is the pair "@I_WZOR" and "TABLENAME", so there is at most one row for each pair. The
// AutoInc "@I" is an ordinary column here and no part of the key.
CatalogueTable TableRights() {
  return Make({"TBRIGHTS.DB", Common, IdSource::AutoInc, "PRAWA DOSTĘPU DO TABEL"},
              {AutoId(), Long("@I_WZOR"), Str("TABLENAME", 50), Bool("F6"), Bool("F7"), Bool("F8"),
               Bool("F6A"), Bool("F8A"), Str("FILTR", 255), Short("F"), Short("FF")},
              {Primary({"@I_WZOR", "TABLENAME"})});
}

// The control codes of dot-matrix printers in text mode, one named row per printer family.
CatalogueTable PinDrivers() {
  // The name index is unique but compares exactly, so two drivers may have names that differ only
  // in letter case.
  return Make({"PINDRIV.DB", Common, IdSource::AutoInc, "STEROWNIKI DRUKAREK TXT"},
              {AutoId(), Long("@F7"), Long("@F6"), Stamp("@F7DataCzas"), Stamp("@F6DataCzas"),
               Str("Nazwa", 40), Str("Inicjalizacja", 50), Str("LineSpacing", 50), Long("Wysokosc"),
               Str("Pica", 50), Str("Elite", 20), Str("CondenseON", 20), Str("CondenseOFF", 20),
               Str("BoldON", 20), Str("BoldOFF", 20), Str("SzerokiON", 20), Str("SzerokiOFF", 20)},
              {Primary({"@I"}), Secondary(U("Nazwa"), {"Nazwa"}, true, false)});
}

// Columns are named through the constants of transfer_fields.h, which ties the table to the code
// that uses them. Changing a constant renames the column only in tables created later;
// CreateMissingTables does not touch a table that exists.
CatalogueTable Transfers() {
  return Make({"NPrzelew.DB", Firm, IdSource::AutoInc, "PRZELEWY"},
              {AutoId(),
               Fd(tf::Owner, FieldType::Long),
               Fd(tf::ModifiedBy, FieldType::Long),
               Fd(tf::Lk, FieldType::Alpha, 2),
               Fd(tf::BankNo, FieldType::Alpha, 8),
               Fd(tf::WP, FieldType::Alpha, 1),
               Fd(tf::Currency, FieldType::Alpha, 3),
               Fd(tf::Amount, FieldType::Money),
               Fd(tf::PayerAccount, FieldType::Alpha, 52),
               Fd(tf::Zus, FieldType::Logical),
               Fd(tf::PayeeName1, FieldType::Alpha, 54),
               Fd(tf::PayeeName2, FieldType::Alpha, 54),
               Fd(tf::PayerName1, FieldType::Alpha, 54),
               Fd(tf::PayerName2, FieldType::Alpha, 54),
               Fd(tf::Title1, FieldType::Alpha, 54),
               Fd(tf::Date, FieldType::Date),
               Fd(tf::Title2, FieldType::Alpha, 54),
               Fd(tf::ZusCode, FieldType::Alpha, 2),
               Fd(tf::SupplementaryIdType, FieldType::Alpha, 1),
               Fd(tf::PaymentType, FieldType::Alpha, 1),
               Fd(tf::ZLk, FieldType::Alpha, 2),
               Fd(tf::PayerNip, FieldType::Alpha, 10),
               Fd(tf::SupplementaryId, FieldType::Alpha, 14),
               Fd(tf::Declaration, FieldType::Alpha, 6),
               Fd(tf::DeclarationNo, FieldType::Alpha, 2),
               Fd(tf::Exported, FieldType::Logical),
               Fd(tf::PayeeAccount, FieldType::Alpha, 44),
               Fd(tf::PayeeId, FieldType::Long),
               Fd(tf::PayerId, FieldType::Long),
               Fd(tf::IsContractor, FieldType::Logical),
               Fd(tf::Kind, FieldType::Short),
               Fd(tf::Year, FieldType::Long),
               Fd(tf::PeriodType, FieldType::Alpha, 1),
               Fd(tf::PeriodNo, FieldType::Alpha, 4),
               Fd(tf::IdType, FieldType::Alpha, 1),
               Fd(tf::AccountKind, FieldType::Short)},
              {Primary({"@I"}), Secondary(U("Wg daty"), {tf::Date}, false, false)});
}

// The "Owner" index groups the entries by "@Owner"; it allows repeats, so one owner value can have
// many entries.
CatalogueTable Titles() {
  return Make({"Tresc.DB", Firm, IdSource::AutoInc, "BIBLIOTEKA"},
              {AutoId(), Long("@P"), Str("Nazwa", 255), Short("@Owner"), Memo("Opis", 200)},
              {Primary({"@I"}), Secondary(U("Owner"), {"@Owner"}, false, false)});
}

// "@I" is marked required, so a row must have received its number from the counter file before it
// is stored.
CatalogueTable Contractors() {
  return Make({"KONTRAH.DB", Firm, IdSource::CounterFile, "KONTRAHENCI"},
              {Fd("@I", FieldType::Long, 0, true), Long("@P"), Str("@Nr", 10), StrReq("Skrot", 30),
               Memo("Dane", 200), Str("Tel1", 20), Str("Tel2", 20), Str("Tel3", 20), Str("Tel4", 20),
               Str("Osoba", 40), Bool("PlatnikVat"), Str("Nip", 20), Str("@UpowaznienieVat", 40), Long("@IB"),
               Str("BankKonto", 50), Memo("Uwagi"), Money("LimitKredytu"), Float("Rabat"), Short("Termin"),
               Str("Cecha1", 20), Str("Cecha2", 20), Long("@IForma"), Memo("Dane do korespondencji"),
               Str("E-mail", 50), Str("Www", 50), Str("Nazwa 1", 54), Str("Nazwa 2", 54),
               Str("Konto brutto Wn", 15), Str("Konto netto Ma", 15), Str("@O3", 40), Str("@O4", 40),
               Str("@O6", 40), Short("Kraj"), Long("@F6"), Long("@F7"), Stamp("@F6DataCzas"),
               Stamp("@F7DataCzas"), Str("Nip1", 20), Short("Wojewodztwo"), Str("KodPocztowy", 6),
               Long("@IWaluta"), Str("Forma", 20), Str("BankPrefix", 2), Str("BankSwift", 15),
               Str("KontoZakupow", 15), Str("KontoDostawcy", 15), Long("@IGrupa"), Long("@ILanguage"),
               // columns outside the module's field list: the EU flags set by SQL and the
               // kinds the converter writes
               Bool("UE"), Bool("INNY"), Bool("Staly"), Bool("Odbiorca"), Bool("Dostawca")},
              // The register's name orders, in Polish letter order without regard to case; not
              // unique, so that rows an older version let through never stop the index.
              {Primary({"@I"}), Secondary(U("Skrót nazwy"), {"Skrot"}, false, true),
               Secondary(U("Nazwa kontrahenta"), {"Nazwa 1", "Nazwa 2"}, false, true)});
}

CatalogueTable Notes() {
  return Make({"UWAGI.DB", Firm, IdSource::AutoInc, "UWAGI"}, {AutoId(), Str("Nazwa", 240), Memo("Uwaga")},
              {Primary({"@I"}), Secondary(U("NazwaIdx"), {"Nazwa"}, false, true)});
}

// The index begins with "@IKontr" to bring together one contractor's addresses, in the order of
// their ids. Its unique flag does not refuse a row by itself, since "@I" is already unique as the
// key.
CatalogueTable ContractorAddresses() {
  return Make({"KONTRADR.DB", Firm, IdSource::AutoInc, "ADRESY KONTRAHENTÓW"},
              {AutoId(), Long("@P"), Long("@F6"), Long("@F7"), Stamp("@F6DataCzas"), Stamp("@F7DataCzas"),
               Long("@UC"), Long("@IKontr"), Memo("Dane", 200), Stamp("DataOd"), Stamp("DataDo")},
              {Primary({"@I"}), Secondary(WithNoBreakSpace("IKontr"), {"@IKontr", "@I"}, true, false)});
}

// Group names are compared exactly here: "Hurt" and "hurt" are two groups, while a second "Hurt"
// is refused.
CatalogueTable ContractorGroups() {
  return Make({"GRKONTR.DB", Firm, IdSource::AutoInc, "GRUPY KONTRAHENTÓW"},
              {AutoId(), Long("@UC"), StrReq("Nazwa", 50)},
              {Primary({"@I"}), Secondary(WithNoBreakSpace("Nazwa"), {"Nazwa"}, true, false)});
}

// The selection dialog's conditions, one row per offered field and user. The field name is wider
// than a label: a longer name cut short would no longer find its field.
CatalogueTable SelectionConditions() {
  // The index begins with "@IUser", so one user's conditions can be read in id order without going
  // through the others.
  return Make({"Query.db", Firm, IdSource::AutoInc, "WARUNKI SELEKCJI"},
              {AutoId(), Long("@IUser"), Str("FieldName", 60), Str("Pole", 25), Str("Warunek", 25),
               Str("Wartosc", 250)},
              {Primary({"@I"}), Secondary(U("IUser"), {"@IUser", "@I"}, false, false)});
}

// A table function that is not listed here has no effect: the lookups and the creation of tables
// work from this list. Its order is the order in which CreateMissingTables creates tables and
// reports their names.
std::vector<CatalogueTable> BuildCatalogue() {
  return {Users(),
          Firms(),
          Banks(),
          BankAccounts(),
          Reports(),
          TaxOffices(),
          Owners(),
          Occupations(),
          Places(),
          Communes(),
          Districts(),
          ZusBranches(),
          BusinessAddresses(),
          Voivodeships(),
          PostCodes(),
          Countries(),
          HighlightDefinitions(),
          Currencies(),
          Rates(),
          Groups(),
          TableRights(),
          PinDrivers(),
          Transfers(),
          Titles(),
          Contractors(),
          Notes(),
          ContractorAddresses(),
          ContractorGroups(),
          SelectionConditions()};
}

// Tables of later versions, made where missing when first opened: highlight definitions, the
// post-code and country dictionaries, the dot-matrix drivers, contractors' address history and
// groups, selection conditions.
std::vector<CatalogueTable> WithLaterTablesMarked(std::vector<CatalogueTable> all) {
  // Tables are matched by name, and a name that matches nothing is passed over in silence, so a
  // table renamed above has to be renamed here as well. The mark takes a table out of
  // TablesEveryFolderHolds but not out of CreateMissingTables.
  for (const char *name :
       {"DEFPODSW.DB", "KOD.DB", "KRAJ.DB", "PINDRIV.DB", "KONTRADR.DB", "GRKONTR.DB", "Query.db"})
    for (CatalogueTable &t : all)
      if (SameNamePolish(t.def.name, U(name)))
        t.madeWhenMissing = true;
  return all;
}

} // namespace

// Built on the first call and kept until the program ends; the language runs this initialisation
// once even if two threads make the first call together. The vector is const, so pointers to its
// elements stay valid.
const std::vector<CatalogueTable> &SchemaCatalogue() {
  static const std::vector<CatalogueTable> catalogue = WithLaterTablesMarked(BuildCatalogue());
  return catalogue;
}

// Returns null for a name that is not in the catalogue, so callers must test it. The pointer
// belongs to the catalogue and must not be deleted.
const CatalogueTable *FindCatalogueTable(const QString &name) {
  for (const auto &t : SchemaCatalogue())
    if (SameNamePolish(t.def.name, name))
      return &t;
  return nullptr;
}

// The pointers aim into the static catalogue, not at copies, and keep its order. A folder kind
// without tables gives an empty vector.
std::vector<const CatalogueTable *> CatalogueTablesIn(TableFolder folder) {
  std::vector<const CatalogueTable *> out;
  for (const auto &t : SchemaCatalogue())
    if (t.folder == folder)
      out.push_back(&t);
  return out;
}

// Leaves out the tables marked madeWhenMissing: a folder from an earlier version may lack them,
// and they are made when first opened, so their absence does not make the folder incomplete.
QStringList TablesEveryFolderHolds(TableFolder folder) {
  QStringList names;
  for (const CatalogueTable *t : CatalogueTablesIn(folder))
    if (!t->madeWhenMissing)
      names << t->def.name;
  return names;
}

// The tables are created in one transaction: if one creation throws, the commit is not reached and
// no names are returned. The result lists only what this call created, so a second call on the
// same database returns an empty list.
QStringList CreateMissingTables(Database &db, TableFolder folder) {
  QStringList made;
  Database::Transaction tx(db);
  for (const CatalogueTable *t : CatalogueTablesIn(folder)) {
    // A table is judged by its name alone. One that exists with fewer columns or without an index
    // is left as it is.
    if (db.tableExists(t->def.name))
      continue;
    db.createTable(t->def);
    made << t->def.name;
  }
  tx.commit();
  return made;
}

} // namespace dz
