/*
 * Makes an archive of a data folder in which texts are replaced by random ones, and later turns
 * such an archive back by fetching the texts from the full data still held locally. EncodeData
 * snapshots the database into work_, lets ProcessTable rewrite the copy, then packs and compresses
 * it. DecodeArchive unpacks into a staging folder, runs ProcessTable the other way and hands the
 * result to the restore code. Rows are matched by an integer key, which encoding leaves alone.
 * T_Anonim holds the procedure; TAnonim supplies the table rules and the handling of transfers.
 * The host's tables are closed during both and reopened afterwards.
 */
#include "maintenance/anonymiser.h"

#include "data/transfer_fields.h"
#include "foundation/archive_zpk.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_host.h"
#include "maintenance/archive_restore.h"
#include "maintenance/sqx_archiver.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/key_derivation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <optional>

namespace dz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Folder(const QString &folder) {
  return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// `list` must be in lower case with a semicolon at both ends, as in ";firm.db;users.db;". The name
// is wrapped the same way, so "Users.db" is found while "user.db" is not taken for a part of a
// longer name.
bool Listed(const QString &list, const QString &name) {
  return list.contains(QLatin1Char(';') + LowerCasePL(name) + QLatin1Char(';'));
}

bool IsStringOrMemo(FieldType t) {
  return t == FieldType::Alpha || t == FieldType::Memo;
}

// A memo is encoded as one text: its line breaks become blanks.
QString MemoAsLine(QString text) {
  // The pair goes first, so that a Windows line break gives one blank; replacing the single
  // characters first would give two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// The names of the table's fields by the catalogue's lower-case names.
QStringList FieldsNamed(const TableDef &def, const QStringList &names) {
  // The result has the table's own spelling, in the order of `names` and without repeats. A name
  // the table lacks is left out silently.
  QStringList out;
  for (const QString &n : names)
    for (const FieldDef &f : def.fields)
      if (LowerCasePL(f.name) == LowerCasePL(n) && !out.contains(f.name))
        out << f.name;
  return out;
}

// Visits the rows in key order, each key once, and writes back what `change` altered.
// `change` gets the values of `fields` followed by those of `extra` and returns whether to write.
using RowChange = std::function<bool(QVariantList &values)>;
// The values come in the order of `fields`, then `extra`, and only the first fields.size() of them
// are written back, so `change` must leave at least that many. A row whose update fails goes to
// `failed` and the run continues with the next; an exception from `change` itself ends the run
// before the commit.
void UpdateRows(Database &db, const QString &table, const QString &key, const QStringList &fields,
                const QStringList &extra, const RowChange &change,
                const std::function<void(const QVariant &key, const QString &message)> &failed) {
  // Without fields the UPDATE would have an empty SET list, which is not valid SQL.
  if (fields.isEmpty())
    return;
  // Column 0 is the rowid and column 1 the key, so the values proper start at column 2.
  QStringList columns{QStringLiteral("rowid"), QuoteIdentifier(key)};
  for (const QString &f : fields + extra)
    columns << QuoteIdentifier(f);
  QStringList sets;
  for (const QString &f : fields)
    sets << QuoteIdentifier(f) + QStringLiteral(" = ?");
  // Random texts scatter the changes over the table's indexes: with the small default page cache
  // the run would spill pages to disk over and over. The connection is the work copy's own.
  db.exec(QStringLiteral("PRAGMA cache_size = -262144"));
  // Dropping the indexes, the changes and making the indexes again form one transaction, so an
  // error in between cannot commit a table without its indexes.
  Database::Transaction transaction(db);
  // The table's non-unique indexes are made again at the end, in one sorted pass,
  // instead of taking every changed value in turn; unique ones stay, so that a random duplicate is
  // refused with its row.
  std::vector<std::pair<QString, QString>> rebuilt;
  {
    // The inner block ends this query before the DROP INDEX below, which SQLite refuses while a
    // statement is still reading. Indexes that SQLite makes itself for constraints have a null sql
    // and are passed over; they could not be dropped or made again by text.
    Statement indexes =
        db.prepare(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND "
                                  "tbl_name = ?1 AND sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%'"));
    indexes.bind(1, table);
    while (indexes.step())
      rebuilt.emplace_back(indexes.column(0).toString(), indexes.column(1).toString());
  }
  for (const auto &index : rebuilt)
    db.exec(QStringLiteral("DROP INDEX %1").arg(QuoteIdentifier(index.first)));
  // The rowid as second sort column makes the lowest one the first of its key, the same row that
  // DecodeRows picks in the full data.
  Statement rows =
      db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, rowid")
                     .arg(columns.join(QLatin1String(", ")), QuoteIdentifier(table), QuoteIdentifier(key)));
  Statement update = db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                    .arg(QuoteIdentifier(table), sets.join(QLatin1String(", "))));
  // A key is handled once, whatever becomes of its row: in key order its repeats follow it.
  std::optional<QVariant> previousKey;
  const int width = static_cast<int>(fields.size() + extra.size());
  QVariantList values;
  while (rows.step()) {
    const QVariant keyValue = rows.column(1);
    // Keys are compared as integers, with null equal only to null: toLongLong gives 0 for a null,
    // which would otherwise be merged with a real key 0. For the keys 5, 5, 7 the second 5 is
    // passed over.
    if (previousKey && keyValue.isNull() == previousKey->isNull() &&
        (keyValue.isNull() || keyValue.toLongLong() == previousKey->toLongLong()))
      continue;
    previousKey = keyValue;
    values.clear();
    for (int i = 0; i < width; ++i)
      values << rows.column(2 + i);
    if (!change(values))
      continue;
    // A refused row must not stop the run. The statement is reset, the transaction is checked, and
    // only then is the row reported by its key.
    try {
      update.reset();
      for (int i = 0; i < fields.size(); ++i)
        update.bind(i + 1, values[i]);
      // The rowid fills the last placeholder, after those of the fields: with three fields it is
      // number 4.
      update.bind(static_cast<int>(fields.size()) + 1, rows.column(0));
      update.step();
    } catch (const std::exception &e) {
      update.reset();
      db.checkTransaction();
      failed(keyValue, ExceptionText(e));
    }
  }
  // Both statements are reset first, so that neither is still active on the table when its indexes
  // are made again.
  rows.reset();
  update.reset();
  for (const auto &index : rebuilt)
    db.exec(index.second);
  transaction.commit();
}

