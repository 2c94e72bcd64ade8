/*
 * Splits settings text into classified lines, answers lookups from that list and turns it back
 * into bytes. A read resolves the path, loads and parses the whole file and asks the resulting
 * document, so nothing is cached between two calls. The typed writers turn their value into text
 * and hand a small edit of the document to Update, which passes it as a change of bytes to
 * UpdateBytes. That method alone holds the lock and replaces the file, and it depends on its
 * order: lock, resolve the target, read, check, edit, replace.
 */
#include "foundation/ini_file.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/error.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

// ---------------------------------------------------------------------------------------------
// Value forms

namespace ini {

std::optional<int> ParseInteger(const QString &text) {
  // Trimming first lets the anchored pattern below refuse every other stray character, so "12 " is
  // 12 while "12a" is no number.
  const QString t = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    const QString digits = t.mid(2);
    // The conversion below could take a sign of its own, so one after the prefix is refused here,
    // as is a bare "0x".
    if (digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-'))
      return std::nullopt;
    // Hexadecimal texts cover the whole 32 bits, as an unsigned pattern.
    const qulonglong u = digits.toULongLong(&ok, 16);
    // More than 32 bits is refused rather than cut: "0x100000000" is no number.
    if (!ok || u > 0xFFFFFFFFull)
      return std::nullopt;
    // The bit pattern is kept, so "0xFFFFFFFF" gives -1 and "0x80000000" gives INT_MIN.
    return static_cast<int>(static_cast<quint32>(u));
  }
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  if (!decimal.match(t).hasMatch())
    return std::nullopt;
  // Parsed in 64 bits so that a value just outside int is still seen as a number and refused by
  // range: "3000000000" converts but exceeds INT_MAX. Texts beyond 64 bits clear ok.
  v = t.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX)
    return std::nullopt;
  return static_cast<int>(v);
}

std::optional<QDate> ParseDate(const QString &text) {
  static const QRegularExpression dmy(QStringLiteral("^([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})$"));
  const auto m = dmy.match(text.trimmed());
  if (!m.hasMatch())
    return std::nullopt;
  // The pattern checks only the shape. QDate takes year, month, day, hence the reversed captures:
  // "1-2-2024" is 1 February 2024, and "31-2-2024" passes the pattern but fails isValid.
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid())
    return std::nullopt;
  return d;
}

QDate ToDate(const QString &text) {
  return StrToDateDMY(text);
}

// An invalid date gives an empty text.
QString DateText(const QDate &date) {
  return date.toString(QStringLiteral("dd-MM-yyyy"));
}

std::optional<double> ParseFloat(const QString &text) {
  QString t = text.trimmed();
  // With every comma made a dot, thousands separators cannot pass: "1,234.5" becomes "1.234.5",
  // which the pattern refuses, while "1,5" is read as 1.5.
  t.replace(u',', u'.');
  static const QRegularExpression number(
      QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (!number.match(t).hasMatch())
    return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // A well-formed number can still be too large for a double, as "1e999" is.
  if (!ok)
    return std::nullopt;
  return v;
}

QString FloatText(double value) {
  // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is written as "0.3"; the
  // last bits of a double may therefore be lost on a round trip.
  QString t = QString::number(value, 'g', 15);
  const QString separator = QLocale::system().decimalPoint();
  if (separator.size() == 1 && separator != QLatin1String("."))
    t.replace(u'.', separator.at(0));
  return t;
}

QString JoinLines(const QString &text) {
  QString t = text;
  // The pair must go before the single characters, otherwise "a\r\nb" would become two markers
  // instead of "a@$%b".
  t.replace(QLatin1String("\r\n"), QLatin1String(kLineBreakMarker));
  t.replace(u'\r', QLatin1String(kLineBreakMarker));
  t.replace(u'\n', QLatin1String(kLineBreakMarker));
  return t;
}

// The way back cannot tell what kind of break stood there: a lone LF joined by JoinLines returns
// as CR LF, and a marker typed as plain text becomes a break too.
QString SplitLines(const QString &text) {
  QString t = text;
  t.replace(QLatin1String(kLineBreakMarker), QLatin1String("\r\n"));
  return t;
}

} // namespace ini

