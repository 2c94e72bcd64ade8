/*
 * Moves an earlier version's data into the database in use, or converts one restored archive
 * folder. CheckEarlierVersion and ConfirmReplacingData ask the questions; Run calls neither, so
 * its caller has to go through them first. For two roots, Run stages each folder as a copy of the
 * live one, then the engine's tables over it, then the settings files, each step working on what
 * the step before left. The folder names gathered on the way tell ReplaceFolderEntries what to put
 * in place at the end. ConvertRestoredData instead hands the job, as a switch line, to a function
 * of its caller.
 */
#include "maintenance/earlier_version.h"

#include "maintenance/archive_files.h"

#include "data/kdm.h"
#include "data/table_references.h"
#include "foundation/archive_zpk.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "maintenance/archive_host.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/held_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace dz {

namespace {

// ReadProgramFolder reads the two keys of this section; CarryBinSettings writes the whole section
// back after the old program.ini has been copied.
const QString kGeneral = QStringLiteral("Ogólne");
const QString kVersionKey = QStringLiteral("Wersja");
const QString kNameKey = QStringLiteral("Nazwa programu");
const QString kProgramIni = QStringLiteral("program.ini");

// Paths are looked up whatever the case of their letters, so "BIN" also finds a folder spelled
// "Bin" where the file system tells them apart.
QString Sub(const QString &folder, const QString &name) {
  return ResolvePathNoCase(folder, name);
}

// The files an old program or our own engine hold while they work: never carried into a copy.
bool IsLockOrJournal(const QString &name) {
  const QString n = name.toLower();
  // ".lck.who" needs its own test, as such a name does not end with ".lck".
  return n.endsWith(QLatin1String(".lck")) || n.endsWith(QLatin1String(".lck.who")) ||
         n.endsWith(QLatin1String(".lock")) || n.endsWith(QLatin1String("-journal")) ||
         n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm"));
}

// Copies a file into the folder under the spelling the folder already has for its name.
void CopyInto(const QString &file, const QString &folder) {
  const QString target = ResolvePathNoCase(folder, QFileInfo(file).fileName());
  // QFile::copy refuses to overwrite, so a file already there has to be removed first.
  if (QFileInfo::exists(target) && !QFile::remove(target))
    throw Error(QStringLiteral("Nie można zastąpić pliku ") + NativePath(target));
  if (!QFile::copy(file, target))
    throw Error(QStringLiteral("Nie można skopiować pliku ") + NativePath(file) + QStringLiteral(" do ") +
                NativePath(folder));
}

// The live folder's files (its database among them) as the start of the converted folder: what the
// conversion does not replace stays as it was. Subfolders come too (the archives in "ARCHIWUM"),
// since the staged folder takes the live one's place whole; hidden ones are work folders.
void CopyFolderFiles(const QString &from, const QString &to) {
  // The folder is made before the source is looked at, so a firm that the live database does not
  // have yet still gets its empty folder for the engine to fill.
  if (!QDir().mkpath(to))
    throw Error(QStringLiteral("Nie można utworzyć folderu ") + NativePath(to));
  if (!QFileInfo(from).isDir())
    return;
  // Hidden files are asked for explicitly: without the flag they would be absent from the staged
  // folder and so lost when it takes the live one's place.
  for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
    if (!IsLockOrJournal(fi.fileName()))
      CopyInto(fi.absoluteFilePath(), to);
  // The filter has no Hidden flag, which is what keeps the work folders out. Links are skipped
  // too, so a link back to a parent folder cannot make the recursion endless.
  for (const QFileInfo &sub : QDir(from).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (!sub.isSymLink())
      CopyFolderFiles(sub.absoluteFilePath(), JoinPath(to, sub.fileName()));
}

// The number of steps a folder stands for on the progress bar: the tables of our database if the
// folder holds one, else its "*.db" files.
int CountDbFiles(const QString &folder) {
  if (HoldsOurDatabase(folder)) {
    Database db(folder, false);
    return int(db.tableNames().size());
  }
  return int(FilesOfMasks(folder, {QStringLiteral("*.db")}).size());
}

} // namespace

QString ConverterCaption(const ConverterSwitches &s) {
  if (s.archiveKind == 0)
    return QStringLiteral("Migrater");
  if (s.archiveKind == 1)
    return QStringLiteral("Migrater (BIN)");
  // Both kinds of slash are accepted: a firmDir of "C:/GM/DANE.3" gives "Migrater (DANE.3)".
  // Without a separator, or with one at the very end, the brackets stay empty.
  const QString d = QString(s.firmDir).replace(QLatin1Char('/'), QLatin1Char('\\'));
  const qsizetype at = d.lastIndexOf(QLatin1Char('\\'));
  return QStringLiteral("Migrater (") + (at < 0 ? QString() : d.mid(at + 1)) + QLatin1Char(')');
}

// "4.1" against "4.01": the majors are equal, the fractions "1" and "01" are padded on the right
// to "10" and "01", and 10 > 1 gives 1. Compared as plain numbers without the padding, both would
// be 1 and the versions would look equal.
int CompareProgramVersions(const QString &a, const QString &b) {
  // Anchored at the start only, so text after the number is ignored: "4.10b" reads as 4.10.
  static const QRegularExpression rx(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d*))?"));
  auto parts = [](const QString &v) {
    const QRegularExpressionMatch m = rx.match(v);
    if (!m.hasMatch())
      return std::pair<qint64, QString>(0, QString());
    // The digits after the point as a fraction: trailing zeros say nothing.
    QString fraction = m.captured(2).left(9);
    // With the zeros gone "4.10" and "4.1" both keep the fraction "1", and "4.0" keeps none, just
    // like "4".
    while (fraction.endsWith(QLatin1Char('0')))
      fraction.chop(1);
    // Each part is cut to nine digits, so the conversions to a 64-bit number, here and after the
    // padding below, cannot overflow.
    return std::pair<qint64, QString>(m.captured(1).left(9).toLongLong(), fraction);
  };
  const auto [ma, fa] = parts(a);
  const auto [mb, fb] = parts(b);
  if (ma != mb)
    return ma < mb ? -1 : 1;
  // The padding goes up to the longer fraction. When both are empty the width is 0, and toLongLong
  // gives 0 for the empty texts, so the versions are equal.
  const int width = int(std::max(fa.size(), fb.size()));
  const qint64 x = QString(fa).leftJustified(width, QLatin1Char('0')).toLongLong();
  const qint64 y = QString(fb).leftJustified(width, QLatin1Char('0')).toLongLong();
  return x < y ? -1 : x > y ? 1 : 0;
}

