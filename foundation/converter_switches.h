// The converter's switch set, the one form the whole system uses: the main program writes it (one
// argument per switch for the converter program, one line for the conversion inside the program),
// the converter program reads its arguments, and the conversion inside the program splits the
// line. Keys are matched exactly, case-sensitively, by three or four characters; a later item of a
// switch replaces an earlier one; other items are ignored.
//
// The converter gets each switch as one argument of its own, never through a shell, so a folder
// whose name holds blanks or quotes cannot add switches.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

struct ConverterSwitches {
  QString mainDir;     // "/M:" the database root
  QString firmDir;     // "/D:" the current firm's folder
  QString version;     // "/V:" the calling program's version
  QString prefix;      // "/P:" the product prefix
  QString sourceKind;  // "/S:" "DOS" or "WINDOWS"
  QString nonTemplate; // "/N:" read, not used; the main program passes it empty
  // A restored archive to convert: 0 none, 1 general data ("/AM:BIN"), any other kind "/AM:DANE".
  int archiveKind = 0;
  QString archiveDir;           // "/AA:" the unpacked archive
  QString targetDir;            // "/AT:" the target folder
  bool ledger = false;          // "/FK:": the archive folder argument was "Ksiega_FK"
  bool ledgerRequested = false; // "/Fk:": the running restore asked for the ledger conversion

  // Either ledger flag: the ledger-to-accounting conversion is asked for.
  bool LedgerConversion() const { return ledger || ledgerRequested; }
  bool operator==(const ConverterSwitches &) const = default;
};

// One argument per switch, values without quotes, in the order of the one-line form.
QStringList ConverterArguments(const ConverterSwitches &s);
// The one-line form: /M:"<root>" /D:"<firm>" /V:<version> /P:"<prefix>" /S:"<kind>" /N:"" and, with
// an archive, /AM:<BIN|DANE> /AA:"<folder>" /AT:"<folder>"; /FK: and /Fk: follow without a blank.
QString ConverterSwitchString(const ConverterSwitches &s);

// The converter program's reading of its arguments: each argument is one item, taken whole (quotes
// inside it are part of it: a folder name may hold them). "/FK:" and "/Fk:" are not read.
ConverterSwitches ReadConverterArguments(const QStringList &arguments);
// No argument at all, or only "/?": the converter shows its switch list and ends.
bool ConverterWantsSwitchList(const QStringList &arguments);

// The conversion inside the program reads the one-line form: a double quote switches quoting on or
// off and is dropped, a blank outside quotes is dropped, a "/" outside quotes starts a new item
// (inside quotes it belongs to the value, as in a path); text before the first item is dropped. At
// most kMaxSwitchItems items are read; "/FK:" and "/Fk:" set their flags.
inline constexpr int kMaxSwitchItems = 21;
QStringList SplitConverterSwitchString(const QString &line);
ConverterSwitches ReadConverterSwitchString(const QString &line);

} // namespace dz
