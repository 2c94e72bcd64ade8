/*
 * Packs the chosen firms and the general data into parts, gathers the parts in WorkDir/ARCHIWUM
 * and zips them, led by ainfo.bak, into the target volumes. RunSpxArchive drives the run: MakePart
 * builds each part, MakeSingleFirmCopy first trims the general data to one firm when asked,
 * AinfoBak describes the parts that were made, and the stamps follow once the volumes are written.
 * The list of archived items links these steps, so content lines, zip entries and stamps agree.
 * The date mark functions stand apart and work on file names alone.
 */
#include "maintenance/spx_archive.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "maintenance/archive_files.h"
#include "maintenance/sqx_archiver.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/db_field.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dz {

namespace {

// Positions counted from 1, as the name's mark rule counts them.
bool MarkSpan(const QString &name, qsizetype &open, qsizetype &close) {
  open = name.indexOf(QLatin1Char('['));
  close = name.indexOf(QLatin1Char(']'));
  if (open < 0 || close < 0)
    return false;
  // In "dane[03-15].spx" the brackets are at 4 and 10, so middle is (5 + 11) / 2 = 8 and
  // name.at(7) is the "-". Only the first "[" and the first "]" count, and the characters around
  // the dash are not checked to be digits.
  const qsizetype middle = ((open + 1) + (close + 1)) / 2; // 1-based
  return middle >= 1 && middle <= name.size() && name.at(middle - 1) == QLatin1Char('-');
}

QString Folder(const QString &path) {
  return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The folder of a firm: "DANE.<i>" of the database root, found without regard to letter case.
QString FirmFolder(int id) {
  return Folder(ResolvePathNoCase(Vars().MainDir, QStringLiteral("DANE.") + QString::number(id)));
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  // QFile buffers its writes, so a full disk may show only at flush(); testing it here keeps a
  // cut-off file from passing as written.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
    throw Error(
        QStringLiteral("Błąd zapisu zbioru: %1 (%2)").arg(QDir::toNativeSeparators(path), f.errorString()));
}

// Removes the files directly in the folder. Subfolders keep theirs, which is why
// MakeSingleFirmCopy empties ARCHIWUM with a call of its own.
void EmptyFolderFiles(const QString &folder) {
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    DeleteFileChecked(JoinPath(folder, name));
}

// One part: leftovers, packing, a snapshot and the folder's files into <folder>/ARCHIWUM/<name>,
// then a copy into the run's collecting folder.
void MakePart(ArchiveHost &host, const SpxRequest &request, SqxWindow *window, const QString &folder,
              const QString &partName, const QString &packCaption, const QString &excludedNames, int k, int m,
              const QString &collect) {
  DeleteArchiveLeftovers(folder);
  // Packing comes before the snapshot, so that the part holds the tables as packed.
  if (request.pack)
    host.PackTables(folder, packCaption);
  const QString archiveDir = JoinPath(folder, QStringLiteral("ARCHIWUM"));
  ForceDirs(archiveDir);
  const QString part = JoinPath(archiveDir, partName);
  if (QFileInfo::exists(part))
    DeleteFileChecked(part);
  // Keep this object in scope until the part is compressed: the item list below is built from its
  // path.
  const FolderSnapshot taken(archiveDir, folder, host.DictionaryFiles());
  const QString &snapshot = taken.Path();
  SqxArchiver sqx(window);
  sqx.FileCountMode = true;
  sqx.Password = request.password;
  sqx.ExcludedNames = excludedNames;
  const std::vector<ArchiveItem> items = SpxPartItems(folder, snapshot, sqx, excludedNames);
  // The last argument numbers the part, such as "2/3" for the second of three ticked items.
  sqx.CompressToArchive(items, part, true, QString::number(k) + QLatin1Char('/') + QString::number(m));
  // QFile::copy does not overwrite, so this relies on RunSpxArchive having emptied the collecting
  // folder at the start of the run.
  if (!QFile::copy(part, JoinPath(collect, partName)))
    throw Error(QStringLiteral("Błąd kopiowania zbioru: %1").arg(QDir::toNativeSeparators(part)));
}

void StampFirmRow(int firmId, const QDateTime &now) {
  Dataset firms(&FolderDatabase(CommonFolder()));
  firms.setTableName(QStringLiteral("FIRM.DB"));
  firms.open();
  // A firm without a row in FIRM.DB is passed over with no error.
  if (firms.locate(QStringLiteral("@I"), firmId)) {
    firms.edit();
    firms.fieldByName(QStringLiteral("LastArchiveDate")).setDate(now.date());
    firms.fieldByName(QStringLiteral("LastArchiveTime")).setValue(now.time());
    firms.post();
  }
  firms.close();
}

} // namespace

QString DateMark(const QDate &date) {
  return QStringLiteral("[%1-%2]")
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool HasDateMark(const QString &name) {
  qsizetype open = 0, close = 0;
  return MarkSpan(name, open, close);
}

QString PutDateMark(const QString &name, const QDate &date) {
  const QString mark = DateMark(date);
  qsizetype open = 0, close = 0;
  // Replacing the mark that is there keeps a name from gathering a new one with each archive.
  if (MarkSpan(name, open, close))
    return name.left(open) + mark + name.mid(close + 1, 100);
  // The search runs on a lowercase copy but the original is cut, so for 15 March "Kopia.SPX"
  // becomes "Kopia[03-15].SPX" with its extension as typed.
  const qsizetype spx = name.toLower().indexOf(QLatin1String(".spx"));
  if (spx >= 0)
    return name.left(spx) + mark + name.mid(spx);
  return name + mark;
}

QString NameWithTodaysMark(const QString &name, const QDate &today, const QDate &workingDate) {
  // The mark has no year, so one from the same day of another year counts as today's. An invalid
  // working date is left out because its month and day are 0 and it would match "[00-00]".
  if (name.contains(DateMark(today)) || (workingDate.isValid() && name.contains(DateMark(workingDate))))
    return name;
  return PutDateMark(name, today);
}

// ParseAinfo finds the firm number between "Dane firmy (" and the next ")", so this wording must
// change in both places or in neither.
QString SpxItemText(const ArchiveFirm &firm) {
  return QStringLiteral("Dane firmy (") + QString::number(firm.id) + QStringLiteral(") [") + firm.name +
         QLatin1Char(']');
}

QByteArray AinfoBak(const SpxRequest &request, const std::vector<SpxContentItem> &archived) {
  const ProgramVars &v = Vars();
  QStringList lines;
  // Program= goes first, so ParseAinfo can stop there, before the rest is read, when the archive
  // is another program's. Haslo= carries a verifier made from the password, not the password.
  lines << QStringLiteral("Program=") + v.ProductPrefix << QStringLiteral("Wersja=") + v.ProgramVersion
        << QStringLiteral("Uzytkownik=") + v.UserName
        << QStringLiteral("Haslo=") + QString::fromLatin1(ArchivePasswordVerifier(request.password))
        << QStringLiteral("Data=") + request.now.date().toString(QStringLiteral("dd-MM-yyyy"))
        << QStringLiteral("Czas=") + request.now.time().toString(QStringLiteral("hh:mm:ss"));
  // The number is the item's place in the window's list and may have gaps: items 0 and 3 give
  // Zawartosc0 and Zawartosc3. ParseAinfo ignores it and goes by the order of the lines.
  for (const SpxContentItem &item : archived)
    lines << QStringLiteral("Zawartosc") + QString::number(item.index) + QLatin1Char('=') + item.text;
  for (int j = 0; j < request.description.size(); ++j)
    lines << QStringLiteral("Opis") + QString::number(j) + QLatin1Char('=') + request.description[j];
  QByteArray out;
  for (const QString &line : lines)
    out += ToCp1250(line) + "\r\n";
  return out;
}

// The database and the plain files are copied first and rows are deleted only in the copy, so the
// live tables keep all their firms. A failure part-way leaves the folder half filled; the next
// call clears its files before it starts.
void MakeSingleFirmCopy(const QString &binFolder, const QString &copyFolder, int firmId,
                        const QString &dictionaryFiles) {
  ForceDirs(copyFolder);
  const QString copyArchive = JoinPath(copyFolder, QStringLiteral("ARCHIWUM"));
  if (QFileInfo(copyArchive).isDir())
    EmptyFolderFiles(copyArchive);
  EmptyFolderFiles(copyFolder);
  // The tables through SQLite, the other plain files as they are.
  TakeSnapshot(binFolder, JoinPath(copyFolder, Database::fileName()), dictionaryFiles);
  for (const QString &name : QDir(binFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString lower = name.toLower();
    if (NeverArchived(name) || lower.contains(QLatin1String(".exe")) ||
        lower.contains(QLatin1String(".chm")) || lower.contains(QLatin1String(".pdf")))
      continue;
    // The user's break is raised as a plain Error, so RunSpxArchive wraps it in its failure text.
    if (ProgressBreakRequested())
      throw Error(QStringLiteral("Kopiowanie przerwane przez użytkownika"));
    const QString source = JoinPath(binFolder, name);
    // A symbolic link ends the run; it is neither followed nor skipped.
    if (QFileInfo(source).isSymLink() || !QFile::copy(source, JoinPath(copyFolder, name)))
      throw Error(QStringLiteral("Błąd kopiowania zbioru: %1").arg(QDir::toNativeSeparators(source)));
  }
  HourglassCursor hourglass;
  Database copy(copyFolder, false);
  Database::Transaction t(copy);
  copy.exec(QStringLiteral("DELETE FROM \"FIRM.DB\" WHERE \"@I\" <> ?"), {firmId});
  // A table that does not resolve is skipped, so data lacking one of these can still be archived.
  // A table name cannot be bound as a parameter, hence the resolved name goes into the text. Rows
  // whose @IFirma is NULL stay, since NULL <> ? is not true in SQL.
  for (const char *table : {"BANKACC.DB", "Owners.DB", "ADRMPD.DB"})
    if (const auto ref = copy.resolveTable(QString::fromLatin1(table)))
      copy.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"@IFirma\" <> ?").arg(ref->name), {firmId});
  t.commit();
}

void RunSpxArchive(ArchiveHost &host, const SpxRequest &request, SqxWindow *window) {
  const QString bin = Folder(CommonFolder());
  std::vector<SpxContentItem> archived;
  // Stands before the try, so an error raised while closing leaves without a call of ReopenTables.
  host.CloseAllTables();
  try {
    try {
      const QString collect = JoinPath(Folder(Vars().WorkDir), QStringLiteral("ARCHIWUM"));
      ForceDirs(collect);
      EmptyFolderFiles(collect);
      const int m = int(request.items.size());
      int k = 0;
      for (const SpxContentItem &item : request.items) {
        // Counted before the folder is tested, so a skipped firm uses up its number: with three
        // items and the second one's folder missing, the labels are 1/3 and 3/3.
        ++k;
        if (item.firmId != 0) {
          const QString folder = FirmFolder(item.firmId);
          if (!QFileInfo(folder).isDir())
            continue; // a firm without its folder has nothing to archive
          const QString partName =
              QStringLiteral("dane") + QString::number(item.firmId) + QStringLiteral(".bak");
          MakePart(host, request, window, folder, partName,
                   QStringLiteral("Archiwizacja danych firmy (") + QString::number(item.firmId) +
                       QLatin1Char(')'),
                   host.DictionaryFiles(), k, m, collect);
        } else {
          QString folder = bin;
          if (request.singleFirm) {
            int chosen = 0;
            // The first firm in list order decides whose rows stay, wherever the general data
            // stands in the list.
            for (const SpxContentItem &other : request.items)
              if (other.firmId != 0) {
                chosen = other.firmId;
                break;
              }
            folder = JoinPath(Folder(Vars().WorkDir), QStringLiteral("TW.TMP"));
            MakeSingleFirmCopy(bin, folder, chosen, host.DictionaryFiles());
          }
          // In single-firm mode folder is TW.TMP, so packing and the snapshot work on the trimmed
          // copy and not on BIN.
          MakePart(host, request, window, folder, QStringLiteral("bin.bak"),
                   QStringLiteral("Archiwizacja danych ogólnych"),
                   host.DictionaryFiles() + host.LayoutFiles(), k, m, collect);
        }
        // A skipped firm does not get here, so ainfo.bak lists no part that the archive lacks.
        archived.push_back(item);
      }
      const QString ainfo = JoinPath(collect, QStringLiteral("ainfo.bak"));
      WriteFile(ainfo, AinfoBak(request, archived));
      // ainfo.bak first: a restore reads it from the first volume alone.
      std::vector<ArchiveItem> items{{ainfo, QStringLiteral("ainfo.bak")}};
      for (const SpxContentItem &item : archived) {
        const QString name =
            item.firmId == 0 ? QStringLiteral("bin.bak")
                             : QStringLiteral("dane") + QString::number(item.firmId) + QStringLiteral(".bak");
        items.push_back({JoinPath(collect, name), name});
      }
      SqxArchiver sqx(window);
      sqx.CompressToVolumes(items, request.target, true, request.volumeIndex);
    } catch (const Abort &) {
      // Abort passes on without the failure text. Handlers are tried in order, so this one must
      // stay ahead of the wider ones.
      throw;
    } catch (const Error &e) {
      throw Error(QStringLiteral("Błąd. Archiwizacja nie została wykonana.\r(") + e.text() + QLatin1Char(')'),
                  e.detail());
    } catch (const std::exception &e) {
      throw Error(QStringLiteral("Błąd. Archiwizacja nie została wykonana.\r(") +
                  QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
    // The stamps of what the archive holds, in the live tables.
    for (const SpxContentItem &item : archived) {
      if (item.firmId != 0)
        StampFirmRow(item.firmId, request.now);
      else
        host.WriteProgramString(Vars().GeneralSection, QStringLiteral("Ostatnia archiwizacja BIN"),
                                request.now.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    }
  } catch (...) {
    host.ReopenTables();
    throw;
  }
  // Outside the try, so an error raised here does not lead to a second reopening in the handler
  // above.
  host.ReopenTables();
}

} // namespace dz
