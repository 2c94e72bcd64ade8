// The database-folder dialogs. TBazaDanF points the program at another database folder: while the
// user types it shows whether the folder is a database of this program and which program and
// version made it, and on OK checks the folder's disk space and structure before the folder becomes
// the database folder. TfrmNewDBase asks for the folder of a new database.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dz {

class TMainF;

class TBazaDanF : public QDialog {
  Q_OBJECT
public:
  TBazaDanF(TMainF &main, QWidget *parent = nullptr);

  QLineEdit *Edit1 = nullptr;
  QPushButton *BrowseBtn = nullptr;
  QLabel *Lbl1 = nullptr; // "Wybrano bazę danych z programu:"
  QLabel *Lbl2 = nullptr; // program name
  QLabel *Lbl3 = nullptr; // "wersja:"
  QLabel *Lbl4 = nullptr; // version
  QPushButton *OkBtn = nullptr;
  QPushButton *BitBtn2 = nullptr; // "Powrót"

  // Whether the labels are green (the folder is a database of this program).
  bool FolderAccepted() const { return green_; }

  void accept() override;

protected:
  void Edit1Change();
  void keyPressEvent(QKeyEvent *event) override;
  // The dialog stands in the middle of the screen.
  void showEvent(QShowEvent *event) override;

private:
  bool MayConfirm() const;

  TMainF &main_;
  bool green_ = false;
};

class TfrmNewDBase : public QDialog {
  Q_OBJECT
public:
  explicit TfrmNewDBase(QWidget *parent = nullptr);
  QLineEdit *DirectoryEdit = nullptr;
  QPushButton *BrowseBtn = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

protected:
  // The dialog stands in the middle of the screen.
  void showEvent(QShowEvent *event) override;
};

} // namespace dz
