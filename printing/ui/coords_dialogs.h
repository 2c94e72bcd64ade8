// The coordinate editors "Współrzędne formularza [mm]" of the three overprint layouts: a miniature
// of an A4 sheet with the layout's parts drawn as numbered blocks, moved by the spins of the two
// tops and of the lefts (layout 2: three), with fixed marks at the default places. The values stay
// in the spins until the parameter dialog's OK stores them.
#pragma once

#include "printing/print_ops.h"

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

namespace dz {

class CoordsSheet;

class TCoordsF : public QDialog {
  Q_OBJECT
public:
  TCoordsF(int layout, QWidget *parent);

  int Layout() const { return layout_; }
  CoordsValues Values() const;
  void SetValues(const CoordsValues &values);

  QDoubleSpinBox *Left1 = nullptr;
  QDoubleSpinBox *Left2 = nullptr;
  QDoubleSpinBox *Left3 = nullptr; // layout 2 only
  QDoubleSpinBox *Top1 = nullptr;
  QDoubleSpinBox *Top2 = nullptr;
  QPushButton *DomyslneBtn = nullptr;
  QPushButton *ZamknijBtn = nullptr;

  void DomyslneBtnClick();

private:
  // Moves the parts, spins and guide lines to the values; "Domyślne" while they differ.
  void Arrange();

  int layout_;
  CoordsSheet *sheet_ = nullptr;
};

// Layout 0, four large parts.
class TCoords2F : public TCoordsF {
  Q_OBJECT
public:
  explicit TCoords2F(QWidget *parent = nullptr) : TCoordsF(0, parent) {}
};
// Layout 1, two small and two large parts upright.
class TCoords1F : public TCoordsF {
  Q_OBJECT
public:
  explicit TCoords1F(QWidget *parent = nullptr) : TCoordsF(1, parent) {}
};
// Layout 2, four small and two large parts.
class TCoords3F : public TCoordsF {
  Q_OBJECT
public:
  explicit TCoords3F(QWidget *parent = nullptr) : TCoordsF(2, parent) {}
};

} // namespace dz
