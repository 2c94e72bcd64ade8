// Update packages and the service's version lines: the manifest reader and the unpacking of a
// package's files (which runs only after the maker's signature was checked, but is bounded all the
// same), and the last-line readers of ver.txt and help.txt. Any bytes end in a typed error or in
// plain files inside the staging folder; nothing is written outside it and a refusal leaves it empty.
#include "foundation/files.h"
#include "foundation/update_package.h"
#include "fuzz_support.h"
#include "platform/error.h"

#include <QDir>
#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const QString root = [] {
    const QString r = fuzz::Scratch() + QStringLiteral("/root");
    QDir().mkpath(r);
    return r;
  }();
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString package = root + QStringLiteral("/update.zip");
  const QString staging = root + QStringLiteral("/stage");
  fuzz::WriteFile(package, bytes);
  QDir().mkpath(staging);

  const QString line = LastLineOfFile(package);
  (void)ParseVersionLine(line);
  (void)ParseHelpLine(line);
  (void)VersionKey(line);
  try {
    (void)ReadPackageManifest(package);
  } catch (const Error &) {
  }
  bool unpacked = false;
  try {
    (void)UnpackPackage(package, staging);
    unpacked = true;
  } catch (const Error &) {
  }
  const QStringList there = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (there != QStringList{QStringLiteral("stage"), QStringLiteral("update.zip")})
    std::abort(); // written outside the staging folder
  const QStringList inside = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (!unpacked && !inside.isEmpty())
    std::abort(); // a refused package left files behind
  for (const QString &name : inside)
    if (!QFileInfo(staging + QLatin1Char('/') + name).isFile() ||
        QFileInfo(staging + QLatin1Char('/') + name).isSymLink())
      std::abort();
  DeleteDirTree(staging, root);
  return 0;
}
