// Control helpers of the windows.
#include "foundation/ui/control_helpers.h"

#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/message_boxes.h"
#include "foundation/ztable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace dz {

// ---------------------------------------------------------------- forwarding

namespace {

// The table a control is bound to, for a window that takes its keys as a table's owner.
ZTable *BoundTableOf(const QWidget *control) {
  Dataset *ds = nullptr;
  if (auto *e = qobject_cast<const ZDBEdit *>(control))
    ds = e->dataSource();
  else if (auto *c = qobject_cast<const ZDBComboBox *>(control))
    ds = c->dataSource();
  else if (auto *d = qobject_cast<const ZDBDate *>(control))
    ds = d->dataSource();
  else if (auto *l = qobject_cast<const ZDBLookupComboBox *>(control))
    ds = l->dataSource();
  return dynamic_cast<ZTable *>(ds);
}

// The owner's side of a forwarded key: its receiver, or its table-owner interface with the table
// the control is bound to.
struct KeyOwner {
  KeyForwardReceiver *receiver = nullptr;
  TableOwner *tableOwner = nullptr;
  ZTable *table = nullptr;
  explicit operator bool() const { return receiver || tableOwner; }
};

KeyOwner FindKeyOwner(const QWidget *control) {
  KeyOwner owner;
  ZTable *table = BoundTableOf(control);
  for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if ((owner.receiver = dynamic_cast<KeyForwardReceiver *>(w)))
      return owner;
    if (table && (owner.tableOwner = dynamic_cast<TableOwner *>(w))) {
      owner.table = table;
      return owner;
    }
  }
  return owner;
}

} // namespace

KeyForwardReceiver *KeyOwnerOf(const QWidget *control) {
  return FindKeyOwner(control).receiver;
}

bool HasKeyOwner(const QWidget *control) {
  return bool(FindKeyOwner(control));
}

ShiftState CurrentShiftState(Qt::KeyboardModifiers modifiers) {
  ShiftState s = ShiftFromModifiers(modifiers);
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  if (buttons & Qt::LeftButton)
    s |= ssLeft;
  if (buttons & Qt::RightButton)
    s |= ssRight;
  if (buttons & Qt::MiddleButton)
    s |= ssMiddle;
  return s;
}

bool ForwardKey(const QWidget *control, int key, ShiftState shift) {
  const KeyOwner owner = FindKeyOwner(control);
  if (owner.receiver)
    owner.receiver->KeyForwarded(key, ShiftStateToWord(shift));
  else if (owner.tableOwner)
    owner.tableOwner->TableMessage(*owner.table, UM_KEYFORWARD, key, ShiftStateToWord(shift));
  return bool(owner);
}

// ---------------------------------------------------------------- read-only look

namespace {

void Paint(QWidget *w, bool readOnly, const QColor &color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, readOnly ? color : QApplication::palette(w).color(QPalette::Base));
  w->setPalette(p);
}

// Read-only edits keep the mouse focus, so that their text can be selected and copied.
void EditLook(QWidget *w, bool readOnly, const QColor &color) {
  w->setEnabled(true);
  w->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
  Paint(w, readOnly, color);
}

} // namespace

bool IsTabStop(const QWidget *control) {
  return control && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void SetEditReadOnly(QLineEdit *edit, bool readOnly, const QColor &color) {
  EditLook(edit, readOnly, color);
  edit->setReadOnly(readOnly);
}

void SetMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color) {
  EditLook(memo, readOnly, color);
  memo->setReadOnly(readOnly);
}

void SetMemoReadOnly(QTextEdit *memo, bool readOnly, const QColor &color) {
  EditLook(memo, readOnly, color);
  memo->setReadOnly(readOnly);
}

void SetDBEditReadOnly(ZDBEdit *edit, bool readOnly, const QColor &color) {
  SetEditReadOnly(edit, readOnly, color);
}

void SetDBMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color) {
  SetMemoReadOnly(memo, readOnly, color);
}

void SetDBDateEditReadOnly(ZDBDate *edit, bool readOnly, const QColor &color) {
  SetEditReadOnly(edit, readOnly, color);
}

void SetDBComboBoxReadOnly(ZDBComboBox *combo, bool readOnly, const QColor &color) {
  EditLook(combo, readOnly, color);
  combo->setReadOnly(readOnly);
}

