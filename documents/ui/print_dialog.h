// TStronyF "Drukuj": the print dialog of every print run from the preview. The printer, the range
// of the document's page files, the range of the printed pages with their parity, the copies and
// the sheets they take, one job or one job per page, and blank pages for duplex printing. Changing
// the range of page files recounts the printed pages through the run's pager.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dz {

class Settings;

class TStronyF : public QDialog {
  Q_OBJECT
public:
  explicit TStronyF(Settings *settings, QWidget *parent = nullptr);

  // Prepares the dialog from the values below (DocPages, PrintoutPages, DocCount, Caption); silent:
  // OK at once, unshown. Returns the dialog's result.
  int Execute(bool silent);

  // Values the run reads (and the caller sets before Execute).
  int DocPages = 0;      // page files of the document
  int PrintoutPages = 0; // printed pages of the printout
  int DocCount = 1;
  QString Caption = QStringLiteral("Wydruk");
  int DocFrom = 1, DocTo = 1, PrintFrom = 1, PrintTo = 1, Copies = 1, Range = 0, Sheets = 0;
  int PrinterIndex = -1;

  // The printed pages of the chosen page files, counted anew (the run's pager); may raise.
  std::function<int(int docFrom, int docTo)> RecountPrintedPages;
  // How the dialog is shown; unset: exec().
  std::function<int(TStronyF &)> ShowModalHook;

  void CountSheets();
  void Recount(bool from, const QString &text);
  void cmbPrinterChange(int index);
  void chkAsOneDocClick();
  bool OKBtnClick();

  QComboBox *cmbPrinter = nullptr;
  QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
            *RadioGroup1 = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr,
               *RadioButton4 = nullptr, *RangeButtons[3] = {};
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
  QLabel *EditLabels[4] = {};
  QSpinBox *RxSpinEdit1 = nullptr;
  QLabel *Label7 = nullptr;
  QCheckBox *chkAsOneDoc = nullptr, *CheckBox2 = nullptr, *chkPinPrinter = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void RangeChoice(bool documents);
  Settings *settings_;
  bool filling_ = false;
};

} // namespace dz
