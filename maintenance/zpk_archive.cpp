/*
 * Packs a data folder into one container file in its ARCHIWUM subfolder, optionally compresses
 * that into a second file beside it, and can copy the result elsewhere. Both entry points,
 * ArchiveToFile and ArchiveToFolder, run BuildZpkArchive and the copy between one close and one
 * reopen of the tables, and stamp the archive time only after the reopen. Kind 1 means the general
 * data; any other kind means the firm whose number Vars().FirmNo holds. ArchiveToFile also takes
 * exclusive use and reports errors itself when interactive, while ArchiveToFolder lets them pass
 * to its caller.
 */
#include "maintenance/zpk_archive.h"

#include "foundation/archive_zpk.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_host.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace dz {

namespace {

QString Folder(const QString &folder) {
  return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// Runs the work between the counted close of the tables and its one matching reopen.
template <typename Work> void WithTablesClosed(ArchiveHost &host, Work &&work) {
  // Stands outside the try: if the close itself throws, no reopen is made, which keeps the two
  // calls paired.
  host.CloseAllTables();
  try {
    work();
  } catch (...) {
    host.ReopenTables();
    throw;
  }
  host.ReopenTables();
}

void CopyOut(const QString &source, const QString &target, const QString &caption) {
  const int64_t size = GetFileSizeByName(source);
  int64_t done = 0;
  ProgressRun run(0, size, caption, false, QStringLiteral("Kopiowanie archiwum"));
  CopyFileSpanned(source, target, false, size, done, Progress());
}

} // namespace

// The names carry the header modes for the first and last packing calls, so a container is opened
// and completed as the same sort. Firm 12 gives Dane12.zpk and Dane12.spk; kind 1 ignores the
// number.
ZpkNames ZpkNamesOf(int kind, int firmNo) {
  if (kind == 1)
    return {QStringLiteral("Bin.zpk"), QStringLiteral("Bin.spk"), HeaderNewGeneral, HeaderCompleteGeneral};
  const QString base = QStringLiteral("Dane") + QString::number(firmNo);
  return {base + QStringLiteral(".zpk"), base + QStringLiteral(".spk"), HeaderNew, HeaderComplete};
}

// Returns the path of the ZPK container even when a compressed file was made too; a caller that
// wants the SPK looks for it in the same folder. Tables are packed before the snapshot is taken,
// so it holds their packed state.
QString BuildZpkArchive(ArchiveHost &host, int kind, const QString &folderText, int firmCount,
                        bool skipPacking, const QString &caption, const QString &description,
                        const QString &password, bool compress, SqxWindow *window) {
  const QString folder = Folder(folderText);
  const ZpkNames names = ZpkNamesOf(kind, Vars().FirmNo);
  const QString archiveDir = JoinPath(folder, QStringLiteral("ARCHIWUM"));
  const QString container = JoinPath(archiveDir, names.container);

  DeleteArchiveLeftovers(folder);
  if (!skipPacking)
    host.PackTables(folder, caption);

  // Every name is checked before anything is written.
  const QString dictionaries = host.DictionaryFiles();
  const QStringList files = ZpkFiles(folder, kind, dictionaries);
  CheckZpkNames(files);

  ForceDirs(archiveDir);
  // Must outlive the packing calls below, which read both the snapshot and the folder it lies in.
  const FolderSnapshot taken(archiveDir, folder, dictionaries);
  const QString &snapshot = taken.Path();

  // One total and one counter serve the whole series of calls, so progress doesn't restart at each
  // file. A snapshot of 600 bytes with files of 300 and 100 gives 1000; whatever the closing *.inc
  // pattern matches is not counted.
  int64_t total = GetFileSizeByName(snapshot);
  for (const QString &f : files)
    total += GetFileSizeByName(f);
  int64_t counter = 0;
  {
    ProgressRun run(0, total, caption, false, QStringLiteral("Tworzenie archiwum"));
    // The snapshot goes in first because this call carries the mode that starts the header; the
    // files after it use HeaderNone and leave the header to the last call.
    PackFilesToArchive(container, snapshot, names.firstMode, firmCount, password, description, QString(),
                       total, counter, Progress());
    for (const QString &f : files)
      PackFilesToArchive(container, f, HeaderNone, firmCount, password, description, QString(), total,
                         counter, Progress());
    // The last call finds nothing more and completes the header.
    PackFilesToArchive(container, JoinPath(taken.Folder(), QStringLiteral("*.inc")), names.lastMode,
                       firmCount, password, description, QString(), total, counter, Progress());
  }
  // Needs the finished container, and comes before the compression and any copy so that both
  // include the checksum.
  AppendFileChecksum(container);

  if (compress) {
    const QString spk = JoinPath(archiveDir, names.compressed);
    if (QFileInfo::exists(spk) && !QFile::remove(spk))
      return container; // an SPK that cannot go keeps its place; the ZPK is there
    SqxArchiver sqx(window);
    sqx.CompressToArchive({{container, names.container}}, spk, true);
  }
  return container;
}

void StampArchive(ArchiveHost &host, int kind) {
  if (kind == 1)
    host.WriteProgramString(Vars().GeneralSection, QStringLiteral("Ostatnia archiwizacja BIN"),
                            QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
  else
    host.StampCurrentFirmArchive();
}

// Without interactive, the container stays in ARCHIWUM: nothing is asked, copied, stamped or
// shown, and exceptions reach the caller.
void ArchiveToFile(ArchiveHost &host, int kind, const QString &folder, bool interactive, bool skipPacking,
                   const ArchiveTargetAsk &ask, SqxWindow *window) {
  host.RequireExclusiveUse();
  // Built only once exclusive use is held, so a refused request releases nothing. It lives to the
  // end of the function, past the handlers: a cancelled choice and a failure also pass through it,
  // and the closing messages appear while exclusive use is still held.
  struct Release {
    ArchiveHost &host;
    ~Release() {
      host.ReleaseExclusiveUse();
      // An exception leaving a destructor would end the program, so a failed restore is dropped.
      try {
        host.RestoreWorkspace();
      } catch (...) {
      }
    }
  } release{host};
  const ZpkNames names = ZpkNamesOf(kind, Vars().FirmNo);
  try {
    QString target;
    if (interactive) {
      const QString title = kind == 1 ? QStringLiteral("ARCHIWIZACJA DANYCH OGÓLNYCH: Wybierz plik archiwum")
                                      : QStringLiteral("ARCHIWIZACJA DANYCH FIRMY: Wybierz plik archiwum");
      // A missing callback counts as a cancelled choice: the empty target ends the run before
      // windows or tables are closed.
      target = ask ? ask(title, Vars().MainDir, names.container) : QString();
      if (target.isEmpty())
        return;
    }
    const int firms = kind == 1 ? host.FirmCount() : 0;
    host.SaveAndCloseListWindows();
    // Only the remembered folder is cut to 80 characters; the copy uses the full target path.
    if (interactive)
      host.SetArchiveDir(QFileInfo(target).path().left(80));
    WithTablesClosed(host, [&] {
      const QString container =
          BuildZpkArchive(host, kind, folder, firms, skipPacking, QStringLiteral("Archiwizacja"), QString(),
                          QString(), host.CompressArchive(), window);
      if (interactive)
        CopyOut(container, target, QStringLiteral("Archiwizacja"));
    });
    if (interactive) {
      StampArchive(host, kind);
      InfoMsg(QStringLiteral("OK. Archiwizacja zakończona pomyślnie"));
    }
  } catch (const Abort &) {
    // An interactive break ends without a message; this handler stands first so that it isn't
    // reported as an error below.
    if (!interactive)
      throw;
  } catch (const std::exception &e) {
    if (!interactive)
      throw;
    // Prefers the program's own error text; other exceptions give only what(), read as UTF-8.
    const auto *error = dynamic_cast<const Error *>(&e);
    ErrorMsg(QStringLiteral("Błąd. Archiwizacja nie zakończyła się pomyślnie\r\n") +
             (error ? error->text() : QString::fromUtf8(e.what())));
  }
}

// Takes no exclusive use and closes no list windows, so the caller has to see to both. An
// exception passes on once the tables are reopened, and no stamp is written then.
void ArchiveToFolder(ArchiveHost &host, int kind, const QString &folder, bool copyOut,
                     const OldArchiveOptions &options, SqxWindow *window) {
  const ZpkNames names = ZpkNamesOf(kind, Vars().FirmNo);
  const QString caption = kind == 1 ? QStringLiteral("Archiwizacja danych ogólnych")
                                    : QStringLiteral("Archiwizacja danych firmy");
  const int firms = kind == 1 ? host.FirmCount() : 0;
  host.SetArchiveDir(options.folder.left(80));
  WithTablesClosed(host, [&] {
    const QString container = BuildZpkArchive(host, kind, folder, firms, false, caption, options.description,
                                              options.password, host.CompressArchive(), window);
    if (copyOut) {
      const QString spk = JoinPath(QFileInfo(container).path(), names.compressed);
      const QString source = host.CompressArchive() && QFileInfo::exists(spk) ? spk : container;
      QString dir = QDir::fromNativeSeparators(options.folder);
      // Strips trailing slashes before the file name is joined on: "D:/kopie//" becomes
      // "D:/kopie", while a lone "/" stays, since the size test keeps the last character.
      while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
      CopyOut(source, JoinPath(dir, QFileInfo(source).fileName()), caption);
    }
  });
  // An archive left only in ARCHIWUM doesn't count for the stamp.
  if (copyOut)
    StampArchive(host, kind);
}

} // namespace dz
