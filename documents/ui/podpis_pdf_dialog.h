// TfrmPodpisPDF "e-Podpis": the certificate to sign with (from the tokens of the signing module),
// who it was issued to and by, its validity and the PIN. One instance serves a whole run: shown
// once (Execute), then SignPdf for each file; the PIN is forgotten when the run ends (EndRun).
#pragma once

#include "documents/pdf_signer.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace dz {

class TfrmPodpisPDF : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPodpisPDF(Settings *settings, QWidget *parent = nullptr);

  int Execute();
  bool SignPdf(const QString &fileName) { return signer_.SignPdf(fileName); }
  void EndRun() { signer_.ForgetPin(); }
  PdfSigner &Signer() { return signer_; }

  void FormShow();
  void LoadCertificates();
  void SelectLastCertificate();
  void cbCertSelect();
  void cbCertDropDown();
  void cbCertChange();
  void btnOKClick();

  std::function<int(TfrmPodpisPDF &dialog)> ShowModalHook;

  QComboBox *cbCert = nullptr;
  QLineEdit *edSubjectName = nullptr, *edIssuerName = nullptr, *edValidFrom = nullptr, *edValidTo = nullptr,
            *edPin = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
  void FillList();
  PdfSigner signer_;
};

} // namespace dz
