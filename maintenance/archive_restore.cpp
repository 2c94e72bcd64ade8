/*
 * Checks an archive, unpacks it into a staging folder and swaps its files into a data folder as
 * the last step. RestoreArchiveFile restores one archive, RunOldFormatRestore the general and firm
 * archives of a folder together; both go through CheckArchiveHeader, UnpackZpk,
 * CheckRestoredDatabase and RestoreFolderFromUnpacked. The questions are asked while the host's
 * tables are open; the tables are closed for the unpacking and placing and reopened whether or not
 * these succeed. A No from the user travels as Abort, which RestoreArchiveFile ends silently and
 * RunOldFormatRestore passes to its caller.
 */
#include "maintenance/archive_restore.h"

#include "data/schema_catalogue.h"
#include "foundation/archive_zpk.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_host.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/zpk_archive.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <sqlite3.h>

namespace dz {

namespace {

const QString kProgramIniName = QStringLiteral("program.ini");
const QString kBroken = QStringLiteral("Odtwarzanie przerwane przez użytkownika");

QString Clean(const QString &folder) {
  return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

bool OnRemovable(const QString &file) {
  return !RemovableRootOf(file).isEmpty();
}

// A ZPK on a removable volume may go on over further volumes: it is read whole into the working
// folder, the user asked for each next volume, up to the container's size its header gives. Any
// other lies where it is.
QString WholeContainer(const QString &container, const QString &workFolder) {
  if (!OnRemovable(container))
    return container;
  // The size comes from the first volume's header, as the file at hand may be just a part of the
  // whole archive.
  const int64_t size = ReadArchiveSize(container, 6);
  const QString copy = JoinPath(workFolder, QFileInfo(container).fileName());
  int64_t counter = 0;
  ProgressRun run(0, size, QStringLiteral("Odtwarzanie"), false, QStringLiteral("Kopiowanie archiwum"));
  CopyFileSpanned(container, copy, true, size, counter, Progress());
  return copy;
}

// A No of the user ends the restore quietly: nothing failed, he chose not to go on.
[[noreturn]] void Refused(HeaderCheckMode) {
  throw Abort();
}

// Every question here leads on to replacing the current data: No is the default answer.
bool Ask(const QString &text, int buttons = MbYesNo | MbDefButton2) {
  return ConfirmMsg(text, buttons) == IdYes;
}

bool Listed(const QString &list, const QString &name) {
  // The semicolons on both sides make this a match of a whole entry: "a.ini" is not found in
  // ";ba.ini;".
  return LowerCasePL(list).contains(QLatin1Char(';') + LowerCasePL(name) + QLatin1Char(';'));
}

bool BaseNameListed(const QString &list, const QString &fileName) {
  // Ends at the dot and not at the semicolon, so "gmn.inc" is found in a list that holds
  // ";gmn.db;".
  return LowerCasePL(list).contains(QLatin1Char(';') + LowerCasePL(ExtractFileNameNoExt(fileName)) +
                                    QLatin1Char('.'));
}

QStringList FileNamesOf(const QString &folder, const QString &suffix) {
  QStringList names;
  // Only the file's name is put in lower case, so the suffix has to be given in lower case. Links
  // are passed over, because moving one would place the link and not the data behind it.
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (name.toLower().endsWith(suffix) && !QFileInfo(JoinPath(folder, name)).isSymLink())
      names << name;
  return names;
}

// How a refusal names the restored part: the archive's file.
QString PartName(const RestoreRequest &request) {
  return request.container.isEmpty() ? QDir::toNativeSeparators(request.folder)
                                     : QFileInfo(request.container).fileName();
}

void Step(const RestoreHooks &hooks, const QString &name) {
  if (hooks.step)
    hooks.step(name);
}

// The live territorial dictionaries into the restored database: the archives leave them out, the
// live ones are the current ones. Opening the live database also settles a journal a crashed
// program left, before the file it belongs to is replaced.
void CarryDictionaries(const QString &liveFolder, const QString &restoredFolder,
                       const QString &dictionaries) {
  if (!QFileInfo::exists(JoinPath(liveFolder, Database::fileName())))
    return;
  std::vector<TableDef> defs;
  {
    // The definitions are gathered in a block of their own, so that this connection is closed
    // before the same file is attached to the restored database.
    Database live(liveFolder, false);
    // SQLite rolls a leftover journal back at the first read and not at the opening, so this query
    // is needed though its result is not used.
    live.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
    for (const QString &table : live.tableNames())
      if (Listed(dictionaries, table))
        defs.push_back(live.tableDef(table));
  }
  if (defs.empty())
    return;
  Database restored(restoredFolder, false);
  // The path goes in as a bound value, so a quote in a folder name needs no escaping. The
  // transaction below lives inside the try block: it has ended before either DETACH runs, which
  // SQLite would refuse in the middle of a transaction.
  restored.exec(QStringLiteral("ATTACH DATABASE ?1 AS dzlive"), {JoinPath(liveFolder, Database::fileName())});
  try {
    Database::Transaction t(restored);
    for (const TableDef &def : defs) {
      // A table the archive did bring is dropped and made again from the live definition. SELECT *
      // pairs columns by position, so both sides must have the same columns in the same order.
      if (restored.tableExists(def.name))
        restored.dropTable(def.name);
      restored.createTable(def);
      restored.exec(
          QStringLiteral("INSERT INTO main.%1 SELECT * FROM dzlive.%1").arg(QuoteIdentifier(def.name)));
    }
    t.commit();
  } catch (...) {
    restored.exec(QStringLiteral("DETACH DATABASE dzlive"));
    throw;
  }
  restored.exec(QStringLiteral("DETACH DATABASE dzlive"));
}

} // namespace

ArchiveHeaderInfo ReadArchiveInfo(const QString &container) {
  ArchiveHeaderInfo info;
  info.program = ReadArchiveHeaderValue(container, 0).trimmed();
  info.version = ReadArchiveHeaderValue(container, 1).trimmed();
  info.firmLine = ReadArchiveHeaderValue(container, 2).trimmed();
  info.user = ReadArchiveHeaderValue(container, 3).trimmed();
  info.start = ReadArchiveHeaderValue(container, 4).trimmed();
  info.description = ReadArchiveHeaderValue(container, 8).trimmed();
  // Only the presence of a password is passed on; the typed text is compared later against the
  // file itself.
  info.hasPassword = !ReadArchiveHeaderValue(container, 9).trimmed().isEmpty();
  return info;
}

bool ArchiveProgramKnown(const QString &program, const QString &ownPrefix) {
  const QString lower = program.toLower();
  // The own prefix is tested for emptiness first, because every text contains the empty string and
  // any file would then pass as a known archive.
  return lower.contains(QLatin1String("glimor")) || lower.contains(QLatin1String("zt")) ||
         (!ownPrefix.trimmed().isEmpty() && lower.contains(ownPrefix.trimmed().toLower()));
}

int CompareArchiveFamily(const QString &archiveVersion, const QString &programVersion) {
  // Takes the leading number and at most one digit after a dot or comma. "7.25" and "7,2" both
  // give (7, 2) and count as one family, while "7.31" gives (7, 3) and is newer.
  static const QRegularExpression rx(QStringLiteral("^\\s*(\\d{1,6})(?:[.,](\\d))?"));
  auto family = [](const QString &text) {
    const QRegularExpressionMatch m = rx.match(text);
    if (!m.hasMatch())
      return std::pair<int, int>{0, 0};
    return std::pair<int, int>{m.captured(1).toInt(), m.captured(2).isEmpty() ? 0 : m.captured(2).toInt()};
  };
  const auto a = family(archiveVersion), p = family(programVersion);
  return a < p ? -1 : (a == p ? 0 : 1);
}

// Runs from the cheapest refusal to the user's confirmation: a known archive, its program, its
// version, general or firm data, then the comparison with the current data or the summary, and the
// password last. A return means the restore may go on, and its value tells whether the data must
// be converted first; every refusal leaves by an exception.
bool CheckArchiveHeader(const HeaderCheck &check) {
  const bool folder = check.mode == HeaderCheckMode::Folder;
  // A folder restore may ask about two archives in turn, so its questions begin with the part they
  // concern.
  const QString prefix = !folder           ? QString()
                         : check.kind == 1 ? QStringLiteral("DANE OGÓLNE:\r\n")
                                           : QStringLiteral("DANE FIRMY:\r\n");
  ArchiveHeaderInfo info;
  bool known = false;
  // A header that cannot be read leaves `known` false and ends in the same refusal as a file from
  // an unknown program.
  try {
    info = ReadArchiveInfo(check.file);
    known = ArchiveProgramKnown(info.program, Vars().ProductPrefix);
  } catch (const Error &) {
  }
  if (!known) {
    const QString what = folder ? QStringLiteral("katalog") : QStringLiteral("zbiór");
    if (OnRemovable(check.file))
      throw NoArchiveError(
          QStringLiteral("Wybrany %1 nie zawiera archiwum lub jest kontynuacją archiwum (2 lub "
                         "kolejną dyskietką).\r\n\r\nZmień dyskietkę i spróbuj ponownie.")
              .arg(what));
    throw NoArchiveError(
        QStringLiteral("Wybrany %1 nie zawiera archiwum lub jest kontynuacją archiwum (2 lub "
                       "kolejną częścią).\r\n\r\nWybierz inny %1 i spróbuj ponownie.")
            .arg(what));
  }
  // The test above accepts a name that merely contains the prefix; this one wants the whole name
  // equal, so a related program gets through with a question.
  const QString program = UpperCasePL(info.program);
  if (program != UpperCasePL(Vars().ProductPrefix) &&
      !Ask(prefix + QStringLiteral("Archiwum z innego programu (") + program + QStringLiteral(").") +
           QStringLiteral("\r\nOdtworzenie danych z tego archiwum może spowodować nieprawidłowe działanie "
                          "programu.\r\n\r\nKontynuować?")))
    Refused(check.mode);

  bool convert = false;
  // A newer family is refused outright, an older one needs the user's consent to conversion, and
  // an equal one passes without a question.
  const int family = CompareArchiveFamily(info.version, Vars().ProgramVersion);
  if (family > 0)
    throw Error(QStringLiteral("Archiwum z nowszej wersji programu (") + info.version + QLatin1Char(')'));
  if (family < 0) {
    if (!Ask(prefix + QStringLiteral("Zbiór archiwalny z innej wersji programu (") + info.version +
             QStringLiteral(")\r\nOdtworzyć dane i dokonać konwersji do aktualnej wersji?")))
      Refused(check.mode);
    convert = true;
  }

  // General data may carry the words anywhere in the line, but a firm archive is refused only when
  // the line starts with them, so a firm with these words later in its name still passes.
  const QString firmLine = UpperCasePL(info.firmLine);
  if (check.kind == 1 && !firmLine.contains(QStringLiteral("DANE OGÓLNE")))
    throw Error(QStringLiteral("Wybrane archiwum zawiera dane firmy ") + firmLine +
                QStringLiteral(" zamiast DANYCH OGÓLNYCH"));
  if (check.kind != 1 && firmLine.startsWith(QStringLiteral("DANE OGÓLNE")))
    throw Error(QStringLiteral("Wybrane archiwum zawiera DANE OGÓLNE zamiast DANYCH WYBRANEJ FIRMY"));

  // A negative current count turns this check off. The number is read between the brackets: "Dane
  // ogólne (5)" with 7 firms entered leads to the question. A missing closing bracket or a text
  // that is no number counts as a mismatch too.
  if (folder && check.kind == 1 && check.currentFirmCount >= 0 && info.firmLine.contains(QLatin1Char('('))) {
    const qsizetype open = info.firmLine.indexOf(QLatin1Char('('));
    const qsizetype close = info.firmLine.indexOf(QLatin1Char(')'));
    bool ok = false;
    const int count = close > open ? info.firmLine.mid(open + 1, close - open - 1).trimmed().toInt(&ok) : 0;
    if ((!ok || count != check.currentFirmCount) &&
        !Ask(prefix +
             QStringLiteral("Liczba firm w archiwum nie zgadza się liczbą firm aktualnie wprowadzonych (") +
             QString::number(check.currentFirmCount) +
             QStringLiteral(").\r\nOdtworzenie danych z tego archiwum może spowodować utratę niektórych "
                            "wprowadzonych firm\r\n\r\nKontynuować?")))
      Refused(check.mode);
  }
  // The names are compared exactly, letter case included, so a changed spelling of the same firm
  // also asks. An empty current name turns the check off.
  if (folder && check.kind != 1 && !check.currentFirmName.isEmpty() &&
      info.firmLine != check.currentFirmName &&
      !Ask(prefix + QStringLiteral("Archiwum zawiera dane firmy ") + firmLine +
           QStringLiteral(", a aktualnie wybrana w programie firma to ") +
           UpperCasePL(check.currentFirmName) +
           QStringLiteral(".\r\nOdtworzenie danych z tego archiwum może spowodować utratę danych aktualnej "
                          "firmy\r\n\r\nKontynuować?")))
    Refused(check.mode);

  if (!folder) {
    // Ten characters of the start text give the date, the one at index 10 is skipped and the next
    // eight give the time. This summary is the last question when a single file is restored.
    QStringList lines;
    lines << (check.kind == 1 ? QString() : QStringLiteral("Dane z firmy: ")) + firmLine
          << QStringLiteral("zarchiwizowane przez: ") + UpperCasePL(info.user)
          << QStringLiteral("dnia: ") + info.start.left(10)
          << QStringLiteral("o godzinie: ") + info.start.mid(11, 8)
          << QStringLiteral("z wersji nr: ") + info.version << QString() << QStringLiteral("Kontynuować?");
    if (!Ask(lines.join(QStringLiteral("\r\n"))))
      Refused(check.mode);
  }

  if (check.askPassword) {
    QString typed;
    // Giving up at the password raises an ordinary Error, unlike the No answers above, which raise
    // Abort.
    if (!check.askPassword(info, typed))
      throw Error(kBroken);
    // A header without a password takes any text.
    if (info.hasPassword && !ArchivePasswordMatches(check.file, typed))
      throw Error(QStringLiteral("Niewłaściwe hasło"));
  }
  return convert;
}

namespace {

// The checks of CheckRestoredDatabase; the names of the database's tables.
QStringList CheckedDatabaseTables(const QString &databasePath) {
  QStringList tables;
  const QString shown = QDir::toNativeSeparators(databasePath);
  auto broken = [&](const QString &why) {
    return Error(QStringLiteral("Odtwarzana baza danych jest uszkodzona: ") + shown + QStringLiteral(" (") +
                 why + QLatin1Char(')'));
  };
  sqlite3 *db = nullptr;
  const QByteArray path = QFile::encodeName(databasePath);
  // Read-only, so that the check cannot change the file it judges.
  int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite can hand back a connection even when opening fails, and that one must be closed too;
  // closing a null one does nothing.
  struct Closer {
    sqlite3 *db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  if (rc != SQLITE_OK)
    throw broken(QString::fromUtf8(db ? sqlite3_errmsg(db) : "open"));
  // A file from outside: no schema object may run code, and a damaged file may not write.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  // Caps a single string, blob or row at 268,435,456 bytes (256 MiB). A larger value makes the
  // reading fail, and the database is then refused as damaged.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 256 * 1024 * 1024);
  // Has to come before the integrity check: an index that names a collation the connection does
  // not know cannot be verified.
  RegisterPolishFunctions(db);

  // Runs one statement and hands each row to `row`. The result is set back to SQLITE_OK after a
  // row to keep the loop going, so it ends with SQLITE_DONE or an error. The message is copied
  // before the statement is finalized, as later calls may replace it.
  auto rows = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
    sqlite3_stmt *s = nullptr;
    int r = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (r == SQLITE_OK && (r = sqlite3_step(s)) == SQLITE_ROW) {
      row(s);
      r = SQLITE_OK;
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(s);
    if (r != SQLITE_DONE && r != SQLITE_OK)
      throw broken(message);
  };
  auto text = [](sqlite3_stmt *s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)));
  };
  // Ordinary tables and indexes are let through; a view, a trigger or a virtual table makes the
  // whole database refused.
  rows("SELECT type, name, sql FROM sqlite_schema", [&](sqlite3_stmt *s) {
    const QString type = text(s, 0), name = text(s, 1), sql = text(s, 2).trimmed();
    if (type == QLatin1String("index"))
      return;
    if (type == QLatin1String("table") &&
        !sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
      tables << name;
      return;
    }
    throw broken(QStringLiteral("niedozwolony obiekt %1 %2").arg(type, name));
  });
  // The index checks look every row up in its indexes: with pages of them kept at hand they are
  // not read from the file again for every row.
  sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  QStringList problems;
  // The full check is used and not quick_check, because only it compares the indexes with their
  // tables. It returns a single "ok" or a row for each problem; the first five go into the
  // message.
  rows("PRAGMA integrity_check", [&](sqlite3_stmt *s) {
    const QString line = text(s, 0);
    if (line != QLatin1String("ok") && problems.size() < 5)
      problems << line;
  });
  if (!problems.isEmpty())
    throw broken(problems.join(QStringLiteral("; ")));
  return tables;
}

} // namespace

