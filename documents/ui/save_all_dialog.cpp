/*
 * Writes each document of a preview run to disk as an HTML page or a PDF. A run goes from
 * btnSaveClick, which checks the PDF callbacks and then loops over the run items, to SaveDocument,
 * which makes the PDF if one is wanted and copies the result into a subfolder of the target.
 * SaveDocument answers in two ways: false ends the run quietly, while a thrown Error ends it with
 * a message. The loop pumps events between documents, so btnBreakClick can set stop_, and running_
 * keeps the dialog open until the loop is over.
 */
#include "documents/ui/save_all_dialog.h"

#include "documents/preview_files.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace dz {

namespace {
const QString kSection = QStringLiteral("frmSaveAllFakt");
} // namespace

// The printout is copied, but the settings are kept by reference and must outlive the dialog.
// FormShow is called at the end because it fills widgets created here.
TfrmSaveAllFakt::TfrmSaveAllFakt(const MailPrintout &printout, Settings &settings, QWidget *parent)
    : QDialog(parent), printout_(printout), settings_(settings) {
  setObjectName(QStringLiteral("frmSaveAllFakt"));
  setWindowTitle(QStringLiteral("Zapisz na dysku wszystkie dokumenty"));
  setToolTip(QStringLiteral("Faktury zostaną zapisane do podanego folderu docelowego. W folderze \n"
                            "tym zostaną utworzone podfoldery dla każdego kontrahenta, które zostaną \n"
                            "nazwane tak jak Skrót kontrahenta, lub jego kod (pole @I)."));
  cmbFormat = new QComboBox(this);
  cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
  cmbFormat->setToolTip(QStringLiteral("Format w jakim zostanie załączony wydruk"));
  dirTarget = new QLineEdit(this);
  dirTarget->setObjectName(QStringLiteral("dirTarget"));
  ProgressBarAll = new QProgressBar(this);
  ProgressBarAll->setRange(0, 100);
  ProgressBarAll->setValue(0);
  btnSave = new QPushButton(QStringLiteral("&Zapisz"), this);
  btnBreak = new QPushButton(QStringLiteral("&Przerwij"), this);
  btnClose = new QPushButton(QStringLiteral("Za&mknij"), this);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Format"), cmbFormat);
  form->addRow(QStringLiteral("Folder docelowy"), dirTarget);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnSave);
  buttons->addWidget(btnBreak);
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ProgressBarAll);
  layout->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnBreak, &QPushButton::clicked, this, [this] { btnBreakClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  FormShow();
}

void TfrmSaveAllFakt::FormShow() {
  cmbFormat->clear();
  cmbFormat->addItems(
      {QStringLiteral("HTML"), QStringLiteral("PDF"), QStringLiteral("PDF (podpis elektroniczny)")});
  dirTarget->setText(settings_.ReadUserString(kSection, QStringLiteral("SaveDir"), 1, QDir::homePath()));
  const int format = settings_.ReadUserInteger(kSection, QStringLiteral("Format"), 1, 0);
  // The index is a plain number in the settings, so one outside the list falls back to HTML: with
  // three entries, 3 or -1 gives 0.
  cmbFormat->setCurrentIndex(format >= 0 && format < cmbFormat->count() ? format : 0);
  btnSave->setEnabled(true);
  btnClose->setEnabled(true);
  btnBreak->setEnabled(false);
}

// The quotes come off before the backslash, so a separator just inside the closing quote is at the
// end when it is stripped: "C:\Out\" typed with its quotes gives C:\Out.
QString TfrmSaveAllFakt::TargetFolder() const {
  return StripTrailingBackslash(StripOuterQuotes(dirTarget->text().trimmed()));
}

void TfrmSaveAllFakt::btnSaveClick() {
  if (running_)
    return;
  const int format = cmbFormat->currentIndex();
  const MailPdfOutput &pdf = PdfOutputForMail();
  // Index 0 is HTML and needs no callbacks. Either PDF format needs both checkPrinter and savePdf
  // to be set and the printer check to pass; otherwise the click does nothing further.
  if (format > 0 && (!pdf.checkPrinter || !pdf.savePdf || !pdf.checkPrinter()))
    return;
  stop_ = false;
  written_.clear();
  // The signature is asked for once, before the busy state begins, so a refusal here has nothing
  // to undo.
  if (format == 2 && (!pdf.askSignature || !pdf.askSignature()))
    return;
  running_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  btnSave->setEnabled(false);
  btnClose->setEnabled(false);
  btnBreak->setEnabled(true);
  ProgressBarAll->setValue(0);
  // Shared by the error exit and the normal one. It must run before accept(), because done()
  // ignores the call while running_ is set.
  const auto finish = [this] {
    btnSave->setEnabled(true);
    btnClose->setEnabled(true);
    btnBreak->setEnabled(false);
    QApplication::restoreOverrideCursor();
    running_ = false;
  };
  bool ended = false;
  try {
    const int count = int(printout_.runItems.size());
    for (int i = 0; i < count && !ended; ++i) {
      // Lets a click on btnBreak be handled between documents; without it stop_ could stay false
      // for the whole loop.
      QApplication::processEvents();
      if (stop_)
        break;
      // Counts the document about to be saved, so three documents show 33, 67 and 100.
      ProgressBarAll->setValue(int(std::lround(double(i + 1) / count * 100)));
      if (printout_.selectDocument)
        printout_.selectDocument(i);
      ended = !SaveDocument(SelectDocumentFile(printout_.pageFile, printout_.runItems[i]));
    }
  } catch (const Error &e) {
    finish();
    ErrorMsg(e.text());
    return;
  }
  finish();
  // The user has already answered no to a question in SaveDocument, so no closing message follows
  // and the dialog stays open for another try.
  if (ended)
    return;
  if (stop_)
    WarningMsg(QStringLiteral("Zapisywanie przerwane."));
  else
    InfoMsg(QStringLiteral("Zapisywanie zakończone."));
  accept();
}

