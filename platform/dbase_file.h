// dBASE tables (.DBF) with their memo files (.DBT), as common programs write them for exchange:
// the dBASE III and dBASE IV kinds. A table is read whole and checked before anything of it is
// used: a header, field list, record count, record length or memo pointer that does not fit the
// file refuses the file with dz::Error and a Polish text, so no value is ever read past an end.
// Other kinds (FoxPro, Visual FoxPro, dBASE 7) are refused the same way. DbfReader gives the same
// values from the files as they are read, record after record, for a table of any size.
//
// The table can change a record in place (a field's bytes, a memo's text, the deleted mark) and a
// new table can be written (beside its target, then renamed), its records streamed from a source.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace dz {

struct DbfFieldDef {
  QString name;    // as stored, upper case ASCII
  char type = 'C'; // C, N, F, D, L, M (others are kept and read as text)
  int length = 0;
  int decimals = 0;
  int offset = 0; // within the record, after the deleted mark
};

// "String (10)", "SmallInt", "Integer", "Float", "Date", "Boolean", "Memo (10)", "???".
QString DbfTypeName(const DbfFieldDef &field);

// One field's value as stored: text (character and memo fields, the bytes as they stand in the
// file's code page, character fields without their trailing blanks), a number's text without its
// blanks, a date or a logical value; Null for a blank number, date, logical or memo.
struct DbfValue {
  enum class Kind { Null, Text, Number, Date, Logical };
  Kind kind = Kind::Null;
  QByteArray text;
  QDate date;
  bool logical = false;
};

class DbfReader;

class DbfTable {
public:
  // Largest table read (the table is held in memory while it is used).
  static constexpr qint64 kMaxFileSize = qint64(1) << 30;
  // The memos of all records together may come to at most this many times the two files' length:
  // records pointing again and again at one long memo (or one without its end mark) are damage,
  // and would blow a small file up into gigabytes of text.
  static constexpr qint64 kMaxMemoExpansion = 4;

  // Reads and checks the table and, when it has memo fields, its memo file beside it (the same
  // name with ".DBT", found without regard to letter case).
  static DbfTable Open(const QString &path);
  // The same over bytes in memory (the memo file's bytes, empty when there is none); path is only
  // named in messages.
  static DbfTable FromBytes(const QByteArray &table, const QByteArray &memo, const QString &path = {});
  // Only the field list, from the header: neither the records nor the memo file are read.
  static QList<DbfFieldDef> ReadFields(const QString &path);

  const QString &path() const { return path_; }
  const QList<DbfFieldDef> &fields() const { return fields_; }
  int fieldIndex(const QString &name) const; // without regard to letter case; -1 when none
  int recordCount() const { return recordCount_; }
  bool hasMemoFile() const { return hasMemo_; }
  const QString &memoPath() const { return memoPath_; }
  // The bytes the records' texts and memos come to, as an import would store them.
  qint64 textBytes() const { return qint64(recordCount_) * recordLength_ + memoBytes_; }

  bool isDeleted(int record) const;
  // The field's bytes as stored in the record.
  QByteArray rawValue(int record, int field) const;
  // Raises dz::Error for a date that is no date.
  DbfValue value(int record, int field) const;

  // Changes in memory; save() writes them into the files in place.
  void setDeleted(int record, bool deleted);
  // Character, number, date and logical fields: the bytes padded or cut to the field's length
  // (numbers aligned to the right). Memo fields: the memo's text, written into a new block.
  void setRawValue(int record, int field, const QByteArray &bytes);
  // Writes the changed records (and new memo blocks) into the files; raises dz::Error on failure.
  void save();

