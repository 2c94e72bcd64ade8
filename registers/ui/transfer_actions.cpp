// The transfer register's printouts and exports: the print menu's transfer order (or cash payment
// form) through the printer family its kind's configuration names, the collective order, the print
// parameters of the three kinds, the export menu of the bank systems with the control list, and the
// clearing of the export mark. The register runs the printouts and exports itself and keeps their
// forms; the print dialog and the page footer come from above through TransferRegisterHooks.
#include "foundation/ui/command_guards.h"
#include "registers/ui/transfer_window.h"

#include "bankexport/ui/export_bank_dialog.h"
#include "data/bank_systems.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"
#include "platform/printer_margins.h"
#include "printing/pdf_printing.h"
#include "printing/print_range.h"
#include "printing/ui/full_print_forms.h"
#include "printing/ui/list_printout_forms.h"
#include "printing/ui/overprint_forms.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_ops_dialog.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace dz {

namespace {

// Builds the register's print and export menus and carries out what is picked there, always on the
// shared table przdm_.NPrzelewT. A single print takes the kind of the current row, loads PrintCfg
// for it, lets PrintFamilyOf pick a family from the loaded settings and runs the form kept in that
// family's PrintForms slot. PrintCfg is one object reloaded by each print and each parameter edit,
// so it holds the settings of the kind loaded last. Services ends a command with Abort when no
// print dialog is hooked in; several handlers test PrintDialogGiven first and simply return.
const QString kSection = QStringLiteral("Veririv");

// A field the table lacks gives an empty text instead of an error, so callers compare or show the
// result without checking the table's structure.
QString RowText(const Dataset &t, const QString &name) {
  const Field *f = t.findField(name);
  return f != nullptr ? f->asString() : QString();
}

// The register's configuration object is the program's: the printouts read all of it.
TPrintPrzelCfg &CfgOf(TransferPrintConfig &cfg) {
  // The pointer form of dynamic_cast gives null for another configuration type, which becomes an
  // Error here. The result refers to own->Cfg itself, not to a copy, so a dialog that changes it
  // changes the caller's configuration.
  auto *own = dynamic_cast<TransferPrintCfg *>(&cfg);
  if (own == nullptr)
    throw Error(QStringLiteral("Nieznana konfiguracja wydruku przelewów"));
  return own->Cfg;
}

// The program's print dialog; none while the layers above give none.
TPrnRangeF *PrintDialog() {
  // Both an unset hook and a hook that returns null mean that there is no dialog; calling an empty
  // std::function would throw.
  const TransferRegisterHooks &h = TransferHooks();
  return h.printDialog ? h.printDialog() : nullptr;
}

bool PrintDialogGiven() {
  return PrintDialog() != nullptr;
}

// What the printouts work with; without the print dialog nothing prints.
OverprintServices Services(Settings &settings, T_PrzDM &przdm, QWidget &window) {
  // The dialog is asked for anew on each call. Callers build their arguments with this function,
  // so the Abort leaves before any form is constructed or put into a slot.
  TPrnRangeF *dialog = PrintDialog();
  if (dialog == nullptr)
    throw Abort();
  return OverprintServices{settings, *dialog, przdm.NPrzelewT, przdm.Dm(), ProgramPdfPrinting(), &window};
}

// The list printouts measure the printer through the print system; one source serves them all.
ListPrintServices ListServices(T_PrzDM &przdm) {
  // Static, so that it outlives this call and the forms kept between printouts, even if they hold
  // it by reference.
  static const SystemPrinterMargins margins;
  return ListPrintServices{przdm,
                           margins,
                           [](int kind) {
                             // The hook is read when the footer is needed, not when the services
                             // are built, so a hook set later still counts. Without one the footer
                             // is empty.
                             const auto &footer = TransferHooks().printFooter;
                             return footer ? footer(kind) : QString();
                           },
                           {}};
}

// The form in the window's slot, made as the window's child on first use.
template <class Form, class... Args> Form &FormIn(QPointer<QObject> &slot, QObject &window, Args &&...args) {
  // The QPointer becomes null when its form is destroyed, and the next use then makes a new one.
  // The arguments serve only that construction: an existing form keeps those it was made with. The
  // cast below is unchecked, so a slot must be used with one Form type only.
  if (slot.isNull())
    slot = new Form(std::forward<Args>(args)..., &window);
  return *static_cast<Form *>(slot.data());
}

// The slot must be the one of the same family, because FormIn casts its content to the form type
// chosen here. Only the two full forms take the program's main directory.
void PrintWithFamily(TransferPrintFamily family, QPointer<QObject> &slot, QWidget &window,
                     const OverprintServices &services, TPrintPrzelCfg &cfg) {
  switch (family) {
  case TransferPrintFamily::Full2:
    FormIn<TPrnPrze2F>(slot, window, services, Vars().MainDir).PrintTransfers(cfg);
    return;
  case TransferPrintFamily::Full4:
    FormIn<TPrnPrze4F>(slot, window, services, Vars().MainDir).PrintTransfers(cfg);
    return;
  case TransferPrintFamily::Overprint4:
    FormIn<TPrzNadr4F>(slot, window, services).PrintTransfers(cfg);
    return;
  case TransferPrintFamily::Overprint2:
    FormIn<TPrzNadr2F>(slot, window, services).PrintTransfers(cfg);
    return;
  case TransferPrintFamily::Overprint42:
    FormIn<TPrzNadr42F>(slot, window, services).PrintTransfers(cfg);
    return;
  }
}

} // namespace

