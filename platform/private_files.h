// The files and folders of a database are shared by their owner and his group (the users of one
// group work on one database) and closed to everybody else on the machine, whatever the system's
// default for new files says.
#pragma once

#include <QString>

namespace dz {

// From now on the process makes its files and folders for its owner and group to read and write and
// without any access for others, whatever the session's mask (the usual 022 would take the group's
// write away, and a second user of the group could not work on the database). Files meant for the
// owner alone are made with their own mode and stay his. Returns the mask it had, for
// RestoreNewFileMask.
unsigned RestrictNewFilesToOwnerAndGroup();
void RestoreNewFileMask(unsigned mask);

// Makes the folder with its missing parents, like QDir::mkpath; the folder itself and every folder
// made now become 0770 (their set-group-id bit kept). False when the folder cannot be made.
bool MakePrivateFolder(const QString &folder);

// Closes an existing file or folder to others: a folder becomes 0770, a file 0660 (a copy carries
// its source's mode, the new database's files must not). Errors are ignored: the file stays usable.
void ClosePathToOthers(const QString &path);

} // namespace dz