// ---------------------------------------------------------------------------------------------
// IniDocument

namespace {

bool SameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString &s) {
  return s.contains(u'\r') || s.contains(u'\n');
}

} // namespace

// Fills in kind, name and value but leaves raw alone, so a line can be written back as it was
// read. The caller carries inSection from line to line; key=value lines before the first header
// stay Other and are kept but not found by lookups.
void IniDocument::Classify(Line &line, bool &inSection) {
  const QString &row = line.raw;
  const QString t = row.trimmed();
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    line.kind = Kind::Section;
    // A header without "]" takes the rest of the line as its name, and text after the "]" is
    // ignored: "[ Main ] x" is the section "Main".
    line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    // The bracket is tested before "=", so "[a=b" is a header and not a key, which is why SetValue
    // refuses keys that start with "[".
    inSection = true;
  } else if (inSection && row.indexOf(u'=') > 0 && !row.left(row.indexOf(u'=')).trimmed().isEmpty()) {
    // Only the first "=" splits: "a = b=c" gives the key "a" with the value "b=c". A line with
    // nothing but blanks before it stays Other.
    const qsizetype eq = row.indexOf(u'=');
    line.kind = Kind::Key;
    line.name = row.left(eq).trimmed();
    line.value = row.mid(eq + 1).trimmed();
  }
}

// Lines made here carry neither original bytes nor line ends, so Bytes encodes them from raw and
// ends them with CR LF.
IniDocument IniDocument::Parse(const QString &text) {
  IniDocument doc;
  bool inSection = false;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
      ++end;
    Line line;
    line.raw = text.mid(start, end - start);
    Classify(line, inSection);
    doc.lines_.append(line);
    // Steps onto the LF of a CR LF pair, so that the pair counts as one break and no empty line
    // appears between the two.
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
      ++end;
    start = end + 1;
  }
  return doc;
}

IniDocument IniDocument::ParseBytes(const QByteArray &bytes) {
  IniDocument doc;
  bool inSection = false;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
      ++end;
    qsizetype next = end;
    // Takes two bytes for CR LF and one for a lone CR or LF. For "a\r\nb" end is 1 and next is 3;
    // at the end of the data next stays equal to end and the stored line end is empty.
    if (next < bytes.size())
      next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
    Line line;
    line.bytes = bytes.mid(start, end - start);
    line.end = bytes.mid(end, next - end);
    line.keepBytes = true;
    // The decoded text serves lookups only while keepBytes is set; Bytes then writes the original
    // bytes, so a character that does not survive decoding is not damaged.
    line.raw = FromCp1250(line.bytes);
    Classify(line, inSection);
    doc.lines_.append(line);
    start = next;
  }
  return doc;
}

QByteArray IniDocument::Bytes() const {
  QByteArray out;
  for (const Line &l : lines_) {
    if (l.keepBytes) {
      out += l.bytes;
      // A last line read without a line end gets one here, so a key inserted after it starts on
      // its own line. The output can thus differ from the file even when nothing was edited, which
      // Update allows for.
      out += l.end.isEmpty() ? QByteArray("\r\n") : l.end;
    } else {
      out += ToCp1250(l.raw);
      out += l.end.isEmpty() ? QByteArray("\r\n") : l.end;
    }
  }
  return out;
}

// Original line ends are not shown here, so two documents that differ only in them compare equal
// through operator==.
QString IniDocument::Text() const {
  QString out;
  for (const Line &l : lines_) {
    out += l.raw;
    out += QLatin1String("\r\n");
  }
  return out;
}

int IniDocument::SectionEnd(int headerIndex) const {
  int i = headerIndex + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section)
    ++i;
  return i;
}

// The indices point into lines_ and are stale once a line is inserted or removed before them. A
// header followed directly by another header gives an empty range, not nullopt. A later section of
// the same name is not looked at.
std::optional<std::pair<int, int>> IniDocument::SectionRange(const QString &section) const {
  const QString s = section.trimmed();
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && SameName(lines_[i].name, s))
      return std::make_pair(i + 1, SectionEnd(i));
  return std::nullopt;
}

