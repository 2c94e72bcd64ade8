// The preview's PDF files: the export command and SaveAsPdf, which the mail and save-all runs use
// with a target of their own. The document is printed silently to "Plik PDF" into a file beside
// the target (the printout's end protects it, as every PDF printout); only when the printout, its
// protection and its signature all succeeded does that file take the target's place, so a cancel
// or a failure never costs the user an existing file.
#include "documents/ui/browse_window.h"

#include "documents/ui/ask_pdf_dialog.h"
#include "documents/ui/podpis_pdf_dialog.h"
#include "foundation/scope_exit.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/printers.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dz {

namespace {

const QString kSection = QStringLiteral("BrowseF");
const QString kSaveDir = QStringLiteral("SaveDir");

// A new empty file in the target's folder, removed when it goes out of scope unless renamed.
std::unique_ptr<QTemporaryFile> FileBeside(const QString &target) {
  const QFileInfo info(target);
  auto file = std::make_unique<QTemporaryFile>(
      QDir(info.absolutePath())
          .filePath(QStringLiteral(".") + info.completeBaseName() + QStringLiteral(".XXXXXX.pdf")));
  if (!file->open())
    throw Error(QStringLiteral("Nie można zapisać pliku w folderze ") +
                    QDir::toNativeSeparators(info.absolutePath()),
                file->errorString());
  file->close();
  return file;
}

} // namespace

TfrmPodpisPDF &TBrowseF::SigningDialog() {
  if (signing_ == nullptr)
    signing_ = new TfrmPodpisPDF(settings_, this);
  return *signing_;
}

QString TBrowseF::DetectPdfPrinter() {
  return PdfPrinterName();
}

bool TBrowseF::HasPdfPrinter() {
  return AvailablePrinters().contains(DetectPdfPrinter());
}

void TBrowseF::CheckPdfPrinter() {}

QString TBrowseF::SaveAsPdf(bool ask, const QString &fileName) {
  CheckPdfPrinter();
  PdfPrinting &hooks = ProgramPdfPrinting();
  PdfRunMarks &marks = hooks.Marks();
  marks.signAfter = false;
  QString target = fileName;
  if (ask) {
    TAskPDFF dialog(settings_, this);
    dialog.ShowModalHook = ShowAskPdf;
    QString folder = settings_ ? settings_->ReadUserString(kSection, kSaveDir, 1, QString()) : QString();
    if (folder.isEmpty() || !QFileInfo(QDir::fromNativeSeparators(folder)).isDir())
      folder = QDir::homePath();
    QString name = DocumentName(Kind);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
    dialog.Filename->setText(QDir::toNativeSeparators(
        QDir(QDir::fromNativeSeparators(folder)).filePath(name + QStringLiteral(".pdf"))));
    if (dialog.Execute() != QDialog::Accepted)
      throw Abort();
    target = QDir::fromNativeSeparators(dialog.Filename->text().trimmed());
    if (target.isEmpty())
      throw Abort();
    target = QFileInfo(target).absoluteFilePath();
    const QFileInfo existing(target);
    if (existing.exists() && (!existing.isFile() || !QFileInfo(existing.absolutePath()).isWritable()))
      throw Error(QStringLiteral("Plik o podanej nazwie istnieje i nie można go skasować"));
    marks.showAfter = dialog.chkShowPDF->isChecked();
    if (dialog.chkPodpisPDF->isChecked()) {
      if (!(ChooseSigning ? ChooseSigning() : SigningDialog().Execute() == QDialog::Accepted))
        throw Abort();
      marks.signAfter = true;
    }
    if (settings_)
      settings_->WriteUserString(kSection, kSaveDir, 1, QDir::toNativeSeparators(existing.absolutePath()));
  }
  if (target.isEmpty())
    throw Abort();
  target = QFileInfo(target).absoluteFilePath();

  std::unique_ptr<QTemporaryFile> printed = FileBeside(target);
  {
    const QString previous = CurrentPrinterName();
    const bool wasSilent = marks.silentPrint;
    hooks.KnownTarget = printed->fileName();
    AtScopeExit restore([&] {
      hooks.KnownTarget.clear();
      marks.silentPrint = wasSilent;
      if (!previous.isEmpty()) {
        try {
          SelectPrinter(previous);
        } catch (const std::exception &) {
        }
      }
    });
    marks.silentPrint = true;
    SelectPrinter(DetectPdfPrinter());
    DrukujClick();
  }
  if (QFileInfo(printed->fileName()).size() == 0)
    throw Error(QStringLiteral("Nie udało się zapisać wydruku w pliku PDF: ") +
                QDir::toNativeSeparators(target));

  // The printout's end protected the file unless it is to be signed.
  std::unique_ptr<QTemporaryFile> result = std::move(printed);
  if (marks.signAfter &&
      !(SignFile ? SignFile(result->fileName()) : SigningDialog().SignPdf(result->fileName())))
    throw Abort();

  // The file takes the target's permissions (a new one those of a new file of the user).
  const QFileInfo old(target);
  QFile::setPermissions(result->fileName(), old.exists()
                                                ? old.permissions()
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
  if (std::rename(QFile::encodeName(result->fileName()).constData(), QFile::encodeName(target).constData()) !=
      0)
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(target),
                QString::fromLocal8Bit(std::strerror(errno)));
  result->setAutoRemove(false);
  return target;
}

void TBrowseF::btnPDFClick() {
  PdfRunMarks &marks = ProgramPdfPrinting().Marks();
  marks.pdfExport = true;
  marks.silentPrint = true;
  AtScopeExit clear([this, &marks] {
    marks.pdfExport = false;
    marks.silentPrint = false;
    marks.signAfter = false;
    if (EndSigning)
      EndSigning();
    else if (signing_ != nullptr)
      signing_->EndRun();
  });
  marks.showAfter = false;
  QString target;
  try {
    target = SaveAsPdf(true, QString());
  } catch (const Abort &) {
    return;
  }
  if (marks.showAfter) {
    if (OpenPdfFile)
      OpenPdfFile(target);
    else
      ProgramPdfPrinting().ShowFile(target);
  }
}

} // namespace dz
