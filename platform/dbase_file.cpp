/*
 * Reads, edits and writes dBASE III and IV tables together with their .DBT memo files. DbfTable
 * keeps both files whole in memory: its setters change that copy, and save writes back the changed
 * records and the memos added. DbfReader goes through a table a piece at a time and checks memo
 * pointers as the pieces come in. Both take the field layout from ParseHeader and turn stored
 * bytes into values through DecodeValue. Write builds a new table from a source that hands over
 * one record per call.
 */
#include "platform/dbase_file.h"

#include "platform/error.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace dz {

namespace {

// Takes four bytes with the lowest first, whatever the machine's own order: 01 02 00 00 gives 513.
// The caller must already know that b holds four bytes from `at` on.
quint32 U32(QByteArrayView b, qint64 at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

quint16 U16(QByteArrayView b, qint64 at) {
  return static_cast<quint16>(static_cast<unsigned char>(b[at]) |
                              (static_cast<unsigned char>(b[at + 1]) << 8));
}

void PutU32(QByteArray &b, qint64 at, quint32 v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU16(QByteArray &b, qint64 at, quint16 v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A character, number, date or logical field's bytes: padded or cut to its length, numbers to the
// right.
QByteArray CellBytes(const DbfFieldDef &f, const QByteArray &bytes) {
  // The last argument cuts a value that is too long, and the cut keeps the left end: "123456" in a
  // field of 4 becomes "1234", while "12" in a field of 5 becomes three blanks and "12".
  if (f.type == 'N' || f.type == 'F')
    return bytes.trimmed().rightJustified(f.length, ' ', true);
  return bytes.leftJustified(f.length, ' ', true);
}

[[noreturn]] void Broken(const QString &path, const QString &what) {
  throw Error(QStringLiteral("Uszkodzony plik DBF ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
              what);
}

// The file of that name in the folder, letter case aside; empty when there is none.
QString FindNoCase(const QString &folder, const QString &name) {
  // The exact name is tried first, which spares listing the folder. Otherwise the first entry that
  // differs only in letter case is taken, so on a case-sensitive file system "dane.dbt" is still
  // found for "dane.DBT".
  const QDir dir(folder);
  if (QFileInfo::exists(dir.filePath(name)))
    return dir.filePath(name);
  const QStringList entries = dir.entryList(QDir::Files);
  for (const QString &e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(e);
  return {};
}

QByteArray ReadBounded(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku ") + QDir::toNativeSeparators(path) +
                QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
  // The size is tested before readAll, so a file over the bound is never loaded into memory.
  if (f.size() > DbfTable::kMaxFileSize)
    throw Error(QStringLiteral("Plik ") + QDir::toNativeSeparators(path) + QStringLiteral(" jest zbyt duży"));
  return f.readAll();
}

// The two flags are set only when the result is true; for any other version byte they keep what
// the caller put in them.
bool KnownVersion(unsigned char v, bool &memo, bool &dbase4) {
  switch (v) {
  case 0x03: // dBASE III and IV without memo
    memo = false;
    dbase4 = false;
    return true;
  case 0x83: // dBASE III with memo
    memo = true;
    dbase4 = false;
    return true;
  case 0x8B: // dBASE IV with memo
    memo = true;
    dbase4 = true;
    return true;
  default:
    return false;
  }
}

// A memo field's block number; none for a blank, unreadable or zero pointer.
std::optional<qint64> MemoBlock(QByteArrayView raw) {
  // The pointer is a decimal number written as text: blanks and "12" give 12, while "0" and "abc"
  // give none. A negative number is returned as it is, and the callers refuse it.
  const QByteArrayView s = raw.trimmed();
  if (s.isEmpty())
    return std::nullopt;
  bool ok = false;
  const qint64 block = s.toLongLong(&ok);
  if (!ok || block == 0)
    return std::nullopt;
  return block;
}

// A field's value from its bytes in the record; a memo's text comes from `memoText` by its block
// number, checked first against the memo file's length.
template <class MemoText>
DbfValue DecodeValue(const DbfFieldDef &f, QByteArrayView raw, qint64 memoSize, const QString &path,
                     MemoText &&memoText) {
  // A blank field leaves this value as constructed. Each case sets the kind only once it has found
  // something to show, so a caller can tell an empty number or date from a stored one.
  DbfValue v;
  switch (f.type) {
  case 'N':
  case 'F': {
    const QByteArrayView s = raw.trimmed();
    if (!s.isEmpty()) {
      v.kind = DbfValue::Kind::Number;
      v.text = s.toByteArray();
    }
    break;
  }
  case 'D': {
    const QByteArrayView s = raw.trimmed();
    // Eight zeros count as no date, the same as blanks. Any other text that is no calendar date,
    // such as 20230231, raises with the field's name.
    if (s.isEmpty() || s == "00000000")
      break;
    const QDate d = QDate::fromString(QString::fromLatin1(s), QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
      throw Error(QStringLiteral("Błędna data '%1' w polu %2").arg(QString::fromLatin1(s), f.name));
    v.kind = DbfValue::Kind::Date;
    v.date = d;
    break;
  }
  case 'L': {
    const char c = raw.isEmpty() ? ' ' : raw[0];
    if (QByteArrayView("TtYy").contains(c)) {
      v.kind = DbfValue::Kind::Logical;
      v.logical = true;
    } else if (QByteArrayView("FfNn").contains(c)) {
      v.kind = DbfValue::Kind::Logical;
    }
    break;
  }
  case 'M': {
    const std::optional<qint64> block = MemoBlock(raw);
    if (!block)
      break;
    // A coarse test: a block number can't exceed the file's length in bytes. It bounds the number
    // before it is multiplied by the block size; the exact test of the memo's start is made where
    // the text is fetched.
    if (*block < 0 || *block > memoSize)
      Broken(path, QStringLiteral("odwołanie do notatki poza plikiem notatek"));
    v.kind = DbfValue::Kind::Text;
    v.text = memoText(*block);
    break;
  }
  default: {
    // Only the padding at the end goes, blanks and zero bytes alike; leading blanks belong to the
    // text. Field types with no case of their own are read as text here too.
    qsizetype n = raw.size();
    while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0'))
      --n;
    v.kind = DbfValue::Kind::Text;
    v.text = raw.first(n).toByteArray();
    break;
  }
  }
  return v;
}

} // namespace

QString DbfTypeName(const DbfFieldDef &field) {
  switch (field.type) {
  case 'C':
    return QStringLiteral("String (%1)").arg(field.length);
  case 'N':
  case 'F':
    // The limits are digits that surely fit: four digits reach 9999, within 16 bits, and nine
    // reach 999999999, within 32 bits. Ten digits could pass the 32-bit range, so such a field is
    // called Float even without decimals.
    if (field.decimals == 0 && field.length <= 4)
      return QStringLiteral("SmallInt");
    if (field.decimals == 0 && field.length <= 9)
      return QStringLiteral("Integer");
    return QStringLiteral("Float");
  case 'D':
    return QStringLiteral("Date");
  case 'L':
    return QStringLiteral("Boolean");
  case 'M':
    return QStringLiteral("Memo (%1)").arg(field.length);
  default:
    return QStringLiteral("???");
  }
}

DbfTable DbfTable::Open(const QString &path) {
  const QByteArray table = ReadBounded(path);
  QByteArray memo;
  bool hasMemo = false, dbase4 = false;
  // The memo file is looked for only when the version byte says there is one. An empty file or an
  // unknown version goes on to FromBytes, where ParseHeader raises the proper error.
  if (!table.isEmpty() && KnownVersion(static_cast<unsigned char>(table[0]), hasMemo, dbase4) && hasMemo) {
    const QFileInfo info(path);
    const QString memoPath =
        FindNoCase(info.absolutePath(), info.completeBaseName() + QStringLiteral(".DBT"));
    if (memoPath.isEmpty())
      throw Error(QStringLiteral("Brak pliku notatek (.DBT) tabeli ") + QDir::toNativeSeparators(path));
    memo = ReadBounded(memoPath);
    return FromBytes(table, memo, path, memoPath);
  }
  return FromBytes(table, memo, path);
}

// Needs just the header's bytes, so ReadFields and DbfReader can call it without loading any
// record. It fills the layout members of `t` and raises on the first thing that doesn't fit.
void DbfTable::ParseHeader(DbfTable &t, const QByteArray &table, const QString &path) {
  const qint64 size = table.size();
  if (size < 32)
    Broken(path, QStringLiteral("niepełny nagłówek"));
  if (!KnownVersion(static_cast<unsigned char>(table[0]), t.hasMemo_, t.dbase4Memo_))
    throw Error(QStringLiteral("Plik ") + QDir::toNativeSeparators(path) +
                QStringLiteral(" nie jest tabelą dBASE III ani dBASE IV (nieobsługiwany rodzaj pliku DBF)"));
  t.headerLength_ = U16(table, 8);
  t.recordLength_ = U16(table, 10);
  // The least header is 32 fixed bytes and the end mark of the field list. With the length also
  // held within the bytes given, the reads of field descriptions below stay inside `table`.
  if (t.headerLength_ < 33 || t.headerLength_ > size)
    Broken(path, QStringLiteral("niepełny nagłówek"));
  qint64 at = 32;
  // Byte 0 of a record is its deletion mark, so the first field starts at 1.
  int offset = 1;
  while (at < t.headerLength_ && table[at] != '\r') {
    if (at + 32 > t.headerLength_)
      Broken(path, QStringLiteral("błędny opis pól"));
    DbfFieldDef f;
    const QByteArray rawName = table.mid(at, 11);
    const qsizetype nul = rawName.indexOf('\0');
    f.name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul)).trimmed();
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(table[at + 11])));
    f.length = static_cast<unsigned char>(table[at + 16]);
    f.decimals = static_cast<unsigned char>(table[at + 17]);
    f.offset = offset;
    if (f.name.isEmpty() || f.length == 0)
      Broken(path, QStringLiteral("błędny opis pól"));
    if (f.type == 'M' && !t.hasMemo_)
      Broken(path, QStringLiteral("pole notatki w tabeli bez pliku notatek"));
    offset += f.length;
    t.fields_.append(f);
    at += 32;
  }
  // Reaching the header's end here means that the '\r' closing the field list was not found inside
  // it.
  if (at >= t.headerLength_ || t.fields_.isEmpty())
    Broken(path, QStringLiteral("błędny opis pól"));
  // The mark and the fields must fill the record exactly: fields of 10 and 5 bytes need a record
  // length of 16. This keeps each field's slice inside its record, and it rules out a zero record
  // length, by which the record count check divides.
  if (offset != t.recordLength_)
    Broken(path, QStringLiteral("długość rekordu nie zgadza się z opisem pól"));
}

QList<DbfFieldDef> DbfTable::ReadFields(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku ") + QDir::toNativeSeparators(path) +
                QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
  // The header's length is a 16-bit number: the field list lies within its first 64 KB.
  QByteArray head = f.read(32);
  // Only the header is read, so neither the record count nor the memo file is checked by this
  // call. A file shorter than 32 bytes is passed on as it is, for ParseHeader to refuse.
  if (head.size() == 32)
    head += f.read(qint64(U16(head, 8)) - 32);
  DbfTable t;
  ParseHeader(t, head, path);
  return t.fields_;
}

DbfTable DbfTable::FromBytes(const QByteArray &table, const QByteArray &memo, const QString &path) {
  return FromBytes(table, memo, path, {});
}

DbfTable DbfTable::FromBytes(const QByteArray &table, const QByteArray &memo, const QString &path,
                             const QString &memoPath) {
  DbfTable t;
  t.path_ = path;
  t.memoPath_ = memoPath;
  t.data_ = table;
  t.memo_ = memo;
  ParseHeader(t, table, path);
  const qint64 size = table.size();
  const qint64 count = U32(table, 4);
  // Dividing counts the whole records the file has room for and ignores a trailing end mark: a
  // header of 65, records of 16 and a file of 98 bytes leave room for (98 - 65) / 16 = 2. Every
  // record offset used later relies on this check.
  if (count > (size - t.headerLength_) / t.recordLength_)
    Broken(path, QStringLiteral("liczba rekordów przekracza długość pliku"));
  t.recordCount_ = static_cast<int>(count);

  if (t.hasMemo_) {
    // The block size is read at byte 20 and the next free block at byte 0, so a memo file must at
    // least reach past both.
    if (t.memo_.size() < 24)
      Broken(path, QStringLiteral("uszkodzony plik notatek"));
    if (t.dbase4Memo_) {
      const int block = U16(t.memo_, 20);
      // A block size under 64, zero included, is replaced by 512; appendMemo divides by this
      // number.
      t.memoBlockSize_ = block >= 64 ? block : 512;
    }
    // Every memo pointer must lead into the memo file before anything is read; the memos are
    // measured, not copied, each block once however many records point at it.
    QHash<qint64, qint64> lengths;
    const qint64 limit = kMaxMemoExpansion * (size + t.memo_.size());
    for (int i = 0; i < t.fields_.size(); ++i) {
      if (t.fields_[i].type != 'M')
        continue;
      for (int r = 0; r < t.recordCount_; ++r) {
        const std::optional<qint64> pointer = MemoBlock(t.rawValue(r, i));
        if (!pointer)
          continue;
        const qint64 block = *pointer;
        if (block < 0 || block > t.memo_.size())
          Broken(path, QStringLiteral("odwołanie do notatki poza plikiem notatek"));
        auto known = lengths.constFind(block);
        if (known == lengths.constEnd())
          known = lengths.insert(block, t.memoExtent(block).second);
        // Counted once per record, not per block: three records pointing at one memo of 1000 bytes
        // add 3000. The sum is the text a caller would get by reading every record, and that is
        // what the limit bounds.
        t.memoBytes_ += *known;
        if (t.memoBytes_ > limit)
          Broken(path,
                 QStringLiteral("rekordy wskazują wielokrotnie te same notatki pliku %1 (ponad %2 MB "
                                "tekstu z plików o długości %3 MB)")
                     .arg(t.memoPath_.isEmpty() ? QFileInfo(path).completeBaseName() + QStringLiteral(".DBT")
                                                : QDir::toNativeSeparators(t.memoPath_))
                     .arg(limit / 1048576)
                     .arg((size + t.memo_.size()) / 1048576.0, 0, 'f', 1));
      }
    }
  }
  return t;
}

// Letter case is ignored and the first of several equal names wins; -1 means there is no such
// field.
int DbfTable::fieldIndex(const QString &name) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// A field of -1 passes, for the calls that deal with a whole record, such as those for the
// deletion mark.
void DbfTable::check(int record, int field) const {
  if (record < 0 || record >= recordCount_ || field < -1 || field >= fields_.size())
    throw Error(QStringLiteral("Odwołanie poza tabelą DBF"));
}

bool DbfTable::isDeleted(int record) const {
  check(record, -1);
  return data_[recordOffset(record)] == '*';
}

QByteArray DbfTable::rawValue(int record, int field) const {
  check(record, field);
  const DbfFieldDef &f = fields_[field];
  return data_.mid(recordOffset(record) + f.offset, f.length);
}

// Gives the place and length of a memo's text inside memo_ without copying it, which lets
// FromBytes measure memos cheaply. The form is told by the memo's own first four bytes, not by the
// table's version.
std::pair<qint64, qint64> DbfTable::memoExtent(qint64 block) const {
  const qint64 start = block * memoBlockSize_;
  // Block 0 is the memo file's header and never holds a text.
  if (block <= 0 || start >= memo_.size())
    Broken(path_, QStringLiteral("odwołanie do notatki poza plikiem notatek"));
  if (memo_.size() - start >= 8 && static_cast<unsigned char>(memo_[start]) == 0xFF &&
      static_cast<unsigned char>(memo_[start + 1]) == 0xFF && memo_[start + 2] == 0x08 &&
      memo_[start + 3] == 0x00) {
    // The stored length includes the 8 bytes before the text: a memo of 5 characters stores 13.
    // The text ends sooner if an end mark lies within that length.
    const qint64 length = U32(memo_, start + 4);
    if (length < 8 || length > memo_.size() - start)
      Broken(path_, QStringLiteral("długość notatki przekracza plik notatek"));
    const qsizetype end = QByteArrayView(memo_.constData() + start + 8, length - 8).indexOf('\x1f');
    return {start + 8, end < 0 ? length - 8 : end};
  }
  // dBASE III: up to the end mark, or the end of the file for a memo without one.
  const qsizetype end = memo_.indexOf('\x1a', start);
  return {start, (end < 0 ? memo_.size() : end) - start};
}

QByteArray DbfTable::memoText(qint64 block) const {
  const auto [start, length] = memoExtent(block);
  return memo_.mid(start, length);
}

DbfValue DbfTable::value(int record, int field) const {
  check(record, field);
  const DbfFieldDef &f = fields_[field];
  return DecodeValue(f, QByteArrayView(data_.constData() + recordOffset(record) + f.offset, f.length),
                     memo_.size(), path_, [this](qint64 block) { return memoText(block); });
}

// Changes only the copy in memory; the record is noted in changed_, and save writes it to the
// file.
void DbfTable::setDeleted(int record, bool deleted) {
  check(record, -1);
  data_[recordOffset(record)] = deleted ? '*' : ' ';
  changed_.insert(record);
}

// A new memo is always added at the end, and the blocks of the one it replaces stay in the file
// untouched. Returns the block number to put in the record.
qint64 DbfTable::appendMemo(const QByteArray &text) {
  // Remembers where the file ended before the first memo added since the last save; save writes
  // everything from there on, the padding included.
  if (memoWrittenFrom_ < 0)
    memoWrittenFrom_ = memo_.size();
  qint64 next = U32(memo_, 0);
  const qint64 end = (memo_.size() + memoBlockSize_ - 1) / memoBlockSize_;
  // The later of the header's next free block and the first whole block past the data is taken, so
  // the resize below can only lengthen memo_. With blocks of 512, a file of 1300 bytes and a
  // header saying 2, the memo starts at block 3, byte 1536.
  if (next < end)
    next = end;
  memo_.resize(next * memoBlockSize_, '\0');
  QByteArray block;
  if (dbase4Memo_) {
    block = QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray(4, '\0') + text + '\x1f';
    PutU32(block, 4, static_cast<quint32>(8 + text.size()));
  } else {
    block = text + QByteArray("\x1a\x1a");
  }
  // Rounded up to whole blocks, so that the division below gives the next free block exactly: a
  // dBASE IV memo of 5 characters takes 8 + 5 + 1 = 14 bytes and is padded to one block.
  block.resize((block.size() + memoBlockSize_ - 1) / memoBlockSize_ * memoBlockSize_, '\0');
  memo_.append(block);
  PutU32(memo_, 0, static_cast<quint32>(memo_.size() / memoBlockSize_));
  return next;
}

void DbfTable::setRawValue(int record, int field, const QByteArray &bytes) {
  check(record, field);
  const DbfFieldDef &f = fields_[field];
  QByteArray cell;
  if (f.type == 'M') {
    // For a memo field `bytes` is the text itself; the cell gets the number of its new block. An
    // empty text gets a blank pointer, which MemoBlock reads as no memo.
    if (!bytes.isEmpty())
      cell = QByteArray::number(appendMemo(bytes)).rightJustified(f.length, ' ');
    else
      cell = QByteArray(f.length, ' ');
  } else {
    // The cell comes back exactly as long as the field, so the replacement below moves none of the
    // bytes after it.
    cell = CellBytes(f, bytes);
  }
  data_.replace(recordOffset(record) + f.offset, f.length, cell);
  changed_.insert(record);
}

void DbfTable::save() {
  if (path_.isEmpty())
    return;
  auto fail = [](const QFile &f) {
    ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(f.fileName()),
                      f.fileName(), errno);
  };
  // Memos go to disk before the records that point at them: a failure here leaves the table file
  // untouched. The next free block number, in the first four bytes, is written last, after the
  // memos it covers.
  if (memoWrittenFrom_ >= 0) {
    QFile m(memoPath_);
    if (!m.open(QIODevice::ReadWrite) || !m.seek(memoWrittenFrom_) ||
        m.write(memo_.mid(memoWrittenFrom_)) != memo_.size() - memoWrittenFrom_ || !m.seek(0) ||
        m.write(memo_.left(4)) != 4 || !m.flush())
      fail(m);
    memoWrittenFrom_ = -1;
  }
  QFile f(path_);
  if (!f.open(QIODevice::ReadWrite))
    fail(f);
  // Only whole changed records are written, each at its own place; the table's header stays as it
  // is. changed_ is emptied after the flush, so a save that failed can be repeated with the same
  // records.
  for (int r : std::as_const(changed_))
    if (!f.seek(recordOffset(r)) || f.write(data_.mid(recordOffset(r), recordLength_)) != recordLength_)
      fail(f);
  if (!f.flush())
    fail(f);
  changed_.clear();
}

void DbfTable::Write(const QString &path, const QList<DbfFieldDef> &fields,
                     const QList<QList<QByteArray>> &records) {
  // Wraps the list as a record source: `next` lives outside the lambda and moves on by one with
  // each call, until false tells the end.
  qsizetype next = 0;
  Write(path, fields, [&](QList<QByteArray> &record) {
    if (next >= records.size())
      return false;
    record = records[next++];
    return true;
  });
}

void DbfTable::Write(const QString &path, const QList<DbfFieldDef> &fields, const DbfRecordSource &nextRecord,
                     quint8 languageDriver) {
  if (fields.isEmpty() || fields.size() > 254)
    throw Error(QStringLiteral("Nieprawidłowa liczba pól tabeli DBF"));
  bool memo = false;
  QList<DbfFieldDef> laid;
  int offset = 1;
  for (DbfFieldDef f : fields) {
    // A memo cell always has ten places, whatever length the caller gave, since it holds a block
    // number in digits.
    if (f.type == 'M')
      f.length = 10;
    if (f.length <= 0 || f.length > 254 || f.name.isEmpty())
      throw Error(QStringLiteral("Nieprawidłowy opis pola ") + f.name);
    memo = memo || f.type == 'M';
    f.offset = offset;
    offset += f.length;
    laid.append(f);
  }
  const int recordLength = offset;
  // The fixed part, 32 bytes for each field and the closing '\r': three fields make 129. The limit
  // of 254 fields keeps this at 8161 at most, well within its 16-bit place.
  const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
  if (recordLength > 0xFFFF)
    throw Error(QStringLiteral("Zbyt długi rekord tabeli DBF"));
  QByteArray header(headerLength, '\0');
  header[0] = static_cast<char>(memo ? 0x83 : 0x03);
  const QDate today = QDate::currentDate();
  header[1] = static_cast<char>(today.year() % 100);
  header[2] = static_cast<char>(today.month());
  header[3] = static_cast<char>(today.day());
  PutU16(header, 8, static_cast<quint16>(headerLength));
  PutU16(header, 10, static_cast<quint16>(recordLength));
  header[29] = static_cast<char>(languageDriver);
  for (int i = 0; i < laid.size(); ++i) {
    const DbfFieldDef &f = laid[i];
    const qint64 at = 32 + 32 * i;
    // At most ten characters are written, so the eleventh byte of the name's place stays zero and
    // ends the name for ParseHeader.
    const QByteArray name = f.name.toLatin1().toUpper().left(10);
    header.replace(at, name.size(), name);
    header[at + 11] = f.type;
    header[at + 16] = static_cast<char>(f.length);
    header[at + 17] = static_cast<char>(f.decimals);
  }
  header[headerLength - 1] = '\r';

  // Both files are written beside their targets and take their places only when whole: a failure
  // or a stop by the source leaves the old files as they were.
  auto fail = [](const QSaveFile &f) {
    ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(f.fileName()),
                      f.fileName(), errno);
  };
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size())
    fail(out);
  std::unique_ptr<QSaveFile> memoOut;
  constexpr int kBlock = 512;
  // Block 0 is the header written below, so memos are numbered from 1; a pointer of 0 would be
  // read as no memo.
  quint32 nextBlock = 1;
  if (memo) {
    const QFileInfo info(path);
    memoOut = std::make_unique<QSaveFile>(
        QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".DBT")));
    QByteArray first(kBlock, '\0');
    first[16] = 0x03;
    if (!memoOut->open(QIODevice::WriteOnly) || memoOut->write(first) != first.size())
      fail(*memoOut);
  }

  quint32 count = 0;
  // Records are laid straight into the piece written next, each cell padded or cut in place. Each
  // piece ends on a 64 KB place of the file, so that every write after the first starts on a page,
  // which the system copies fastest; what a record laid beyond goes to the next piece.
  constexpr qsizetype kPiece = 1 << 16;
  QByteArray chunk;
  chunk.reserve(kPiece + recordLength + 1);
  // The header is already in the file, so the first piece is shorter by its length: with a header
  // of 129 bytes it ends after 65407, which is place 65536 of the file.
  qsizetype pieceEnd = kPiece - headerLength % kPiece;
  QList<QByteArray> values;
  // `values` is not cleared between calls: a source has to set the whole list for each record, or
  // the cells of the record before are written again.
  while (nextRecord(values)) {
    const qsizetype start = chunk.size();
    chunk.resize(start + recordLength);
    char *record = chunk.data() + start;
    // Blanks throughout: the first byte then says the record is not deleted, and fields for which
    // the source gave no value, or an empty one, read back as empty.
    std::memset(record, ' ', size_t(recordLength));
    for (int i = 0; i < laid.size() && i < values.size(); ++i) {
      const DbfFieldDef &f = laid[i];
      const QByteArray &value = values[i];
      char *cell = record + f.offset;
      if (f.type == 'M') {
        if (!value.isEmpty()) {
          QByteArray block = value + QByteArray("\x1a\x1a");
          // Two end marks and padding to whole blocks: a text of 511 bytes needs 513, so it takes
          // two blocks, and the next memo's number goes up by 2.
          block.resize((block.size() + kBlock - 1) / kBlock * kBlock, '\0');
          if (memoOut->write(block) != block.size())
            fail(*memoOut);
          const QByteArray number = QByteArray::number(nextBlock).rightJustified(f.length, ' ');
          std::memcpy(cell, number.constData(), size_t(f.length));
          nextBlock += static_cast<quint32>(block.size() / kBlock);
        }
      } else if (f.type == 'N' || f.type == 'F') {
        // As CellBytes: blanks around dropped, to the right, cut to the field's length.
        auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
        qsizetype from = 0, to = value.size();
        while (from < to && blank(value[from]))
          ++from;
        while (to > from && blank(value[to - 1]))
          --to;
        const qsizetype n = to - from;
        if (n >= f.length)
          std::memcpy(cell, value.constData() + from, size_t(f.length));
        else
          std::memcpy(cell + f.length - n, value.constData() + from, size_t(n));
      } else {
        std::memcpy(cell, value.constData(), size_t(std::min<qsizetype>(value.size(), f.length)));
      }
    }
    if (count == 0xFFFFFFFFu)
      throw Error(QStringLiteral("Zbyt wiele rekordów tabeli DBF"));
    ++count;
    if (chunk.size() >= pieceEnd) {
      if (out.write(chunk.constData(), pieceEnd) != pieceEnd)
        fail(out);
      // The rest is always shorter than one record, hence shorter than a piece, so a single write
      // for each record is enough to keep `chunk` within the space reserved for it.
      const qsizetype left = chunk.size() - pieceEnd;
      std::memmove(chunk.data(), chunk.constData() + pieceEnd, size_t(left));
      chunk.resize(left);
      pieceEnd = kPiece;
    }
  }
  chunk.append('\x1a');
  QByteArray number(4, '\0');
  PutU32(number, 0, count);
  // The header went out with a record count of zero, because the source's length isn't known
  // beforehand; the real count is put at byte 4 now.
  if (out.write(chunk) != chunk.size() || !out.seek(4) || out.write(number) != 4)
    fail(out);
  if (memoOut) {
    // nextBlock stands one past the last block written, which is where appendMemo will go on.
    PutU32(number, 0, nextBlock);
    if (!memoOut->seek(0) || memoOut->write(number) != 4 || !memoOut->commit())
      fail(*memoOut);
  }
  if (!out.commit())
    fail(out);
}

