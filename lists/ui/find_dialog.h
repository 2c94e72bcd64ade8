// TFindRecDlg "Szukaj": what a list window is to search for – a text with its history kept beside
// the table, the field, and the options. One instance for the run (FindRecDlg), so the options
// survive between searches; the list window carries the search out after the dialog closes.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dz {

class TLForm;

class TFindRecDlg : public QDialog {
  Q_OBJECT
public:
  // The result of "&Następny".
  static constexpr int ResultNext = 4;

  explicit TFindRecDlg(QWidget *parent = nullptr);

  QComboBox *TextCombo = nullptr;
  QComboBox *FieldCombo = nullptr;
  QCheckBox *LocateBox = nullptr;
  QGroupBox *OptionsBox = nullptr;
  QCheckBox *chkCaseSensitive = nullptr;
  QCheckBox *chkBeginning = nullptr;
  QCheckBox *chkFragment = nullptr;
  QGroupBox *grpKierunek = nullptr;
  QRadioButton *KierunekNaprzod = nullptr, *KierunekWstecz = nullptr;
  QGroupBox *FromGroup = nullptr;
  QRadioButton *FromCursor = nullptr, *FromStart = nullptr;
  QGroupBox *grpZakres = nullptr;
  QRadioButton *ZakresCalosc = nullptr, *ZakresPodswietlone = nullptr;
  QPushButton *UstawieniaBtn = nullptr;
  QPushButton *BitBtn1 = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  // The window the dialog works for; set before it is shown.
  QPointer<TLForm> Caller;
  bool Expanded = false;
  bool FirstShow = true;
  bool ShowSystemColumns = false;
  QString HistoryPath;

  // The radio groups as numbers, 0 for the first choice and 1 for the second.
  int Kierunek() const;
  int From() const;
  int Zakres() const;
  // The field name carried by the chosen item ("" when none).
  QString ChosenField() const;

  void UstawieniaBtnClick();
  void LocateBoxClick();
  void chkBeginningClick();
  void chkFragmentClick();

  // A key typed in the list window while the dialog opens: it goes on into the text box.
  void TypeAhead(const QKeyEvent &key);

  // The program's one instance, made at its first use.
  static TFindRecDlg *Instance();

protected:
  void showEvent(QShowEvent *event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormShow();
  void FormClose();
  void ApplyQuickRule();
  void ApplyFocusCaret();
  QStringList history_; // oldest first
  int focusCaret_ = -1;  // the caret to restore after the text box took the focus
};

// The program's find dialog (nullptr before the first search).
TFindRecDlg *FindRecDlg();

} // namespace dz
