// The small dialog "Zmiana daty" in which the user gives the new date of the highlighted transfers;
// it opens with the working date.
#pragma once

#include "foundation/edit_keys.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

namespace dz {

class ZDateEdit;

// The dialog takes the keys its date edit hands on, so that they do not reach the list window
// behind it: Enter is OK and Escape is Cancel, as in any dialog.
class TChangeDateF : public QDialog, public KeyForwardReceiver {
  Q_OBJECT
public:
  explicit TChangeDateF(QWidget *parent = nullptr);

  QLabel *Label1 = nullptr; // "Podaj nową datę"
  ZDateEdit *NewDate = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *AnulujBtn = nullptr;

  // The working date into NewDate.
  void FormShow();
  // Closes with OK when NewDate holds a date; otherwise says why and keeps the dialog open.
  void OKBtnClick();

  void KeyForwarded(int key, uint8_t shiftWord) override;

protected:
  void showEvent(QShowEvent *event) override;
};

} // namespace dz