// ---------------------------------------------------------------- DbfReader

struct DbfReader::Files {
  QFile table, memo;
};

namespace {

// Records read at a time: a few hundred kilobytes of the file.
constexpr qint64 kPieceBytes = qint64(1) << 18;

[[noreturn]] void ReadFailure(const QString &path) {
  throw Error(QStringLiteral("Błąd odczytu pliku ") + QDir::toNativeSeparators(path));
}

void OpenForReading(QFile &f, const QString &path) {
  f.setFileName(path);
  // Opened without Qt's own buffer, since readPiece and memoRange read large stretches into
  // buffers that the reader keeps itself.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw Error(QStringLiteral("Nie można otworzyć pliku ") + QDir::toNativeSeparators(path) +
                QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
}

} // namespace

DbfReader::DbfReader(const QString &path) : path_(path), files_(std::make_unique<Files>()) {
  QFile &f = files_->table;
  OpenForReading(f, path);
  // The header's length is a 16-bit number: the field list lies within its first 64 KB.
  QByteArray head = f.read(32);
  if (head.size() == 32)
    head += f.read(qint64(U16(head, 8)) - 32);
  // This table only carries the layout out of ParseHeader; it never gets any records.
  DbfTable t;
  DbfTable::ParseHeader(t, head, path);
  fields_ = t.fields_;
  headerLength_ = t.headerLength_;
  recordLength_ = t.recordLength_;
  const qint64 size = f.size();
  const qint64 count = U32(head, 4);
  if (count > (size - headerLength_) / recordLength_)
    Broken(path, QStringLiteral("liczba rekordów przekracza długość pliku"));
  recordCount_ = static_cast<int>(count);
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].type == 'M')
      memoFields_.append(i);
  if (!t.hasMemo_)
    return;
  const QFileInfo info(path);
  memoPath_ = FindNoCase(info.absolutePath(), info.completeBaseName() + QStringLiteral(".DBT"));
  if (memoPath_.isEmpty())
    throw Error(QStringLiteral("Brak pliku notatek (.DBT) tabeli ") + QDir::toNativeSeparators(path));
  OpenForReading(files_->memo, memoPath_);
  // Has to be set before the first memoRange, which cuts its requests to this size.
  memoSize_ = files_->memo.size();
  if (memoSize_ < 24)
    Broken(path, QStringLiteral("uszkodzony plik notatek"));
  const QByteArrayView memoHead = memoRange(0, 24);
  if (memoHead.size() < 24)
    Broken(path, QStringLiteral("uszkodzony plik notatek"));
  if (t.dbase4Memo_) {
    const int block = U16(memoHead, 20);
    memoBlockSize_ = block >= 64 ? block : 512;
  }
  memoLimit_ = DbfTable::kMaxMemoExpansion * (size + memoSize_);
}

