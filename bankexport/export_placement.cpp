/*
 * Moves a set of files into place so that the move can be reversed until the database marks are
 * committed. Put and Drop only queue entries; Apply chooses the spare names, writes the journal
 * and then moves the files. After that either Finish discards the old files or the destructor puts
 * them back. RecoverBankExports makes the same choice for a run that died, reading its journal and
 * asking the database through Committed. Both paths share Undo and Forget, and JournalBytes and
 * ParseJournal must agree on the format.
 */
#include "bankexport/export_placement.h"

#include "data/transfer_fields.h"

#include "foundation/files.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/held_file.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace dz {
namespace {

// First line of each journal; ParseJournal accepts no other. It has to stay the same for as long
// as the line layout does.
const QByteArray kMagic = "DZEKSPORT 1";

QByteArray Native(const QString &path) {
  return QFile::encodeName(path);
}

bool Exists(const QString &path) {
  return ::access(Native(path).constData(), F_OK) == 0;
}

// Failures are ignored, so a file that is already gone does no harm, and an entry's empty temp or
// kept name can be passed without a test.
void RemoveIfThere(const QString &path) {
  if (!path.isEmpty())
    ::unlink(Native(path).constData());
}

// On POSIX systems rename replaces an existing target in one step, so readers see either the old
// file or the new one. Failure leaves errno for the caller's message.
bool Rename(const QString &from, const QString &to) {
  return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

// A folder's entries made durable (the renames in it survive a power cut).
void SyncFolder(const QString &folder) {
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Builds its message from errno, so it must be called before anything else can change that value.
[[noreturn]] void PlacementFailed(const QString &path) {
  throw Error(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
              QString::fromLocal8Bit(std::strerror(errno)));
}

// The form of this name must satisfy DrawnBeside, because ParseJournal rejects a journal whose
// spare names look different.
QString Kept(const QString &path) {
  return path + QLatin1Char('.') + RandomLetters() + QStringLiteral(".bak");
}

// A name drawn beside `path`: "<path>.<8 letters><suffix>".
bool DrawnBeside(const QString &name, const QString &path, const char *suffix) {
  static const QRegularExpression letters(QStringLiteral("^\\.[A-Z]{8}$"));
  const QString tail = QString::fromLatin1(suffix);
  // The 9 is the dot plus eight letters. For path "/d/a.txt" (8 characters) and ".tmp", the name
  // "/d/a.txt.ABCDEFGH.tmp" has 8 + 9 + 4 = 21. The length test comes first, so the prefix and
  // suffix cannot overlap.
  return name.size() == path.size() + 9 + tail.size() && name.startsWith(path) && name.endsWith(tail) &&
         letters.match(name.mid(path.size(), 9)).hasMatch();
}

// Works backwards so that two entries for one path unwind correctly: the later spare copy is
// restored first, then the original. It also copes with a half-done Apply, since an entry not yet
// reached has no spare file and only loses its temporary one.
void Undo(const std::vector<ExportPlacement::Entry> &entries) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->kept.isEmpty()) {
      // The old file comes back (over the new one, or, while both names are the same file, the
      // spare name goes).
      if (Exists(it->kept)) {
        Rename(it->kept, it->path);
        RemoveIfThere(it->kept);
      }
    } else if (!it->temp.isEmpty()) {
      RemoveIfThere(it->path); // there was no file of that name before the run
    }
    RemoveIfThere(it->temp);
  }
}

void Forget(const std::vector<ExportPlacement::Entry> &entries) {
  for (const auto &e : entries) {
    RemoveIfThere(e.kept);
    RemoveIfThere(e.temp);
  }
}

// A set, so a folder holding several of the files is synced only once.
QSet<QString> Folders(const std::vector<ExportPlacement::Entry> &entries) {
  QSet<QString> folders;
  for (const auto &e : entries)
    folders.insert(QFileInfo(e.path).absolutePath());
  return folders;
}

struct Journal {
  QString table;
  std::vector<qint64> ids;
  std::vector<ExportPlacement::Entry> entries;
};

