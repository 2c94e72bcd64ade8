// The field rules of the conversion of older data.
#include "shell/conversion_field_rules.h"

#include "data/seed_set.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/exception_handler.h"
#include "foundation/polish_text.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <map>

namespace dz {

namespace {

// The table's name is upper-cased before the comparison, so the name argument has to be given in
// capitals with its extension, as in "FIRM.DB"; another spelling would not match.
bool IsTable(const Dataset &ds, const char *name) {
  return UpperCasePL(ds.tableName()) == QLatin1String(name);
}

// The comparison is exact, so upperName must already have passed through UpperCasePL. The
// candidates are read as UTF-8, which leaves room for Polish letters.
bool OneOf(const QString &upperName, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (upperName == QString::fromUtf8(n))
      return true;
  return false;
}

// The id goes into an error text, so a table without "@I" yields an empty string instead of a
// second error.
QString OldRowId(Dataset &oldTable) {
  Field *id = oldTable.findField(QStringLiteral("@I"));
  return id != nullptr ? id->asString() : QString();
}

// Makes group names comparable between the seed and the old table: " Abc " and "ABC" give the same
// key.
QString GroupKey(const QString &name) {
  return UpperCasePL(name.trimmed());
}

// The groups a new database starts with, as the seed's rows of RIGHTS.DB give them, by name. An
// unreadable seed gives none.
std::map<QString, RowData> SeedGroups(const QString &seed) {
  std::map<QString, RowData> groups;
  if (seed.isEmpty())
    return groups;
  // An exception here ends the reading but not the conversion: the rights then simply find no seed
  // group and get no default from it.
  try {
    for (const SeedRow &row : ReadSeedRows(seed + QStringLiteral("/BIN/rows.txt")))
      if (UpperCasePL(row.table) == QLatin1String("RIGHTS.DB"))
        groups[GroupKey(row.values.value(QStringLiteral("NAZWA")).toString())] = row.values;
  } catch (const std::exception &) {
  }
  return groups;
}

// A right the old group table lacks: what a new database gives the group of that name.
bool SeedGroupRight(Field &f, Dataset &oldTable) {
  // The group is looked up by the name in the old table's current row, so that table must stand on
  // the row being converted.
  Field *name = oldTable.findField(QStringLiteral("NAZWA"));
  if (name == nullptr)
    return false;
  // Read once per seed folder, not for every row and field.
  static std::map<QString, std::map<QString, RowData>> seeds;
  const QString seed = SeedDirectory();
  // An empty result is kept as well, so a seed folder that gave no groups is not read again for
  // the rest of the run.
  auto known = seeds.find(seed);
  if (known == seeds.end())
    known = seeds.emplace(seed, SeedGroups(seed)).first;
  const std::map<QString, RowData> &groups = known->second;
  const auto group = groups.find(GroupKey(name->asString()));
  if (group == groups.end())
    return false;
  // Column names are compared in capitals, so the seed and the table may spell them differently. A
  // seed row without this column sets nothing and gives false.
  for (auto it = group->second.constBegin(); it != group->second.constEnd(); ++it)
    if (UpperCasePL(it.key()) == UpperCasePL(f.name())) {
      f.setValue(it.value());
      return true;
    }
  return false;
}

} // namespace

void CopyUpgradeFieldValue(Dataset &newTable, Dataset &oldTable, int oldPos, int newPos) {
  Field &source = oldTable.field(oldPos);
  Field &target = newTable.field(newPos);
  const QString name = UpperCasePL(source.name());
  // Both types are tested, so a "DOMYŚLNY" that is already Logical in the old table takes the
  // plain copy below. Any text other than exactly "X", an empty one included, becomes false.
  if (IsTable(newTable, "BANKACC.DB") && name == QStringLiteral("DOMYŚLNY") &&
      target.type() == FieldType::Logical && IsTextType(source.type())) {
    target.setBoolean(source.asString() == QLatin1String("X"));
    return;
  }
  if (name == QLatin1String("@F6DATACZAS") || name == QLatin1String("@F7DATACZAS")) {
    try {
      target.setValue(source.value());
    } catch (const std::exception &) {
      // A stamp that does not fit is left empty rather than stopping the table.
    }
    return;
  }
  try {
    target.setValue(source.value());
  } catch (const std::exception &e) {
    throw Error(ExceptionText(e) + QStringLiteral("\rPlik ") + oldTable.tableName() +
                QStringLiteral(", rekord @I=") + OldRowId(oldTable) + QStringLiteral(", pole: ") +
                source.name());
  }
}

// The new table's name picks the block and the field's upper-cased name picks the value. The
// blocks of BANKACC.DB, FIRM.DB, OWNERS.DB and ST.DB answer false themselves for a field they do
// not list. KONTRAH.DB and KP.DB are tested together with one field name, so their other fields
// reach the final return.
bool DefaultForNewField(Dataset &newTable, Dataset &oldTable, int newPos) {
  Field &f = newTable.field(newPos);
  const QString name = UpperCasePL(f.name());
  if (IsTable(newTable, "BANKACC.DB")) {
    if (name == QLatin1String("@WYDRUK"))
      f.setString(QStringLiteral("0"));
    else if (OneOf(name, {"@COMMONPRINTOPS", "AKTYWNY"}))
      f.setBoolean(true);
    else if (name == QLatin1String("POZWOLNALUKI"))
      f.setBoolean(false);
    else
      return false;
    return true;
  }
  // The lists group the fields by the default they share, and the first match wins, so a name
  // belongs in one list. "MINODSETKI" is set in scaled money units, hence the factor kMoneyScale
  // on its 10.
  if (IsTable(newTable, "FIRM.DB")) {
    if (OneOf(name, {"@EXPORTDOK", "@IMPORTDOK", "@KSIEGOWOSC", "ALGORYTM", "PRECYZJAILE", "MARZA"}))
      f.setInteger(0);
    else if (OneOf(name, {"@USFULLNAME", "@STNRINGRUPA", "@WYPNRINGRUPA", "@STWYPSKIPGAPS", "KONTRGLOBAL",
                          "ZDARZGLOBAL", "SRPMPK", "SRMPK", "KASAGODZINY", "INDEKSYASORTYMENTOWE", "NRSERYJNE",
                          "KONTRAKTY", "TRANSAKCJE ZAGRANICZNE", "WALUTY", "TAXI", "RR", "CENYWALUTOWE",
                          "CENYDEDYKOWANE", "KURSCEN", "ZALICZKI", "EFAKTURY"}))
      f.setBoolean(false);
    else if (OneOf(name, {"@STAUTONREWID", "@WYPAUTONREWID", "ODDZIELNA AMORTYZACJA", "WZORCEWLACZONE",
                          "POMINWEEKENDY", "KASAWLACZONA", "WINDYKACJAWLACZONA", "MAGAZYNWLACZONY",
                          "ODPISWMIESIACULIKWIDACJI", "MAGAZYNMM", "PRZELEWYWLACZONE", "SPRZEDAZWLACZONA",
                          "ROZRACHUNKIWLACZONE", "RESTRYKCJEWLACZONE", "NALEZNOSCIWLACZONE", "VAT7"}))
      f.setBoolean(true);
    else if (name == QLatin1String("NRSERYJNENAZWA"))
      f.setString(QStringLiteral("Nr seryjny"));
    else if (name == QLatin1String("NRSERYJNESZEROKOSC"))
      f.setInteger(80);
    else if (name == QLatin1String("MINODSETKI"))
      f.setMoneyUnits(10 * kMoneyScale);
    else
      return false;
    return true;
  }
  if (IsTable(newTable, "OWNERS.DB")) {
    // The number passed to CopyOwnerAddress equals the one just stored, 0 for "@ZOPS" and 2 for
    // "@KOPS"; keep each pair in step.
    if (name == QLatin1String("@ZOPS")) {
      f.setInteger(0);
      TDM::CopyOwnerAddress(newTable, 0);
    } else if (name == QLatin1String("@KOPS")) {
      f.setInteger(2);
      TDM::CopyOwnerAddress(newTable, 2);
    } else if (name == QLatin1String("ILOSC_SKLADEK")) {
      f.setInteger(1);
    } else if (name == QLatin1String("ILOSC_SKLADEK_ZDROW")) {
      // The count is read from the new row, so "Ilosc_skladek" has to be filled before this field
      // is reached: a carried value of 3 gives 3 here, the default above gives 1.
      Field *count = newTable.findField(QStringLiteral("Ilosc_skladek"));
      if (count == nullptr)
        return false;
      f.setValue(count->value());
    } else if (name == QLatin1String("OBNIZONE_PODSTAWY_ERCW")) {
      f.setBoolean(false);
      return false;
    } else {
      return false;
    }
    return true;
  }
  if (IsTable(newTable, "KONTRAH.DB") && name == QLatin1String("NIP1")) {
    // The value is derived from the old row's "Nip", so it does not depend on whether the new
    // row's own fields have been copied yet.
    Field *nip = oldTable.findField(QStringLiteral("Nip"));
    if (nip == nullptr)
      return false;
    f.setString(NormalizeNip(nip->asString()));
    return true;
  }
  if (IsTable(newTable, "ST.DB")) {
    if (name == QLatin1String("KOMPLET"))
      f.setInteger(0);
    else if (name == QLatin1String("TYP"))
      f.setInteger(4);
    else
      return false;
    return true;
  }
  if (IsTable(newTable, "RIGHTS.DB"))
    return SeedGroupRight(f, oldTable);
  if (IsTable(newTable, "KP.DB") && name == QLatin1String("DIVIDEINTOUSERS")) {
    f.setBoolean(false);
    return true;
  }
  return false;
}

} // namespace dz
