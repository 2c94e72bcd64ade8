// A group of radio buttons bound to an integer field of its dataset's current record through a
// FieldLink: button i stands for the value i. It shows the field and writes a click into it (the
// dataset goes into edit first); a value without a button checks none.
#pragma once

#include "foundation/field_link.h"

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

namespace dz {

class ZDBRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  ZDBRadioGroup(const QString &caption, const QStringList &items, QWidget *owner);
  void setDataSource(Dataset *dataset, const QString &fieldName);
  // The texts of the buttons' values: when given, a button stands for the field's display text
  // equal to its value and a click writes that text (the field's own text rule stores it);
  // without them a button stands for the stored number equal to its index.
  QStringList Values;
  // The value shown; -1 when no button is checked.
  int itemIndex() const;
  QRadioButton *button(int index) const { return buttons_.value(index); }

signals:
  // A click chose a value (after it was written, or refused).
  void chosen(int index);

private:
  void showField();
  void choose(int index);
  FieldLink link_;
  QButtonGroup *group_ = nullptr;
  QList<QRadioButton *> buttons_;
};

} // namespace dz
