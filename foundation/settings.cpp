/*
 * Maps each setting to an ini file and passes the reads and writes on to IniFile. Calls on
 * program.ini build a new IniFile from the current MainDir, and the writers among them go through
 * ProgramFileForWriting, which throws when MainDir is empty. The user's files instead keep the
 * paths they got in OpenUserFiles until they are closed or opened again. Secrets go to a file of
 * the user's own configuration folder, under section names that also carry the database's path, so
 * one file serves several databases.
 */
#include "foundation/settings.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace dz {

namespace {

const QString kFirmPrefix = QStringLiteral("Firma_");
const QString kReportSection = QStringLiteral("Zestaw");

// The user's configuration folder of this program, created (owner only) when missing.
QString OwnConfigFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules tell programs to ignore a relative path here, so it is treated like an unset
  // one.
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.config");
  // Only the last extension is dropped: "a.b.ini" gives the folder "a.b".
  QString name = QFileInfo(Vars().IniName).completeBaseName();
  if (name.isEmpty())
    name = QStringLiteral("DEzozore");
  const QString folder = QDir(base).filePath(name);
  // The mode is set only on a folder created here; one that already exists keeps the rights it
  // has.
  if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  return QDir::toNativeSeparators(folder);
}

// <MainDir>/BIN when MainDir is set and the folder exists (in any letter case), else empty.
QString ExistingBinFolder() {
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return {};
  const QString bin = ResolvePathNoCase(QDir::cleanPath(QDir(mainDir).filePath(QStringLiteral("BIN"))));
  return QFileInfo(bin).isDir() ? bin : QString();
}

// Only builds the path: unlike ExistingBinFolder it neither checks that the folder exists nor
// looks for another letter case. The result is empty while MainDir is empty.
QString BinFilePath(const QString &fileName) {
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return {};
  return QDir::toNativeSeparators(QDir(mainDir).filePath(QStringLiteral("BIN/") + fileName));
}

IniFile ProgramFile() {
  return IniFile(ProgramIniPath());
}

// Writers of program.ini need a database folder.
IniFile ProgramFileForWriting() {
  const QString path = ProgramIniPath();
  if (path.isEmpty())
    throw Error(QStringLiteral("Błąd zapisu pliku ustawień program.ini"),
                QStringLiteral("Nie wybrano katalogu bazy danych"));
  return IniFile(path);
}

// The secret file's section for a section of this database's program.ini.
QString SecretSection(const QString &section) {
  QString place = Vars().MainDir;
  // The canonical path makes a database reached through a symbolic link share its secrets with the
  // direct path. It is empty for a folder that does not exist, and then MainDir is used as it
  // stands.
  const QString canonical = QFileInfo(place).canonicalFilePath();
  if (!canonical.isEmpty())
    place = canonical;
  QString name = section + QLatin1Char('@') + QDir::toNativeSeparators(place);
  // A "]" or a line break would end the section header early. Section "Serwer" of /srv/a]b becomes
  // "Serwer@/srv/a_b".
  name.replace(QRegularExpression(QStringLiteral("[\\]\\r\\n]")), QStringLiteral("_"));
  return name;
}

IniFile SecretsFile() {
  IniFile f(SecretsFilePath());
  f.SetPrivate(true);
  return f;
}

// The number that the digits of a name make, all other characters dropped.
std::optional<long long> DigitsOf(const QString &name) {
  QString digits;
  for (QChar c : name)
    if (c >= u'0' && c <= u'9')
      digits += c;
  // Eighteen digits always fit in a long long, so the conversion cannot overflow. "Firma_007"
  // gives 7; a name without digits gives no number, which equals no firm.
  if (digits.isEmpty() || digits.size() > 18)
    return std::nullopt;
  return digits.toLongLong();
}

// A settings write the caller does not hear of: the user does, with the setting's file.
void TellWriteFailure(const Error &e) {
  if (ProgramIniPath().isEmpty()) // no database folder yet: nothing was meant to be stored
    return;
  ErrorMsg(e.detail().isEmpty() ? e.text()
                                : e.text() + QStringLiteral("\r\n(") + e.detail() + QLatin1Char(')'));
}

} // namespace

// Asking for this path may create the configuration folder, as OwnConfigFolder does so when it is
// missing.
QString ProgramOwnIniPath() {
  return QDir(OwnConfigFolder()).filePath(Vars().IniName);
}

QString DatabaseOwnIniPath() {
  return BinFilePath(Vars().IniName);
}

QString SecretsFilePath() {
  return QDir(OwnConfigFolder()).filePath(QStringLiteral("secrets.ini"));
}

