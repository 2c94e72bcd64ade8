// Restoring data from an SPX archive: its information file read from the first volume, then the
// ticked parts restored from the last listed to the first. Every ticked part is extracted and
// checked before any folder changes; a part the archive lacks refuses the whole run. All the
// folders are then replaced as one step: a failure, or a kill at any moment, leaves every folder
// as it was or every folder replaced. Layout files and program.ini's own sections stay the live ones.
#pragma once

#include "maintenance/archive_restore.h"
#include "platform/error.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

namespace dz {

class ArchiveHost;
class SqxWindow;

struct SpxInfoItem {
  QString text;
  int firmId = 0; // 0: the general data
};

struct SpxInfo {
  QString program, version, user;
  QByteArray verifier; // "Haslo=": our password verifier, empty for none
  QDate date;
  QTime time;
  std::vector<SpxInfoItem> items;
  QStringList description;
  bool otherProgram = false; // "Program=" named another program: nothing is listed
};

// The information file (code page 1250). A content line whose firm identifier is no positive number
// raises "Nieprawidłowy plik informacyjny archiwum"; so does a file of more content lines than a
// database may have firms.
SpxInfo ParseAinfo(const QByteArray &bytes, const QString &ownPrefix);

// Extracts ainfo.bak from the archive (first volume only) into the folder, emptied first, and reads
// it. Raises "Archiwum nie zawiera pliku informacyjnego" when it is not there, and what stopped the
// read when it could not be read (a forbidden entry, a missing part, damaged data).
SpxInfo ReadSpxInfo(const QString &archive, const QString &folder, SqxWindow *window);
// The refusal of an archive whose read failed, naming what was found.
Error SpxReadFailure(const QString &archive, const Error &failure);

// Whether the password opens the archive ("Haslo=" is empty or its verifier matches).
bool SpxPasswordMatches(const SpxInfo &info, const QString &password);

// The order of the run: the ticked items from the last to the first, with their "k/m" suffixes.
struct SpxStep {
  int item = 0;
  QString suffix;
};
std::vector<SpxStep> SpxRestoreOrder(const std::vector<bool> &ticked);

struct SpxRestoreRequest {
  QString archive;
  SpxInfo info;
  std::vector<bool> ticked; // per item of info.items
  QString password;
  bool convert = false;
};

// The ordered names of the SPX parts: "bin.bak", "dane<i>.bak".
QString SpxPartName(const SpxInfoItem &item);

// The run between one counted close of the tables and its reopen. Raises on failure, every folder as
// it was. `generalDataConverted` tells whether the general data went through a conversion.
void RunSpxRestore(ArchiveHost &host, const SpxRestoreRequest &request, const RestoreHooks &hooks,
                   SqxWindow *window, bool *generalDataConverted = nullptr);

} // namespace dz