  // A new dBASE III table (with a memo file when a field is a memo); records hold each field's
  // bytes as setRawValue takes them. An existing file of the name is replaced.
  static void Write(const QString &path, const QList<DbfFieldDef> &fields,
                    const QList<QList<QByteArray>> &records);
  // Fills the next record (each field's bytes as setRawValue takes them); false when none is left.
  // The list holds the record filled last (empty at first), so a source may fill its buffers again
  // in place. A throw stops the writing.
  using DbfRecordSource = std::function<bool(QList<QByteArray> &record)>;
  // The same with the records taken one at a time from the source and written as they come, and
  // the language driver byte of the header (0xC8: code page 1250). The files are written beside
  // their targets and renamed only when complete: a failure or a throw of the source leaves an
  // existing table (and memo file) as it was.
  static void Write(const QString &path, const QList<DbfFieldDef> &fields, const DbfRecordSource &nextRecord,
                    quint8 languageDriver = 0);
  static constexpr quint8 kLanguageDriverCp1250 = 0xC8;

private:
  friend class DbfReader;
  DbfTable() = default;
  void check(int record, int field) const;
  qint64 recordOffset(int record) const { return headerLength_ + qint64(record) * recordLength_; }
  QByteArray memoText(qint64 block) const;
  // Where a memo's text starts and how long it is, read up to its end mark or its stated length,
  // never past the memo file.
  std::pair<qint64, qint64> memoExtent(qint64 block) const;
  static void ParseHeader(DbfTable &t, const QByteArray &table, const QString &path);
  static DbfTable FromBytes(const QByteArray &table, const QByteArray &memo, const QString &path,
                            const QString &memoPath);
  qint64 appendMemo(const QByteArray &text);

  QString path_, memoPath_;
  QByteArray data_, memo_;
  QList<DbfFieldDef> fields_;
  int recordCount_ = 0;
  int headerLength_ = 0;
  int recordLength_ = 0;
  bool hasMemo_ = false;
  bool dbase4Memo_ = false;
  int memoBlockSize_ = 512;
  QSet<int> changed_;
  qint64 memoWrittenFrom_ = -1; // memo bytes from here on are new
  qint64 memoBytes_ = 0;        // the memos of all records, as checked on reading
};

// A table's records read from its files as they are needed, so that a table of any size is read
// in a little memory: the header is checked as DbfTable::Open checks it, the records come in pieces
// of the file, and a memo is read from its block when its record is reached. Each piece's memo
// pointers are checked against the memo file before its values are given; the memos read may come
// to kMaxMemoExpansion times the files' length, as in DbfTable. Reading forward is cheapest; an
// earlier record is read again from the file.
class DbfReader {
public:
  // Raises dz::Error as DbfTable::Open does for files whose header, record count or memo file do
  // not fit.
  explicit DbfReader(const QString &path);
  ~DbfReader();
  DbfReader(const DbfReader &) = delete;
  DbfReader &operator=(const DbfReader &) = delete;

  const QString &path() const { return path_; }
  const QString &memoPath() const { return memoPath_; }
  const QList<DbfFieldDef> &fields() const { return fields_; }
  int fieldIndex(const QString &name) const;
  int recordCount() const { return recordCount_; }
  // The records' bytes and the memo file's: what an import of the table may come to.
  qint64 textBytes() const { return qint64(recordCount_) * recordLength_ + memoSize_; }

  bool isDeleted(int record);
  // As DbfTable::value; also raises for a memo pointer that leads out of the memo file, for memos
  // past the limit and for files that became shorter while read.
  DbfValue value(int record, int field);

private:
  struct Files;
  // The record's bytes (the deleted mark first), its piece read when needed.
  const char *record(int record);
  void readPiece(int first);
  QByteArray memoText(qint64 block);
  // The memo file's bytes from `at` to the end of a window of it: at least `length` of them where
  // the file has them, the window read again from `at` only when it holds fewer.
  QByteArrayView memoRange(qint64 at, qint64 length);

  QString path_, memoPath_;
  QList<DbfFieldDef> fields_;
  QList<int> memoFields_;
  int recordCount_ = 0, headerLength_ = 0, recordLength_ = 0;
  int memoBlockSize_ = 512;
  qint64 memoSize_ = 0, memoLimit_ = 0, memoBytes_ = 0;
  std::unique_ptr<Files> files_;
  QByteArray piece_, memoWindow_;
  int pieceFirst_ = 0, pieceCount_ = 0;
  qint64 memoFrom_ = 0;
};

} // namespace dz
