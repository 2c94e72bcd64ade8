/*
 * Brings a table in line with a library file fetched from the service server. Run asks for consent
 * and passes the downloader to Update, which downloads the file into the work folder, reads and
 * parses it whole, finds the unused rows, and only then opens a transaction to purge them and
 * write the entries one by one. Parse, Ask and Write supply the handling of the particular
 * library, while kind_ holds its texts, file name and progress variations. Errors leave as
 * exceptions; a download that fails or leaves no file makes Update return false.
 */
#include "imports/library_update.h"

#include "data/tdm.h"
#include "foundation/codepage.h"
#include "foundation/cond_messages.h"
#include "foundation/downloader.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dz {

namespace {

constexpr qint64 kMaxLibraryBytes = 16 * 1024 * 1024;
} // namespace

QString LibraryFileUrl(const Settings &settings, const QString &fileName) {
  return ServiceServerAddress(settings) + QStringLiteral("/Service/Biblioteki/") + fileName;
}

std::vector<LibraryLine> ReadLibraryFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + QDir::toNativeSeparators(path),
                f.errorString());
  // Checked before readAll, so an oversized file is never loaded into memory; a file of exactly
  // the limit still passes.
  if (f.size() > kMaxLibraryBytes)
    throw Error(QStringLiteral("Plik ") + QFileInfo(path).fileName() +
                QStringLiteral(" jest zbyt duży, by był biblioteką."));
  return LibraryLines(f.readAll());
}

std::vector<LibraryLine> LibraryLines(const QByteArray &bytes) {
  const QString text = FromCp1250(bytes);
  std::vector<LibraryLine> lines;
  int number = 0;
  for (QString line : text.split(QLatin1Char('\n'))) {
    ++number;
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    lines.push_back({number, line});
  }
  // The line end after the last line opens no line of its own.
  if (!lines.empty() && lines.back().text.isEmpty())
    lines.pop_back();
  return lines;
}

QString LibraryLineMessage(const QString &problem, const QString &fileName, const LibraryLine &line) {
  QString shown = line.text;
  if (shown.size() > 120)
    shown = shown.left(120) + QStringLiteral("…");
  return problem + QStringLiteral("\r\rPlik ") + fileName + QStringLiteral(", wiersz ") +
         QString::number(line.number) + QStringLiteral(":\r") + shown;
}

// Whole division, never below 1: 100 lines give a step every 7 entries, 27 lines one at every
// entry.
int LibraryStepEvery(int lines) {
  return lines < 14 ? 1 : lines / 14;
}

// Thrown as an Error so that a break takes the same way out of the transaction as a failure.
void CheckLibraryBreak() {
  if (ProgressBreakRequested())
    throw Error(QStringLiteral("Import przerwany przez użytkownika"));
}

LibraryUpdate::LibraryUpdate(TDM &dm, ZTable &table, LibraryKind kind)
    : dm_(dm), table_(table), kind_(std::move(kind)) {
  // The shared downloader is fetched only when Run calls this, so another source can be set before
  // then.
  Downloader = []() -> HttpDownloader & { return SharedDownloader(); };
}

bool LibraryUpdate::Download(HttpDownloader &downloader, const QString &url, const QString &file) {
  return downloader.DownloadFile(url, file, false);
}

void LibraryUpdate::Run() {
  if (ConfirmMsg(kind_.question, MbYesNo) != IdYes)
    return;
  // The shared download window exists before the progress run starts.
  HttpDownloader &downloader = Downloader();
  // By now Update has returned and its progress run and hourglass have ended; finishedInsideRun
  // means Update has already shown the message.
  if (Update(downloader) && !kind_.finishedInsideRun)
    InfoMsg(kind_.finished);
}

bool LibraryUpdate::Update(HttpDownloader &downloader) {
  ProgressRun run(1, 20, kind_.caption, false, QStringLiteral("Łączenie z internetem - proszę czekać..."));
  HourglassCursor hourglass;
  const QString file = JoinPath(Vars().WorkDir, kind_.fileName);
  if (!Download(downloader, LibraryFileUrl(dm_.settings(), kind_.fileName), file))
    return false;
  if (!QFileInfo::exists(file)) {
    WarningMsg(QStringLiteral("Brak pliku ") + UpperCasePL(kind_.fileName) +
               QStringLiteral(" w podanej lokalizacji."));
    return false;
  }
  ProgressStep();
  if (kind_.searchStepBeforeReading)
    ProgressStep(kind_.searching);
  table_.EnsureOpen();
  ZTable::SilentGuard silent(table_);
  ZTable::DisableGuard detached(table_, 1);
  table_.refresh();

  // The whole file first: a line that would be refused stops the update before anything changes.
  const std::vector<LibraryLine> lines = ReadLibraryFile(file);
  // The number of entries can differ from the number of lines. Write later gets only an index
  // below it, so the parsed data must stay in the object.
  const size_t entries = Parse(lines);

  if (!kind_.searchStepBeforeReading)
    ProgressStep(kind_.searching);
  Database &db = *table_.database();
  QList<qint64> unused;
  {
    HourglassCursor searching;
    unused = UnusedRows(db, table_.tableName(), kind_.commonUsers,
                        IdsUsedInFolders(dm_.FirmFolders(), kind_.firmUsers));
  }
  // Every update asks again about every row whose stored data differ from the library.
  dm_.shell().ReenableCondMessage(507, CondStorageUser);
  // Comes before the transaction opens and receives the rows about to be purged, the same ones
  // DeleteUnusedRows gets below.
  Ask(db, QSet<qint64>(unused.begin(), unused.end()));

  // The purge and every change in one transaction: a failure or a Break leaves the table as it was.
  {
    Database::Transaction tx(db);
    try {
      DeleteUnusedRows(db, table_.tableName(), kind_.commonUsers, unused);
      // The rows were deleted through the database, so the table is reloaded before Write works on
      // it.
      table_.refresh();
      for (int i = 0; i < 3; ++i)
        ProgressStep();
      ProgressStep(kind_.updating);
      // Reckoned from lines but counted in entries: with 280 lines and 140 entries a step falls
      // every 20 entries, 7 in all when the count starts at 0.
      const int every = LibraryStepEvery(int(lines.size()));
      int sinceStep = kind_.firstLineCount;
      for (size_t i = 0; i < entries; ++i) {
        Write(i);
        if (++sinceStep >= every) {
          sinceStep = 0;
          ProgressStep();
        }
        // Also runs after the last entry, so a break pressed there still prevents the commit.
        CheckLibraryBreak();
      }
      tx.commit();
    } catch (...) {
      // A record left half edited by Write is dropped first; tx, declared outside the try, ends
      // uncommitted only after this handler rethrows.
      if (table_.state() != DatasetState::Browse)
        table_.cancel();
      throw;
    }
  }
  if (kind_.finishedInsideRun)
    InfoMsg(kind_.finished);
  return true;
}

} // namespace dz
