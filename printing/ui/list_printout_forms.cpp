/*
 * Connects the list printouts to the print dialog and to the page output. Each form runs the
 * shared dialog, stops on cancel, and otherwise passes the answers to a report run together with
 * the tables, margins, printer list and two callbacks, one printing and one previewing. The forms
 * hold copies of the service structs, whose reference members still point to the caller's objects,
 * so those must outlive the forms.
 */
#include "printing/ui/list_printout_forms.h"

#include "data/przdm.h"
#include "foundation/progvars.h"
#include "platform/printers.h"
#include "printing/pdf_printing.h"
#include "printing/ui/page_output.h"
#include "printing/ui/print_range_dialog.h"

#include <QSpinBox>

namespace dz {

TPrnFirstF::TPrnFirstF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent)
    : QObject(parent), services_(services), lists_(lists) {}

void TPrnFirstF::Run(int mode) {
  TPrnRangeF &dialog = services_.dialog;
  dialog.Execute(mode);
  // Produce is reached only after an answered dialog, so derived forms need no cancel check of
  // their own.
  if (dialog.Outcome == OutcomeCancel)
    return;
  Produce(dialog);
}

std::function<void(const PageDocument &, int, int)> TPrnFirstF::Printer(const QString &documentName) const {
  // Binding the referenced object first makes the lambda capture the hooks themselves rather than
  // this form, so the returned function depends on the hooks' lifetime and not on the form's.
  PdfPrinting &hooks = services_.hooks;
  return [&hooks, documentName](const PageDocument &doc, int printerIndex, int copies) {
    PrintPagesWithHooks(hooks, printerIndex, documentName, doc, copies);
  };
}

std::function<void(const PageDocument &, int)> TPrnFirstF::Preview() const {
  PdfPrinting &hooks = services_.hooks;
  QWidget *parent = services_.previewParent;
  return [&hooks, parent](const PageDocument &doc, int printerIndex) {
    PreviewPages(doc, hooks.PrinterName(printerIndex), parent);
  };
}

QDate TPrnFirstF::WorkingDate() const {
  // The callback is asked at each call, so a changed working date is picked up by a form that is
  // reused.
  return lists_.workingDate ? lists_.workingDate() : Vars().mainCurDate;
}

TLKontroF::TLKontroF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent)
    : TPrnFirstF(services, lists, parent) {
  setObjectName(QStringLiteral("LKontroF"));
}

void TLKontroF::Produce(const TPrnRangeModel &answers) {
  // The targets are put together anew for each run: the printer list and the working date are
  // current, while the tables and settings are passed on from the stored services.
  RunControlList(answers,
                 ControlListTargets{services_.transfers, lists_.przdm, services_.dm, services_.settings,
                                    lists_.margins, AvailablePrinters(), lists_.printFooter, WorkingDate(),
                                    Printer(QStringLiteral("Dokument")), Preview()});
}

// The user's margins are read once, here; a later change in the settings is not seen by this
// object.
TPrnZbiorF::TPrnZbiorF(const OverprintServices &services, const ListPrintServices &lists, QObject *parent)
    : QObject(parent), services_(services), lists_(lists), userMargins_(UserListMargins(services.settings)) {
  setObjectName(QStringLiteral("PrnZbiorF"));
}

void TPrnZbiorF::PrintCollective() {
  TPrnRangeF &dialog = services_.dialog;
  dialog.Execute(ModeCollective);
  if (dialog.Outcome == OutcomeCancel)
    return;
  // Overwrites whatever range the dialog holds. It has to come before RunCollective, which gets
  // the dialog itself as its answers.
  dialog.RangeKind = RangeShown;
  PdfPrinting &hooks = services_.hooks;
  QWidget *parent = services_.previewParent;
  const CollectiveTargets targets{
      services_.transfers,
      lists_.przdm,
      userMargins_,
      lists_.margins,
      AvailablePrinters(),
      [&hooks](const PageDocument &doc, int printerIndex, int copies) {
        PrintPagesWithHooks(hooks, printerIndex, QStringLiteral("Zbiorcze polecenie przelewów"), doc, copies);
      },
      [&hooks, parent](const PageDocument &doc, int printerIndex) {
        PreviewPages(doc, hooks.PrinterName(printerIndex), parent);
      }};
  // The value of IlPozEdit is passed separately from the dialog's other answers.
  RunCollective(dialog, dialog.IlPozEdit->value(), targets);
}

} // namespace dz
