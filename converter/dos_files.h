// The data files of the DOS programs: fixed-length records without a header, integers little-endian,
// texts in code page 852. The files come from the user's old folders, so they are read as they stand:
// opened read-only (a missing file reads as empty and is never made), record by record, every field
// checked before it is handed on. A value that cannot be one (a date that is no day, an amount that is
// no number) is a typed error naming the file, the record and the field.
#pragma once

#include "foundation/money.h"
#include "platform/error.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>

namespace dz {

// A file that cannot be read, or a record holding a value that is none.
class DosFileError : public Error {
public:
  using Error::Error;
};

// Text of the DOS programs to text in memory: the 18 Polish letters of code page 852 become their
// code page 1250 letters, every other byte keeps its code page 1250 meaning; the three bytes that
// code page 1250 leaves undefined keep their code page 852 letters (0x81 "ü", 0x83 "â", 0x90 "É").
QString DosText(const QByteArray &bytes);
// Text taken as stored (tax numbers, accounts): the bytes in their code page 1250 meaning.
QString DosRawText(const QByteArray &bytes);

// One record of a file, with the file's name and the record's number (from 1) for the messages.
class DosRecord {
public:
  DosRecord(QByteArray bytes, QString fileName, int64_t number);

  const QByteArray &Bytes() const { return bytes_; }

  // Length byte, then up to `maxLength` characters (the area is 1 + maxLength bytes); a zero byte
  // ends the text, and a length byte beyond the maximum is cut at the area's end.
  QString CountedText(int offset, int maxLength) const;
  QString RawCountedText(int offset, int maxLength) const;
  // `size` characters, ended by the first zero byte.
  QString FixedText(int offset, int size) const;
  QString RawFixedText(int offset, int size) const;
  uint16_t Code(int offset) const;
  int32_t LongNumber(int offset) const;
  uint8_t Byte(int offset) const;
  // An IEEE double taken to 1/10000; NaN, infinities and amounts beyond the range are errors.
  Money Amount(int offset, const QString &field) const;
  // Year (16 bits), day, month; a day that does not exist (all zero, say) is an error.
  QDate Date(int offset, const QString &field) const;
  // Minutes, hours, a fraction taken as milliseconds, seconds.
  QTime Time(int offset, const QString &field) const;

private:
  QByteArray Area(int offset, int size) const;
  [[noreturn]] void Fail(const QString &what, const QString &field) const;

  QByteArray bytes_;
  QString fileName_;
  int64_t number_;
};

// A file of records of one size, open for reading only. Its record count is fixed when it is
// opened (the size divided by the record size; a trailing piece is not read).
class DosRecordFile {
public:
  // `name` is found in `folder` without regard to letter case. A missing file has no records;
  // a file that cannot be opened, or that is no plain file, throws DosFileError.
  DosRecordFile(const QString &folder, const QString &name, int recordSize);
  ~DosRecordFile();
  DosRecordFile(const DosRecordFile &) = delete;
  DosRecordFile &operator=(const DosRecordFile &) = delete;

