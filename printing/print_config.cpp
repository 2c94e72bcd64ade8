/*
 * Reads and writes the print parameters through one table that ties each ini key to a member of
 * TPrintPrzelCfg and its default. Load lays the sources over one another, a later one replacing
 * only the keys it holds, and Save writes the members back in full to a single section. Load also
 * fixes the section on which saving and clearing act, so those do nothing before it. The rest
 * converts between millimetres and the whole units that the files hold.
 */
#include "printing/print_config.h"

#include "data/transfer_fields.h"
#include "foundation/ini_file.h"
#include "foundation/progress.h"
#include "foundation/settings.h"

#include <cmath>
#include <limits>
#include <variant>

namespace dz {

namespace {

using C = TPrintPrzelCfg;
using Member = std::variant<bool C::*, int C::*, QString C::*>;
using Value = std::variant<bool, int, QString>;

// The type held by def must be the type of the member: SetDefault fetches it with std::get, which
// throws on a mismatch. An int default for a bool member therefore compiles and fails only at the
// first Load.
struct Key {
  const char *key;
  Member member;
  Value def;
};

const QString kUserCanChange = QStringLiteral("UserCanChange");

QString Dashes(int n) {
  return QString(n, QLatin1Char('-'));
}

// Every stored parameter with its key and built-in default, in the order of writing.
const std::vector<Key> &Keys() {
  // The key texts are what existing settings files contain, so changing one orphans the values
  // stored under it. Numbers are stored units: Left2v 6000 is 60 mm, while nrwRachOdbTop 20640 is
  // 20.64 mm. Changing a position or narrow-part default also calls for the matching constant in
  // print_ops.cpp.
  static const std::vector<Key> keys = {
      {"_1", &C::KolorFormularza, QStringLiteral("czerwony")},
      {"_73", &C::Odcien, 1},
      {"_74", &C::Margines, 0},
      {"_2", &C::Ext, QStringLiteral("wmf")},
      {"_3", &C::ABCD, true},
      {"_4", &C::WPAlways, 2},
      {"_5", &C::NWPAlways, false},
      {"_6", &C::NPrintPLN, false},
      {"_7", &C::RodzajNadruku, 0},
      {"_8", &C::NadrukPelnyNrRachZus, false},
      {"_9", &C::PelnyTypWydruku, true},
      {"_10", &C::PrzelewWTrybieRecznym, false},
      {"_11", &C::Date1, false},
      {"_12", &C::Date2, false},
      {"_13", &C::Date3, false},
      {"_14", &C::Date4, true},
      {"_15", &C::Konto1, false},
      {"_16", &C::Konto2, false},
      {"_17", &C::Konto3, false},
      {"_18", &C::Konto4, false},
      {"_19", &C::DateO, false},
      {"_20", &C::DateBO, false},
      {"_21", &C::DateZ, false},
      {"_22", &C::DateBZ, true},
      {"_23", &C::KontoO, false},
      {"_24", &C::KontoBO, false},
      {"_25", &C::KontoZ, true},
      {"_26", &C::KontoBZ, false},
      {"_27", &C::Left1v, 0},
      {"_28", &C::Left2v, 6000},
      {"_29", &C::Top1v, 8400},
      {"_30", &C::Top2v, 19000},
      {"_31", &C::Left1h, 0},
      {"_32", &C::Left2h, 14850},
      {"_33", &C::Top1h, 0},
      {"_34", &C::Top2h, 10500},
      {"_35", &C::Left1h3, 950},
      {"_36", &C::Left2h3, 13900},
      {"_37", &C::Left3h3, 7400},
      {"_38", &C::Top1h3, 0},
      {"_39", &C::Top2h3, 10500},
      {"_40", &C::nrwRachOdbOn, true},
      {"_41", &C::nrwRachOdbTop, 20640},
      {"_42", &C::nrwOdbiorcaOn, true},
      {"_43", &C::nrwOdbiorcaTop, 9000},
      {"_44", &C::nrwTytulemOn, true},
      {"_45", &C::nrwTytulemTop, 29100},
      {"_46", &C::nrwKwotaOn, true},
      {"_47", &C::nrwKwotaTop, 37570},
      {"_48", &C::nrwSlownieOn, true},
      {"_49", &C::nrwSlownieTop, 45770},
      {"_50", &C::nrwZleceniodawcaOn, true},
      {"_51", &C::nrwZleceniodawcaTop, 60000},
      {"_52", &C::nrwUwagaOn, false},
      {"_53", &C::nrwUwagaTop, 71170},
      {"_54", &C::nrwUwaga, QString()},
      {"_55", &C::nrwCzcionka, QStringLiteral("Arial")},
      {"_56", &C::nrwCzcionkaSize, 8},
      {"_57", &C::odcinekO, QStringLiteral("C")},
      {"_58", &C::odcinekBO, QStringLiteral("B")},
      {"_59", &C::odcinekZ, QStringLiteral("D")},
      {"_60", &C::odcinekBZ, QStringLiteral("A")},
      {"_61", &C::PrintO, true},
      {"_62", &C::PrintBO, true},
      {"_63", &C::PrintZ, true},
      {"_64", &C::PrintBZ, true},
      {"_65", &C::Print1, true},
      {"_66", &C::Print2, true},
      {"_666", &C::Print3, true},
      {"_67", &C::Print4, true},
      {"_68", &C::IBANPrintSpaceRecznyOdb, false},
      {"_69", &C::IBANPrintSpaceRecznyZlec, false},
      {"_70", &C::FormatReczny, QStringLiteral("N------------")},
      {"_71", &C::FormatMaszynowy, QStringLiteral("**N**") + Dashes(56)},
      {"_72", &C::SlownieWSkrocie, true},
  };
  return keys;
}

// These names are only ever deleted here, not read, so a value found under one of them has no
// effect on Load. Odcien and Margines have no named key in the list.
const char *const kLegacyKeys[] = {
    "KolorFormularza",
    "Ext",
    "ABCD",
    "WPAlways",
    "NWPAlways",
    "NPrintPLN",
    "RodzajNadruku",
    "NadrukPelnyNrRachZus",
    "PelnyTypWydruku",
    "PrzelewWTrybieRecznym",
    "Date1",
    "Date2",
    "Date3",
    "Date4",
    "Konto1",
    "Konto2",
    "Konto3",
    "Konto4",
    "DateO",
    "DateBO",
    "DateZ",
    "DateBZ",
    "KontoO",
    "KontoBO",
    "KontoZ",
    "KontoBZ",
    "Left1v",
    "Left2v",
    "Top1v",
    "Top2v",
    "Left1h",
    "Left2h",
    "Top1h",
    "Top2h",
    "Left1h3",
    "Left2h3",
    "Left3h3",
    "Top1h3",
    "Top2h3",
    "nrwRachOdbOn",
    "nrwRachOdbTop",
    "nrwOdbiorcaOn",
    "nrwOdbiorcaTop",
    "nrwTytulemOn",
    "nrwTytulemTop",
    "nrwKwotaOn",
    "nrwKwotaTop",
    "nrwSlownieOn",
    "nrwSlownieTop",
    "nrwZleceniodawcaOn",
    "nrwZleceniodawcaTop",
    "nrwUwagaOn",
    "nrwUwagaTop",
    "nrwUwaga",
    "nrwCzcionka",
    "nrwCzcionkaSize",
    "odcinekO",
    "odcinekBO",
    "odcinekZ",
    "odcinekBZ",
    "PrintO",
    "PrintBO",
    "PrintZ",
    "PrintBZ",
    "Print1",
    "Print2",
    "Print3",
    "Print4",
    "IBANPrintSpaceRecznyOdb",
    "IBANPrintSpaceRecznyZlec",
    "FormatReczny",
    "FormatMaszynowy",
    "SlownieWSkrocie",
};

// A value as the ini readers take it: integers and booleans fall back to the given value when the
// stored text is no number; a string key present with an empty value is the empty text.
void ReadKey(C &cfg, const IniDocument &doc, const QString &section, const Key &k) {
  // A key that is absent leaves the member as the previous source set it; the layering in Load
  // rests on this.
  const std::optional<QString> stored = doc.Value(section, QLatin1String(k.key));
  if (!stored)
    return;
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(cfg.*member)>;
        if constexpr (std::is_same_v<T, QString>) {
          cfg.*member = *stored;
        } else {
          // For a boolean, any number but zero counts as true, so "2" reads as true. Text that
          // does not parse keeps the value from the source before.
          const std::optional<int> n = ini::ParseInteger(*stored);
          if (n) {
            if constexpr (std::is_same_v<T, bool>)
              cfg.*member = *n != 0;
            else
              cfg.*member = *n;
          }
        }
      },
      k.member);
}

