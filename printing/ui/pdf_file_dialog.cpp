/*
 * Asks where to save a PDF file and returns the path, or an empty string on cancel. A proposal
 * that is a folder only opens it; "/a/b.pdf" opens "/a" with "b.pdf" filled in.
 */
#include "printing/ui/pdf_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace dz {

QString PdfFileDialog::AskPdfFile(const QString &proposedPath) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A typed name without an extension gets this one: "list" becomes "list.pdf".
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.setNameFilter(QStringLiteral("Pliki PDF (*.pdf)"));
  const QFileInfo proposed(proposedPath);
  dialog.setDirectory(proposedPath.endsWith(QLatin1Char('/')) || proposed.isDir() ? proposedPath
                                                                                  : proposed.absolutePath());
  if (!proposed.isDir())
    dialog.selectFile(proposed.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().constFirst();
}

} // namespace dz
