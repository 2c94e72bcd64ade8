// The DOS programs' record files and their decoders.
#include "converter/dos_files.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/system_errors.h"

#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

// Byte to character, built once: code page 1250 for every byte, the letters of code page 852 for
// the bytes code page 1250 does not define (those left after the Polish letters are mapped).
struct TextTables {
  // Both tables are indexed by the byte as an unsigned value: `dos` applies the Polish letter
  // mapping first, `raw` does not.
  std::array<QChar, 256> dos{};
  std::array<QChar, 256> raw{};
  TextTables() {
    for (int b = 0; b < 256; ++b) {
      raw[b] = FromCp1250(QByteArray(1, char(b))).at(0);
      // The switch looks at the mapped value, not at `b`. Byte 0x88 is "ł" in code page 852, so it
      // has already become that letter's code page 1250 byte and takes the default branch; only a
      // byte that is still 0x81, 0x83 or 0x90 after mapping gets a letter set by hand.
      const unsigned char mapped = Cp852ToCp1250Char(static_cast<unsigned char>(b));
      switch (mapped) {
      case 0x81:
        dos[b] = QChar(0x00FC); // ü
        break;
      case 0x83:
        dos[b] = QChar(0x00E2); // â
        break;
      case 0x90:
        dos[b] = QChar(0x00C9); // É
        break;
      default:
        dos[b] = FromCp1250(QByteArray(1, char(mapped))).at(0);
      }
    }
  }
};

// The static is built on the first call, and the language makes that initialisation safe across
// threads; afterwards the tables are only read.
const TextTables &Tables() {
  static const TextTables tables;
  return tables;
}

// Stops at the first zero byte, so whatever an old value left behind the terminator is dropped; a
// field with no zero byte is taken to its full width.
QString Decode(const QByteArray &bytes, const std::array<QChar, 256> &table) {
  QString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (c == 0)
      break;
    // Plain char may be signed, and without the cast byte 0x88 would index the table at -120.
    out.append(table[static_cast<unsigned char>(c)]);
  }
  return out;
}

} // namespace

QString DosText(const QByteArray &bytes) {
  return Decode(bytes, Tables().dos);
}

QString DosRawText(const QByteArray &bytes) {
  return Decode(bytes, Tables().raw);
}

// The two-argument arg() fills both places in one pass, so a "%2" inside the path stays as it is.
QString DosReadErrorText(const QString &path, const QString &reason) {
  return QStringLiteral("Błąd odczytu pliku %1: %2").arg(path, reason);
}

DosRecord::DosRecord(QByteArray bytes, QString fileName, int64_t number)
    : bytes_(std::move(bytes)), fileName_(std::move(fileName)), number_(number) {}

// The typed readers below take their bytes through here and index the result without further
// checks, so it must return at least `size` bytes.
QByteArray DosRecord::Area(int offset, int size) const {
  // The layouts are ours and fit their records; a short buffer reads as zeros past its end.
  QByteArray area = bytes_.mid(offset, size);
  if (area.size() < size)
    area.append(QByteArray(size - area.size(), '\0'));
  return area;
}

void DosRecord::Fail(const QString &what, const QString &field) const {
  throw DosFileError(
      QStringLiteral("Błąd w pliku %1, rekord nr %2: %3 (%4)").arg(fileName_).arg(number_).arg(what, field));
}

// The text takes maxLength + 1 bytes in the record: offset 77 with maximum 50 covers bytes 77 to
// 127. A length byte of 200 there is cut to 50, so the text cannot run into the next field.
QString DosRecord::CountedText(int offset, int maxLength) const {
  const QByteArray area = Area(offset, maxLength + 1);
  const int length = std::min<int>(static_cast<unsigned char>(area.at(0)), maxLength);
  return DosText(area.mid(1, length));
}

