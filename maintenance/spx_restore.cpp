/*
 * Reads the information file of an SPX archive and restores the ticked parts into the folders of
 * the general data and the firms. ReadSpxInfo and ParseAinfo yield the content list, along with a
 * verifier against which a password can be tested without opening a part. RunSpxRestore then works
 * in two phases: it unpacks, converts where needed and checks every ticked part in a work folder,
 * and only when all have passed does it hand them to one joint replacement. SpxRestoreOrder and
 * SpxPartName tie positions in the list to parts in the archive.
 */
#include "maintenance/spx_restore.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "maintenance/archive_host.h"
#include "maintenance/earlier_version.h"
#include "maintenance/sqx_archiver.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace dz {

namespace {

// A database holds at most this many firms; a longer content list is no information file of ours.
constexpr int kMaxItems = 401;

QString Clean(const QString &path) {
  return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

Error BadInfo() {
  return Error(QStringLiteral("Nieprawidłowy plik informacyjny archiwum"));
}

QString FolderOf(const SpxInfoItem &item) {
  if (item.firmId == 0)
    return Clean(CommonFolder());
  return Clean(ResolvePathNoCase(Vars().MainDir, QStringLiteral("DANE.") + QString::number(item.firmId)));
}

void Step(const RestoreHooks &hooks, const QString &name) {
  if (hooks.step)
    hooks.step(name);
}

void EmptyFolderFiles(const QString &folder) {
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    DeleteFileChecked(JoinPath(folder, name));
}

} // namespace

SpxInfo ParseAinfo(const QByteArray &bytes, const QString &ownPrefix) {
  SpxInfo info;
  const QString text = FromCp1250(bytes);
  for (QString line : text.split(QLatin1Char('\n'))) {
    // The text is split at LF, so the CR of a CR LF line end is dropped here; left in, it would
    // break the comparison with ownPrefix and the parsing of date and time.
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // Cuts at the first "=", so "Opis0=a=b" gives "a=b". Without a "=" indexOf returns -1 and the
    // whole line comes back.
    auto value = [&line] { return line.mid(line.indexOf(QLatin1Char('=')) + 1); };
    if (line.startsWith(QLatin1String("Program="))) {
      // An archive of another program ends the reading here, with otherProgram set and no items
      // left to choose from.
      if (value() != ownPrefix) {
        info.program = value();
        info.otherProgram = true;
        info.items.clear();
        return info;
      }
      info.program = value();
    } else if (line.startsWith(QLatin1String("Wersja="))) {
      info.version = value();
    } else if (line.startsWith(QLatin1String("Uzytkownik="))) {
      info.user = value();
    } else if (line.startsWith(QLatin1String("Haslo="))) {
      info.verifier = value().toLatin1();
    } else if (line.startsWith(QLatin1String("Data="))) {
      info.date = QDate::fromString(value(), QStringLiteral("dd-MM-yyyy"));
    } else if (line.startsWith(QLatin1String("Czas="))) {
      info.time = QTime::fromString(value(), QStringLiteral("hh:mm:ss"));
    } else if (line.startsWith(QLatin1String("Zawartosc"))) {
      // The count is tested before the item is added, so 401 content lines pass and the next one
      // raises.
      if (!line.contains(QLatin1Char('=')) || int(info.items.size()) >= kMaxItems)
        throw BadInfo();
      SpxInfoItem item;
      item.text = value();
      const qsizetype at = line.indexOf(QLatin1String("Dane firmy ("));
      if (at >= 0) {
        // "Dane firmy (" is 12 characters long. In "Zawartosc2=Dane firmy (12) [ABC]" at is 11,
        // start 23 and end 25, which gives the digits "12".
        const qsizetype start = at + 12;
        const qsizetype end = line.indexOf(QLatin1Char(')'), start);
        bool ok = false;
        const QString digits = end > start ? line.mid(start, end - start) : QString();
        // The number becomes part of a folder name and a file name, so only ASCII digits pass.
        // isDigit alone would admit digits of other scripts, and toInt would accept a sign, as in
        // "+5".
        for (const QChar c : digits)
          if (!c.isDigit() || c.unicode() > 127)
            throw BadInfo();
        // Nine digits always fit an int. Longer or empty text leaves ok false, and zero is refused
        // because firmId 0 stands for the general data.
        item.firmId = digits.size() <= 9 ? digits.toInt(&ok) : 0;
        if (!ok || item.firmId <= 0)
          throw BadInfo();
      }
      info.items.push_back(item);
    } else if (line.startsWith(QLatin1String("Opis"))) {
      info.description << value();
    }
  }
  return info;
}

// The cases are told apart by the exact wording of the failure's text and detail, so those phrases
// must stay the same here and where they are raised. A detail "niedozwolona pozycja archiwum: a/b"
// puts "a/b" into the message.
Error SpxReadFailure(const QString &archive, const Error &failure) {
  const QString shown = QDir::toNativeSeparators(archive);
  const QString forbidden = QStringLiteral("niedozwolona pozycja archiwum: ");
  if (failure.detail().startsWith(forbidden))
    return Error(QStringLiteral("Archiwum %1 zawiera niedozwoloną pozycję „%2” (nazwę ze ścieżką, folder lub "
                                "dowiązanie) i nie może być odczytane")
                     .arg(shown, failure.detail().mid(forbidden.size())));
  // Texts of our own (a missing part, an unknown format, a missing file) already name the cause; the
  // reader's own words about damaged data are kept for the details.
  if (!failure.text().startsWith(QStringLiteral("Błąd odczytu archiwum")))
    return failure;
  return Error(QStringLiteral("Archiwum %1 jest uszkodzone lub niepełne").arg(shown), failure.detail());
}

SpxInfo ReadSpxInfo(const QString &archive, const QString &folder, SqxWindow *window) {
  ForceDirs(folder);
  // Without this, an ainfo.bak left by an earlier reading could be found below and taken for this
  // archive's.
  EmptyFolderFiles(folder);
  SqxArchiver sqx(window);
  sqx.NoNextVolume = true;
  std::optional<Error> failure;
  try {
    sqx.ExtractArchive(archive, folder, false, QStringLiteral("ainfo.bak"));
  } catch (const Error &e) {
    // Only kept for now: if ainfo.bak came out all the same, its content is used and the failure
    // is dropped.
    failure = e;
  }
  const auto path = FindPathNoCase(folder, QStringLiteral("ainfo.bak"));
  if (!path && failure)
    throw SpxReadFailure(archive, *failure);
  if (!path)
    throw Error(QStringLiteral("Archiwum nie zawiera pliku informacyjnego"));
  QFile f(*path);
  // The size is tested before readAll, so at most 1 MiB is loaded into memory.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
    throw BadInfo();
  return ParseAinfo(f.readAll(), Vars().ProductPrefix);
}

bool SpxPasswordMatches(const SpxInfo &info, const QString &password) {
  return ArchiveVerifierMatches(info.verifier, password);
}

// Goes through the list from its end, so the general data at index 0 comes last. Ticks {true,
// false, true} give item 2 with "1/2", then item 0 with "2/2".
std::vector<SpxStep> SpxRestoreOrder(const std::vector<bool> &ticked) {
  int m = 0;
  for (bool t : ticked)
    m += t ? 1 : 0;
  std::vector<SpxStep> order;
  int k = 0;
  for (int i = int(ticked.size()) - 1; i >= 0; --i)
    if (ticked[size_t(i)])
      order.push_back({i, QString::number(++k) + QLatin1Char('/') + QString::number(m)});
  return order;
}

// Must give the same names that RunSpxArchive writes into the archive; otherwise a part that is
// there is reported as missing.
QString SpxPartName(const SpxInfoItem &item) {
  return item.firmId == 0 ? QStringLiteral("bin.bak")
                          : QStringLiteral("dane") + QString::number(item.firmId) + QStringLiteral(".bak");
}

void RunSpxRestore(ArchiveHost &host, const SpxRestoreRequest &request, const RestoreHooks &hooks,
                   SqxWindow *window, bool *generalDataConverted) {
  struct Prepared {
    SpxInfoItem item;
    QString folder, source;
    // Deletes the folder that source points into when the Prepared is destroyed, so parts must
    // live until joint.Place() is done. The pointer lets a Prepared be moved into the vector.
    std::unique_ptr<QTemporaryDir> work;
  };
  std::vector<Prepared> parts;
  host.CloseAllTables();
  try {
    FinishInterruptedJointRestores(Clean(Vars().MainDir));
    const QString collect = JoinPath(Clean(Vars().WorkDir), QStringLiteral("ARCHIWUM"));
    ForceDirs(collect);
    EmptyFolderFiles(collect);
    SqxArchiver outer(window);
    outer.ExtractArchive(request.archive, collect, true, QStringLiteral("*.*"));

    // Every ticked part present, extracted and checked before any folder changes.
    for (const SpxStep &step : SpxRestoreOrder(request.ticked)) {
      // at() raises for a tick beyond the end of the content list.
      const SpxInfoItem &item = request.info.items.at(size_t(step.item));
      const auto part = FindPathNoCase(collect, SpxPartName(item));
      if (!part)
        throw Error(QStringLiteral("Archiwum nie zawiera części: ") + item.text);
      Prepared p;
      p.item = item;
      p.folder = FolderOf(item);
      // A firm whose folder is missing here gets one, because the work folder is created inside
      // it.
      ForceDirs(p.folder);
      FinishInterruptedRestore(p.folder);
      SweepAbandonedRestores(p.folder);
      p.work = std::make_unique<QTemporaryDir>(JoinPath(p.folder, QStringLiteral(".odtw-XXXXXX")));
      if (!p.work->isValid())
        throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(p.folder)));
      const QString unpacked = JoinPath(p.work->path(), QStringLiteral("archiwum"));
      ForceDirs(unpacked);
      SqxArchiver inner(window);
      inner.FileCountMode = true;
      inner.Password = request.password;
      inner.ExtractArchive(*part, unpacked, true, QStringLiteral("*.*"), step.suffix);
      p.source = unpacked;
      // Conversion runs when it is asked for or when the part holds no database of ours. Its
      // output goes to a folder of its own, so the check and the placing below see the converted
      // files and not the unpacked ones.
      if (request.convert || !HoldsOurDatabase(unpacked)) {
        if (!hooks.convert)
          throw Error(QStringLiteral("Konwersja danych z wcześniejszej wersji jest niedostępna."));
        p.source = JoinPath(p.work->path(), QStringLiteral("konwersja"));
        ForceDirs(p.source);
        hooks.convert(item.firmId == 0 ? 1 : 2, unpacked, p.source);
        // Only ever set to true, and before the restore is complete: the caller must clear it
        // first, and may find it true after a failure.
        if (item.firmId == 0 && generalDataConverted)
          *generalDataConverted = true;
      }
      const auto db = FindPathNoCase(p.source, Database::fileName());
      if (!db)
        throw Error(QStringLiteral("Archiwum nie zawiera danych (") + item.text + QLatin1Char(')'));
      CheckRestoredDatabase(*db, item.firmId == 0 ? 1 : 2, item.text, host.DictionaryFiles());
      parts.push_back(std::move(p));
    }