// A database opened on a folder for the run: the program's own connection when it has one.
class FolderConnection {
public:
  // db_ points either to the connection the program already has or into own_, so the object must
  // stay where it was made. Only a connection held in own_ is closed with it.
  explicit FolderConnection(const QString &folder) {
    if (FolderDatabaseOpen(folder))
      db_ = &FolderDatabase(folder);
    else
      db_ = &own_.emplace(folder, false);
  }
  Database &operator*() { return *db_; }
  Database *operator->() { return db_; }

private:
  std::optional<Database> own_;
  Database *db_ = nullptr;
};

// Deletes the lock files a connection left in a folder that is archived.
void RemoveLockFiles(const QString &folder) {
  // The database file is excepted by name, and other files go only if archives leave them out as
  // well. The connection must be closed before the call.
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    if (name != Database::fileName() && NeverArchived(name))
      QFile::remove(QDir(folder).filePath(name));
}

} // namespace

namespace {

// These characters keep the outline of a text: blanks, brackets, hyphens, quotes and line breaks
// stay in place. Other punctuation, a full stop for instance, is replaced by a letter like the
// rest.
bool KeptAsItIs(char16_t c) {
  switch (c) {
  case u'\r': case u'\n': case u'(': case u')': case u'{': case u'}': case u'[': case u']':
  case u'"': case u'-': case u' ': case u'\'':
    return true;
  default:
    return false;
  }
}

// Each UTF-16 unit yields exactly one, so the length is kept and the uninitialised buffer is
// filled completely. Digits become digits, and what is not kept becomes a small letter;
// bounded(25) gives 0 to 24, that is a to y. "Jan 12" may become "qbx 70". Kept characters take no
// draw.
template <typename Draw> QString Randomized(const QString &text, Draw &&bounded) {
  QString out(text.size(), Qt::Uninitialized);
  char16_t *o = reinterpret_cast<char16_t *>(out.data());
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
      *o++ = static_cast<char16_t>(u'0' + bounded(10));
    else if (KeptAsItIs(c))
      *o++ = c;
    else
      *o++ = static_cast<char16_t>(u'a' + bounded(25));
  }
  return out;
}

// b must lie between 1 and 63, since a shift by 64 is undefined; the callers pass constants from
// 13 to 32.
quint64 Rotl(quint64 x, int b) {
  return (x << b) | (x >> (64 - b));
}

// SipHash-2-4 of the bytes under a 128-bit key.
quint64 SipHash24(const quint64 key[2], const unsigned char *data, size_t size) {
  quint64 v0 = 0x736f6d6570736575ULL ^ key[0], v1 = 0x646f72616e646f6dULL ^ key[1];
  quint64 v2 = 0x6c7967656e657261ULL ^ key[0], v3 = 0x7465646279746573ULL ^ key[1];
  // One SipRound on the four state words. The steps feed each other, so their order is part of the
  // algorithm.
  auto round = [&] {
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
  };
  // The part made of full 8-byte blocks: of 13 bytes 8 are taken by the loop and 5 are left for
  // the last block.
  const size_t whole = size - size % 8;
  for (size_t i = 0; i < whole; i += 8) {
    quint64 m = 0;
    // Runs from the highest byte down, so data[i] ends up lowest and the word is the same whatever
    // the machine's byte order.
    for (int b = 7; b >= 0; --b)
      m = (m << 8) | data[i + b];
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
  // The last block carries the size's low byte on top and the remaining 0 to 7 bytes below it.
  // With 13 bytes that is 13 in the top byte and five data bytes from the bottom up. It is
  // processed even when no bytes remain.
  quint64 last = quint64(size & 0xff) << 56;
  for (size_t b = 0; b < size % 8; ++b)
    last |= quint64(data[whole + b]) << (8 * b);
  v3 ^= last;
  round();
  round();
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i)
    round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// Uniform draws below n from a 64-bit state (splitmix64 steps, Lemire's rejection).
class SplitMixDraws {
public:
  explicit SplitMixDraws(quint64 seed) : state_(seed) {}
  // n must not be 0. The high half of the 64-bit product is the draw: for n = 10 the number
  // 2147483649 gives 21474836490, whose high half is 5 and low half 10.
  quint32 operator()(quint32 n) {
    quint64 m = quint64(next32()) * n;
    if (quint32(m) < n) {
      // In 32-bit arithmetic this is 2^32 mod n, 6 for n = 10. Products with a low half below it
      // are drawn again, because they would make some results slightly more frequent. The test
      // before it spares the division in most cases.
      const quint32 threshold = quint32(-n) % n;
      while (quint32(m) < threshold)
        m = quint64(next32()) * n;
    }
    return quint32(m >> 32);
  }

private:
  // Each call advances the state by a fixed step and mixes a copy of it, so the same seed gives
  // the same sequence. The upper 32 bits are used.
  quint32 next32() {
    quint64 z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return quint32((z ^ (z >> 31)) >> 32);
  }
  quint64 state_;
};

} // namespace

