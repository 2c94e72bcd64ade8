// The program's own manual: HTML pages shipped beside the program (its folder "help"), copied into
// the database's BIN (folder "pomoc", the printable copy as BIN/<base>.pdf) whenever the program's
// copy is newer, so that every workstation of a shared folder reads the same manual. One table
// (konteksty.txt, shipped with the pages) names the page and place of each window's help context;
// a context it does not name opens the contents page.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dz {

inline const QString kManualContentsPage = QStringLiteral("index.html");
inline const QString kManualContextTable = QStringLiteral("konteksty.txt");
inline const QString kShippedManualPdf = QStringLiteral("instrukcja.pdf");

// Where a help context leads: a page of the manual and, when not empty, a place on it.
struct HelpPlace {
  QString page;
  QString anchor;
  bool operator==(const HelpPlace &) const = default;
};
using HelpContextTable = QHash<int, HelpPlace>;

// The table's text: one line "<context> <page>[#<place>]" each; empty lines and lines starting with
// ';' are passed over. A line that does not read (or a context named twice) is described in errors
// and left out, so a damaged table still opens the pages it can.
HelpContextTable ParseHelpContexts(const QString &text, QStringList *errors = nullptr);
// The table file of a manual folder; an empty table when it cannot be read.
HelpContextTable ReadHelpContexts(const QString &file, QStringList *errors = nullptr);
// The place for a help command and context: the contents page for HelpContents and for a context
// the table does not name.
HelpPlace HelpPlaceFor(const HelpContextTable &table, int command, int context);

// The manual shipped with the program: DZ_HELP_DIR, else "help" beside the program file, else
// "../share/dezozore/help" from it; empty when none holds the contents page.
QString ShippedManualFolder();
// The manual folder of a database: <mainDir>/BIN/pomoc (found without regard to letter case).
QString DatabaseManualFolder(const QString &mainDir);
// Copies the shipped manual into the database's BIN: each page and file of the shipped folder into
// BIN/pomoc, the printable manual as BIN/<pdfName>, whenever the target is missing or older than
// the program's copy. Each file is written beside its target and renamed over it, so a reader on
// another workstation never sees half a page. Raises dz::Error when a file cannot be written.
void CopyShippedManual(const QString &shippedFolder, const QString &binFolder, const QString &pdfName);

// The address of a place in a manual folder.
QUrl HelpPlaceUrl(const QString &folder, const HelpPlace &place);
// A small page that sends the browser on to the target: a desktop opener drops the place from a
// file address, so a place is reached through this page, which names the whole address.
QString HelpRedirectPage(const QUrl &target);

} // namespace dz
