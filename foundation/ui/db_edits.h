// The text edit and the combo box of the record pages, bound to a field of their dataset's current
// record through a FieldLink. Both forward their keys to the window that owns them (KeyOwnerOf), so
// that the window acts on its function keys wherever the focus stands.
#pragma once

#include "foundation/field_link.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

namespace dz {

// A text edit bound to a field. Each edit is written into the field at once (the dataset goes into
// edit first); a text the field does not take yet (a half-typed number) waits and is checked when
// the control is left.
class ZDBEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit ZDBEdit(QWidget *owner);

  void setDataSource(Dataset *dataset, const QString &fieldName);
  Dataset *dataSource() const { return link_.dataset(); }
  QString dataField() const { return link_.fieldName(); }
  Field *field() const { return link_.field(); }
  FieldLink &link() { return link_; }

  // The first letter typed into an empty field becomes a capital.
  bool FirstLetterBig = false;
  // The text goes into the field when the control is left (or committed), not at each key: for
  // fields whose change rules fill other fields from the whole text.
  bool WriteOnExit = false;
  // Characters the edit takes at most, below the field's size (0: the field's size).
  int LengthLimit = 0;
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

  // Writes a text still waiting into the field; false (after the error box) when the field
  // refuses it.
  bool commitPending();
  bool hasPending() const { return pending_; }

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void showField();
  void edited(const QString &text);

  FieldLink link_;
  int tag_ = 0;
  bool pending_ = false;
  // The text shown was filled in by the program (a default, a copied value) while the row was
  // being edited, and nothing was typed over it since.
  bool filledIn_ = false;
  bool typed_ = false; // typed into since the row went into edit
  bool clickFocus_ = false;
};

// A combo box bound to a field. What it shows follows the field's type: a text field the item
// equal to its text (kept when there is none), a Boolean field item 0 for true and 1 for false (the
// other way round with a tag other than 0), a small-integer field its display text, any other
// field the item at its integer value. A choice is written back the same way.
class ZDBComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit ZDBComboBox(QWidget *owner);

  void setDataSource(Dataset *dataset, const QString &fieldName);
  Dataset *dataSource() const { return link_.dataset(); }
  QString dataField() const { return link_.fieldName(); }
  Field *field() const { return link_.field(); }
  FieldLink &link() { return link_; }

  // The items become the non-empty texts given, in order.
  void SetItemList(const QStringList &items);
  // Shows the item the field gives (SyncDBComboBoxes).
  void SyncFromField();

  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool r) { readOnly_ = r; }
  bool isListOpen() const { return listOpen_; }

  void showPopup() override;
  void hidePopup() override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void chosen(int index);
  void textEdited(const QString &text);
  // The plan for a key: false when it was swallowed.
  bool handleKey(QKeyEvent *event, const std::function<void()> &inherited);

  FieldLink link_;
  int tag_ = 0;
  bool readOnly_ = false;
  bool listOpen_ = false;
  bool showing_ = false;
  bool passing_ = false;
};

} // namespace dz