QString DosRecord::RawCountedText(int offset, int maxLength) const {
  const QByteArray area = Area(offset, maxLength + 1);
  const int length = std::min<int>(static_cast<unsigned char>(area.at(0)), maxLength);
  return DosRawText(area.mid(1, length));
}

QString DosRecord::FixedText(int offset, int size) const {
  return DosText(Area(offset, size));
}

QString DosRecord::RawFixedText(int offset, int size) const {
  return DosRawText(Area(offset, size));
}

// Low byte first: 34 12 gives 0x1234. The bytes are made unsigned before they are joined, or a
// byte from 0x80 up would spread its sign over the high bits.
uint16_t DosRecord::Code(int offset) const {
  const QByteArray a = Area(offset, 2);
  return static_cast<uint16_t>(static_cast<unsigned char>(a[0]) | static_cast<unsigned char>(a[1]) << 8);
}

// Built from the highest byte down in an unsigned value and turned signed only at the end, so FF
// FF FF FF gives -1.
int32_t DosRecord::LongNumber(int offset) const {
  const QByteArray a = Area(offset, 4);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(a[i]);
  return static_cast<int32_t>(v);
}

uint8_t DosRecord::Byte(int offset) const {
  return static_cast<uint8_t>(Area(offset, 1).at(0));
}

// The bytes are joined into a 64-bit pattern, which is then taken as a double whatever the
// machine's byte order: 00 00 00 00 00 00 F0 3F is 1.0.
Money DosRecord::Amount(int offset, const QString &field) const {
  const QByteArray a = Area(offset, 8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | static_cast<unsigned char>(a[i]);
  try {
    return Money::FromDouble(std::bit_cast<double>(bits));
  } catch (const Error &) {
    // The conversion error knows nothing of the record, so it is replaced by one naming file,
    // record and field. Fail never returns, which is why no return follows.
    Fail(QStringLiteral("niepoprawna kwota"), field);
  }
}

// The day is stored before the month: CF 07 1F 0C is year 0x07CF = 1999, day 31, month 12.
QDate DosRecord::Date(int offset, const QString &field) const {
  const int year = Code(offset);
  const int day = Byte(offset + 2);
  const int month = Byte(offset + 3);
  const QDate date(year, month, day);
  if (!date.isValid() || year == 0)
    Fail(QStringLiteral("niepoprawna data"), field);
  return date;
}

// The stored order differs from QTime's arguments: 1E 0E 00 05 is 14:30:05. Four zero bytes are a
// valid midnight, whereas a zero date is refused.
QTime DosRecord::Time(int offset, const QString &field) const {
  const int minutes = Byte(offset);
  const int hours = Byte(offset + 1);
  const int fraction = Byte(offset + 2);
  const int seconds = Byte(offset + 3);
  const QTime time(hours, minutes, seconds, fraction);
  if (!time.isValid())
    Fail(QStringLiteral("niepoprawny czas"), field);
  return time;
}

DosRecordFile::DosRecordFile(const QString &folder, const QString &name, int recordSize)
    : fileName_(name), recordSize_(recordSize) {
  const std::optional<QString> found = FindPathNoCase(folder, name);
  if (!found) {
    // The joined path serves only for messages; fd_ stays -1 and count_ 0, which is how Exists and
    // Count report a missing file.
    path_ = JoinPath(folder, name);
    return;
  }
  path_ = *found;
  fileName_ = QFileInfo(path_).fileName();
  // Non-blocking, so that a pipe in place of a file cannot hold the program; read-only, so that the
  // source stays as it is (and a read-only medium serves).
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    throw DosFileError(DosReadErrorText(path_, SystemErrorReason(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    throw DosFileError(DosReadErrorText(path_, SystemErrorReason(err)));
  }
  // The check is made on the open descriptor, so it concerns the very file that will be read. The
  // descriptor is closed by hand before each throw, since the destructor does not run when a
  // constructor throws.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DosFileError(DosReadErrorText(path_, QStringLiteral("to nie jest zwykły plik")));
  }
  fd_ = fd;
  // Division drops a trailing piece: 500 bytes with records of 240 give 2 records.
  count_ = recordSize_ > 0 ? static_cast<int64_t>(st.st_size) / recordSize_ : 0;
}

DosRecordFile::~DosRecordFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

DosRecord DosRecordFile::Read(int64_t index) const {
  // This also stops reads from a missing file, whose count is 0, before the descriptor -1 is used.
  // Messages count from 1, so index 0 is record 1.
  if (index < 0 || index >= count_)
    throw DosFileError(DosReadErrorText(path_, QStringLiteral("brak rekordu nr %1").arg(index + 1)));
  QByteArray bytes(recordSize_, '\0');
  int64_t done = 0;
  // Widened before multiplying, so the offset is not computed in int.
  const off_t start = static_cast<off_t>(index) * recordSize_;
  // pread may return fewer bytes than asked for, so the loop goes on from `done` until the record
  // is full. It does not move the file position, so records can be read in any order.
  while (done < recordSize_) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + done, static_cast<size_t>(recordSize_ - done), start + done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw DosFileError(DosReadErrorText(path_, SystemErrorReason(errno)));
    }
    // The count was fixed at opening, so an end of file inside a counted record means the file has
    // shrunk since.
    if (n == 0)
      throw DosFileError(DosReadErrorText(path_, QStringLiteral("plik skrócił się w czasie odczytu")));
    done += n;
  }
  return DosRecord(std::move(bytes), fileName_, index + 1);
}

