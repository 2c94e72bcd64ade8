// The converter wizard's choices and checks of source folders.
#include "converter/source_folders.h"

#include "converter/dos_files.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/db_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace dz {

namespace {

// Supports the choice of source data by hand and by search. For a calling program it lists the DOS
// sources with their marker files, turns the ticked lines into conversion options, and suggests
// and checks a folder. For the search it supplies the file masks, the places to start from and the
// test that accepts or drops a folder. List positions are shared by DosProgramsFor,
// PreselectedDosProgram and OptionsFromTicks, so a change of order must be made in all three. File
// names are compared without regard to case, because DOS data may be spelt either way on disk.
const QString kContractors = QStringLiteral("Kontrahenci");

// Compares exactly, in capitals; another spelling of a known caller is unknown.
bool KnownCaller(const QString &caller) {
  return caller == QLatin1String("RIZUVODIZ") || caller == QLatin1String("ZTFAKTURY") ||
         caller == QLatin1String("DOZORE");
}

// The names of the plain files of a folder, in lower case.
QSet<QString> LowerFileNames(const QString &folder) {
  // Hidden files count, folders do not. Names that differ only in case fall together into one
  // entry.
  QSet<QString> names;
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString &e : entries)
    names.insert(e.toLower());
  return names;
}

// A marker is either a plain file name or one starting with "?", which stands here for a whole
// number and not for a single character.
bool HasMarker(const QString &folder, const QString &marker) {
  if (!QFileInfo(folder).isDir())
    return false;
  // The folder is read once, so the up to 300 names below are looked up in memory and not on disk.
  const QSet<QString> names = LowerFileNames(folder);
  if (marker.startsWith(QLatin1Char('?'))) {
    const QString rest = marker.mid(1).toLower();
    // "?_ko.rsf" is tried as "1_ko.rsf", "2_ko.rsf" and on to "300_ko.rsf"; the first hit is
    // enough.
    for (int n = 1; n <= 300; ++n)
      if (names.contains(QString::number(n) + rest))
        return true;
    return false;
  }
  if (names.contains(marker.toLower()))
    return true;
  // A folder of ours keeps its tables in its database: the marker is a table there.
  if (marker.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) && names.contains(Database::fileName())) {
    // A database that cannot be opened is treated as holding no marker, so the check ends in an
    // answer and not in an error.
    try {
      Database db(folder, false);
      return db.resolveTable(marker).has_value();
    } catch (const std::exception &) {
    }
  }
  return false;
}

// The version's family: the major number and the first digit after the point ("10.0" is 10 and 0).
std::pair<int, int> VersionFamily(const QString &version) {
  // The pair compares by number, major first: "10.0" gives {10, 0}, which is above the {9, 9} of
  // "9.9", although as text it would sort below. "5.83" gives {5, 8}, and "7" without a point
  // gives {7, 0}.
  const qsizetype point = version.indexOf(QLatin1Char('.'));
  // Six characters at most keep the number within int; a text that is no number becomes 0.
  const int major = version.left(point < 0 ? version.size() : point).trimmed().left(6).toInt();
  const QChar minor = point >= 0 && point + 1 < version.size() ? version.at(point + 1) : QChar(u'0');
  return {major, minor.isDigit() ? minor.digitValue() : 0};
}

// Two paths with the same device number lie on one file system. stat follows links, so a link
// answers for its target.
std::optional<dev_t> DeviceOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return std::nullopt;
  return st.st_dev;
}