// Defined here, where Files is a complete type, as the unique_ptr needs it to delete the files.
DbfReader::~DbfReader() = default;

int DbfReader::fieldIndex(const QString &name) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void DbfReader::readPiece(int first) {
  // As many whole records as fit in 256 KB, but no more than remain: with records of 100 bytes
  // that is 2621.
  const int count = static_cast<int>(
      std::min<qint64>(recordCount_ - first, std::max<qint64>(1, kPieceBytes / recordLength_)));
  QFile &f = files_->table;
  const qint64 bytes = qint64(count) * recordLength_;
  // The buffer grows but never shrinks, so after a shorter last piece it still holds older bytes
  // at its end; pieceCount_ tells how many records are valid.
  if (piece_.size() < bytes)
    piece_.resize(bytes);
  if (!f.seek(headerLength_ + qint64(first) * recordLength_) || f.read(piece_.data(), bytes) != bytes)
    ReadFailure(path_);
  // Every memo pointer of the piece must lead into the memo file before any of its values is given.
  for (int r = 0; r < count; ++r)
    for (int i : std::as_const(memoFields_)) {
      const DbfFieldDef &field = fields_[i];
      const std::optional<qint64> block = MemoBlock(
          QByteArrayView(piece_.constData() + qint64(r) * recordLength_ + field.offset, field.length));
      if (block && (*block < 0 || *block > memoSize_))
        Broken(path_, QStringLiteral("odwołanie do notatki poza plikiem notatek"));
    }
  pieceFirst_ = first;
  pieceCount_ = count;
}

