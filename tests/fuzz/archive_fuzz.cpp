// Archive containers from disk or another machine: the header readers and a restore into a
// temporary folder, and the same bytes as a zip archive (SPK, SPX and their parts), whole and cut
// into two volumes, extracted with a password. Any bytes end in a typed error or in the archived
// files; nothing is written outside the target and nothing half-written stays. Most inputs get a
// correct checksum appended, so that the unpacking is reached.
#include "foundation/archive_zpk.h"
#include "foundation/files.h"
#include "foundation/progvars.h"
#include "fuzz_support.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const QString root = [] {
    const QString r = fuzz::Scratch() + QStringLiteral("/root");
    QDir().mkpath(r);
    QDir().mkpath(fuzz::Scratch() + QStringLiteral("/main"));
    Vars().MainDir = fuzz::Scratch() + QStringLiteral("/main"); // where a failed restore is logged
    return r;
  }();
  const QString container = root + QStringLiteral("/ARCH.ZPK");
  const QString target = root + QStringLiteral("/cel");
  fuzz::WriteFile(container, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  if (size % 7 != 0)
    AppendFileChecksum(container);
  try {
    for (int code : {0, 1, 2, 3, 4, 5, 8, 9})
      (void)ReadArchiveHeaderValue(container, code);
    (void)ReadArchiveSize(container, 6);
    (void)ReadArchiveSize(container, 7);
    (void)ArchivePasswordMatches(container, QStringLiteral("hasło"));
  } catch (const Error &) {
  }
  bool restored = false;
  try {
    int64_t counter = 0;
    UnpackArchive(container, target, nullptr, counter);
    restored = true;
  } catch (const Error &) {
  }
  const QStringList there = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (there != QStringList{QStringLiteral("ARCH.ZPK"), QStringLiteral("cel")} &&
      there != QStringList{QStringLiteral("ARCH.ZPK")})
    std::abort(); // written outside the target
  const QStringList inside = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString &name : inside)
    if (name.startsWith(QLatin1String(".zpk-")) || (!restored && !inside.isEmpty()))
      std::abort(); // a staging folder left, or a refused archive that wrote something
  DeleteDirTree(target, root);
  QDir().rmdir(target);

  // The same bytes as a zip, once whole and once as two volumes joined by the reader.
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString zipRoot = fuzz::Scratch() + QStringLiteral("/zip");
  QDir(zipRoot).removeRecursively();
  QDir().mkpath(zipRoot);
  const QString zip = zipRoot + QStringLiteral("/ARCH.SPX");
  const QString into = zipRoot + QStringLiteral("/cel");
  for (int volumes : {1, 2}) {
    if (volumes == 1) {
      fuzz::WriteFile(zip, bytes);
    } else {
      const qsizetype half = bytes.size() / 2;
      fuzz::WriteFile(zip, bytes.left(half));
      fuzz::WriteFile(zipRoot + QStringLiteral("/ARCH.001"), bytes.mid(half));
    }
    QStringList written;
    bool extracted = false;
    try {
      ZipExtractOptions options;
      options.passphrase = QStringLiteral("hasło");
      options.maxBytes = int64_t(64) << 20;
      written = ExtractZip(zip, into, options);
      extracted = true;
    } catch (const Error &) {
    } catch (const Abort &) {
    }
    const QStringList landed = QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : landed)
      if (name.startsWith(QLatin1Char('.')) || (!extracted && !landed.isEmpty()) || !ZipPlainName(name))
        std::abort(); // a staging folder left, a refused archive that wrote something, or a bad name
    const QStringList besides =
        QDir(zipRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : besides)
      if (name != QLatin1String("ARCH.SPX") && name != QLatin1String("ARCH.001") &&
          name != QLatin1String("cel"))
        std::abort(); // written outside the target
    QDir(into).removeRecursively();
  }
  return 0;
}
