/*
 * Asks for the path of a PDF and for two choices, signing it and showing it afterwards. The
 * constructor builds the controls and leaves them public: the caller puts a proposed path into
 * Filename, runs Execute and, when that returns Accepted, reads the path and the check boxes back.
 * The dialog neither tests the path nor writes the file; both are left to the caller.
 */
#include "documents/ui/ask_pdf_dialog.h"

#include "foundation/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace dz {

namespace {
const QString kSection = QStringLiteral("WydrukPDF");
const QString kSign = QStringLiteral("e-Podpis");
} // namespace

TAskPDFF::TAskPDFF(Settings *settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("AskPDFF"));
  setWindowTitle(QStringLiteral("Zapisywanie wydruku w formacie PDF"));
  auto *grid = new QGridLayout(this);
  auto *label = new QLabel(QStringLiteral("Plik docelowy:"), this);
  Filename = new QLineEdit(this);
  Filename->setObjectName(QStringLiteral("Filename"));
  Filename->setMinimumWidth(360);
  label->setBuddy(Filename);
  FilenameBrowse = new QToolButton(this);
  FilenameBrowse->setText(QStringLiteral("..."));
  connect(FilenameBrowse, &QToolButton::clicked, this, [this] { BrowseForFile(); });
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(Filename, 1);
  fileRow->addWidget(FilenameBrowse);
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addLayout(fileRow, 1, 0, 1, 2);
  chkPodpisPDF = new QCheckBox(QStringLiteral("podpis &elektroniczny"), this);
  chkPodpisPDF->setObjectName(QStringLiteral("chkPodpisPDF"));
  chkShowPDF = new QCheckBox(QStringLiteral("&pokaż po zapisaniu"), this);
  chkShowPDF->setObjectName(QStringLiteral("chkShowPDF"));
  grid->addWidget(chkPodpisPDF, 2, 0, 1, 2);
  grid->addWidget(chkShowPDF, 3, 0, 1, 2);
  btZapisz = new QPushButton(QStringLiteral("Zapisz"), this);
  btZapisz->setObjectName(QStringLiteral("btZapisz"));
  btZapisz->setDefault(true);
  btAnuluj = new QPushButton(QStringLiteral("&Anuluj"), this);
  btAnuluj->setObjectName(QStringLiteral("btAnuluj"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btZapisz);
  buttons->addWidget(btAnuluj);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(btZapisz, &QPushButton::clicked, this, [this] { btZapiszClick(); });
  connect(btAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

// Without settings the box starts cleared. chkShowPDF is not touched here, so a new dialog starts
// with it cleared and its state is not remembered.
void TAskPDFF::FormShow() {
  chkPodpisPDF->setChecked(settings_ != nullptr && settings_->ReadUserBool(kSection, kSign, 1, false));
}

void TAskPDFF::btZapiszClick() {
  // Stored on "Zapisz" alone: a cancelled dialog leaves the remembered choice as it was.
  if (settings_ != nullptr)
    settings_->WriteUserBool(kSection, kSign, 1, chkPodpisPDF->isChecked());
  accept();
}

int TAskPDFF::Execute() {
  FormShow();
  // The hook's return value stands for the dialog's result, so it has to be a QDialog code such as
  // Accepted.
  if (ShowModalHook)
    return ShowModalHook(*this);
  return exec();
}

void TAskPDFF::BrowseForFile() {
  QFileDialog d(this, QStringLiteral("Wybierz plik"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix(QStringLiteral("pdf"));
  d.setNameFilter(QStringLiteral("Pliki .PDF (*.pdf *.PDF)"));
  // Split into folder and name, so that the file dialog opens where the typed path points with the
  // name filled in.
  const QFileInfo current(QDir::fromNativeSeparators(Filename->text()));
  d.setDirectory(current.absolutePath());
  d.selectFile(current.fileName());
  if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
    Filename->setText(QDir::toNativeSeparators(d.selectedFiles().constFirst()));
}

} // namespace dz