std::optional<QString> IniDocument::Value(const QString &section, const QString &key) const {
  const auto range = SectionRange(section);
  if (!range)
    return std::nullopt;
  const QString k = key.trimmed();
  // The first of several equal keys wins, the same one that SetValue changes and Values reports.
  for (int i = range->first; i < range->second; ++i)
    if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, k))
      return lines_[i].value;
  return std::nullopt;
}

bool IniDocument::SectionExists(const QString &section) const {
  return SectionRange(section).has_value();
}

QStringList IniDocument::Sections() const {
  QStringList out;
  // Repeated headers are listed once, in the spelling of the first.
  for (const Line &l : lines_)
    if (l.kind == Kind::Section && !out.contains(l.name, Qt::CaseInsensitive))
      out.append(l.name);
  return out;
}

QStringList IniDocument::Keys(const QString &section) const {
  QStringList out;
  if (const auto range = SectionRange(section))
    for (int i = range->first; i < range->second; ++i)
      if (lines_[i].kind == Kind::Key && !out.contains(lines_[i].name, Qt::CaseInsensitive))
        out.append(lines_[i].name);
  return out;
}

QList<QPair<QString, QString>> IniDocument::Values(const QString &section) const {
  QList<QPair<QString, QString>> out;
  QStringList seen;
  if (const auto range = SectionRange(section))
    for (int i = range->first; i < range->second; ++i)
      if (lines_[i].kind == Kind::Key && !seen.contains(lines_[i].name, Qt::CaseInsensitive)) {
        seen.append(lines_[i].name);
        out.append({lines_[i].name, lines_[i].value});
      }
  return out;
}

void IniDocument::SetValue(const QString &section, const QString &key, const QString &value) {
  const QString s = section.trimmed();
  const QString k = key.trimmed();
  // Names are checked after trimming and before anything is changed, so a refused call leaves the
  // document as it was.
  if (s.isEmpty() || s.contains(u']') || HasLineBreak(s))
    throw Error(QStringLiteral("Nieprawidłowa nazwa sekcji ustawień: %1").arg(section));
  if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || HasLineBreak(k))
    throw Error(QStringLiteral("Nieprawidłowa nazwa klucza ustawień: %1").arg(key));
  const QString v = ini::JoinLines(value);

  // A missing section is appended at the end of the document. The range is then empty and lies
  // past its header, so the search below finds nothing and the key is inserted there.
  auto range = SectionRange(s);
  if (!range) {
    Line header;
    header.kind = Kind::Section;
    header.name = s;
    header.raw = QLatin1Char('[') + s + QLatin1Char(']');
    lines_.append(header);
    range = std::make_pair(int(lines_.size()), int(lines_.size()));
  }
  for (int i = range->first; i < range->second; ++i) {
    Line &l = lines_[i];
    if (l.kind == Kind::Key && SameName(l.name, k)) {
      // An equal value leaves the line untouched, with its own spacing and bytes, so Update can
      // see that there is nothing to write.
      if (l.value != v) {
        l.value = v;
        // The key keeps the spelling it has in the file, but blanks around "=" go: "Color = 1" set
        // to 2 under the name "COLOR" becomes "Color=2".
        l.raw = l.name + QLatin1Char('=') + v;
        // Without this Bytes would go on writing the old bytes. The line end read from the file
        // stays in use.
        l.keepBytes = false;
      }
      return;
    }
  }
  // A new key goes after the section's last non-blank line, so blank separators stay in front of
  // the next section.
  int at = range->second;
  // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, at moves
  // from 4 to 3. It stops at range->first, so a section of blank lines gets the key right under
  // its header.
  while (at > range->first && lines_[at - 1].kind == Kind::Other && lines_[at - 1].raw.trimmed().isEmpty())
    --at;
  Line line;
  line.kind = Kind::Key;
  line.name = k;
  line.value = v;
  line.raw = k + QLatin1Char('=') + v;
  lines_.insert(at, line);
}

