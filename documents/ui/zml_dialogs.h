// The template editor's small dialogs: the page properties "Właściwości", the name and description
// of a new variant "Zapisz jako" and the text to find.
#pragma once

#include "documents/zml_editing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace dz {

class TZMLSetF : public QDialog {
  Q_OBJECT
public:
  explicit TZMLSetF(QWidget *parent = nullptr);
  // Shows the dialog on the configuration; on OK (the result) cfg takes the dialog's values.
  // `viewFont` is the preview's current default font, selected in the font list.
  int Execute(const QString &viewFont, TZMLCfg &cfg, int documentNumber);
  // What OK gives for the controls as they stand.
  TZMLCfg Result() const;

  QTabWidget *Pages = nullptr;
  QLineEdit *OpisEdit = nullptr;
  QSpinBox *MargL = nullptr, *MargP = nullptr, *MargG = nullptr, *MargD = nullptr;
  QRadioButton *Pionowa = nullptr, *Pozioma = nullptr;
  QComboBox *CzcionkaComboBox = nullptr;
  QSpinBox *RozmiarCzcionkiEdit = nullptr;
  QCheckBox *chkHeader = nullptr, *chkFooter = nullptr;
  QComboBox *Shades[4] = {}; // "Jasna", "Pośrednia", "Ciemna", lines
  QCheckBox *NoGreysBox = nullptr;

private:
  void NoGreysChanged();
  TZMLCfg cfg_;
  bool system_ = false;
};

class TZMLSaveAsF : public QDialog {
  Q_OBJECT
public:
  explicit TZMLSaveAsF(QWidget *parent = nullptr);
  // The result is the dialog's; on OK `path` is the new template's path.
  int Execute(const QString &basePath, const QString &caption, QString &path);
  void accept() override;

  QLabel *PrefixLbl = nullptr;
  QLineEdit *Edit1 = nullptr;
  QLineEdit *OpisEdit = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

class TZMLFindF : public QDialog {
  Q_OBJECT
public:
  enum { Retry = 4 }; // "&Następny"
  explicit TZMLFindF(QWidget *parent = nullptr);
  QString Text() const;
  QComboBox *TextCombo = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
};

} // namespace dz
