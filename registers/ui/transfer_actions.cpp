// The transfer register's printouts and exports: the print menu's transfer order (or cash payment
// form) through the printer family its kind's configuration names, the collective order, the print
// parameters of the three kinds, the export menu of the bank systems with the control list, and the
// clearing of the export mark. What prints and exports lives in the layers above and reaches the
// register through TransferRegisterHooks; the register keeps the forms they make for it.
#include "foundation/ui/command_guards.h"
#include "registers/ui/transfer_window.h"

#include "data/bank_systems.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace dz {

namespace {

const QString kSection = QStringLiteral("Veririv");

QString RowText(const Dataset &t, const QString &name) {
  const Field *f = t.findField(name);
  return f != nullptr ? f->asString() : QString();
}

const TransferRegisterHooks::PrintFamilyHook &FamilyHook(TransferPrintFamily family) {
  const TransferRegisterHooks &h = TransferHooks();
  switch (family) {
  case TransferPrintFamily::Full2:
    return h.printFull2;
  case TransferPrintFamily::Full4:
    return h.printFull4;
  case TransferPrintFamily::Overprint4:
    return h.printOverprint4;
  case TransferPrintFamily::Overprint2:
    return h.printOverprint2;
  case TransferPrintFamily::Overprint42:
    break;
  }
  return h.printOverprint42;
}

} // namespace

void TNPrzelewF::BuildPrintAndExport() {
  // The print menu: the transfer form and the collective order come first.
  QAction *first = PrintMenu->actions().value(0);
  miPrzelew_Wplata = new QAction(QStringLiteral("&Polecenie przelewu"), PrintMenu);
  miPrzelew_Wplata->setObjectName(QStringLiteral("miPrzelew_Wplata"));
  miZbiorczepolecenieprzelewu = new QAction(QStringLiteral("Z&biorcze polecenie przelewu"), PrintMenu);
  miZbiorczepolecenieprzelewu->setObjectName(QStringLiteral("miZbiorczepolecenieprzelewu"));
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
  for (int i = 0; i < systems.size(); ++i)
    ppmExport->addAction(systems[i])->setData(i);
  ppmExport->addSeparator();
  miListaKontrolna = ppmExport->addAction(QStringLiteral("Lista kontrolna"));
  miListaKontrolna->setObjectName(QStringLiteral("miListaKontrolna"));
  ppmExport->addSeparator();
  miWyzerujZnacznik = ppmExport->addAction(QStringLiteral("Wyzeruj znacznik"));
  miWyzerujZnacznik->setObjectName(QStringLiteral("miWyzerujZnacznik"));
  PopExportMenu = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };

  for (int kind = 0; kind < int(PrintParamButtons.size()); ++kind)
    connect(PrintParamButtons[size_t(kind)], &QPushButton::clicked, this,
            [this, kind] { Guarded(this, [this, kind] { PrintParamsClick(kind); }); });
}

void TNPrzelewF::FreePrintForms() {
  for (TransferPrintFamily f :
       {TransferPrintFamily::Full2, TransferPrintFamily::Overprint2, TransferPrintFamily::Overprint4})
    delete PrintForms[size_t(f)].data();
}

// ---------------------------------------------------------------- the print menu

void TNPrzelewF::PrintMenuPopup() {
  ZTable *t = Table();
  if (t == nullptr || !t->isOpen() || t->isEmpty()) {
    ShowNoRecordMessage();
    throw Abort();
  }
  TLPRForm::PrintMenuPopup();
  const bool cash = RowText(*t, tf::WP) == QLatin1String("W");
  miPrzelew_Wplata->setText(cash ? QStringLiteral("&Wpłata gotówkowa")
                                 : QStringLiteral("&Polecenie przelewu"));
  miZbiorczepolecenieprzelewu->setVisible(!cash);
  miZbiorczepolecenieprzelewu->setEnabled(bool(TransferHooks().collectiveOrder));
}

void TNPrzelewF::miPrzelew_WplataClick() {
  ZTable &t = przdm_.NPrzelewT;
  if (!PrintCfg || !t.isOpen() || t.isEmpty())
    return;
  const int kind = t.fieldByName(tf::Kind).asInteger();
  PrintCfg->Load(kind, settings_.ReadProgramBool(kSection, QStringLiteral("UserCanChange"), false));
  wordsKind_ = kind;
  const TransferRegisterHooks &h = TransferHooks();
  if (h.printConfigNotice &&
      settings_.ReadUserBool(kSection, QStringLiteral("ShowPrintConfigMessage"), 1, true)) {
    h.printConfigNotice(*this, *PrintCfg);
    PrintCfg->Save();
  }
  Hourglass hourglass;
  LoadPrintCfg();
  const std::optional<TransferPrintFamily> family = PrintFamilyOf(PrintCfg->FullPrint(), PrintCfg->Layout());
  if (!family)
    return;
  if (const TransferRegisterHooks::PrintFamilyHook &print = FamilyHook(*family))
    print(*this, PrintForms[size_t(*family)], *PrintCfg);
}

void TNPrzelewF::miZbiorczepolecenieprzelewuClick() {
  ZTable &t = przdm_.NPrzelewT;
  if (!TransferHooks().collectiveOrder || !t.isOpen() || t.isEmpty())
    return;
  QString account, name;
  {
    Hourglass hourglass;
    przdm_.Dm().BankAccT.EnsureOpen();
    if (!przdm_.Dm().FindOrdererAccount(t, account, name)) {
      account = RowText(t, tf::PayerAccount);
      name.clear();
    }
  }
  if (ConfirmMsg(CollectiveOrderQuestion(RowText(t, tf::Date), account, name), MbYesNo) != IdYes)
    return;
  TransferHooks().collectiveOrder(*this);
}

void TNPrzelewF::PrintParamsClick(int kind) {
  const auto &edit = TransferHooks().editPrintConfig;
  if (!PrintCfg || !edit)
    return;
  PrintCfg->Load(kind, true);
  wordsKind_ = kind;
  edit(*this, kind, *PrintCfg);
  PrintCfg->Save();
}

// ---------------------------------------------------------------- the export menu

QPoint TNPrzelewF::ExportMenuPoint() const {
  const QToolButton *button = ExtraButtons[1];
  QPoint at = button->mapToGlobal(QPoint(ScaleToScreen(2), button->height() - ScaleToScreen(2)));
  const QScreen *screen = button->screen();
  const int left = screen != nullptr ? screen->geometry().left() : 0;
  at.setX(std::max(at.x(), left));
  return at;
}

void TNPrzelewF::actExpBankExecute() {
  const TransferRegisterHooks &h = TransferHooks();
  for (QAction *a : ppmExport->actions())
    if (!a->isSeparator() && a->data().isValid())
      a->setEnabled(bool(h.bankExport));
  miListaKontrolna->setEnabled(bool(h.controlList));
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
  if (const auto &run = TransferHooks().bankExport)
    run(*this, system);
}

void TNPrzelewF::ListaKontrolnaClick() {
  const auto &run = TransferHooks().controlList;
  if (!run)
    return;
  Hourglass hourglass;
  run(*this, KontroForm);
}

void TNPrzelewF::WyzerujZnacznikClick() {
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
  for (t.first(); !t.eof() && !ProgressBreakRequested(); t.next()) {
    ProgressStep();
    const Field &mark = t.fieldByName(tf::Exported);
    if (!mark.isNull() && !mark.asBoolean())
      continue;
    EditWithRetry(t);
    t.fieldByName(tf::Exported).setBoolean(false);
    PostChecked(t);
  }
}

} // namespace dz
