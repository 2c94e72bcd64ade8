/*
 * Answers from an already parsed Dokument.ini which documents a window offers and which number a
 * menu caption stands for. The window lookup joins two sections by their shared key, while the
 * caption lookup scans the names alone. Both filter keys through OwnNumber, and nothing is cached
 * between calls.
 */
#include "lists/own_documents.h"

#include "foundation/paths.h"
#include "foundation/progvars.h"

namespace dz {

namespace {

const QString kWindows = QStringLiteral("WJakichOknach");
const QString kNames = QStringLiteral("NazwyDokumentów");
const QString kMainWindowCode = QStringLiteral("MEN");
constexpr int kFirstOwnNumber = 900;

// Text that does not parse and numbers below the limit both give nullopt: "899" is refused, "900"
// accepted.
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

QList<OwnDocument> WindowDocuments(const IniDocument &ini, const QString &windowCode) {
  QList<OwnDocument> found;
  if (windowCode.isEmpty())
    return found;
  // The framing stops a code from matching inside a longer one: "F" becomes ";F;", found in
  // ";PRZ;F;" but not in ";FX;".
  const QString framed = QLatin1Char(';') + windowCode + QLatin1Char(';');
  for (const auto &[key, windows] : ini.Values(kWindows)) {
    const std::optional<int> number = OwnNumber(key);
    if (!number || !windows.contains(framed))
      continue;
    const QString name = ini.Value(kNames, key).value_or(QString());
    if (name.isEmpty())
      continue;
    found << OwnDocument{*number, name};
  }
  return found;
}

QList<OwnDocument> MainWindowDocuments(const IniDocument &ini) {
  return WindowDocuments(ini, kMainWindowCode);
}

QString DataKindCode(int dataKind) {
  switch (dataKind) {
  case 2:
    return QStringLiteral("F");
  case 8:
    return QStringLiteral("PRZ");
  case 37:
    return QStringLiteral("KON");
  case 39:
    return QStringLiteral("OWN");
  default:
    return {};
  }
}

std::optional<int> DocumentByCaption(const IniDocument &ini, const QString &caption) {
  QString plain = caption;
  // After this the comparison is exact, including letter case.
  plain.remove(QLatin1Char('&'));
  for (const auto &[key, name] : ini.Values(kNames)) {
    const std::optional<int> number = OwnNumber(key);
    if (number && name == plain)
      return number;
  }
  return std::nullopt;
}

} // namespace dz
