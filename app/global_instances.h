// The main program's long-lived windows and data modules, in the order the program entry creates
// them. The data modules and the preview are held here by the thinnest classes until their own
// subsystems provide them; each does nothing yet but keep its place in the order and its global.
// The RTF editor is the real window (documents/ui/rtf_editor.h), its global declared there.
#pragma once

#include "data/currencies.h"
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/rdm.h"
#include "data/tdm.h"
#include "documents/ui/rtf_editor.h"
#include "printing/pdf_printing.h"
#include "printing/ui/print_range_dialog.h"
#include "shell/ui/program_entry.h"

#include <QObject>
#include <QWidget>
#include <memory>

namespace dz {

class TBrowseF : public QWidget {
public:
  TBrowseF();
  ~TBrowseF() override;
  // The PDF hooks around every printout (printing/pdf_printing.h).
  void BeginPdfPrinting(int printerIndex, const QString &documentName);
  void EndPdfPrinting(int printerIndex);

private:
  std::unique_ptr<PdfFileAsker> pdfDialog_;
};

extern TPrnRangeF *PrnRangeF;
extern TBrowseF *BrowseF;
extern TdtmWaluty *dtmWaluty;

// PMainF, RDM, PrnRangeF, DM, KDM, PrzDM, RTFForm, BrowseF, dtmWaluty.
std::vector<GlobalInstance> DezozoreInstances();

} // namespace dz