// Draws afresh at each call, so equal texts come out independently of each other; where they must
// stay equal, ValueReplacements is used instead.
QString RandomizeText(const QString &text, QRandomGenerator &random) {
  return Randomized(text, [&random](quint32 n) { return random.bounded(n); });
}

// The key is random for each object, so replacements are repeatable within one object and not from
// one encoding to the next.
ValueReplacements::ValueReplacements() {
  const QByteArray key = RandomBytes(sizeof key_);
  std::memcpy(key_, key.constData(), sizeof key_);
}

// The text's hash seeds the draws, so an equal text under the same map gets the same replacement
// without a table of pairs being kept. The map number is mixed into the key, which gives the same
// text another seed in another map.
QString ValueReplacements::operator()(int map, const QString &text) const {
  quint64 key[2] = {key_[0] ^ quint64(map), key_[1]};
  SplitMixDraws draws(SipHash24(key, reinterpret_cast<const unsigned char *>(text.constData()),
                                size_t(text.size()) * sizeof(QChar)));
  return Randomized(text, draws);
}

// Kind 1 is the general data; otherwise the firm's number goes into the names, so firm 7 gets
// "Dane7.apk" and "Dane7.spa".
EncodedNames EncodedNamesOf(int kind, int firmNo) {
  if (kind == 1)
    return {QStringLiteral("Bin.apk"), QStringLiteral("Bin.spa")};
  const QString base = QStringLiteral("Dane") + QString::number(firmNo);
  return {base + QStringLiteral(".apk"), base + QStringLiteral(".spa")};
}

// The work folder has a fixed name and is emptied here and in the destructor, so two objects must
// not live at the same time. RowFailure starts as a message box and can be replaced by the owner.
T_Anonim::T_Anonim(ArchiveHost &host, AnonimView *view)
    : host_(host), view_(view), work_(JoinPath(Vars().WorkDir, QStringLiteral("ANONIM"))),
      random_(QRandomGenerator::system()->generate()) {
  QDir(work_).removeRecursively();
  ForceDirs(work_);
  RowFailure = [](const QString &message) { ErrorMsg(message); };
}

// The folder goes with what is in it, so anything to be kept must have been copied out by then, as
// EncodeData does with the finished archive.
T_Anonim::~T_Anonim() {
  QDir(work_).removeRecursively();
}

// The field "@I" is preferred; otherwise the first index must be primary, with a single integer
// field. An empty answer makes the callers leave the table as it is, because UpdateRows compares
// keys as integers and decoding could not find the rows again.
QString T_Anonim::KeyField(Database &db, const QString &table) {
  const TableDef def = db.tableDef(table);
  if (const FieldDef *id = def.findField(QStringLiteral("@I")))
    return id->name;
  if (def.indexes.empty())
    return {};
  const IndexDef &first = def.indexes.front();
  if (!first.primary || first.fields.size() != 1)
    return {};
  const FieldDef *f = def.findField(first.fields.front());
  return f && IsIntegerType(f->type) ? f->name : QString();
}

// Names the table, the key field and its value, for example "Błąd kodowania: firm.db: @I=12",
// followed by the error in brackets. A RowFailure that is not set drops the message.
void T_Anonim::ReportRow(int mode, const QString &table, const QString &key, const QVariant &value,
                         const QString &message) {
  const QString text = QStringLiteral("Błąd ") +
                       (mode == 0 ? QStringLiteral("kodowania") : QStringLiteral("dekodowania")) +
                       QStringLiteral(": ") + table + QStringLiteral(": ") + key + QLatin1Char('=') +
                       value.toString() + QStringLiteral("\r\n\r\n(") + message + QLatin1Char(')');
  if (RowFailure)
    RowFailure(text);
}

