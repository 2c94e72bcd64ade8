#include "foundation/update_package.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/error.h"
#include "platform/signatures.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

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
  const std::vector<ZipEntry> entries = ReadZipEntries(package, kMaxPackageContent);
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
  const std::vector<ZipEntry> entries = ReadZipEntries(package, kMaxPackageContent);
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

void ReplaceFilesFrom(const QString &staging, const QString &folder, const QStringList &names) {
  struct Step {
    QString source;
    QString target;
    QString old;
    bool moved = false;  // the file that was there is now "<name>.old"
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
      if (it->placed)
        QFile::remove(it->target);
      if (it->moved)
        QFile::rename(it->old, it->target);
    }
  };
  try {
    for (Step &s : steps) {
      if (QFileInfo::exists(s.old) && !QFile::remove(s.old))
        throw Error(QStringLiteral("Nie można usunąć pliku %1").arg(QDir::toNativeSeparators(s.old)));
      if (QFileInfo::exists(s.target)) {
        if (!QFile::rename(s.target, s.old))
          throw Error(
              QStringLiteral("Nie można zmienić nazwy pliku %1").arg(QDir::toNativeSeparators(s.target)));
        s.moved = true;
      }
      if (!QFile::rename(s.source, s.target))
        throw Error(QStringLiteral("Nie można zapisać pliku %1").arg(QDir::toNativeSeparators(s.target)));
      s.placed = true;
    }
  } catch (...) {
    rollBack();
    throw;
  }
}

} // namespace dz
