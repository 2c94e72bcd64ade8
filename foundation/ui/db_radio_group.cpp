/*
 * Keeps a column of radio buttons in step with one field. A click goes to choose(), which tries to
 * write the field and then calls showField(), so the checked button follows the field and not the
 * click. Changes reported by the link end in the same showField().
 */
#include "foundation/ui/db_radio_group.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dz {

ZDBRadioGroup::ZDBRadioGroup(const QString &caption, const QStringList &items, QWidget *owner)
    : QGroupBox(caption, owner), group_(new QButtonGroup(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);
  for (int i = 0; i < items.size(); ++i) {
    auto *b = new QRadioButton(items[i], this);
    group_->addButton(b, i);
    layout->addWidget(b);
    buttons_ << b;
  }
  // Unchecked buttons are allowed: a value without a button shows none.
  group_->setExclusive(false);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
  link_.onDataChange = [this] { showField(); };
  link_.onStateChange = [this] { showField(); };
}

void ZDBRadioGroup::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
  showField();
}

int ZDBRadioGroup::itemIndex() const {
  for (int i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked())
      return i;
  return -1;
}

void ZDBRadioGroup::showField() {
  Field *f = link_.field();
  int value = f != nullptr && !f->isNull() ? f->asInteger() : -1;
  // With Values {"A", "B"}, display text "B" gives 1 and checks the second button; a text not in
  // the list gives -1 and checks none.
  if (!Values.isEmpty())
    value = f != nullptr && !f->isNull() ? int(Values.indexOf(f->displayText())) : -1;
  for (int i = 0; i < buttons_.size(); ++i) {
    const QSignalBlocker block(buttons_[i]);
    buttons_[i]->setChecked(i == value);
  }
}

void ZDBRadioGroup::choose(int index) {
  if (!link_.canModify()) {
    // The click has already toggled the button, so the field's value must be shown again; `chosen`
    // is not emitted here.
    showField();
    return;
  }
  try {
    if (!Values.isEmpty())
      link_.writeText(Values.value(index));
    else
      link_.write(index);
  } catch (...) {
    ReportException(this);
  }
  showField();
  emit chosen(index);
}

} // namespace dz
