// The page printouts of lists: the firm's header, the footer with the program line, and top and
// bottom margins that keep both the user's "Wydruki" settings and what the chosen printer can
// reach; on them the control list of transfer orders ("Lista kontrolna"), grouped by the payer's
// account, each group on pages of its own with its page numbers, row numbers and sum. The run reads
// the rows the register shows and puts the register back on its row and the firms table back as it
// found it, whatever way the run ends.
#pragma once

#include "foundation/money.h"
#include "printing/page_layout.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <vector>

namespace dz {

class Dataset;
class PrinterMarginSource;
class Settings;
class T_PrzDM;
class TDM;
class TPrnRangeModel;
class ZTable;

// The list printouts' text in Arial of that size.
TextStyle ListTextStyle(double points, bool bold = false, HAlign h = HAlign::Left, VAlign v = VAlign::Top);
// A field's text; a field the table lacks reads as empty.
QString FieldText(const Dataset &t, const QString &name);

// ---- the frame every list printout shares

// The firm's lines of the header.
struct FirmHeader {
  QString name; // "NazwaPelna"
  QString town; // "Miejscowosc"
  QDate date;   // the working date
};

// The footer's two lines: the program line at the left, the date and time at the right (empty
// when program.ini's "Wydruki HTML"/"DataICzasWStopce" is off).
struct ListFooter {
  QString left;
  QString right;
};

struct ListFrame {
  FirmHeader firm;
  ListFooter footer;
  int topMargin = 8, bottomMargin = 8; // mm
};

// Top and bottom margins of a list printout: the user's "Wydruki"/"TopMargin" and "BottomMargin"
// (default 8 mm), each raised to the printer's unprintable edge in whole millimetres. Measuring
// makes the chosen printer the application's current one.
struct ListMargins {
  int top = 8, bottom = 8;
  bool operator==(const ListMargins &) const = default;
};
ListMargins UserListMargins(const Settings &settings);
ListMargins RaisedToPrinter(ListMargins user, const PrinterMarginSource &source, const QStringList &printers,
                            int printerIndex);

// The footer texts from the main window's GetPrintFooter: kind 0 always, kind 2 when program.ini
// asks for the date and time.
ListFooter ReadListFooter(const Settings &settings, const std::function<QString(int kind)> &printFooter);

// The firms table on the current firm for the header: opened (and moved to the firm) when it is
// closed, and closed again when this object goes, so a run leaves the table as it found it.
class FirmTableUse {
public:
  explicit FirmTableUse(TDM &dm);
  ~FirmTableUse();
  FirmTableUse(const FirmTableUse &) = delete;
  FirmTableUse &operator=(const FirmTableUse &) = delete;

  bool Opened() const { return opened_; }
  FirmHeader Header(const QDate &workingDate) const;

private:
  TDM &dm_;
  bool opened_ = false;
};

// The firm's header (name at the left, town and date at the right) and the footer's two lines.
void PaintFirmHeader(PageCanvas &canvas, const FirmHeader &firm);
void PaintListFooter(PageCanvas &canvas, const ListFooter &footer);

// ---- the control list

// One transfer as the control list prints it.
struct ControlListRow {
  QString payerAccount;     // the digits of "Nr rachunku zleceniodawcy": rows group by them, so
                            // one account stored with and without blanks is one group
  QString payerAccountText; // printed form
  QString payeeName1, payeeName2;
  QString payeeAccountText; // printed form
  QString title1, title2;
  QString amountText; // "Kwota" in its display format
  Money amount;
};

// The printed form of the transfer's accounts: grouped when the number is a valid one, else the
// older layouts with their check digits, else as stored (the check digits, a blank and the number),
// so the list never hides an account.
// The payer's account in printed form when its layout is recognised (the formatted number, or an
// older layout's text); false when it is in none.
bool PrintedPayerAccount(T_PrzDM &przdm, Dataset &transfer, QString &text);
QString ControlListPayerAccount(T_PrzDM &przdm, Dataset &transfer);
QString ControlListPayeeAccount(T_PrzDM &przdm, Dataset &transfer);
ControlListRow ReadControlListRow(T_PrzDM &przdm, Dataset &transfer);

// "### ### ##0.00": 1234.56 as "1 234,56".
QString FormatListSum(Money sum);

// The pages: a group is a run of consecutive rows with the same payer account; each starts a page
// with "Strona:" 1 and "Lp" from 1, and ends with its "Razem". No rows, no pages.
PageDocument ComposeControlList(const ListFrame &frame, const std::vector<ControlListRow> &rows);

// Everything a control-list run reaches besides the print dialog's answers.
struct ControlListTargets {
  ZTable &transfers; // the register's table (PrzDM.NPrzelewT)
  T_PrzDM &przdm;    // the account texts
  TDM &dm;           // the firms table
  Settings &settings;
  const PrinterMarginSource &margins;
  QStringList printers; // the print dialog's list
  std::function<QString(int kind)> printFooter;
  QDate workingDate;
  // The pages to the printer (with the PDF hooks, as "Dokument") or the preview.
  std::function<void(const PageDocument &, int printerIndex, int copies)> print;
  std::function<void(const PageDocument &, int printerIndex)> preview;
};

// The run after the print dialog: the rows the list shows read from the first, the register back on
// its row, the firms table closed when the run opened it. A cancelled dialog or an empty list
// prints nothing and says nothing. Failures pass on with the register and the firms table restored.
void RunControlList(const TPrnRangeModel &answers, const ControlListTargets &targets);

} // namespace dz
