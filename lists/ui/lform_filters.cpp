// The list window's filter (base, rights and property filter composed for the table), the properties
// dialog run around the window's settings panel, the working-period key, the status bar's two
// indicators and the row counts "Pozycje w oknie".
#include "foundation/ui/command_guards.h"
#include "lists/ui/lform.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "lists/filter_rules.h"
#include "lists/list_hooks.h"
#include "lists/ui/properties_dialog.h"
#include "lists/ui/row_counts_dialog.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>

namespace dz {

namespace {

// A null table counts as having no rights filter, so ApplyPeriod and StatusBarHint can ask before
// a table is attached.
bool HasRightsFilter(const ZTable *t) {
  return t && !RightsFilterText(*t).isEmpty();
}

bool HasWindowFilter(const ZTable *t) {
  return t && (!t->PropertyFilter.isEmpty() || t->HighlightedOnly);
}

// The clicks and hints of the status bar's indicator panels.
class StatusBarWatcher : public QObject {
public:
  explicit StatusBarWatcher(TLForm *w) : QObject(w), w_(w) {}

protected:
  // Both handlers hand over x measured from the left edge of StatusP. The point is first mapped
  // into StatusBar, because the event may come from the bar itself or from either panel.
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
      return false;
    if (event->type() == QEvent::MouseButtonPress) {
      const QPoint at = widget->mapTo(w_->StatusBar, static_cast<QMouseEvent *>(event)->position().toPoint());
      // An exception must not travel through Qt's event dispatch, so whatever the click raises is
      // reported here.
      try {
        w_->StatusBarMouseDown(at.x() - w_->StatusP->x());
      } catch (...) {
        ReportException(w_);
      }
      return true;
    }
    if (event->type() == QEvent::ToolTip) {
      widget->setToolTip(
          w_->StatusBarHint(widget->mapTo(w_->StatusBar, QPoint(0, 0)).x() - w_->StatusP->x()));
      // Returning false lets Qt go on and show the tip with the text just set.
      return false;
    }
    return false;
  }

private:
  TLForm *w_;
};

} // namespace

// ---------------------------------------------------------------- filter

void TLForm::ApplyFilter(bool counting) {
  if (!table_)
    return;
  Hourglass hourglass;
  // Both states are noted before the filter is touched, because setting it can take the table out
  // of insert or switch filtering off. They are put back further down.
  const bool wasInserting = table_->state() == DatasetState::Insert;
  const bool wasFiltered = table_->filtered();
  try {
    ZTable::SilentGuard silent(*table_);
    ZTable::DisableGuard detached(*table_, 1);
    const QString &window = table_->WindowCondition;
    // The counts see the window's condition with the base: rows outside it are not the window's.
    const QString base =
        window.isEmpty() ? table_->BaseFilter : ComposeWindowFilter(table_->BaseFilter, {}, {}, window);
    const QString rights = RightsFilterText(*table_);
    // A closed table has no rows to count, so a counting call on one falls back to setting the
    // whole filter in one step.
    counting = counting && table_->isOpen();
    if (counting) {
      if (table_->masterSource() == nullptr)
        BeforeCount();
      // Counting narrows the table in stages and takes a count after each. With 100 rows under the
      // base, 80 left by the rights and 30 by the property filter, CountAll is 100,
      // CountAfterRights 80 and CountAfterProperties 30. The last stage leaves the complete filter
      // in place.
      table_->SetBaseFilter(base, true);
      CountAll = RecordCountWithoutRights(*table_);
      if (!rights.isEmpty())
        table_->SetBaseFilter(AndFilter(base, rights), true);
      CountAfterRights = table_->recordCount();
    }
    AfterCallStatus();
    // PropertyFilter is read after AfterCallStatus, so a value set by that call takes part in this
    // run. The rights text was read earlier and is not read again.
    const QString property = table_->PropertyFilter;
    if (counting) {
      if (!property.isEmpty())
        table_->SetBaseFilter(AndFilter(table_->filter(), property), true);
      CountAfterProperties = table_->recordCount();
    } else {
      // Here the untouched BaseFilter is passed with the window condition as a separate argument;
      // the local base already contains that condition.
      table_->SetBaseFilter(ComposeWindowFilter(table_->BaseFilter, rights, property, window), true);
    }
    if (wasFiltered && table_->HighlightedOnly && !table_->filtered())
      table_->setFiltered(true);
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e));
  }
  // This stands outside the try block, so the indicators are brought up to date even when setting
  // the filter ended in an error message.
  ApplyPeriod();
  try {
    // A record being inserted when the filter changed is started again. Abort is swallowed
    // silently as a deliberate stop, while other errors are shown.
    if (wasInserting && table_->isOpen() && table_->state() != DatasetState::Insert)
      table_->insert();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e));
  }
}

