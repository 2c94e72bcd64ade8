#include "foundation/update_package.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/error.h"
#include "platform/signatures.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef DZ_UPDATE_PUBLIC_KEY
#define DZ_UPDATE_PUBLIC_KEY ""
#endif

namespace dz {

namespace {

// Version files are a few lines; a longer answer is read from its end only.
constexpr qint64 kMaxLineFile = 1 << 20;
// Bounds of what is checked and unpacked: the program's files are far smaller.
constexpr qint64 kMaxSignedFile = qint64(512) << 20;
constexpr int64_t kMaxPackageContent = int64_t(1) << 30;

std::vector<QByteArray> &TestKeys() {
  static std::vector<QByteArray> keys;
  return keys;
}

QByteArray BuiltInKey() {
  const QByteArray hex = QByteArray(DZ_UPDATE_PUBLIC_KEY).trimmed();
  const QByteArray key = QByteArray::fromHex(hex);
  return hex.size() == 64 && key.size() == 32 ? key : QByteArray();
}

QString Decode(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return utf8.hasError() ? FromCp1250(bytes) : text;
}

bool AllDigits(const QString &text) {
  if (text.isEmpty())
    return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}

// The number of the digits at text[from, from + n), or -1.
int Number(const QString &text, qsizetype from, int n) {
  if (from < 0 || from + n > text.size())
    return -1;
  const QString part = text.mid(from, n);
  return AllDigits(part) ? part.toInt() : -1;
}

QDateTime MakeDateTime(int y, int m, int d, int h, int mi, int s) {
  const QDate date(y, m, d);
  const QTime time(h, mi, s);
  if (y < 0 || m < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || !date.isValid() || !time.isValid())
    return {};
  return QDateTime(date, time);
}

} // namespace

// ------------------------------------------------------------------------------ version lines

QString LastLineOfFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  if (f.size() > kMaxLineFile)
    f.seek(f.size() - kMaxLineFile);
  QByteArray bytes = f.read(kMaxLineFile);
  while (bytes.endsWith('\n') || bytes.endsWith('\r'))
    bytes.chop(1);
  const qsizetype nl = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
  return Decode(bytes.mid(nl + 1));
}

QString VersionKey(const QString &versionText) {
  QString digits = DigitsOnly(versionText.mid(5, 3));
  return versionText.left(5) + PadLeftZeros(digits, 3);
}

std::optional<VersionLine> ParseVersionLine(const QString &line) {
  const qsizetype data = line.indexOf(QLatin1String("(data"));
  if (data < 2)
    return std::nullopt;
  VersionLine v;
  v.text = line.left(data - 1).trimmed();
  // "4.01." and a build number of one to three digits.
  const QString head = v.text.left(5);
  if (head.size() != 5 || !head[0].isDigit() || head[1] != QLatin1Char('.') || !head[2].isDigit() ||
      !head[3].isDigit() || head[4] != QLatin1Char('.') || DigitsOnly(v.text.mid(5, 3)).isEmpty())
    return std::nullopt;
  v.key = VersionKey(v.text);
  const qsizetype z = v.text.indexOf(QLatin1String("z dnia"));
  const qsizetype g = v.text.indexOf(QLatin1String("godz."));
  if (z < 0 || g < 0)
    return std::nullopt;
  v.when = MakeDateTime(Number(v.text, z + 13, 4), Number(v.text, z + 10, 2), Number(v.text, z + 7, 2),
                        Number(v.text, g + 5, 2), Number(v.text, g + 8, 2), Number(v.text, g + 11, 2));
  if (!v.when.isValid())
    return std::nullopt;
  return v;
}

std::optional<QDateTime> ParseHelpLine(const QString &line) {
  if (!line.startsWith(QLatin1String("z dnia")))
    return std::nullopt;
  const QDateTime when = MakeDateTime(Number(line, 13, 4), Number(line, 10, 2), Number(line, 7, 2),
                                      Number(line, 23, 2), Number(line, 26, 2), 0);
  if (!when.isValid())
    return std::nullopt;
  return when;
}

// ------------------------------------------------------------------------------ signatures

QString SignatureFileOf(const QString &file) {
  return file + QStringLiteral(".sig");
}

bool UpdateKeyBuiltIn() {
  return !BuiltInKey().isEmpty();
}

