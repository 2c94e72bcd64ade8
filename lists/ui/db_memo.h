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
  // Typing only puts the record into edit; the text goes into the field when the memo is left
  // (or by commitPending), so that the field changes once for the whole text.
  bool WriteOnExit = false;
  void commitPending();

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