DosMain2Record DosMain2Record::Decode(const DosRecord &r) {
  DosMain2Record m;
  // Each counted field takes one byte more than its maximum, so the four lie end to end: 0, 77,
  // 128, 179, ending at 240, the record size.
  m.name1 = r.CountedText(0, 76);
  m.name2 = r.CountedText(77, 50);
  m.bankName = r.CountedText(128, 50);
  m.account = r.RawCountedText(179, 60);
  return m;
}

DosTransferVersionRecord DosTransferVersionRecord::Decode(const DosRecord &r) {
  return {r.Byte(3)};
}

DosSalesVersionRecord DosSalesVersionRecord::Decode(const DosRecord &r) {
  return {r.Bytes().left(3)};
}

DosContractorRecord DosContractorRecord::Decode(const DosRecord &r) {
  DosContractorRecord c;
  c.number = r.Code(0);
  c.shortName = r.FixedText(4, 21);
  c.nameBlock = r.FixedText(25, 121);
  c.feature = r.FixedText(193, 13);
  c.nip = r.RawFixedText(206, 16);
  c.remarks = r.FixedText(222, 181);
  return c;
}

// The braces fill the members in the order they are declared, so reordering the struct would
// change what is stored where.
DosUnitRecord DosUnitRecord::Decode(const DosRecord &r) {
  return {r.Code(0), r.FixedText(4, 16)};
}

DosGroupRecord DosGroupRecord::Decode(const DosRecord &r) {
  return {r.Code(0), r.FixedText(4, 16)};
}

DosSwwRecord DosSwwRecord::Decode(const DosRecord &r) {
  return {r.Code(0), r.FixedText(4, 16), r.FixedText(20, 21), r.Byte(85)};
}

DosAssortmentRecord DosAssortmentRecord::Decode(const DosRecord &r) {
  DosAssortmentRecord a;
  a.name = r.FixedText(4, 44);
  a.description = r.FixedText(48, 172);
  a.index = r.FixedText(220, 26);
  a.unitCode = r.Code(246);
  a.kind = r.Byte(266);
  // Net prices lie at 316, 324 and 332, gross at 340, 348 and 356. One bad amount fails the whole
  // record.
  for (int i = 0; i < 3; ++i) {
    a.netPrices[i] = r.Amount(316 + 8 * i, QStringLiteral("cena netto %1").arg(i + 1));
    a.grossPrices[i] = r.Amount(340 + 8 * i, QStringLiteral("cena brutto %1").arg(i + 1));
  }
  a.swwCode = r.Code(429);
  a.groupCode = r.Code(433);
  return a;
}

