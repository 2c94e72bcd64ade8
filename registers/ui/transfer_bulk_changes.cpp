// Changes of the highlighted transfers from the grid's submenu "Podświetlenia": the payer account
// of the rows the firm itself pays, chosen from the firm's own accounts, and the date of every
// highlighted row, asked for in the dialog "Zmiana daty". Both end with the count of changed rows.
#include "registers/ui/transfer_window.h"

#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/date_edits.h"
#include "platform/error.h"
#include "registers/transfer_bulk_rules.h"
#include "registers/ui/change_date_dialog.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace dz {

namespace {

QString Text(const Dataset &t, const QString &name) {
  return t.fieldByName(name).asString();
}

// Runs a step; its error goes to the exception handler and false stops the command.
bool Reported(QObject *window, const std::function<void()> &step) {
  try {
    step();
    return true;
  } catch (...) {
    ReportException(window);
    return false;
  }
}

} // namespace

void TNPrzelewF::SetUpBulkChanges() {
  QMenu *highlights = miPodswietlenia->menu();
  Zmienrrachunkuzleceniodawcy1 = highlights->addAction(QStringLiteral("Zmień nr rachunku zleceniodawcy"));
  Zmienrrachunkuzleceniodawcy1->setObjectName(QStringLiteral("Zmienrrachunkuzleceniodawcy1"));
  Zmiedat1 = highlights->addAction(QStringLiteral("Zmień datę"));
  Zmiedat1->setObjectName(QStringLiteral("Zmiedat1"));
  highlights->addSeparator();
  connect(Zmienrrachunkuzleceniodawcy1, &QAction::triggered, this,
          [this] { Zmienrrachunkuzleceniodawcy1Click(); });
  connect(Zmiedat1, &QAction::triggered, this, [this] { Zmiedat1Click(); });
}

void TNPrzelewF::RunBulkChange(const QString &caption, const std::function<bool(ZTable &)> &wanted,
                               const std::function<void(ZTable &)> &change) {
  int changed = 0;
  if (!Reported(this, [&] {
        changed =
            ChangeHighlightedRows(przdm_.NPrzelewT, {caption, wanted, change, [this] { AfterBulkChange(); }});
      }))
    return;
  InfoMsg(ChangedRowsText(changed));
}

void TNPrzelewF::Zmienrrachunkuzleceniodawcy1Click() {
  if (ConfirmMsg(QStringLiteral("Zmienić numer rachunku zleceniodawcy wszystkim podświetlonym pozycjom?"),
                 MbYesNo) != IdYes)
    return;
  const FirmNames names = CurrentFirmNames();
  const OwnFirmNames firm{names.name1, names.name2, names.shortName};
  int chosen = 0;
  QString account;
  if (!Reported(this,
                [&] {
                  chosen = ChooseOwnAccount(0);
                  if (chosen == 0)
                    return;
                  ZTable &accounts = przdm_.Dm().BankAccT;
                  accounts.EnsureOpen();
                  account =
                      accounts.lookup(QStringLiteral("@I"), {chosen}, QStringLiteral("Konto")).toString();
                }) ||
      chosen == 0)
    return;
  RunBulkChange(
      QStringLiteral("Zmiana numeru rachunku zleceniodawcy"),
      [firm](ZTable &t) {
        return PayerIsOwnFirm(t.fieldByName(tf::Zus).asBoolean(), Text(t, tf::PayerName1),
                              Text(t, tf::PayerName2), firm);
      },
      [this, account](ZTable &t) { przdm_.SetOrdererAccount(account, t); });
}

void TNPrzelewF::Zmiedat1Click() {
  if (ConfirmMsg(QStringLiteral("Zmienić datę wszystkim podświetlonym pozycjom?"), MbYesNo) != IdYes)
    return;
  QDate newDate;
  {
    auto dialog = std::make_unique<TChangeDateF>(this);
    if (dialog->exec() != QDialog::Accepted)
      return;
    newDate = dialog->NewDate->date();
  }
  // The rows are stored without the module's checks: a date in the closed period is refused here,
  // once for all of them, as storing any transfer with it would be.
  if (!Reported(this, [&] {
        CheckClosedPeriod(ClosedPeriodApprove, QStringLiteral("tej pozycji"), false, newDate);
      }))
    return;
  RunBulkChange(
      QStringLiteral("Zmiana daty"),
      [newDate](ZTable &t) { return DateChanges(t.fieldByName(tf::Date).asDate(), newDate); },
      [newDate](ZTable &t) { t.fieldByName(tf::Date).setDate(newDate); });
}

} // namespace dz
