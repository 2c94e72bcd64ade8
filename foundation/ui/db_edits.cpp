// The bound text edit and combo box of the record pages.
#include "foundation/ui/db_edits.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

namespace dz {

// ---------------------------------------------------------------- ZDBEdit

namespace {

// Whenever the program moves the focus into an edit (a lookup, a default, the field that failed),
// its whole text is selected as Tab selects it, so that typing replaces a default such as "0,00".
// A click places the caret (in a text the user typed), and a window that comes back keeps the caret
// where it was.
class SelectWhenFocused : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::OtherFocusReason)
      if (auto *edit = qobject_cast<QLineEdit *>(watched); edit != nullptr && edit->inputMask().isEmpty())
        edit->selectAll();
    return false;
  }
};

} // namespace

ZDBEdit::ZDBEdit(QWidget *owner) : QLineEdit(owner) {
  installEventFilter(new SelectWhenFocused(this));
  link_.onDataChange = [this] { showField(); };
  connect(this, &QLineEdit::textEdited, this, &ZDBEdit::edited);
}

void ZDBEdit::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
}

void ZDBEdit::showField() {
  const Field *f = link_.field();
  const int fieldMax = f && f->type() == FieldType::Alpha && f->size() > 0 ? f->size() : 32767;
  setMaxLength(LengthLimit > 0 ? std::min(LengthLimit, fieldMax) : fieldMax);
  const QString shown = f ? f->displayText() : QString();
  // A new row's defaults, and a value the program puts into a row being edited, are filled in.
  const bool editing = link_.editing();
  const bool inserting = editing && link_.dataset()->state() == DatasetState::Insert;
  if (!editing)
    typed_ = filledIn_ = false;
  else if (shown != text() || (inserting && !typed_))
    filledIn_ = !shown.isEmpty();
  setText(shown);
  pending_ = false;
}

void ZDBEdit::edited(const QString &typed) {
  filledIn_ = false;
  typed_ = true;
  QString text = typed;
  if (FirstLetterBig && text.size() == 1) {
    text = UpperCasePL(text);
    if (text != typed) {
      setText(text);
      setCursorPosition(1);
    }
  }
  if (!link_.active())
    return;
  try {
    if (!link_.edit()) {
      showField(); // the record cannot be changed: its text comes back
      return;
    }
    if (WriteOnExit) {
      pending_ = true;
      return;
    }
    link_.writeText(text);
    pending_ = false;
  } catch (const Abort &) {
    showField();
  } catch (const Error &e) {
    if (link_.editing()) {
      pending_ = true; // not a value yet; checked when the control is left
    } else {
      ErrorMsg(e.text(), false);
      showField();
    }
  }
}

bool ZDBEdit::commitPending() {
  if (!pending_)
    return true;
  try {
    if (WriteOnExit && !link_.editing()) {
      pending_ = false;
      return true;
    }
    link_.writeText(text());
    pending_ = false;
    return true;
  } catch (const Abort &) {
    return false;
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
    // Back to the field that failed, its text selected: what is typed next replaces the wrong
    // text instead of being added to it.
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
  }
}

void ZDBEdit::keyPressEvent(QKeyEvent *event) {
  const KeyPlan plan = DBEditKeyPlan(event->key(), CurrentShiftState(event->modifiers()));
  if (plan.inherited)
    QLineEdit::keyPressEvent(event);
  if (plan.forwardAfter && ForwardKey(this, event->key(), CurrentShiftState(event->modifiers())))
    event->accept();
}

// A click that brings the focus into a text the program filled in selects the text, so that typing replaces
// the default instead of adding to it. A text selected by dragging stays as the user made it.
void ZDBEdit::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  clickFocus_ = event->reason() == Qt::MouseFocusReason && filledIn_;
}

// The same for a click into the edit that already has the focus with the program's text wholly
// selected (after a lookup or Tab): the click would drop the selection and typing add to "0,00".
void ZDBEdit::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && hasFocus() && filledIn_ && !text().isEmpty() &&
      selectedText() == text())
    clickFocus_ = true;
  QLineEdit::mousePressEvent(event);
}

