// Texts and small rules of the firms' bank accounts (BANKACC.DB) that need no table; the rules bound
// to the table are the central data module's (bank_accounts.cpp).
#pragma once

#include <QString>

namespace dz {

// The document template an account gets when it has none: "Standard [0751.zml]".
QString StandardAccountTemplate();
// Bank reports are numbered per user when the layout holds "$U".
bool LayoutDividesIntoUsers(const QString &layout);
// The missing-field lines of the bank-report numbering, each ending in CR, in the order "- W roku",
// "- W miesiącu", "- Pierwszy", "- Układ"; empty when nothing is missing.
QString AccountNumberingMissingFields(int year, int month, int first, const QString &layout);
// "Nieokreślone pola w oknie " + out-name + ":\r" + the missing-field lines.
QString MissingFieldsMessage(const QString &outTableName, const QString &lines);

} // namespace dz