// The separator is added before comparing, so "/data/ab" is not taken to lie within "/data/a".
bool IsWithin(const QString &path, const QString &folder) {
  return path == folder ||
         path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QList<DosProgram> DosProgramsFor(const QString &caller) {
  if (!KnownCaller(caller))
    return {};
  QStringList sales{kContractors};
  if (caller == QLatin1String("ZTFAKTURY"))
    sales << QStringLiteral("Asortymenty");
  // The two ledger entries share one source kind and differ in their marker, local or global
  // contractors.
  return {
      {QStringLiteral("Glimor Veririv dla DOS w.6.2"),
       kSourceTransfer,
       QStringLiteral("Evid.dbx"),
       {kContractors, QStringLiteral("Banki")}},
      {QStringLiteral("Glimor Sprzedaż/Faktury/Kasa dla DOS w.3.8x"), kSourceSales,
       QStringLiteral("Asort.rsf"), sales},
      {QStringLiteral("Glimor Księga dla DOS w.5.8x (kontrahenci LOKALNI)"),
       kSourceLedger,
       QStringLiteral("?_ko.rsf"),
       {kContractors}},
      {QStringLiteral("Glimor Księga dla DOS w.5.8x (kontrahenci GLOBALNI)"),
       kSourceLedger,
       QStringLiteral("Kontr.rsf"),
       {kContractors}},
      {QStringLiteral("Glimor Kasa dla DOS w.3.8x"),
       kSourceCash,
       QStringLiteral("Kasa.rsf"),
       {kContractors, QStringLiteral("Kasa")}},
  };
}

// Answers a position in the list of DosProgramsFor, or -1 for a caller whose list is empty.
int PreselectedDosProgram(const QString &caller) {
  if (caller == QLatin1String("RIZUVODIZ"))
    return 0;
  if (caller == QLatin1String("ZTFAKTURY"))
    return 1;
  if (caller == QLatin1String("DOZORE"))
    return 4;
  return -1;
}

// `index` is the program's position in the list and `ticks` follows its lines. Programs 2 and 3
// have one line and so fall to the default.
ConversionOptions OptionsFromTicks(int index, const QString &caller, const QList<bool> &ticks) {
  // A line beyond the given ticks counts as not ticked, so a short list is no error.
  auto tick = [&](int line) { return line < ticks.size() && ticks[line]; };
  ConversionOptions o;
  o.contractors = tick(0);
  switch (index) {
  case 0:
    o.banks = tick(1);
    break;
  case 1:
    // The caller is tested again, since this line is offered to one caller only and a stray tick
    // must not start the assortment.
    o.assortment = caller == QLatin1String("ZTFAKTURY") && tick(1);
    break;
  case 4:
    o.cash = tick(1);
    break;
  default:
    break;
  }
  return o;
}

// Steps one version back in a folder name ending in a point, two characters and "x". With version
// "6.2", "/opt/prog.62x" becomes "/opt/prog.61x"; with "7.0" the tens are borrowed and the ending
// is "69x".
QString SuggestedSourceFolder(const QString &root, const QString &version) {
  const qsizetype n = root.size();
  // The length is tested first, as the later reads index from the end. Only the first and third
  // characters of the version are used, so "10.0", with a point in third place, gives the root
  // back unchanged.
  if (n < 4 || root.at(n - 4) != QLatin1Char('.') ||
      (root.at(n - 1) != QLatin1Char('X') && root.at(n - 1) != QLatin1Char('x')) || version.size() < 3 ||
      !version.at(0).isDigit() || !version.at(2).isDigit())
    return root;
  const int a = version.at(0).digitValue();
  const int b = version.at(2).digitValue();
  QString out = root.left(n - 3);
  if (b > 0)
    out += QString::number(a) + QString::number(b - 1) + QLatin1Char('x');
  else
    out += QString::number(a - 1) + QStringLiteral("9x");
  return out;
}

// The first failing test decides the answer. The live folder is refused before the marker is
// looked for, since it may well hold a valid one.
SourceFolderCheck CheckSourceFolder(const QString &folder, const QString &marker, bool windows,
                                    const QString &liveRoot) {
  const QString f = QDir::fromNativeSeparators(folder);
  if (f.trimmed().isEmpty())
    return SourceFolderCheck::NoData;
  // By the folders themselves: another spelling, a trailing separator or a link names the same.
  if (!liveRoot.trimmed().isEmpty() && SamePath(f, QDir::fromNativeSeparators(liveRoot)))
    return SourceFolderCheck::LiveDatabase;
  // DOS data lies in the chosen folder itself, Windows data in its BIN, found in any case; without
  // a BIN there is no data.
  QString looked = f;
  if (windows) {
    const std::optional<QString> bin = FindPathNoCase(f, QStringLiteral("BIN"));
    if (!bin)
      return SourceFolderCheck::NoData;
    looked = *bin;
  }
  if (!HasMarker(looked, marker))
    return SourceFolderCheck::NoData;
  // Reached only when the marker was found: data without, say, an IMAGES folder is reported as a
  // bad structure and not as no data.
  if (windows) {
    for (const char *sub : {"BIN", "DB", "IMAGES"}) {
      const std::optional<QString> found = FindPathNoCase(f, QString::fromLatin1(sub));
      if (!found || !QFileInfo(*found).isDir())
        return SourceFolderCheck::BadStructure;
    }
  }
  return SourceFolderCheck::Ok;
}

// Ok gives an empty text, which means there is nothing to show.
QString SourceFolderCheckText(SourceFolderCheck check) {
  switch (check) {
  case SourceFolderCheck::Ok:
    return {};
  case SourceFolderCheck::NoData:
    return QStringLiteral("Błąd. Wybrany katalog nie zawiera danych źródłowych");
  case SourceFolderCheck::BadStructure:
    return QStringLiteral("Błąd. Wybrany katalog ma nieprawidłową strukturę");
  case SourceFolderCheck::LiveDatabase:
    return QStringLiteral("Błąd. Wybrany katalog zawiera aktualną bazę danych programu.\r\n"
                          "Wskaż katalog z danymi wcześniejszej wersji");
  }
  return {};
}

QStringList SearchMasks(const QString &marker) {
  if (marker.compare(QLatin1String("?_ko.rsf"), Qt::CaseInsensitive) == 0)
    return {marker, QLatin1Char('?') + marker, QStringLiteral("??") + marker};
  // A folder of ours holds the marker's table in its database file.
  if (marker.compare(kWindowsMarker, Qt::CaseInsensitive) == 0)
    return {marker, Database::fileName()};
  return {marker};
}

// Since "?" takes exactly one character, names of another length are out at once. "Kasa.rsf"
// matches "KASA.RSF".
bool MaskMatches(const QString &mask, const QString &name) {
  if (mask.size() != name.size())
    return false;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    if (mask[i] == QLatin1Char('?'))
      continue;
    // The plain comparison comes first and spares the case folding where the characters are equal.
    if (mask[i] != name[i] && mask[i].toLower() != name[i].toLower())
      return false;
  }
  return true;
}