void TNPrzelewF::BuildPrintAndExport() {
  // The print menu: the transfer form and the collective order come first.
  QAction *first = PrintMenu->actions().value(0);
  miPrzelew_Wplata = new QAction(QStringLiteral("&Polecenie przelewu"), PrintMenu);
  miPrzelew_Wplata->setObjectName(QStringLiteral("miPrzelew_Wplata"));
  miZbiorczepolecenieprzelewu = new QAction(QStringLiteral("Z&biorcze polecenie przelewu"), PrintMenu);
  miZbiorczepolecenieprzelewu->setObjectName(QStringLiteral("miZbiorczepolecenieprzelewu"));
  // Both entries go before the same action, so they stand in the order of the calls, followed by
  // the separator and the former first entry. In an empty menu first is null and Qt appends
  // instead.
  PrintMenu->insertAction(first, miPrzelew_Wplata);
  PrintMenu->insertAction(first, miZbiorczepolecenieprzelewu);
  PrintMenu->insertSeparator(first);
  connect(miPrzelew_Wplata, &QAction::triggered, this,
          [this] { Guarded(this, [this] { miPrzelew_WplataClick(); }); });
  connect(miZbiorczepolecenieprzelewu, &QAction::triggered, this,
          [this] { Guarded(this, [this] { miZbiorczepolecenieprzelewuClick(); }); });

  // The export menu, in the order of the systems' list.
  ppmExport = new QMenu(this);
  ppmExport->setObjectName(QStringLiteral("ppmExport"));
  const QStringList &systems = BankSystemNames();
  // The index kept as the action's data later becomes the system number for ExportEntryClick. The
  // two entries added below carry no data.
  for (int i = 0; i < systems.size(); ++i)
    ppmExport->addAction(systems[i])->setData(i);
  ppmExport->addSeparator();
  miListaKontrolna = ppmExport->addAction(QStringLiteral("Lista kontrolna"));
  miListaKontrolna->setObjectName(QStringLiteral("miListaKontrolna"));
  ppmExport->addSeparator();
  miWyzerujZnacznik = ppmExport->addAction(QStringLiteral("Wyzeruj znacznik"));
  miWyzerujZnacznik->setObjectName(QStringLiteral("miWyzerujZnacznik"));
  PopExportMenu = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };

  // The position of a button is the kind it edits, so PrintParamButtons must stay in the order of
  // the kinds.
  for (int kind = 0; kind < int(PrintParamButtons.size()); ++kind)
    connect(PrintParamButtons[size_t(kind)], &QPushButton::clicked, this,
            [this, kind] { Guarded(this, [this, kind] { PrintParamsClick(kind); }); });
}

void TNPrzelewF::FreePrintForms() {
  // Deleting a null pointer does nothing, and a slot empties itself when its form goes, so FormIn
  // can fill it again.
  for (TransferPrintFamily f :
       {TransferPrintFamily::Full2, TransferPrintFamily::Overprint2, TransferPrintFamily::Overprint4})
    delete PrintForms[size_t(f)].data();
}

// ---------------------------------------------------------------- the print menu

void TNPrzelewF::PrintMenuPopup() {
  // Tested before the inherited handling, which the Abort skips when there is no row to print.
  ZTable *t = Table();
  if (t == nullptr || !t->isOpen() || t->isEmpty()) {
    ShowNoRecordMessage();
    throw Abort();
  }
  TLPRForm::PrintMenuPopup();
  // One action serves both forms, so its text is set anew on each popup. A cash payment hides the
  // collective order, while a missing print dialog only greys it out.
  const bool cash = RowText(*t, tf::WP) == QLatin1String("W");
  miPrzelew_Wplata->setText(cash ? QStringLiteral("&Wpłata gotówkowa")
                                 : QStringLiteral("&Polecenie przelewu"));
  miZbiorczepolecenieprzelewu->setVisible(!cash);
  miZbiorczepolecenieprzelewu->setEnabled(PrintDialogGiven());
}

