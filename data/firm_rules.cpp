/*
 * Puts the rules of the firm register on the firms table: texts of coded fields, defaults, checks
 * while a row is edited, upgrades on opening, and the emptying or deletion of a firm. Install
 * attaches handlers, so control arrives through table events rather than direct calls. Opening
 * adds missing columns and then runs one-time SQL updates that need them; an insert carries its
 * number from BeforeInsert to NewRecord in nextId_. A delete passes through BeforeDelete,
 * WithinDelete and AfterDelete in that order, with pendingDelete_ holding the firm number, its
 * folder and the row lock between them. Flags such as upgrading_ and the two kind-change flags
 * stop handlers from answering changes they cause themselves.
 */
#include "data/firm_rules.h"

#include "data/data_module.h"
#include "data/database_folder.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

QStringList Texts(std::initializer_list<const char *> texts) {
  QStringList out;
  for (const char *t : texts)
    out << U(t);
  return out;
}

// Null and the empty string both count as blank. A value of spaces alone counts as filled, so the
// copying rules that use this leave it in place.
bool IsBlank(const Field &f) {
  return f.isNull() || f.asString().isEmpty();
}

Field &F(Dataset &ds, const char *name) {
  return ds.fieldByName(U(name));
}

// No is the preselected button, and whatever answer is not Yes counts as a refusal, so closing the
// question or pressing Enter by habit destroys nothing.
bool Ask(const QString &question) {
  return ConfirmMsg(question, MbYesNo | MbDefButton2) == IdYes;
}

// A name for a folder put aside below the same parent, that nothing holds yet.
QString AsidePath(const QString &folder, const char *purpose) {
  // The name is the folder's own path with a suffix, such as DANE.3.zerowanie- and some letters.
  // Staying beside the folder lets the later step be a plain rename instead of a copy between
  // volumes.
  for (;;) {
    const QString candidate = folder + QLatin1Char('.') + U(purpose) + QLatin1Char('-') + RandomLetters();
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
}

// QDir::rename reports failure only by its result; turning it into an Error lets EmptyFirmFolder
// and RemoveFirmFolder stop before they touch any data.
void RenameFolder(const QString &from, const QString &to) {
  if (!QDir().rename(from, to))
    throw Error(
        QStringLiteral("Nie można zmienić nazwy katalogu %1 na %2").arg(NativePath(from), NativePath(to)),
        QStringLiteral("katalog jest w użyciu lub brak uprawnień"));
}

// Removes the folder with all it holds; the folder must lie below the root.
void RemoveTree(const QString &folder, const QString &root) {
  // A missing folder counts as already removed, so the undo path in EmptyFirmFolder can call this
  // without knowing whether the new folder was ever made.
  if (!QFileInfo(folder).isDir())
    return;
  DeleteDirTree(folder, root);
  // The rmdir takes away the folder itself. It refuses a directory that still holds something, so
  // a leftover entry surfaces as an error instead of passing unnoticed.
  if (::rmdir(QFile::encodeName(folder).constData()) != 0)
    throw Error(QStringLiteral("Nie można usunąć katalogu %1").arg(NativePath(folder)));
}

} // namespace

// ------------------------------------------------------------------------ code fields

const QStringList &VoivodeshipNames() {
  // The position in this list is the number stored in the firm row: 0 is dolnośląskie and 15 is
  // zachodnio-pomorskie. Moving or inserting a name would change what existing rows mean.
  static const QStringList names =
      Texts({"dolnośląskie", "kujawsko-pomorskie", "lubelskie", "lubuskie", "łódzkie", "małopolskie",
             "mazowieckie", "opolskie", "podkarpackie", "podlaskie", "pomorskie", "śląskie", "świętokrzyskie",
             "warmińsko-mazurskie", "wielkopolskie", "zachodnio-pomorskie"});
  return names;
}

// Each entry ties one or more column names to texts whose position is the stored integer. The
// vector is built on the first call and not changed afterwards, so the pointers FindFirmCodeList
// hands out stay valid for the rest of the run.
const std::vector<FirmCodeList> &FirmCodeLists() {
  static const std::vector<FirmCodeList> lists = [] {
    std::vector<FirmCodeList> l;
    auto add = [&l](QStringList fields, QStringList texts) {
      // The highest valid code is taken before the texts are moved into the entry, since a
      // moved-from list can no longer be counted on for its size. CZ, with five texts, gets 4.
      const int highest = static_cast<int>(texts.size()) - 1;
      l.push_back({std::move(fields), std::move(texts), highest});
    };
    add(Texts({"Województwo", "B Województwo"}), VoivodeshipNames());
    // The handlers in InstallFields compare against these positions as plain numbers: 0 is a
    // natural person, 2 a legal person and 3 a budget unit. Reordering the texts would silently
    // change those rules.
    add(Texts({"RodzajPodatnika"}),
        Texts({"osoba fizyczna", "spółka cywilna/jawna", "osoba prawna", "jednostka budżetowa"}));
    // Codes 0 to 3 are named here; 4 is also stored, by the taxpayer kind handler, and
    // FirmCodeText gives it an empty text. A fifth text added here would collide with that value.
    add(Texts({"Ksiegowosc"}), Texts({"księga przychodów i rozchodów", "ewidencja przychodów - ryczałt",
                                      "najem lub dzierżawa", "najem lub dzierżawa - ryczałt"}));
    add(Texts({"Rodzaj jednostki"}), Texts({"inna jednostka", "szkoła", "służba zdrowia"}));
    // The position equals the branch number, with 0 for none, so 7 shows 07R MAZOWIECKI. The last
    // position, 17, is a valid code with an empty text.
    add(Texts({"Oddzial NFZ"}),
        Texts({"Brak", "01R DOLNOŚLĄSKI", "02R KUJAWSKO-POMORSKI", "03R LUBELSKI", "04R LUBUSKI",
               "05R ŁÓDZKI", "06R MAŁOPOLSKI", "07R MAZOWIECKI", "08R OPOLSKI", "09R PODKARPACKI",
               "10R PODLASKI", "11R POMORSKI", "12R ŚLĄSKI", "13R ŚWIĘTOKRZYSKI", "14R WARMIŃSKO-MAZURSKI",
               "15R WIELKOPOLSKI", "16R ZACHODNIO-POMORSKI", ""}));
    // The order is not numeric, so code and rate must not be confused: code 3 shows "3", code 4
    // shows "5" and code 10 shows "23". New firms start with code 10 in both fields.
    add(Texts({"VS", "VZ"}), Texts({"np", "zw", "0", "3", "5", "7", "22", "6", "4", "8", "23"}));
    add(Texts({"CZ"}), Texts({"bo", "so", "sm", "bp", "bl"}));
    add(Texts({"B Dokumentacja"}), Texts({"we własnym zakresie", "w biurze rachunkowym"}));
    add(Texts({"@ImportDok"}), Texts({"ZENTOR - ZTfaktury", "ZENTOR - Glimor Faktury, Glimor Sprzedaż (DOS)",
                                      "INSERT - Subiekt", "KAMSOFT - Apteka"}));
    add(Texts({"srSchKP1", "srSchMP1"}), Texts({"-", "G", "L"}));
    add(Texts({"srSchKP2", "srSchMP2"}), Texts({"-", "S"}));
    add(Texts({"Algorytm"}), Texts({"FIFO", "LIFO"}));
    add(Texts({"PrecyzjaIle"}), Texts({"0", "1", "2", "3", "4"}));
    add(Texts({"Marza"}), Texts({"na \"sto\"", "w \"stu\""}));
    add(Texts({"RzisType"}), Texts({"porównawczy", "kalkulacyjny"}));
    add(Texts({"ImportIdent"}), Texts({"NIP", "NIP, Skrót", "Skrót, NIP", "Skrót"}));
    // The indexes are stored, so forms added later stand at the end whatever their ordinal.
    add(Texts({"SzFormaPrawna"}),
        Texts({"1. organy władzy, administracji rządowej (kod 01)",
               "2. organy kontroli państwowej i ochrona prawa (kod 02)",
               "3. wspólnoty samorządowe (kod 03)",
               "4. sądy i trybunały (kod 06)",
               "5. Skarb Państwa (kod 09)",
               "6. spółki jawne (kod 18)",
               "7. spółki partnerskie (kod 15)",
               "8. spółki komandytowe (kod 20)",
               "9. spółki komandytowo-akcyjne (kod 21)",
               "10. spółki z ograniczoną odpowiedzialnością (kod 17)",
               "11. spółki akcyjne (kod 16)",
               "12. europejskie zgrupowania interesów gospodarczych (kod 14)",
               "13. spółki europejskie (kod 22)",
               "14. spółki cywilne prowadzące działalność w oparciu o umowę zawartą na podstawie Kodeksu "
               "cywilnego (kod 19)",
               "15. spółki przewidziane w przepisach innych ustaw niż Kodeks spółek handlowych i Kodeks "
               "cywilny "
               "lub formy prawne, do których stosuje się przepisy o spółkach (kod 23)",
               "16. towarzystwa ubezpieczeń wzajemnych (kod 26)",
               "17. przedsiębiorstwa państwowe (kod 24)",
               "18. państwowe jednostki organizacyjne (kod 28)",
               "19. gminne samorządowe jednostki organizacyjne (kod 29)",
               "20. powiatowe samorządowe jednostki organizacyjne (kod 30)",
               "21. wojewódzkie samorządowe jednostki organizacyjne (kod 31)",
               "25. spółdzielnie (kod 40)",
               "26. spółdzielnie europejskie (kod 42)",
               "27. uczelnie (kod 44)",
               "28. samodzielne publiczne zakłady opieki zdrowotnej (kod 46)",
               "29. fundacje (kod 48)",
               "30. fundusze (kod 49)",
               "31. Kościół Katolicki (kod 50)",
               "32. inne kościoły lub związki wyznaniowe (kod 51)",
               "34. stowarzyszenia (kod 55)",
               "35. organizacje społeczne oddzielnie nie wymienione (kod 60)",
               "36. partie polityczne (kod 70)",
               "37. związki zawodowe (kod 72)",
               "38. organizacje pracodawców (kod 73)",
               "39. samorząd gospodarczy i zawodowy (kod 76)",
               "40. oddziały przedsiębiorców zagranicznych (kod 79)",
               "41. przedstawicielstwa zagraniczne (kod 80)",
               "42. wspólnoty mieszkaniowe (kod 85)",
               "43. związki grup producentów rolnych (kod 90)",
               "44. bez szczególnej formy prawnej (kod 99)",
               "33. europejskie ugrupowanie współpracy terytorialnej (kod 53)",
               "22. instytucje gospodarki budżetowej (kod 32)",
               "23. towarzystwa reasekuracji wzajemnej (kod 34)",
               "24. główne oddziały zagranicznych zakładów reasekuracji wzajemnej (kod 35)"}));
    return l;
  }();
  return lists;
}

