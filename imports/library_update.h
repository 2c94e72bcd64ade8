// The frame the bank and tax-office library updates share: the library file's address on the
// maker's service, reading the downloaded file (code page 1250) into numbered lines, and the run
// itself (LibraryUpdate): confirmation, download into the work folder, progress run, the register
// silent, the rows nothing uses found, the questions, and the writing with Break.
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
#include <functional>
#include <vector>

namespace dz {

class Database;
class HttpDownloader;
class Settings;
class TDM;
class ZTable;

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

// What sets one library apart in the frame: its file, texts, users and two details of its progress.
struct LibraryKind {
  QString fileName;  // on the service and in the work folder
  QString question;  // the confirmation
  QString caption;   // the progress run's
  QString searching; // the step of the search for unused rows
  QString updating;  // the step before the lines are written
  QString finished;  // the final information
  // What points at a row: in the common folder, and in every firm folder.
  std::vector<LibraryReference> commonUsers;
  LibraryReference firmUsers;
  bool searchStepBeforeReading = false; // the search's step shown before the file is read
  int firstLineCount = 0;               // where the written lines' count for a step starts
  bool finishedInsideRun = false;       // the final information before the progress run closes
};

// One library update. The library's own part: cutting the lines, the questions, writing a line.
class LibraryUpdate {
public:
  virtual ~LibraryUpdate() = default;

  // The downloader to use; the program's shared one unless a test gives its own.
  std::function<HttpDownloader &()> Downloader;

  // The whole update with its confirmation, progress run, questions and final message. Errors (a
  // broken file, a failed write, a Break) are raised after everything was put back.
  void Run();

protected:
  LibraryUpdate(TDM &dm, ZTable &table, LibraryKind kind);

  // Fetches the file into the work folder; false when the downloader reported a failure.
  virtual bool Download(HttpDownloader &downloader, const QString &url, const QString &file);
  // Cuts and checks the lines, keeping the entries; a line that would be refused raises naming it.
  // Answers the number of entries.
  virtual size_t Parse(const std::vector<LibraryLine> &lines) = 0;
  // The questions, against the rows that stay after the purge (all but `going`) and those added by
  // earlier entries.
  virtual void Ask(Database &db, const QSet<qint64> &going) = 0;
  // Writes entry i into the table, inside the transaction.
  virtual void Write(size_t i) = 0;

  TDM &dm_;
  ZTable &table_;

private:
  // The part inside the progress run: false when it ended with the downloader's or its own message.
  bool Update(HttpDownloader &downloader);

  LibraryKind kind_;
};

} // namespace dz
