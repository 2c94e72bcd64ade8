// The ZPK container: header lines, run-length packed entries and the checksum trailer.
#include "foundation/archive_zpk.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"
#include "platform/key_derivation.h"
#include "platform/write_errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dz {

using namespace zpk;

namespace {

const QByteArray kLabelProgramOld = "    Program: ";
const QByteArray kLabelProgramNew = "\xFF   Program: ";
const QByteArray kLabelVersion = "     Wersja: ";
const QByteArray kLabelFirm = "      Firma: ";
const QByteArray kLabelUser = " Uzytkownik: ";
const QByteArray kLabelStart = "      Start: ";
const QByteArray kLabelEnd = "     Koniec: ";
const QByteArray kLabelDescription = "       Opis: ";
const QByteArray kLabelMore = "          +: ";
const QByteArray kLabelPassword = "      Haslo: ";
const QByteArray kLabelSize = "    Rozmiar: ";
const QByteArray kLabelZpkSize = "ZPK Rozmiar: ";

const QString kPackBroken = QStringLiteral("Archiwizacja przerwana przez użytkownika");
const QString kUnpackBroken = QStringLiteral("Odtwarzanie przerwane przez użytkownika");
const QString kOldDescription = QStringLiteral("Starsza wersja archiwum nie zawierająca opisu ani hasła");

// Our password verifier: "$1$" + 12 hex digits of salt + "$" + 34 hex digits of PBKDF2; 50 bytes.
const QByteArray kVerifierTag = "$1$";
constexpr int kVerifierSalt = 6;
constexpr int kVerifierHash = 17;
constexpr int kVerifierRounds = 100000;

QByteArray EndLine() {
  QByteArray line = QByteArray(12 + 27, '-');
  line.append(QByteArray(23, '\0'));
  line.append("\r\n");
  return line;
}

QString Corrupt(const QString &what) {
  return QStringLiteral("Archiwum jest uszkodzone: %1").arg(what);
}

// The name of a file opened from its descriptor (such a QFile knows none): the kernel's.
QString NameOf(const QFile &file) {
  if (!file.fileName().isEmpty())
    return file.fileName();
  const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(file.handle()));
  return link.isEmpty() ? QStringLiteral("(bez nazwy)") : link;
}

// A failed write or flush of the container, with the system's reason in Polish (Qt's reason for a
// file opened from its descriptor is "Unknown error").
[[noreturn]] void WriteFailed(const QFile &file, int err) {
  const QString name = NameOf(file);
  ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(name), name, err);
}

void WriteAll(QFile &file, const QByteArray &bytes) {
  if (file.write(bytes) != bytes.size())
    WriteFailed(file, errno);
}

QByteArray ReadExactly(QFile &file, qint64 count, const QString &what) {
  QByteArray bytes = file.read(count);
  if (bytes.size() != count)
    throw Error(Corrupt(what));
  return bytes;
}

void PutLe(QByteArray &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.append(char((value >> (8 * i)) & 0xFF));
}

uint32_t GetLe(const QByteArray &in, int offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= uint32_t(uchar(in[offset + i])) << (8 * i);
  return value;
}

QString ProgramFilePath() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

QByteArray PasswordVerifier(const QString &password) {
  if (password.isEmpty())
    return {};
  const QByteArray salt = RandomBytes(kVerifierSalt);
  return kVerifierTag + salt.toHex() + '$' +
         Pbkdf2Sha256(password.toUtf8(), salt, kVerifierRounds, kVerifierHash).toHex();
}

// The raw bytes of one header value: the 50 bytes cut at the first zero byte.
QByteArray RawValue(const QByteArray &line) {
  QByteArray value = line.mid(13, kValueSize);
  const qsizetype zero = value.indexOf('\0');
  return zero < 0 ? value : value.left(zero);
}

// Reads the whole header of a container: the raw lines in the new layout's numbering (1-14).
struct Header {
  bool newFormat = false;
  QByteArray lines[15];
};

Header ReadHeader(const QString &path) {
  QFile file;
  OpenFileChecked(file, path, false, FileMode::ReadShared);
  Header header;
  const QByteArray first = file.peek(1);
  header.newFormat = !first.isEmpty() && uchar(first[0]) == 0xFF;
  static const int newOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  static const int oldOrder[] = {1, 2, 3, 4, 5, 6, 13, 14};
  const int *order = header.newFormat ? newOrder : oldOrder;
  const int count = header.newFormat ? 14 : 8;
  for (int i = 0; i < count; ++i) {
    const QByteArray line = file.read(kLineSize);
    if (line.size() != kLineSize)
      throw Error(Corrupt(QStringLiteral("niepełny nagłówek")));
    header.lines[order[i]] = line;
  }
  return header;
}

bool BreakSeen(TProgress *progress) {
  return (progress && progress->BreakRequested) || ProgressBreakRequested();
}