// Column names are matched without regard to case. Null means the column is not a coded one, which
// both conversion functions below turn into an empty result.
const FirmCodeList *FindFirmCodeList(const QString &fieldName) {
  for (const FirmCodeList &l : FirmCodeLists())
    for (const QString &f : l.fields)
      if (f.compare(fieldName, Qt::CaseInsensitive) == 0)
        return &l;
  return nullptr;
}

// A column without a list yields an empty text, as does Ksiegowosc 4, which is handled before the
// lookup because it lies above that list's highest code of 3. Other values are converted with the
// list's own bound.
QString FirmCodeText(const QString &fieldName, const QVariant &value) {
  const FirmCodeList *list = FindFirmCodeList(fieldName);
  if (!list)
    return QString();
  // Full books have a code of their own that no list of this program names.
  if (fieldName.compare(QLatin1String("Ksiegowosc"), Qt::CaseInsensitive) == 0 && !value.isNull() &&
      value.toInt() == 4)
    return QString();
  return FieldToEnumText(value, list->texts, list->highest);
}

// An empty result means that the column has no list or the text gave no code. The setters
// installed in InstallFields then leave the stored value as it was, so a mistyped text does not
// wipe it.
std::optional<int> FirmCodeFromText(const QString &fieldName, const QString &text) {
  const FirmCodeList *list = FindFirmCodeList(fieldName);
  if (!list)
    return std::nullopt;
  return EnumTextToField(text, list->texts, list->highest);
}

// ------------------------------------------------------------------------ structure and defaults

const std::vector<FirmColumnUpgrade> &FirmColumnUpgrades() {
  // BeforeOpen hands these entries one by one to the addMissingColumn hook. ImportIdent and
  // EMailInfoPodat carry a null as their last item; RunOneTimeUpgrades later fills rows where
  // those columns are null, so it has to run after the columns exist.
  static const std::vector<FirmColumnUpgrade> upgrades = {
      {QStringLiteral("KursCen"), 5, 0, false},
      {QStringLiteral("srMPK"), 5, 0, false},
      {QStringLiteral("srWNIP"), 1, 30, QVariant()},
      {QStringLiteral("srONW"), 1, 30, QVariant()},
      {QStringLiteral("CenyDedykowane"), 5, 0, false},
      {QStringLiteral("RzisType"), 2, 0, 0},
      {QStringLiteral("Vat7D"), 5, 0, false},
      {QStringLiteral("ImportIdent"), 2, 0, QVariant()},
      {QStringLiteral("BORazWRoku"), 5, 0, QVariant()},
      {QStringLiteral("KontraktGlobal"), 5, 0, false},
      {QStringLiteral("SzFormaPrawna"), 2, 0, QVariant()},
      {QStringLiteral("UEMiesieczny"), 5, 0, false},
      {QStringLiteral("MinOdsetki"), 7, 0, QVariant::fromValue<qint64>(10 * 10000)},
      {QStringLiteral("Zaliczki"), 5, 0, false},
      {QStringLiteral("EMailInfoPodat"), 1, 60, QVariant()},
      {QStringLiteral("eFaktury"), 5, 0, false},
  };
  return upgrades;
}

// NewRecord applies these pairs in list order and skips names the table does not have, so a
// default may be listed for a column that an older file lacks. If a name were listed twice, the
// later value would win.
const std::vector<std::pair<QString, QVariant>> &FirmNewRecordDefaults() {
  static const std::vector<std::pair<QString, QVariant>> defaults = [] {
    std::vector<std::pair<QString, QVariant>> d;
    d.emplace_back(QStringLiteral("@InUse"), false);
    for (const char *n : {"EnableVat",
                          "MagazynWlaczony",
                          "MagazynMM",
                          "PrzelewyWlaczone",
                          "SprzedazWlaczona",
                          "RozrachunkiWlaczone",
                          "RestrykcjeWlaczone",
                          "NaleznosciWlaczone",
                          "Vat7",
                          "Transakcje zagraniczne",
                          "Waluty",
                          "CenyWalutowe",
                          "@STAutoNrEwid",
                          "@WYPAutoNrEwid",
                          "OdpisWMiesiacuLikwidacji",
                          "OddzielnaAmortyzacja",
                          "WzorceWlaczone",
                          "PominWeekendy",
                          "KasaWlaczona",
                          "WindykacjaWlaczona"})
      d.emplace_back(U(n), true);
    for (const char *n : {"IndeksyAsortymentowe",
                          "NrSeryjne",
                          "Kontrakty",
                          "MagazynTransport",
                          "MagazynZyskT",
                          "CitK",
                          "Taxi",
                          "FakturaRR",
                          "CenyDedykowane",
                          "UEMiesieczny",
                          "Zaliczki",
                          "VAT7K",
                          "VAT7D",
                          "LpMonthly",
                          "Metoda kasowa",
                          "@STNrInGrupa",
                          "@WYPNrInGrupa",
                          "@STWYPSkipGaps",
                          "@USFullName",
                          "UprWypZas",
                          "ZPCHR",
                          "Ponizej25Etatow",
                          "NieNalFGSP",
                          "Nadg100",
                          "KontrGlobal",
                          "ZdarzGlobal",
                          "KasaGodziny",
                          "srMPK",
                          "srPMPK",
                          "BORazWRoku",
                          "KontraktGlobal"})
      d.emplace_back(U(n), false);
    // For coded columns these are positions in the lists of FirmCodeLists, not the values shown:
    // VS 10 reads "23" and CZ 1 reads "so". A change in the order of a list has to be carried over
    // here.
    const std::pair<const char *, int> numbers[] = {{"PrecyzjaIle", 0},
                                                    {"Algorytm", 0},
                                                    {"Marza", 0},
                                                    {"NrSeryjneSzerokosc", 80},
                                                    {"FirstPoz", 1},
                                                    {"Ksiegowosc", 0},
                                                    {"VS", 10},
                                                    {"VZ", 10},
                                                    {"CZ", 1},
                                                    {"Pierwszy wpis", 1},
                                                    {"Pierwsza strona", 1},
                                                    {"WMiesiacu", 1},
                                                    {"RodzajPodatnika", 0},
                                                    {"B Dokumentacja", 0},
                                                    {"@ImportDok", 0},
                                                    {"ImportIdent", 0},
                                                    {"Rodzaj jednostki", 0},
                                                    {"srSchKP1", 0},
                                                    {"srSchKP2", 0},
                                                    {"srSchMP1", 0},
                                                    {"srSchMP2", 0}};
    for (const auto &[n, v] : numbers)
      d.emplace_back(U(n), v);
    d.emplace_back(QStringLiteral("NrSeryjneNazwa"), QStringLiteral("Nr seryjny"));
    // The amount is an integer scaled by 10000, so 1.93 becomes 19300. The MinOdsetki entry in
    // FirmColumnUpgrades uses the same scale, where 10 becomes 100000.
    d.emplace_back(QStringLiteral("Skladka wypadkowa"), QVariant::fromValue<qint64>(19300)); // 1,93
    return d;
  }();
  return defaults;
}