void TNPrzelewF::miPrzelew_WplataClick() {
  ZTable &t = przdm_.NPrzelewT;
  if (!PrintCfg || !t.isOpen() || t.isEmpty())
    return;
  const int kind = t.fieldByName(tf::Kind).asInteger();
  PrintCfg->Load(kind, settings_.ReadProgramBool(kSection, QStringLiteral("UserCanChange"), false));
  wordsKind_ = kind;
  // The notice works on the live configuration, so its changes are saved before LoadPrintCfg runs
  // and before the family is chosen.
  if (settings_.ReadUserBool(kSection, QStringLiteral("ShowPrintConfigMessage"), 1, true)) {
    TPrintConfigMessageF notice(settings_, &t, this);
    notice.Execute(CfgOf(*PrintCfg));
    PrintCfg->Save();
  }
  Hourglass hourglass;
  LoadPrintCfg();
  const std::optional<TransferPrintFamily> family = PrintFamilyOf(PrintCfg->FullPrint(), PrintCfg->Layout());
  if (!family)
    return;
  // The same family value picks the slot and the form type, which keeps the cast in FormIn valid.
  PrintWithFamily(*family, PrintForms[size_t(*family)], *this, Services(settings_, przdm_, *this),
                  CfgOf(*PrintCfg));
}

void TNPrzelewF::miZbiorczepolecenieprzelewuClick() {
  ZTable &t = przdm_.NPrzelewT;
  if (!PrintDialogGiven() || !t.isOpen() || t.isEmpty())
    return;
  QString account, name;
  {
    // The inner block ends the hourglass before the question is shown.
    Hourglass hourglass;
    przdm_.Dm().BankAccT.EnsureOpen();
    // When the payer's account is not found, the question shows the account written in the row,
    // without a name.
    if (!przdm_.Dm().FindOrdererAccount(t, account, name)) {
      account = RowText(t, tf::PayerAccount);
      name.clear();
    }
  }
  if (ConfirmMsg(CollectiveOrderQuestion(RowText(t, tf::Date), account, name), MbYesNo) != IdYes)
    return;
  TPrnZbiorF form(Services(settings_, przdm_, *this), ListServices(przdm_), this);
  form.PrintCollective();
}

void TNPrzelewF::PrintParamsClick(int kind) {
  if (!PrintCfg)
    return;
  // Loaded with true whatever UserCanChange says, unlike in miPrzelew_WplataClick.
  PrintCfg->Load(kind, true);
  wordsKind_ = kind;
  TPrintOpsF::Instance(settings_)->EditConfig(kind, CfgOf(*PrintCfg));
  PrintCfg->Save();
}

// ---------------------------------------------------------------- the export menu

QPoint TNPrzelewF::ExportMenuPoint() const {
  const QToolButton *button = ExtraButtons[1];
  QPoint at = button->mapToGlobal(QPoint(ScaleToScreen(2), button->height() - ScaleToScreen(2)));
  const QScreen *screen = button->screen();
  const int left = screen != nullptr ? screen->geometry().left() : 0;
  // Keeps the menu on the screen when the window hangs over its left edge: a point at -30 on a
  // screen starting at 0 is moved to 0.
  at.setX(std::max(at.x(), left));
  return at;
}

void TNPrzelewF::actExpBankExecute() {
  miListaKontrolna->setEnabled(PrintDialogGiven());
  // The export entries have no triggered handlers; the action returned here decides everything.
  // Null means that the menu was closed without a choice.
  QAction *chosen = PopExportMenu ? PopExportMenu(*ppmExport, ExportMenuPoint()) : nullptr;
  if (chosen == nullptr || !chosen->isEnabled())
    return;
  if (chosen == miListaKontrolna)
    ListaKontrolnaClick();
  else if (chosen == miWyzerujZnacznik)
    WyzerujZnacznikClick();
  else if (chosen->data().isValid())
    ExportEntryClick(chosen->data().toInt());
}

void TNPrzelewF::ExportEntryClick(int system) {
  TExportBankF dialog(settings_, przdm_.Dm().shell());
  dialog.Execute(system, przdm_.NPrzelewT);
}

void TNPrzelewF::ListaKontrolnaClick() {
  if (!PrintDialogGiven())
    return;
  Hourglass hourglass;
  FormIn<TLKontroF>(KontroForm, *this, Services(settings_, przdm_, *this), ListServices(przdm_))
      .Run(ModeControlList);
}

void TNPrzelewF::WyzerujZnacznikClick() {
  // The second button is the default, so a plain Enter does not clear the marks.
  if (ConfirmMsg(QStringLiteral("Na pewno wyzerować znacznik 'Wyeksportowany' z każdego przelewu"),
                 MbYesNoCancel | MbDefButton2) != IdYes)
    return;
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  // Left in reverse order: the progress ends, the silence goes, the list comes back at its row.
  ZTable::DisableGuard detached(t, 1);
  ZTable::SilentGuard silent(t);
  ProgressRun run(10, t.recordCount(), QStringLiteral("Zerowanie znacznika 'Wyeksportowany'"), false,
                  QStringLiteral("Zerowanie..."));
  // A break requested by the user ends the loop between rows; the rows already posted stay
  // cleared.
  for (t.first(); !t.eof() && !ProgressBreakRequested(); t.next()) {
    ProgressStep();
    const Field &mark = t.fieldByName(tf::Exported);
    // Only a mark that is set to false is skipped. An empty mark is written as false too, just
    // like a true one.
    if (!mark.isNull() && !mark.asBoolean())
      continue;
    EditWithRetry(t);
    t.fieldByName(tf::Exported).setBoolean(false);
    PostChecked(t);
  }
}

} // namespace dz