// A restore stages in a hidden folder of the target: the unpacked files in "nowe", the files they
// replace in "stare", the list of names once the replacing starts and the mark "gotowe" once it
// has ended. A restore killed on the way is finished by FinishInterruptedRestore from these.
const QString kStagingPrefix = QStringLiteral(".zpk-");
const QString kStagedNew = QStringLiteral("nowe");
const QString kStagedOld = QStringLiteral("stare");
const QString kStagedList = QStringLiteral("lista");
const QString kStagedDone = QStringLiteral("gotowe");
// A staging that is part of a joint replacement names its journal; the journal's commit mark,
// written once every folder's entries are in place, decides for all of them.
const QString kStagedJoint = QStringLiteral("razem");
const QString kJournalPrefix = QStringLiteral(".razem-");
const QString kJournalFolders = QStringLiteral("foldery");
const QString kJournalCommitted = QStringLiteral("zatwierdzone");

QByteArray Native(const QString &path) {
  return QFile::encodeName(path);
}

bool Exists(const QString &path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0;
}

void SyncFolder(const QString &folder) {
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A folder itself, not a link to one.
bool IsFolder(const QString &path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Rename(const QString &from, const QString &to) {
  return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

void RemoveStaging(const QString &path) {
  try {
    DeleteDirTree(path, path);
  } catch (const Error &) {
  }
  QDir().rmdir(path);
}

// The staging of a run that has ended is removed; its list goes first, so a removal cut off
// half-way can never be taken for a placing to roll back.
void RemoveSettledStaging(const QString &staging) {
  ::unlink(Native(JoinPath(staging, kStagedList)).constData());
  SyncFolder(staging);
  RemoveStaging(staging);
}

// Puts the target back as it was before the replacing began: the new files placed so far go back
// to "nowe", then the replaced ones return. Each step is a rename, so this may itself be cut off
// and run again.
bool RollBack(const QString &folder, const QString &staging, const QStringList &names) {
  bool ok = true;
  const QString fresh = JoinPath(staging, kStagedNew), old = JoinPath(staging, kStagedOld);
  for (const QString &name : names)
    if (!Exists(JoinPath(fresh, name)) && Exists(JoinPath(folder, name)))
      ok = Rename(JoinPath(folder, name), JoinPath(fresh, name)) && ok;
  for (const QString &name :
       QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    ok = Rename(JoinPath(old, name), JoinPath(folder, name)) && ok;
  SyncFolder(folder);
  return ok;
}

QStringList ReadNameList(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QStringList names;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (!line.isEmpty())
      names << QString::fromUtf8(line);
  return names;
}

class StagingFolder {
public:
  explicit StagingFolder(const QString &target) {
    for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
      const QString candidate = JoinPath(target, kStagingPrefix + RandomLetters());
      if (::mkdir(Native(candidate).constData(), 0700) == 0)
        path_ = candidate;
    }
    if (path_.isEmpty())
      throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(target));
    // Held while this restore lives: a staging folder nobody holds was left by a killed run.
    fd_ = ::open(Native(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
    for (const QString &sub : {kStagedNew, kStagedOld})
      if (::mkdir(Native(JoinPath(path_, sub)).constData(), 0700) != 0) {
        RemoveStaging(path_);
        throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(JoinPath(path_, sub)));
      }
  }
  ~StagingFolder() {
    if (!keep_)
      RemoveSettledStaging(path_);
    if (fd_ >= 0)
      ::close(fd_);
  }
  // A rollback that could not finish: the next restore or opening takes it up.
  void keep() { keep_ = true; }
  const QString &path() const { return path_; }
  QString fresh() const { return JoinPath(path_, kStagedNew); }
  QString old() const { return JoinPath(path_, kStagedOld); }

private:
  QString path_;
  int fd_ = -1;
  bool keep_ = false;
};

// Writes a small file completely and to the disk, or raises.
void WriteDurably(const QString &path, const QByteArray &bytes) {
  const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    ok = n > 0;
    done += ok ? n : 0;
  }
  int err = ok ? 0 : errno;
  ok = ok && ::fsync(fd) == 0;
  if (!ok && err == 0)
    err = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok)
    ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(path), path, err);
}

// The files take their places, all or none: every rename is checked first, what is replaced is
// kept until the last rename has succeeded, and any failure puts it all back.
void PlaceFiles(const QString &folder, StagingFolder &staging, const QStringList &names,
                bool markDone = true) {
  const QStringList existing =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QStringList replaced; // every spelling on disk of a staged name
  for (const QString &name : names) {
    const bool stagedFolder = IsFolder(JoinPath(staging.fresh(), name));
    for (const QString &entry : existing)
      if (entry.compare(name, Qt::CaseInsensitive) == 0) {
        const QString path = JoinPath(folder, entry);
        // A file takes the place of a file, a folder that of a folder.
        if (IsFolder(path) != stagedFolder)
          throw Error((stagedFolder ? QStringLiteral("W miejscu katalogu %1 jest zbiór")
                                    : QStringLiteral("W miejscu zbioru %1 jest katalog"))
                          .arg(path));
        replaced << entry;
      }
  }

  QByteArray list;
  for (const QString &name : names)
    list += name.toUtf8() + '\n';
  WriteDurably(JoinPath(staging.path(), kStagedList), list);
  SyncFolder(staging.path());

  auto fail = [&](const QString &path) {
    const int err = errno;
    if (!RollBack(folder, staging.path(), names))
      staging.keep();
    throw Error(QStringLiteral("Błąd zmiany nazwy zbioru: %1").arg(path),
                QString::fromLocal8Bit(std::strerror(err)));
  };
  for (const QString &entry : replaced)
    if (!Rename(JoinPath(folder, entry), JoinPath(staging.old(), entry)))
      fail(JoinPath(folder, entry));
  for (const QString &name : names)
    if (!Rename(JoinPath(staging.fresh(), name), JoinPath(folder, name)))
      fail(JoinPath(folder, name));
  SyncFolder(folder);
  if (!markDone)
    return;
  try {
    WriteDurably(JoinPath(staging.path(), kStagedDone), {});
  } catch (const Error &) {
    ::unlink(Native(JoinPath(staging.path(), kStagedDone)).constData());
    if (!RollBack(folder, staging.path(), names))
      staging.keep();
    throw;
  }
  SyncFolder(staging.path());
}