    // Connections are closed once for the whole set, with kind 1 as soon as the general data is
    // among the parts. The copy of the hooks made below drops that callback, so the work on single
    // folders does not repeat it.
    bool general = false;
    for (const Prepared &p : parts)
      general = general || p.item.firmId == 0;
    if (hooks.closeConnections)
      hooks.closeConnections(general ? 1 : 2);
    RestoreHooks placing = hooks;
    placing.closeConnections = nullptr;
    // Every folder staged, then all placed as one step: a failure or a kill between two folders
    // leaves none of them replaced.
    FolderSetReplacement joint(Clean(Vars().MainDir));
    joint.FolderPlaced = [&hooks](const QString &) { Step(hooks, QStringLiteral("na miejscu")); };
    for (Prepared &p : parts) {
      RestoreRequest r;
      r.kind = p.item.firmId == 0 ? 1 : 2;
      r.folder = p.folder;
      r.keepLayouts = true;
      r.version = Vars().ProgramVersion;
      r.databaseChecked = true; // checked with every other part before any folder changed
      RestoreFolderFromUnpacked(host, r, p.source, placing, &joint);
    }
    joint.Place();
    Step(hooks, QStringLiteral("wszystkie na miejscu"));
  } catch (...) {
    // The tables are reopened on failure too, and the error then goes on to the caller unchanged.
    host.ReopenTables();
    throw;
  }
  host.ReopenTables();
}

} // namespace dz