void TLForm::ApplyPeriod() {
  // The dynamic property marks the watcher as installed. Without it each call would add another
  // watcher and one click would open the counts several times.
  if (!StatusBar->property("dzIndicators").toBool()) {
    auto *watcher = new StatusBarWatcher(this);
    for (QWidget *w : {static_cast<QWidget *>(StatusBar), static_cast<QWidget *>(StatusP),
                       static_cast<QWidget *>(StatusF)})
      w->installEventFilter(watcher);
    StatusBar->setProperty("dzIndicators", true);
  }
  const bool rights = HasRightsFilter(table_);
  const bool filter = HasWindowFilter(table_);
  const int size = ScaleToScreen(16);
  // A width of 0 takes the indicator off the bar. The fixed widths also serve as hit areas, since
  // StatusBarHint and StatusBarMouseDown read them back through maximumWidth, so they must be set
  // before the hints are asked for.
  StatusP->setFixedWidth(rights ? ScaleToScreen(18) : 0);
  StatusP->setPixmap(rights ? StatusIndicatorImage(0).pixmap(size, size) : QPixmap());
  StatusF->setFixedWidth(filter ? ScaleToScreen(20) : 0);
  StatusF->setPixmap(filter ? StatusIndicatorImage(1).pixmap(size, size) : QPixmap());
  StatusP->setToolTip(StatusBarHint(0));
  StatusF->setToolTip(StatusBarHint(StatusP->maximumWidth()));
  StatusBar->setToolTip(QStringLiteral("Właściwości"));
  StatusBar->update();
}

// x counts from the left edge of StatusP. With both indicators shown at widths 18 and 20, 0 to 17
// gives the rights text, 18 to 37 the filter text, and anything else the general one. A hidden
// indicator has width 0 and matches no x.
QString TLForm::StatusBarHint(int x) const {
  const int p = StatusP->maximumWidth(), f = StatusF->maximumWidth();
  if (x >= 0 && x < p)
    return HasRightsFilter(table_) ? QStringLiteral("Ograniczone prawa dostępu")
                                   : QStringLiteral("Pełne prawa dostępu");
  if (x >= p && x < p + f)
    return HasWindowFilter(table_) ? QStringLiteral("Filtr właściwości jest włączony")
                                   : QStringLiteral("Filtr właściwości jest wyłączony");
  return QStringLiteral("Właściwości");
}

void TLForm::StatusBarMouseDown(int x) {
  const int both = StatusP->maximumWidth() + StatusF->maximumWidth();
  // Without an indicator there is nothing to click.
  if (both > 0 && x >= 0 && x <= both)
    ShowRowCounts();
}

// Runs the filter again in counting mode to fill the three counts, then adds the number of rows
// now in view. A closed table opens no dialog.
void TLForm::ShowRowCounts() {
  if (!table_ || !table_->isOpen())
    return;
  int now = 0;
  TfrmFilters dialog(this, periodKind);
  {
    Hourglass hourglass;
    // The highlighted-only view is lifted while counting, so that the three counts cover the
    // unhighlighted rows too. Afterwards the flag returns, ApplyPeriod redraws the indicators that
    // were painted without it, and the "*" filter is set again.
    if (table_->HighlightedOnly) {
      table_->HighlightedOnly = false;
      ApplyFilter(true);
      table_->HighlightedOnly = true;
      ApplyPeriod();
      table_->SetFilter(QStringLiteral("*"));
    } else {
      ApplyFilter(true);
    }
    now = table_->recordCount();
  }
  dialog.SetCounts(CountAll, CountAfterRights, CountAfterProperties, now);
  dialog.exec();
}

// ---------------------------------------------------------------- properties

void TLForm::CallStatus() {
  // The button's state guards the command itself, so a call that does not come from a click is
  // refused as well.
  if (!ToolButtons[StLocBtn]->isEnabled())
    return;
  struct Release {
    TLForm &w;
    ~Release() {
      // The destructor may run while another exception is unwinding, and a second one leaving it
      // would end the program.
      try {
        w.ShowSettingsPanel(false);
      } catch (const std::exception &) {
      }
      w.ToolButtons[StLocBtn]->setDown(false);
    }
  };
  ToolButtons[StLocBtn]->setDown(true);
  // Declared before the release: the panel is given back before the dialog is freed with it.
  std::unique_ptr<TStatusDlg> dialog;
  Release release{*this};
  dialog = std::make_unique<TStatusDlg>(this);
  ShowSettingsPanel(true);
  BeforeCallStatus();
  const int result = dialog->Execute();
  // On cancel neither the ordering nor the filter is applied; Release still gives the panel back
  // and lifts the button.
  if (result != QDialog::Accepted) {
    CancelCallStatus();
    return;
  }
  // A detail table keeps the order of its master link. For others a disabled combo means no
  // ordering could be chosen, so the unknown-order text is stored.
  if (table_ && table_->masterSource() == nullptr) {
    IndexName = IndexCombo->isEnabled() ? IndexCombo->currentText() : UnknownOrderText();
    ApplyIndexName(*table_, IndexName);
  }
  ApplyFilter(false);
  if (table_ && table_->isOpen())
    table_->RefreshKeepPosition();
  if (HasRightsFilter(table_))
    WarningMsg(QStringLiteral("Twoje prawa do przeglądania tabeli ") + table_->OutTableName() +
               QStringLiteral(" są ograniczone."));
}

// ---------------------------------------------------------------- working period

void TLForm::WorkingPeriodAction() {
  if (periodKind != 1 || !table_ || TableEditing())
    return;
  table_->disableControls();
  // Controls are enabled again on every way out, including an exception from the date selection or
  // the refresh.
  struct Enable {
    ZTable &t;
    ~Enable() { t.enableControls(); }
  } enable{*table_};
  // The current row's id is taken before the dates change, because it is the means of finding the
  // row again after the refresh.
  const int id = table_->HasI() && table_->isOpen() ? table_->CurrentId() : 0;
  if (!ListHooks().selectDates || ListHooks().selectDates() != 1 || id <= 0)
    return;
  // The row may lie outside the newly chosen dates; the list then stands on its last row.
  if (!table_->RefreshAndLocate(QStringLiteral("@I"), {id}))
    table_->last();
}

} // namespace dz
