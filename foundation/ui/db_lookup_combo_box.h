// The lookup combo box: a key field of the record (such as a bank's "@I" in a transfer) chosen from
// the rows of another dataset, which the open list shows by one of its fields. Under the open list
// stands the "Biblioteka" panel: a click on it, or F2, Insert, F6 or F7 while the list is open,
// opens the library (the register window behind the lookup) through OnKartotekaClick, and the
// register's choice becomes the field's value. Shift+Esc with the list open clears the value;
// nothing else does.
#pragma once

#include "foundation/field_link.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <functional>

namespace dz {

class ZDBLookupComboBox;

// The "Biblioteka" panel under the open list.
class LibraryPanel : public QLabel {
  Q_OBJECT
public:
  explicit LibraryPanel(QWidget *parent);
signals:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent *event) override;
};

// Opens the library: Key is 0 for F2 and a click on the panel, else the key code of Insert, F6 or
// F7; I the current key value (0 when none); the handler sets ChooseResult to the chosen row's
// "@I" (0: nothing chosen or cancelled).
using TKartotekaClickEvent =
    std::function<void(ZDBLookupComboBox *sender, int key, int i, int &chooseResult)>;
using LookupNotifyEvent = std::function<void(ZDBLookupComboBox *sender)>;

class ZDBLookupComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit ZDBLookupComboBox(QWidget *owner);
  ~ZDBLookupComboBox() override;

  // Bound to a lookup field of the dataset: its key field takes the choice, its lookup dataset
  // gives the rows.
  void setLookupField(Dataset *dataset, const QString &lookupFieldName);
  // Bound directly: keyField of the dataset takes listKeyField of the chosen row of list, shown by
  // listField.
  void setLookup(Dataset *dataset, const QString &keyField, Dataset *list, const QString &listKeyField,
                 const QString &listField);
  Dataset *dataSource() const { return link_.dataset(); }
  Dataset *listSource() const { return list_; }
  const QString &keyFieldName() const { return link_.fieldName(); }
  FieldLink &link() { return link_; }

  // The key field's value as an integer, 0 when null.
  int keyValue() const;
  bool keyIsNull() const;

  bool Kartoteka = true;
  TKartotekaClickEvent OnKartotekaClick;
  LookupNotifyEvent OnCloseUpR, OnDropDownR, OnAfterDropDownR;
  // Rows the open list shows at most.
  int DropDownRows = 7;

  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool r) { readOnly_ = r; }
  bool isListOpen() const { return listOpen_; }

  // Rows of the lookup dataset the last open list held.
  int listRowCount() const { return listRows_; }
  LibraryPanel *libraryPanel() const { return panel_; }
  void ShowLibraryPanel();
  // Closes the list, taking the highlighted row when `accept`.
  void CloseUp(bool accept);
  // Opens the library (see TKartotekaClickEvent). Failures show "Błąd wywołania biblioteki:" and
  // leave the field as it was.
  void CallLibrary(int key);
  // Shift+Esc: the key field becomes empty.
  void ClearChoice();

  void showPopup() override;
  void hidePopup() override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void handleKey(QKeyEvent *event, bool fromList);
  void showCurrent();     // the closed control: the text of the current key only
  void loadRows();        // the open list: every row of the lookup dataset
  void accept(int index); // a row taken from the list
  QString textOfKey(const QVariant &key) const;
  void hidePanel();
  void resolveLookupField();

  FieldLink link_;
  Dataset *list_ = nullptr;
  QString listKeyField_, listField_;
  QString lookupFieldName_; // when bound through a lookup field, resolved on use
  QPointer<LibraryPanel> panel_;
  int tag_ = 0;
  int listRows_ = 0;
  bool readOnly_ = false;
  bool listOpen_ = false;
  bool passing_ = false;
  bool updating_ = false;
};

} // namespace dz