void SetDBLookupReadOnly(ZDBLookupComboBox *lookup, bool readOnly, const QColor &color) {
  EditLook(lookup, readOnly, color);
  lookup->setReadOnly(readOnly);
}

void SetListBoxReadOnly(QAbstractItemView *list, bool readOnly, const QColor &color) {
  list->setEnabled(!readOnly);
  list->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  Paint(list, readOnly, color);
}

void SetDBRadioGroupReadOnly(QGroupBox *group, bool readOnly) {
  group->setEnabled(!readOnly);
  group->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  for (QAbstractButton *b : group->findChildren<QAbstractButton *>())
    b->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void SetButtonReadOnly(QAbstractButton *button, bool readOnly) {
  button->setEnabled(!readOnly);
  button->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void SetCheckBoxReadOnly(QCheckBox *box, bool readOnly) {
  SetButtonReadOnly(box, readOnly);
}

void SetSpeedButtonReadOnly(QToolButton *button, bool readOnly) {
  button->setEnabled(!readOnly);
}

// ---------------------------------------------------------------- combo boxes and focus

void SyncDBComboBoxes(QWidget *container) {
  if (!container)
    return;
  for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    SyncDBComboBoxes(child);
  auto *combo = qobject_cast<ZDBComboBox *>(container);
  if (!combo || !combo->dataSource() || !combo->dataSource()->isOpen())
    return;
  try {
    combo->SyncFromField();
  } catch (...) {
    // One combo that cannot show its field does not keep the others from theirs.
  }
}

bool ParentsVisible(const QWidget *control, const QWidget *window) {
  for (const QWidget *w = control; w && w != window; w = w->parentWidget())
    if (w->isHidden())
      return false;
  return true;
}

bool FocusFirstControl(bool focus, QWidget *window, QWidget *preferred) {
  if (!window)
    return false;
  try {
    const auto usable = [window](QWidget *w) {
      return w && w != window && window->isAncestorOf(w) && ParentsVisible(w, window) && w->isEnabled() &&
             IsTabStop(w);
    };
    QWidget *found = usable(preferred) ? preferred : nullptr;
    int guard = 0;
    for (QWidget *w = window->nextInFocusChain(); !found && w && w != window && ++guard < 100000;
         w = w->nextInFocusChain())
      if (usable(w))
        found = w;
    if (!found)
      return false;
    if (focus)
      found->setFocus(Qt::TabFocusReason);
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------- dialogs

namespace {

const char *const kCancelButton = "dzCancelButton";

QRect FreeAreaOf(const QWidget *window) {
  const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window's top-left corner moved so that the whole window stays inside the area.
QPoint KeptInside(QPoint topLeft, const QSize &size, const QRect &area) {
  topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width())));
  topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height())));
  return topLeft;
}

} // namespace

void MarkCancelButton(QAbstractButton *button) {
  if (button)
    button->setProperty(kCancelButton, true);
}

bool IsCancelButton(const QWidget *widget) {
  return widget && widget->property(kCancelButton).toBool();
}

void PolishStandardButtons(QDialogButtonBox *box) {
  if (!box)
    return;
  const std::pair<QDialogButtonBox::StandardButton, int> captions[] = {
      {QDialogButtonBox::Ok, IdOk},
      {QDialogButtonBox::Cancel, IdCancel},
      {QDialogButtonBox::Yes, IdYes},
      {QDialogButtonBox::No, IdNo},
  };
  for (const auto &[standard, id] : captions)
    if (QPushButton *b = box->button(standard))
      b->setText(ButtonText(id));
  for (QAbstractButton *b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::RejectRole)
      MarkCancelButton(b);
}

void CentreOnScreen(QWidget *window) {
  const QRect area = FreeAreaOf(window);
  const QSize size = window->frameGeometry().size();
  window->move(KeptInside(area.center() - QPoint(size.width() / 2, size.height() / 2), size, area));
}

void CentreOnWindow(QWidget *window, const QWidget *over) {
  if (!over) {
    CentreOnScreen(window);
    return;
  }
  const QRect area = FreeAreaOf(over);
  const QRect under = over->frameGeometry();
  const QSize size = window->frameGeometry().size();
  QPoint topLeft = under.center() - QPoint(size.width() / 2, size.height() / 2);
  if (size.height() > under.height())
    topLeft.setY(under.bottom() + 1);
  window->move(KeptInside(topLeft, size, area));
}

} // namespace dz