QString ProgramIniPath() {
  return BinFilePath(QStringLiteral("program.ini"));
}

Settings::Settings() = default;
Settings::~Settings() = default;

// --- program.ini ---

QString Settings::ReadProgramString(const QString &section, const QString &key, const QString &def) const {
  return ProgramFile().ReadString(section, key, def);
}

bool Settings::ReadProgramBool(const QString &section, const QString &key, bool def) const {
  return ProgramFile().ReadBool(section, key, def);
}

int Settings::ReadProgramInteger(const QString &section, const QString &key, int def) const {
  return ProgramFile().ReadInteger(section, key, def);
}

QDate Settings::ReadProgramDate(const QString &section, const QString &key, const QDate &def) const {
  return ProgramFile().ReadDate(section, key, def);
}

void Settings::WriteProgramString(const QString &section, const QString &key, const QString &value) {
  // The caller goes on whatever happens, but a value that was not stored is told, not lost unseen.
  try {
    ProgramFileForWriting().WriteString(section, key, value);
  } catch (const Error &e) {
    TellWriteFailure(e);
  }
}

// Unlike WriteProgramString, this lets the error out, also the one for a missing database folder,
// so callers must be ready for it.
void Settings::WriteProgramBool(const QString &section, const QString &key, bool value) {
  ProgramFileForWriting().WriteBool(section, key, value);
}

void Settings::WriteProgramInteger(const QString &section, const QString &key, int value) {
  ProgramFileForWriting().WriteInteger(section, key, value);
}

void Settings::WriteProgramDate(const QString &section, const QString &key, const QDate &value) {
  try {
    ProgramFileForWriting().WriteDate(section, key, value);
  } catch (const Error &e) {
    TellWriteFailure(e);
  }
}

void Settings::DeleteProgramKey(const QString &section, const QString &key) {
  ProgramFileForWriting().DeleteKey(section, key);
}

void Settings::EraseProgramSection(const QString &section) {
  ProgramFileForWriting().EraseSection(section);
}

// Any mode other than 0 or 1 erases nothing.
void Settings::EraseFirmSettings(int mode) {
  if (ExistingBinFolder().isEmpty())
    return;
  const int firmNo = Vars().FirmNo;
  ProgramFileForWriting().Update([&](IniDocument &doc) {
    for (const QString &name : doc.Sections()) {
      if (!name.startsWith(kFirmPrefix))
        continue;
      // Compared as numbers, so for firm 7 both "Firma_7" and "Firma_007" are erased.
      if (mode == 1 || (mode == 0 && DigitsOf(name) == firmNo))
        doc.EraseSection(name);
    }
  });
}

// With Firma_1 and Firma_2 in the source and Firma_2 and Firma_3 in the document, the result holds
// the source's Firma_1 and Firma_2, and Firma_3 is gone.
void MergeFirmSections(IniDocument &doc, const IniDocument &source) {
  QStringList taken;
  for (const QString &name : source.Sections()) {
    if (!name.startsWith(kFirmPrefix))
      continue;
    taken.append(name);
    // Erased before the copying, so that keys the source lacks do not survive among the new ones.
    doc.EraseSection(name);
    for (const auto &[key, value] : source.Values(name))
      doc.SetValue(name, key, value);
  }
  // Letter case is ignored here, or a section just filled from the source could be erased again
  // for being spelled differently in the document.
  for (const QString &name : doc.Sections())
    if (name.startsWith(kFirmPrefix) && !taken.contains(name, Qt::CaseInsensitive))
      doc.EraseSection(name);
  // Erased even when the source has no such section; the document then ends up without one.
  doc.EraseSection(kReportSection);
  for (const QString &name : source.Sections())
    if (name.compare(kReportSection, Qt::CaseInsensitive) == 0) {
      for (const auto &[key, value] : source.Values(name))
        doc.SetValue(kReportSection, key, value);
      break;
    }
}

void Settings::MergeFirmSettings(const QString &path) {
  if (ExistingBinFolder().isEmpty())
    return;
  // Without the other database's file there is nothing to take its firms from; erasing this
  // database's firm and report settings then would only lose them.
  const IniFile other(path);
  if (!other.Exists())
    return;
  // Read in full before the update starts, so a failure to read the other file leaves this
  // database's file untouched.
  const IniDocument source = other.Read();
  ProgramFileForWriting().Update([&](IniDocument &doc) { MergeFirmSections(doc, source); });
}

// --- secrets ---

QString Settings::ReadProgramSecret(const QString &section, const QString &key) const {
  if (const auto own = SecretsFile().Read().Value(SecretSection(section), key))
    return *own;
  return ReadProgramString(section, key, QString());
}