void IniDocument::DeleteKey(const QString &section, const QString &key) {
  const auto range = SectionRange(section);
  if (!range)
    return;
  const QString k = key.trimmed();
  // Goes backwards so that a removal does not shift the lines still to be visited. Every repeat of
  // the key goes, otherwise a second one would come to light as the new value.
  for (int i = range->second - 1; i >= range->first; --i)
    if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, k))
      lines_.removeAt(i);
}

void IniDocument::EraseSection(const QString &section) {
  // Removes the header along with its lines: for a header at 2 and the range 3 to 6 it takes four
  // lines from index 2. The loop goes on until no section of that name is left, and each pass
  // removes one header.
  while (const auto range = SectionRange(section))
    lines_.remove(range->first - 1, range->second - range->first + 1);
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

// The path in the letter case found on disk; the parts that do not exist as given.
QString NoCase(const QString &path) {
  if (path.isEmpty())
    return path;
  // A failed lookup falls back to the path as given, so readers do not raise an Error from here
  // and the later open decides what happens.
  try {
    return ResolvePathNoCase(QDir::cleanPath(path));
  } catch (const Error &) {
    return path;
  }
}

[[noreturn]] void ThrowWriteError(const QString &path, const QString &detail) {
  throw Error(QStringLiteral("Błąd zapisu pliku ustawień %1").arg(QDir::toNativeSeparators(path)), detail);
}

// A refusal of the system: without room on the disk "Brak miejsca na dysku: <file>".
[[noreturn]] void ThrowWriteErrno(const QString &path, int err) {
  ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ustawień %1").arg(QDir::toNativeSeparators(path)), path,
                    err);
}

// Reads the whole file. Returns false when it does not exist; other failures set err.
bool ReadWhole(const QString &path, QByteArray &out, int &err) {
  // Callers must look at err as well as the result: a file that exists but cannot be opened
  // returns true with err set, and after a failed read out may hold only the first part of the
  // content.
  err = 0;
  out.clear();
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A path that runs through something which is not a folder counts as a missing file too.
    if (errno == ENOENT || errno == ENOTDIR)
      return false;
    err = errno;
    return true;
  }
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      err = errno;
      break;
    }
    if (n == 0)
      break;
    out.append(buf, n);
  }
  ::close(fd);
  return true;
}

// An advisory exclusive lock on the settings file's own lock file (".<name>.lock" beside it, in
// lower case so every copy takes the same one whatever spelling it was given). flock belongs to the
// open file description, so the lock is released when the descriptor closes, also when the process
// dies, and it needs only read access: a lock file another user created still serves.
class WriteLock {
public:
  WriteLock(const QString &folder, const QString &fileName, bool ownerOnly) {
    const QString lockPath = folder + u'/' + u'.' + fileName.toLower() + QLatin1String(".lock");
    const QByteArray name = QFile::encodeName(lockPath);
    // The mode counts only when the lock file is created, and the umask narrows it further.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd_ < 0 && errno == EACCES)
      fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      ThrowWriteErrno(folder + u'/' + fileName, errno);
    // Waits here until the other writer is done; a signal only restarts the wait.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR)
        continue;
      // A file system without locks: write as the earlier versions did, unlocked.
      if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP || errno == EBADF)
        return;
      // Saved first because close may change errno. The descriptor is closed by hand because a
      // destructor does not run for an object whose constructor throws.
      const int err = errno;
      ::close(fd_);
      ThrowWriteErrno(folder + u'/' + fileName, err);
    }
    // Stays false on the unlocked return above, which tells UpdateBytes to leave other writers'
    // temporary files alone.
    held_ = true;
  }
  ~WriteLock() { ::close(fd_); }
  // Whether this writer is the only one now.
  bool held() const { return held_; }
  // A copy would close the same descriptor twice and drop the lock early.
  WriteLock(const WriteLock &) = delete;
  WriteLock &operator=(const WriteLock &) = delete;

private:
  int fd_ = -1;
  bool held_ = false;
};

