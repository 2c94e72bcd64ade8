// The frame the bank and tax-office library updates share: the library file's address on the
// maker's service, reading the downloaded file (code page 1250) into numbered lines, the rows of a
// common table that nothing uses (its use count, the common tables that point at it and the same
// column in every firm folder), and the Break of the progress run while the register is written.
//
// Both updates read and check the whole file before anything changes, ask their questions, and then
// purge and write in one transaction of the common folder's database, so a broken file, a failure
// or a Break leaves the register as it was.
#pragma once

#include "data/library_rows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

class Database;
class Settings;

// One line of a library file: its number in the file (from 1) and its text without the line end.
struct LibraryLine {
  int number = 0;
  QString text;
};

// "AdresSerwisu" of program.ini followed by "/Service/Biblioteki/" and the file's name; without a
// service address only the path (the download then fails with the downloader's own box). A badly
// written address raises the setting's message.
QString LibraryFileUrl(const Settings &settings, const QString &fileName);

// The file's lines in code page 1250; a file of more than 16 MB is refused.
std::vector<LibraryLine> ReadLibraryFile(const QString &path);
// The lines of a file's bytes (code page 1250, lines ended by LF or CR LF).
std::vector<LibraryLine> LibraryLines(const QByteArray &bytes);

// The problem of a line, named with the file and the line: "<problem>\r\rPlik <file>, wiersz <n>:\r<text>".
QString LibraryLineMessage(const QString &problem, const QString &fileName, const LibraryLine &line);

// After every `every` written lines of a file of `lines` lines one step of the progress run:
// every ⌊lines / 14⌋ lines, every line for a file of fewer than 14 lines.
int LibraryStepEvery(int lines);
// Raises "Import przerwany przez użytkownika" when the user confirmed Break.
void CheckLibraryBreak();

} // namespace dz
