/*
 * Turns paths with either separator and in whatever letter case into paths that match the disk.
 * The two lookups walk down from a folder one component at a time, with findEntry choosing the
 * spelling for each: the Find functions give up at the first missing component, the Resolve
 * functions carry on with the names as given. The whole-path versions first try the path as it
 * stands, then split off a root and hand the rest to the folder versions.
 */
#include "foundation/paths.h"

#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

namespace dz {
namespace {

// Splits at both separators whatever the platform and drops empty and "." parts, so "a//./b" gives
// "a" and "b".
QStringList components(const QString &relative) {
  static const QRegularExpression sep(QStringLiteral("[\\\\/]"));
  QStringList parts = relative.split(sep, Qt::SkipEmptyParts);
  parts.removeAll(QStringLiteral("."));
  return parts;
}

// Refuses a leading separator, a colon in second place as in "C:", and ".." as a whole component;
// a name such as "a..b" passes.
bool isOutside(const QString &relative) {
  if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')) ||
      (relative.size() >= 2 && relative[1] == QLatin1Char(':')))
    return true;
  return components(relative).contains(QStringLiteral(".."));
}

// The entry of `dir` named `name` without regard to case, as spelt on disk.
std::optional<QString> findEntry(const QString &dir, const QString &name) {
  // Trying the exact name first gives it precedence over case variants and saves listing the
  // folder.
  const QString exact = JoinPath(dir, name);
  if (QFileInfo::exists(exact))
    return name;
  QDir d(dir);
  if (!d.exists())
    return std::nullopt;
  // Hidden and system entries are listed too, so they can be found; the name order decides which
  // of several case variants is taken.
  const QStringList entries =
      d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0)
      return e;
  return std::nullopt;
}

// A whole path split into the part taken as it is (the root, or the leading ".." of a relative
// path) and the components below it to look up.
std::pair<QString, QString> splitRoot(const QString &nativePath) {
  // After cleaning, ".." can stand only at the start of a relative path. "../../A/b" splits into
  // "../.." and "A/b", "x/y" into "." and "x/y"; the part to look up thus gets past isOutside.
  const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(nativePath));
  QStringList parts = clean.split(QLatin1Char('/'));
  QString root;
  if (QDir::isAbsolutePath(clean)) {
    root = parts.takeFirst() + QLatin1Char('/'); // "" for "/", "C:" for a drive
  } else {
    QStringList up;
    while (!parts.isEmpty() && parts.first() == QLatin1String(".."))
      up << parts.takeFirst();
    root = up.isEmpty() ? QStringLiteral(".") : up.join(QLatin1Char('/'));
  }
  return {QDir::toNativeSeparators(root), parts.join(QLatin1Char('/'))};
}

QString withoutDotPrefix(const QString &path) {
  const QString prefix = QStringLiteral(".") + QDir::separator();
  return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

} // namespace

QString RootMarkerFile(const QString &name) {
  return QDir::toNativeSeparators(QDir::rootPath() + name);
}

QString NativePath(const QString &path) {
  // Backslashes are replaced by hand because Qt's separator conversions leave them alone where the
  // native separator is "/".
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QDir::toNativeSeparators(p);
}

QString JoinPath(const QString &folder, const QString &relative) {
  if (folder.isEmpty())
    return NativePath(relative);
  if (relative.isEmpty())
    return NativePath(folder);
  QString f = NativePath(folder);
  QString r = NativePath(relative);
  const QChar sep = QDir::separator();
  // Leading separators go, so "/b" joined to "A" lands at "A/b". With an empty folder, handled
  // above, they stay.
  while (r.startsWith(sep))
    r.remove(0, 1);
  if (!f.endsWith(sep))
    f += sep;
  return f + r;
}

std::optional<QString> FindPathNoCase(const QString &folder, const QString &relative) {
  if (isOutside(relative))
    return std::nullopt;
  QString current = NativePath(folder);
  if (!QFileInfo(current).isDir())
    return std::nullopt;
  // Each step searches the folder as spelt on disk so far. An empty relative part runs no step and
  // yields the folder itself.
  for (const QString &part : components(relative)) {
    const auto entry = findEntry(current, part);
    if (!entry)
      return std::nullopt;
    current = JoinPath(current, *entry);
  }
  return current;
}

std::optional<QString> FindExistingPathNoCase(const QString &path) {
  const QString p = NativePath(path);
  if (p.isEmpty())
    return std::nullopt;
  if (QFileInfo::exists(p))
    return p;
  const auto [root, rest] = splitRoot(p);
  auto found = FindPathNoCase(root, rest);
  if (found && root == QLatin1String("."))
    found = withoutDotPrefix(*found);
  return found;
}

QString ResolvePathNoCase(const QString &folder, const QString &relative) {
  if (isOutside(relative))
    throw Error(QStringLiteral("Niedozwolona ścieżka: %1").arg(relative));
  QString current = NativePath(folder);
  // Once a component is missing this stays false, so nothing below it is looked up. With only
  // "bin" on disk, "BIN/New/X" becomes "bin/New/X".
  bool exists = QFileInfo(current).isDir();
  for (const QString &part : components(relative)) {
    std::optional<QString> entry;
    if (exists)
      entry = findEntry(current, part);
    exists = entry.has_value();
    current = JoinPath(current, entry ? *entry : part);
  }
  return current;
}

QString ResolvePathNoCase(const QString &path) {
  const QString p = NativePath(path);
  // An empty path comes back empty instead of being resolved to the working folder.
  if (p.isEmpty() || QFileInfo::exists(p))
    return p;
  const auto [root, rest] = splitRoot(p);
  const QString resolved = ResolvePathNoCase(root, rest);
  return root == QLatin1String(".") ? withoutDotPrefix(resolved) : resolved;
}

} // namespace dz
