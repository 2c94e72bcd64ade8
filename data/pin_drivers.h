// PINDRIV.DB, the dot-matrix printer drivers: one named row per printer family holding the control
// codes of text-mode printing, each code its bytes as decimal numbers joined by "," ("27,80,15").
// An empty table gets the two built-in drivers "EPSON" and "IBM" when it is opened.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

class TDM;
class ZTable;

// The codes of one printer family.
struct PinDriverCodes {
  QString name;
  QByteArray init, pica, elite, condenseOn, condenseOff, boldOn, boldOff, wideOn, wideOff;
  int lineHeight = 36; // 1/216 inch
};
// "EPSON" and "IBM", in this order.
const std::vector<PinDriverCodes> &BuiltInPinDrivers();
// "27,80,15".
QString PinCodeText(const QByteArray &code);

// tblPinDrivers: the common folder's table, shown as "STEROWNIKI DRUKAREK TXT", deletions
// confirmed, ordered by the unique "Nazwa". A post is refused unless "Wysokosc" is 1-255 and
// every code field holds numbers 0-255 separated by commas (PinDriverPostError).
void SetUpPinDriversTable(ZTable &table);
// Opens the table when closed; an empty one gets the built-in drivers, each posted with the
// table's checks. With a data module, a missing table is first created in the template folder and
// the live one, and columns an older table lacks ("Wysokosc", "LineSpacing") are added.
void OpenPinDrivers(ZTable &table, TDM *dm = nullptr);
// The reason a driver row may not be stored, empty when it may: a line height outside 1-255, or a
// code field that is not numbers 0-255 joined by ",".
QString PinDriverPostError(const QString &field, const QString &value);
// A code field as the record page names it ("Sekwencja początkowa" for "Inicjalizacja").
QString PinDriverFieldCaption(const QString &field);
// The code fields, in the order of the record page.
const QStringList &PinDriverCodeFields();
// The driver names in the order of "Nazwa".
QStringList PinDriverNames(ZTable &table);

} // namespace dz
