// The program update as plain logic: the service's addresses, the comparison of the service's
// versions with the running program and the installed manual (the daily look's question and the
// colours of the description window), the adaptation of the update's description, and installing:
// the verified package copied into BIN for the other workstations, the program's files replaced
// from the verified copy in the private work folder, the manual replaced or parked as ".ch_".
// The windows (shell/ui/update_windows.h) and the main window show what these report.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dz {

// ---- the service
// address + "/Service/" + program folder (+ ".tmp" for the special updates) + "/" + the first three
// characters of the version + "/" + file. The program folder is exeName without its last four
// characters ("DEzozore.exe" gives "DEzozore").
QString UpdateFileUrl(const QString &server, const QString &exeName, const QString &programVersion,
                      bool special, const QString &file);
// The program's base name of exeName (without folder and the last four characters).
QString ProgramBaseName(const QString &exeName);

// ---- versions
// "<version> z dnia dd-mm-yyyy godz.hh:mm:ss"
QString LocalVersionText(const QString &version, const QDateTime &fileTime);
// "z dnia dd-mm-yyyy godz.hh:mm"
QString ManualVersionText(const QDateTime &when);
// A file's last change with seconds and milliseconds cut (invalid when there is no file).
QDateTime ManualTime(const QString &path);

// The daily look is due: the user wants it and today is later than the last look.
bool DailyLookDue(bool newVersion, const QDate &checked, const QDate &today);

// What the service's last lines offer against the running program and the installed manual.
struct UpdateNews {
  bool invalid = false; // a non-empty line without the expected layout
  bool program = false;
  bool manual = false;
  QString programText; // the service's version text
  QString question;    // the daily look's question, when something is newer
};
// localVersion: the running file's version ("4.01.078"); programTime: its last change; manualTime:
// the installed manual's (cut to minutes; invalid when missing).
UpdateNews CompareWithService(const QString &verLine, const QString &helpLine, const QString &localVersion,
                              const QDateTime &programTime, const QDateTime &manualTime);

// The description window's row of one part.
enum class VersionColour { Green, Black, Red };
struct ChoiceState {
  VersionColour colour = VersionColour::Red;
  bool checked = false; // offered ticked: newer
  bool enabled = false; // may be ticked: newer or the same
  bool same = false;    // the same as the used one
};
ChoiceState ProgramChoice(const QString &usedKey, const QDateTime &usedTime, const QString &newKey,
                          const QDateTime &newTime);
// used: invalid when no manual is installed.
ChoiceState ManualChoice(const QDateTime &used, const QDateTime &available);

// ---- the description
// One line of "opis.htm" as the viewer gets it (fonts scaled, the error comments opened).
QString AdaptDescriptionLine(const QString &line);
// Copies a UTF-8 text file line by line into code page 1250.
void Utf8FileToAnsi(const QString &target, const QString &source);
// "opis.htm" (code page 1250) into "opis1.htm", line by line; returns the adapted text.
QString AdaptDescriptionFile(const QString &target, const QString &source);
// Whether a link of the description may go to the browser: http and https addresses only.
bool BrowserLink(const QString &address);

// ---- checks of downloaded files
// Checks the maker's signature of a downloaded file; a file that fails is deleted with its
// signature and the reason raised (dz::Error).
void VerifyDownloadedFile(const QString &file);
// Checks a verified package's manifest against the program (base name) and the running version:
// a package of another program or of an older version raises dz::Error. Returns its version.
QString CheckPackageFor(const QString &package, const QString &programBase, const QString &runningVersion);

// ---- installing
// Replaces the program's files from the verified package. False when the program folder cannot be
// written (nothing replaced); a failure on the way puts everything back and raises.
bool InstallProgramPackage(const QString &package, const QString &programDir);
// Copies the verified package and its signature into BIN (older ones replaced).
void CopyPackageToBin(const QString &package, const QString &binDir);
// The fetched manual over BIN's (last change set to when): true when installed; false when BIN's
// could not be replaced and it was parked as "<base>.ch_" instead (raises when even that fails).
bool InstallManual(const QString &fetched, const QString &installed, const QDateTime &when);
// A parked manual ("<base>.ch_" beside "<base>.chm") takes the manual's place; errors are ignored.
void SwapParkedManual(const QString &installed);
// The message when the program folder cannot be written.
QString UpdateWaitsInBinText(const QString &binDir);

// ---- the package in BIN at the opening of a database
struct BinPackage {
  enum Kind { Nothing, Newer, Refused } kind = Nothing;
  QString version;  // the package's, when read
  QString reason;   // why it was refused
  QString workCopy; // the verified copy in the work folder
};
// Copies BIN's package into workDir and checks it: Newer only for a package of this program with
// a higher version than runningVersion that carries the maker's signature.
BinPackage CheckBinPackage(const QString &binDir, const QString &workDir, const QString &programBase,
                           const QString &runningVersion);

} // namespace dz