// Temporary files of writers killed before their rename (".<name>.<pid>.<random>.tmp"); called
// under the lock, when no other writer of the file is at work.
void RemoveLeftTemporaries(const QString &folder, const QString &fileName) {
  // Must match the names ReplaceFile builds, with eight lower-case hex digits:
  // ".program.ini.4711.0a1b2c3d.tmp" yields "program.ini". A failed unlink is ignored, since it
  // only leaves the file for a later writer.
  static const QRegularExpression left(QStringLiteral("^\\.(.+)\\.[0-9]+\\.[0-9a-f]{8}\\.tmp$"));
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &n : names) {
    const auto m = left.match(n);
    if (m.hasMatch() && SameName(m.captured(1), fileName))
      ::unlink(QFile::encodeName(folder + u'/' + n).constData());
  }
}

void WriteAll(int fd, const QByteArray &data, const QString &path) {
  qsizetype done = 0;
  while (done < data.size()) {
    // write may take only part of the data, so it goes on from what was accepted. Empty data
    // writes nothing, which is how a cleared file comes out.
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ThrowWriteErrno(path, errno);
    }
    done += n;
  }
}

// Writes the new content beside the target and renames it over the target: a reader sees the old
// file or the new one, never half of one.
void ReplaceFile(const QString &target, const QByteArray &data, bool ownerOnly, const struct stat *old) {
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  QString tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    tmp = QStringLiteral("%1/.%2.%3.%4.tmp")
              .arg(folder, info.fileName())
              .arg(::getpid())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                ownerOnly ? 0600 : 0666);
    // O_EXCL refuses a name already in use; only that case is tried again with a new random
    // number, up to 22 tries in all. Any other error ends the loop at once.
    if (fd < 0 && (errno != EEXIST || attempt > 20))
      ThrowWriteErrno(target, errno);
  }
  // From here on a temporary file exists, so every failure must pass through the catch block,
  // which removes it before the error goes on.
  try {
    // The replacement keeps the old file's permissions; a private file is always the owner's alone.
    if (ownerOnly)
      ::fchmod(fd, 0600);
    else if (old)
      ::fchmod(fd, old->st_mode & 07777);
    WriteAll(fd, data, target);
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file. EINVAL means the file does not support syncing and is passed over.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
      ThrowWriteErrno(target, errno);
    // Some file systems, network ones above all, report a failed write only on close, so the
    // result is checked before the old file is given up. Setting fd to -1 keeps the catch block
    // from closing it again.
    if (::close(fd) != 0) {
      fd = -1;
      ThrowWriteErrno(target, errno);
    }
    fd = -1;
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
      ThrowWriteErrno(target, errno);
  } catch (...) {
    if (fd >= 0)
      ::close(fd);
    ::unlink(QFile::encodeName(tmp).constData());
    throw;
  }
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::Exists() const {
  return QFileInfo::exists(NoCase(path_));
}

IniDocument IniFile::Read() const {
  QByteArray bytes;
  int err = 0;
  // A read that broke off midway also gives an empty document, so half a file is not taken for the
  // whole.
  if (!ReadWhole(NoCase(path_), bytes, err) || err != 0)
    return {};
  return IniDocument::ParseBytes(bytes);
}