// Mode 0 encodes `work`; mode 1 puts the texts of `full` back into it. Special tables go to the
// derived class and dictionaries are left alone. A limited table has only its listed fields
// handled, any other table all but its excluded ones. Both modes must work from the same rules, or
// fields would stay encoded after decoding.
void T_Anonim::ProcessTable(int mode, Database &work, Database *full, const QString &table) {
  if (Listed(rules_.special, table)) {
    ProcessSpecialTable(mode, work, full, table);
    return;
  }
  if (Listed(host_.DictionaryFiles(), table))
    return;
  const TableDef def = work.tableDef(table);
  const QString lower = LowerCasePL(table);
  QStringList handled;
  // A limited table without a list of fields ends up with nothing handled, so its texts remain as
  // they are.
  if (Listed(rules_.limited, table)) {
    const auto rule = rules_.fields.find(lower);
    if (rule != rules_.fields.end())
      handled = FieldsNamed(def, rule->second);
  } else {
    QStringList excluded;
    if (const auto rule = rules_.excluded.find(lower); rule != rules_.excluded.end())
      excluded = FieldsNamed(def, rule->second);
    for (const FieldDef &f : def.fields)
      if (!excluded.contains(f.name))
        handled << f.name;
  }
  QStringList cleared;
  if (const auto rule = rules_.cleared.find(lower); rule != rules_.cleared.end())
    cleared = FieldsNamed(def, rule->second);
  QStringList fields;
  std::vector<bool> memo;
  for (const QString &name : handled) {
    const FieldDef *f = def.findField(name);
    // A cleared field is taken out here, so that it is emptied rather than given random text.
    // `memo` grows together with `fields` and shares its indexes.
    if (f && IsStringOrMemo(f->type) && !cleared.contains(f->name)) {
      fields << f->name;
      memo.push_back(f->type == FieldType::Memo);
    }
  }
  if (fields.isEmpty() && cleared.isEmpty())
    return;
  const QString key = KeyField(work, table);
  if (key.isEmpty())
    return;
  // Decoding fetches the cleared fields too, since their contents exist only in the full data.
  if (mode == 1) {
    if (full)
      DecodeRows(work, *full, table, fields + cleared);
    return;
  }
  // Marks the border in `values`: indexes below it are randomized, those from it on belong to the
  // cleared fields.
  const int randomized = static_cast<int>(fields.size());
  UpdateRows(
      work, table, key, fields + cleared, {},
      [&](QVariantList &values) {
        for (int i = 0; i < values.size(); ++i) {
          if (i >= randomized)
            values[i] = QVariant(); // emptied: a secret, never handed out
          else if (!values[i].isNull())
            values[i] =
                RandomizeText(memo[i] ? MemoAsLine(values[i].toString()) : values[i].toString(), random_);
        }
        return true;
      },
      [&](const QVariant &value, const QString &message) { ReportRow(0, table, key, value, message); });
}

// Overwrites the texts of `work` with those of the row that has the same key in `full`, which is
// only read. A table missing there, or one without the key field, is left encoded.
void T_Anonim::DecodeRows(Database &work, Database &full, const QString &table, const QStringList &fields) {
  if (!full.tableExists(table))
    return;
  const QString key = KeyField(work, table);
  const TableDef fullDef = full.tableDef(table);
  if (key.isEmpty() || !fullDef.findField(key))
    return;
  // Matched by name: a field that the live table lacks keeps its encoded value.
  QStringList matched;
  // Runs parallel to `matched`: the names written in `work` on one side, the full table's own
  // spelling on the other.
  QStringList sourceColumns;
  for (const QString &f : fields)
    if (const FieldDef *d = fullDef.findField(f); d && IsTextType(d->type)) {
      matched << f;
      sourceColumns << QuoteIdentifier(d->name);
    }
  if (matched.isEmpty())
    return;
  // Prepared once and run again for each key. LIMIT 1 with the lowest rowid agrees with the row
  // that UpdateRows visits for a repeated key.
  Statement source =
      full.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                       .arg(sourceColumns.join(QLatin1String(", ")), QuoteIdentifier(fullDef.name),
                            QuoteIdentifier(fullDef.findField(key)->name)));
  // The key goes along as the last extra value.
  UpdateRows(
      work, table, key, matched, {key},
      [&](QVariantList &values) {
        // The key is the last of the values, behind the matched fields. A null key finds nothing,
        // as "= NULL" is never true in SQL, and so its row stays encoded.
        source.reset();
        source.bind(1, values.back());
        if (!source.step())
          return false; // gone from the live data: the row stays encoded
        // The live value is taken as it is, a null included.
        for (int i = 0; i < matched.size(); ++i)
          values[i] = source.column(i);
        values.removeLast();
        return true;
      },
      [&](const QVariant &value, const QString &message) { ReportRow(1, table, key, value, message); });
}

