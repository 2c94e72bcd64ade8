// TfrmDefaults "Domyślne konfiguracje okien": which defaults the main window applies to the user's
// files. The window only asks; the caller reads the chosen item.
#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace dz {

class TfrmDefaults : public QDialog {
  Q_OBJECT
public:
  explicit TfrmDefaults(QWidget *parent = nullptr);

  // The radio group "Opcje": 0 the positions, sizes and columns, 1 the parameters, 2 everything.
  QGroupBox *RadioGroup = nullptr;
  QRadioButton *Items[3] = {};
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  int ItemIndex() const;
  void SetItemIndex(int index);
};

} // namespace dz
