// Text-mode printing of a printout's page on a dot-matrix printer: the user's settings and the
// chosen driver of PINDRIV.DB give the renderer (documents/pin_text.h) its geometry and codes, and
// the bytes go to the application's current print queue as one raw job.
#pragma once

#include "documents/pin_text.h"

#include <QString>
#include <functional>

namespace dz {

class Settings;
class TDM;

struct PinPrintContext {
  const Settings *settings = nullptr; // the user's section "Wydruki"; null: the defaults
  TDM *dm = nullptr;                  // makes PINDRIV.DB where it is missing and adds new columns
  QString footer;                     // the print footer's text
  char thousandSeparator = '\xa0';
  // With the program's diagnostics on, the bytes are also kept as "PinDruk.txt" in this folder
  // (the user's own, never the shared database root).
  bool diagnostics = false;
  QString privateFolder;
  // The checkpoints shown when the switch file "pindiag.txt" lies in the root; unset: a warning box.
  std::function<void(const QString &checkpoint)> ShowCheckpoint;
};

// The codes of the driver named `name` in PINDRIV.DB over the built-in EPSON ones. Raises
// EPrint2Narrow "Brak sterownika drukarki o nazwie <name>" when there is no such row, and names the
// driver when its line height is missing or outside 1-255.
PinCodeSet LoadPinDriver(const QString &name, TDM *dm);

// Renders the page file and sends it; true when the print system accepted every byte. Raises
// EPrint2Narrow for the renderer's own failures and for the PDF file entry as the current printer;
// any other exception is a conversion failure.
bool PrintHtmlInTextMode(const QString &fileName, const QString &documentName, const QString &header,
                         bool showDocumentName, const PinPrintContext &context);

} // namespace dz