// Whether the staging belongs to a joint replacement whose commit mark was written.
bool JointCommitted(const QString &staging) {
  QFile f(JoinPath(staging, kStagedJoint));
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QString journal = QString::fromUtf8(f.readAll());
  return !journal.isEmpty() && Exists(JoinPath(journal, kJournalCommitted));
}

} // namespace

bool PlainName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  for (QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
        c == QLatin1Char(':') || c == QChar(0xFFFD))
      return false;
  }
  return true;
}

// ---- Block coding --------------------------------------------------------------------------

namespace {

uint64_t LoadWord(const unsigned char *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kOnes = 0x0101010101010101ull;

// The top bit of every byte of w that is zero, and of no other byte.
uint64_t ZeroBytes(uint64_t w) {
  return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// The end of the run of bytes equal to in[from] that starts at `from`, compared a word at a time;
// it stops at `limit`.
int RunEnd(const unsigned char *in, int from, int limit) {
  const uint64_t pattern = kOnes * in[from];
  int i = from + 1;
  while (i + 8 <= limit) {
    const uint64_t diff = LoadWord(in + i) ^ pattern;
    if (diff != 0)
      return i + (__builtin_ctzll(diff) >> 3);
    i += 8;
  }
  while (i < limit && in[i] == in[from])
    ++i;
  return i;
}

// The first position from `from` on (at most `limit` - 4) where either the escape byte stands or four
// equal bytes begin; `limit` - 3 when there is none. Eight bytes at a time: five positions each.
int NextCodedPosition(const unsigned char *in, int from, int limit) {
  const uint64_t escapes = kOnes * kRunMark;
  // Bits of positions 0-4 of a word: what the look at eight bytes decides fully.
  constexpr uint64_t kFirstFive = 0x0000008080808080ull;
  int j = from;
  while (j + 8 <= limit) {
    const uint64_t w = LoadWord(in + j);
    const uint64_t same = ZeroBytes(w ^ (w >> 8)); // byte k equals byte k + 1
    const uint64_t hits = ((same & (same >> 8) & (same >> 16)) | ZeroBytes(w ^ escapes)) & kFirstFive;
    if (hits != 0)
      return j + (__builtin_ctzll(hits) >> 3);
    j += 5;
  }
  for (; j + 3 < limit; ++j)
    if (in[j] == kRunMark || (in[j] == in[j + 1] && in[j] == in[j + 2] && in[j] == in[j + 3]))
      return j;
  return std::max(j, from);
}

} // namespace

int PackBlock(const char *input, int length, QByteArray &packed) {
  if (length <= 0) {
    packed.clear();
    return 0;
  }
  // Written through a pointer: a block stops once past kInputBlock bytes, and one step adds at most
  // four, so kBuffer always holds it.
  packed.resize(kBuffer);
  auto *out = reinterpret_cast<unsigned char *>(packed.data());
  unsigned char *o = out;
  const auto *in = reinterpret_cast<const unsigned char *>(input);
  const int last = length - 1;
  // One step: a run of equal bytes (never taking the last byte), coded or left as it is.
  auto step = [&](int u) {
    const unsigned char v = in[u];
    const int i = RunEnd(in, u, std::min(last, u + 65535));
    const int d = i - u;
    if (v == kRunMark || d >= 4) {
      *o++ = kRunMark;
      *o++ = v;
      *o++ = static_cast<unsigned char>((d >> 8) & 0xFF);
      *o++ = static_cast<unsigned char>(d & 0xFF);
    } else {
      for (int k = 0; k < d; ++k)
        *o++ = v;
    }
    return i;
  };
  int u = 0;
  while (u < last && o - out <= kInputBlock) {
    // The bytes before the next escape byte or run of four are runs of up to three, which stay as
    // they are: one copy, unless the block ends among them (only escape bytes make it grow).
    const int coded = NextCodedPosition(in, u, last);
    int plain = coded;
    while (plain > u && in[plain - 1] == in[coded])
      --plain;
    if ((o - out) + (plain - u) > kInputBlock) {
      while (u < plain && o - out <= kInputBlock)
        u = step(u);
      continue;
    }
    std::memcpy(o, in + u, size_t(plain - u));
    o += plain - u;
    u = step(plain);
  }
  // The byte at u ends the block as it is, even 0x98.
  *o++ = in[u];
  packed.resize(o - out);
  return u + 1;
}

QByteArray UnpackBlock(const QByteArray &packed, int unpackedLength) {
  const int p = int(packed.size());
  if (p < 1 || p > kBuffer || unpackedLength < 1 || unpackedLength > kBuffer)
    throw Error(Corrupt(QStringLiteral("niepoprawna długość bloku")));
  const auto *in = reinterpret_cast<const unsigned char *>(packed.constData());
  QByteArray out(unpackedLength, Qt::Uninitialized);
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  // Everything but the final byte goes below `room`.
  const int room = unpackedLength - 1;
  int n = 0;
  int i = 0;
  while (i < p - 1) {
    if (in[i] == kRunMark) {
      if (i + 3 >= p - 1)
        throw Error(Corrupt(QStringLiteral("niepełna sekwencja w bloku")));
      const int count = in[i + 2] << 8 | in[i + 3];
      if (count < 1 || n + count > room)
        throw Error(Corrupt(QStringLiteral("niepoprawna długość sekwencji")));
      std::memset(o + n, in[i + 1], size_t(count));
      n += count;
      i += 4;
    } else {
      // Plain bytes up to the next mark, in one copy.
      const auto *mark = static_cast<const unsigned char *>(std::memchr(in + i, kRunMark, size_t(p - 1 - i)));
      const int plain = (mark ? int(mark - in) : p - 1) - i;
      if (plain > room - n)
        throw Error(Corrupt(QStringLiteral("blok dłuższy niż podany")));
      std::memcpy(o + n, in + i, size_t(plain));
      n += plain;
      i += plain;
    }
  }
  if (n != room)
    throw Error(Corrupt(QStringLiteral("blok krótszy niż podany")));
  o[n] = in[p - 1];
  return out;
}

int64_t ZpkChecksum(const QByteArray &bytes, int64_t firstPosition) {
  // position / x without a division per byte: for a stretch from position p, p / x and p % x are
  // looked up per byte value, and (p % x + k) / x, below 2^17, is a multiply by ceil(2^25 / x)
  // and a shift, exact there. A zero byte adds nothing: its entries are zero.
  constexpr int kShift = 25;
  constexpr qsizetype kStretch = 65536;
  static const std::array<uint64_t, 256> reciprocal = [] {
    std::array<uint64_t, 256> r{};
    for (unsigned x = 1; x < 256; ++x)
      r[x] = ((uint64_t(1) << kShift) + x - 1) / x;
    return r;
  }();
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
  const qsizetype n = bytes.size();
  uint64_t sum = 0;
  if (firstPosition < 0) {
    for (qsizetype k = 0; k < n; ++k)
      if (const unsigned x = b[k])
        sum += x + uint64_t(firstPosition + k) / x;
    return int64_t(sum);
  }
  struct Entry {
    uint64_t quotientAndByte; // p / x + x
    uint64_t remainder;       // p % x
  };
  std::array<Entry, 256> table;
  table[0] = {0, 0};
  for (qsizetype at = 0; at < n; at += kStretch) {
    const uint64_t p = uint64_t(firstPosition) + uint64_t(at);
    for (unsigned x = 1; x < 256; ++x)
      table[x] = {p / x + x, p % x};
    const unsigned char *s = b + at;
    const qsizetype m = std::min(kStretch, n - at);
    for (qsizetype k = 0; k < m; ++k) {
      const Entry &e = table[s[k]];
      sum += e.quotientAndByte + (((e.remainder + uint64_t(k)) * reciprocal[s[k]]) >> kShift);
    }
  }
  return int64_t(sum);
}

// ---- Header --------------------------------------------------------------------------------

QString ArchiveHeaderLine(QFile &file, const QByteArray &label, const QString &value, int mode) {
  if (mode == 1) {
    if (!file.seek(file.pos() + kLineSize))
      throw Error(Corrupt(QStringLiteral("niepełny nagłówek")));
    return {};
  }
  if (mode == 2)
    return FromCp1250(RawValue(ReadExactly(file, kLineSize, QStringLiteral("niepełny nagłówek"))));
  QByteArray line = label.left(13);
  QByteArray bytes = ToCp1250(value.left(kValueSize)).left(kValueSize);
  bytes.append(QByteArray(kValueSize - bytes.size(), '\0'));
  line.append(bytes);
  line.append("\r\n");
  WriteAll(file, line);
  return value;
}

namespace {

// Writes the header at the file's position; the password field is given as its stored bytes.
void WriteHeaderLines(QFile &file, int64_t dataSize, const QString &description,
                      const QByteArray &passwordField, int number, bool general, bool newFormat,
                      const QString &start) {
  ProgramVars &vars = Vars();
  ArchiveHeaderLine(file, newFormat ? kLabelProgramNew : kLabelProgramOld, vars.ProductPrefix, 0);
  ArchiveHeaderLine(file, kLabelVersion,
                    vars.ProgramVersion + QStringLiteral(" (") + FileVersionAndDate(ProgramFilePath()) +
                        QLatin1Char(')'),
                    0);
  ArchiveHeaderLine(file, kLabelFirm,
                    general ? QStringLiteral("Dane ogólne (%1)").arg(number) : vars.FirmName, 0);
  ArchiveHeaderLine(file, kLabelUser, vars.UserName, 0);
  ArchiveHeaderLine(file, kLabelStart, start, 0);
  ArchiveHeaderLine(file, kLabelEnd, Now(), 0);
  if (newFormat) {
    ArchiveHeaderLine(file, kLabelDescription, description.mid(0, kValueSize), 0);
    for (int piece = 1; piece < 5; ++piece)
      ArchiveHeaderLine(file, kLabelMore, description.mid(piece * kValueSize, kValueSize), 0);
    QByteArray line = kLabelPassword + passwordField.left(kValueSize);
    line.append(QByteArray(13 + kValueSize - line.size(), '\0'));
    line.append("\r\n");
    WriteAll(file, line);
  }
  ArchiveHeaderLine(file, kLabelSize, QString::number(dataSize), 0);
  file.flush();
  ArchiveHeaderLine(file, kLabelZpkSize, QString::number(file.size()), 0);
  WriteAll(file, EndLine());
}

} // namespace

void WriteArchiveHeader(QFile &file, int64_t dataSize, const QString &description, const QString &password,
                        int number, int mode, bool newFormat) {
  switch (mode) {
  case HeaderNone:
    return;
  case HeaderSkip:
    if (!file.seek(file.pos() + (newFormat ? kNewHeaderSize : kOldHeaderSize)))
      throw Error(Corrupt(QStringLiteral("niepełny nagłówek")));
    return;
  case HeaderNew:
  case HeaderNewGeneral:
    WriteHeaderLines(file, dataSize, description, PasswordVerifier(password), number,
                     mode == HeaderNewGeneral, newFormat, Now());
    return;
  case HeaderComplete:
  case HeaderCompleteGeneral: {
    const qint64 position = file.pos();
    QString start = Now();
    if (file.size() >= 5 * kLineSize && file.seek(4 * kLineSize))
      start = FromCp1250(RawValue(file.read(kLineSize)));
    if (!file.seek(0))
      WriteFailed(file, errno);
    WriteHeaderLines(file, dataSize, description, PasswordVerifier(password), number,
                     mode == HeaderCompleteGeneral, newFormat, start);
    file.seek(position);
    return;
  }
  default:
    return;
  }
}

int64_t ReadArchiveSize(const QString &containerPath, int which) {
  const Header header = ReadHeader(containerPath);
  const QByteArray value = RawValue(header.lines[which == 6 ? 14 : 13]).trimmed();
  bool ok = false;
  const qlonglong size = value.toLongLong(&ok);
  return ok ? size : 0;
}

QString ReadArchiveHeaderValue(const QString &containerPath, int code) {
  const Header header = ReadHeader(containerPath);
  auto value = [&](int line) { return FromCp1250(RawValue(header.lines[line])); };
  switch (code) {
  case 0:
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
    return value(code + 1);
  case 8: {
    if (!header.newFormat)
      return kOldDescription;
    QString description;
    for (int line = 7; line <= 11; ++line)
      description += value(line);
    return description;
  }
  case 9:
    return header.newFormat ? value(12) : QString();
  default:
    return {};
  }
}

QByteArray ArchivePasswordVerifier(const QString &password) {
  return PasswordVerifier(password);
}

bool ArchiveVerifierMatches(const QByteArray &stored, const QString &password) {
  if (stored.isEmpty())
    return true;
  if (!stored.startsWith(kVerifierTag) ||
      stored.size() != kVerifierTag.size() + 2 * kVerifierSalt + 1 + 2 * kVerifierHash)
    return false;
  const QByteArray salt = QByteArray::fromHex(stored.mid(kVerifierTag.size(), 2 * kVerifierSalt));
  const QByteArray hash = QByteArray::fromHex(stored.mid(kVerifierTag.size() + 2 * kVerifierSalt + 1));
  return EqualConstantTime(Pbkdf2Sha256(password.toUtf8(), salt, kVerifierRounds, kVerifierHash), hash);
}

bool ArchivePasswordMatches(const QString &containerPath, const QString &password) {
  const Header header = ReadHeader(containerPath);
  if (!header.newFormat)
    return true;
  const QByteArray stored = RawValue(header.lines[12]);
  if (stored.isEmpty())
    return true;
  if (stored.startsWith(kVerifierTag) &&
      stored.size() == kVerifierTag.size() + 2 * kVerifierSalt + 1 + 2 * kVerifierHash) {
    const QByteArray salt = QByteArray::fromHex(stored.mid(kVerifierTag.size(), 2 * kVerifierSalt));
    const QByteArray hash = QByteArray::fromHex(stored.mid(kVerifierTag.size() + 2 * kVerifierSalt + 1));
    return EqualConstantTime(Pbkdf2Sha256(password.toUtf8(), salt, kVerifierRounds, kVerifierHash), hash);
  }
  // Earlier versions kept the scrambled password text, cut to the field's width.
  return EqualConstantTime(ScrambleBytes(ToCp1250(password)).left(kValueSize), stored);
}

// ---- Packing -------------------------------------------------------------------------------

void PackFilesToArchive(const QString &containerPath, const QString &fileMask, int headerMode, int number,
                        const QString &password, const QString &description, const QString &excludedNames,
                        int64_t dataSize, int64_t &counter, TProgress *progress) {
  QFile out;
  bool opened = false;
  try {
    ForceFileDirs(containerPath);
    const QString openFailure = OpenFileQuiet(out, containerPath, FileMode::ReadWriteExclusive);
    if (!openFailure.isEmpty())
      throw Error(openFailure);
    opened = true;
    if (headerMode == HeaderNew || headerMode == HeaderNewGeneral) {
      if (!out.resize(0))
        WriteFailed(out, errno);
      WriteArchiveHeader(out, dataSize, description, password, number, headerMode, true);
    }
    out.seek(out.size());

    const QString excluded = LowerCasePL(excludedNames);
    QByteArray input(kInputBlock, Qt::Uninitialized);
    QByteArray packed;
    for (const QString &path : ListMask(fileMask)) {
      const QFileInfo info(path);
      const int64_t size = info.size();
      // The container never packs itself, even when it stands in the folder of the mask.
      if (size <= 0 || SamePath(path, containerPath))
        continue;
      if (!excluded.isEmpty() &&
          excluded.contains(QLatin1Char(';') + LowerCasePL(ExtractFileNameNoExt(path)) + QLatin1Char('.')))
        continue;
      const QString name = info.fileName();
      const QByteArray nameBytes = ToCp1250(name);
      // An entry holds 8.3 names; a longer one cannot be stored and must not be dropped quietly.
      if (nameBytes.size() > kMaxName || FromCp1250(nameBytes) != name)
        throw Error(QStringLiteral("Nazwa zbioru %1 nie mieści się w archiwum (najwyżej %2 znaków)")
                        .arg(path)
                        .arg(kMaxName));
      if (size > INT32_MAX)
        throw Error(QStringLiteral("Zbiór %1 jest za duży dla archiwum").arg(path));

      QFile in;
      const QString inFailure = OpenFileQuiet(in, path, FileMode::ReadShared);
      if (!inFailure.isEmpty())
        throw Error(inFailure);
      QByteArray head;
      head.append(char(nameBytes.size()));
      head.append(nameBytes);
      head.append(QByteArray(kNameField - head.size(), '\0'));
      PutLe(head, uint32_t(int32_t(size)), 4);
      WriteAll(out, head);

      // Blocks until the whole file is in: a block that stops early is followed by the rest.
      int64_t done = 0;
      while (done < size) {
        if (BreakSeen(progress))
          throw Error(kPackBroken);
        const int want = int(std::min<int64_t>(kInputBlock, size - done));
        if (!in.seek(done) || in.read(input.data(), want) != want)
          throw Error(
              QStringLiteral("Błąd odczytu zbioru: %1 (zmienił się w czasie archiwizacji)").arg(path));
        const int used = PackBlock(input.constData(), want, packed);
        QByteArray block;
        PutLe(block, uint32_t(used), 2);
        PutLe(block, uint32_t(packed.size()), 2);
        block.append(packed);
        WriteAll(out, block);
        done += used;
        counter += used;
        if (progress)
          progress->SetPosition(counter);
      }
    }
    if (headerMode == HeaderComplete || headerMode == HeaderCompleteGeneral)
      WriteArchiveHeader(out, dataSize, description, password, number, headerMode, true);
    if (!out.flush())
      WriteFailed(out, errno);
    out.close();
  } catch (const Error &e) {
    out.close();
    if (opened)
      QFile::remove(containerPath); // an unfinished container is of no use to anyone
    ErrorMsg(QStringLiteral("Błąd archiwizacji (%1)").arg(e.text()), true, QStringLiteral("Błąd"));
    throw;
  }
}

void AppendFileChecksum(const QString &path) {
  QFile file;
  OpenFileChecked(file, path, false, FileMode::ReadWriteExclusive);
  int64_t sum = 0;
  int64_t position = 1;
  for (;;) {
    const QByteArray piece = file.read(kBuffer);
    if (piece.isEmpty())
      break;
    sum = int64_t(uint64_t(sum) + uint64_t(ZpkChecksum(piece, position)));
    position += piece.size();
  }
  QByteArray trailer;
  PutLe(trailer, uint32_t(uint64_t(sum) & 0xFFFFFFFFu), 4);
  PutLe(trailer, uint32_t(uint64_t(sum) >> 32), 4);
  if (!file.seek(file.size()) || file.write(trailer) != 8 || !file.flush())
    WriteFailed(file, errno);
}

// ---- Unpacking -----------------------------------------------------------------------------

namespace {

QStringList UnpackEntries(QFile &in, int64_t end, bool newFormat, const QString &fresh, TProgress *progress,
                          int64_t &counter) {
  QStringList names;
  in.seek(0);
  WriteArchiveHeader(in, 0, {}, {}, 0, HeaderSkip, newFormat);
  while (in.pos() < end) {
    if (end - in.pos() < kNameField + 4)
      throw Error(Corrupt(QStringLiteral("niepełny opis zbioru")));
    const QByteArray head = ReadExactly(in, kNameField + 4, QStringLiteral("niepełny opis zbioru"));
    const int nameLength = uchar(head[0]);
    const QString name = nameLength <= kMaxName ? FromCp1250(head.mid(1, nameLength)) : QString();
    if (!PlainName(name))
      throw Error(Corrupt(QStringLiteral("niedozwolona nazwa zbioru")));
    const int32_t size = int32_t(GetLe(head, kNameField, 4));
    if (size < 0)
      throw Error(Corrupt(QStringLiteral("niepoprawny rozmiar zbioru %1").arg(name)));

    const QString stagedPath = JoinPath(fresh, name);
    QFile::remove(stagedPath);
    QFile staged(stagedPath);
    if (!staged.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw Error(QStringLiteral("Błąd otwarcia zbioru: %1 (%2)").arg(stagedPath, staged.errorString()));
    int64_t written = 0;
    while (written < size) {
      const QByteArray lengths = ReadExactly(in, 4, QStringLiteral("niepełny blok"));
      const int u = int(GetLe(lengths, 0, 2));
      const int p = int(GetLe(lengths, 2, 2));
      if (u < 1 || p < 1 || u > kBuffer || p > kBuffer || written + u > size || in.pos() + p > end)
        throw Error(Corrupt(QStringLiteral("niepoprawna długość bloku zbioru %1").arg(name)));
      if (BreakSeen(progress))
        throw Error(kUnpackBroken);
      const QByteArray packed = ReadExactly(in, p, QStringLiteral("niepełny blok"));
      counter += p;
      if (progress)
        progress->SetPosition(counter);
      const QByteArray block = UnpackBlock(packed, u);
      if (staged.write(block) != block.size())
        ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(stagedPath), stagedPath, errno);
      written += u;
    }
    if (!staged.flush())
      ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(stagedPath), stagedPath, errno);
    staged.close();
    // A later entry of the same name in another letter case replaces the earlier one.
    for (qsizetype i = 0; i < names.size(); ++i)
      if (names[i] != name && names[i].compare(name, Qt::CaseInsensitive) == 0) {
        QFile::remove(JoinPath(fresh, names[i]));
        names.removeAt(i--);
      }
    if (!names.contains(name))
      names << name;
  }
  // Everything unpacked: the files take their places, replacing any spelling of the same name.
  return names;
}

} // namespace

namespace {

// The container's checksum, then its entries into the folder (which must exist); returns their names.
QStringList CheckAndUnpack(const QString &containerPath, const QString &folder, TProgress *progress,
                           int64_t &counter) {
  QFile in;
  const QString openFailure = OpenFileQuiet(in, containerPath, FileMode::ReadShared);
  if (!openFailure.isEmpty())
    throw Error(openFailure);
  const int64_t total = in.size();
  const QByteArray first = in.peek(1);
  const bool newFormat = !first.isEmpty() && uchar(first[0]) == 0xFF;
  const int64_t headerSize = newFormat ? kNewHeaderSize : kOldHeaderSize;
  if (total < headerSize + 8)
    throw Error(Corrupt(QStringLiteral("za krótki zbiór")));
  const int64_t end = total - 8;

  // The checksum first: nothing is written from an archive that does not add up.
  int64_t sum = 0;
  for (int64_t position = 0; position < end;) {
    const QByteArray piece = in.read(std::min<int64_t>(kBuffer, end - position));
    if (piece.isEmpty())
      throw Error(Corrupt(QStringLiteral("błąd odczytu")));
    sum = int64_t(uint64_t(sum) + uint64_t(ZpkChecksum(piece, position + 1)));
    position += piece.size();
  }
  const QByteArray trailer = ReadExactly(in, 8, QStringLiteral("brak sumy kontrolnej"));
  const int64_t stored = int64_t(uint64_t(GetLe(trailer, 0, 4)) | uint64_t(GetLe(trailer, 4, 4)) << 32);
  if (stored != sum)
    throw Error(Corrupt(QStringLiteral("niezgodna suma kontrolna")));
  return UnpackEntries(in, end, newFormat, folder, progress, counter);
}

} // namespace

QStringList UnpackArchiveEntries(const QString &containerPath, const QString &folder, TProgress *progress,
                                 int64_t &counter) {
  return CheckAndUnpack(containerPath, StripTrailingBackslash(folder), progress, counter);
}

void UnpackArchive(const QString &containerPath, const QString &targetFolder, TProgress *progress,
                   int64_t &counter) {
  const QString folder = StripTrailingBackslash(targetFolder);
  const bool folderExisted = QFileInfo(folder).isDir();
  try {
    ForceDirs(folder);
    ReplaceFolderEntries(folder, [&](const QString &stagedFolder) {
      return CheckAndUnpack(containerPath, stagedFolder, progress, counter);
    });
  } catch (const Error &e) {
    if (!folderExisted)
      QDir().rmdir(folder);
    ErrorMsg(QStringLiteral("Błąd odtwarzania (%1)").arg(e.text()), true, QStringLiteral("Błąd"));
    throw;
  }
}

void ReplaceFolderEntries(const QString &folder,
                          const std::function<QStringList(const QString &stagedFolder)> &fill) {
  FinishInterruptedRestore(folder);
  StagingFolder staging(folder);
  const QStringList names = fill(staging.fresh());
  PlaceFiles(folder, staging, names);
}

void FinishInterruptedRestore(const QString &folder) {
  SettleAbandonedFolders(folder, kStagingPrefix, [&folder](const QString &staging) {
    bool ok = true;
    if (!Exists(JoinPath(staging, kStagedDone)) && Exists(JoinPath(staging, kStagedList)) &&
        !JointCommitted(staging))
      ok = RollBack(folder, staging, ReadNameList(JoinPath(staging, kStagedList)));
    if (ok)
      RemoveSettledStaging(staging);
  });
}

struct FolderSetReplacement::Impl {
  struct Staged {
    QString folder;
    std::unique_ptr<StagingFolder> staging;
    QStringList names;
    bool placed = false;
  };
  QString journal;
  int journalFd = -1;
  std::vector<Staged> folders;
  bool committed = false;
};

FolderSetReplacement::FolderSetReplacement(const QString &journalFolder) : d_(std::make_unique<Impl>()) {
  const QString root = StripTrailingBackslash(journalFolder);
  for (int attempt = 0; attempt < 100 && d_->journal.isEmpty(); ++attempt) {
    const QString candidate = JoinPath(root, kJournalPrefix + RandomLetters());
    if (::mkdir(Native(candidate).constData(), 0700) == 0)
      d_->journal = candidate;
  }
  if (d_->journal.isEmpty())
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(root));
  // Held while the run lives, like the stagings.
  d_->journalFd = ::open(Native(d_->journal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d_->journalFd >= 0)
    ::flock(d_->journalFd, LOCK_EX);
  SyncFolder(root);
}

FolderSetReplacement::~FolderSetReplacement() {
  if (d_->committed) {
    // Every staging marked done and gone before the mark that decided for it.
    bool allGone = true;
    for (Impl::Staged &f : d_->folders) {
      try {
        WriteDurably(JoinPath(f.staging->path(), kStagedDone), {});
        RemoveSettledStaging(f.staging->path());
      } catch (const Error &) {
      }
      f.staging->keep();
      allGone = allGone && !Exists(f.staging->path());
    }
    if (allGone)
      RemoveStaging(d_->journal);
  } else {
    bool allBack = true;
    for (Impl::Staged &f : d_->folders)
      if (f.placed && !RollBack(f.folder, f.staging->path(), f.names)) {
        f.staging->keep();
        allBack = false;
      }
    d_->folders.clear(); // the stagings go
    if (allBack)
      RemoveStaging(d_->journal);
  }
  if (d_->journalFd >= 0)
    ::close(d_->journalFd);
}

void FolderSetReplacement::Stage(const QString &folderText,
                                 const std::function<QStringList(const QString &stagedFolder)> &fill) {
  if (d_->committed)
    throw Error(QStringLiteral("Błąd zmiany nazwy zbioru: %1").arg(folderText));
  const QString folder = StripTrailingBackslash(folderText);
  FinishInterruptedRestore(folder);
  Impl::Staged f;
  f.folder = folder;
  f.staging = std::make_unique<StagingFolder>(folder);
  // The journal is named before anything can be placed, so a kill always finds it.
  WriteDurably(JoinPath(f.staging->path(), kStagedJoint), d_->journal.toUtf8());
  f.names = fill(f.staging->fresh());
  d_->folders.push_back(std::move(f));
}

void FolderSetReplacement::Place() {
  QByteArray list;
  for (const Impl::Staged &f : d_->folders)
    list += f.folder.toUtf8() + '\n';
  WriteDurably(JoinPath(d_->journal, kJournalFolders), list);
  for (Impl::Staged &f : d_->folders) {
    // A failure here puts this folder back itself; the destructor puts back those placed before.
    PlaceFiles(f.folder, *f.staging, f.names, false);
    f.placed = true;
    if (FolderPlaced)
      FolderPlaced(f.folder);
  }
  WriteDurably(JoinPath(d_->journal, kJournalCommitted), {});
  SyncFolder(d_->journal);
  d_->committed = true;
}

void FinishInterruptedJointRestores(const QString &journalFolder) {
  SettleAbandonedFolders(StripTrailingBackslash(journalFolder), kJournalPrefix, [](const QString &journal) {
    bool settled = true;
    for (const QString &folder : ReadNameList(JoinPath(journal, kJournalFolders))) {
      FinishInterruptedRestore(folder);
      for (const QString &entry :
           QDir(folder).entryList({kStagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        QFile f(JoinPath(JoinPath(folder, entry), kStagedJoint));
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()) == journal)
          settled = false;
      }
    }
    if (settled)
      RemoveStaging(journal);
  });
}

} // namespace dz