// Widens the chosen folder to a useful place for a search: the home folder if it lies there on the
// same file system, otherwise the top of its file system. "/media/disk/a/b" on a mounted disk
// gives "/media/disk".
QString SearchStartFolder(const QString &folder, const QString &home) {
  const QString homeCanonical = QFileInfo(home).canonicalFilePath();
  QString existing;
  if (!folder.trimmed().isEmpty()) {
    // Climbs from a folder that may no longer exist to the nearest one that does; the root is its
    // own parent and ends the loop.
    QString p = QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath();
    while (true) {
      const QFileInfo info(p);
      if (info.isDir()) {
        // The canonical path is needed for the climb below, where the parent is taken from the
        // text and a link would lead astray.
        existing = info.canonicalFilePath();
        break;
      }
      const QString parent = QFileInfo(p).path();
      if (parent == p || parent.isEmpty())
        break;
      p = parent;
    }
  }
  if (existing.isEmpty())
    return homeCanonical.isEmpty() ? home : homeCanonical;
  const std::optional<dev_t> dev = DeviceOf(existing);
  if (!dev)
    return existing;
  // The device is compared as well, because a disk mounted inside the home folder is searched from
  // its own top.
  if (!homeCanonical.isEmpty() && IsWithin(existing, homeCanonical) && DeviceOf(homeCanonical) == dev)
    return homeCanonical;
  QString top = existing;
  while (true) {
    const QString parent = QFileInfo(top).path();
    // A parent on another device, or one whose device cannot be read, means that `top` is the
    // mount point.
    if (parent == top || DeviceOf(parent) != dev)
      return top;
    top = parent;
  }
}

namespace {

// Climbs like SearchStartFolder but answers an empty text instead of the home folder, so the
// caller can leave the place out.
QString NearestExistingFolder(const QString &folder) {
  if (folder.trimmed().isEmpty())
    return {};
  QString p = QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath();
  while (!QFileInfo(p).isDir()) {
    const QString parent = QFileInfo(p).path();
    if (parent == p || parent.isEmpty())
      return {};
    p = parent;
  }
  return QFileInfo(p).canonicalFilePath();
}

// Expects paths without a trailing separator; the root, which has one, is tested by itself.
bool Inside(const QString &path, const QString &place) {
  return path == place || place == QLatin1String("/") || path.startsWith(place + QLatin1Char('/'));
}

} // namespace

