/*
 * Joins a tick to a dataset field in both directions: data changes reported by the link end in
 * showField, while a click arrives through Qt's nextCheckState, which drops it when the box is
 * read-only or the link cannot modify.
 */
#include "foundation/ui/db_check_box.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

namespace dz {

ZDBCheckBox::ZDBCheckBox(const QString &caption, QWidget *owner) : QCheckBox(caption, owner) {
  link_.onDataChange = [this] { showField(); };
}

void ZDBCheckBox::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
  showField();
}

void ZDBCheckBox::setReadOnly(bool r) {
  readOnly_ = r;
  setFocusPolicy(r ? Qt::NoFocus : Qt::StrongFocus);
}

void ZDBCheckBox::showField() {
  // Signals are held back so that showing another record does not look like a click to whoever
  // listens for toggled.
  const QSignalBlocker block(this);
  Field *f = link_.field();
  setChecked(f != nullptr && f->value().toBool());
}

void ZDBCheckBox::nextCheckState() {
  if (readOnly_ || !link_.canModify())
    return;
  try {
    link_.write(!isChecked());
    setChecked(!isChecked());
  } catch (...) {
    // The exception ends here instead of passing through Qt's event handling, and the tick returns
    // to the field's value.
    ReportException(this);
    showField();
  }
}

} // namespace dz