void CheckRestoredDatabase(const QString &databasePath, int kind, const QString &part,
                           const QString &dictionaryFiles) {
  const QStringList present = CheckedDatabaseTables(databasePath);
  QStringList missing;
  // The expected tables come from the schema catalogue by kind of folder. Dictionaries are
  // excused, since archives leave them out and the live ones are carried in later.
  for (const QString &table : TablesEveryFolderHolds(kind == 1 ? TableFolder::Common : TableFolder::Firm)) {
    if (Listed(dictionaryFiles, table))
      continue;
    bool found = false;
    for (const QString &name : present)
      found = found || SameNamePolish(name, table);
    if (!found)
      missing << table;
  }
  if (missing.isEmpty())
    return;
  const int shown = 8;
  // At most eight names are shown: with 11 missing tables the list holds 8 and ends in " i 3
  // innych".
  QString list = QStringList(missing.mid(0, shown)).join(QStringLiteral(", "));
  if (missing.size() > shown)
    list += QStringLiteral(" i %1 innych").arg(missing.size() - shown);
  throw Error(
      QStringLiteral("Część archiwum \"%1\" nie zawiera tabel %2 (brak: %3). Dane nie zostały "
                     "odtworzone.")
          .arg(part, kind == 1 ? QStringLiteral("danych ogólnych") : QStringLiteral("danych firmy"), list));
}