// Puts the likely places first: home, mounted media, then the surroundings of the chosen folder
// and of the database.
QStringList FirstSearchPlaces(const QString &folder, const QString &databaseFolder, const QString &home,
                              const QStringList &mediaMounts) {
  QStringList wanted;
  // A path that does not exist has an empty canonical form and is dropped in the last loop.
  const QString homeCanonical = QFileInfo(home).canonicalFilePath();
  wanted << homeCanonical;
  for (const QString &m : mediaMounts)
    wanted << QFileInfo(m).canonicalFilePath();
  for (const QString &f : {folder, databaseFolder}) {
    const QString existing = NearestExistingFolder(f);
    if (existing.isEmpty())
      continue;
    QString start = SearchStartFolder(existing, home);
    // The whole root file system is the slow last resort; the folders beside the chosen one come
    // first, and the database folder's own (its neighbours may be anybody's, as in /tmp).
    if (start == QLatin1String("/"))
      start = f == folder ? QFileInfo(existing).path() : existing;
    wanted << start;
  }
  QStringList places;
  // A place inside an earlier one is dropped, as it would be walked twice. A later place that
  // contains an earlier one stays, since it also covers folders not yet searched.
  for (const QString &w : wanted) {
    if (w.isEmpty() || w == QLatin1String("/"))
      continue;
    if (std::any_of(places.cbegin(), places.cend(), [&w](const QString &p) { return Inside(w, p); }))
      continue;
    places << w;
  }
  return places;
}

// Reads a mount table with the device and the mount point as the first two fields of a line. A
// file that cannot be opened gives no places.
QStringList MediaMountPoints(const QString &mountsFile) {
  QFile file(mountsFile);
  QStringList points;
  if (!file.open(QIODevice::ReadOnly))
    return points;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray &line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2)
      continue;
    // Disks, shares and sticks; the system's own memory file systems hold no data of a person.
    const QByteArray &device = fields[0];
    // Takes local devices, "//server/share" and "server:/path".
    if (!device.startsWith("/dev/") && !device.startsWith("//") && !device.contains(":/"))
      continue;
    QByteArray raw = fields[1];
    // Spaces, tabs and backslashes are written as octal codes, since a space parts the fields. The
    // backslash is decoded last; otherwise one just restored could form a new code with the digits
    // after it.
    raw.replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\");
    const QString point = QFile::decodeName(raw);
    // The added separator lets a disk mounted at "/mnt" itself count too, while "/mnt2" does not.
    for (const char *root : {"/media/", "/run/media/", "/mnt/"})
      if ((point.startsWith(QLatin1String(root)) || point + QLatin1Char('/') == QLatin1String(root)) &&
          !points.contains(point))
        points << point;
  }
  return points;
}

// Tests a folder in which the search found a matching file. Windows data is offered as the folder
// above, the one CheckSourceFolder expects; DOS data as the folder itself. An empty text drops it.
QString AcceptedSourceFolder(const SearchAcceptance &how, const QString &folder) {
  try {
    if (how.windows) {
      const QString above = QFileInfo(folder).path();
      // The parent equals the folder only at the root, which has nothing above it to offer.
      if (above == folder || !FindPathNoCase(above, QStringLiteral("BIN")) ||
          !FindPathNoCase(above, QStringLiteral("DB")))
        return {};
      // Canonical paths are compared, so the program's own installation is left out even when
      // reached by another spelling.
      const QString canonical = QFileInfo(folder).canonicalFilePath();
      if (!how.ownBin.isEmpty() && canonical == QFileInfo(how.ownBin).canonicalFilePath())
        return {};
      const std::optional<QString> iniPath = FindPathNoCase(folder, QStringLiteral("program.ini"));
      if (!iniPath)
        return {};
      const IniFile ini(*iniPath);
      const QString section = QStringLiteral("Ogólne");
      const QString name = ini.ReadString(section, QStringLiteral("Nazwa programu"), QString());
      const QString version = ini.ReadString(section, QStringLiteral("Wersja"), QString());
      if (name.isEmpty() || version.size() < 3 || how.version.size() < 3)
        return {};
      // The same or an older family passes: for a program "7.1" the data of "7.1" and "6.9" are
      // taken, those of "7.2" are not.
      if (VersionFamily(version) > VersionFamily(how.version))
        return {};
      // An empty caller is refused first, since an empty text is contained in any name. The caller
      // has to be in capitals to match.
      if (how.caller.isEmpty() || !UpperCasePL(name).contains(how.caller))
        return {};
      return above;
    }
    if (how.kind == kSourceTransfer)
      return TransferDataVersion(folder) == DosVersion::Accepted ? folder : QString();
    if (how.kind == kSourceSales)
      return SalesDataVersion(folder) == DosVersion::Accepted ? folder : QString();
    // These kinds have no version test here; the file that matched the mask is enough.
    if (how.kind == kSourceLedger || how.kind == kSourceCash)
      return folder;
  } catch (const std::exception &) {
    // A folder whose files cannot be read is not offered; the search says nothing of it.
  }
  return {};
}

// Day first, padded to two digits; an invalid time gives an empty text.
QString FoundFolderDate(const QDateTime &time) {
  return time.date().toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace dz