// Returns the path of the finished archive, or an empty string when an interactive run was refused
// or failed. An unattended run lets its exceptions out instead. The changes are made to the copy
// in work_, never to the folder's own tables.
QString T_Anonim::EncodeData(int kind, const QString &folderText, bool interactive, bool skipPacking) {
  host_.RequireExclusiveUse();
  bool workspaceSaved = false;
  // Made after exclusive use has been granted, so it gives back only what was obtained, on every
  // way out. It sees workspaceSaved by reference and restores the windows only if they were saved;
  // exceptions are swallowed there because a destructor must not throw.
  struct Release {
    ArchiveHost &host;
    bool &saved;
    ~Release() {
      host.ReleaseExclusiveUse();
      if (saved) {
        try {
          host.RestoreWorkspace();
        } catch (...) {
        }
      }
    }
  } release{host_, workspaceSaved};
  ResetRules();

  const QString folder = Folder(folderText);
  const EncodedNames names = EncodedNamesOf(kind, Vars().FirmNo);
  const QString caption =
      kind == 1 ? QStringLiteral("KODOWANIE DANYCH OGÓLNYCH") : QStringLiteral("KODOWANIE DANYCH FIRMY");
  QString target;
  try {
    // An interactive run proposes a file in MainDir and needs the view to confirm it; no view, a
    // refusal or an empty target ends the run before anything is closed. Otherwise the archive
    // goes to WorkDir.
    if (interactive) {
      target = JoinPath(Vars().MainDir, names.compressed);
      if (!view_ || !view_->AskStart(caption, target) || target.isEmpty())
        return {};
    } else {
      target = JoinPath(Vars().WorkDir, names.compressed);
    }
    const int firms = kind == 1 ? host_.FirmCount() : 0;
    host_.SaveAndCloseListWindows();
    workspaceSaved = true;
    const QString apk = JoinPath(work_, names.container);
    const QString spa = JoinPath(work_, names.compressed);
    const QString dictionaries = host_.DictionaryFiles();
    host_.CloseAllTables();
    // From here to ReopenTables the host's tables are closed, and the inner catch opens them again
    // before the error travels on.
    try {
      DeleteArchiveLeftovers(folder);
      if (view_)
        view_->WorkStarted();
      if (!skipPacking)
        host_.PackTables(folder, QStringLiteral("Kodowanie"));

      // The tables as the archives' snapshot, then the folder's other files of the masks; the
      // dictionaries stay out of all but the settings' masks.
      QStringList files;
      if (kind == 1)
        files << FilesOfMasks(folder,
                              {QStringLiteral("*.cfg*"), QStringLiteral("*.ini*"), QStringLiteral("*.zml*")});
      files << FilesOfMasks(folder, {QStringLiteral("*.inc")}, dictionaries);
      // The names are checked before the copying starts, so an unsuitable one stops the run early.
      CheckZpkNames(files);
      const QString snapshot = JoinPath(work_, SnapshotEntryName());
      {
        int64_t total = 0;
        for (const QString &f : files)
          total += GetFileSizeByName(f);
        int64_t counter = 0;
        ProgressRun run(0, total, QStringLiteral("Kodowanie"), false,
                        QStringLiteral("Kopiowanie danych do katalogu tymczasowego"));
        // The database is taken as a snapshot rather than file by file, and the other files are
        // copied after it into the same work folder.
        TakeSnapshot(folder, snapshot, dictionaries);
        for (const QString &f : files) {
          int64_t size = GetFileSizeByName(f);
          CopyFileSpanned(f, JoinPath(work_, QFileInfo(f).fileName()), false, size, counter, Progress());
        }
      }

      {
        Database db(work_, false);
        const QStringList tables = db.tableNames();
        ProgressRun run(0, tables.size(), QStringLiteral("Kodowanie"), false,
                        QStringLiteral("Usuwanie danych"));
        for (const QString &table : tables) {
          ProgressPump();
          // The user can stop between tables. It ends as an error, and the half-encoded copy is
          // dropped with the work folder.
          if (ProgressBreakRequested())
            throw Error(QStringLiteral("Usuwanie danych przerwane przez użytkownika"));
          ProgressStep(QStringLiteral("Usuwanie z pliku: ") + table);
          ProcessTable(0, db, nullptr, table);
        }
        // SQLite cannot vacuum inside a transaction; by now the one of each table has been
        // committed.
        db.vacuum(); // the replaced texts leave nothing readable in free pages
      }
      // The block above has closed the connection, so what is left of its lock files can be
      // deleted before packing.
      RemoveLockFiles(work_);

      // The container: the snapshot first, the files after it, the header completed last.
      QStringList entries{snapshot};
      for (const QString &f : files)
        entries << JoinPath(work_, QFileInfo(f).fileName());
      int64_t total = 0;
      for (const QString &f : entries)
        total += GetFileSizeByName(f);
      int64_t counter = 0;
      // The first entry opens the archive with the "new" header, the others add none, and a
      // separate last call completes it. The general archive has its own pair of modes.
      const int firstMode = kind == 1 ? HeaderNewGeneral : HeaderNew;
      const int lastMode = kind == 1 ? HeaderCompleteGeneral : HeaderComplete;
      // An empty folder, so the mask "*.inc" finds no file in it and the last call only completes
      // the header.
      const QString empty = JoinPath(work_, QStringLiteral(".koniec"));
      ForceDirs(empty);
      {
        ProgressRun run(0, total, QStringLiteral("Kodowanie"), false, QStringLiteral("Tworzenie archiwum"));
        for (int i = 0; i < entries.size(); ++i)
          PackFilesToArchive(apk, entries[i], i == 0 ? firstMode : HeaderNone, firms, QString(), QString(),
                             QString(), total, counter, Progress());
        PackFilesToArchive(apk, JoinPath(empty, QStringLiteral("*.inc")), lastMode, firms, QString(),
                           QString(), QString(), total, counter, Progress());
      }
      // Comes after the last write to the container, the completed header included, so that the
      // checksum covers the final contents.
      AppendFileChecksum(apk);
    } catch (...) {
      host_.ReopenTables();
      throw;
    }
    // Compression works on the container in work_ alone, so the program gets its tables back
    // before that step.
    host_.ReopenTables();

    // An archive from an earlier call on the same object may still be there; if it cannot be
    // removed the run ends.
    if (QFileInfo::exists(spa) && !QFile::remove(spa))
      throw Error(QStringLiteral("Nie można usunąć zbioru ") + QDir::toNativeSeparators(spa));
    SqxArchiver sqx(view_ ? view_->Archiver() : nullptr);
    sqx.CompressToArchive({{apk, names.container}}, spa, interactive);
    {
      const int64_t size = GetFileSizeByName(spa);
      int64_t done = 0;
      ProgressRun run(0, size, QStringLiteral("Kodowanie"), false, QStringLiteral("Kopiowanie archiwum"));
      // If both paths name the same file, removing the target would delete the archive just made,
      // so the copy is skipped.
      if (QFileInfo(target).absoluteFilePath() != QFileInfo(spa).absoluteFilePath()) {
        QFile::remove(target);
        CopyFileSpanned(spa, target, false, size, done, Progress());
      }
    }
    if (interactive)
      InfoMsg(QStringLiteral("OK. Kodowanie zakończone pomyślnie"));
    return target;
  } catch (const Abort &) {
    // An Abort ends an interactive run quietly, with an empty result and no message.
    if (!interactive)
      throw;
  } catch (const std::exception &e) {
    if (!interactive)
      throw;
    ErrorMsg(QStringLiteral("Błąd. Kodowanie nie zakończyło się pomyślnie\r\n(") + ExceptionText(e) +
                 QLatin1Char(')'),
             true, QStringLiteral("Błąd"));
  }
  return {};
}

