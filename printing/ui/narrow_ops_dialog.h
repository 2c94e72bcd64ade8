// TNarrowOpsF "OPCJE WĄSKIEGO ODCINKA": the switches and positions of the narrow part's fields, the
// note's text and the font. The values stay in its controls; the parameter dialog reads and writes
// them.
#pragma once

#include "printing/print_ops.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace dz {

class TNarrowOpsF : public QDialog {
  Q_OBJECT
public:
  explicit TNarrowOpsF(QWidget *parent = nullptr);

  NarrowOpsValues Values() const;
  void SetValues(const NarrowOpsValues &values);

  // By NarrowRow: OdbiorcaOn/OdbiorcaTop, RachOdbOn/…, TytulemOn, KwotaOn, SlownieOn,
  // ZleceniodawcaOn, UwagaOn.
  std::array<QCheckBox *, NarrowRowCount> On{};
  std::array<QDoubleSpinBox *, NarrowRowCount> Top{};
  QLineEdit *UwagaEdit = nullptr;
  QComboBox *Czcionka = nullptr;
  QSpinBox *CzcionkaSize = nullptr;
  QPushButton *DomyslneBtn = nullptr;
  QPushButton *ZamknijBtn = nullptr;

  void DomyslneBtnClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // Position spins follow their switches; "Domyślne" while a value differs from the defaults.
  void ApplyRules();
  bool loading_ = false;
};

} // namespace dz