bool IsProgramFolder(const QString &folder) {
  if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
    return false;
  // BIN and DB must both be folders; a plain file of either name does not make this a program
  // folder.
  const auto bin = FindPathNoCase(folder, QStringLiteral("BIN"));
  const auto db = FindPathNoCase(folder, QStringLiteral("DB"));
  return bin && db && QFileInfo(*bin).isDir() && QFileInfo(*db).isDir();
}

bool IsSourceFirmFolderName(const QString &name) {
  // Group 1 is the point with its digits, group 2 the digits alone. "DANE" leaves both empty and
  // passes, while "DANE." does not match at all. A number too large for 64 bits converts to 0 and
  // is turned down like "DANE.0".
  static const QRegularExpression rx(QStringLiteral("^DANE(\\.(\\d+))?$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = rx.match(name);
  if (!m.hasMatch())
    return false;
  // "DANE.0" and "DANE.00" name no firm.
  return m.captured(2).isEmpty() ? m.captured(1).isEmpty() : m.captured(2).toLongLong() != 0;
}

QStringList SourceFirmFolders(const QString &root) {
  QStringList folders;
  // The order is whatever the file system gives; a caller that shows the names sorts them itself,
  // as ReplaceDataQuestion does.
  for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
    if (IsSourceFirmFolderName(name))
      folders << name;
  return folders;
}

// A root with BIN and DB but no program.ini is still valid, only with an empty version and name,
// which CheckEarlierVersion treats as unknown.
ProgramFolderInfo ReadProgramFolder(const QString &root) {
  ProgramFolderInfo info;
  info.valid = IsProgramFolder(root);
  if (!info.valid)
    return info;
  const auto ini = FindPathNoCase(root, QStringLiteral("BIN/") + kProgramIni);
  if (!ini)
    return info;
  const IniFile file(*ini);
  info.version = file.ReadString(kGeneral, kVersionKey, QString());
  info.name = file.ReadString(kGeneral, kNameKey, QString());
  return info;
}

// The comparison is exact, so the name must already be in upper case; for a program without a
// predecessor the result is empty.
QString ProgramDosName(const QString &upperName) {
  if (upperName == QLatin1String("RIZUVODIZ"))
    return QStringLiteral("Glimor Veririv");
  if (upperName == QLatin1String("ZTFAKTURY"))
    return QStringLiteral("Glimor Faktury");
  return {};
}

QString ReplaceDataQuestion(const QString &oldRoot, const QString &newRoot) {
  QStringList firms = SourceFirmFolders(StripTrailingBackslash(oldRoot));
  // In the firms' order: "DANE" (no number) first, then DANE.2 before DANE.10.
  std::sort(firms.begin(), firms.end(), [](const QString &a, const QString &b) {
    // mid(5) drops "DANE.": "DANE.10" gives 10 and "DANE.2" gives 2, where a comparison of texts
    // would put 10 first. For "DANE" nothing is left, which converts to 0 and sorts first.
    return a.mid(5).toULongLong() < b.mid(5).toULongLong();
  });
  const QString root = NativePath(StripTrailingBackslash(newRoot));
  QString what = QStringLiteral("dane ogólne (BIN)");
  // The firms are named only when the old root has some; the general data is named in any case,
  // since Run replaces BIN every time.
  if (!firms.isEmpty())
    what += QStringLiteral(" i dane firm (") + firms.join(QStringLiteral(", ")) + QLatin1Char(')');
  return QStringLiteral("Konwersja zastąpi ") + what + QStringLiteral(" w katalogu\r\n") + root +
         QStringLiteral("\r\ndanymi z katalogu\r\n") + NativePath(StripTrailingBackslash(oldRoot)) +
         QStringLiteral(".\r\n\r\nDotychczasowe dane z katalogu ") + root +
         QStringLiteral(" zostaną bezpowrotnie utracone.\r\n\r\nKontynuować?");
}

bool ConfirmReplacingData(const QString &oldRoot, const QString &newRoot) {
  return ConfirmMsg(ReplaceDataQuestion(oldRoot, newRoot), MbYesNo | MbDefButton2) == IdYes;
}

bool HoldsOurDatabase(const QString &folder) {
  // Only the existence of the file is tested; it is not opened.
  return QFileInfo::exists(JoinPath(folder, Database::fileName()));
}

EarlierVersionCheck CheckEarlierVersion(const QString &oldRoot, const QString &newRoot,
                                        const ProgramFolderInfo &oldInfo, const ProgramFolderInfo &newInfo,
                                        const QString &prefix, bool ours) {
  // The result starts as Stop with no error, so each plain return below is a silent stop after the
  // user's refusal, and a stop with a message has to fill in the error first.
  EarlierVersionCheck r;
  if (SamePath(oldRoot, newRoot)) {
    r.error = QStringLiteral("Wybrałeś takie same katalogi");
    return r;
  }
  const QString oldName = UpperCasePL(oldInfo.name);
  const QString newName = UpperCasePL(newInfo.name);
  // A question is asked when the names differ and the old one is not the DOS predecessor of the
  // new one. Any answer but "Tak" ends the check.
  if (oldName != newName && oldName != UpperCasePL(ProgramDosName(newName)) &&
      ConfirmMsg(QStringLiteral("Rodzaj wybranej bazy danych (") + oldName +
                     QStringLiteral(") różni się od rodzaju programu (") + UpperCasePL(prefix) +
                     QStringLiteral(")\r\n\r\nKontynuować?"),
                 MbYesNo) != IdYes)
    return r;
  // An old version that is absent or marked unknown skips the comparison, so it does not stop the
  // run as newer data would.
  const QString oldVersion = oldInfo.version.isEmpty() ? QStringLiteral("NIEZNANA") : oldInfo.version;
  if (!oldVersion.contains(QLatin1String("NIEZ")) &&
      CompareProgramVersions(oldVersion, newInfo.version) > 0) {
    r.error = QStringLiteral("W katalogu źródłowym są dane w nowszej wersji niż w docelowym");
    return r;
  }
  // Paradox tables are always converted; only a database of ours can move as it stands.
  if (ours && !oldInfo.version.isEmpty() && CompareProgramVersions(oldInfo.version, newInfo.version) == 0 &&
      oldName == newName) {
    // Refusing the plain move stops the run; it does not fall through to a conversion.
    if (ConfirmMsg(QStringLiteral("Dane z tej samej wersji programu. Przenieść dane bez konwersji?"),
                   MbYesNo) != IdYes)
      return r;
    r.start = EarlierVersionStart::CopyOnly;
    return r;
  }
  r.start = EarlierVersionStart::Convert;
  return r;
}

// Run calls this for each old folder just before reading it. It raises from within the staging,
// before the folder names are returned for the swap.
void CheckLockFiles(const QString &folder) {
  for (const QString &name : {QStringLiteral("pdoxusrs.lck"), QStringLiteral("paradox.lck")}) {
    const auto path = FindPathNoCase(folder, name);
    if (!path)
      continue;
    // This system would let the file go while another machine's program still holds it open:
    // a held file is a running program.
    if (IsFileHeld(*path) || !QFile::remove(*path))
      throw Error(QStringLiteral("Nie można wykonać konwersji danych znajdujących się w katalogu ") +
                  NativePath(folder) +
                  QStringLiteral("\r\nUpewnij się, że zamknięte są wszystkie programy korzystające z danych "
                                 "z tego katalogu i spróbuj ponownie."));
  }
}

// The host is kept by reference and the progress by plain pointer, so both must outlive this
// object. The progress may be null.
EarlierVersionConversion::EarlierVersionConversion(ArchiveHost &host, ConversionProgress *progress)
    : host_(host), progress_(progress) {}

// The sum has to agree with the offsets that Run passes to FolderStarted. With 30 tables in DB, 12
// in the live BIN and 3 old firm folders it is 30 * 3 + 12 = 102.
int EarlierVersionConversion::CountTables(const Request &r) const {
  const int firmTables = CountDbFiles(Sub(r.newRoot, QStringLiteral("DB")));
  if (r.archiveKind != 0)
    return firmTables;
  return firmTables * int(SourceFirmFolders(r.oldFolder).size()) +
         CountDbFiles(Sub(r.newRoot, QStringLiteral("BIN")));
}

void EarlierVersionConversion::ConvertInto(const QString &templ, const QString &source, const QString &target,
                                           bool copyOnly) {
  // A fresh engine serves each folder, and the links between detail and master tables are set
  // before it runs.
  TableConversion engine(host_, progress_);
  std::vector<ConversionLink> links;
  for (const TableReference &r : ProgramTableReferences())
    links.push_back({r.detailTable, r.detailField, r.masterTable, r.masterField});
  engine.setLinks(std::move(links));
  engine.Run(templ, source, target, copyOnly);
  const ConversionReport &r = engine.report();
  // The engine's report covers one folder, so its figures are added up here and report() gives
  // those of the whole run. Nothing resets them: a second Run on the same object adds to the
  // first.
  report_.skippedRows += r.skippedRows;
  report_.addedMasters += r.addedMasters;
  report_.replacedValues += r.replacedValues;
  report_.refusedTables += r.refusedTables;
  // The contractors register checks their data and address rows at its first opening; converted
  // rows must not look to it like a damaged database.
  if (!HoldsOurDatabase(target))
    return;
  try {
    // The connection lives only inside this block, so it is gone before the converted folder is
    // moved into its place.
    Database db(target, false);
    MakeAddressesConsistent(db);
  } catch (const std::exception &e) {
    throw Error(QStringLiteral("Błąd konwersji danych:\r\n\r\n") + ExceptionText(e));
  }
}

void EarlierVersionConversion::CarryBinSettings(const QString &oldBin, const QString &newBin,
                                                const Request &r) {
  // These files and the two below are carried whether or not the user asked for the settings.
  for (const QString &file : FilesOfMasks(oldBin, {QStringLiteral("*.zml")}))
    CopyInto(file, newBin);
  for (const QString &name : {QStringLiteral("bank.ini"), QStringLiteral("urzskarb.ini")}) {
    // Both files follow the old folder exactly: one that the old BIN lacks is removed from the new
    // BIN too, so that this version's copy does not stay beside the old data.
    if (const auto there = FindPathNoCase(oldBin, name))
      CopyInto(*there, newBin);
    else if (const auto here = FindPathNoCase(newBin, name); here && !QFile::remove(*here))
      throw Error(QStringLiteral("Nie można usunąć pliku ") + NativePath(*here));
  }
  if (!r.carrySettings) {
    if (const auto polasys = FindPathNoCase(oldBin, QStringLiteral("polasys.ini")))
      CopyInto(*polasys, newBin);
    return;
  }
  // The section "Ogólne" holds the version and the program's name. It is taken from the running
  // program's file, because the old file copied below would otherwise mark the converted database
  // with the old version.
  const QString running = r.runningProgramIni.isEmpty()
                              ? ResolvePathNoCase(Sub(r.newRoot, QStringLiteral("BIN")), kProgramIni)
                              : r.runningProgramIni;
  const QList<QPair<QString, QString>> general = IniFile(running).ReadSectionValues(kGeneral);
  // What this version keeps that the old one never had (the [FTP] server, say) stays.
  const IniDocument own = IniFile(ResolvePathNoCase(newBin, kProgramIni)).Read();
  // The names are searched for with a semicolon on both sides, so "a.ini" is not found inside
  // "ba.ini;". Layout files in this list are not carried over.
  const QString layouts = host_.LayoutFiles().toLower();
  for (const QString &file : FilesOfMasks(oldBin, {QStringLiteral("*.ini")}))
    if (!layouts.contains(QLatin1Char(';') + QFileInfo(file).fileName().toLower() + QLatin1Char(';')))
      CopyInto(file, newBin);
  IniFile target(ResolvePathNoCase(newBin, kProgramIni));
  // Three sources meet here: the copied old file wins over this version's own keys, which only
  // fill gaps, and the running "Ogólne" is written last and wins over both. With "Wersja" 3.20 in
  // the old file and 4.10 in the running one, 4.10 stays.
  target.Update([&](IniDocument &doc) {
    for (const QString &section : own.Sections())
      for (const auto &[key, value] : own.Values(section))
        if (!doc.ValueExists(section, key))
          doc.SetValue(section, key, value);
    for (const auto &[key, value] : general)
      doc.SetValue(kGeneral, key, value);
  });
}

void EarlierVersionConversion::Run(const Request &r) {
  const QString oldFolder = StripTrailingBackslash(r.oldFolder);
  const QString newRoot = StripTrailingBackslash(r.newRoot);
  // The templates: DB\BIN for the general folder, DB itself for each firm.
  const QString templBin = Sub(Sub(newRoot, QStringLiteral("DB")), QStringLiteral("BIN"));
  const QString templFirm = Sub(newRoot, QStringLiteral("DB"));
  int done = 0;
  // Takes the offset by reference, so each call reports the tables of the folders finished so far.
  // Both callbacks are optional.
  auto started = [&](const QString &caption) {
    if (FolderCaption)
      FolderCaption(caption);
    if (FolderStarted)
      FolderStarted(done);
  };

  if (r.archiveKind != 0) {
    // A restored archive's folder into the caller's folder, which the caller puts in place.
    const QString target = StripTrailingBackslash(r.targetDir);
    // There is a single folder, so no caption and an offset of 0. This path ignores copyOnly,
    // stages nothing and does not call BeforeReplace.
    started(QString());
    if (r.archiveKind == 1) {
      ConvertInto(templBin, oldFolder, target, false);
      CarryBinSettings(oldFolder, target, r);
    } else {
      ConvertInto(templFirm, oldFolder, target, false);
      if (r.carrySettings)
        for (const QString &file : FilesOfMasks(oldFolder, {QStringLiteral("*.ini")}))
          CopyInto(file, target);
    }
    return;
  }

  // Counted before BeforeReplace, because counting may open the live databases, which must be
  // closed from there on.
  const int binTables = CountDbFiles(Sub(newRoot, QStringLiteral("BIN")));
  const int firmTables = CountDbFiles(templFirm);
  const QString oldBin = Sub(oldFolder, QStringLiteral("BIN"));
  // Nothing of the live database may stay open while its files are copied and replaced.
  if (BeforeReplace)
    BeforeReplace();
  // The function fills the staging folder and returns the entries to swap. An exception in any
  // folder leaves it before that list is returned.
  ReplaceFolderEntries(newRoot, [&](const QString &staged) {
    QStringList names;
    CheckLockFiles(oldBin);
    started(QStringLiteral("Migrater (BIN)"));
    const QString liveBin = Sub(newRoot, QStringLiteral("BIN"));
    // The staged folder takes the spelling of the live one, so it replaces "Bin" instead of
    // standing beside it as "BIN".
    const QString binName = QFileInfo(liveBin).fileName();
    const QString newBin = JoinPath(staged, binName);
    // The copy must come first: CarryBinSettings later reads this version's own program.ini from
    // it.
    CopyFolderFiles(liveBin, newBin);
    ConvertInto(templBin, oldBin, newBin, r.copyOnly);
    CarryBinSettings(oldBin, newBin, r);
    names << binName;
    done += binTables;
    // Only firms of the old root are staged and listed; a live firm folder without a counterpart
    // there is not among the returned names.
    for (const QString &firm : SourceFirmFolders(oldFolder)) {
      const QString oldFirm = JoinPath(oldFolder, firm);
      CheckLockFiles(oldFirm);
      started(QStringLiteral("Migrater (") + firm + QLatin1Char(')'));
      const QString liveFirm = Sub(newRoot, firm);
      const QString firmName = QFileInfo(liveFirm).fileName();
      const QString newFirm = JoinPath(staged, firmName);
      CopyFolderFiles(liveFirm, newFirm);
      ConvertInto(templFirm, oldFirm, newFirm, r.copyOnly);
      if (r.carrySettings)
        for (const QString &file : FilesOfMasks(oldFirm, {QStringLiteral("*.ini")}))
          CopyInto(file, newFirm);
      names << firmName;
      done += firmTables;
    }
    // A connection opened meanwhile (the engine's field rules read the tables) goes before the swap.
    if (BeforeReplace)
      BeforeReplace();
    return names;
  });
  // Reached only when the replacement has returned without an exception, so a failed run does not
  // erase the settings.
  if (!r.carrySettings)
    host_.settings().EraseFirmSettings(1);
}

void ConvertRestoredData(const std::function<bool(const QString &switches)> &wizard, int kind,
                         const QString &unpacked, const QString &target, bool ledgerRequested) {
  // Calling an empty std::function would raise std::bad_function_call; this gives the user a
  // message instead.
  if (!wizard)
    throw Error(QStringLiteral("Konwersja danych z wcześniejszej wersji jest niedostępna."));
  const ProgramVars &v = Vars();
  ConverterSwitches s;
  s.mainDir = QDir::toNativeSeparators(v.MainDir);
  s.firmDir = QDir::toNativeSeparators(v.FirmDir);
  s.version = v.ProgramVersion;
  s.prefix = v.ProductPrefix;
  s.sourceKind = QStringLiteral("WINDOWS");
  s.archiveKind = kind;
  s.archiveDir = QDir::toNativeSeparators(unpacked);
  s.targetDir = QDir::toNativeSeparators(target);
  s.ledgerRequested = ledgerRequested;
  // A false result raises before the deletion below, so the unpacked folder is kept when the
  // conversion was not done.
  if (!wizard(ConverterSwitchString(s)))
    throw Error(QStringLiteral("Niewykonana konwersja danych"));
  // The unpacked tables are not needed once converted: their room goes back before the placing.
  DeleteDirTree(unpacked, unpacked);
}

} // namespace dz