  bool Exists() const { return fd_ >= 0; }
  int64_t Count() const { return count_; }
  // The record `index` (from 0). A read that fails or comes short throws DosFileError.
  DosRecord Read(int64_t index) const;
  // The file's name as spelt on disk (the name asked for when it does not exist).
  const QString &FileName() const { return fileName_; }
  const QString &Path() const { return path_; }

private:
  QString path_;
  QString fileName_;
  int recordSize_;
  int fd_ = -1;
  int64_t count_ = 0;
};

// "Błąd odczytu pliku <path>: <reason>".
QString DosReadErrorText(const QString &path, const QString &reason);

// The record layouts. Each names its file and record size; bytes not listed are not read.

// main2.dbx of the transfer program 6.2: a contractor with its bank.
struct DosMain2Record {
  static constexpr int kSize = 240;
  static inline const QString kFile = QStringLiteral("main2.dbx");
  QString name1, name2, bankName;
  QString account; // as stored: the bank number, "-" and the rest
  static DosMain2Record Decode(const DosRecord &r);
};

// version of the transfer program 6.2 (the file without an extension).
struct DosTransferVersionRecord {
  static constexpr int kSize = 4;
  static inline const QString kFile = QStringLiteral("version");
  uint8_t mark = 0; // the fourth byte; "b" for the data that can be moved
  static DosTransferVersionRecord Decode(const DosRecord &r);
};

// program.ver of the sales/invoices/cash program 3.8x.
struct DosSalesVersionRecord {
  static constexpr int kSize = 5;
  static inline const QString kFile = QStringLiteral("program.ver");
  QByteArray prefix; // the first three bytes; "3.8" for the data that can be moved
  static DosSalesVersionRecord Decode(const DosRecord &r);
};

// kontrah.rsf of the sales and the cash programs.
struct DosContractorRecord {
  static constexpr int kSize = 672;
  static inline const QString kFile = QStringLiteral("kontrah.rsf");
  uint16_t number = 0;
  QString shortName, nameBlock, feature;
  QString nip; // as stored
  QString remarks;
  static DosContractorRecord Decode(const DosRecord &r);
};

// jedn.rsf: a unit of measure.
struct DosUnitRecord {
  static constexpr int kSize = 26;
  static inline const QString kFile = QStringLiteral("jedn.rsf");
  uint16_t code = 0;
  QString name;
  static DosUnitRecord Decode(const DosRecord &r);
};

// grupy.rsf: an assortment group (the layout of a unit).
struct DosGroupRecord {
  static constexpr int kSize = 26;
  static inline const QString kFile = QStringLiteral("grupy.rsf");
  uint16_t code = 0;
  QString name;
  static DosGroupRecord Decode(const DosRecord &r);
};

// sww.rsf: an SWW/KU classification code.
struct DosSwwRecord {
  static constexpr int kSize = 92;
  static inline const QString kFile = QStringLiteral("sww.rsf");
  uint16_t code = 0;
  QString symbol, name;
  uint8_t vatIndex = 0; // 0 none, 1 "zw", 2 "0", 3 "7", 4 "22", 5 "3", 6 "12"; larger is not valid
  static DosSwwRecord Decode(const DosRecord &r);
};

// asort.rsf: an assortment item with its prices.
struct DosAssortmentRecord {
  static constexpr int kSize = 973;
  static inline const QString kFile = QStringLiteral("asort.rsf");
  QString name, description, index;
  uint16_t unitCode = 0;
  uint8_t kind = 0; // 0, 1 or 2; other values are not taken
  std::array<Money, 3> netPrices{}, grossPrices{};
  uint16_t swwCode = 0, groupCode = 0;
  static DosAssortmentRecord Decode(const DosRecord &r);
};

// kontr.rsf and the local-contractor files "<n>_ko.rsf" of the ledger program 5.8x.
struct DosLedgerContractorRecord {
  static constexpr int kSize = 781;
  static inline const QString kFile = QStringLiteral("kontr.rsf");
  QString shortName, nameBlock;
  QString nip; // as stored
  QString remarks;
  QString account; // as stored
  static DosLedgerContractorRecord Decode(const DosRecord &r);
};

// numer.rsf of the cash program: a cash kind.
struct DosCashKindRecord {
  static constexpr int kSize = 505;
  static inline const QString kFile = QStringLiteral("numer.rsf");
  uint16_t number = 0;
  QString name;
  int32_t firstKp = 0, firstKw = 0;
  static DosCashKindRecord Decode(const DosRecord &r);
};

// obroty.rsf of the cash program: a cash document.
struct DosCashDocumentRecord {
  static constexpr int kSize = 241;
  static inline const QString kFile = QStringLiteral("obroty.rsf");
  uint16_t number = 0;
  QDate date;
  QString description;
  Money amountMa, amountWn;
  uint16_t contractor = 0, report = 0;
  uint8_t kind = 0; // 0 KP, 1 KW, 2 other
  QString numberText;
  QString accountWn, accountMa; // as stored
  static DosCashDocumentRecord Decode(const DosRecord &r);
};

// kasa.rsf of the cash program: a cash report.
struct DosCashReportRecord {
  static constexpr int kSize = 126;
  static inline const QString kFile = QStringLiteral("kasa.rsf");
  uint16_t number = 0;
  QString numberText;
  QDate firstDay, lastDay;
  Money turnoverWn, turnoverMa, balance;
  uint16_t cashKind = 0;
  uint8_t closed = 0;
  QTime openedAt, closedAt;
  static DosCashReportRecord Decode(const DosRecord &r);
};

// Every record of the file `name` (the layout's own file unless given) in `folder`, decoded one by
// one and handed to `each` in file order; the first error ends the reading.
template <class Layout>
void ReadDosRecords(const QString &folder, const QString &name,
                    const std::function<void(const Layout &)> &each) {
  const DosRecordFile file(folder, name, Layout::kSize);
  for (int64_t i = 0; i < file.Count(); ++i)
    each(Layout::Decode(file.Read(i)));
}

// The version tests of the folders of the transfer program 6.2 ("version" whose fourth byte is "b")
// and of the sales program 3.8x ("program.ver" beginning with "3.8"). A file too short to hold the
// mark is a wrong version; a file that cannot be read throws DosFileError.
enum class DosVersion { Accepted, Missing, Wrong };
DosVersion TransferDataVersion(const QString &folder);
DosVersion SalesDataVersion(const QString &folder);

} // namespace dz
