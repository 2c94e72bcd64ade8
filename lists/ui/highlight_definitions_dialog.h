// TfrmPodswOdczyt: the dialog in which a saved highlight definition of a window is named (save
// mode) or chosen and perhaps deleted (read mode). One instance serves every caller for the whole
// run; each call gives the window name the definitions belong to. Writing and applying the
// definition is the caller's: after OK in save mode it reads the name from eNazwa, in read mode it
// finds the chosen definition with LocateDefinition and reads its "@Memo".
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dz {

class ZTable;

class TfrmPodswOdczyt : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPodswOdczyt(QWidget *parent = nullptr);

  QGroupBox *GroupBox = nullptr;
  QLabel *lblRejestr = nullptr;
  QLineEdit *eNazwa = nullptr;
  QComboBox *cbDefinicja = nullptr;
  QCheckBox *chkUserAll = nullptr;
  QPushButton *btnOk = nullptr, *btnCancel = nullptr, *btnKasuj = nullptr;

  // The definitions table (DEFPODSW.DB), opened by the caller.
  ZTable *Definitions = nullptr;

  // Prepares the dialog for the window and the mode and shows it modally; QDialog::Accepted or
  // Rejected. In read mode without any definition to show while all users' are chosen it warns and
  // returns Rejected without showing.
  int Execute(const QString &windowName, bool saveMode);
  // Fills the list with the window's definitions; the last one selected. Returns their number.
  int FillList(const QString &windowName);
  // Moves the definitions table to the definition the list names.
  bool LocateDefinition(const QString &windowName);

  void btnKasujClick();
  void cbDefinicjaChange();
  void chkUserAllClick();

  // The program's one instance, made at its first use, working on the given table.
  static TfrmPodswOdczyt *Instance(ZTable &definitions);

private:
  // "&Usuń" for a named definition the user may delete.
  void UpdateDeleteButton();
  QString windowName_;
};

// The program's dialog (nullptr before its first use).
TfrmPodswOdczyt *frmPodswOdczyt();

} // namespace dz
