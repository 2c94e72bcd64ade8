/*
 * Keeps one table of export options and moves their values between that table and the user's
 * settings. MakeSpecs fills the table through the builders Check, Choice and Edit, and
 * ExportOptionSpecs builds it once and hands out the same copy afterwards. LoadExportOptions and
 * SaveExportOptions walk it in the same way: SlotOf finds the place of a system in an option's
 * list, and that place also selects the settings key and the default. Target file names stand
 * apart from the table, in two arrays indexed directly by system number, which LoadTargetName
 * combines with the stored name.
 */
#include "bankexport/export_options.h"

#include "bankexport/export_record.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"

#include <QFileInfo>

namespace dz {
namespace {

// Loading and saving both pass this value, and they must keep passing the same one so that a saved
// choice is found again.
constexpr int kUserIni = 1;

// The literals hold Polish letters in UTF-8, so each is decoded with fromUtf8 before joining; a
// Latin-1 conversion would garble them. No newline follows the last line.
QString Lines(std::initializer_list<const char *> lines) {
  QStringList out;
  for (const char *l : lines)
    out << QString::fromUtf8(l);
  return out.join(QLatin1Char('\n'));
}

// Only the first line differs between callers, which use it to name the field's own default; the
// list of codes below it is shared.
QString OperationCodesHint(const char *first) {
  return Lines({first, "1 - operacja płacowa", "2 - operacja krajowa", "3 - operacja ZUS",
                "4 - polecenie zapłaty", "5 - uruchomienie kredytu", "6 - spłata kredytu",
                "7 - wypłata lokaty", "9 - ustanowienie lokaty - stand. parametry",
                "10 - operacja zagraniczna", "11 - sprzedaż waluty - stand. parametry",
                "12 - kupno waluty - stand. parametry", "13 - operacja płacowa", "14 - operacja krajowa",
                "15 - polecenie zapłaty", "16 - operacja US", "102 - przelew z dyskietki"});
}

// Base of the other two builders. It leaves control and type at the struct's initial values, a
// check box holding a Bool, and gives every system the same default.
ExportOptionSpec Check(const char *name, const char *caption, std::vector<int> systems, QStringList keys,
                       bool def = false, QString hint = {}) {
  ExportOptionSpec s;
  s.name = QString::fromUtf8(name);
  s.caption = QString::fromUtf8(caption);
  s.systems = std::move(systems);
  s.keys = std::move(keys);
  // The size comes from s.systems because the parameter `systems` has already been moved from. The
  // result is one default per system, so a slot valid for systems is valid here too.
  s.defaults.assign(s.systems.size(), def);
  s.hint = std::move(hint);
  return s;
}

// `def` is a zero-based index into `items`: PolishLetters passes 1 and so starts on "Latin2".
// Check is called first for the common fields, then the control, type and defaults are replaced.
ExportOptionSpec Choice(const char *name, const char *caption, OptionControl control, QStringList items,
                        std::vector<int> systems, QStringList keys, int def, QString hint = {}) {
  ExportOptionSpec s = Check(name, caption, std::move(systems), std::move(keys), false, std::move(hint));
  s.control = control;
  s.type = OptionType::Index;
  s.items = std::move(items);
  // Overwrites the false values that Check put in, so that the defaults hold integers like the
  // stored values of this type.
  s.defaults.assign(s.systems.size(), def);
  return s;
}

// Unlike the other builders it takes a separate default for each system. The caller must pass as
// many defaults as systems, in the same order, since LoadExportOptions indexes them by slot.
ExportOptionSpec Edit(const char *name, const char *caption, std::vector<int> systems, QStringList keys,
                      std::vector<QVariant> defaults, int maxLength = 0, QString hint = {}) {
  ExportOptionSpec s = Check(name, caption, std::move(systems), std::move(keys), false, std::move(hint));
  s.control = OptionControl::LineEdit;
  s.type = OptionType::Text;
  s.defaults = std::move(defaults);
  s.maxLength = maxLength;
  return s;
}

QStringList U(std::initializer_list<const char *> texts) {
  QStringList out;
  for (const char *t : texts)
    out << QString::fromUtf8(t);
  return out;
}

// In each entry the systems and keys are parallel lists. For PayeeRepeatBankNo, SysDefCOM is slot
// 1 and therefore uses key "dfCO". Inserting a system in the middle of one list means inserting
// its key, and for Edit its default, at the same position.
std::vector<ExportOptionSpec> MakeSpecs() {
  const QString repeatHint = QString::fromUtf8("Niektóre banki wymagają aby w polach zawierających numer "
                                               "rachunku zleceniodawcy i odbiorcy znajdował sie "
                                               "na początku powtórzony numer banku (standardowo wyłączone)");
  const QString opsHint = QString::fromUtf8("Zaznacz jeśli masz problemy z importem w programie bankowym");
  std::vector<ExportOptionSpec> s;
  // The only check box that starts switched on. LoadExportOptions refers to this name literally,
  // so renaming it here requires the same change there.
  s.push_back(
      Check("CommonFile", "wspólny plik dla wszystkich numerów banków zleceniodawcy",
            {SysMulticash, SysVeririvKB, SysVideoTEL},
            U({"MulticashCommonFile", "PrzelewKBCommonFile", "VideotelCommonFile"}), true,
            Lines({"Wszystkie przelewy zostaną wyeksportowane do jednego pliku, bez względu na nr banku "
                   "zleceniodawcy.",
                   "Jeśli wyłączysz tą opcję, dla różnych numerów banku zleceniodawcy zostaną utworzone "
                   "różne pliki."})));
  s.push_back(Check("OnlyFirstPart", "Bank Śląski", {SysMulticash}, U({"MulticashOnlyFirstPart"}), false,
                    Lines({"Zaznacz jeśli masz rachunek w Banku Śląskim.",
                           "(Inny format rachunku odbiorcy i zleceniodawcy)"})));
  s.push_back(Check(
      "BRE", "BRE", {SysMulticash}, U({"MBRE"}), false,
      Lines({"Zaznacz jeśli masz rachunek w BRE.", "(Inaczej wypełniane dane odbiorcy i zleceniodawcy)"})));
  s.push_back(Check("IBRE", "iBRE", {SysMulticash}, U({"MIBRE"}), false,
                    Lines({"Zaznacz jeśli masz rachunek internetowy w BRE.", "Dodatkowe pole \"REF:\""})));
  s.push_back(Check("InvestBank", "InvestBank", {SysMulticash}, U({"MINV"}), false,
                    QString::fromUtf8("Zaznacz jeśli masz rachunek w InvestBanku.")));
  s.push_back(
      Check("BISE", "BISE", {SysMulticash}, U({"MBISE"}), false,
            QString::fromUtf8("Zaznacz jeśli masz rachunek w Banku Inicjatyw Społeczno-Ekonomicznych.")));
  s.push_back(Check("PayeeRepeatBankNo", "Nr rachunku odbiorcy z powtórzonym numerem banku",
                    {SysBankSpoldzielczy, SysDefCOM, SysMulticash},
                    U({"BSO", "dfCO", "MultiCashNrBankuWNrRachunku"}), false, repeatHint));
  s.push_back(Check("PayerRepeatBankNo", "Nr rachunku zleceniodawcy z powtórzonym numerem banku",
                    {SysBankSpoldzielczy, SysDefCOM, SysMulticash},
                    U({"BSZ", "dfCZ", "MultiCashNrBankuWNrRachunkuZ"}), false, repeatHint));
  s.push_back(
      Check("PayerWithoutCheckDigits", "Rachunek zleceniodawcy bez liczby kontrolnej", {SysMulticash},
            U({"MCRZNL"}), false,
            QString::fromUtf8("Jeśli rachunek zleceniodawcy  jest w formacie NRB i bank wymaga aby L.k. w "
                              "rachunku zleceniodawcy było pomijane (standardowo wyłączone)")));
  s.push_back(Check("ZusDeclarationYYYYMM", "Nr deklaracji ZUS w formacie RRRRMM", {SysMulticash},
                    U({"MONDZ"}), false,
                    QString::fromUtf8("Zaznacz jeśli wystąpią problemy z przesyłaniem przelewów do ZUS "
                                      "(standardowo wyłączone)")));
  s.push_back(Choice("PolishLetters", "Polskie litery", OptionControl::RadioGroup,
                     U({"Brak", "Latin2", "Windows 1250", "ISO 8859-2"}), {SysMulticash}, U({"MCPL"}), 1,
                     QString::fromUtf8("Standard polskich liter (standardowo LATIN2)")));
  s.push_back(Check(
      "TransferDate", "Data przelewu", {SysBankSpoldzielczy}, U({"BSDP"}), false,
      QString::fromUtf8("Zaznacz, jeśli Twój bank wymaga pola z datą przelewu (standardowo wyłączone)")));
  // The defaults differ by slot: SysBankSpoldzielczy starts with MM/DD/YY and SysGoniec with
  // DD.MM.YY. The separators in the next entry follow the same order, "/" and then ".".
  s.push_back(Edit("DateFormat", "Format", {SysBankSpoldzielczy, SysGoniec}, U({"BSFD", "GFD"}),
                   {QStringLiteral("MM/DD/YY"), QStringLiteral("DD.MM.YY")}, 10));
  s.push_back(Edit("DateSeparator", "Separator", {SysBankSpoldzielczy, SysGoniec}, U({"BSSD", "GSD"}),
                   {QStringLiteral("/"), QStringLiteral(".")}, 1));
  s.push_back(Choice("PayerAccountKind", "Rachunek zleceniodawcy", OptionControl::RadioGroup,
                     U({"identyfikator", "pełny numer"}), {SysGoniec}, U({"GRZ"}), 1));
  s.push_back(Check("Internet", "Internet", {SysDBDirect}, U({"DBDI"}), false, opsHint));
  s.push_back(Check("PayeeExtraData", "Dodatkowe dane rachunku beneficjenta", {SysNetbank}, U({"NDDRB"}),
                    false, opsHint));
  s.push_back(Check("Sorbnet", "Uwzględniać znacznik SORBNET", {SysSezamBPH}, U({"SSRB"}), false, opsHint));
  s.push_back(Check("Individual", "Przelewy indywidualne", {SysDBDirect}, U({"DBIND"}), false,
                    QString::fromUtf8("Rodzaj przelewu: grupowy/indywidualny")));
  s.push_back(Check("Elixir", "Elixir", {SysBZWBK24}, U({"BZWBK24Elixir"}), false,
                    QString::fromUtf8("Rodzaj przelewu: Tani/Elixir")));
  // The count is kept as text, like the other edits, so whoever needs a number has to convert it.
  s.push_back(Edit(
      "LinesPerPart", "Liczba pozycji w pliku", {SysBZWBK24}, U({"BZWBK24LPoz"}), {QStringLiteral("20")}, 0,
      QString::fromUtf8("Plik docelowy zostanie podzielony na części zawierające określoną tutaj "
                        "liczbę pozycji")));
  s.push_back(Edit("VersionNo", "Nr wersji", {SysBZWBK24}, U({"BZWBK24NrW"}), {QStringLiteral("3220106")}, 0,
                   QString::fromUtf8("Nr wersji szablonu importu przelewów (domyślnie 3220106)")));
  // LoadTargetName reads the key "KB24F" directly to choose the default file name, so the key and
  // the order of the items (0 text, 1 csv) must stay in step with it.
  s.push_back(Choice("KB24Format", "Format", OptionControl::ComboBox, U({"tekstowy", "csv"}), {SysKB24},
                     U({"KB24F"}), 0, QString::fromUtf8("Format pliku eksportowego")));
  s.push_back(Check("KB24PayerAccount", "Nr rachunku zleceniodawcy", {SysKB24}, U({"KB24Nr"}), false,
                    QString::fromUtf8("Czy w pliku ma występować nr rachunku zleceniodawcy")));
  s.push_back(Choice("CitiSystem", "System", OptionControl::ComboBox, U({"CitiDirect", "Citibank Online"}),
                     {SysCitibank}, U({"CitiS"}), 0, QString::fromUtf8("Format pliku eksportowego")));
  ExportOptionSpec getin =
      Choice("GetinKind", "Rodzaj przelewu", OptionControl::ComboBox,
             U({"Lista płac", "Inny - Eliksir", "Inny - Sybir"}), {SysGetin}, U({""}), 0);
  // With this flag off, loading returns the default, index 0, before it looks at the key, and
  // saving skips the entry. Each load therefore starts again at the first item.
  getin.stored = false;
  s.push_back(getin);
  // The limit of 3 characters is just enough for the longest code in the hint, 102.
  s.push_back(Edit("OperationOrdinary", "Zwykły", {SysMinibank24}, U({"MBKZ"}), {QStringLiteral("2")}, 3,
                   OperationCodesHint("domyślnie - 2")));
  s.push_back(Edit("OperationTax", "Podatki", {SysMinibank24}, U({"MMBKP"}), {QStringLiteral("16")}, 3,
                   OperationCodesHint("domyślnie - 16")));
  s.push_back(Edit("OperationZus", "Zus", {SysMinibank24}, U({"MMBKZU"}), {QStringLiteral("3")}, 3,
                   OperationCodesHint("domyślnie - 3")));
  return s;
}

// Returns the position of `system` in the option's list, or -1 when the option does not apply to
// it. Callers must test for -1 before indexing keys or defaults.
int SlotOf(const ExportOptionSpec &spec, int system) {
  for (size_t i = 0; i < spec.systems.size(); ++i)
    if (spec.systems[i] == system)
      return int(i);
  return -1;
}

} // namespace

const std::vector<ExportOptionSpec> &ExportOptionSpecs() {
  // Built on the first call and kept until the program ends, so references and pointers into the
  // table stay valid.
  static const std::vector<ExportOptionSpec> specs = MakeSpecs();
  return specs;
}

// Exact, case-sensitive search by control name. The pointer leads into the shared table, so the
// caller must not delete it; an unknown name gives null.
const ExportOptionSpec *FindExportOption(const QString &name) {
  for (const ExportOptionSpec &s : ExportOptionSpecs())
    if (s.name == name)
      return &s;
  return nullptr;
}

// `system` is used directly as the array index, so the order of the keys must follow the numbering
// of the systems. It must also match the order in DefaultTargetOf: index 9 is "GetinFN" here and
// "Zlecimp.txt" there.
QString TargetKeyOf(int system) {
  static const char *keys[] = {"BGZFN",
                               "BSFN",
                               "ParibasFileName",
                               "BZWBK24FN",
                               "CitiFN",
                               "DBFN",
                               "dfCFN",
                               "EIFN",
                               "GBPZFileName",
                               "GetinFN",
                               "GFN",
                               "HeFN",
                               "KB24FN",
                               "Minibank24FileName",
                               "MulticashFileName",
                               "NetbankFileName",
                               "PrzelewKBFileName",
                               "SFN",
                               "VideotelFileName",
                               "ZorbaPKOBPFileName"};
  // The bound repeats the number of entries and has to change along with the array. Numbers
  // outside 0 to 19 give a null string.
  return system >= 0 && system < 20 ? QString::fromLatin1(keys[system]) : QString();
}

QString DefaultTargetOf(int system, const QString &mainDir, int kb24Format) {
  static const char *names[] = {"Przelewy.txt", "Przelewy.txt", "Import.txt",   "Przelewy.txt", "Import.txt",
                                "Przelewy.txt", "Przelewy.txt", "import.csv",   "Przelewy.txt", "Zlecimp.txt",
                                "Przelewy.txt", "Przelewy.txt", "Przelewy.txt", "Przelewy.uni", "Eliksir.pli",
                                "Przelewy.txt", "Import.txt",   "import.txt",   "Przelewy.imp", "Import.txt"};
  if (system < 0 || system >= 20)
    return {};
  QString name = QString::fromLatin1(names[system]);
  // Only format 1 changes the name; any other value keeps the "Przelewy.txt" of the array. For
  // other systems the format is ignored.
  if (system == SysKB24 && kb24Format == 1)
    name = QStringLiteral("Przelewy.csv");
  return JoinPath(mainDir, name);
}

// Only the last suffix is replaced, because completeBaseName keeps the earlier dots: "a/x.y.txt"
// with item 1 becomes "a/x.y.csv". Any item other than 1 gives ".txt".
QString WithFormatExtension(const QString &path, int formatItem) {
  const QFileInfo info(path);
  const QString ext = formatItem == 1 ? QStringLiteral(".csv") : QStringLiteral(".txt");
  const QString folder = info.path();
  const QString base = info.completeBaseName();
  // For a bare file name QFileInfo reports the folder as ".", so the name is returned alone rather
  // than with a folder the user did not type.
  return path.contains(QLatin1Char('/')) ? JoinPath(folder, base + ext) : base + ext;
}

// Sets a value for every option in the table, including those the system does not show, so a later
// Has() on the result is true for all table names.
ExportOptions LoadExportOptions(const Settings &settings, int system) {
  ExportOptions out;
  for (const ExportOptionSpec &spec : ExportOptionSpecs()) {
    const int slot = SlotOf(spec, system);
    if (slot < 0) {
      // An empty QVariant reads as false, 0 or an empty text through the accessors. CommonFile is
      // the exception and becomes true for systems without that check box.
      out.Set(spec.name, spec.name == QLatin1String("CommonFile") ? QVariant(true) : QVariant());
      continue;
    }
    const QVariant def = spec.defaults[slot];
    if (!spec.stored) {
      out.Set(spec.name, def);
      continue;
    }
    const QString key = spec.keys[slot];
    // The type picks the settings reader, and the default is converted to match; SaveExportOptions
    // must pair each type with the corresponding writer.
    switch (spec.type) {
    case OptionType::Bool:
      out.Set(spec.name, settings.ReadUserBool(kExportSection, key, kUserIni, def.toBool()));
      break;
    case OptionType::Index:
      out.Set(spec.name, settings.ReadUserInteger(kExportSection, key, kUserIni, def.toInt()));
      break;
    case OptionType::Text:
      out.Set(spec.name, settings.ReadUserString(kExportSection, key, kUserIni, def.toString()));
      break;
    }
  }
  return out;
}

// Writes only the keys that belong to `system`. Values that loading filled in for options it does
// not show are not written, so other systems' settings stay as they were.
void SaveExportOptions(Settings &settings, int system, const ExportOptions &options) {
  for (const ExportOptionSpec &spec : ExportOptionSpecs()) {
    const int slot = SlotOf(spec, system);
    // The Has test matters for partly filled options: without it a missing name would read as
    // false, 0 or empty and overwrite the stored value.
    if (slot < 0 || !spec.stored || !options.Has(spec.name))
      continue;
    const QString key = spec.keys[slot];
    switch (spec.type) {
    case OptionType::Bool:
      settings.WriteUserBool(kExportSection, key, kUserIni, options.Bool(spec.name));
      break;
    case OptionType::Index:
      settings.WriteUserInteger(kExportSection, key, kUserIni, options.Index(spec.name));
      break;
    case OptionType::Text:
      settings.WriteUserString(kExportSection, key, kUserIni, options.Text(spec.name));
      break;
    }
  }
}

// The default is computed first and used only when no name is stored. The quotes are put on after
// StripOuterQuotes, so callers always receive a quoted name and must strip it before opening the
// file.
QString LoadTargetName(const Settings &settings, int system, const QString &mainDir) {
  int format = 0;
  // The default name of this system depends on its stored format, so the format is read before the
  // default is built; 1 leads to "Przelewy.csv".
  if (system == SysKB24)
    format = settings.ReadUserInteger(kExportSection, QStringLiteral("KB24F"), kUserIni, 0);
  const QString stored = settings.ReadUserString(kExportSection, TargetKeyOf(system), kUserIni,
                                                 DefaultTargetOf(system, mainDir, format));
  return QLatin1Char('"') + StripOuterQuotes(stored) + QLatin1Char('"');
}

} // namespace dz