const char *DbfReader::record(int record) {
  if (record < 0 || record >= recordCount_)
    throw Error(QStringLiteral("Odwołanie poza tabelą DBF"));
  // A piece begins at the record asked for, so reading forward costs one read per piece, while
  // each step back before the piece loads a new one. The pointer returned holds only until another
  // piece is loaded.
  if (record < pieceFirst_ || record >= pieceFirst_ + pieceCount_)
    readPiece(record);
  return piece_.constData() + qint64(record - pieceFirst_) * recordLength_;
}

bool DbfReader::isDeleted(int r) {
  return *record(r) == '*';
}

QByteArrayView DbfReader::memoRange(qint64 at, qint64 length) {
  // Cut at the file's end: 8 bytes asked for at 1000 in a file of 1004 become 4. Callers therefore
  // check the size of what they get.
  length = std::min(length, memoSize_ - at);
  if (at < memoFrom_ || at + length > memoFrom_ + memoWindow_.size()) {
    QFile &m = files_->memo;
    const qint64 want = std::min(std::max(length, kPieceBytes), memoSize_ - at);
    memoWindow_.resize(want);
    if (!m.seek(at) || m.read(memoWindow_.data(), want) != want)
      ReadFailure(memoPath_);
    memoFrom_ = at;
  }
  // The view runs to the end of the window and is often longer than asked for, so callers cut it
  // themselves. It is valid only until the next call, which may refill the window.
  return QByteArrayView(memoWindow_.constData() + (at - memoFrom_), memoFrom_ + memoWindow_.size() - at);
}

