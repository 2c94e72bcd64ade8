// The dialog of the working date and period. T_SetDateF holds the period and working-date logic
// over the program-wide values; TSetDateF, the one this program shows, adds the closing date,
// which only a group with the right "Zamykanie" may change.
#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace dz {

class Settings;
class ZDateEdit;

class T_SetDateF : public QDialog {
  Q_OBJECT
public:
  // The values are stored into the logged-on user's files of `settings`.
  explicit T_SetDateF(Settings &settings, QWidget *parent = nullptr);

  QGroupBox *GroupOkres = nullptr;    // "O&KRES" (its Alt key leads to "Od:")
  ZDateEdit *BeginDate = nullptr;     // "Od:"
  ZDateEdit *EndDate = nullptr;       // "&Do:"
  QComboBox *OkresCombo = nullptr;    // "&Miesiąc:", the fifteen period codes
  QSpinBox *YearSpinEdit = nullptr;   // "&Rok:"
  QCheckBox *chkOnlyCurDay = nullptr; // "Tylko bieżący dzień", hidden
  QGroupBox *GroupCurDate = nullptr;  // "DATA BIEŻĄCA"
  ZDateEdit *CurDate = nullptr;
  QLabel *DayOfWeekLabel = nullptr;
  QCheckBox *SysDate = nullptr; // "Data &systemowa"
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  int HelpContext = 180100;
  // Raised while the dialog sets its own controls: the change handlers then do nothing.
  bool Filling = false;

  // The selected period code (1-15).
  int SelectedCode() const;

  // Handlers of the controls (public so that the main window and tests reach the same paths).
  virtual void FormShow();
  void OkresComboChange();
  // Raise "Błędna data: …" for a bound that does not fit the period.
  void BeginDateChange();
  void EndDateChange();
  void SysDateClick();
  void CurDateChange();
  // Stores the values and closes the dialog with OK; a date field holding no date keeps it open.
  void OKBtnClick();

protected:
  // Stores the values after OK; the derived dialog adds its own.
  virtual void StoreValues();
  void showEvent(QShowEvent *event) override;

  Settings &settings_;

private:
  void EnableByCode(int code);
  // A change handler's failure is shown by the exception handler; the control keeps its text.
  void Guarded(void (T_SetDateF::*handler)());
};

class TSetDateF : public T_SetDateF {
  Q_OBJECT
public:
  // `mayClose` answers whether the logged-on user's group may change the closing date.
  TSetDateF(Settings &settings, std::function<bool()> mayClose, QWidget *parent = nullptr);

  QGroupBox *GroupCloseDate = nullptr; // "Data zamknięcia"
  ZDateEdit *CloseDate = nullptr;

  void FormShow() override;

protected:
  void StoreValues() override;

private:
  std::function<bool()> mayClose_;
};

} // namespace dz
