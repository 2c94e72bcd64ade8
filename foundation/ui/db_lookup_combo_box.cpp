// The lookup combo box and its library panel.
#include "foundation/ui/db_lookup_combo_box.h"

#include "foundation/edit_keys.h"
#include "foundation/lookup_rules.h"
#include "foundation/messages.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace dz {

// ---------------------------------------------------------------- panel

LibraryPanel::LibraryPanel(QWidget *parent) : QLabel(parent) {
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::red);
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  setPalette(p);
  setToolTip(QStringLiteral("Kliknij tutaj żeby wywołać bibliotekę"));
  // Taking the focus would make the combo box lose it, and its focusOutEvent hides the panel.
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void LibraryPanel::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton)
    emit clicked();
  // Accepted for the other buttons too, so that no press on the panel reaches the window below it.
  event->accept();
}

// ---------------------------------------------------------------- control

ZDBLookupComboBox::ZDBLookupComboBox(QWidget *owner) : QComboBox(owner) {
  QFont f = font();
  f.setBold(false);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  setFont(f);
  setEditable(false);
  // A lookup field that could not be found when it was set, for example because its dataset had no
  // such field yet, is tried again at each data change. While the list is open the items are its
  // rows, and showCurrent would wipe them.
  link_.onDataChange = [this] {
    if (list_ == nullptr && !lookupFieldName_.isEmpty())
      resolveLookupField();
    if (!listOpen_)
      showCurrent();
  };
  connect(this, &QComboBox::activated, this, &ZDBLookupComboBox::accept);
}

ZDBLookupComboBox::~ZDBLookupComboBox() {
  // The panel is a child of the window, not of the combo box, so it would otherwise outlive it.
  delete panel_.data();
}

void ZDBLookupComboBox::setLookupField(Dataset *dataset, const QString &lookupFieldName) {
  lookupFieldName_ = lookupFieldName;
  list_ = nullptr;
  // Bound without a field at first, so that the link already knows the dataset that
  // resolveLookupField asks for the field.
  link_.bind(dataset, QString());
  resolveLookupField();
}

// Translates a lookup field into what the control works with: the list dataset, its key and text
// columns, and a link to the key field, which is the one written. When the field is missing or is
// not a lookup, list_ stays null, which is the sign to try again.
void ZDBLookupComboBox::resolveLookupField() {
  Dataset *ds = link_.dataset();
  const Field *f = ds ? ds->findField(lookupFieldName_) : nullptr;
  if (!f || !f->isLookup())
    return;
  const LookupSpec &spec = f->lookup();
  list_ = spec.dataset;
  listKeyField_ = spec.lookupKeyFields;
  listField_ = spec.resultField;
  link_.bind(ds, spec.keyFields);
}

void ZDBLookupComboBox::setLookup(Dataset *dataset, const QString &keyField, Dataset *list,
                                  const QString &listKeyField, const QString &listField) {
  // An explicit lookup drops the field name, or a data change could resolve it again over these
  // settings.
  lookupFieldName_.clear();
  list_ = list;
  listKeyField_ = listKeyField;
  listField_ = listField;
  link_.bind(dataset, keyField);
}

bool ZDBLookupComboBox::keyIsNull() const {
  const Field *f = link_.field();
  return !f || f->isNull();
}

// A null key reads as 0, so a caller that must tell the two apart has to ask keyIsNull first.
int ZDBLookupComboBox::keyValue() const {
  return keyIsNull() ? 0 : link_.field()->asInteger();
}

QString ZDBLookupComboBox::textOfKey(const QVariant &key) const {
  if (!list_ || !list_->isOpen() || key.isNull())
    return {};
  return list_->lookup(listKeyField_, {key}, listField_).toString();
}

// The closed box holds at most one item, the current key with its text; the full list is loaded at
// each opening. updating_ makes accept() ignore index changes meanwhile.
void ZDBLookupComboBox::showCurrent() {
  updating_ = true;
  clear();
  if (!keyIsNull()) {
    const qlonglong key = link_.field()->asInt64();
    QString text;
    try {
      text = textOfKey(key);
    } catch (const Error &) {
      // A lookup table that cannot be read shows nothing; the key stays.
    }
    addItem(text, key);
    setCurrentIndex(0);
  } else {
    setCurrentIndex(-1);
  }
  updating_ = false;
}

void ZDBLookupComboBox::loadRows() {
  updating_ = true;
  clear();
  listRows_ = 0;
  if (list_ && list_->isOpen()) {
    // A cursor of our own, so that the lookup table's window does not scroll with the list.
    Dataset cursor(list_->database());
    cursor.copySettingsFrom(*list_);
    cursor.open();
    const Field &key = cursor.fieldByName(listKeyField_);
    const Field &text = cursor.fieldByName(listField_);
    for (cursor.first(); !cursor.eof(); cursor.next())
      addItem(text.displayText(), key.asInt64());
    listRows_ = count();
  }
  // A key that is not among the rows gives -1, so nothing is selected; the field itself is not
  // touched.
  setCurrentIndex(keyIsNull() ? -1 : findData(qlonglong(link_.field()->asInt64())));
  updating_ = false;
}