void CheckRestoredDatabase(const QString &databasePath) {
  // Checks the structure alone, for callers that do not ask for a particular set of tables.
  CheckedDatabaseTables(databasePath);
}

QStringList RestoredFileNames(ArchiveHost &host, int kind, const QString &unpacked, bool keepLayouts) {
  QStringList names;
  // The database goes under the spelling it has in the unpacked folder, because the later rename
  // needs the name as it is on disk.
  if (const auto db = FindPathNoCase(unpacked, Database::fileName()))
    names << QFileInfo(*db).fileName();
  const QString dictionaries = host.DictionaryFiles();
  const QString layouts = host.LayoutFiles();
  if (kind == 1) {
    names << FileNamesOf(unpacked, QStringLiteral(".cfg"));
    // program.ini is held back because it is merged and not replaced. Layout files are held back
    // only when the caller wants the present ones kept.
    for (const QString &name : FileNamesOf(unpacked, QStringLiteral(".ini")))
      if (name.compare(kProgramIniName, Qt::CaseInsensitive) != 0 && !(keepLayouts && Listed(layouts, name)))
        names << name;
    names << FileNamesOf(unpacked, QStringLiteral(".zml"));
  }
  for (const QString &name : FileNamesOf(unpacked, QStringLiteral(".inc")))
    if (!BaseNameListed(dictionaries, name))
      names << name;
  return names;
}

