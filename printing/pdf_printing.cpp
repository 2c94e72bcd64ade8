/*
 * Brackets a printout to the PDF entry of the printer list: the begin hook settles which file is
 * written, and the end hook protects that file in place and shows it. The path lives in target_
 * between the two calls, and an empty target_ tells the end hook there is nothing to finish. Both
 * hooks look the printer up by its index, so the index given at the end must still name the same
 * entry.
 */
#include "printing/pdf_printing.h"

#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/pdf_protection.h"
#include "platform/printer_margins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dz {

QString ScriptedPdfFileAsker::AskPdfFile(const QString &proposedPath) {
  proposed << proposedPath;
  return answers.isEmpty() ? QString() : answers.takeFirst();
}

namespace {

// The protected copy is written beside the file and takes its place; the file the printout wrote
// unprotected never stays behind as if it were the protected one.
void ProtectInPlace(const QString &file) {
  const QFileInfo info(file);
  // The temporary sits in the file's own folder because rename cannot move a file across file
  // systems. For "a.pdf" the template is ".a.XXXXXX.pdf".
  QTemporaryFile protectedFile(
      QDir(info.absolutePath())
          .filePath(QStringLiteral(".") + info.completeBaseName() + QStringLiteral(".XXXXXX.pdf")));
  try {
    if (!protectedFile.open())
      throw Error(QStringLiteral("Nie można zapisać pliku w folderze ") +
                      QDir::toNativeSeparators(info.absolutePath()),
                  protectedFile.errorString());
    protectedFile.close();
    ProtectPdf(file, protectedFile.fileName());
    // QTemporaryFile creates its file for the owner alone, so the printed file's permissions are
    // copied before the swap.
    QFile::setPermissions(protectedFile.fileName(), QFile::permissions(file));
    if (std::rename(QFile::encodeName(protectedFile.fileName()).constData(),
                    QFile::encodeName(file).constData()) != 0)
      throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(file),
                  QString::fromLocal8Bit(std::strerror(errno)));
    // The rename has used up the temporary name, so the destructor has nothing left to delete.
    protectedFile.setAutoRemove(false);
  } catch (...) {
    QFile::remove(file);
    throw;
  }
}

} // namespace

PdfPrinting::PdfPrinting(PrinterNameAt printerNames, PdfFileAsker *asker)
    : printerNames_(std::move(printerNames)), asker_(asker) {}

QString PdfPrinting::PrinterName(int printerIndex) const {
  return printerNames_ ? printerNames_(printerIndex) : QString();
}

void PdfPrinting::BeginPdfPrinting(int printerIndex, const QString &documentName) {
  // Dropping the previous target first keeps TargetFile empty when this printout is aborted or
  // goes to a print queue.
  target_.clear();
  if (!IsPdfFileEntry(PrinterName(printerIndex)))
    return;
  if (marks_.TargetKnown()) {
    if (KnownTarget.isEmpty())
      throw Abort();
    target_ = QFileInfo(KnownTarget).absoluteFilePath();
    return;
  }
  QString folder;
  if (settings_)
    folder = settings_->ReadUserString(QStringLiteral("BrowseF"), QStringLiteral("SaveDir"), 1, QString());
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QDir::homePath();
  QString name = documentName;
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
  // "Jan/Maj 2" is proposed as "Jan_Maj_2.pdf"; an empty document name proposes the folder alone.
  const QString proposed = QDir(folder).filePath(name.isEmpty() ? QString() : name + QStringLiteral(".pdf"));
  const QString chosen = asker_ ? asker_->AskPdfFile(QDir::toNativeSeparators(proposed)) : QString();
  if (chosen.isEmpty())
    throw Abort();
  target_ = QFileInfo(chosen).absoluteFilePath();
  if (settings_)
    settings_->WriteUserString(QStringLiteral("BrowseF"), QStringLiteral("SaveDir"), 1,
                               QDir::toNativeSeparators(QFileInfo(target_).absolutePath()));
}

void PdfPrinting::EndPdfPrinting(int printerIndex, bool printed) {
  // Copied and cleared up front, so the target is forgotten even when protecting the file throws.
  const QString file = target_;
  target_.clear();
  if (!printed || file.isEmpty() || !IsPdfFileEntry(PrinterName(printerIndex)))
    return;
  if (marks_.pdfSecurity && !marks_.signAfter)
    ProtectInPlace(file);
  if (!marks_.TargetKnown())
    ShowFile(file);
}

void PdfPrinting::ShowFile(const QString &file) const {
  if (viewer_)
    viewer_(file);
}

PdfPrinting &ProgramPdfPrinting() {
  // Starts without an asker; until one is set, a printout that has to ask ends with Abort.
  static PdfPrinting hooks(nullptr, nullptr);
  return hooks;
}

} // namespace dz
