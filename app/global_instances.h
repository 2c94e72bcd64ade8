// The main program's long-lived windows and data modules, in the order the program entry creates
// them. The data modules are held by thin holders that install their hooks; the RTF editor
// (documents/ui/rtf_editor.h) and the preview (app/preview_hooks.h) are the documents' own windows.
#pragma once

#include "data/currencies.h"
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/rdm.h"
#include "data/tdm.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/rtf_editor.h"
#include "printing/pdf_printing.h"
#include "printing/ui/print_range_dialog.h"
#include "shell/ui/program_entry.h"

#include <QObject>
#include <QWidget>
#include <memory>

namespace dz {

extern TPrnRangeF *PrnRangeF;
extern TBrowseF *BrowseF;
extern TdtmWaluty *dtmWaluty;

// PMainF, RDM, PrnRangeF, DM, KDM, PrzDM, RTFForm, BrowseF, dtmWaluty.
std::vector<GlobalInstance> DezozoreInstances();

} // namespace dz
