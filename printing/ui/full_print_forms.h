// TPrnPrze2F: full print of transfer orders on blank paper, two parts on an A4 portrait sheet,
// never shown. The transfer register calls PrintTransfers with the configuration of the transfer's
// kind when it says full print: the print dialog in its transfer mode, then the chosen transfers to
// the printer (a PDF file for "Plik PDF") or to the modal preview. A cancelled dialog prints
// nothing; a failure reaches the caller as dz::Error with the register's range back.
#pragma once

#include "printing/full_print.h"
#include "printing/ui/overprint_forms.h"

#include <QObject>

namespace dz {

class TFullPrintForm : public QObject {
  Q_OBJECT
public:
  // mainDir: the database's main folder, whose IMAGES holds the form pictures.
  TFullPrintForm(FullPrintSheet sheet, const OverprintServices &services, QString mainDir,
                 QObject *parent = nullptr);

  void PrintTransfers(TPrintPrzelCfg &cfg);

  // Read at the start of every run.
  bool Podatki2Odc = false;

private:
  FullPrintSheet sheet_;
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

} // namespace dz
