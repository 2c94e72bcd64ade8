// The user's own documents offered in the main window's "Raporty" menu and in the print menus of
// the list windows. Dokument.ini in the database's BIN folder lists, per document number, the
// windows whose menus offer it ("WJakichOknach", codes framed by ";") and the documents' names
// ("NazwyDokumentów"). Only numbers above 899 are the user's own; the main window's code is "MEN",
// a list window's the code of its template data kind.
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

// The documents offered in the window of that code, in the order of "WJakichOknach". Keys that
// are not numbers are skipped, and so is a document without a name: it could be neither shown nor
// found. An empty code offers nothing.
QList<OwnDocument> WindowDocuments(const IniDocument &ini, const QString &windowCode);
// The main window's ("MEN").
QList<OwnDocument> MainWindowDocuments(const IniDocument &ini);

// The code of a list window's template data kind: 2 "F", 8 "PRZ", 37 "KON", 39 "OWN"; empty for
// the kinds that offer no documents (0 and any other).
QString DataKindCode(int dataKind);

// The document a menu caption names: the caption without "&" equal to a name of "NazwyDokumentów"
// (numbers above 899, first in the section's order).
std::optional<int> DocumentByCaption(const IniDocument &ini, const QString &caption);

} // namespace dz