// The first name of a pair is the column read from a firm's own row, the second the column written
// in the rows of firms that name it in "@BIFirma". CopyIdentityToOffices walks this list once to
// read and once per target to write, matching values by position.
const std::vector<std::pair<QString, QString>> &FirmOfficeFieldPairs() {
  static const std::vector<std::pair<QString, QString>> pairs = [] {
    // These three do not follow the plain prefix pattern: the full tax name fills "B Nazwa", and
    // the prefix of the country goes behind the "@". The names in the loop below just gain "B ",
    // so Ulica becomes "B Ulica".
    std::vector<std::pair<QString, QString>> p = {
        {QStringLiteral("NazwaPelnaPIT"), QStringLiteral("B Nazwa")},
        {QStringLiteral("NIP"), QStringLiteral("B NIP")},
        {QStringLiteral("@IKraj"), QStringLiteral("@IBKraj")}};
    for (const char *n :
         {"Województwo", "Gmina", "Kod GUS gminy", "Powiat", "Miejscowosc", "Ulica", "Nr domu", "Nr lokalu",
          "Kod pocztowy", "Poczta", "Telefon", "Telex", "Fax", "Email"})
      p.emplace_back(U(n), QStringLiteral("B ") + U(n));
    return p;
  }();
  return pairs;
}

// ------------------------------------------------------------------------ messages

// ---- the default firm and the firm as a sender

bool IsDefaultFirmText(const QString &fieldName, const QString &value) {
  // The texts of the seed's default firm (data/seed/BIN/default_firm.txt).
  static const std::vector<std::pair<QString, QString>> texts = {
      {QStringLiteral("Nazwa"), U("Nazwa Twojej Firmy")},
      {QStringLiteral("Nazwa 1"), U("Pełna nazwa i adres")},
      {QStringLiteral("Nazwa 2"), U("Twojej Firmy")},
      {QStringLiteral("NazwaPelna"), U("Pełna nazwa Twojej Firmy: nazwa, adres, telefon ...")},
      {QStringLiteral("NIP"), U("Twój NIP")},
      {QStringLiteral("Regon"), U("Twój REGON")},
      {QStringLiteral("Miejscowosc"), U("Twoja Miejscowość")},
  };
  // Blanks around the value are ignored, but the rest must match to the letter, so a firm that
  // altered one character counts as filled in. A column outside the table is never a default text,
  // and a change to the seed's texts has to be repeated here.
  const QString trimmed = value.trimmed();
  for (const auto &[field, text] : texts)
    if (SameNamePolish(field, fieldName))
      return trimmed == text;
  return false;
}

// Tries three sources and stops at the first that yields lines: the full name, then the two name
// lines, then the short name with the address. Default texts count as empty, so an unedited seed
// firm does not print its placeholders as a sender.
QStringList FirmSenderLines(Dataset &firm) {
  auto text = [&firm](const char *field) {
    const QString value = F(firm, field).asString().trimmed();
    return IsDefaultFirmText(U(field), value) ? QString() : value;
  };
  QStringList lines = FilledLines(MemoLines(text("NazwaPelna")));
  if (!lines.isEmpty())
    return lines;
  lines = FilledLines({text("Nazwa 1"), text("Nazwa 2")});
  if (!lines.isEmpty())
    return lines;
  // House 12 with flat 3 becomes "12/3". A flat number without a house number is left out, because
  // the slash would have nothing in front of it.
  QString house = text("Nr domu");
  if (!house.isEmpty() && !text("Nr lokalu").isEmpty())
    house += QLatin1Char('/') + text("Nr lokalu");
  return FilledLines({text("Nazwa"), text("Ulica") + QLatin1Char(' ') + house,
                      text("Kod pocztowy") + QLatin1Char(' ') + text("Miejscowosc")});
}

QString FirmVatRuleText() {
  return QStringLiteral(
      "Płatnik VAT powinien mieć zaznaczony typ VAT7 i/lub VAT12 (zakładka Ustawienia-VAT).");
}

// Both names come from the code lists, so the message follows them when a text changes. The
// numbers 3 and 0 are the pair the RodzajPodatnika validation enforces.
QString FirmTaxpayerKindText() {
  return QStringLiteral("W przypadku rozliczeń typu \"") + FirmCodeText(QStringLiteral("Ksiegowosc"), 3) +
         QStringLiteral("\" jedynym dozwolonym rodzajem podatnika jest \"") +
         FirmCodeText(QStringLiteral("RodzajPodatnika"), 0) + QStringLiteral("\"");
}

QString FirmMarginQuestion() {
  return QStringLiteral(
      "Zmiana sposobu obliczania marż spowoduje przeliczenie marż i cen sprzedaży we wszystkich "
      "asortymentach. Kontynuować?");
}

QString FirmDeleteRightsText() {
  return QStringLiteral("Tylko użytkownik z uprawnieniami ADMINISTRATORA może usunąć firmę");
}

QString FirmClosedText(const QDate &closeDate) {
  return QStringLiteral("Nie można usunąć tej firmy. Najpierw usuń datę zamknięcia (") +
         FormatDateDMY(closeDate) + QStringLiteral(").");
}

QString FirmClosedDiagnosticQuestion(const QDate &closeDate) {
  return QStringLiteral("Chcesz usunąć firmę, ale program zgłasza błąd:\r") + FirmClosedText(closeDate) +
         QStringLiteral(
             "\r\rProgram znajduje się obecnie w trybie diagnostycznym i umożliwia zignorowanie tego "
             "błędu, ale robisz to na własną odpowiedzialność \rmając świadomość utraty spójności "
             "danych. Kontynuować?");
}

// BeforeDelete passes false when the firm is not in use but is the only one; the sentence then
// ends without a reason. In both cases emptying is offered in place of deletion.
QString FirmNotDeletableQuestion(bool current) {
  return QStringLiteral("Nie możesz usunąć tej firmy") +
         (current ? QStringLiteral(", gdyż jest ona aktualnie używana.") : QString()) +
         QStringLiteral("\r\n\r\nWyzerować zamiast tego wszystkie zbiory danych?");
}

