// The conversion of the DOS sales/invoices/cash program 3.8x: its contractors into KONTRAH.DB and,
// for the invoicing product, its units, SWW/KU codes, groups, VAT rates and assortment with prices
// into the invoicing tables of the firm's database.
//
// Two sets, each one transaction: the contractors first (kept when the assortment is cancelled or
// fails), then every assortment table. The DOS codes of the units, codes and groups are mapped to
// their rows in memory, so no column of the tables carries them and nothing is left to clear.
#pragma once

#include "converter/dos_conversion.h"

namespace dz {

class Database;

// The parts of the page: bars and labels.
enum SalesPart { kSalesContractors, kSalesAssortment, kSalesUnits, kSalesSww, kSalesGroups };

// The "NN" counters of empty names; they count on through the run of the page.
struct SalesCounters {
  int contractors = 0, units = 0, indexes = 0;
};

// The invoicing tables the assortment is written to.
namespace invoicing {
inline const QString kUnits = QStringLiteral("JEDN.DB");
inline const QString kSww = QStringLiteral("SWWKU.DB");
inline const QString kGroups = QStringLiteral("GRUPA.DB");
inline const QString kVat = QStringLiteral("VAT.DB");
inline const QString kAssortment = QStringLiteral("ASORT.DB");
inline const QString kPrices = QStringLiteral("ASCENY.DB");
inline const QString kPriceKinds = QStringLiteral("ASCRODZ.DB");
} // namespace invoicing

// Makes the invoicing tables that are missing in the firm's database; existing ones stay as they are.
void CreateInvoicingTables(Database &db);

// The question asked before the conversion when units, codes or groups hold rows and the
// assortment holds none.
QString SalesLookupDeletionQuestion(qint64 rows);

ConversionOutcome ConvertSalesProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                      const ConversionHost &host, SalesCounters &counters);

} // namespace dz
