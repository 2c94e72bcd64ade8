// What a list window's print menu and its import and export items ask of the layers above the
// list windows: the PDF hooks around a printout (the preview window's BeginPdfPrinting and
// EndPdfPrinting) and the commands other subsystems provide (own documents, the list printout,
// reports, exports, imports). The program installs them; an item whose hook is missing stays
// disabled.
#pragma once

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace dz {

class TLForm;

struct ListPrintHooks {
  // Before a printout to the printer at that index of the printer list: the PDF file it writes
  // when that is the PDF entry (empty for a print queue). A declined file dialog raises dz::Abort.
  std::function<QString(int printerIndex, const QString &documentName)> beginPdfPrinting;
  // After the printout, also after a failed one (`printed` false); a PDF file printed in full is
  // protected and shown there.
  std::function<void(int printerIndex, bool printed)> endPdfPrinting;
  // An own document (number above 899) rendered over the window and shown in the preview.
  std::function<void(int number, TLForm &window)> showOwnDocument;
  // "Lista": the list printout of the window's grid.
  std::function<void(TLForm &window)> printList;
  // "Zestawienia": the reports window over this window.
  std::function<void(TLForm &window)> showReports;
  // "E&ksport danych": "Format &DBF" (also Ctrl+F6), "Plik &tekstowy", "Format &HTML".
  std::function<void(TLForm &window)> exportDbf, exportText, exportHtml;
  // "&Import danych": "Format DBF", "Plik tekstowy", into the window's table.
  std::function<void(TLForm &window)> importDbf, importText;
  // The contractors window's "Naklejki adresowe": the address labels of its table's rows.
  std::function<void(TLForm &window)> addressLabels;
  // "Multicash PKO SA" of the banks window (mode 2) and the contractors window (mode 3): the text
  // export's MultiCash file of the window's table.
  std::function<void(TLForm &window, int mode)> multiCashExport;
  // The contractors window's "Koperty": the envelope dialog, then the envelopes in the preview.
  std::function<void(TLForm &window)> envelopes;
  // A template document's print-menu item (an own document, the contractor card): one sub-item per
  // template variant offered in menus, or `print` as the item's own click.
  std::function<void(QAction *item, int number, std::function<void()> print)> fillTemplateMenu;
  // The contractors window's "Pełne dane &kontrahenta": the card of its current contractor.
  std::function<void(TLForm &window)> contractorCard;
};

ListPrintHooks &PrintHooks();

// "Okno": the window's picture on the current printer between the PDF hooks, under the hourglass;
// any failure raises "Błąd drukowania" (a declined PDF file dialog passes as dz::Abort).
void PrintWindowImage(QWidget &window, const QString &documentName);

// "Multicash PKO SA" after a separator at the end of the window's "E&ksport danych": enabled while
// multiCashExport is installed, which it runs in `mode`.
QAction *AddMultiCashExport(TLForm &window, int mode);

} // namespace dz
