// A check box bound to a Boolean field of its dataset's current record through a FieldLink: it
// shows the field and writes a click into it (the dataset goes into edit first). A read-only one
// only shows.
#pragma once

#include "foundation/field_link.h"

#include <QCheckBox>

namespace dz {

class ZDBCheckBox : public QCheckBox {
  Q_OBJECT
public:
  ZDBCheckBox(const QString &caption, QWidget *owner);
  void setDataSource(Dataset *dataset, const QString &fieldName);
  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool r);

protected:
  void nextCheckState() override;

private:
  void showField();
  FieldLink link_;
  bool readOnly_ = false;
};

} // namespace dz