// The default stands in only for a missing key; "key=" gives an empty text.
QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
  return Read().Value(section, key).value_or(def);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const {
  const auto v = Read().Value(section, key);
  if (!v)
    return def;
  // A stored text that is no number, such as "12a", gives the default as well.
  return ini::ParseInteger(*v).value_or(def);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const {
  // Any number other than 0 is true, so "-1" and "0x10" are too; a word such as "true" is no
  // number and gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QDate IniFile::ReadDate(const QString &section, const QString &key, const QDate &def) const {
  // An empty stored value is still a stored value: it goes to ToDate and is not replaced by the
  // default.
  return ini::ToDate(ReadString(section, key, ini::DateText(def)));
}

double IniFile::ReadFloat(const QString &section, const QString &key, double def) const {
  const auto v = Read().Value(section, key);
  if (!v)
    return def;
  return ini::ParseFloat(*v).value_or(def);
}

QStringList IniFile::ReadSections() const {
  return Read().Sections();
}
QStringList IniFile::ReadSection(const QString &section) const {
  return Read().Keys(section);
}
QList<QPair<QString, QString>> IniFile::ReadSectionValues(const QString &section) const {
  return Read().Values(section);
}
bool IniFile::SectionExists(const QString &section) const {
  return Read().SectionExists(section);
}
bool IniFile::ValueExists(const QString &section, const QString &key) const {
  return Read().ValueExists(section, key);
}

void IniFile::Update(const std::function<void(IniDocument &)> &edit) {
  UpdateBytes([&](const QByteArray &bytes) -> std::optional<QByteArray> {
    const IniDocument before = IniDocument::ParseBytes(bytes);
    IniDocument doc = before;
    edit(doc);
    QByteArray out = doc.Bytes();
    // Compared with the bytes of the unedited document, not with those from disk: a file whose
    // last line has no line end would otherwise look changed and be rewritten.
    if (out == before.Bytes())
      return std::nullopt;
    return out;
  });
}

void IniFile::UpdateBytes(const std::function<std::optional<QByteArray>(const QByteArray &)> &edit) {
  if (path_.isEmpty())
    ThrowWriteError(path_, QStringLiteral("Brak nazwy pliku"));
  const QFileInfo given(path_);
  // A missing folder is an error and is not created.
  const QString folder = NoCase(given.absolutePath());
  if (!QFileInfo(folder).isDir())
    ThrowWriteError(path_, QStringLiteral("Brak katalogu %1").arg(QDir::toNativeSeparators(folder)));
  // Taken before the target is resolved and read: two writers starting from the same content would
  // otherwise lose the first one's key. It is held until the method ends, also when it throws.
  WriteLock lock(folder, given.fileName(), private_);

  QString target = NoCase(folder + u'/' + given.fileName());
  // A settings file kept elsewhere through a link stays a link: its target is replaced.
  const QFileInfo targetInfo(target);
  // exists follows the link, so a link to a missing file is left out; canonicalFilePath would be
  // empty for it.
  if (targetInfo.isSymLink() && targetInfo.exists())
    target = targetInfo.canonicalFilePath();

  QByteArray bytes;
  int err = 0;
  const bool exists = ReadWhole(target, bytes, err);
  // Must stop here: going on with missing content would replace the file with just the new key.
  if (err != 0)
    ThrowWriteErrno(target, err);
  struct stat st {};
  if (exists) {
    if (::stat(QFile::encodeName(target).constData(), &st) != 0)
      ThrowWriteErrno(target, errno);
    // The file's read-only mark is respected even though the replacement would not need it (also
    // by the superuser, for whom a file without any write permission is still marked read-only).
    if ((st.st_mode & 0222) == 0)
      ThrowWriteErrno(target, EACCES);
    // The mode bits show only whether anybody may write; this asks for the current user. The
    // rename itself needs rights on the folder alone and would not notice.
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
      ThrowWriteErrno(target, errno);
  }

  // Without the lock another writer may be using such a file right now.
  if (lock.held())
    RemoveLeftTemporaries(folder, QFileInfo(target).fileName());

  // Runs under the lock, so an edit that writes the same settings file through another call would
  // wait for itself without end. If it throws, nothing has been replaced yet.
  const std::optional<QByteArray> out = edit(bytes);
  if (!out)
    return;
  // A null old status tells ReplaceFile that there are no permissions to carry over.
  ReplaceFile(target, *out, private_, exists ? &st : nullptr);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  Update([&](IniDocument &d) { d.SetValue(section, key, value); });
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value) {
  // Always decimal, so a value stored as "0x1F" and written back becomes "31".
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteDate(const QString &section, const QString &key, const QDate &value) {
  WriteString(section, key, ini::DateText(value));
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value) {
  WriteString(section, key, ini::FloatText(value));
}

void IniFile::DeleteKey(const QString &section, const QString &key) {
  // A missing key or section leaves the document unchanged, and the file is not rewritten.
  Update([&](IniDocument &d) { d.DeleteKey(section, key); });
}

void IniFile::EraseSection(const QString &section) {
  Update([&](IniDocument &d) { d.EraseSection(section); });
}

void IniFile::Clear() {
  // A file that is missing or already empty gives equal bytes before and after, so it is not
  // created or replaced.
  Update([](IniDocument &d) { d.Clear(); });
}

} // namespace dz