// Prepares everything outside the live folder first: the checks, the merged program.ini, then the
// dictionaries added to the unpacked database. The files change places only in
// ReplaceFolderEntries or, when `joint` is given, later in the caller's Place. `unpackedText` is
// used up on the way, as its files are moved out.
void RestoreFolderFromUnpacked(ArchiveHost &host, const RestoreRequest &request, const QString &unpackedText,
                               const RestoreHooks &hooks, FolderSetReplacement *joint) {
  const QString folder = Clean(request.folder);
  const QString unpacked = Clean(unpackedText);
  const auto db = FindPathNoCase(unpacked, Database::fileName());
  if (!db)
    throw Error(QStringLiteral("Archiwum nie zawiera danych (") + Database::fileName() + QLatin1Char(')'));
  // The joint restore has already made this check for all its parts and sets the flag, which
  // spares a second reading of the whole database.
  if (!request.databaseChecked)
    CheckRestoredDatabase(*db, request.kind, PartName(request), host.DictionaryFiles());
  const QStringList names = RestoredFileNames(host, request.kind, unpacked, request.keepLayouts);

  // program.ini stays the live one: the archive's firm sections and "Zestaw" merged into its copy.
  QByteArray programIni;
  const QString liveProgramIni = ResolvePathNoCase(folder, kProgramIniName);
  if (request.kind == 1) {
    IniDocument doc = IniFile(liveProgramIni).Read();
    if (const auto archived = FindPathNoCase(unpacked, kProgramIniName))
      MergeFirmSections(doc, IniFile(*archived).Read());
    // Written after the merge, so that the given version stands whatever the archive brought.
    if (!request.version.isEmpty())
      doc.SetValue(QStringLiteral("Ogólne"), QStringLiteral("Wersja"), request.version);
    // Kept in memory until the staging folder exists; the live file is not written to.
    programIni = doc.Bytes();
  }
  Step(hooks, QStringLiteral("sprawdzone"));

  // Comes before the live database is opened for checking and later replaced. In a joint restore
  // the hook is empty here, because the caller has already run it once for all folders.
  if (hooks.closeConnections)
    hooks.closeConnections(request.kind);
  // A live file that cannot be read whole is what the restore mends: it gives no dictionaries (the
  // shipped ones fill in) and is kept beside the restored one, never thrown away.
  const bool liveSound = DatabaseReadsWhole(folder);
  if (liveSound)
    CarryDictionaries(folder, unpacked, host.DictionaryFiles());
  Step(hooks, QStringLiteral("słowniki"));

  // Fills the staging folder it is given and returns the names it put there, which tells the
  // replacement what to place. Any failure leaves by an exception, before the placing begins.
  const auto fill = [&](const QString &staged) {
    QStringList placed;
    if (!liveSound) {
      // Placed with the rest: a restore that fails leaves the damaged file where it was.
      const QString kept = DamagedDatabaseName(folder);
      KeepDamagedDatabase(JoinPath(folder, Database::fileName()), JoinPath(staged, kept));
      placed << kept;
    }
    for (const QString &name : names) {
      if (!QFile::rename(JoinPath(unpacked, name), JoinPath(staged, name)))
        throw Error(QStringLiteral("Błąd zmiany nazwy zbioru: %1").arg(QDir::toNativeSeparators(name)));
      placed << name;
    }
    if (request.kind == 1) {
      // Uses the spelling of the resolved live path, so that the new file takes the place of the
      // present one and does not stand beside it under another letter case.
      const QString name = QFileInfo(liveProgramIni).fileName();
      QFile out(JoinPath(staged, name));
      // The flush is part of the test, so a full disk shows up here and not after the file has
      // been counted as placed.
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          out.write(programIni) != programIni.size() || !out.flush())
        throw Error(QStringLiteral("Błąd zapisu zbioru: %1").arg(QDir::toNativeSeparators(liveProgramIni)));
      out.close();
      placed << name;
    }
    Step(hooks, QStringLiteral("przygotowane"));
    return placed;
  };
  // Only stages the folder; the caller's Place does the swap, and its FolderPlaced reports the
  // step that the direct route reports below.
  if (joint) {
    joint->Stage(folder, fill);
    return;
  }
  ReplaceFolderEntries(folder, fill);
  Step(hooks, QStringLiteral("na miejscu"));
}

