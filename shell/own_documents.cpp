/*
 * Matches Dokument.ini entries in both directions: from the main window's code to document names,
 * and from a caption back to a number. Both searches pass each key through OwnNumber, so the
 * program's own numbers and keys that are not numbers never come out of either.
 */
#include "shell/own_documents.h"

#include "foundation/paths.h"
#include "foundation/progvars.h"

namespace dz {

namespace {

const QString kWindows = QStringLiteral("WJakichOknach");
const QString kNames = QStringLiteral("NazwyDokumentów");
const QString kMainWindowCode = QStringLiteral(";MEN;");
constexpr int kFirstOwnNumber = 900;

std::optional<int> OwnNumber(const QString &key) {
  const std::optional<int> n = ini::ParseInteger(key);
  if (!n || *n < kFirstOwnNumber)
    return std::nullopt;
  return n;
}

} // namespace

QString DocumentIniPath() {
  return ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN/Dokument.ini"));
}

QList<OwnDocument> MainWindowDocuments(const IniDocument &ini) {
  QList<OwnDocument> found;
  for (const auto &[key, windows] : ini.Values(kWindows)) {
    const std::optional<int> number = OwnNumber(key);
    // The semicolons belong to the code, so a longer one such as ";MENX;" does not match.
    if (!number || !windows.contains(kMainWindowCode))
      continue;
    const QString name = ini.Value(kNames, key).value_or(QString());
    if (name.isEmpty())
      continue;
    found << OwnDocument{*number, name};
  }
  return found;
}

std::optional<int> DocumentByCaption(const IniDocument &ini, const QString &caption) {
  QString plain = caption;
  plain.remove(QLatin1Char('&'));
  for (const auto &[key, name] : ini.Values(kNames)) {
    const std::optional<int> number = OwnNumber(key);
    // Comparison is exact, letter case included.
    if (number && name == plain)
      return number;
  }
  return std::nullopt;
}

} // namespace dz
