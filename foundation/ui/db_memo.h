// The memo of the record pages: a plain-text edit bound to a memo field of its dataset's current
// record through a FieldLink, writing each edit into the field at once. Its keys go to the window
// that owns it, like those of the other data-aware controls.
#pragma once

#include "foundation/field_link.h"

#include <QPlainTextEdit>

namespace dz {

class ZDBMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit ZDBMemo(QWidget *owner);
  void setDataSource(Dataset *dataset, const QString &fieldName);
  Dataset *dataSource() const { return link_.dataset(); }
  // The text goes into the field when the memo is left (or committed), not at each key: for fields
  // whose change rules fill other fields from the whole text.
  bool WriteOnExit = false;
  // Writes a text still waiting into the field; a refusal is shown and the field's text comes back.
  bool commitPending();
  bool hasPending() const { return pending_; }

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  void showField();

  FieldLink link_;
  bool showing_ = false;
  bool pending_ = false;
};

} // namespace dz