void ZDBEdit::mouseReleaseEvent(QMouseEvent *event) {
  QLineEdit::mouseReleaseEvent(event);
  if (clickFocus_ && event->button() == Qt::LeftButton && !hasSelectedText() && inputMask().isEmpty())
    selectAll();
  clickFocus_ = false;
}

void ZDBEdit::focusOutEvent(QFocusEvent *event) {
  clickFocus_ = false;
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason)
    commitPending();
}

// ---------------------------------------------------------------- ZDBComboBox

ZDBComboBox::ZDBComboBox(QWidget *owner) : QComboBox(owner) {
  link_.onDataChange = [this] { SyncFromField(); };
  connect(this, &QComboBox::activated, this, &ZDBComboBox::chosen);
}

void ZDBComboBox::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
  if (isEditable() && lineEdit())
    connect(lineEdit(), &QLineEdit::textEdited, this, &ZDBComboBox::textEdited, Qt::UniqueConnection);
}

void ZDBComboBox::SetItemList(const QStringList &items) {
  clear();
  for (const QString &s : items)
    if (!s.isEmpty())
      addItem(s);
}

void ZDBComboBox::SyncFromField() {
  const Field *f = link_.field();
  if (!f)
    return;
  if (IsTextType(f->type()) || f->type() == FieldType::Short) {
    const QString text = f->type() == FieldType::Short ? f->displayText() : f->asString();
    const int i = findText(text, Qt::MatchExactly);
    if (i >= 0)
      setCurrentIndex(i);
    else if (isEditable() && f->type() != FieldType::Short)
      setEditText(text);
  } else if (f->type() == FieldType::Logical) {
    const bool first = f->asBoolean() == (tag_ == 0);
    setCurrentIndex(first ? 0 : 1);
  } else {
    setCurrentIndex(f->asInteger());
  }
}

void ZDBComboBox::chosen(int index) {
  const Field *f = link_.field();
  if (!f || index < 0)
    return;
  try {
    if (!link_.edit()) {
      SyncFromField();
      return;
    }
    if (IsTextType(f->type()) || f->type() == FieldType::Short)
      link_.writeText(itemText(index));
    else if (f->type() == FieldType::Logical)
      link_.write(index == (tag_ == 0 ? 0 : 1));
    else
      link_.write(index);
  } catch (const Abort &) {
    SyncFromField();
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
    SyncFromField();
  }
}

void ZDBComboBox::textEdited(const QString &text) {
  if (!link_.active())
    return;
  try {
    if (link_.edit())
      link_.writeText(text);
    else
      SyncFromField();
  } catch (const Abort &) {
    SyncFromField();
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
    SyncFromField();
  }
}

bool ZDBComboBox::handleKey(QKeyEvent *event, const std::function<void()> &inherited) {
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const KeyPlan plan = DBComboBoxKeyPlan(event->key(), shift, link_.browsing(), listOpen_);
  event->accept();
  if (plan.swallowed())
    return false;
  if (plan.inherited && !readOnly_)
    inherited();
  if (plan.forwardAfter && ForwardKey(this, event->key(), shift))
    event->accept();
  return true;
}

void ZDBComboBox::keyPressEvent(QKeyEvent *event) {
  handleKey(event, [this, event] { QComboBox::keyPressEvent(event); });
}

void ZDBComboBox::wheelEvent(QWheelEvent *event) {
  if (!readOnly_)
    QComboBox::wheelEvent(event);
}

void ZDBComboBox::showPopup() {
  if (readOnly_ || showing_)
    return;
  view()->installEventFilter(this);
  listOpen_ = true;
  showing_ = true;
  QComboBox::showPopup();
  showing_ = false;
}

void ZDBComboBox::hidePopup() {
  listOpen_ = false;
  QComboBox::hidePopup();
}

bool ZDBComboBox::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::KeyPress && !passing_) {
    auto *key = static_cast<QKeyEvent *>(event);
    handleKey(key, [this, key] {
      passing_ = true;
      QCoreApplication::sendEvent(view(), key);
      passing_ = false;
    });
    return true;
  }
  return QComboBox::eventFilter(watched, event);
}

} // namespace dz
