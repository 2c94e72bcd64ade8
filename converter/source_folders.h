// The choices of the converter's wizard without its windows: which DOS programs a caller may move
// data from and what of them, the folder suggested for the source, the check of a chosen folder, and
// the search of a drive for folders a conversion would accept. The separate converter and the
// conversion inside the main program share them.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dz {

// The kinds of source (`ConvSourceKind`).
inline const QString kSourceTransfer = QStringLiteral("PRZELEW");
inline const QString kSourceSales = QStringLiteral("GSFC");
inline const QString kSourceLedger = QStringLiteral("GKS");
inline const QString kSourceCash = QStringLiteral("KASA");
// The marker of a folder of an earlier Windows version (`ConvSourceFile`).
inline const QString kWindowsMarker = QStringLiteral("Users.db");

// One DOS program of the program page's list.
struct DosProgram {
  QString item;        // the list's text
  QString kind;        // `ConvSourceKind`
  QString marker;      // `ConvSourceFile`
  QStringList options; // the lines of "Określ co ma być przeniesione:", all ticked at first
};

// The DOS programs the caller (the Polish upper case of "/P:") may move data from, in list order:
// all five for "RIZUVODIZ", "ZTFAKTURY" and "DOZORE" ("Asortymenty" only for "ZTFAKTURY"), none
// for any other caller.
QList<DosProgram> DosProgramsFor(const QString &caller);
// The item chosen at first: 0, 1 and 4 for the three callers; -1 for another.
int PreselectedDosProgram(const QString &caller);

// What a conversion is to move, from the ticks of the option list.
struct ConversionOptions {
  bool contractors = false;
  bool banks = false;
  bool assortment = false;
  bool cash = false;
  bool Any() const { return contractors || banks || assortment || cash; }
  bool operator==(const ConversionOptions &) const = default;
};
// The ticks of program `index` of the list (lines in their order) as the conversion's options.
ConversionOptions OptionsFromTicks(int index, const QString &caller, const QList<bool> &ticks);

// The source folder suggested at first: a database root ending in "." and two characters and an
// "X" (say ".33X") names the folder of the version before ProgramVersion "a.bc": ".a(b-1)x", or
// ".(a-1)9x" when b is 0; any other root is suggested as it stands.
QString SuggestedSourceFolder(const QString &root, const QString &version);

// The check of a chosen folder against the marker. WINDOWS folders are looked at in their BIN,
// and must lie in a folder that holds BIN, DB and IMAGES. Markers are found without regard to
// letter case; a marker beginning with "?" is tried with the numbers 1 to 300 in its place. The
// database in use (`liveRoot`, "/M:") is never a source: the conversion would replace it with
// itself.
enum class SourceFolderCheck { Ok, NoData, BadStructure, LiveDatabase };
SourceFolderCheck CheckSourceFolder(const QString &folder, const QString &marker, bool windows,
                                    const QString &liveRoot = {});
// The failure's message, empty for Ok.
QString SourceFolderCheckText(SourceFolderCheck check);

// The masks a search looks for: the marker, and for "?_ko.rsf" also "??_ko.rsf" and "???_ko.rsf";
// for "Users.db" also our database file, whose folder holds the table (the check learns the same).
QStringList SearchMasks(const QString &marker);
// "?" stands for one character of any kind; letters are compared without regard to case.
bool MaskMatches(const QString &mask, const QString &name);

// The folder a search of the drive of `folder` starts at: the mount point of the file system that
// holds it (or its nearest existing parent), or `home` when the folder lies in the home folder on
// the home's own file system. A folder with no existing parent counts as the home folder.
QString SearchStartFolder(const QString &folder, const QString &home);

// The places a search walks first, in this order and none inside an earlier one: the home folder,
// the removable media (`mediaMounts`), and for the chosen folder and the database folder the top of
// their own file system, or, on the root file system, the folder that holds them (their nearest
// existing parent's parent). The rest of the root file system is walked only when these hold nothing.
QStringList FirstSearchPlaces(const QString &folder, const QString &databaseFolder, const QString &home,
                              const QStringList &mediaMounts);
// The mount points of removable media and of disks and shares mounted by hand: below /media,
// /run/media and /mnt, as the system's list of mounts names them (its "\040" escapes read back);
// memory file systems are left out.
QStringList MediaMountPoints(const QString &mountsFile = QStringLiteral("/proc/self/mounts"));

// What the search offers of a folder holding a marker: the folder to show, or nothing.
struct SearchAcceptance {
  QString kind; // `ConvSourceKind`; ignored for WINDOWS
  bool windows = false;
  // For WINDOWS: the database's own BIN (never offered), the caller and the program's version.
  QString ownBin;
  QString caller;
  QString version;
};
// The folder to offer for `folder`, which holds the matching file; empty when not offered. The
// transfer and the sales programs' folders pass their version tests (silently), the ledger's and the
// cash program's always (their empty files are not counted by the walk); WINDOWS folders as
// the "Ogólne" section of their "program.ini" names the program and its version.
QString AcceptedSourceFolder(const SearchAcceptance &how, const QString &folder);

// The date of a found folder as the search page shows it: DD-MM-YYYY.
QString FoundFolderDate(const QDateTime &time);

} // namespace dz