void ZDBLookupComboBox::accept(int index) {
  if (updating_ || index < 0)
    return;
  const QVariant chosen = itemData(index);
  // Choosing the current key again must not put the dataset into edit.
  if (!keyIsNull() && chosen.toLongLong() == link_.field()->asInt64())
    return;
  try {
    if (link_.edit())
      link_.write(chosen);
  } catch (const Abort &) {
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
  }
  // Shows what the field holds now, so a refused or failed write brings the old choice back. An
  // open list keeps its rows.
  if (!listOpen_)
    showCurrent();
}

void ZDBLookupComboBox::showPopup() {
  if (readOnly_ || listOpen_)
    return;
  // The hook runs before the rows are read, so changes it makes to the lookup dataset can still
  // show in this opening.
  if (OnDropDownR)
    OnDropDownR(this);
  try {
    loadRows();
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
    // Besides restoring the item, this sets updating_ back to false, which an error inside
    // loadRows leaves true; accept() would otherwise ignore later choices.
    showCurrent();
    return;
  }
  setMaxVisibleItems(DropDownRows);
  // The view's filter catches keys, its window's filter catches mouse presses. Installing the same
  // filter again at the next opening does not double it in Qt.
  view()->installEventFilter(this);
  view()->window()->installEventFilter(this);
  listOpen_ = true;
  QComboBox::showPopup();
  ShowLibraryPanel();
  if (OnAfterDropDownR)
    OnAfterDropDownR(this);
}

void ZDBLookupComboBox::hidePopup() {
  // hidePopup may be called with no list open; the close hook runs only when one was. The flag
  // falls first, so the hook already sees a closed list.
  const bool wasOpen = listOpen_;
  listOpen_ = false;
  hidePanel();
  QComboBox::hidePopup();
  if (wasOpen && OnCloseUpR)
    OnCloseUpR(this);
}

void ZDBLookupComboBox::CloseUp(bool acceptRow) {
  // The row is read before hidePopup, which ends the open state it depends on.
  const int row = listOpen_ ? view()->currentIndex().row() : -1;
  hidePopup();
  if (acceptRow && row >= 0) {
    setCurrentIndex(row);
    // setCurrentIndex does not emit activated, so the choice has to be handed on here.
    accept(row);
  } else {
    showCurrent();
  }
}

void ZDBLookupComboBox::hidePanel() {
  if (Kartoteka && panel_)
    panel_->hide();
}

void ZDBLookupComboBox::ShowLibraryPanel() {
  if (!Kartoteka)
    return;
  QWidget *top = window();
  if (!panel_) {
    panel_ = new LibraryPanel(top);
    connect(panel_, &LibraryPanel::clicked, this, [this] {
      if (readOnly_)
        return;
      if (listOpen_)
        hidePopup();
      CallLibrary(0);
    });
  }
  const int rows = LookupListRows(listRows_, DropDownRows);
  // The panel belongs to the window, so the control's rectangle is worked out in the window's
  // coordinates.
  const QRect control(mapTo(top, QPoint(0, 0)), size());
  panel_->setGeometry(LibraryPanelRect(rows, tag_, control, top->size()));
  panel_->setText(LibraryPanelText(width()));
  panel_->show();
  panel_->raise();
}

void ZDBLookupComboBox::ClearChoice() {
  if (listOpen_)
    hidePopup();
  // A key that is already null starts no edit. Clearing writes null, not the 0 that keyValue would
  // give.
  if (!keyIsNull()) {
    try {
      if (link_.edit())
        link_.write(QVariant());
    } catch (const Abort &) {
    } catch (const Error &e) {
      ErrorMsg(e.text(), false);
    }
  }
  showCurrent();
}

void ZDBLookupComboBox::CallLibrary(int key) {
  if (readOnly_ || !OnKartotekaClick)
    return;
  if (listOpen_)
    hidePopup(); // the register window opens over the form
  const auto failed = [](const QString &message) {
    ErrorMsg(QStringLiteral("Błąd wywołania biblioteki:\r\n\r\n") + message, true, QStringLiteral("Błąd"));
  };
  try {
    // The handler gets 0 for a null key, and chosen stays 0 unless it sets it. Comparing the two
    // decides whether the field is written.
    const int current = keyValue();
    int chosen = 0;
    OnKartotekaClick(this, key, current, chosen);
    switch (LibraryChoiceOutcome(current, chosen)) {
    case LibraryOutcome::Keep:
      break;
    case LibraryOutcome::Rebind:
      break; // shown again below: the register may have changed its text
    case LibraryOutcome::SetKey:
      if (link_.edit())
        link_.write(chosen);
      break;
    }
  } catch (const Abort &) {
  } catch (const Error &e) {
    failed(e.text());
  } catch (const std::exception &e) {
    failed(QString::fromLocal8Bit(e.what()));
  }
  // Runs after a failure as well, so the box ends up showing the field.
  showCurrent();
}