// The reverse of ReadKey: booleans become "1" or "0" and integers plain decimal text, so a saved
// value reads back unchanged.
QString StoredText(const C &cfg, const Key &k) {
  return std::visit(
      [&](auto member) -> QString {
        using T = std::remove_cvref_t<decltype(cfg.*member)>;
        if constexpr (std::is_same_v<T, QString>)
          return cfg.*member;
        else if constexpr (std::is_same_v<T, bool>)
          return cfg.*member ? QStringLiteral("1") : QStringLiteral("0");
        else
          return QString::number(cfg.*member);
      },
      k.member);
}

void SetDefault(C &cfg, const Key &k) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(cfg.*member)>;
        cfg.*member = std::get<T>(k.def);
      },
      k.member);
}

void DropLegacy(IniDocument &doc, const QString &section) {
  for (const char *key : kLegacyKeys)
    doc.DeleteKey(section, QLatin1String(key));
}

// Without a user file the result is an empty document, in which ReadKey finds no key and so
// changes nothing.
IniDocument ReadOrEmpty(const IniFile *file) {
  return file ? file->Read() : IniDocument();
}

} // namespace

const QString TPrintPrzelCfg::kBaseSection = QStringLiteral("Veririv");

// Works on the digits and not through a double, where 2.3 * 100 comes out just below 230 and would
// be cut to 229. For "-2,359" at 100 a millimetre, whole is 2, fraction 35 and the 9 is dropped,
// which gives -235.
std::optional<int> StoredUnitsFromMillimetres(const QString &text, int unitsPerMillimetre) {
  int places = 0;
  // Counts the decimal places one unit stands for: 100 gives 2 and 1000 gives 3. The unit has to
  // be a power of ten, or the fraction would be scaled differently from the whole part.
  for (int u = unitsPerMillimetre; u > 1; u /= 10)
    ++places;
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
    negative = t[i++] == QLatin1Char('-');
  qint64 whole = 0;
  int digits = 0;
  // isDigit also accepts digits of other scripts, for which subtracting '0' gives no digit value;
  // the limit of 128 keeps to ASCII.
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
    whole = whole * 10 + (t[i].unicode() - '0');
    // Tested after each digit, so a long run of digits cannot overflow whole, and the
    // multiplication further down stays within 64 bits.
    if (whole > std::numeric_limits<int>::max())
      return std::nullopt;
  }
  qint64 fraction = 0;
  int fractionPlaces = 0;
  if (i < t.size() && (t[i] == QLatin1Char(',') || t[i] == QLatin1Char('.'))) {
    for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits)
      if (fractionPlaces < places) { // further places are cut off: truncation toward zero
        fraction = fraction * 10 + (t[i].unicode() - '0');
        ++fractionPlaces;
      }
  }
  // At least one digit is needed on either side of the separator, and nothing may follow the
  // number. At 100 a millimetre ",5" gives 50 and "5," gives 500, while "-", "," and "1,5x" give
  // nothing.
  if (digits == 0 || i != t.size())
    return std::nullopt;
  // Pads a short fraction to full places: in "2,3" the 3 becomes 30, and the sum is 230.
  for (; fractionPlaces < places; ++fractionPlaces)
    fraction *= 10;
  const qint64 units = whole * unitsPerMillimetre + fraction;
  const qint64 value = negative ? -units : units;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
    return std::nullopt;
  return int(value);
}