QString FirmEmptyQuestion(const QString &name) {
  return QStringLiteral("Zerujesz wszystkie zbiory danych firmy ") + UpperCasePL(name) +
         QStringLiteral("\r\nBieżące dane zostaną stracone BEZPOWROTNIE!\r\nKontynuować?");
}

QString FirmDeleteQuestion(const QString &name) {
  return QStringLiteral("Usuwasz firmę ") + UpperCasePL(name) +
         QStringLiteral(" i wszystkie jej dane.\r\nDane zostaną stracone BEZPOWROTNIE!\r\nUsunąć?");
}

QString FirmDeleteAgainQuestion(const QString &name) {
  return QStringLiteral("Dane firmy ") + UpperCasePL(name) +
         QStringLiteral(" zostaną USUNIĘTE BEZPOWROTNIE.\r\nNa pewno usunąć?");
}

// ------------------------------------------------------------------------ program.ini

void EraseFirmSections(int firmNo) {
  // Without a folder for program.ini there can be no sections to erase, so the function returns
  // quietly. The same holds when the file does not exist, which keeps an erase from creating it.
  const QString path = ProgramIniPath();
  if (path.isEmpty() || !QFileInfo(path).dir().exists())
    return;
  IniFile ini(path);
  if (!ini.Exists())
    return;
  ini.Update([firmNo](IniDocument &doc) {
    for (const QString &name : doc.Sections()) {
      if (!name.startsWith(QLatin1String("Firma_"), Qt::CaseInsensitive))
        continue;
      // The digits of the name read as a number, as the firm settings are found everywhere.
      QString digits;
      // Digits are collected from anywhere in the name, so Firma_7 and Firma_007 both belong to
      // firm 7. QChar::isDigit also accepts digits of other scripts, hence the limit to codes
      // below 128.
      for (QChar c : name)
        if (c.isDigit() && c.unicode() < 128)
          digits += c;
      bool ok = false;
      // Nine digits give at most 999999999, which fits an int. A name without digits fails the
      // conversion and would read as 0, so ok is tested as well; it stands after the comparison
      // because toInt has to set it first.
      if (digits.size() <= 9 && digits.toInt(&ok) == firmNo && ok)
        doc.EraseSection(name);
    }
  });
}

// ------------------------------------------------------------------------ FirmRules

FirmRules::FirmRules(Settings &settings, const Tables &tables, Hooks hooks)
    : settings_(settings), t_(tables), hooks_(std::move(hooks)) {
  // The firms table is the one table these rules cannot do without. The others may be null and are
  // tested before use, so a caller can supply just the tables it has.
  if (!t_.firms)
    throw Error(QStringLiteral("Brak tabeli firm"));
}

// The handlers keep this object's address, so it has to live as long as the tables can still raise
// events. Everything is attached here and nothing in the constructor, so the rules have no effect
// until this is called.
void FirmRules::Install() {
  ZTable &firms = *t_.firms;
  // Firm numbers are the lowest free ones, given here, never drawn from a counter file.
  firms.NewIdSource = ZTable::IdDrawing::ByCaller;
  // The structure step is prepended so that it runs ahead of handlers attached earlier, while the
  // data upgrades are appended to run after them. Swapped, the UPDATE statements would name
  // columns an older file does not have yet.
  PrependHandler(firms.beforeOpen, [this](Dataset &) { BeforeOpen(); });
  AppendHandler(firms.beforeOpen, [this](Dataset &) { RunOneTimeUpgrades(); });
  AppendHandler(firms.afterOpen, [this](Dataset &) { AfterOpen(); });
  AppendHandler(firms.beforeClose, [this](Dataset &) { BeforeClose(); });
  AppendHandler(firms.beforeInsert, [this](Dataset &) { BeforeInsert(); });
  AppendHandler(firms.onNewRecord, [this](Dataset &) { NewRecord(); });
  AppendHandler(firms.beforeEdit, [this](Dataset &) { BeforeEdit(); });
  AppendHandler(firms.beforePost, [this](Dataset &) { BeforePost(); });
  AppendHandler(firms.afterPost, [this](Dataset &) { AfterPost(); });
  AppendHandler(firms.beforeDelete, [this](Dataset &) { BeforeDelete(); });
  AppendHandler(firms.afterDelete, [this](Dataset &) { AfterDelete(); });
  firms.WithinDelete = [this](ZTable &, qint64) { WithinDelete(); };
  if (t_.firmsTmp) {
    // The second cursor brings the file up to date like the first, unless that one is open (and
    // so already current: the structure change would close it).
    PrependHandler(t_.firmsTmp->beforeOpen, [this](Dataset &) {
      if (!t_.firms->isOpen())
        BeforeOpen();
    });
  }
  InstallFields();
}