void SweepAbandonedRestores(const QString &folder) {
  // Matches the staging folders UnpackZpk makes. Their names start with a dot, so hidden entries
  // must be asked for. A link of such a name is left alone, so nothing outside the folder is
  // deleted.
  for (const QString &name : QDir(folder).entryList({QStringLiteral(".odtw-*")},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString path = JoinPath(folder, name);
    if (!QFileInfo(path).isSymLink())
      QDir(path).removeRecursively();
  }
}

namespace {

// A ZPK unpacked into the folder's own staging (on the folder's disk, so that its files take their
// places by renaming; ARCHIWUM keeps what the user or a reception put there), converted when it
// comes from another version. Nothing live changes.
struct UnpackedZpk {
  // Deletes the staging folder when destroyed, so the struct must be kept until the files have
  // been moved out of it.
  std::unique_ptr<QTemporaryDir> work;
  // A path inside `work`: the unpacked files themselves or, after a conversion, the converted
  // ones.
  QString source;
};

UnpackedZpk UnpackZpk(const RestoreRequest &request, const RestoreHooks &hooks) {
  const QString folder = Clean(request.folder);
  ForceDirs(folder);
  // An earlier interrupted restore is settled before abandoned staging folders are swept. The
  // sweep must precede the making of this run's own folder, which carries the same kind of name
  // and would be deleted with them.
  FinishInterruptedRestore(folder);
  SweepAbandonedRestores(folder);
  UnpackedZpk u;
  u.work = std::make_unique<QTemporaryDir>(JoinPath(folder, QStringLiteral(".odtw-XXXXXX")));
  if (!u.work->isValid())
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(folder)));
  const QString unpacked = JoinPath(u.work->path(), QStringLiteral("archiwum"));
  ForceDirs(unpacked);
  {
    const int64_t size = GetFileSizeByName(request.container);
    int64_t counter = 0;
    ProgressRun run(0, size, QStringLiteral("Odtwarzanie"), false, QStringLiteral("Rozpakowywanie archiwum"));
    UnpackArchiveEntries(request.container, unpacked, Progress(), counter);
  }
  Step(hooks, QStringLiteral("rozpakowane"));

  u.source = unpacked;
  // Our own database moves as it stands when the versions agree; tables of other kinds always convert.
  if (request.convert || !FindPathNoCase(unpacked, Database::fileName())) {
    if (!hooks.convert)
      throw Error(QStringLiteral("Konwersja danych z wcześniejszej wersji jest niedostępna."));
    // The converter writes into a second folder, so the later steps see only its results; the
    // unpacked originals vanish together with the staging folder.
    u.source = JoinPath(u.work->path(), QStringLiteral("konwersja"));
    ForceDirs(u.source);
    hooks.convert(request.kind, unpacked, u.source);
  }
  return u;
}

} // namespace