// Throws unless the archive is from this program, of the same version and of the requested kind.
// The first three header values are the program, the version and the firm line. Program and
// version come first, so a foreign archive is named as such before its contents are judged.
void CheckEncodedHeader(int kind, const QString &apkPath) {
  const QString program = ReadArchiveHeaderValue(apkPath, 0).trimmed();
  const QString prefix = Vars().ProductPrefix;
  if (UpperCasePL(program) != UpperCasePL(prefix))
    throw Error(QStringLiteral("Archiwum z innego programu (") + program + QStringLiteral(").") + kCrLf +
                QStringLiteral("Odtworzenie danych z tego archiwum nie jest możliwe"));
  const QString version = ReadArchiveHeaderValue(apkPath, 1).trimmed();
  const QString own = Vars().ProgramVersion;
  // A text that is too short gives a null character, which sorts below the digits, so an
  // incomplete archive version is not taken for a newer one.
  auto at = [](const QString &text, int i) { return i < text.size() ? text.at(i) : QChar(); };
  // Only the characters at 0 and 2 count: "7.35" gives 7 and 3. To that program an archive of
  // "7.41" is newer, one of "7.38" is accepted, and one of "7.20" is refused with the hint
  // "w.7.2x".
  const QChar vMajor = at(version, 0), vMinor = at(version, 2);
  const QChar pMajor = at(own, 0), pMinor = at(own, 2);
  if (vMajor > pMajor || (vMajor == pMajor && vMinor > pMinor))
    throw Error(QStringLiteral("Archiwum z nowszej wersji programu (") + version + QLatin1Char(')'));
  // An older version gets an exception type of its own, so that DecodeArchive can show the text
  // without the general failure message.
  if (vMajor != pMajor || vMinor != pMinor)
    throw EncodedVersionRefusal(
        QStringLiteral("To zakodowane archiwum może być odtworzone tylko w programie ") + prefix +
        QStringLiteral(" w.") + vMajor + QLatin1Char('.') + vMinor + QLatin1Char('x'));
  const QString firm = ReadArchiveHeaderValue(apkPath, 2).trimmed();
  const bool general = UpperCasePL(firm).startsWith(QStringLiteral("DANE OGÓLNE"));
  if (kind == 1 && !general)
    throw Error(QStringLiteral("Wybrane archiwum zawiera dane firmy ") + firm +
                QStringLiteral(" zamiast DANYCH OGÓLNYCH"));
  // The general archive's line carries the number of firms: a firm decode refuses it as well.
  if (kind == 2 && general)
    throw Error(QStringLiteral("Wybrane archiwum zawiera DANE OGÓLNE zamiast DANYCH WYBRANEJ FIRMY"));
}

// Checks the header, unpacks into `staging` and decodes there. `fullFolder` supplies the texts and
// receives nothing.
void T_Anonim::DecodeIntoStaging(int kind, const QString &apkPath, const QString &fullFolder,
                                 const QString &staging) {
  CheckEncodedHeader(kind, apkPath);
  ForceDirs(staging);
  {
    const int64_t size = GetFileSizeByName(apkPath);
    int64_t counter = 0;
    ProgressRun run(0, size, QStringLiteral("Dekodowanie"), false, QStringLiteral("Rozpakowywanie archiwum"));
    UnpackArchiveEntries(apkPath, staging, Progress(), counter);
  }
  DecodeStagedTables(staging, fullFolder);
}

// Starts from empty rules, so a second run on the same object does not add to those of the first.
void T_Anonim::ResetRules() {
  rules_ = Rules();
  DefineTables(rules_);
}

void T_Anonim::DecodeStagedTables(const QString &staging, const QString &fullFolder) {
  ResetRules();
  // Looked up without regard to case, as the unpacked file's name may be spelled differently.
  const auto db = FindPathNoCase(staging, Database::fileName());
  if (!db)
    throw Error(QStringLiteral("Wybrany zbiór nie zawiera zakodowanego archiwum danych"));
  // Checked before a connection is opened on it and before any text is put back.
  CheckRestoredDatabase(*db);
  {
    // The connections live in this block only; they must be closed before the lock files in
    // `staging` are removed below.
    FolderConnection full(Folder(fullFolder));
    Database work(staging, false);
    const QStringList tables = work.tableNames();
    ProgressRun run(0, tables.size(), QStringLiteral("Dekodowanie"), false,
                    QStringLiteral("Dodawanie danych"));
    for (const QString &table : tables) {
      ProgressPump();
      // Stopping leaves a partly decoded staging database, so it must end as an exception that
      // keeps the caller from restoring it.
      if (ProgressBreakRequested())
        throw Error(QStringLiteral("Dodawanie danych przerwane przez użytkownika"));
      ProgressStep(QStringLiteral("Dodawanie do pliku: ") + table);
      ProcessTable(1, work, &*full, table);
    }
  }
  RemoveLockFiles(staging);
}