// `ids`: the JSON array the run marks by; the journal keeps the numbers between its brackets.
QByteArray JournalBytes(const QString &table, QByteArrayView ids,
                        const std::vector<ExportPlacement::Entry> &entries) {
  // Cuts off the brackets: "[3,7]" becomes "3,7" and "[]" becomes empty.
  const QByteArrayView numbers = ids.size() >= 2 ? ids.sliced(1, ids.size() - 2) : QByteArrayView();
  QByteArray out = kMagic + "\ntable\t" + table.toUtf8() + "\nids\t";
  out.reserve(out.size() + numbers.size() + 4096);
  out += numbers;
  out += '\n';
  // An entry without a temporary file is a removal and gets three fields; a replacement gets four.
  // The parser relies on these counts, and the order of lines is the order Undo later reverses.
  for (const auto &e : entries) {
    if (e.temp.isEmpty())
      out += "drop\t" + e.path.toUtf8() + '\t' + e.kept.toUtf8() + '\n';
    else
      out += "put\t" + e.temp.toUtf8() + '\t' + e.path.toUtf8() + '\t' + e.kept.toUtf8() + '\n';
  }
  // Marks the journal as complete; one that was cut short lacks this line and is not accepted.
  out += "end\n";
  return out;
}

// A journal as written by JournalBytes, its names checked to be the ones a run draws; nothing for
// anything else.
std::optional<Journal> ParseJournal(const QByteArray &bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  // The file ends with a newline, so splitting leaves an empty last piece, with "end" just before
  // it.
  if (lines.size() < 4 || lines.first() != kMagic || lines.last() != "" || lines[lines.size() - 2] != "end")
    return std::nullopt;
  Journal j;
  for (qsizetype i = 1; i < lines.size() - 2; ++i) {
    const QList<QByteArray> f = lines[i].split('\t');
    if (f[0] == "table" && f.size() == 2) {
      j.table = QString::fromUtf8(f[1]);
    } else if (f[0] == "ids" && f.size() == 2) {
      for (const QByteArray &n : f[1].split(',')) {
        // Splitting an empty list still yields one empty piece, which must not be taken for a bad
        // number.
        if (n.isEmpty())
          continue;
        bool ok = false;
        j.ids.push_back(n.toLongLong(&ok));
        if (!ok)
          return std::nullopt;
      }
    } else if (f[0] == "put" && f.size() == 4) {
      ExportPlacement::Entry e{QString::fromUtf8(f[1]), QString::fromUtf8(f[2]), QString::fromUtf8(f[3])};
      // Undo and Forget rename and delete by these names, so a single entry that does not have the
      // drawn form rejects the whole journal.
      if (!QFileInfo(e.path).isAbsolute() || !DrawnBeside(e.temp, e.path, ".tmp") ||
          (!e.kept.isEmpty() && !DrawnBeside(e.kept, e.path, ".bak")))
        return std::nullopt;
      j.entries.push_back(e);
    } else if (f[0] == "drop" && f.size() == 3) {
      ExportPlacement::Entry e{QString(), QString::fromUtf8(f[1]), QString::fromUtf8(f[2])};
      // A removal must have a spare name, because Apply leaves out removals whose file does not
      // exist.
      if (!QFileInfo(e.path).isAbsolute() || !DrawnBeside(e.kept, e.path, ".bak"))
        return std::nullopt;
      j.entries.push_back(e);
    } else {
      return std::nullopt;
    }
  }
  return j;
}

// Whether the run of the journal committed its marks: every one of its rows marked.
bool Committed(Database &db, const Journal &j) {
  if (j.ids.empty())
    return false; // a run marking nothing removes its journal before it lets the lock go
  const auto ref = db.resolveTable(j.table);
  if (!ref)
    return false;
  // Rebuilds the JSON array so that any number of rows can be passed as one bound parameter.
  QByteArray ids = "[";
  for (size_t i = 0; i < j.ids.size(); ++i)
    ids += (i ? "," : "") + QByteArray::number(j.ids[i]);
  ids += ']';
  // Counts the listed rows that are still unmarked. With ids 3 and 7 and only row 7 still at 0,
  // the count is 1 and the run is taken as not committed. A row that has since been deleted is not
  // counted.
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(ref->schema) + QLatin1Char('.') +
                       QuoteIdentifier(ref->name) + QStringLiteral(" WHERE ") + QuoteIdentifier(tf::Id) +
                       QStringLiteral(" IN (SELECT value FROM json_each(?)) AND ") +
                       QuoteIdentifier(tf::Exported) + QStringLiteral(" = 0"),
                   {QString::fromLatin1(ids)})
             .toLongLong() == 0;
}

