// The small dialog "Zmiana daty" in which the user gives the new date of the highlighted transfers;
// it opens with the working date.
#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

namespace dz {

class ZDateEdit;

class TChangeDateF : public QDialog {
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

protected:
  void showEvent(QShowEvent *event) override;
};

} // namespace dz
