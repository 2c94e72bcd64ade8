// TKopertyDlg "Drukowanie kopert": the printer and envelope size, the range (the chosen row or
// every row) and what goes on the envelopes: the sender, the addressee and the postal contract,
// whose text is kept per firm. On OK the chosen envelope becomes the printer's paper (the preview
// puts the previous paper back when it closes).
#pragma once

#include <QDialog>
#include <QPageSize>
#include <QVector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QRadioButton;

namespace dz {

class Settings;
class TBrowseF;

// A paper the printer offers: its Windows paper code and name.
struct FormatDruku {
  int code = 0;
  QString name;
  QPageSize size;
};

// The envelope sizes of a printer (codes 19-23 and 27-38) under their Polish names ("Koperta C5"),
// or the standard envelope sizes when it has none; "Plik PDF" offers the standard ones.
QVector<FormatDruku> EnvelopeSizes(const QString &printerName);
// The Polish name of an envelope by its Windows paper code; empty for a code that is no envelope.
QString EnvelopeSizeName(int code);

class TKopertyDlg : public QDialog {
  Q_OBJECT
public:
  TKopertyDlg(Settings *settings, TBrowseF *preview, QWidget *parent = nullptr);

  bool AllRows() const;
  QStringList ContractLines() const;
  void cmbDrukarkaChange(int index);
  void FillSizes();
  // OK: the contract text kept when changed, the paper saved and the envelope's size given to the
  // current printer.
  void Confirm();

  QComboBox *cmbDrukarka = nullptr, *cmbRozmiar = nullptr;
  QRadioButton *rgpZakres[2] = {}; // "wybrana pozycja", "wszystkie pozycje"
  QCheckBox *cbxDaneFirmy = nullptr, *cbxAdres = nullptr, *cbxUmowa = nullptr, *cbxTylkoDoOdczytu = nullptr;
  QPlainTextEdit *memUmowa = nullptr;
  QVector<FormatDruku> Sizes;

protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QString StoredContract() const;
  Settings *settings_;
  TBrowseF *preview_;
};

} // namespace dz
