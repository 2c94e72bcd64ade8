// TPrnPrze2F and TPrnPrze4F: full print of transfer orders on blank paper, two parts on an A4
// portrait sheet or four on a landscape one fitted to the chosen printer's margins, never shown.
// The transfer register calls PrintTransfers with the configuration of the transfer's kind when it
// says full print: the print dialog in its transfer mode, then the chosen transfers to the printer
// (a PDF file for "Plik PDF") or to the modal preview. A cancelled dialog prints nothing; a failure
// reaches the caller as dz::Error with the register's range back.
#pragma once

#include "printing/full_print_run.h"
#include "printing/ui/overprint_forms.h"

#include <QObject>

namespace dz {

class PrinterMarginSource;

class TFullPrintForm : public QObject {
  Q_OBJECT
public:
  // mainDir: the database's main folder, whose IMAGES holds the form pictures.
  TFullPrintForm(FullPrintSheet sheet, const OverprintServices &services, QString mainDir,
                 QObject *parent = nullptr);
  // A sheet made at the start of every run.
  TFullPrintForm(FullPrintSheetOfRun sheetOfRun, const OverprintServices &services, QString mainDir,
                 QObject *parent = nullptr);

  void PrintTransfers(TPrintPrzelCfg &cfg);

  // Read at the start of every run.
  bool Podatki2Odc = false;

private:
  FullPrintSheetOfRun sheetOfRun_;
  OverprintServices services_;
  QString mainDir_;
};

class TPrnPrze2F : public TFullPrintForm {
  Q_OBJECT
public:
  TPrnPrze2F(const OverprintServices &services, const QString &mainDir, QObject *parent = nullptr)
      : TFullPrintForm(TwoPartSheet(), services, mainDir, parent) {
    setObjectName(QStringLiteral("PrnPrze2F"));
  }
};

// Measures the printer the print dialog chose at the start of every run (it becomes the
// application's current printer) and adds the configuration's "Margines".
class TPrnPrze4F : public TFullPrintForm {
  Q_OBJECT
public:
  TPrnPrze4F(const OverprintServices &services, const QString &mainDir, QObject *parent = nullptr);

  // Where the printers' edges come from: the print system unless set (a test's fixed answers).
  void SetMarginSource(const PrinterMarginSource *source);

private:
  const PrinterMarginSource *marginSource_;
};

} // namespace dz