// Only sets a flag. The document in hand is not cut short, and files already written stay on disk.
void TfrmSaveAllFakt::btnBreakClick() {
  if (ConfirmMsg(QStringLiteral("Przerwać zapisywanie dokumentów?"), MbYesNo | MbDefButton2) == IdYes)
    stop_ = true;
}

bool TfrmSaveAllFakt::SaveDocument(const QString &pageFile) {
  const QString folder = TargetFolder();
  // Tested for each document, but once the folder has been created the later documents pass
  // without a question.
  if (!QFileInfo(folder).isDir()) {
    if (ConfirmMsg(QStringLiteral("Folder ") + folder + QStringLiteral(" nie istnieje. Utworzyć go?"),
                   MbYesNo) != IdYes)
      return false;
    // An empty field also gets the question above, and ends the run with this error even if the
    // answer is yes.
    if (folder.isEmpty() || !QDir().mkpath(folder))
      throw Error(QStringLiteral("nie można utworzyć takiego folderu."));
  }
  const int format = cmbFormat->currentIndex();
  QString source = pageFile;
  if (format > 0) {
    const MailPdfOutput &pdf = PdfOutputForMail();
    const QString pdfName = PdfFileName(pageFile);
    // An older PDF under this name is removed before savePdf runs; if it cannot be removed, the
    // whole run stops with the error.
    if (QFile::exists(pdfName) && !QFile::remove(pdfName))
      throw Error(QStringLiteral("Plik o nazwie ") + pdfName +
                  QStringLiteral(" istnieje i nie można go skasować"));
    source = pdf.savePdf(pageFile, format == 2, true);
    // A sign callback that is not set counts as a failed signature. On yes, the PDF that savePdf
    // returned is still copied to the target.
    if (format == 2 && !(pdf.sign && pdf.sign(source)))
      if (ConfirmMsg(QStringLiteral("Nie udało się podpisać dokumentu nr ") + ExtractFileNameNoExt(pageFile) +
                         QStringLiteral(" - kontynuować?"),
                     MbYesNo | MbDefButton2) != IdYes)
        return false;
  }
  // Title and code come from the page: one plain name each, never a path of their own.
  const QString title = SafeFileNameComponent(ReadDocumentTitle(pageFile));
  // A page with a blank code is saved straight into the target folder, with no subfolder.
  const QString rawCode = ReadContractorCode(pageFile);
  const QString sub =
      rawCode.trimmed().isEmpty() ? folder : folder + QLatin1Char('/') + SafeFileNameComponent(rawCode);
  if (!QFileInfo(sub).isDir() && !QDir().mkpath(sub))
    throw Error(QStringLiteral("Nie udało się utworzyć katalogu ") + QDir::toNativeSeparators(sub) +
                QStringLiteral("."));
  const QString extension = format > 0 ? QStringLiteral(".pdf") : QStringLiteral(".htm");
  QString target = sub + QLatin1Char('/') + title + extension;
  // Numbering starts at 2 and looks only at files of this run: three documents titled Faktura in
  // one subfolder become Faktura.pdf, Faktura (2).pdf and Faktura (3).pdf. The set holds whole
  // paths, so equal titles in different subfolders keep their plain names.
  for (int n = 2; written_.contains(target); ++n)
    target = sub + QLatin1Char('/') + title + QStringLiteral(" (%1)").arg(n) + extension;
  // What still exists here comes from before this run and is replaced. QFile::copy refuses to
  // overwrite, so it has to be removed first.
  if (QFile::exists(target))
    QFile::remove(target);
  if (!QFile::copy(source, target))
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(target));
  written_.insert(target);
  return true;
}

// Both accept() and reject() end up here, so the folder and format are remembered either way,
// under the keys FormShow reads. While a run is on, the call is dropped and the window stays.
void TfrmSaveAllFakt::done(int result) {
  if (running_)
    return;
  settings_.WriteUserString(kSection, QStringLiteral("SaveDir"), 1, dirTarget->text());
  settings_.WriteUserInteger(kSection, QStringLiteral("Format"), 1, cmbFormat->currentIndex());
  QDialog::done(result);
}

} // namespace dz
