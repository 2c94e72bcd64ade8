// The main window's working dates: the dates dialog from the menu and F12, the refusal while a
// list window of the working period is editing, the dates of the user's settings at logon, and the
// period and date panels of the status bar.
#include "shell/ui/main_window.h"

#include "foundation/dates.h"
#include "foundation/exception_handler.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ztable.h"
#include "lists/ui/list_window.h"
#include "platform/error.h"
#include "shell/ui/set_date_dialog.h"
#include "shell/working_dates.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

namespace dz {

namespace {

// Gives the users table its confirmations back however the dialog ends.
class UserConfirmationsOff {
public:
  // Accepts a null users table: saved_ then keeps its default value and the destructor has nothing
  // to put back.
  explicit UserConfirmationsOff(LogonUsers *users) : users_(users) {
    if (users_ == nullptr)
      return;
    saved_ = users_->UserConfirmations();
    // The empty set replaces the confirmations only after they were saved above, since the
    // destructor can give back nothing but that copy.
    users_->SetUserConfirmations({});
  }
  ~UserConfirmationsOff() {
    if (users_ != nullptr)
      users_->SetUserConfirmations(saved_);
  }
  // A copy would write the saved confirmations back a second time, when its own life ends.
  UserConfirmationsOff(const UserConfirmationsOff &) = delete;
  UserConfirmationsOff &operator=(const UserConfirmationsOff &) = delete;

private:
  LogonUsers *users_;
  LogonUsers::Confirmations saved_;
};

} // namespace

void TMainF::CreateDatesCommands() {
  // Shared by the menu item and the shortcuts. Exceptions must not leave a slot into Qt's event
  // loop, so the refusal thrown by CheckNotEditing ends here as a reported message.
  auto run = [this] {
    try {
      SelectDates();
    } catch (...) {
      ReportException(this);
    }
  };
  ConnectItem(miDaty, run);
  SetItemEnabled(miDaty, true);
  // Ctrl+Alt+F12 stores the window's default position, Alt+F12 alone does nothing.
  const QKeyCombination keys[] = {
      QKeyCombination(Qt::Key_F12),
      QKeyCombination(Qt::ShiftModifier, Qt::Key_F12),
      QKeyCombination(Qt::ControlModifier, Qt::Key_F12),
      QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F12),
      QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F12),
      QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F12),
  };
  for (const QKeyCombination &k : keys) {
    auto *shortcut = new QShortcut(QKeySequence(k), this);
    shortcut->setObjectName(QStringLiteral("F12Dates"));
    connect(shortcut, &QShortcut::activated, this, run);
  }
}

int TMainF::SelectDates() {
  // Comes before the dialog is made or shown, so a refusal leaves the working dates untouched.
  CheckNotEditing();
  if (SetDateF == nullptr)
    SetDateF = new TSetDateF(
        settings(), [this] { return Data().GroupOf(Vars().UserNo).mayClose; }, this);
  // The one dialog is kept and reused; a second call while it is open gets 0, the same value as a
  // rejected dialog.
  if (SetDateF->isVisible())
    return 0;
  int result = 0;
  {
    // The block ends the guard's life right after exec, so the confirmations are back before the
    // status bar and WorkingDateChanged run, and also when exec throws.
    UserConfirmationsOff off(users_);
    result = SetDateF->exec();
  }
  if (result == QDialog::Accepted) {
    UpdateStatusBar();
    WorkingDateChanged();
  }
  return result;
}

// Throws for the first visible window with PeriodKind 1 whose table is in Insert, Edit or SetKey.
// A hidden window, one without a table, or one in another state does not block the change.
void TMainF::CheckNotEditing() {
  for (ListWindow *window : ListWindows()) {
    QWidget *widget = window->Widget();
    ZTable *table = window->Table();
    if (widget == nullptr || !widget->isVisible() || window->PeriodKind() != 1 || table == nullptr)
      continue;
    const DatasetState s = table->state();
    if (s != DatasetState::Insert && s != DatasetState::Edit && s != DatasetState::SetKey)
      continue;
    const QString name = table->OutTableName().isEmpty() ? table->tableName() : table->OutTableName();
    throw Error(QStringLiteral("Nie można zmieniać okresu ani daty bieżącej w trakcie wprowadzania lub "
                               "poprawiania pozycji w oknie ") +
                name + QLatin1Char('.'));
  }
}

void TMainF::LoadDates() {
  ApplyWorkingDates(ReadWorkingDates(settings()));
  WorkingDateChanged();
}

void TMainF::WorkingDateChanged() {
  UpdateStatusBar();
}

void TMainF::UpdateStatusBar() {
  ProgramVars &v = Vars();
  // The normalized code is written back to the shared variables, so other readers of mainCurMonth
  // see it too, not just the panel.
  v.mainCurMonth = NormalizedPeriodCode(v.mainCurMonth);
  if (!StatusPeriod->isHidden())
    StatusPeriod->setText(PeriodStatusText(v.mainCurMonth, v.mainCurYear, v.mainOnlyCurDay));
  StatusDate->setText(FormatDateDMY(v.mainCurDate));
  SetStatusPanelWidths();
}

} // namespace dz