void Settings::WriteProgramSecret(const QString &section, const QString &key, const QString &value) {
  // Stored first, and only then is the clear-text copy removed: if this write throws, the old
  // value can still be read from program.ini.
  SecretsFile().WriteString(SecretSection(section), key, value);
  if (ProgramFile().ValueExists(section, key))
    DeleteProgramKey(section, key);
}

// --- the user's files ---

void Settings::OpenUserFiles(int userNo) {
  // The paths are fixed here, so a later change of MainDir reaches these files only when they are
  // opened again.
  userIni_ = std::make_unique<IniFile>(BinFilePath(QStringLiteral("user%1.ini").arg(userNo)));
  userIni2_ = std::make_unique<IniFile>(BinFilePath(QStringLiteral("user%1_2.ini").arg(userNo)));
  userQueryIni_ = std::make_unique<IniFile>(BinFilePath(QStringLiteral("userQ%1.ini").arg(userNo)));
}

// Pointers got earlier from UserIni, UserIni2 or UserQueryIni are dangling after this, and
// likewise after another OpenUserFiles.
void Settings::CloseUserFiles() {
  userIni_.reset();
  userIni2_.reset();
  userQueryIni_.reset();
}

// The userQ file has no kind number, so the Read and Write methods cannot reach it; it is used
// through UserQueryIni.
IniFile *Settings::UserFile(int kind) const {
  switch (kind) {
  case 1:
    return userIni_.get();
  case 2:
    return userIni2_.get();
  default:
    return nullptr;
  }
}

QString Settings::ReadUserString(const QString &section, const QString &key, int kind,
                                 const QString &def) const {
  const IniFile *f = UserFile(kind);
  // The default counts only while the file is open; without one the answer is empty whatever def
  // says.
  return f ? f->ReadString(section, key, def) : QString();
}

void Settings::WriteUserString(const QString &section, const QString &key, int kind, const QString &value) {
  if (IniFile *f = UserFile(kind))
    f->WriteString(section, key, value);
}

int Settings::ReadUserInteger(const QString &section, const QString &key, int kind, int def) const {
  const IniFile *f = UserFile(kind);
  return f ? f->ReadInteger(section, key, def) : 0;
}

void Settings::WriteUserInteger(const QString &section, const QString &key, int kind, int value) {
  if (IniFile *f = UserFile(kind))
    f->WriteInteger(section, key, value);
}

bool Settings::ReadUserBool(const QString &section, const QString &key, int kind, bool def) const {
  const IniFile *f = UserFile(kind);
  return f ? f->ReadBool(section, key, def) : false;
}

void Settings::WriteUserBool(const QString &section, const QString &key, int kind, bool value) {
  if (IniFile *f = UserFile(kind))
    f->WriteBool(section, key, value);
}

QDate Settings::ReadUserDate(const QString &section, const QString &key, int kind, const QDate &def) const {
  const IniFile *f = UserFile(kind);
  // Dates differ from the other readers: without an open file the caller's default comes back.
  return f ? f->ReadDate(section, key, def) : def;
}

void Settings::WriteUserDate(const QString &section, const QString &key, int kind, const QDate &value) {
  if (IniFile *f = UserFile(kind))
    f->WriteDate(section, key, value);
}

QString Settings::ReadUserText(const QString &section, const QString &key, int kind,
                               const QString &def) const {
  const IniFile *f = UserFile(kind);
  // The default goes through SplitLines too, so it has to be given in the stored form, with line
  // breaks already encoded.
  return f ? ini::SplitLines(f->ReadString(section, key, def)) : QString();
}

void Settings::WriteUserText(const QString &section, const QString &key, int kind, const QString &text) {
  // An ini value takes a single line, so the breaks are encoded before the write; ReadUserText
  // turns them back.
  if (IniFile *f = UserFile(kind))
    f->WriteString(section, key, ini::JoinLines(text));
}

double Settings::ReadUserFloat(const QString &section, const QString &key, int kind, double def) const {
  const IniFile *f = UserFile(kind);
  return f ? f->ReadFloat(section, key, def) : 0.0;
}

void Settings::WriteUserFloat(const QString &section, const QString &key, int kind, double value) {
  if (IniFile *f = UserFile(kind))
    f->WriteFloat(section, key, value);
}

// Takes no kind: a key of the second user file is not reached from here. Does nothing while no
// user files are open.
void Settings::DeleteUserKey(const QString &section, const QString &key) {
  if (userIni_)
    userIni_->DeleteKey(section, key);
}

} // namespace dz
