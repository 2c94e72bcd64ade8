// ZPK archives of the general data (the BIN folder) and of the current firm's folder, built in the
// folder's ARCHIWUM subfolder, optionally compressed into an SPK (a zip holding the ZPK), and copied
// out to the place the user chose. Both builders hold sole use of the database, close the tables
// once and reopen them once on every outcome.
#pragma once

#include <QString>
#include <functional>

namespace dz {

class ArchiveHost;
class SqxWindow;

// Kind 1 general data, 2 firm data.
struct ZpkNames {
  QString container;  // "Bin.zpk", "Dane<n>.zpk"
  QString compressed; // "Bin.spk", "Dane<n>.spk"
  int firstMode = 0;
  int lastMode = 3;
};
ZpkNames ZpkNamesOf(int kind, int firmNo);

// The options of the old archive window.
struct OldArchiveOptions {
  QString folder;
  QString description;
  QString password;
};

// Builds the kind's ZPK of the folder (tables closed by the caller): leftovers deleted, tables packed
// unless skipPacking, the snapshot and the files in mask order, the checksum, then the SPK when
// compress is set. Returns the container's path.
QString BuildZpkArchive(ArchiveHost &host, int kind, const QString &folder, int firmCount, bool skipPacking,
                        const QString &caption, const QString &description, const QString &password,
                        bool compress, SqxWindow *window);

// What ArchiveToFile asks of the user: the target file (title, initial folder, proposed name);
// empty when cancelled.
using ArchiveTargetAsk =
    std::function<QString(const QString &title, const QString &folder, const QString &name)>;

// One kind to a file. Interactive: asks for the target, reports its outcome, writes the stamp;
// otherwise quiet, failures reach the caller, ArchiveDir unchanged, no stamp.
void ArchiveToFile(ArchiveHost &host, int kind, const QString &folder, bool interactive, bool skipPacking,
                   const ArchiveTargetAsk &ask, SqxWindow *window);

// The old archive of one kind into the options' folder (copyOut: the SPK when made, else the ZPK,
// copied there and stamped). Failures reach the caller.
void ArchiveToFolder(ArchiveHost &host, int kind, const QString &folder, bool copyOut,
                     const OldArchiveOptions &options, SqxWindow *window);

// Writes the kind's archive stamp: "Ostatnia archiwizacja BIN" or the current firm's row.
void StampArchive(ArchiveHost &host, int kind);

} // namespace dz
