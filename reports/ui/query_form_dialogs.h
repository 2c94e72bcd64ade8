// The query window's three dialogs: TfrmQueryFormEdit ("Nowa pozycja" / "Poprawa danych") around
// the lent record panel, TfrmQueryFormFiltr "Właściwości" around the lent filter panel, and
// TfrmGridSeek "Wyszukiwanie", which finds a row of the window's grid by one field and a text
// through the find rules of the list windows.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace dz {

class Dataset;
class T_frmQueryForm;
class ZTable;

// Whether Enter moves on ("EnterKey" "Active" of the user's settings, on without them).
bool QueryEnterMoves();

// Shared by the two borrowing dialogs: Enter as Tab (buttons and page controls passed over; a bit
// button is not), Esc and Alt+PgDn.
class TQueryPanelDialog : public QDialog {
  Q_OBJECT
public:
  explicit TQueryPanelDialog(QWidget *owner);
  QWidget *Panel = nullptr;
  QWidget *BottomPanel = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnAnuluj = nullptr;
  // Sizes the dialog around the panel now in Panel.
  void FitPanel(QWidget *panel);
  // btnOK is the default exactly when Enter does not move on; the panel's first control focused.
  void PrepareShow(QWidget *panel);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfrmQueryFormFiltr : public TQueryPanelDialog {
  Q_OBJECT
public:
  explicit TfrmQueryFormFiltr(T_frmQueryForm *owner);
  QPushButton *DefaultBtn = nullptr;
  // Fits around UPanel (already lent) and shows modally.
  int Execute();
  void DefaultBtnClick();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  T_frmQueryForm *owner_;
};

class TfrmQueryFormEdit : public TQueryPanelDialog {
  Q_OBJECT
public:
  explicit TfrmQueryFormEdit(T_frmQueryForm *owner);
  // 6 insert, 8 edit of the row `id`; the dialog's result and, in `outId`, the "@I" of the row of
  // tblEdycja when it closed.
  int MyShowModal(int kind, int id, int &outId);
  void btnOKClick();
  void btnAnulujClick();
  // Replaced in tests: the modal show.
  std::function<int(TfrmQueryFormEdit &)> showModal;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  T_frmQueryForm *owner_;
};

class TfrmGridSeek : public QDialog {
  Q_OBJECT
public:
  enum { Retry = 2 };
  explicit TfrmGridSeek(QWidget *parent = nullptr);

  QComboBox *TextCombo = nullptr, *FieldCombo = nullptr;
  QCheckBox *LocateBox = nullptr, *cbSysCols = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *UstawieniaBtn = nullptr, *BitBtn1 = nullptr;
  QGroupBox *Opcje = nullptr;
  QCheckBox *chkCaseSensitive = nullptr, *chkFragment = nullptr, *chkBeginning = nullptr;
  QGroupBox *rgKierunek = nullptr, *FromGroup = nullptr, *RadioGroup2 = nullptr;
  QRadioButton *rbNaprzod = nullptr, *rbDoTylu = nullptr, *rbOdKursora = nullptr, *rbOdPoczatku = nullptr,
               *rbCalosc = nullptr, *rbPodswietlone = nullptr;

  // Remembers the rows and the typed text and prepares the dialog as its show does.
  void Prepare(Dataset &dataset, const QString &startText);
  // Prepare and the modal show: Accepted, Retry ("&Następny") or Rejected.
  int Execute(Dataset &dataset, const QString &startText);
  // The search on the remembered rows; they stay on the row found.
  void Search(bool next);
  // Search(true), only when an earlier search chose a field.
  void FindNext();
  void UstawieniaBtnClick();
  void ApplyQuickMode();
  void FillFields();
  // OK and "&Następny": the chosen field taken, or "Wybierz najpierw wg jakiego pola chcesz
  // wyszukiwać" raised.
  void TakeField();
  bool DetailsShown() const { return details_; }
  const QString &ChosenField() const { return field_; }

  // The program's one dialog, made at the first search.
  static TfrmGridSeek *Instance();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ClearTextSelection();

  Dataset *dataset_ = nullptr;
  QString field_;
  bool details_ = false;
  bool firstShow_ = true;
};

} // namespace dz