// Returns true once the decoded data are in place and the tables are open again; refusal and
// failure give false, after a message where there is something to report. An empty `chosen` stands
// for the container with the standard name in WorkDir.
bool T_Anonim::DecodeArchive(int kind, const QString &folderText, const QString &chosen,
                             const RestoreHooks &hooks, SqxWindow *window) {
  host_.RequireExclusiveUse();
  struct Release {
    ArchiveHost &host;
    ~Release() { host.ReleaseExclusiveUse(); }
  } release{host_};
  const ProgramVars &v = Vars();
  const QString folder = Folder(folderText);
  const QString workDir = Folder(v.WorkDir);
  // This path is a default only; a compressed archive replaces it below with the container
  // extracted from it.
  QString file =
      chosen.isEmpty() ? JoinPath(workDir, EncodedNamesOf(kind, v.FirmNo).container) : Folder(chosen);
  // A compressed archive opens in a folder of its own; a received APK in WorkDir stays as it is.
  std::optional<QTemporaryDir> extracted;
  // Tells whether ReopenTables is still owed when the try block is left.
  bool tablesClosed = false;
  auto step = [&hooks](const QString &name) {
    if (hooks.step)
      hooks.step(name);
  };
  try {
    const QString suffix = QFileInfo(file).suffix().toLower();
    // Archives with these extensions hold full data and belong to the ordinary restore, so the
    // user is sent there.
    if (suffix == QLatin1String("zpk") || suffix == QLatin1String("spk"))
      throw Error(QStringLiteral("Wybrane archiwum zawiera pełne dane. Aby odtworzyć dane z takiego archiwum "
                                 "skorzystaj z funkcji Zbiory-Narzędzia-Odtwarzanie"));
    if (!QFileInfo(file).isFile())
      throw Error(QStringLiteral("Brak zbioru ") + QDir::toNativeSeparators(file));
    if (suffix == QLatin1String("spa")) {
      ForceDirs(workDir);
      // Held in an optional outside the try block, because `file` points into this folder until
      // the function ends.
      extracted.emplace(JoinPath(workDir, QStringLiteral(".odtw-XXXXXX")));
      if (!extracted->isValid())
        throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(workDir)));
      SqxArchiver sqx(window);
      const QStringList names =
          sqx.ExtractArchive(file, extracted->path(), window != nullptr, QStringLiteral("*.apk"));
      if (names.isEmpty())
        throw Error(QStringLiteral("Wybrany zbiór nie zawiera zakodowanego archiwum danych"));
      file = JoinPath(extracted->path(), names.first());
    }
    // Checked before the question is asked, so the user is not asked to confirm an archive that
    // would be refused. DecodeIntoStaging repeats the check for its other callers.
    CheckEncodedHeader(kind, file);
    const ArchiveHeaderInfo info = ReadArchiveInfo(file);
    QStringList lines;
    // The start is one text: its first ten characters are shown as the day and the eight from
    // index 11 as the time.
    lines << (kind == 2 ? QStringLiteral("Dane z firmy: ") : QString()) + info.firmLine
          << QStringLiteral("zarchiwizowane przez: ") + info.user
          << QStringLiteral("dnia: ") + info.start.left(10)
          << QStringLiteral("o godzinie: ") + info.start.mid(11, 8)
          << QStringLiteral("z wersji nr: ") + info.version << QString() << QStringLiteral("Kontynuować?");
    // The decoded data replace the current ones: No is the default answer.
    if (ConfirmMsg(lines.join(kCrLf), MbYesNo | MbDefButton2) != IdYes)
      return false;

    HourglassCursor hourglass;
    // Happens only after the user has agreed. From here on a failure must lead to the reopening at
    // the end.
    host_.CloseAllTables();
    tablesClosed = true;
    ForceDirs(folder);
    // What an earlier, interrupted restore left is dealt with before this run makes its own work
    // folder in the same place.
    FinishInterruptedRestore(folder);
    SweepAbandonedRestores(folder);
    // On the folder's disk, so that the decoded files take their places by renaming.
    QTemporaryDir work(JoinPath(folder, QStringLiteral(".odtw-XXXXXX")));
    if (!work.isValid())
      throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(folder)));
    const QString staging = JoinPath(work.path(), QStringLiteral("archiwum"));
    // Reads the full texts from the folder that is about to be replaced, so it must be complete
    // before the restore puts the decoded files there.
    DecodeIntoStaging(kind, file, folder, staging);
    step(QStringLiteral("zdekodowane"));

    RestoreRequest request;
    request.kind = kind;
    request.folder = folder;
    request.container = file;
    request.keepLayouts = false;
    request.version = v.ProgramVersion;
    RestoreFolderFromUnpacked(host_, request, staging, hooks);
    // Cleared before the call, so that a ReopenTables that throws is reported once and not tried a
    // second time below.
    tablesClosed = false;
    host_.ReopenTables();
    InfoMsg(QStringLiteral("OK. Dekodowanie zakończone pomyślnie"));
    return true;
  } catch (const Abort &) {
  } catch (const EncodedVersionRefusal &e) {
    ErrorMsg(e.text(), true, QStringLiteral("Błąd"));
  } catch (const std::exception &e) {
    ErrorMsg(QStringLiteral("Błąd. Dekodowanie nie zakończyło się pomyślnie.\r\n") + ExceptionText(e), true,
             QStringLiteral("Błąd"));
  }
  // Reached after a caught exception. A failure to reopen is shown as a message of its own and the
  // result stays false.
  if (tablesClosed) {
    try {
      host_.ReopenTables();
    } catch (const std::exception &e) {
      ErrorMsg(ExceptionText(e), true, QStringLiteral("Błąd"));
    }
  }
  return false;
}

