// TPrnFirstF, TLKontroF, TPrnZbiorF: the page printouts of the transfer register's lists, never
// shown. TPrnFirstF runs the print dialog in a mode and prints or previews the report of a form
// derived from it; TLKontroF is the control list ("Lista kontrolna", mode 11), created once by the
// register and reused; TPrnZbiorF the collective order, created for one PrintCollective and freed.
// A cancelled dialog prints nothing; failures reach the caller as dz::Error with the register's
// filter, row and window link back and the firms table as it was.
#pragma once

#include "printing/collective_order.h"
#include "printing/list_printout.h"
#include "printing/ui/overprint_forms.h"

#include <QDate>
#include <QObject>
#include <functional>

namespace dz {

class PrinterMarginSource;
class T_PrzDM;

// What the list printouts need beyond the transfer printouts' services.
struct ListPrintServices {
  T_PrzDM &przdm;                     // the account texts of the transfers
  const PrinterMarginSource &margins; // SystemPrinterMargins in the program
  // The main window's GetPrintFooter (kinds 0 and 2); empty: no footer lines.
  std::function<QString(int kind)> printFooter;
  // The working date of the header; empty: the program's mainCurDate.
  std::function<QDate()> workingDate;
};

class TPrnFirstF : public QObject {
  Q_OBJECT
public:
  TPrnFirstF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent = nullptr);

  // The print dialog in `mode`, then the report printed (a PDF file "Dokument" for "Plik PDF") or
  // previewed.
  virtual void Run(int mode);

protected:
  // The report of the derived form after the dialog has answered.
  virtual void Produce(const TPrnRangeModel &answers) = 0;
  // The pages to the printer chosen in the dialog with the PDF hooks, or to the modal preview.
  std::function<void(const PageDocument &, int, int)> Printer(const QString &documentName) const;
  std::function<void(const PageDocument &, int)> Preview() const;
  QDate WorkingDate() const;

  OverprintServices services_;
  ListPrintServices lists_;
};

// "Lista kontrolna": Run(11).
class TLKontroF : public TPrnFirstF {
  Q_OBJECT
public:
  TLKontroF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent = nullptr);

protected:
  void Produce(const TPrnRangeModel &answers) override;
};

// "Zbiorcze polecenie przelewów" of the date and payer account of the register's current transfer.
class TPrnZbiorF : public QObject {
  Q_OBJECT
public:
  // Reads the user's "Wydruki" margins.
  TPrnZbiorF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent = nullptr);

  void PrintCollective();

private:
  OverprintServices services_;
  ListPrintServices lists_;
  ListMargins userMargins_;
};

} // namespace dz