// Works through a key in three steps: what comes before it, the key itself, and what follows. The
// plan is made once from the state at the start, so later steps test listOpen_ again where the
// list may have closed. Keys from the box and from its open list both come here, told apart by
// fromList.
void ZDBLookupComboBox::handleKey(QKeyEvent *event, bool fromList) {
  using Before = LookupKeyPlan::Before;
  using After = LookupKeyPlan::After;
  const int key = event->key();
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const LookupKeyPlan plan = DBLookupKeyPlan(key, shift, listOpen_, Kartoteka, HasKeyOwner(this));
  event->accept();
  // A read-only box still passes its keys to the window but neither opens the list nor changes the
  // field.
  if (readOnly_) {
    if (plan.after == After::Forward || plan.after == After::ForwardAndCloseAccept)
      ForwardKey(this, key, shift);
    return;
  }
  const bool altArrow = (key == Qt::Key_Up || key == Qt::Key_Down) && (KeyboardShift(shift) & ssAlt);
  switch (plan.before) {
  case Before::CloseAccept:
    if (listOpen_)
      CloseUp(true);
    return;
  case Before::OpenList:
    showPopup();
    // The letter or digit that opened the list is also searched in it, so the first keystroke is
    // not lost. The list may have stayed closed if loading failed.
    if (listOpen_ && !event->text().isEmpty() && (IsLetterKey(key) || IsDigitKey(key)))
      view()->keyboardSearch(event->text());
    break;
  case Before::Keep:
    if (!plan.inherited)
      break;
    if (altArrow) {
      listOpen_ ? CloseUp(true) : showPopup();
    } else if (fromList && key == Qt::Key_Escape) {
      // Escape drops the highlighted row and shows the field's key again, while Enter below takes
      // the row.
      CloseUp(false);
    } else if (fromList && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      CloseUp(true);
    } else if (fromList && plan.after != After::CallLibrary && plan.after != After::ClearChoice &&
               plan.after != After::ForwardAndCloseAccept) {
      // Keys that close the list themselves do not reach it first.
      passing_ = true;
      // The view carries our own filter; passing_ lets this event through it, or eventFilter would
      // send it back here without end.
      QCoreApplication::sendEvent(view(), event);
      passing_ = false;
    }
    break;
  }
  switch (plan.after) {
  case After::Nothing:
    break;
  case After::Forward:
    ForwardKey(this, key, shift);
    break;
  case After::ClearChoice:
    ClearChoice();
    break;
  case After::CallLibrary:
    CallLibrary(plan.libraryKey);
    break;
  case After::ForwardAndCloseAccept:
    // The window gets the key while the list is still open and the highlighted row not yet
    // written. It may close the list itself, hence the test below.
    ForwardKey(this, key, shift);
    if (listOpen_)
      CloseUp(true);
    break;
  }
}

void ZDBLookupComboBox::keyPressEvent(QKeyEvent *event) {
  // QComboBox's own handler is not called, so arrows and letters do not change the choice of a
  // closed box by Qt's rules.
  handleKey(event, false);
}

void ZDBLookupComboBox::wheelEvent(QWheelEvent *event) {
  // Ignored so that the wheel scrolls the surrounding form and does not change the choice.
  event->ignore();
}

void ZDBLookupComboBox::focusOutEvent(QFocusEvent *event) {
  QComboBox::focusOutEvent(event);
  // Opening the list also takes the focus away, and the panel has to stay beside it then.
  if (event->reason() != Qt::PopupFocusReason && !listOpen_)
    hidePanel();
}

bool ZDBLookupComboBox::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::KeyPress && !passing_) {
    // A key still arriving at the list after it closed belongs to nobody.
    if (listOpen_)
      handleKey(static_cast<QKeyEvent *>(event), true);
    return true;
  }
  // A press on the panel while the list holds the mouse: the list closes and the library opens.
  if (listOpen_ && watched == view()->window() && event->type() == QEvent::MouseButtonPress && panel_ &&
      panel_->isVisible()) {
    // The press arrives at the list's window in that window's coordinates, so it is compared with
    // the panel in screen coordinates.
    const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (QRect(panel_->mapToGlobal(QPoint(0, 0)), panel_->size()).contains(global)) {
      hidePopup();
      if (!readOnly_)
        CallLibrary(0);
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

} // namespace dz