QByteArray DbfReader::memoText(qint64 block) {
  const qint64 start = block * memoBlockSize_;
  if (block <= 0 || start >= memoSize_)
    Broken(path_, QStringLiteral("odwołanie do notatki poza plikiem notatek"));
  QByteArray text;
  const QByteArrayView head = memoRange(start, 8);
  if (head.size() >= 8 && static_cast<unsigned char>(head[0]) == 0xFF &&
      static_cast<unsigned char>(head[1]) == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    const qint64 length = U32(head, 4);
    if (length < 8 || length > memoSize_ - start)
      Broken(path_, QStringLiteral("długość notatki przekracza plik notatek"));
    // This call may refill the window and make `head` invalid, which is why the length was taken
    // out of it beforehand.
    const QByteArrayView body = memoRange(start + 8, length - 8).first(length - 8);
    const qsizetype end = body.indexOf('\x1f');
    text = (end < 0 ? body : body.first(end)).toByteArray();
  } else {
    // dBASE III: up to the end mark, or the end of the file for a memo without one; never more
    // than the limit allows.
    for (qint64 at = start; at < memoSize_ && memoBytes_ + text.size() <= memoLimit_;) {
      // Asking for one byte gives all that the window still holds from there. When no mark is
      // found, `at` moves to the window's end and the next call loads the stretch that follows.
      const QByteArrayView piece = memoRange(at, 1);
      const qsizetype mark = piece.indexOf('\x1a');
      text += mark < 0 ? piece : piece.first(mark);
      if (mark >= 0)
        break;
      at += piece.size();
    }
  }
  // The sum runs over the reader's whole life and counts each reading: taking the same memo twice
  // adds its length twice, so repeated reads of a table use up the limit as well.
  memoBytes_ += text.size();
  if (memoBytes_ > memoLimit_)
    Broken(path_, QStringLiteral("rekordy wskazują wielokrotnie te same notatki pliku %1 (ponad %2 MB "
                                 "tekstu z plików o długości %3 MB)")
                      .arg(QDir::toNativeSeparators(memoPath_))
                      .arg(memoLimit_ / 1048576)
                      .arg((memoLimit_ / DbfTable::kMaxMemoExpansion) / 1048576.0, 0, 'f', 1));
  return text;
}

DbfValue DbfReader::value(int r, int field) {
  if (field < 0 || field >= fields_.size())
    throw Error(QStringLiteral("Odwołanie poza tabelą DBF"));
  const DbfFieldDef &f = fields_[field];
  // Checks the record's number and loads its piece if needed. Fetching a memo afterwards changes
  // only the memo window, so these bytes stay valid throughout the decoding.
  const char *bytes = record(r);
  return DecodeValue(f, QByteArrayView(bytes + f.offset, f.length), memoSize_, path_,
                     [this](qint64 block) { return memoText(block); });
}

} // namespace dz