std::optional<int> StoredUnitsFromMillimetres(double shown, int decimals, int unitsPerMillimetre) {
  if (!std::isfinite(shown))
    return std::nullopt;
  // Formatting rounds to the places the control shows, and the text version then cuts places
  // beyond the unit. The caller gets the units of the number on the screen and not of the binary
  // value behind it.
  return StoredUnitsFromMillimetres(QString::number(shown, 'f', decimals), unitsPerMillimetre);
}

TPrintPrzelCfg::TPrintPrzelCfg(Settings &settings) : settings_(settings) {}

QStringList TPrintPrzelCfg::StoredKeys() {
  QStringList out;
  for (const Key &k : Keys())
    out << QLatin1String(k.key);
  return out;
}

QStringList TPrintPrzelCfg::LegacyKeys() {
  QStringList out;
  for (const char *key : kLegacyKeys)
    out << QLatin1String(key);
  return out;
}

void TPrintPrzelCfg::Load(int kind, const QString &baseSection, bool perUser) {
  HourglassCursor hourglass;
  const IniFile program(ProgramIniPath());
  const IniDocument common = program.Read();
  // The permission is taken from the common file alone, so an entry in the user's own file does
  // not grant it. An absent or unreadable value counts as off.
  const bool userCanChange =
      ini::ParseInteger(common.Value(kBaseSection, kUserCanChange).value_or(QStringLiteral("0")))
          .value_or(0) != 0;
  const IniDocument own = perUser && userCanChange ? ReadOrEmpty(settings_.UserIni()) : IniDocument();

  // Assigned only after the files are read, so an exception from reading leaves the object with
  // its previous values and section.
  kind_ = kind;
  perUser_ = perUser;
  baseSection_ = baseSection;
  // The users' files name the tax and ZUS sections this way, whatever the base.
  section_ = kind == KindTax   ? QStringLiteral("Przelew_PIT")
             : kind == KindZus ? QStringLiteral("Przelew_ZUS")
                               : baseSection;

  for (const Key &k : Keys()) {
    SetDefault(*this, k);
    // Skipping the key here leaves the default "wmf" in place for the tax and ZUS kinds unless
    // their own section names another. The ordinary kind still gets it from the next loop, because
    // its own section is the base section.
    if (qstrcmp(k.key, "_2") == 0)
      continue; // the picture extension comes from the kind's section alone
    ReadKey(*this, common, kBaseSection, k);
  }
  for (const Key &k : Keys())
    ReadKey(*this, common, section_, k);
  if (perUser && userCanChange)
    for (const Key &k : Keys())
      ReadKey(*this, own, section_, k);
}

