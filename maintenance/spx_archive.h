// The single-file SPX archive: one zip (in volumes when a size is chosen) holding the information
// file ainfo.bak, the general data part bin.bak and one part "dane<@I>.bak" per chosen firm; each
// part a zip of its folder (the tables as one snapshot), AES-256 encrypted under the password.
// The target and its old volumes are replaced only when every volume is complete; any failing
// part ends the run, leaving the previous archive as it was.
#pragma once

#include "maintenance/archive_host.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

class SqxWindow;

// ---- The date mark of the file name
// "[" + month + "-" + day + "]", both two digits.
QString DateMark(const QDate &date);
// Whether the name holds a mark: "[" and "]" with "-" halfway between them.
bool HasDateMark(const QString &name);
// The name with the mark put in: in place of a mark it holds, before ".spx", or appended.
QString PutDateMark(const QString &name, const QDate &date);
// What the window does with a name on show when "Dodaj datę do nazwy pliku" is ticked: unchanged
// when it holds today's or the working date's mark, else today's mark put in.
QString NameWithTodaysMark(const QString &name, const QDate &today, const QDate &workingDate);

// ---- The run
struct SpxContentItem {
  int index = 0;  // the item's index in the window's list (0: the general data)
  int firmId = 0; // 0 for the general data
  QString text;   // "Dane ogólne" or "Dane firmy (<@I>) [<name>]"
};

struct SpxRequest {
  QString target;                    // the SPX file
  std::vector<SpxContentItem> items; // the ticked items in list order
  QStringList description;           // the memo's lines
  QString password;                  // empty: none
  int volumeIndex = 0;
  bool pack = false;
  bool singleFirm = false; // the general data of the first ticked firm only
  QDateTime now = QDateTime::currentDateTime();
};

// The text of a content item.
QString SpxItemText(const ArchiveFirm &firm);
// ainfo.bak in code page 1250 with CR LF line ends; content lines for the given (archived) items.
QByteArray AinfoBak(const SpxRequest &request, const std::vector<SpxContentItem> &archived);

// Runs the archive: tables closed once and reopened once on every outcome; the parts, ainfo.bak,
// the volumes, then the stamps (the live firm rows, "Ostatnia archiwizacja BIN"). A failure raises
// "Błąd. Archiwizacja nie została wykonana.\r(<reason>)".
void RunSpxArchive(ArchiveHost &host, const SpxRequest &request, SqxWindow *window);

// The general data of one firm (single-firm mode): the snapshot and the other files of BIN in the
// folder, with the other firms' rows gone from FIRM.DB, BANKACC.DB, Owners.DB and ADRMPD.DB.
void MakeSingleFirmCopy(const QString &binFolder, const QString &copyFolder, int firmId,
                        const QString &dictionaryFiles);

} // namespace dz
