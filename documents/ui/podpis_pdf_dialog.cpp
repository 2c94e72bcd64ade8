/*
 * Lets the user pick a signing certificate and type its PIN, and hands both to signer_, which then
 * signs the files of the run. Execute loads the certificates and preselects one before the dialog
 * appears, and opening the combo box goes through the same two steps. The certificate reaches
 * signer_ as soon as it is selected, the PIN only on OK. The combo box must list the certificates
 * in the order of signer_.Items(), because one index serves both.
 */
#include "documents/ui/podpis_pdf_dialog.h"

#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

namespace {

// A combo box that reads the certificates when it is opened.
class CertCombo : public QComboBox {
public:
  CertCombo(TfrmPodpisPDF *owner, QWidget *parent) : QComboBox(parent), owner_(owner) {}
  // QComboBox shows no popup while it has no items, so the list has to be filled before the base
  // class is called.
  void showPopup() override {
    owner_->cbCertDropDown();
    QComboBox::showPopup();
  }

private:
  TfrmPodpisPDF *owner_;
};

QString Text(const QString &name, const QString &organisation) {
  return name + QStringLiteral(" (") + organisation + QStringLiteral(")");
}

} // namespace

TfrmPodpisPDF::TfrmPodpisPDF(Settings *settings, QWidget *parent) : QDialog(parent), signer_(settings) {
  setObjectName(QStringLiteral("frmPodpisPDF"));
  setWindowTitle(QStringLiteral("e-Podpis"));
  setFont(QFont(QStringLiteral("Tahoma")));
  auto *layout = new QVBoxLayout(this);
  auto *group = new QGroupBox(QStringLiteral(" Certyfikat do podpisu dokumentu "), this);
  auto *form = new QFormLayout(group);
  cbCert = new CertCombo(this, group);
  cbCert->setObjectName(QStringLiteral("cbCert"));
  form->addRow(QStringLiteral("Wybierz certyfikat do podpisu"), cbCert);
  auto field = [&](const char *name, const QString &label) {
    auto *e = new QLineEdit(group);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background-color: #DFDFDF"));
    form->addRow(label, e);
    return e;
  };
  edSubjectName = field("edSubjectName", QStringLiteral("Wydany dla"));
  edIssuerName = field("edIssuerName", QStringLiteral("Wydany przez"));
  edValidFrom = field("edValidFrom", QStringLiteral("Ważny od"));
  edValidTo = field("edValidTo", QStringLiteral("do"));
  layout->addWidget(group);
  auto *pinRow = new QFormLayout;
  edPin = new QLineEdit(this);
  edPin->setObjectName(QStringLiteral("edPin"));
  edPin->setEchoMode(QLineEdit::Password);
  pinRow->addRow(QStringLiteral("Podaj PIN"), edPin);
  layout->addLayout(pinRow);
  btnOK = new QPushButton(QStringLiteral("Podpisz"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(cbCert, &QComboBox::activated, this, [this] { cbCertSelect(); });
  connect(cbCert, &QComboBox::currentTextChanged, this, [this] { cbCertChange(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { Guarded(this, [this] { btnOKClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The empty combo box has sent no text change yet, so the button gets its disabled state here.
  cbCertChange();
}

void TfrmPodpisPDF::FillList() {
  cbCert->clear();
  for (const TokenCertificate &c : signer_.Items())
    cbCert->addItem(c.Text());
  // addItem on an empty combo box selects the first item; -1 undoes that, so that
  // SelectLastCertificate finds no choice and makes its own.
  cbCert->setCurrentIndex(-1);
}

// A list once read is kept, and the user's choice with it; an empty one is read again at the next
// call.
void TfrmPodpisPDF::LoadCertificates() {
  if (!signer_.Items().empty())
    return;
  Hourglass busy;
  signer_.LoadCertificates();
  FillList();
}

// Takes the last item only when nothing is selected: with three certificates, index 2.
// cbCertSelect is called directly because a selection made in code does not send activated.
void TfrmPodpisPDF::SelectLastCertificate() {
  if (cbCert->count() > 0 && cbCert->currentIndex() < 0)
    cbCert->setCurrentIndex(cbCert->count() - 1);
  cbCertSelect();
}

void TfrmPodpisPDF::cbCertSelect() {
  // Cleared first, so that the fields stay blank when no certificate is selected.
  edSubjectName->clear();
  edIssuerName->clear();
  edValidFrom->clear();
  edValidTo->clear();
  const int index = cbCert->currentIndex();
  if (index < 0)
    return;
  signer_.Select(index);
  const TokenCertificate &c = signer_.Items()[size_t(index)];
  edSubjectName->setText(Text(c.subjectCommonName, c.subjectOrganisation));
  edIssuerName->setText(Text(c.issuerCommonName, c.issuerOrganisation));
  edValidFrom->setText(c.validFrom.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
  edValidTo->setText(c.validTo.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
  edPin->setFocus();
}

void TfrmPodpisPDF::cbCertDropDown() {
  LoadCertificates();
  SelectLastCertificate();
}

void TfrmPodpisPDF::cbCertChange() {
  btnOK->setEnabled(!cbCert->currentText().isEmpty());
}

// The PIN starts empty at each Execute, while a certificate chosen earlier stays selected.
void TfrmPodpisPDF::FormShow() {
  edPin->clear();
  LoadCertificates();
  SelectLastCertificate();
}

// Both errors leave before accept(), so the dialog stays open for another try.
void TfrmPodpisPDF::btnOKClick() {
  if (cbCert->currentIndex() < 0)
    throw Error(QStringLiteral("Nieokreślony certyfikat"));
  if (edPin->text().isEmpty())
    throw Error(QStringLiteral("Nieokreślony PIN"));
  signer_.SetPin(edPin->text());
  edPin->clear();
  accept();
}

int TfrmPodpisPDF::Execute() {
  FormShow();
  // A hook that is set replaces exec(), and its return value becomes the dialog's result.
  if (ShowModalHook)
    return ShowModalHook(*this);
  return exec();
}

} // namespace dz
