#include "printing/pdf_printing.h"

#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/printer_margins.h"

#include <QDir>
#include <QFileInfo>

namespace dz {

QString ScriptedPdfFileAsker::AskPdfFile(const QString &proposedPath) {
  proposed << proposedPath;
  return answers.isEmpty() ? QString() : answers.takeFirst();
}

PdfPrinting::PdfPrinting(PrinterNameAt printerNames, PdfFileAsker *asker)
    : printerNames_(std::move(printerNames)), asker_(asker) {}

QString PdfPrinting::PrinterName(int printerIndex) const {
  return printerNames_ ? printerNames_(printerIndex) : QString();
}

void PdfPrinting::BeginPdfPrinting(int printerIndex, const QString &documentName) {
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
  const QString proposed = QDir(folder).filePath(name.isEmpty() ? QString() : name + QStringLiteral(".pdf"));
  const QString chosen = asker_ ? asker_->AskPdfFile(QDir::toNativeSeparators(proposed)) : QString();
  if (chosen.isEmpty())
    throw Abort();
  target_ = QFileInfo(chosen).absoluteFilePath();
  if (settings_)
    settings_->WriteUserString(QStringLiteral("BrowseF"), QStringLiteral("SaveDir"), 1,
                               QDir::toNativeSeparators(QFileInfo(target_).absolutePath()));
}

void PdfPrinting::EndPdfPrinting(int printerIndex) {
  Q_UNUSED(printerIndex);
  target_.clear();
}

PdfPrinting &ProgramPdfPrinting() {
  static PdfPrinting hooks(nullptr, nullptr);
  return hooks;
}

} // namespace dz
