// TAskPDFF "Zapisywanie wydruku w formacie PDF": the target file of a PDF export and whether it is
// signed and shown afterwards. The signing choice is kept per user ("WydrukPDF"/"e-Podpis").
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dz {

class Settings;

class TAskPDFF : public QDialog {
  Q_OBJECT
public:
  explicit TAskPDFF(Settings *settings, QWidget *parent = nullptr);

  // Reads "e-Podpis" into chkPodpisPDF (the form's show step; Execute runs it).
  void FormShow();
  // Stores "e-Podpis" and accepts.
  void btZapiszClick();
  // FormShow, then the dialog modally (or through ShowModalHook).
  int Execute();

  std::function<int(TAskPDFF &dialog)> ShowModalHook;

  QLineEdit *Filename = nullptr;
  QToolButton *FilenameBrowse = nullptr;
  QCheckBox *chkPodpisPDF = nullptr;
  QCheckBox *chkShowPDF = nullptr;
  QPushButton *btZapisz = nullptr;
  QPushButton *btAnuluj = nullptr;

private:
  void BrowseForFile();
  Settings *settings_;
};

} // namespace dz
