// The conversion of the DOS cash program: its contractors into KONTRAH.DB, then its cash kinds,
// documents with their payment lines and reports into the cash tables of the firm, with the
// counts and numbering those tables keep. Contractors, documents and reports keep their DOS
// numbers as "@I", since the documents refer to them by those numbers.
//
// Two sets, one transaction each: the contractors (when chosen), then the cash tables. A break,
// a refused row or a broken record in the second set leaves the cash tables as they were and the
// committed contractors in place.
#pragma once

#include "converter/dos_conversion.h"
#include "platform/db_catalog.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace dz {

class T_KDM;

// The cash program's tables in the firm's database, as the conversion writes them.
inline const QString kCashKindTable = QStringLiteral("Doctype.DB");
inline const QString kCashDocumentTable = QStringLiteral("KP.db");
inline const QString kCashPaymentTable = QStringLiteral("PLATNOSC.DB");
inline const QString kCashReportTable = QStringLiteral("kasa.DB");
// The kind of document type the cash kinds are among the rows of Doctype.DB.
inline constexpr int kCashKindType = 7;

// The four tables' declarations: KP.db and kasa.DB keyed by the DOS numbers, Doctype.DB and
// PLATNOSC.DB by their own numbering; the indexes the passes at the end look rows up by.
QList<TableDef> CashTableDefs();

// One record of numer.rsf: the DOS cash kind's number and the "@I" its Doctype.DB row received.
struct CashKindEntry {
  int number = 0;
  qint64 id = 0;
};

// What the page keeps between its starts: the kind table (filled by the kinds step, read by the
// reports step, emptied when the page closes) and the counter of contractors without a short name.
struct CashPageState {
  QList<CashKindEntry> kinds;
  int unnamed = 0;
};

// RowsThereQuestion of "W plikach z dokumentami kasowymi i rodzajami kas".
QString CashDocumentsQuestion(qint64 rows);
// "Nie można przenieść pozycji nr <n> z pliku <FILE>: ten numer jest już używany w pliku <TABLE>."
QString NumberInUseText(int64_t number, const QString &fileName, const QString &tableName);
// The next number after a number text: the part before its first "/" read as a decimal number,
// plus 1; 1 when there is no "/", the part is empty, no number, or the sum would not fit.
int NextNumberFromText(const QString &text);

// The cash program: kontrah.rsf, numer.rsf, obroty.rsf and kasa.rsf of `folder`. Parts for the
// host: 0 the contractors, 1 the cash kinds, 2 the reports' label with the documents' bar.
ConversionOutcome ConvertCashProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                     const ConversionHost &host, CashPageState &state);

} // namespace dz
