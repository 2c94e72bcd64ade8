// TfrmIglowo "Wydruki igłowe - tryb znakowy": the user's dot-matrix text-mode print settings
// (documents/pin_print_settings.h) with the driver chosen from PINDRIV.DB. OK stores every setting;
// Esc closes without storing, F1 opens its help topic. Opened from the system parameters.
#pragma once

#include "foundation/ztable.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace dz {

class Settings;

class TfrmIglowo : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 105;

  // Reads the driver names (an empty PINDRIV.DB gets its built-in drivers first); a table that
  // cannot be opened raises.
  explicit TfrmIglowo(Settings &settings, QWidget *parent = nullptr);

  // The driver register of the printer drivers, shown modally from "Sterowniki drukarek"; while no
  // part of the program gives one, the button stays disabled.
  static std::function<void(QWidget *parent)> ShowPinDrivers;

  QGroupBox *Ustawienia = nullptr;
  QSpinBox *PinPrtWidth = nullptr;
  QSpinBox *PinPrtHeight = nullptr;
  QComboBox *cmbStandard = nullptr;
  QSpinBox *LMargin = nullptr;
  QComboBox *cmbStronaKodowa = nullptr;
  QSpinBox *WysuwKoncowy = nullptr;
  QCheckBox *cbxFillPage = nullptr;
  QCheckBox *cbxPoziomeLinie = nullptr;
  QCheckBox *cbxNieStronicuj = nullptr;
  QPushButton *btnPinDrivers = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  void FormShow();
  void OKBtnClick();
  void btnPinDriversClick();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  Settings &settings_;
  ZTable drivers_;
};

} // namespace dz