void RestoreFolderFromZpk(ArchiveHost &host, const RestoreRequest &request, const RestoreHooks &hooks) {
  // Held in a local until the placing is over, since its destruction deletes the files still in
  // staging.
  const UnpackedZpk u = UnpackZpk(request, hooks);
  RestoreFolderFromUnpacked(host, request, u.source, hooks);
}

namespace {

// The archive inside a compressed SPK or SPA, extracted into the folder.
QString ExtractSingle(const QString &compressed, const QString &folder, const QString &wantedExtension,
                      SqxWindow *window) {
  SqxArchiver sqx(window);
  // The mask limits the extraction to the wanted kind, and the first file found is taken as the
  // archive.
  const QStringList names =
      sqx.ExtractArchive(compressed, folder, true, QStringLiteral("*") + wantedExtension);
  if (names.isEmpty())
    throw NoArchiveError(
        QStringLiteral("Wybrany zbiór nie zawiera archiwum lub jest kontynuacją archiwum (2 lub "
                       "kolejną częścią).\r\n\r\nWybierz inny zbiór i spróbuj ponownie."));
  return JoinPath(folder, names.first());
}

} // namespace

// Reports the outcome itself: success and errors are shown here, a No of the user ends without a
// message, and the caller gets just true or false.
bool RestoreArchiveFile(ArchiveHost &host, const FileRestoreRequest &request, const RestoreHooks &hooks,
                        SqxWindow *window) {
  const ProgramVars &v = Vars();
  const bool encoded = request.extension.compare(QStringLiteral(".apk"), Qt::CaseInsensitive) == 0;
  QString file = request.file;
  // With no file chosen, the archive is looked for in the work folder under its standard name; for
  // an encoded request the extension is changed to ".apk".
  if (file.isEmpty()) {
    const ZpkNames names = ZpkNamesOf(request.kind, v.FirmNo);
    file = JoinPath(Clean(v.WorkDir),
                    encoded ? QFileInfo(names.container).completeBaseName() + QStringLiteral(".apk")
                            : names.container);
  }
  // Compressed archives open in a working folder of their own, never in ARCHIWUM.
  QTemporaryDir work(JoinPath(Clean(v.WorkDir), QStringLiteral(".odtw-XXXXXX")));
  // True while a reopening of the tables is owed, so the code after the handlers knows whether to
  // do it.
  bool tablesClosed = false;
  try {
    // The suffix is that of the chosen file, before any extraction: ".apk" and ".spa" are refused
    // unless the request itself was made for ".apk". An SPA is then opened for the APK inside it,
    // an SPK for its ZPK.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if ((suffix == QLatin1String("apk") || suffix == QLatin1String("spa")) && !encoded)
      throw Error(QStringLiteral("Wybrane archiwum zawiera dane anonimowe (pozbawione danych osobowych). "
                                 "Archiwum takie jest przeznaczone do serwisowania danych i nie może być "
                                 "odtwarzane bezpośrednio."));
    if (!work.isValid())
      throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(v.WorkDir)));
    if (suffix == QLatin1String("spa") || suffix == QLatin1String("spk"))
      file = ExtractSingle(file, work.path(),
                           suffix == QLatin1String("spa") ? QStringLiteral(".apk") : QStringLiteral(".zpk"),
                           window);
    // Remembers the folder of a file chosen outside the work folder. This happens before the
    // header check, so the folder is remembered even when the archive is then refused.
    if (!request.file.isEmpty() && !SamePath(QFileInfo(request.file).path(), Clean(v.WorkDir)))
      host.SetArchiveDir(StripTrailingBackslash(QDir::toNativeSeparators(QFileInfo(request.file).path())));

    // All questions and refusals come before the tables are closed, so a No at this point leaves
    // the user's work open.
    HeaderCheck check;
    check.kind = request.kind;
    check.file = file;
    check.mode = HeaderCheckMode::File;
    const bool convert = CheckArchiveHeader(check);
    if (convert && !request.convertAllowed)
      throw Error(QStringLiteral("Niewykonana konwersja danych"));

    HourglassCursor hourglass;
    host.CloseAllTables();
    tablesClosed = true;
    RestoreRequest r;
    r.kind = request.kind;
    r.folder = request.folder;
    r.container = WholeContainer(file, work.path());
    r.convert = convert;
    r.keepLayouts = false;
    r.version = v.ProgramVersion;
    RestoreFolderFromZpk(host, r, hooks);
    // Cleared before the reopening, not after: if that fails, the code below must not try a second
    // time, as one close is matched by one reopen.
    tablesClosed = false;
    host.ReopenTables();
    InfoMsg(QStringLiteral("OK. Odtwarzanie zakończone pomyślnie"));
    return true;
  } catch (const Abort &) {
  } catch (const NoArchiveError &e) {
    // The wrong file was picked and nothing was tried, so the text stands without the failure
    // heading that the handlers below add.
    ErrorMsg(e.text(), true, QStringLiteral("Błąd"));
  } catch (const Error &e) {
    ErrorMsg(QStringLiteral("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\n") + e.text(), true,
             QStringLiteral("Błąd"));
  } catch (const std::exception &e) {
    ErrorMsg(QStringLiteral("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\n") +
                 QString::fromUtf8(e.what()),
             true, QStringLiteral("Błąd"));
  }
  if (tablesClosed) {
    // A failed reopening is shown as a second message and does not hide the first error or leave
    // the function as an exception.
    try {
      host.ReopenTables();
    } catch (const std::exception &e) {
      ErrorMsg(QString::fromUtf8(e.what()), true, QStringLiteral("Błąd"));
    }
  }
  return false;
}

