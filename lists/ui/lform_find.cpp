// The list window's search (the find dialog, the search itself, Ctrl+L) and its ordering (the
// ordering combo of the settings panel, applying a chosen ordering, keeping it between runs).
#include "lists/ui/lform.h"

#include "foundation/messages.h"
#include "lists/filter_rules.h"
#include "lists/find_rules.h"
#include "lists/list_hooks.h"
#include "lists/ui/find_dialog.h"
#include "lists/ui/properties_dialog.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

namespace dz {

namespace {

// The QPointer turns null when the window is destroyed, so a closed list is not mistaken for the
// last one searched.
QPointer<TLForm> &LastSearching() {
  static QPointer<TLForm> window;
  return window;
}

// A tool button held down for a scope.
class HeldDown {
public:
  // The button is held through a QPointer because a dialog runs during the scope and the button
  // may be gone at its end. Copying is barred so that a single object releases it.
  explicit HeldDown(QToolButton *b) : b_(b) { b_->setDown(true); }
  ~HeldDown() {
    if (b_)
      b_->setDown(false);
  }
  HeldDown(const HeldDown &) = delete;
  HeldDown &operator=(const HeldDown &) = delete;

private:
  QPointer<QToolButton> b_;
};

} // namespace

TLForm *TLForm::LastSearchWindow() {
  return LastSearching();
}

void TLForm::SearchBtnClick() {
  // Only an open, empty table gets the message here. A closed one passes this test, and RunFind
  // later returns without searching.
  if (table_ && table_->isOpen() && table_->isEmpty()) {
    ShowNoRecordMessage();
    return;
  }
  if (!ToolButtons[SearchBtn]->isEnabled())
    return;
  HeldDown held(ToolButtons[SearchBtn]);
  TFindRecDlg *dialog = TFindRecDlg::Instance();
  // The window is recorded before the dialog runs, which is what lets FindNext recognise it
  // afterwards, even if this dialog is cancelled.
  LastSearching() = this;
  dialog->Caller = this;
  const int result = dialog->exec();
  if (result == QDialog::Accepted)
    RunFind(QString());
  else if (result == TFindRecDlg::ResultNext)
    RunFind(QStringLiteral("Again"));
}

void TLForm::FindNext() {
  // Repeating a search needs the window that last opened the find dialog and the dialog itself,
  // since RunFind reads the criteria from its controls.
  if (LastSearching() != this || FindRecDlg() == nullptr)
    return;
  HeldDown held(ToolButtons[SearchBtn]);
  RunFind(QStringLiteral("Again"));
}

void TLForm::RunFind(const QString &mode) {
  TFindRecDlg *dialog = FindRecDlg();
  if (!dialog || !table_ || !table_->isOpen())
    return;
  // Searching is cleared and the focus returned on every exit, including the error thrown below
  // for a missing field. The QPointer covers a focused widget that is destroyed meanwhile.
  struct Restore {
    TLForm &w;
    QPointer<QWidget> active = QApplication::focusWidget();
    ~Restore() {
      w.Searching = false;
      if (active)
        active->setFocus();
    }
  } restore{*this};
  Searching = true;
  SearchField = dialog->ChosenField();
  if (SearchField.isEmpty())
    throw Error(QStringLiteral("Wybierz najpierw wg jakiego pola chcesz wyszukiwać"));
  // The request is rebuilt from the dialog's controls on each run, so "Again" uses whatever they
  // hold at that moment, not a copy of the earlier criteria.
  FindRequest r;
  r.field = TranslateText(SearchField);
  r.fieldCaption = dialog->FieldCombo->currentText();
  r.text = dialog->TextCombo->currentText();
  r.quick = dialog->LocateBox->isChecked();
  r.caseSensitive = dialog->chkCaseSensitive->isChecked();
  r.beginning = dialog->chkBeginning->isChecked();
  r.fragment = dialog->chkFragment->isChecked();
  r.backward = dialog->Kierunek() == 1;
  r.fromStart = dialog->From() == 1;
  r.highlightedOnly = dialog->Zakres() == 1;
  FindResult result;
  {
    // The wait cursor belongs to this inner block, so it is gone before the not-found message
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
      ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    result = FindInTable(*table_, r, mode == QLatin1String("Again"));
  }
  if (result == FindResult::NotFound)
    WarningMsg(FindNotFoundText());
}

// ---------------------------------------------------------------- ordering

void TLForm::FillIndexCombo() {
  IndexCombo->clear();
  if (!table_)
    return;
  const std::vector<OrderingItem> items = OrderingItems(*table_);
  for (const OrderingItem &item : items)
    IndexCombo->addItem(item.text);
  const QString current = CurrentOrderingText(*table_, items);
  // An ordering that matches no item leaves the combo with nothing selected instead of showing the
  // first one.
  IndexCombo->setCurrentIndex(current.isEmpty() ? -1 : IndexCombo->findText(current));
}

void TLForm::ShowSettingsPanel(bool toDialog) {
  IndexLbl->show();
  IndexCombo->show();
  FillIndexCombo();
  const bool detail = table_ && table_->masterSource() != nullptr;
  const bool noIndexes = !table_ || table_->tableDef().indexes.empty();
  // CallStatus reads this enabled state after the dialog is accepted, so it decides whether the
  // combo's text is taken as the ordering.
  IndexCombo->setEnabled(!(detail || FixedOrder || noIndexes));
  // A detail table shows the automatic ordering in the first place, replacing an item already
  // there or adding one to an empty combo.
  if (detail) {
    if (IndexCombo->count() == 0)
      IndexCombo->addItem(AutomaticOrderText());
    else
      IndexCombo->setItemText(0, AutomaticOrderText());
    IndexCombo->setCurrentIndex(0);
  }
  OkresBox->hide();
  TStatusDlg *dialog = TStatusDlg::Current();
  // With no dialog open the panel goes to Ustawienia even when toDialog is true.
  if (toDialog && dialog) {
    UPanel->setParent(dialog->Panel);
  } else {
    UPanel->setParent(Ustawienia);
  }
  UPanel->move(0, 0);
  // Qt hides a widget when its parent changes, so the panel has to be shown again.
  UPanel->show();
}

void TLForm::LoadPeriod() {
  if (!table_ || table_->masterSource() != nullptr)
    return;
  // Without a reading hook, or with nothing stored, the ordering is the unknown one. Detail tables
  // were turned away above because their master sets the order.
  IndexName = ListHooks().readUserString
                  ? ListHooks().readUserString(IniSection, QStringLiteral("IndexName"), 1, UnknownOrderText())
                  : UnknownOrderText();
  ApplyIndexName(*table_, IndexName);
}

void TLForm::SavePeriod() {
  // What is stored is the table's actual index name, under the key LoadPeriod reads, and not the
  // text kept in IndexName.
  if (table_ && ListHooks().writeUserString)
    ListHooks().writeUserString(IniSection, QStringLiteral("IndexName"), 1, table_->indexName());
}

} // namespace dz
