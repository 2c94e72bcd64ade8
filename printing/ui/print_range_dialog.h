// TPrnRangeF "WYDRUK": the one print dialog every transfer printout, the collective order and the
// control list show first. The mode given to Execute decides which questions appear; the answers
// (TPrnRangeModel's fields) stay on the object for the caller to read. One instance lives for the
// whole run; it never changes the application's current printer.
#pragma once

#include "printing/print_range.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace dz {

class Settings;

class TPrnRangeF : public QDialog, public TPrnRangeModel {
  Q_OBJECT
public:
  // The choices are kept in the logged-on user's file of `settings`.
  explicit TPrnRangeF(Settings &settings, QWidget *parent = nullptr);

  QGroupBox *RangeBox = nullptr; // "Zakres"
  QRadioButton *RangeCurrentBtn = nullptr;
  QRadioButton *RangeHighlightedBtn = nullptr;
  QRadioButton *RangeAllBtn = nullptr;
  QLabel *Label1 = nullptr; // "&Drukarka"
  QComboBox *ComboBox1 = nullptr;
  QLabel *Label2 = nullptr; // "&Ilość kopii"
  QSpinBox *IlKopiiEdit = nullptr;
  QLabel *IlPozLbl = nullptr; // "Ilość po&z."
  QSpinBox *IlPozEdit = nullptr;
  QGroupBox *DateBox = nullptr;
  QCheckBox *Data = nullptr;       // "z &datą"
  QCheckBox *Kwota = nullptr;      // "z &kwotą"
  QCheckBox *NrRachZlec = nullptr; // "z &nr rach.zlec. "
  QPushButton *PrintBtn = nullptr; // "&Wydruk"
  QPushButton *Button4 = nullptr;  // "&Podgląd"
  QPushButton *AnulujBtn = nullptr;

  // Lays the dialog out for the mode, fills the printer list, shows it modally. The answers are
  // then in Outcome, RangeKind, the Omit flags, Copies and PrinterIndex.
  void Execute(int mode);
  // Execute's steps before the dialog appears, for callers that show it themselves.
  void Prepare(int mode);

  // What the controls hold now.
  PrnRangeChoices Choices() const;

  void FormShow();
  void PrintBtnClick();
  void Button4Click();

  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void ApplyLayout(int mode);
  void FinishWith(int outcome);

  QVBoxLayout *leftColumn_ = nullptr;
  QGridLayout *grid_ = nullptr;
  QVBoxLayout *optionsRight_ = nullptr;
  bool answered_ = false;
};

} // namespace dz
