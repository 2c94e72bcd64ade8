// The options of the bank export: every control of the export dialog with the systems that show it,
// its settings key per system, its type and default, all kept in section "Veririv" of the user's
// user<N>.ini. The dialog builds its controls from this table and the run reads the same values,
// so a key is named once.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace dz {

class Settings;

inline const QString kExportSection = QStringLiteral("Veririv");

enum class OptionType { Bool, Index, Text };
enum class OptionControl { CheckBox, RadioGroup, ComboBox, LineEdit };

struct ExportOptionSpec {
  QString name; // stable name of the control, for the dialog and the tests
  QString caption;
  OptionControl control = OptionControl::CheckBox;
  OptionType type = OptionType::Bool;
  QStringList items; // radio groups and lists
  int maxLength = 0; // text edits; 0: no limit
  QString hint;
  std::vector<int> systems;       // list indexes that show it
  QStringList keys;               // one per system, in the order of `systems`
  std::vector<QVariant> defaults; // one per system
  bool stored = true;             // "Rodzaj przelewu" of Getin Bank is never stored
};

const std::vector<ExportOptionSpec> &ExportOptionSpecs();
const ExportOptionSpec *FindExportOption(const QString &name);

// Key of the target file name per system ("BGZFN" … "ZorbaPKOBPFileName").
QString TargetKeyOf(int system);
// The default target: the database folder and the system's file name; KB24 by its format item
// ("Przelewy.txt" or "Przelewy.csv").
QString DefaultTargetOf(int system, const QString &mainDir, int kb24Format = 0);
// `path` with its extension replaced by ".txt" (format item 0) or ".csv" (item 1).
QString WithFormatExtension(const QString &path, int formatItem);

// The values of the options of one system, by control name.
class ExportOptions {
public:
  void Set(const QString &name, const QVariant &value) { values_.insert(name, value); }
  bool Bool(const QString &name) const { return values_.value(name).toBool(); }
  int Index(const QString &name) const { return values_.value(name).toInt(); }
  QString Text(const QString &name) const { return values_.value(name).toString(); }
  bool Has(const QString &name) const { return values_.contains(name); }

private:
  QHash<QString, QVariant> values_;
};

// The values of a system's options from the user's settings (defaults where a key is missing);
// options the system does not show get their neutral values.
ExportOptions LoadExportOptions(const Settings &settings, int system);
void SaveExportOptions(Settings &settings, int system, const ExportOptions &options);
// The stored target name (with its quotes, as the edit shows it) and its default.
QString LoadTargetName(const Settings &settings, int system, const QString &mainDir);

} // namespace dz
