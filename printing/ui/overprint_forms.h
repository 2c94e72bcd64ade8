// TPrzNadr4F, TPrzNadr2F, TPrzNadr42F: the overprint of transfer orders onto the banks' pre-printed
// forms, one class a sheet design, each never shown. The transfer register picks one by the print
// configuration and calls PrintTransfers: the print dialog in its transfer mode, then the chosen
// transfers to the printer (a PDF file for "Plik PDF") or to the modal preview. A cancelled dialog
// prints nothing; a failure reaches the caller as dz::Error with the register's range back.
#pragma once

#include "printing/overprint_layout.h"
#include "printing/overprint_run.h"

#include <QObject>

class QWidget;

namespace dz {

class PdfPrinting;
class Settings;
class TDM;
class TPrintPrzelCfg;
class TPrnRangeF;
class ZTable;

// What the forms work with: the program's globals in the program, a test's own objects in tests.
struct OverprintServices {
  Settings &settings; // program.ini ("Podatki2Odc")
  TPrnRangeF &dialog; // the print dialog (PrnRangeF)
  ZTable &transfers;  // PrzDM.NPrzelewT
  TDM &dm;            // DM.FirmT
  PdfPrinting &hooks; // the PDF hooks and the printer list (BrowseF's)
  QWidget *previewParent = nullptr;
};

// The printer and preview of a transfer printout: the pages to the printer with the PDF hooks
// around them, or to the modal preview.
OverprintTargets PrintoutTargets(const OverprintServices &services);

class TOverprintForm : public QObject {
  Q_OBJECT
public:
  TOverprintForm(int layout, const OverprintServices &services, QObject *parent = nullptr);

  int Layout() const { return layout_; }
  // Prints or previews the transfers the print dialog names, with the configuration of their kind.
  void PrintTransfers(TPrintPrzelCfg &cfg);

  // Read at the start of every run.
  bool Podatki2Odc = false;

private:
  int layout_;
  OverprintServices services_;
};

// "&4 duże odcinki (poziomo)"
class TPrzNadr4F : public TOverprintForm {
  Q_OBJECT
public:
  explicit TPrzNadr4F(const OverprintServices &services, QObject *parent = nullptr)
      : TOverprintForm(LayoutFourLarge, services, parent) {}
};

// "&2 małe + 2 duże odcinki (pionowo)"
class TPrzNadr2F : public TOverprintForm {
  Q_OBJECT
public:
  explicit TPrzNadr2F(const OverprintServices &services, QObject *parent = nullptr)
      : TOverprintForm(LayoutTwoSmallTwoLarge, services, parent) {}
};

// "4 &małe + 2 duże odcinki (poziomo)"
class TPrzNadr42F : public TOverprintForm {
  Q_OBJECT
public:
  explicit TPrzNadr42F(const OverprintServices &services, QObject *parent = nullptr)
      : TOverprintForm(LayoutFourSmallTwoLarge, services, parent) {}
};

} // namespace dz