namespace {

std::optional<QString> OldArchive(const QString &folder, const QString &base, const QString &extension) {
  return FindPathNoCase(folder, base + extension);
}

QString FirmBase(int firmNo) {
  return QStringLiteral("Dane") + QString::number(firmNo);
}

} // namespace

// Looks only at names, without reading a header; a ZPK or an SPK will do for either part.
OldFormatFound FindOldFormatArchives(const QString &folderText, int firmNo) {
  const QString folder = Clean(folderText);
  OldFormatFound found;
  found.general = OldArchive(folder, QStringLiteral("Bin"), QStringLiteral(".zpk")) ||
                  OldArchive(folder, QStringLiteral("Bin"), QStringLiteral(".spk"));
  const bool firm = OldArchive(folder, FirmBase(firmNo), QStringLiteral(".zpk")) ||
                    OldArchive(folder, FirmBase(firmNo), QStringLiteral(".spk"));
  // On a diskette the firm's archive counts only beside the general data's.
  found.firm = (!OnRemovable(folderText) || found.general) && firm;
  return found;
}

bool OldFormatDatesDiffer(const QString &folderText, int firmNo) {
  const QString folder = Clean(folderText);
  for (const QString &ext : {QStringLiteral(".zpk"), QStringLiteral(".spk")}) {
    // The first extension under which the general archive exists decides, ".zpk" before ".spk",
    // and the firm's file is looked for under the same one. Without it the answer is false. Only
    // the days are compared, so two files written at different hours of one day agree.
    const auto general = OldArchive(folder, QStringLiteral("Bin"), ext);
    if (!general)
      continue;
    const auto firm = OldArchive(folder, FirmBase(firmNo), ext);
    return firm && QFileInfo(*general).lastModified().date() != QFileInfo(*firm).lastModified().date();
  }
  return false;
}

