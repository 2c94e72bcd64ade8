// The converter's switch set: its two written forms and its two readers.
#include "foundation/converter_switches.h"

namespace dz {

namespace {

QString Quoted(const QString &value) {
  return QLatin1Char('"') + value + QLatin1Char('"');
}

// Used only when archiveKind is not 0. Every kind but 1 becomes "DANE", which TakeItem reads back
// as 2, so a kind of 3 returns as 2.
QString ArchiveModeText(int kind) {
  return kind == 1 ? QStringLiteral("BIN") : QStringLiteral("DANE");
}

// One item onto the switches; false when it names no switch.
bool TakeItem(ConverterSwitches &s, const QString &item) {
  // Pairs a key with the member it fills, so a new text switch needs one line in the table that
  // matches its key length.
  struct Key {
    const char *key;
    QString ConverterSwitches::*value;
  };
  static const Key kLong[] = {{"/AA:", &ConverterSwitches::archiveDir},
                              {"/AT:", &ConverterSwitches::targetDir}};
  static const Key kShort[] = {
      {"/M:", &ConverterSwitches::mainDir},    {"/D:", &ConverterSwitches::firmDir},
      {"/V:", &ConverterSwitches::version},    {"/P:", &ConverterSwitches::prefix},
      {"/S:", &ConverterSwitches::sourceKind}, {"/N:", &ConverterSwitches::nonTemplate}};
  if (item.startsWith(QLatin1String("/AM:"))) {
    // "/AM:" with nothing after it means no archive (0), "/AM:BIN" gives 1 and any other text 2.
    const QString mode = item.mid(4);
    s.archiveKind = mode.isEmpty() ? 0 : (mode == QLatin1String("BIN") ? 1 : 2);
    return true;
  }
  for (const Key &k : kLong)
    if (item.startsWith(QLatin1String(k.key))) {
      // The cut must equal the key's length: four characters here, three for the short keys below.
      // "/AA:x" leaves "x".
      s.*k.value = item.mid(4);
      return true;
    }
  for (const Key &k : kShort)
    if (item.startsWith(QLatin1String(k.key))) {
      s.*k.value = item.mid(3);
      return true;
    }
  return false;
}

} // namespace

QStringList ConverterArguments(const ConverterSwitches &s) {
  QStringList args{QStringLiteral("/M:") + s.mainDir,    QStringLiteral("/D:") + s.firmDir,
                   QStringLiteral("/V:") + s.version,    QStringLiteral("/P:") + s.prefix,
                   QStringLiteral("/S:") + s.sourceKind, QStringLiteral("/N:") + s.nonTemplate};
  // The two folders travel only with an archive kind; with kind 0 they are left out even when they
  // are filled.
  if (s.archiveKind != 0)
    args << QStringLiteral("/AM:") + ArchiveModeText(s.archiveKind) << QStringLiteral("/AA:") + s.archiveDir
         << QStringLiteral("/AT:") + s.targetDir;
  if (s.ledger)
    args << QStringLiteral("/FK:");
  if (s.ledgerRequested)
    args << QStringLiteral("/Fk:");
  return args;
}

// Quotes keep blanks and slashes inside a value when SplitConverterSwitchString takes the line
// apart. The version alone is written without them, so it has to be free of both.
QString ConverterSwitchString(const ConverterSwitches &s) {
  QString line = QStringLiteral("/M:") + Quoted(s.mainDir) + QStringLiteral(" /D:") + Quoted(s.firmDir) +
                 QStringLiteral(" /V:") + s.version + QStringLiteral(" /P:") + Quoted(s.prefix) +
                 QStringLiteral(" /S:") + Quoted(s.sourceKind) + QStringLiteral(" /N:") +
                 Quoted(s.nonTemplate);
  if (s.archiveKind != 0)
    line += QStringLiteral(" /AM:") + ArchiveModeText(s.archiveKind) + QStringLiteral(" /AA:") +
            Quoted(s.archiveDir) + QStringLiteral(" /AT:") + Quoted(s.targetDir);
  // No blank is needed before these flags, because a slash outside quotes starts a new item by
  // itself.
  if (s.ledger)
    line += QStringLiteral("/FK:");
  if (s.ledgerRequested)
    line += QStringLiteral("/Fk:");
  return line;
}

ConverterSwitches ReadConverterArguments(const QStringList &arguments) {
  ConverterSwitches s;
  // The result is dropped on purpose of the format: an item that names no switch changes nothing
  // and stops nothing.
  for (const QString &item : arguments)
    TakeItem(s, item);
  return s;
}

bool ConverterWantsSwitchList(const QStringList &arguments) {
  return arguments.isEmpty() || (arguments.size() == 1 && arguments.front() == QLatin1String("/?"));
}

// Walks the line once with two states, inside quotes or not, and begun or not. For /M:"/a b" /N:""
// it gives "/M:/a b" and "/N:": the slash and blank of the folder survive because they stand in
// quotes.
QStringList SplitConverterSwitchString(const QString &line) {
  QStringList items;
  bool quoted = false;
  bool started = false;
  for (QChar c : line) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == QLatin1Char(' '))
      continue;
    if (!quoted && c == QLatin1Char('/')) {
      // Reading ends at the slash that would open item 22; the items collected so far are kept.
      if (items.size() == kMaxSwitchItems)
        break;
      items << QString();
      started = true;
    }
    // Until the first item exists the list is empty and back() would be invalid.
    if (started)
      items.back() += c;
  }
  return items;
}

ConverterSwitches ReadConverterSwitchString(const QString &line) {
  ConverterSwitches s;
  for (const QString &item : SplitConverterSwitchString(line)) {
    // The two flags differ only in the case of one letter, so this comparison must stay
    // case-sensitive.
    if (item.startsWith(QLatin1String("/FK:")))
      s.ledger = true;
    else if (item.startsWith(QLatin1String("/Fk:")))
      s.ledgerRequested = true;
    else
      TakeItem(s, item);
  }
  return s;
}

} // namespace dz