#ifdef DZ_UPDATE_TEST_KEYS
void TrustUpdateKeyForTests(const QByteArray &publicKey) {
  if (publicKey.isEmpty())
    TestKeys().clear();
  else
    TestKeys().push_back(publicKey);
}
#endif

QString SignatureProblem(const QString &file) {
  const QString head = QStringLiteral("Plik ") + QDir::toNativeSeparators(QFileInfo(file).fileName()) +
                       QStringLiteral(" nie ma ważnego podpisu producenta programu");
  std::vector<QByteArray> keys = TestKeys();
  if (const QByteArray key = BuiltInKey(); !key.isEmpty())
    keys.insert(keys.begin(), key);
  if (keys.empty())
    return head + QStringLiteral(" (program nie ma klucza producenta).");
  QFile sig(SignatureFileOf(file));
  if (!sig.open(QIODevice::ReadOnly))
    return head + QStringLiteral(" (brak pliku podpisu).");
  const QByteArray signature = sig.read(65);
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return head + QStringLiteral(" (") + f.errorString() + QStringLiteral(").");
  if (f.size() > kMaxSignedFile)
    return head + QStringLiteral(" (plik jest zbyt duży).");
  const QByteArray message = f.readAll();
  if (message.size() != f.size())
    return head + QStringLiteral(" (błąd odczytu).");
  for (const QByteArray &key : keys)
    if (VerifyEd25519(key, message, signature))
      return {};
  return head + QLatin1Char('.');
}

// ------------------------------------------------------------------------------ the package

PackageManifest ReadPackageManifest(const QString &package) {
  // Only the manifest's data is read; the program's files are not unpacked for it.
  const std::vector<ZipEntry> entries = ReadZipDirectory(
      package, kMaxPackageContent, [](const QString &name) { return name == kPackageManifestName; });
  for (const ZipEntry &e : entries) {
    if (e.name != kPackageManifestName)
      continue;
    if (!e.regular || e.data.size() > 4096)
      break;
    PackageManifest m;
    for (const QString &raw : Decode(e.data).split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq <= 0)
        continue;
      const QString key = line.left(eq).trimmed();
      const QString value = line.mid(eq + 1).trimmed();
      if (key.compare(QLatin1String("Program"), Qt::CaseInsensitive) == 0)
        m.program = value;
      else if (key.compare(QLatin1String("Wersja"), Qt::CaseInsensitive) == 0)
        m.version = value;
    }
    // The version must be a whole version text: its key gives it back unchanged.
    if (m.program.isEmpty() || m.version.size() != 8 || VersionKey(m.version) != m.version ||
        !AllDigits(m.version.mid(5)) || !m.version[0].isDigit())
      throw Error(QStringLiteral("Niepoprawny opis pakietu aktualizacji (%1)").arg(kPackageManifestName));
    return m;
  }
  throw Error(QStringLiteral("Pakiet aktualizacji nie zawiera opisu (%1)").arg(kPackageManifestName));
}

QStringList UnpackPackage(const QString &package, const QString &staging) {
  const std::vector<ZipEntry> entries =
      ReadZipDirectory(package, kMaxPackageContent, [](const QString &) { return true; });
  QStringList names;
  QSet<QString> seen;
  for (const ZipEntry &e : entries) {
    if (e.name == kPackageManifestName)
      continue;
    if (!e.regular || !PlainName(e.name) || e.name.endsWith(QLatin1String(".old")))
      throw Error(QStringLiteral("Niedozwolony element pakietu aktualizacji: %1").arg(e.name));
    if (seen.contains(e.name.toLower()))
      throw Error(QStringLiteral("Powtórzony plik w pakiecie aktualizacji: %1").arg(e.name));
    seen.insert(e.name.toLower());
    names << e.name;
  }
  if (names.isEmpty())
    throw Error(QStringLiteral("Pakiet aktualizacji nie zawiera plików programu"));
  QStringList written;
  try {
    for (const ZipEntry &e : entries) {
      if (e.name == kPackageManifestName)
        continue;
      const QString path = JoinPath(staging, e.name);
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Error(QStringLiteral("Błąd zapisu pliku: %1 (%2)").arg(path, out.errorString()));
      written << path;
      if (out.write(e.data) != e.data.size() || !out.flush())
        throw Error(QStringLiteral("Błąd zapisu pliku: %1 (%2)").arg(path, out.errorString()));
      out.close();
      // The owner reads and writes every file; the execute bits come from the package.
      QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
      const unsigned mode = e.permissions;
      if (mode & 0100)
        p |= QFile::ExeOwner | QFile::ExeUser;
      if (mode & 0040)
        p |= QFile::ReadGroup;
      if (mode & 0010)
        p |= QFile::ExeGroup;
      if (mode & 0004)
        p |= QFile::ReadOther;
      if (mode & 0001)
        p |= QFile::ExeOther;
      out.setPermissions(p);
    }
  } catch (...) {
    for (const QString &path : written)
      QFile::remove(path);
    throw;
  }
  return names;
}