// Declares fields with their display texts, labels, lookups and change rules before the table is
// opened. Lookups whose table was not supplied are left out, so code that reads such a field must
// allow for its absence.
void FirmRules::InstallFields() {
  ZTable &firms = *t_.firms;
  auto declare = [&firms](const char *name) -> Field & { return firms.declareField(U(name)); };

  for (const FirmCodeList &list : FirmCodeLists())
    for (const QString &name : list.fields) {
      Field &f = firms.declareField(name);
      f.onGetText = [name](const Field &field) { return FirmCodeText(name, field.value()); };
      f.onSetText = [name](Field &field, const QString &text) {
        if (const auto code = FirmCodeFromText(name, text))
          field.setInteger(*code);
      };
    }
  // The field shows an empty text whatever it holds, and typed text is discarded, so editing in a
  // form cannot alter the stored value.
  Field &exportDok = declare("@ExportDok");
  exportDok.onGetText = [](const Field &) { return QString(); };
  exportDok.onSetText = [](Field &, const QString &) {};

  declare("NazwaPelna").setDisplayLabel(QStringLiteral("Pełna nazwa"));
  for (const char *n : {"srKUP", "srNKUP", "srUmS", "srUmW", "srUmN", "srPMPK", "srMPK", "srWNIP", "srONW",
                        "srRK", "srSchKP1", "srSchKP2", "srSchMP1", "srSchMP2"})
    declare(n).setDisplayLabel(QLatin1Char('@') + U(n));
  const std::pair<const char *, const char *> labels[] = {
      {"NazwaPP", "Nazwa skrócona do Płatnika"},
      {"Katalog", "@Katalog danych"},
      {"Logo", "@Logo"},
      {"LastArchiveTime", "@LastArchiveTime"},
      {"LastArchiveDate", "@LastArchiveDate"},
      {"EKD", "PKD"},
      {"SadGospodarczy", "Sąd gospodarczy"},
      {"Miejscowosc", "Miejscowość"},
      {"Ksiegowosc", "@Ksiegowosc"},
      {"EnableVat", "@EnableVat"},
      {"CloseDate", "Data zamknięcia"},
      {"CloseDateP", "Data zamknięcia płatności"},
      {"Ponizej25Etatow", "Poniżej 25 etatów"},
      {"Nadg100", "@Nadgodziny 100%"},
      {"FirstPoz", "@FirstPoz"},
      {"WMiesiacu", "W miesiącu"},
      {"LpMonthly", "@LpMonthly"},
      {"OddzielnaAmortyzacja", "Oddzielna amortyzacja"},
      {"MagazynMM", "@MagazynMM"},
      {"PrzelewyWlaczone", "@PrzelewyWlaczone"},
      {"SprzedazWlaczona", "@SprzedazWlaczona"},
      {"Kontrakty", "@Kontrakty"},
      {"IndeksyAsortymentowe", "@IndeksyAsortymentowe"},
      {"NrSeryjne", "@NrSeryjne"},
      {"KontoOdbiorcow", "Konto odbiorców"},
      {"ImportIdent", "@ImportIdent"},
  };
  for (const auto &[field, label] : labels)
    declare(field).setDisplayLabel(U(label));

  // Lookups of the register window. The old text columns "Kraj" and "B Kraj" keep their names
  // in the file, so the country's name is read from them only until the upgrade; the code comes
  // from the countries table.
  if (t_.countries)
    firms.addLookupField(
        QStringLiteral("KrajKod"), FieldType::Alpha, 2,
        {t_.countries, QStringLiteral("@IKraj"), QStringLiteral("@I"), QStringLiteral("Kod")});
  // "@BIFirma" points at another row of the same register. Reading it through the second cursor
  // leaves the current row of the firms where it is.
  if (t_.firmsTmp)
    firms.addLookupField(
        QStringLiteral("B Firma"), FieldType::Alpha, 50,
        {t_.firmsTmp, QStringLiteral("@BIFirma"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
  // The three lookups share the key "@IUrzad", so choosing another office changes the short name
  // and both name lines together.
  if (t_.taxOffices) {
    firms.addLookupField(
        QStringLiteral("UrzadSkarbowy"), FieldType::Alpha, 40,
        {t_.taxOffices, QStringLiteral("@IUrzad"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
    firms.addLookupField(
        QStringLiteral("USNazwa1"), FieldType::Alpha, 54,
        {t_.taxOffices, QStringLiteral("@IUrzad"), QStringLiteral("@I"), QStringLiteral("Nazwa 1")});
    firms.addLookupField(
        QStringLiteral("USNazwa2"), FieldType::Alpha, 54,
        {t_.taxOffices, QStringLiteral("@IUrzad"), QStringLiteral("@I"), QStringLiteral("Nazwa 2")});
  }

  // ---- rules while a row is edited
  declare("Nazwa").onChange = [](Field &f) {
    Dataset &ds = f.dataset();
    // Only blank targets are filled, so a name that was typed or already copied survives later
    // edits of the short name. Editing Nazwa in an old row therefore does not rename its full
    // forms.
    for (const char *target : {"NazwaPelna", "NazwaPelnaPIT"}) {
      Field &t = F(ds, target);
      if (IsBlank(t))
        t.setString(f.asString());
    }
  };
  declare("Nazwa 1").onChange = [](Field &f) {
    Field &full = F(f.dataset(), "NazwaPelna");
    if (IsBlank(full))
      full.setString(f.asString());
  };
  declare("Nazwa 2").onChange = [](Field &f) {
    Dataset &ds = f.dataset();
    Field &full = F(ds, "NazwaPelna");
    // With "Alfa" in both the first line and the full name, typing "Beta" as the second line gives
    // "Alfa Beta". Typing it again changes nothing, because the full name no longer equals the
    // first line.
    const QString first = F(ds, "Nazwa 1").asString();
    // Only a full name that is the first line alone grows by the second one.
    if (!first.isEmpty() && full.asString() == first)
      full.setString(full.asString() + QLatin1Char(' ') + f.asString());
  };
  declare("NazwaPelna").onChange = [](Field &f) {
    // The notice exists on ZTable alone, so the cast lets the handler do nothing for other
    // datasets instead of failing.
    if (auto *table = dynamic_cast<ZTable *>(&f.dataset()))
      table->Notify(UM_FIRMFULLNAMECHANGED);
  };
  declare("Miejscowosc").onChange = [](Field &f) {
    Field &post = F(f.dataset(), "Poczta");
    if (IsBlank(post))
      post.setString(f.asString());
  };
  declare("Ksiegowosc").onChange = [this](Field &f) {
    // When the taxpayer kind has just set this field to 4, the handler leaves at once. That keeps
    // the two fields from answering each other, and it also means that neither the ImportIdent
    // reset nor the hook below runs in that case.
    if (inTaxpayerKindChange_)
      return;
    inAccountingKindChange_ = true;
    // The destructor clears the flag on each way out, including an exception from a setter or the
    // hook. A flag left set would switch off the taxpayer kind handler for the rest of the
    // session.
    struct Back {
      bool &flag;
      ~Back() { flag = false; }
    } back{inAccountingKindChange_};
    Dataset &ds = f.dataset();
    Field &kind = F(ds, "RodzajPodatnika");
    // Null is read as -1, a value that matches none of the listed codes, so the comparisons below
    // need no separate null tests.
    const int accounting = f.isNull() ? -1 : f.asInteger();
    const int taxpayer = kind.isNull() ? -1 : kind.asInteger();
    // Accounting kind 3 admits taxpayer 0 alone, so even an unset kind becomes 0. Kinds 0 to 2
    // push out just taxpayers 2 and 3: going from 4 to 1 with a legal person gives 0, while
    // taxpayer 1 stays. Kind 4 leaves the taxpayer as it is.
    if (accounting == 3 && taxpayer != 0)
      kind.setInteger(0);
    else if (accounting >= 0 && accounting <= 2 && (taxpayer == 2 || taxpayer == 3))
      kind.setInteger(0);
    F(ds, "ImportIdent").setInteger(0);
    if (hooks_.accountingKindChanged)
      hooks_.accountingKindChanged();
  };
  Field &taxpayer = declare("RodzajPodatnika");
  taxpayer.onValidate = [](Field &f, const QVariant &value) {
    // Null and 0 pass under any accounting kind. This lets the Ksiegowosc handler set 0 while kind
    // 3 is already stored, without being refused by this check.
    if (value.isNull() || value.toInt() == 0)
      return;
    const Field &accounting = F(f.dataset(), "Ksiegowosc");
    if (!accounting.isNull() && accounting.asInteger() == 3)
      throw Error(FirmTaxpayerKindText());
  };
  taxpayer.onChange = [this](Field &f) {
    if (inAccountingKindChange_)
      return;
    inTaxpayerKindChange_ = true;
    struct Back {
      bool &flag;
      ~Back() { flag = false; }
    } back{inTaxpayerKindChange_};
    const int kind = f.isNull() ? -1 : f.asInteger();
    // Taxpayers 2 and 3 force the accounting kind to 4. The flag set above makes the Ksiegowosc
    // handler return, so it cannot push the taxpayer just chosen back to 0.
    if (kind == 2 || kind == 3)
      F(f.dataset(), "Ksiegowosc").setInteger(4);
  };
  declare("Marza").onValidate = [this](Field &f, const QVariant &value) {
    // A new firm has no goods to recalculate, and editMargin_ is recorded by BeforeEdit, so the
    // question makes sense in the Edit state alone.
    if (f.dataset().state() != DatasetState::Edit)
      return;
    // The comparison is with the value at the start of the edit, not the latest one: going from 0
    // to 1 asks, going back to 0 does not. Two nulls are equal, and a null differs from any
    // number, including 0.
    const bool same =
        value.isNull() == editMargin_.isNull() && (value.isNull() || value.toInt() == editMargin_.toInt());
    if (!same && !Ask(FirmMarginQuestion()))
      throw Abort();
  };
  // An explicit false in srMPK takes srPMPK down with it. Null leaves it alone, and switching
  // srMPK back on does not restore it.
  declare("srMPK").onChange = [](Field &f) {
    if (!f.isNull() && !f.asBoolean())
      F(f.dataset(), "srPMPK").setBoolean(false);
  };
}

// Falls back to the number of the current firm when the settings name no section, so firm 3 uses
// Firma_3. EraseFirmSections looks for the same prefix.
QString FirmRules::FirmSection() const {
  const QString s = settings_.FirmSection();
  return s.isEmpty() ? QStringLiteral("Firma_") + QString::number(Vars().FirmNo) : s;
}

// ---- opening and closing

void FirmRules::BeforeOpen() {
  // The flag makes a nested beforeOpen, raised by the steps below, return at once instead of
  // starting the upgrade again. Without a main folder there are no files to bring up to date.
  if (upgrading_ || Vars().MainDir.isEmpty())
    return;
  upgrading_ = true;
  struct Back {
    bool &flag;
    ~Back() { flag = false; }
  } back{upgrading_};
  if (t_.countries) {
    try {
      t_.countries->EnsureOpen();
    } catch (const Error &) {
      // Without countries the firm opens all the same; only the country lookups stay empty.
    }
  }
  if (hooks_.addMissingColumn)
    for (const FirmColumnUpgrade &c : FirmColumnUpgrades())
      hooks_.addMissingColumn(*t_.firms, c);
}

// Each update runs once per firm section, although its SQL covers all rows of FIRM.DB. Its mark is
// written after the statement succeeds, so a failed update is tried again at the next opening. The
// repeats made under other sections do no harm, because each statement touches just the rows whose
// target is still null.
void FirmRules::RunOneTimeUpgrades() {
  if (Vars().MainDir.isEmpty())
    return;
  const QString section = FirmSection();
  const QString bin = CommonFolder();
  auto run = [&bin](const QString &sql, const QHash<QString, QVariant> &params = {}) {
    Query q(FolderDatabase(bin));
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
      q.bind(it.key(), it.value());
    q.exec();
  };
  // Turns the country names of the old text columns into "@I" values of KRAJ.DB, for the firm and
  // for its office. A name that KRAJ.DB does not hold gives a null, which leaves that firm without
  // a country.
  if (!settings_.ReadProgramBool(section, QStringLiteral("CheckFirmKraj"), false)) {
    for (const auto &[id, name] : {std::pair{"@IKraj", "Kraj"}, std::pair{"@IBKraj", "B Kraj"}})
      run(QStringLiteral("UPDATE \"FIRM.DB\" A\nSET A.\"%1\"=\n(\nSELECT B.\"@I\"\nFROM \"KRAJ.DB\" B\n"
                         "WHERE B.\"Nazwa\"=A.\"%2\"\n)\nWHERE A.\"%1\" IS NULL")
              .arg(U(id), U(name)));
    settings_.WriteProgramBool(section, QStringLiteral("CheckFirmKraj"), true);
  }
  if (!settings_.ReadProgramBool(section, QStringLiteral("CheckFirmImpI"), false)) {
    run(QStringLiteral(
            "UPDATE \"FIRM.DB\" A\nSET A.\"ImportIdent\"=:impiNIP\nWHERE A.\"ImportIdent\" IS NULL"),
        {{QStringLiteral("impiNIP"), 0}});
    settings_.WriteProgramBool(section, QStringLiteral("CheckFirmImpI"), true);
  }
  if (!settings_.ReadProgramBool(section, QStringLiteral("CheckEMailInfoPodat"), false)) {
    run(QStringLiteral("UPDATE \"FIRM.DB\" A\nSET A.\"EmailInfoPodat\"=A.\"Email\"\n"
                       "WHERE A.\"EmailInfoPodat\" IS NULL AND A.\"Email\" IS NOT NULL"));
    settings_.WriteProgramBool(section, QStringLiteral("CheckEMailInfoPodat"), true);
  }
}

void FirmRules::AfterOpen() {
  // "B Firma" reads from the second cursor while the firms are open. The tax offices open with
  // their own register (their opening may refresh the dictionary), so their lookups show only then.
  if (t_.firmsTmp) {
    try {
      t_.firmsTmp->EnsureOpen();
    } catch (const Error &) {
      // The firms stay usable; the lookup shows nothing.
    }
  }
}

// AfterOpen opened the second cursor for the sake of the firms, so it goes with them. Left open,
// it would still hold FIRM.DB after the register was closed.
void FirmRules::BeforeClose() {
  if (t_.firmsTmp && t_.firmsTmp->isOpen())
    t_.firmsTmp->close();
}

// ---- inserting and editing

void FirmRules::BeforeInsert() {
  // The logout check comes first, so a session that has to end does not get as far as drawing a
  // number. Without the number hook the insert is refused, since a firm without a number would
  // have no folder or settings section.
  if (hooks_.checkForcedLogout)
    hooks_.checkForcedLogout();
  if (!hooks_.firstFreeId)
    throw Error(QStringLiteral("Brak numeru dla nowej firmy"));
  nextId_ = hooks_.firstFreeId(*t_.firms);
}

void FirmRules::NewRecord() {
  Dataset &ds = *t_.firms;
  // The number was found in BeforeInsert, before the new row existed. It is set first here, ahead
  // of the defaults.
  F(ds, "@I").setInteger(nextId_);
  for (const auto &[name, value] : FirmNewRecordDefaults())
    if (Field *f = ds.findField(name))
      f->setValue(value);
  const QDate begin = Vars().mainBeginDate;
  // The year comes from the program's begin date when that is valid, else from today's date.
  F(ds, "W roku").setInteger(begin.isValid() ? begin.year() : QDate::currentDate().year());
  if (t_.countries) {
    try {
      t_.countries->EnsureOpen();
      const QVariant poland =
          t_.countries->lookup(QStringLiteral("Nazwa"), {QStringLiteral("Polska")}, QStringLiteral("@I"));
      if (!poland.isNull())
        F(ds, "@IKraj").setValue(poland);
    } catch (const Error &) {
      // No countries table: the firm starts without a country.
    }
  }
}

void FirmRules::BeforeEdit() {
  // A delete that did not go through can leave its row lock and pendingDelete_ behind; they are
  // dropped before the row is used for something else. The margin is then recorded for the
  // question asked when Marza changes.
  ReleasePendingDelete();
  editMargin_ = F(*t_.firms, "Marza").value();
}

// ---- posting

void FirmRules::BeforePost() {
  Dataset &ds = *t_.firms;
  // A VAT payer must have Vat7 or Taxi ticked. The check stands before the rest of the handler, so
  // a refused row gets no folder and no settings section is erased.
  if (F(ds, "EnableVat").asBoolean() && !F(ds, "Taxi").asBoolean() && !F(ds, "Vat7").asBoolean())
    throw Error(FirmVatRuleText());
  const QString first = F(ds, "Nazwa 1").asString();
  Field &full = F(ds, "NazwaPelna");
  if (!first.isEmpty() && IsBlank(full)) {
    full.setString(first + QStringLiteral("\r\n") + F(ds, "Nazwa 2").asString());
  } else if (IsDefaultFirmText(QStringLiteral("NazwaPelna"), full.asString()) && !first.trimmed().isEmpty() &&
             !IsDefaultFirmText(QStringLiteral("Nazwa 1"), first)) {
    // The name lines can be typed where the full name is not shown (the firm data asked for before
    // the first transfer): the default firm's text gives way to them.
    const QString second = F(ds, "Nazwa 2").asString();
    // With the default full name, "Alfa" in the first line and an untouched second line, the full
    // name becomes just "Alfa". Had the second line been typed as "Beta", it would follow on a
    // line of its own.
    const bool secondTyped =
        !second.trimmed().isEmpty() && !IsDefaultFirmText(QStringLiteral("Nazwa 2"), second);
    full.setString(secondTyped ? first + QStringLiteral("\r\n") + second : first);
  }
  // The folder is named after the number, so firm 7 gets DANE.7. This happens for new rows alone:
  // an edit must neither move a firm to another folder nor erase its settings. The folder hook
  // runs before the row is written, so an exception from it stops the post.
  if (ds.state() == DatasetState::Insert) {
    const int firmNo = F(ds, "@I").asInteger();
    F(ds, "Katalog").setString(QStringLiteral("DANE.") + QString::number(firmNo));
    // No firm had this number until now: settings a deleted one left behind are not inherited.
    EraseFirmSections(firmNo);
    if (hooks_.prepareFirmFolder)
      hooks_.prepareFirmFolder(ds);
  }
}

void FirmRules::AfterPost() {
  CopyIdentityToOffices(F(*t_.firms, "@I").asInteger());
}

// Carries a firm's name, tax number and address into the "B " columns of the firms that name it in
// "@BIFirma". It writes through the second cursor, to which Install attaches no posting handlers,
// so the copying goes one level deep and does not set off further copies.
void FirmRules::CopyIdentityToOffices(int firmNo) {
  ZTable &firms = *t_.firms;
  ZTable *tmp = t_.firmsTmp;
  if (!tmp || !firms.database())
    return;
  HourglassCursor hourglass;
  OpenCloseZTable(firms);
  QList<int> named;
  {
    // The numbers are gathered first and the query ends with this block, so it is no longer
    // reading FIRM.DB while the rows are being changed.
    Query q(*firms.database());
    q.setSql(QStringLiteral("SELECT A.'@I' FROM \"FIRM.DB\" A\nWHERE A.'@BIFirma'=:firma"));
    q.bind(QStringLiteral("firma"), firmNo);
    q.open();
    while (q.next())
      named << q.value(0).toInt();
  }
  if (named.isEmpty())
    return;
  // The values are read while the firms still stand on the posted row, before the second cursor
  // starts to write.
  std::vector<QVariant> values;
  for (const auto &pair : FirmOfficeFieldPairs())
    values.push_back(firms.fieldByName(pair.first).value());
  tmp->EnsureOpen();
  for (int id : named) {
    // A firm deleted since the query ran is passed over. When a post fails, its edit is cancelled
    // and the error goes on to the caller; rows posted earlier in the loop keep their new values.
    if (!tmp->locate(QStringLiteral("@I"), id))
      continue;
    EditWithRetry(*tmp);
    try {
      size_t i = 0;
      for (const auto &pair : FirmOfficeFieldPairs())
        tmp->fieldByName(pair.second).setValue(values[i++]);
      PostChecked(*tmp);
    } catch (...) {
      tmp->cancel();
      throw;
    }
  }
  firms.RefreshKeepPosition();
}

// ---- accessors

bool FirmRules::FirmForeignTransactions() const {
  // A closed or empty register answers false instead of reading a field of a row that is not
  // there.
  const ZTable &firms = *t_.firms;
  if (!firms.isOpen() || firms.isEmpty())
    return false;
  return firms.fieldByName(QStringLiteral("Transakcje zagraniczne")).asBoolean();
}

// Writes through the firms' own cursor, so the register ends up on the current firm. The post runs
// the usual rules too: BeforePost may refuse the row, and AfterPost copies the identity again.
// When the firm is not found, nothing is written.
void FirmRules::StampFirmArchiveDate() {
  ZTable &firms = *t_.firms;
  firms.EnsureOpen();
  if (!firms.locate(QStringLiteral("@I"), Vars().FirmNo))
    return;
  const bool confirm = firms.BeforePostConfirmation;
  firms.BeforePostConfirmation = false;
  // Restores the caller's confirmation setting on success and on failure alike; otherwise later
  // edits by the user would be saved without the question.
  struct Back {
    ZTable &t;
    bool confirm;
    ~Back() { t.BeforePostConfirmation = confirm; }
  } back{firms, confirm};
  EditWithRetry(firms);
  try {
    // One reading of the clock serves both fields, so a stamp made around midnight cannot pair one
    // day's date with the other day's time.
    const QDateTime now = QDateTime::currentDateTime();
    F(firms, "LastArchiveDate").setDate(now.date());
    F(firms, "LastArchiveTime").setValue(now.time());
    firms.post();
  } catch (...) {
    firms.cancel();
    throw;
  }
}

// ---- deleting and emptying

int FirmRules::CountFirms() const {
  // Counts in the table itself, not in the cursor, whose view may be narrower. Without a database
  // or table the result is 0, which BeforeDelete treats like a single firm and so refuses the
  // deletion.
  Database *db = t_.firms->database();
  if (!db)
    return 0;
  const auto ref = db->resolveTable(t_.firms->tableName());
  if (!ref)
    return 0;
  return db
      ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1.%2")
                   .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)))
      .toInt();
}

// Returns the firm's folder only when no one else has a claim to it, and throws otherwise.
// Emptying stops on that error, while BeforeDelete catches it and deletes the firm without
// touching the folder.
QString FirmRules::OwnFirmFolder(const QString &katalog, int firmNo) const {
  const QString mainDir = Vars().MainDir;
  const QString folder = FirmFolderPath(mainDir, katalog);
  // Both sides of the comparisons are trimmed and in capitals, so " bin" is recognised as BIN and
  // dane.3 as the DANE.3 of another firm.
  const QString name = UpperCasePL(katalog.trimmed());
  for (const char *own : {"BIN", "DB", "DANE.0", "TEMP", "EXPORT", "PREFILES"})
    if (name == QLatin1String(own))
      throw Error(QStringLiteral("Katalog %1 nie jest katalogiem danych firmy").arg(NativePath(folder)));
  Database *db = t_.firms->database();
  if (db) {
    const auto ref = db->resolveTable(t_.firms->tableName());
    if (ref) {
      // The row of the firm itself is left out by its number; without that condition its own
      // folder name would count as a second user.
      Statement st = db->prepare(QStringLiteral("SELECT \"Katalog\" FROM %1.%2 WHERE \"@I\" <> ?")
                                     .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
      st.bind(1, firmNo);
      while (st.step())
        if (UpperCasePL(st.column(0).toString().trimmed()) == name)
          throw Error(QStringLiteral("Katalog %1 należy także do innej firmy").arg(NativePath(folder)));
    }
  }
  return folder;
}

// Every table is checked before the first row goes, so a wrong setup is reported with nothing
// deleted. The link to the firms matters most: DeleteAllRecords removes what the table shows, and
// an unlinked table would show the rows of other firms as well.
void FirmRules::DeleteFirmRows(int firmNo) {
  std::vector<ZTable *> details;
  for (ZTable *t : {t_.bankAccounts, t_.owners, t_.placeAddresses}) {
    if (!t)
      continue;
    // The tables are details of the firms: they show the current firm's rows, which go without
    // questions, each releasing what it used.
    if (t->masterSource() != t_.firms)
      throw Error(QStringLiteral("Tabela %1 nie jest powiązana z firmą %2").arg(t->tableName()).arg(firmNo));
    // The folder is set before the databases are compared, because a table in another database
    // would lie outside the transaction opened below and its rows could not be brought back.
    t->SetTableFolder();
    if (t->database() != t_.firms->database())
      throw Error(QStringLiteral("Tabela %1 nie leży w katalogu firm").arg(t->tableName()));
    details.push_back(t);
  }
  if (details.empty() || !t_.firms->database())
    return;
  // All the rows go, or none: inside a firm's delete this is part of its transaction.
  std::optional<Database::Transaction> rows;
  rows.emplace(*t_.firms->database());
  try {
    for (ZTable *t : details) {
      ZTable::SilentGuard silent(*t);
      t->DeleteAllRecords();
    }
  } catch (...) {
    // The rollback comes before the refresh. In the other order the views would read the file
    // while the rows were still missing from it.
    rows.reset();
    RefreshDetails(details);
    throw;
  }
  rows->commit();
}

void FirmRules::RefreshDetails(const std::vector<ZTable *> &details) {
  // The rows are back in the file: the views that had dropped them read them again.
  for (ZTable *t : details) {
    if (!t || !t->isOpen())
      continue;
    // A view that cannot be read again is passed over, so the others still get their turn and the
    // error that DeleteFirmRows rethrows is the one reported.
    try {
      t->refresh();
    } catch (const std::exception &) {
    }
  }
}

// Replaces the firm's folder with a newly prepared one and keeps its row. Until the new tables are
// confirmed each failure puts the old folder back; after that point problems are only reported,
// since the emptying has already taken effect.
void FirmRules::EmptyFirmFolder() {
  ZTable &firms = *t_.firms;
  const int firmNo = F(firms, "@I").asInteger();
  const QString folder = OwnFirmFolder(F(firms, "Katalog").asString(), firmNo);
  const QString mainDir = Vars().MainDir;
  HourglassCursor hourglass;
  // Windows save and close while their tables are still open, then the tables close, and the
  // folder's database goes last, just before the rename. Saving after the tables were closed would
  // have nothing to write to.
  if (hooks_.saveAndCloseListWindows)
    hooks_.saveAndCloseListWindows();
  if (hooks_.closeTablesInFolder)
    hooks_.closeTablesInFolder(folder);
  if (!QFileInfo(folder).isDir())
    return;
  CloseFolderDatabase(folder);
  // The old folder is put aside whole and comes back if the new one cannot be made.
  const QString aside = AsidePath(folder, "zerowanie");
  RenameFolder(folder, aside);
  try {
    if (!QDir().mkdir(folder))
      throw Error(QStringLiteral("Nie można utworzyć katalogu %1").arg(NativePath(folder)));
    if (hooks_.prepareFirmFolder)
      hooks_.prepareFirmFolder(firms);
    // The hook's return alone does not prove that tables were made, so the folder is inspected.
    // Without a hook it stays empty, and this check then brings the old data back.
    if (!FolderHasTables(folder))
      throw Error(QStringLiteral("Nie można utworzyć zbiorów danych w katalogu %1").arg(NativePath(folder)));
  } catch (const std::exception &) {
    CloseFolderDatabase(folder);
    try {
      // A failure to remove the half-made folder is swallowed so that the attempt to bring the old
      // one back still follows.
      RemoveTree(folder, mainDir);
    } catch (const Error &) {
    }
    RenameFolder(aside, folder);
    throw;
  }
  CloseFolderDatabase(folder);
  // What else the firm keeps in its folder stays; only the archives go with the data.
  QStringList left;
  const QFileInfoList subfolders =
      QDir(aside).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo &sub : subfolders) {
    // Skipped entries stay in the put-aside folder and go with it. The list holds directories
    // alone, so loose files beside the tables are not carried over either.
    if (sub.isSymLink() || UpperCasePL(sub.fileName()) == QLatin1String("ARCHIWUM"))
      continue;
    const QString target = JoinPath(folder, sub.fileName());
    // A subfolder the new folder already has is not merged or overwritten; the old one is listed
    // for the user instead.
    if (QFileInfo::exists(target) || !QDir().rename(sub.filePath(), target))
      left << NativePath(sub.filePath());
  }
  // One subfolder left behind is enough to keep the whole put-aside folder, old tables included,
  // because deleting it would take the subfolder along.
  if (!left.isEmpty()) {
    ErrorMsg(QStringLiteral("Dane firmy wyzerowano, ale nie przeniesiono katalogów:\r\n") +
             left.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nPozostały w katalogu ") +
             NativePath(aside));
    return;
  }
  try {
    RemoveTree(aside, mainDir);
  } catch (const Error &e) {
    ErrorMsg(QStringLiteral("Dane firmy wyzerowano, ale nie usunięto katalogu ") + NativePath(aside) +
             QStringLiteral("\r\n") + e.text());
  }
}

// The rename comes before the deletion for two reasons: when it is refused, the folder is still
// whole, and once it succeeds the name is free. A new firm 5 then does not meet old files in
// DANE.5, even if the deletion stops halfway.
void FirmRules::RemoveFirmFolder(const QString &folder) {
  if (!QFileInfo(folder).isDir())
    return;
  if (hooks_.closeTablesInFolder)
    hooks_.closeTablesInFolder(folder);
  CloseFolderDatabase(folder);
  const QString aside = AsidePath(folder, "usuwanie");
  RenameFolder(folder, aside);
  RemoveTree(aside, Vars().MainDir);
}

// Can be called at any time; without a pending delete it does nothing. The table, row and owner
// passed to unlockRecord have to match those BeforeDelete gave to lockRecord.
void FirmRules::ReleasePendingDelete() {
  if (!pendingDelete_)
    return;
  ZTable &firms = *t_.firms;
  // A delete that failed after the firm's rows began to go: their views read the file again.
  if (pendingDelete_->rowsTouched)
    RefreshDetails({t_.bankAccounts, t_.owners, t_.placeAddresses});
  if (pendingDelete_->rowId >= 0 && firms.database())
    firms.database()->locks().unlockRecord(firms.tableDef().name, pendingDelete_->rowId,
                                           static_cast<Dataset *>(&firms));
  pendingDelete_.reset();
}

void FirmRules::BeforeDelete() {
  ZTable &firms = *t_.firms;
  // A delete the engine refused after this handler left its row lock behind.
  ReleasePendingDelete();
  const ProgramVars &v = Vars();
  // User number 1 may delete firms even without the administrator flag. The right is checked
  // before any question, so others do not answer prompts for nothing.
  if (v.UserNo != 1 && !v.UserIsAdmin)
    throw Error(FirmDeleteRightsText());
  const QDate closed = F(firms, "CloseDate").asDate();
  if (closed.isValid()) {
    if (!v.DiagnosticsOn)
      throw Error(FirmClosedText(closed));
    if (!Ask(FirmClosedDiagnosticQuestion(closed)))
      throw Abort();
  }
  const int firmNo = F(firms, "@I").asInteger();
  const QString name = F(firms, "Nazwa").asString();
  const bool current = firmNo == v.FirmNo;
  // The current firm and the last remaining one can only be emptied, which takes two
  // confirmations. Abort follows whatever the answers, so the engine does not go on to delete the
  // row.
  if (current || CountFirms() <= 1) {
    if (Ask(FirmNotDeletableQuestion(current)) && Ask(FirmEmptyQuestion(name)))
      EmptyFirmFolder();
    // The row of the current or only firm always stays.
    throw Abort();
  }
  if (!Ask(FirmDeleteQuestion(name)) || !Ask(FirmDeleteAgainQuestion(name)))
    throw Abort();
  // The record is built locally and stored after the lock has been obtained. If locking throws,
  // pendingDelete_ stays unset and no later call tries to release a lock that was not taken.
  PendingDelete pending;
  pending.firmNo = firmNo;
  // When the check fails, the folder stays empty in the record; AfterDelete reads that as having
  // no folder to remove.
  try {
    pending.folder = OwnFirmFolder(F(firms, "Katalog").asString(), firmNo);
  } catch (const Error &) {
    // A folder that is not the firm's own alone stays where it is.
  }
  // The row is held from now on, so that the engine's delete cannot then find it locked by
  // another user after the firm's other rows are gone.
  const qint64 rowId = firms.currentRowId();
  firms.database()->locks().lockRecord(firms.tableDef().name, rowId, static_cast<Dataset *>(&firms));
  pending.rowId = rowId;
  pendingDelete_ = pending;
}

void FirmRules::WithinDelete() {
  // The firm's rows go inside the transaction that removes the firm row: a refusal of any of them
  // brings the firm row back with them.
  if (!pendingDelete_)
    return;
  try {
    DeleteFirmRows(pendingDelete_->firmNo);
  } catch (...) {
    // DeleteFirmRows has put its rows back; the firm row comes back with the transaction.
    ReleasePendingDelete();
    throw;
  }
  // Set once the rows are gone from the details. If the surrounding transaction is still rolled
  // back, ReleasePendingDelete sees the mark and has the three views read their rows again.
  pendingDelete_->rowsTouched = true;
}

void FirmRules::AfterDelete() {
  if (!pendingDelete_)
    return;
  // ReleasePendingDelete clears the member, so the number and folder are copied first for the work
  // below.
  PendingDelete pending = *pendingDelete_;
  // The deletion stands, so there are no returned rows to read; clearing the mark keeps the
  // release to the lock alone.
  pendingDelete_->rowsTouched = false;
  ReleasePendingDelete();
  // The row is gone: what remains keyed by its number goes too, so that a new firm given the
  // number inherits nothing. A failure here no longer touches another firm.
  QStringList failures;
  // The settings and the folder are handled in separate blocks, so a failure with one does not
  // keep the other from being removed.
  try {
    EraseFirmSections(pending.firmNo);
  } catch (const Error &e) {
    failures << e.text();
  }
  try {
    HourglassCursor hourglass;
    if (!pending.folder.isEmpty())
      RemoveFirmFolder(pending.folder);
  } catch (const Error &e) {
    failures << e.text() +
                    (e.detail().isEmpty() ? QString() : QStringLiteral(" (") + e.detail() + QLatin1Char(')'));
  }
  // The firm row is already gone and throwing could not bring it back, so the failures are
  // gathered into one message instead of being raised.
  if (!failures.isEmpty())
    ErrorMsg(QStringLiteral("Firmę usunięto, ale nie wszystko udało się uprzątnąć:\r\n") +
             failures.join(QStringLiteral("\r\n")));
}

} // namespace dz
