// Paths of the system's folders and files. Names keep their customary spelling ("BIN",
// "Firm.db", "DANE.1") while the files on disk were written by several versions and tools in
// differing letter case, so lookups of existing files ignore case component by component.
// Paths are built with the native separator; both "\" and "/" are accepted on input.
#pragma once

#include <QString>
#include <optional>

namespace dz {

// The path with every "\" and "/" turned into the native separator.
QString NativePath(const QString &path);

// folder + separator + relative, native separators, without a doubled separator between them.
QString JoinPath(const QString &folder, const QString &relative);

// The existing file or folder `relative` under `folder`, each component matched without regard to
// letter case (an exact match wins; among several case variants the first in name order). Returns
// the path as spelt on disk. A relative part that is absolute or climbs out with ".." finds nothing.
std::optional<QString> FindPathNoCase(const QString &folder, const QString &relative);

// As above for a whole path (absolute or relative to the working folder; "." and ".." are
// resolved first): every component after the root.
std::optional<QString> FindExistingPathNoCase(const QString &path);

// The path to use for `relative` under `folder` whether or not it exists yet: the existing leading
// components in their spelling on disk, the rest as given. For creating a file beside existing ones.
// Throws dz::Error for a relative part that is absolute or climbs out with "..".
QString ResolvePathNoCase(const QString &folder, const QString &relative);

// As above for a whole path: the path itself when it exists, else its existing leading components
// in their spelling on disk and the rest as given.
QString ResolvePathNoCase(const QString &path);

// The marker files the program looks for in the file system's root ("c:\" of earlier versions).
QString RootMarkerFile(const QString &name);

} // namespace dz