DosLedgerContractorRecord DosLedgerContractorRecord::Decode(const DosRecord &r) {
  DosLedgerContractorRecord c;
  c.shortName = r.FixedText(3, 21);
  c.nameBlock = r.FixedText(24, 181);
  c.nip = r.RawFixedText(205, 16);
  c.remarks = r.FixedText(221, 181);
  c.account = r.RawFixedText(620, 61);
  return c;
}

DosCashKindRecord DosCashKindRecord::Decode(const DosRecord &r) {
  return {r.Code(0), r.FixedText(4, 16), r.LongNumber(386), r.LongNumber(419)};
}

DosCashDocumentRecord DosCashDocumentRecord::Decode(const DosRecord &r) {
  DosCashDocumentRecord d;
  d.number = r.Code(0);
  d.date = r.Date(4, QStringLiteral("data dokumentu"));
  d.description = r.FixedText(8, 71);
  // Ma comes before Wn in the amounts, but Wn before Ma in the accounts at 159 and 180.
  d.amountMa = r.Amount(79, QStringLiteral("kwota Ma"));
  d.amountWn = r.Amount(87, QStringLiteral("kwota Wn"));
  d.contractor = r.Code(127);
  d.report = r.Code(139);
  d.kind = r.Byte(141);
  d.numberText = r.FixedText(142, 16);
  d.accountWn = r.RawFixedText(159, 21);
  d.accountMa = r.RawFixedText(180, 21);
  return d;
}

// Both dates must be real days, or the report is refused. Unlike in the cash document, the Wn
// amount comes first here.
DosCashReportRecord DosCashReportRecord::Decode(const DosRecord &r) {
  DosCashReportRecord k;
  k.number = r.Code(0);
  k.numberText = r.FixedText(4, 16);
  k.firstDay = r.Date(20, QStringLiteral("pierwszy dzień raportu"));
  k.lastDay = r.Date(24, QStringLiteral("ostatni dzień raportu"));
  k.turnoverWn = r.Amount(44, QStringLiteral("obroty Wn"));
  k.turnoverMa = r.Amount(52, QStringLiteral("obroty Ma"));
  k.balance = r.Amount(76, QStringLiteral("saldo kasy"));
  k.cashKind = r.Code(105);
  k.closed = r.Byte(107);
  k.openedAt = r.Time(108, QStringLiteral("czas otwarcia raportu"));
  k.closedAt = r.Time(112, QStringLiteral("czas zamknięcia raportu"));
  return k;
}

DosVersion TransferDataVersion(const QString &folder) {
  const DosRecordFile file(folder, DosTransferVersionRecord::kFile, DosTransferVersionRecord::kSize);
  // Must come before the count test, since a missing file also counts 0 records.
  if (!file.Exists())
    return DosVersion::Missing;
  if (file.Count() == 0)
    return DosVersion::Wrong;
  return DosTransferVersionRecord::Decode(file.Read(0)).mark == 'b' ? DosVersion::Accepted
                                                                    : DosVersion::Wrong;
}

DosVersion SalesDataVersion(const QString &folder) {
  const DosRecordFile file(folder, DosSalesVersionRecord::kFile, DosSalesVersionRecord::kSize);
  if (!file.Exists())
    return DosVersion::Missing;
  if (file.Count() == 0)
    return DosVersion::Wrong;
  // Only the first three bytes are compared, so whatever follows "3.8" does not matter, but the
  // file must hold a full record of 5 bytes to get this far.
  return DosSalesVersionRecord::Decode(file.Read(0)).prefix == "3.8" ? DosVersion::Accepted
                                                                     : DosVersion::Wrong;
}

} // namespace dz
