// The main window's archive commands over its host: "&Archiwizacja" (the SPX window, the old archive
// on request in diagnostic mode), the old archive with TfrmArchiv, and one ZPK kind to a file.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace dz {

class ArchiveHost;

// "&Archiwizacja" (also the close-time reminder's answer).
void NewArchiveCommand(ArchiveHost &host, QWidget *parent);
// "Stara &archiwizacja".
void OldArchiveCommand(ArchiveHost &host, QWidget *parent);
// One ZPK kind (1 general data of `folder` = BIN, 2 the current firm's folder); interactive asks for
// the target file and reports; otherwise quiet and raising.
void ArchiveToFileCommand(ArchiveHost &host, int kind, const QString &folder, bool interactive,
                          bool skipPacking, QWidget *parent);

// How the target file of an interactive ZPK archive is asked (tests answer it; empty: the save dialog).
std::function<QString(const QString &title, const QString &folder, const QString &name)> &ArchiveFileAsker();

} // namespace dz
