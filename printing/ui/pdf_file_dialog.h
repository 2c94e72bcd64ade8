// The save dialog of a printout to "Plik PDF".
#pragma once

#include "printing/pdf_printing.h"

class QWidget;

namespace dz {

class PdfFileDialog : public PdfFileAsker {
public:
  explicit PdfFileDialog(QWidget *parent = nullptr) : parent_(parent) {}
  QString AskPdfFile(const QString &proposedPath) override;

private:
  QWidget *parent_;
};

} // namespace dz
