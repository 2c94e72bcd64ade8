// What runs of the program that were killed leave in a database, cleared at the next start: the
// working folders of restores (".odtw-…") in the data folders, the journals of restores of several
// folders at once (".razem-…") in the root, the snapshot folders (".migawka") and the archive
// volumes being written (".<name>.czesc") in the data folders' ARCHIWUM, the lists of archive
// replacements being written (".<name>.nowe.tmp") beside them, and super-journals of
// the data folders' databases ("dane.sqlite-mj…") that no journal names any more. A run that
// ends, however it fails, removes its own; these are left only by a run that was killed. A volume
// that the list of an unfinished archive replacement (".<name>.nowe") names is no leftover: it is
// the archive until the replacement is finished, and the clearing finishes it.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

struct DeadRunLeftovers {
  QStringList folders;             // restore working folders and archive snapshot folders
  QStringList files;               // archive volumes and replacement lists never completed
  bool jointJournals = false;      // the root holds journals of joint restores
  QStringList superJournalFolders; // data folders whose database has super-journals beside it
  QStringList replacements;        // archives whose replacement a kill cut off after its list
  bool empty() const {
    return folders.isEmpty() && files.isEmpty() && !jointJournals && superJournalFolders.isEmpty() &&
           replacements.isEmpty();
  }
};

// The leftovers of the program's own naming in the database root, its BIN, DB, DB\BIN and DANE.<n>
// folders and their ARCHIWUM (files and folders themselves, never links).
DeadRunLeftovers FindDeadRunLeftovers(const QString &mainDir);

// Removes what FindDeadRunLeftovers found. Every run that makes these holds sole use of the
// database while it works, so the caller holds the sole-use lock itself while this runs: then
// each of the listed ones belongs to a run that has ended and no new one is made meanwhile. A
// folder some process still holds stays all the same; the journals of joint restores go only once
// the restores they decide are settled, and a super-journal only when no journal names it and no
// commit is under way (RemoveOrphanSuperJournals). The unfinished archive replacements, also those
// listed since FindDeadRunLeftovers looked, are finished first, and a volume a list still names
// (its replacement could not be finished) stays. Returns the removed paths; never raises.
QStringList ClearDeadRunLeftovers(const QString &mainDir, const DeadRunLeftovers &found);

} // namespace dz
