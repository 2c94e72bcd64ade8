#include "platform/db_super_journals.h"

#include "platform/db_database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dz {

namespace {

// A super-journal lists a handful of journal paths; anything far larger is not one of ours.
constexpr qint64 kMaxSuperJournalSize = 1 << 20;

quint32 BigEndian32(const QByteArray &bytes, qsizetype at) {
  return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
         quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
}

bool IsSymLink(const QString &path) {
  return QFileInfo(path).isSymLink();
}

} // namespace

bool JournalNamesSuperJournal(const QString &journalPath, const QString &superJournalName) {
  QFile f(journalPath);
  if (!f.open(QIODevice::ReadOnly))
    return f.exists();
  // The journal ends in: the name, its length and checksum (4 bytes each, big-endian) and the
  // 8-byte journal magic; the engine reads nothing else to find the name.
  static const QByteArray kMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const qint64 size = f.size();
  if (size < 16)
    return false;
  if (!f.seek(size - 16))
    return true;
  const QByteArray tail = f.read(16);
  if (tail.size() != 16)
    return true;
  if (tail.mid(8) != kMagic)
    return false;
  const quint32 length = BigEndian32(tail, 0);
  quint32 checksum = BigEndian32(tail, 4);
  if (length == 0 || qint64(length) > size - 16 || length > kMaxSuperJournalSize)
    return false;
  if (!f.seek(size - 16 - qint64(length)))
    return true;
  const QByteArray name = f.read(length);
  if (name.size() != qsizetype(length))
    return true;
  // The engine sums the name's characters as signed chars; a name that does not add up is none.
  for (const char c : name)
    checksum -= quint32(qint32(static_cast<signed char>(c)));
  if (checksum != 0)
    return false;
  const QByteArray named = name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
  return QFileInfo(QFile::decodeName(named)).fileName() == superJournalName;
}

QStringList RemoveOrphanSuperJournals(const QString &folder) {
  QStringList removed;
  const QDir dir(folder);
  const QString base = Database::fileName();
  // The engine's own naming: "-mj", six hexadecimal digits, a 9 and two more.
  static const QRegularExpression naming(
      QStringLiteral("^%1-mj[0-9A-F]{6}9[0-9A-F]{2}$").arg(QRegularExpression::escape(Database::fileName())));
  QStringList candidates;
  for (const QString &name : dir.entryList({base + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden))
    if (naming.match(name).hasMatch() && !IsSymLink(dir.filePath(name)))
      candidates << name;
  const QString database = dir.filePath(base);
  if (candidates.isEmpty() || !QFileInfo(database).isFile() || IsSymLink(database))
    return removed;

  sqlite3 *db = nullptr;
  const QByteArray path = QFile::encodeName(database);
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return removed;
  }
  sqlite3_busy_timeout(db, 0);
  // The write lock: a commit that writes a super-journal holds it on this database from before
  // the super-journal is made until after it is gone. Taking it first rolls back a journal left
  // here, which removes the super-journals that journal alone still needed.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return removed;
  }
  for (const QString &name : candidates) {
    const QString super = dir.filePath(name);
    QFile f(super);
    if (!f.exists())
      continue; // the rollback removed it
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSuperJournalSize)
      continue;
    QStringList journals{dir.filePath(base + QStringLiteral("-journal"))};
    for (const QByteArray &child : f.readAll().split('\0'))
      if (!child.isEmpty())
        journals << QFile::decodeName(child);
    f.close();
    bool named = false;
    for (const QString &journal : journals)
      if (QFileInfo::exists(journal) && JournalNamesSuperJournal(journal, name)) {
        named = true;
        break;
      }
    if (!named && QFile::remove(super))
      removed << super;
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return removed;
}

} // namespace dz