namespace {

QByteArray Native(const QString &path) {
  return QFile::encodeName(path);
}

bool Exists(const QString &path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0;
}

bool Rename(const QString &from, const QString &to) {
  return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

bool Remove(const QString &path) {
  return ::unlink(Native(path).constData()) == 0 || errno == ENOENT;
}

void SyncPath(const QString &path, bool folder) {
  const int fd = ::open(Native(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The old file keeps its place while "<name>.old" becomes a second name of it; where the file
// system has no links, a copy.
bool KeepAsOld(const QString &target, const QString &old) {
  if (::link(Native(target).constData(), Native(old).constData()) == 0)
    return true;
  return QFile::copy(target, old);
}

// The journal of an installation, inside its staging folder.
const QString kStagedFiles = QStringLiteral("nowe");
const QString kJournalList = QStringLiteral("lista");
const QString kJournalDone = QStringLiteral("gotowe");

struct JournalLine {
  bool existed = false; // the folder had the file before
  QString staged;       // its name in "nowe"
  QString target;       // its name in the folder
};

// "1/<staged name>/<name in the folder>" a line; plain names hold no "/".
QByteArray JournalText(const std::vector<JournalLine> &lines) {
  QByteArray out;
  for (const JournalLine &l : lines)
    out += (l.existed ? "1/" : "0/") + l.staged.toUtf8() + '/' + l.target.toUtf8() + '\n';
  return out;
}

std::vector<JournalLine> ReadJournal(const QString &file) {
  std::vector<JournalLine> lines;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return lines;
  for (const QByteArray &raw : f.readAll().split('\n')) {
    const QList<QByteArray> parts = raw.split('/');
    if (parts.size() != 3 || (parts[0] != "0" && parts[0] != "1"))
      continue;
    JournalLine l{parts[0] == "1", QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])};
    if (PlainName(l.staged) && PlainName(l.target))
      lines.push_back(l);
  }
  return lines;
}

bool WriteSynced(const QString &file, const QByteArray &bytes) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
    return false;
  ::fsync(f.handle());
  return true;
}

// The list goes first: a removal cut off must not leave a list without its mark.
void RemoveStaging(const QString &path) {
  Remove(JoinPath(path, kJournalList));
  QDir(path).removeRecursively();
}

// A staging folder of this process: made beside the program's files and locked, so a start of the
// program meanwhile leaves it alone; removed with its contents at the end.
class Staging {
public:
  explicit Staging(const QString &folder) {
    for (int i = 0; i < 100 && path_.isEmpty(); ++i) {
      const QString p = JoinPath(folder, kUpdateStagingPrefix +
                                             QString::number(QRandomGenerator::global()->generate(), 36));
      if (::mkdir(Native(p).constData(), 0700) == 0)
        path_ = p;
    }
    if (path_.isEmpty())
      throw Error(QStringLiteral("Nie można utworzyć folderu roboczego aktualizacji w folderze %1")
                      .arg(QDir::toNativeSeparators(folder)));
    fd_ = ::open(Native(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
    QDir().mkdir(JoinPath(path_, kStagedFiles));
  }
  ~Staging() {
    RemoveStaging(path_);
    if (fd_ >= 0)
      ::close(fd_);
  }
  Staging(const Staging &) = delete;
  Staging &operator=(const Staging &) = delete;
  const QString &path() const { return path_; }

private:
  QString path_;
  int fd_ = -1;
};

// Undoes the replacing of a journal without its mark. Every step is a rename or a removal, so this
// may itself be cut off and run again.
bool RollBackJournal(const QString &folder, const QString &staging, const std::vector<JournalLine> &lines) {
  bool ok = true;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (Exists(JoinPath(JoinPath(staging, kStagedFiles), it->staged)))
      continue; // never placed: the folder still has what it had
    const QString target = JoinPath(folder, it->target);
    const QString old = target + QStringLiteral(".old");
    if (it->existed) {
      if (Exists(old))
        ok = Rename(old, target) && ok;
    } else {
      ok = Remove(target) && ok;
    }
  }
  SyncPath(folder, true);
  return ok;
}

} // namespace

void ReplaceFilesFrom(const QString &staging, const QString &folder, const QStringList &names) {
  struct Step {
    QString source;
    QString target;
    QString old;
    bool kept = false;   // the file that was there has the second name "<name>.old" too
    bool placed = false; // the new file is in place
  };
  std::vector<Step> steps;
  for (const QString &name : names) {
    // An existing file of the name in another letter case is the one replaced.
    const std::optional<QString> existing = FindPathNoCase(folder, name);
    Step s;
    s.source = JoinPath(staging, name);
    s.target = existing ? *existing : JoinPath(folder, name);
    s.old = s.target + QStringLiteral(".old");
    steps.push_back(s);
  }
  auto rollBack = [&] {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      if (it->placed && it->kept)
        Rename(it->old, it->target);
      else if (it->placed)
        Remove(it->target);
      else if (it->kept)
        Remove(it->old);
    }
  };
  try {
    for (Step &s : steps) {
      if (Exists(s.old) && !Remove(s.old))
        throw Error(QStringLiteral("Nie można usunąć pliku %1").arg(QDir::toNativeSeparators(s.old)));
      if (Exists(s.target)) {
        if (!KeepAsOld(s.target, s.old))
          throw Error(QStringLiteral("Nie można zachować pliku %1").arg(QDir::toNativeSeparators(s.target)));
        s.kept = true;
      }
      // One rename puts the new file over the old one: the name is never without a file.
      if (!Rename(s.source, s.target))
        throw Error(QStringLiteral("Nie można zapisać pliku %1").arg(QDir::toNativeSeparators(s.target)));
      s.placed = true;
    }
  } catch (...) {
    rollBack();
    throw;
  }
}

QStringList InstallPackageFiles(const QString &package, const QString &folder) {
  FinishInterruptedUpdate(folder);
  Staging staging(folder);
  const QString fresh = JoinPath(staging.path(), kStagedFiles);
  const QStringList names = UnpackPackage(package, fresh);
  std::vector<JournalLine> lines;
  for (const QString &name : names) {
    const std::optional<QString> existing = FindPathNoCase(folder, name);
    lines.push_back({existing.has_value(), name, existing ? QFileInfo(*existing).fileName() : name});
  }
  // The list lies in place before the first file is replaced: from then on a kill is undone.
  SyncPath(fresh, true);
  const QString list = JoinPath(staging.path(), kJournalList);
  if (!WriteSynced(list + QStringLiteral(".tmp"), JournalText(lines)) ||
      !Rename(list + QStringLiteral(".tmp"), list))
    throw Error(QStringLiteral("Błąd zapisu pliku: %1").arg(QDir::toNativeSeparators(list)));
  SyncPath(staging.path(), true);
  ReplaceFilesFrom(fresh, folder, names);
  SyncPath(folder, true);
  // The commit point: from here on the installation stands.
  if (!WriteSynced(JoinPath(staging.path(), kJournalDone), QByteArray())) {
    RollBackJournal(folder, staging.path(), lines);
    throw Error(QStringLiteral("Błąd zapisu pliku: %1")
                    .arg(QDir::toNativeSeparators(JoinPath(staging.path(), kJournalDone))));
  }
  SyncPath(staging.path(), true);
  return names;
}

void FinishInterruptedUpdate(const QString &folder) {
  SettleAbandonedFolders(folder, kUpdateStagingPrefix, [&folder](const QString &staging) {
    const QString list = JoinPath(staging, kJournalList);
    bool ok = true;
    if (Exists(list) && !Exists(JoinPath(staging, kJournalDone)))
      ok = RollBackJournal(folder, staging, ReadJournal(list));
    // A journal that could not be undone stays for the next start.
    if (ok)
      RemoveStaging(staging);
  });
}

} // namespace dz