// Table names are in lower case, because ProcessTable looks them up that way. Of the limited
// tables, those without an entry in `fields` or `cleared`, such as bank.db, pass through
// unchanged.
void TAnonim::DefineTables(Rules &rules) {
  rules.special = QStringLiteral(";nprzelew.db;");
  rules.limited = QStringLiteral(";firm.db;users.db;urzskarb.db;bank.db;bankacc.db;prebank.db;preus.db;");
  rules.fields[QStringLiteral("firm.db")] = {
      QStringLiteral("Imię os. reprez."), QStringLiteral("Nazwisko os. reprez."),
      QStringLiteral("Imię os. (PIT)"), QStringLiteral("Nazwisko os. (PIT)")};
  rules.fields[QStringLiteral("bankacc.db")] = {QStringLiteral("Konto")};
  // The employees' names are personal data, and a password verifier is a secret.
  rules.fields[QStringLiteral("users.db")] = {QStringLiteral("Imie"), QStringLiteral("Nazwisko")};
  rules.cleared[QStringLiteral("users.db")] = {QStringLiteral("Haslo")};
}

// A table listed as special but not handled here would be left untouched, so each name added to
// rules.special needs a branch.
void TAnonim::ProcessSpecialTable(int mode, Database &work, Database *full, const QString &table) {
  if (LowerCasePL(table) == QLatin1String("nprzelew.db"))
    ProcessTransfers(mode, work, full, table);
}

// Encodes transfers field by field: some stay readable, some get repeatable replacements and the
// rest random text. Decoding needs no such distinction and fetches all text fields back.
void TAnonim::ProcessTransfers(int mode, Database &work, Database *full, const QString &table) {
  const QString key = KeyField(work, table);
  if (key.isEmpty())
    return;
  const TableDef def = work.tableDef(table);
  QStringList fields;
  std::vector<bool> memo;
  for (const FieldDef &f : def.fields)
    if (IsStringOrMemo(f.type)) {
      fields << f.name;
      memo.push_back(f.type == FieldType::Memo);
    }
  if (mode == 1) {
    if (full)
      DecodeRows(work, *full, table, fields);
    return;
  }
  static const QStringList unchanged = {
      tf::BankNo,          tf::PayeeAccount, tf::Currency,    tf::WP,
      tf::PayerName1,      tf::PayerName2,   tf::PayerNip,    tf::IdType,
      tf::PeriodNo,        tf::PeriodType,   tf::ZusCode,     tf::SupplementaryIdType,
      tf::SupplementaryId, tf::PaymentType,  tf::Declaration, QStringLiteral("Nr deklaracji"),
      tf::PayerAccount,    tf::Lk,           tf::ZLk};
  // Equal values of a mapped field get equal replacements across the table.
  enum Handling { Random, Keep, Map, Title };
  // `how` and `mapOf` share the indexes of `fields`, so the choice is made once per field and not
  // again for each row.
  std::vector<Handling> how;
  std::vector<int> mapOf;
  for (const QString &f : fields) {
    // Each mapped field has a number of its own, so the same text in two of them is seeded
    // differently. For Random and Keep the -1 is not used.
    int map = -1;
    Handling h = Random;
    if (f == tf::PayeeName1)
      map = 0, h = Map;
    else if (f == tf::PayeeName2)
      map = 1, h = Map;
    else if (f == tf::Title1)
      map = 2, h = Title;
    else if (f == tf::Title2)
      map = 3, h = Map;
    else if (unchanged.contains(f))
      h = Keep;
    how.push_back(h);
    mapOf.push_back(map);
  }
  const bool haveKind = def.findField(tf::Kind) != nullptr;
  // One object serves the whole table, which is what gives equal payee names equal replacements in
  // all its rows.
  const ValueReplacements replacement;
  const int width = static_cast<int>(fields.size());
  UpdateRows(
      work, table, key, fields, haveKind ? QStringList{tf::Kind} : QStringList{},
      [&](QVariantList &values) {
        // The kind comes as the extra last value and is read only. Without the field, or with a
        // null in it, the row does not count as a tax transfer.
        const bool tax = haveKind && !values.back().isNull() && values.back().toInt() == KindTax;
        for (int i = 0; i < width; ++i) {
          if (values[i].isNull() || how[i] == Keep)
            continue;
          const QString text = values[i].toString();
          if (how[i] == Random) {
            values[i] = RandomizeText(memo[i] ? MemoAsLine(text) : text, random_);
            continue;
          }
          // The first title line is kept for tax transfers and for texts containing "Lp nr"; in
          // other rows it falls through to the replacement. "Składka Lp nr 4" stays, for example,
          // while "Faktura 12" becomes seven letters, a blank and two digits.
          if (how[i] == Title && (tax || text.contains(QLatin1String("Lp nr"))))
            continue;
          values[i] = replacement(mapOf[i], text);
        }
        if (haveKind)
          values.removeLast();
        return true;
      },
      [&](const QVariant &value, const QString &message) { ReportRow(0, table, key, value, message); });
}

} // namespace dz
