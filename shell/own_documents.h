// The user's own documents offered in the main window's "Raporty" menu. Dokument.ini in the
// database's BIN folder lists, per document number, the windows whose menus offer it
// ("WJakichOknach", codes framed by ";") and the documents' names ("NazwyDokumentów"). Only numbers
// above 899 are the user's own; the main window's code is "MEN".
#pragma once

#include "foundation/ini_file.h"

#include <QList>
#include <QString>
#include <optional>

namespace dz {

struct OwnDocument {
  int number = 0;
  QString name;
};

// <MainDir>/BIN/Dokument.ini, found without regard to letter case.
QString DocumentIniPath();

// The documents offered in the main window, in the order of "WJakichOknach". Keys that are not
// numbers are skipped, and so is a document without a name: it could be neither shown nor found.
QList<OwnDocument> MainWindowDocuments(const IniDocument &ini);

// The document a menu caption names: the caption without "&" equal to a name of "NazwyDokumentów"
// (numbers above 899, first in the section's order).
std::optional<int> DocumentByCaption(const IniDocument &ini, const QString &caption);

} // namespace dz