void TPrintPrzelCfg::Reload() {
  // Load receives a reference to baseSection_ itself and assigns it to the same member, which
  // QString allows. Load must therefore not clear that member before it has used the parameter.
  if (!section_.isEmpty())
    Load(kind_, baseSection_, perUser_);
}

// Writes values that came from a default or from the common section too. Afterwards the section
// holds a full set, so later changes in the common section no longer show through it.
void TPrintPrzelCfg::Save() {
  if (section_.isEmpty())
    return;
  HourglassCursor hourglass;
  const auto write = [this](IniDocument &doc) {
    for (const Key &k : Keys())
      doc.SetValue(section_, QLatin1String(k.key), StoredText(*this, k));
    DropLegacy(doc, section_);
  };
  if (perUser_) {
    if (IniFile *own = settings_.UserIni())
      own->Update(write);
  } else {
    IniFile(ProgramIniPath()).Update(write);
  }
}

// Deletes the keys instead of writing defaults, so that the next Load finds the values of the
// sources below. The members in memory stay as they are until then.
void TPrintPrzelCfg::ClearStored() {
  if (section_.isEmpty())
    return;
  HourglassCursor hourglass;
  const auto clear = [this](IniDocument &doc) {
    for (const Key &k : Keys())
      doc.DeleteKey(section_, QLatin1String(k.key));
    DropLegacy(doc, section_);
  };
  // While the permission is off, Load takes nothing from the user's file, so the section to clear
  // is the one in program.ini.
  if (perUser_ && settings_.ReadProgramBool(kBaseSection, kUserCanChange, false)) {
    if (IniFile *own = settings_.UserIni())
      own->Update(clear);
  } else {
    IniFile(ProgramIniPath()).Update(clear);
  }
}

// Acts on program.ini whatever PerUser was in the last Load, and leaves the numbered keys alone.
void TPrintPrzelCfg::DropLegacyKeys() {
  if (section_.isEmpty())
    return;
  IniFile(ProgramIniPath()).Update([this](IniDocument &doc) { DropLegacy(doc, section_); });
}

// Needs a Load only for the section name; it reaches the user's file even when that Load was not
// per user.
void TPrintPrzelCfg::DropLegacyUserKeys() {
  if (section_.isEmpty())
    return;
  if (IniFile *own = settings_.UserIni())
    own->Update([this](IniDocument &doc) { DropLegacy(doc, section_); });
}

// Copies from the members as they are now, so it has to be called again after a Load or an edit of
// the stored positions. Dividing by 100.0 keeps the fraction: 14850 gives 148.5.
void TPrintPrzelCfg::SelectCoords(int layoutCode) {
  const auto mm = [](int stored) { return stored / 100.0; };
  switch (layoutCode) {
  case 2:
    Left1 = mm(Left1v), Left2 = mm(Left2v), Top1 = mm(Top1v), Top2 = mm(Top2v);
    break;
  case 4:
    Left1 = mm(Left1h), Left2 = mm(Left2h), Top1 = mm(Top1h), Top2 = mm(Top2h);
    break;
  case 6:
    Left1 = mm(Left1h3), Left2 = mm(Left2h3), Left3 = mm(Left3h3), Top1 = mm(Top1h3), Top2 = mm(Top2h3);
    break;
  default:
    break;
  }
}

} // namespace dz