// Works in two phases. First both archives are found, extracted and put to the user while the
// tables are open; then, with the tables closed, both are unpacked and checked before either is
// placed. Unlike RestoreArchiveFile it shows no errors but lets them out to the caller.
OldFormatOutcome RunOldFormatRestore(ArchiveHost &host, const OldFormatRequest &request,
                                     const RestoreHooks &hooks, SqxWindow *window) {
  const ProgramVars &v = Vars();
  const QString folder = Clean(request.folder);
  QTemporaryDir work(JoinPath(Clean(v.WorkDir), QStringLiteral(".odtw-XXXXXX")));
  if (!work.isValid())
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(v.WorkDir)));
  struct Checked {
    int kind = 0;
    QString container;
    bool convert = false;
  };
  auto check = [&](int kind) {
    const QString base = kind == 1 ? QStringLiteral("Bin") : FirmBase(v.FirmNo);
    Checked c;
    c.kind = kind;
    // A plain ZPK is preferred to a compressed SPK of the same name.
    if (const auto zpk = OldArchive(folder, base, QStringLiteral(".zpk"))) {
      c.container = *zpk;
    } else if (const auto spk = OldArchive(folder, base, QStringLiteral(".spk"))) {
      const QString into = JoinPath(work.path(), QString::number(kind));
      ForceDirs(into);
      c.container = ExtractSingle(*spk, into, QStringLiteral(".zpk"), window);
    } else {
      // Neither file is there: the expected name is passed on, and the header check is left to
      // refuse it.
      c.container = JoinPath(folder, base + QStringLiteral(".zpk"));
    }
    HeaderCheck h;
    h.kind = kind;
    h.file = c.container;
    h.mode = HeaderCheckMode::Folder;
    h.currentFirmCount = request.currentFirmCount;
    h.currentFirmName = request.currentFirmName;
    h.askPassword = request.askPassword;
    c.convert = CheckArchiveHeader(h);
    // Each part has its own subfolder, "1" or "2", so their files cannot collide. The container is
    // read whole only after the header check, so nobody is asked for further volumes of an archive
    // that is then refused.
    const QString into = JoinPath(work.path(), QString::number(kind));
    ForceDirs(into);
    c.container = WholeContainer(c.container, into);
    return c;
  };
  std::vector<Checked> runs;
  // The general archive is checked first but queued after the firm's, so the questions come in one
  // order and the staging in the other.
  std::optional<Checked> general;
  if (request.general)
    general = check(1);
  if (request.firm)
    runs.push_back(check(2));
  if (general)
    runs.push_back(*general);

  OldFormatOutcome outcome;
  // Stands before the try block, so the reopening in the handler runs only once the closing has
  // succeeded.
  host.CloseAllTables();
  try {
    FinishInterruptedJointRestores(Clean(v.MainDir));
    // Both archives unpacked and their databases checked before either folder changes; then the
    // folders are placed as one step, so a bad general archive leaves the firm as it was too.
    struct Staged {
      RestoreRequest request;
      UnpackedZpk unpacked;
    };
    // Owns the staging folders of all parts. It is declared before `joint` and so outlives it,
    // which keeps the unpacked files on disk until the placing is over.
    std::vector<Staged> staged;
    for (const Checked &c : runs) {
      RestoreRequest r;
      r.kind = c.kind;
      r.folder = c.kind == 1 ? ResolvePathNoCase(v.MainDir, QStringLiteral("BIN")) : v.FirmDir;
      r.container = c.container;
      r.convert = c.convert;
      r.keepLayouts = true;
      r.version = v.ProgramVersion;
      UnpackedZpk u = UnpackZpk(r, hooks);
      const auto db = FindPathNoCase(u.source, Database::fileName());
      if (!db)
        throw Error(QStringLiteral("Archiwum nie zawiera danych (") + Database::fileName() +
                    QLatin1Char(')'));
      CheckRestoredDatabase(*db, r.kind, PartName(r), host.DictionaryFiles());
      r.databaseChecked = true;
      staged.push_back({r, std::move(u)});
    }
    // Called once for the whole run, with 1 when general data is among the parts and 2 for a firm
    // alone. The copy of the hooks made next has it cleared, so the folders do not repeat it one
    // by one.
    if (hooks.closeConnections)
      hooks.closeConnections(general ? 1 : 2);
    RestoreHooks placing = hooks;
    placing.closeConnections = nullptr;
    FolderSetReplacement joint(Clean(v.MainDir));
    joint.FolderPlaced = [&hooks](const QString &) { Step(hooks, QStringLiteral("na miejscu")); };
    // Every folder is staged before any is placed; an error in the second part therefore comes
    // while the first one's live files are still in use.
    for (const Staged &s : staged)
      RestoreFolderFromUnpacked(host, s.request, s.unpacked.source, placing, &joint);
    joint.Place();
    // The outcome is filled in only after Place has returned, so it does not report a restore that
    // failed on the way.
    for (const Checked &c : runs) {
      outcome.restored = true;
      if (c.kind == 1) {
        outcome.generalRestored = true;
        outcome.generalConverted = c.convert;
      }
    }
  } catch (...) {
    host.ReopenTables();
    throw;
  }
  // Kept outside the try block, so that a failure here does not lead to a second reopening in the
  // handler.
  host.ReopenTables();
  return outcome;
}

} // namespace dz
