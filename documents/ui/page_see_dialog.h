// TPageSeeF "Właściwości": the page settings of the kind the preview shows (font, margins in
// millimetres, orientation, the shades of table cells and lines), kept in Print.ini on "&OK".
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace dz {

class TBrowseF;

class TPageSeeF : public QDialog {
  Q_OBJECT
public:
  explicit TPageSeeF(TBrowseF &preview);

  void FormShow();
  void OrientacjaRadioGroupClick();
  void CheckBox1Click();
  void Button1Click();
  void BitBtn1Click();

  QTabWidget *PageControl = nullptr;
  QComboBox *CzcionkaComboBox = nullptr;
  QSpinBox *RozmiarCzcionkiEdit = nullptr, *MargL = nullptr, *MargP = nullptr, *MargG = nullptr,
           *MargD = nullptr;
  QRadioButton *Pionowa = nullptr, *Pozioma = nullptr;
  QLabel *Image1 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
  QCheckBox *CheckBox1 = nullptr;

private:
  void ShowShades(const int shades[4]);
  TBrowseF &preview_;
};

} // namespace dz