QStringList JournalFiles(const QString &folder, const char *pattern) {
  QStringList out;
  const QDir dir(folder);
  const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (re.match(name).hasMatch())
      out << dir.filePath(name);
  return out;
}

// The closing anchors keep the two kinds apart: a ".jrn.tmp" file does not match the first
// pattern, so it is not read as a finished journal.
constexpr const char *kJournalPattern = "^Eksport\\.[A-Z]{8}\\.jrn$";
constexpr const char *kUnfinishedJournalPattern = "^Eksport\\.[A-Z]{8}\\.jrn\\.tmp$";

} // namespace

ExportPlacement::ExportPlacement(Database &db, QString table, QByteArray ids)
    : db_(db), table_(std::move(table)), ids_(std::move(ids)) {}

// Does nothing unless Apply got as far as its journal. The journal goes last, after the restored
// names are synced, so a crash in the middle still leaves recovery something to work from.
ExportPlacement::~ExportPlacement() {
  if (!applied_ || finished_)
    return;
  Undo(entries_);
  for (const QString &folder : Folders(entries_))
    SyncFolder(folder);
  RemoveIfThere(journal_);
}

void ExportPlacement::Put(const QString &temp, const QString &path) {
  // The path is made absolute because another process with a different working folder may read the
  // journal. `temp` is kept as given, so it must already be that absolute path plus its drawn
  // ending.
  entries_.push_back({temp, QFileInfo(path).absoluteFilePath(), QString()});
}

void ExportPlacement::Drop(const QString &path) {
  entries_.push_back({QString(), QFileInfo(path).absoluteFilePath(), QString()});
}

void ExportPlacement::Apply() {
  std::vector<Entry> planned;
  for (Entry e : entries_) {
    // Spare names are settled for all entries before anything moves, because the journal has to
    // list them first.
    if (Exists(e.path))
      e.kept = Kept(e.path);
    else if (e.temp.isEmpty())
      continue; // nothing to remove
    planned.push_back(e);
  }
  entries_ = std::move(planned);

  // The journal is complete and durable before the first file moves.
  const QString folder = db_.folder();
  const QString name = QDir(folder).filePath(QStringLiteral("Eksport.") + RandomLetters());
  {
    QFile f(name + QStringLiteral(".jrn.tmp"));
    const QByteArray bytes = JournalBytes(table_, ids_, entries_);
    // NewOnly refuses a name already in use. flush hands Qt's buffer to the system and fsync then
    // forces it to disk; both must succeed before the file gets its final name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush() ||
        ::fsync(f.handle()) != 0) {
      // Saved at once, since closing and removing the file may change errno.
      const int err = errno;
      const QString file = QDir::toNativeSeparators(f.fileName());
      f.close();
      f.remove();
      ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + file, file, err);
    }
    f.close();
    if (!Rename(f.fileName(), name + QStringLiteral(".jrn"))) {
      f.remove();
      PlacementFailed(name + QStringLiteral(".jrn"));
    }
  }
  journal_ = name + QStringLiteral(".jrn");
  // Set before the first move, so that an exception in the loop below makes the destructor undo
  // the moves already done.
  applied_ = true;
  SyncFolder(folder);

  for (const Entry &e : entries_) {
    // A hard link keeps the old file under its own name until the new one replaces it. Where
    // linking fails, renaming serves instead, and the path is briefly missing.
    if (!e.kept.isEmpty() && ::link(Native(e.path).constData(), Native(e.kept).constData()) != 0 &&
        !Rename(e.path, e.kept))
      PlacementFailed(e.path);
    if (!e.temp.isEmpty() && !Rename(e.temp, e.path))
      PlacementFailed(e.path);
    // After a link the old name still exists and must be removed; after the fallback rename it is
    // already gone.
    if (e.temp.isEmpty() && Exists(e.path) && ::unlink(Native(e.path).constData()) != 0)
      PlacementFailed(e.path);
    ReachBankExportProbe("moved");
  }
  // The moves reach the disk here, before the caller goes on to commit the marks.
  for (const QString &f : Folders(entries_))
    SyncFolder(f);
}

