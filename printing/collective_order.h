// The collective transfer order ("Zbiorcze polecenie przelewów"): a covering sheet asking the bank
// to execute the enclosed transfer orders from one account of the firm, with their amounts and the
// sheet's total, and beside it the firm's copy. It covers every transfer order ("WP" = "P") of the
// date and payer account of the transfer the user stands on, also those the list's filter hides;
// accounts are compared by their digits, so one stored with blanks and once without both count.
#pragma once

#include "foundation/money.h"
#include "printing/list_printout.h"

#include <QDate>
#include <functional>
#include <vector>

namespace dz {

class Dataset;
class PrinterMarginSource;
class T_PrzDM;
class TPrnRangeModel;
class ZTable;

struct CollectiveOrder {
  QDate date;           // "Data" of the transfer the run started on
  bool withDate = true; // "z &datą"
  QString accountText;  // the payer account in printed form; empty for an unknown layout
  int perSheet = 99;    // positions a sheet ("Ilość po&z.")
  int topMargin = 8, bottomMargin = 8;
};

// One transfer of the order: its amount and the amount's display text.
struct CollectiveItem {
  Money amount;
  QString amountText;
};

// Positions on the sheet that begins at the matchNo-th transfer (from 1) of matchCount.
int CollectiveSheetPositions(int matchCount, int matchNo, int perSheet);
// A sheet's total: groups of three digits apart, a decimal comma, two decimals, " zł".
QString FormatCurrency(Money amount);
// The payer account in printed form: grouped when valid, else the older layouts with check digits,
// else empty.
QString CollectiveAccountText(T_PrzDM &przdm, Dataset &transfer);
// Whether the row belongs to the order: a transfer order of the date whose payer account has the
// same digits.
bool CollectiveMatches(const Dataset &transfer, const QDate &date, const QString &accountDigits);

// The sheets: perSheet transfers each, every sheet with its head, amount lines, total and
// signatures, the bank's order at the left ("A") and the firm's copy at the right ("D").
PageDocument ComposeCollective(const CollectiveOrder &order, const std::vector<CollectiveItem> &items);

struct CollectiveTargets {
  ZTable &transfers; // the register's table (PrzDM.NPrzelewT)
  T_PrzDM &przdm;    // the account's printed form
  ListMargins userMargins;
  const PrinterMarginSource &margins;
  QStringList printers; // the print dialog's list
  // The pages to the printer (with the PDF hooks, as "Zbiorcze polecenie przelewów") or the preview.
  std::function<void(const PageDocument &, int printerIndex, int copies)> print;
  std::function<void(const PageDocument &, int printerIndex)> preview;
};

// The run after the print dialog (its positions a sheet in `perSheet`): "Brak pozycji" for an empty
// table; the table detached from its list window with its filter lifted while the run reads every
// row and prints; "Brak przelewów z dnia <date>" (dz::Error) when nothing matches. The filter, the
// list window and the row come back on every way out.
void RunCollective(const TPrnRangeModel &answers, int perSheet, const CollectiveTargets &targets);

} // namespace dz