void ExportPlacement::Finish() noexcept {
  if (!applied_ || finished_)
    return;
  // Set first so the destructor cannot undo a finished run. The old files go before the journal;
  // if the process dies between them, recovery finds the marks committed and repeats the clean-up.
  finished_ = true;
  Forget(entries_);
  RemoveIfThere(journal_);
}

int RecoverBankExports(Database &db) {
  for (const QString &unfinished : JournalFiles(db.folder(), kUnfinishedJournalPattern))
    RemoveIfThere(unfinished); // its run moved no file
  int found = 0;
  for (const QString &path : JournalFiles(db.folder(), kJournalPattern)) {
    ++found;
    QFile f(path);
    // A journal that cannot be opened is counted but stays in place for a later call.
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const std::optional<Journal> j = ParseJournal(f.read(1 << 24));
    f.close();
    if (j) {
      if (Committed(db, *j))
        Forget(j->entries);
      else
        Undo(j->entries);
      for (const QString &folder : Folders(j->entries))
        SyncFolder(folder);
    }
    RemoveIfThere(path);
  }
  return found;
}

int ClearStaleExportFiles(const QString &target, const QString &extraName, FolderHold *hold) {
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  FolderHold own;
  FolderHold &h = hold ? *hold : own;
  int removed = 0;
  // Exclusive use of the folder is the condition for deleting, since a temporary file there might
  // otherwise belong to a run still writing it. If it is refused, nothing is removed and the
  // result is 0.
  if (h.TryExclusive(folder)) {
    const QString ext =
        info.suffix().isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + info.suffix());
    // For target "Przelewy.txt" this accepts temporary files of "Przelewy.txt", of numbered parts
    // such as "Przelewy2.txt", and of all-digit names such as "123.txt". Escaping keeps dots and
    // other special characters in the names literal.
    QString names = QRegularExpression::escape(info.fileName()) + QLatin1Char('|') +
                    QRegularExpression::escape(info.completeBaseName()) + QStringLiteral("[0-9]+") + ext +
                    QStringLiteral("|[0-9]+") + ext;
    if (!extraName.isEmpty())
      names += QLatin1Char('|') + QRegularExpression::escape(extraName);
    const QRegularExpression re(QStringLiteral("^(?:") + names + QStringLiteral(")\\.[A-Z]{8}\\.tmp$"),
                                QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
      if (re.match(name).hasMatch() && ::unlink(Native(dir.filePath(name)).constData()) == 0)
        ++removed;
  }
  // Done whether or not the exclusive hold was obtained, so the caller's run goes on with a shared
  // one.
  if (hold)
    hold->Shared(folder);
  return removed;
}

void ClearAfterBankExports(Database &db, const QStringList &targets, const QStringList &extraNames) {
  try {
    // The transaction is opened only when a journal exists, so an ordinary start does not take the
    // write lock.
    if (!JournalFiles(db.folder(), kJournalPattern).isEmpty() ||
        !JournalFiles(db.folder(), kUnfinishedJournalPattern).isEmpty()) {
      Database::Transaction tr(db);
      RecoverBankExports(db);
      tr.commit();
    }
  } catch (const std::exception &) {
    // A busy database: the next export finishes the work.
  }
  // Runs even when recovery failed. The lists are paired by index, and value() gives an empty
  // extra name where the second list is shorter.
  for (qsizetype i = 0; i < targets.size(); ++i)
    if (!targets[i].isEmpty())
      ClearStaleExportFiles(targets[i], extraNames.value(i), nullptr);
}

} // namespace dz
