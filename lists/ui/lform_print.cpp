// The print menu of the list window ("Wydruki (F2)"): the user's own documents for the window's
// data kind, reports, the printout of the window's image and of the list; and the import and
// export items of the grid's menu. What other subsystems do (rendering, previews, exports,
// imports) they provide through ListPrintHooks; an item whose hook is missing stays disabled.
#include "foundation/ui/command_guards.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "lists/list_hooks.h"
#include "lists/own_documents.h"
#include "platform/error.h"
#include "platform/printer_open.h"
#include "platform/printers.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QToolButton>

namespace dz {

// A function-local static is built on the first call, so a subsystem can register its hooks from
// anywhere, whatever the order of initialisation. The reference is to the one shared set, and a
// hook assigned later is seen at the next read.
ListPrintHooks &PrintHooks() {
  static ListPrintHooks hooks;
  return hooks;
}

namespace {

// UpdateImportExportItems and ExportDbf ask for the same group right, so the menu and the direct
// call stay in step.
const QString kNaEi = QStringLiteral("NA_EI");

// The image scaled to the printable area of the page, keeping its proportions.
void PrintImage(const QImage &image, const QString &printerName, bool pdfEntry, const QString &pdfFile,
                const QString &documentName) {
  QPrinter printer(QPrinter::HighResolution);
  // The printer is set up before the painter begins, because QPrinter settings do not take effect
  // once printing is active.
  OpenPrinter(printer, printerName, pdfEntry, pdfFile, documentName);
  QPainter painter;
  if (!painter.begin(&printer))
    throw Error(QStringLiteral("Nie można rozpocząć wydruku na drukarce: ") + printerName);
  // The page is measured in pixels at the printer's own resolution, the unit the painter draws in.
  // An image of 800 x 600 on a page of 4000 x 6000 becomes 4000 x 3000: the width is the limit,
  // and small images are enlarged too.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size), image);
  // The painting is ended explicitly, so that the job is finished before the printer is asked
  // whether it took it.
  painter.end();
  CheckPrinterAccepted(printer, printerName);
}

} // namespace

// Takes the picture, then prints it between the two PDF hooks. The end hook, when set, is called
// after a failed print as well, and only then does the caller get the error.
void PrintWindowImage(QWidget &window, const QString &documentName) {
  Hourglass hourglass;
  // The window is drawn into the image before any hook runs, so nothing a hook changes in the
  // window can get into the printout.
  const QImage image = window.grab().toImage();
  const QStringList printers = AvailablePrinters();
  const int index = CurrentPrinterIndex(printers);
  const ListPrintHooks &h = PrintHooks();
  QString pdfFile;
  if (h.beginPdfPrinting)
    pdfFile = h.beginPdfPrinting(index, documentName);
  bool printed = true;
  try {
    PrintImage(image, printers.value(index), IsPdfPrinter(printers, index), pdfFile, documentName);
  } catch (const std::exception &) {
    // The failure is only noted here, because endPdfPrinting must still be told the result. The
    // exception's own text is dropped for the general message below.
    printed = false;
  }
  if (h.endPdfPrinting)
    h.endPdfPrinting(index, printed);
  if (!printed)
    throw Error(QStringLiteral("Błąd drukowania"));
}

// Needs PrintMenu and the submenus of miImport and miEksport to exist already, since it adds to
// the first and picks its import and export items out of the others.
void TLForm::BuildPrintMenu() {
  miDokumenty = PrintMenu->addMenu(QStringLiteral("&Dokumenty własne"));
  miDokumenty->setObjectName(QStringLiteral("miDokumenty"));
  // Hidden until FillOwnDocuments finds at least one document.
  miDokumenty->menuAction()->setVisible(false);
  miZestawieniaL = PrintMenu->addAction(QStringLiteral("&Zestawienia"));
  miZestawieniaL->setObjectName(QStringLiteral("miZestawieniaL"));
  // PrintMenuPopup only enables or disables this item. Its visibility is a separate state, as is
  // that of the separator under it.
  miZestawieniaL->setVisible(false);
  miZestawieniaLBreak = PrintMenu->addSeparator();
  miZestawieniaLBreak->setObjectName(QStringLiteral("miZestawieniaLBreak"));
  miZestawieniaLBreak->setVisible(false);
  QMenu *system = PrintMenu->addMenu(QStringLiteral("&Systemowe"));
  miSystemowe = system->menuAction();
  miSystemowe->setObjectName(QStringLiteral("miSystemowe"));
  miPrintOkno = system->addAction(QStringLiteral("&Okno"));
  miPrintOkno->setObjectName(QStringLiteral("miPrintOkno"));
  miListaHTML = system->addAction(QStringLiteral("&Lista"));
  miListaHTML->setObjectName(QStringLiteral("miListaHTML"));
  connect(miZestawieniaL, &QAction::triggered, this,
          [this] { Guarded(this, [this] { miZestawieniaLClick(); }); });
  connect(miPrintOkno, &QAction::triggered, this, [this] { Guarded(this, [this] { miPrintOknoClick(); }); });
  connect(miListaHTML, &QAction::triggered, this, [this] { Guarded(this, [this] { miListaHTMLClick(); }); });
  // PrnBtnClick presses the button down by hand, so it has to be released by hand, however the
  // menu is closed.
  connect(PrintMenu, &QMenu::aboutToHide, this, [this] { ToolButtons[PrnBtn]->setDown(false); });

  // The import and export items the grid's menu made.
  const QList<QAction *> imports = miImport->menu()->actions();
  const QList<QAction *> exports = miEksport->menu()->actions();
  // The items are recognised by position alone: imports 0 and 1, exports 0 to 2. Putting a new
  // item before them in the grid's menu would tie the hooks to the wrong items.
  FormatDBF1 = imports.value(0);
  Pliktekstowy1 = imports.value(1);
  ExportDbfItem = exports.value(0);
  ExportTxtItem = exports.value(1);
  formatHTML1 = exports.value(2);
  ExportDbfItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6")));
  // With this context the action does not claim the key for the whole window.
  ExportDbfItem->setShortcutContext(Qt::WidgetShortcut);
  using Hook = std::function<void(TLForm &)> ListPrintHooks::*;
  // The table holds pointers to members, not the hooks themselves, so each click looks up the
  // current hook and one registered after the menu was built still works.
  const std::pair<QAction *, Hook> items[] = {{FormatDBF1, &ListPrintHooks::importDbf},
                                              {Pliktekstowy1, &ListPrintHooks::importText},
                                              {ExportDbfItem, &ListPrintHooks::exportDbf},
                                              {ExportTxtItem, &ListPrintHooks::exportText},
                                              {formatHTML1, &ListPrintHooks::exportHtml}};
  // Runs parallel to the table above; the order of both must be changed together.
  const char *names[] = {"FormatDBF1", "Pliktekstowy1", "ExportDbf", "ExportTxt", "formatHTML1"};
  int i = 0;
  for (const auto &entry : items) {
    QAction *item = entry.first;
    const auto hook = entry.second;
    item->setObjectName(QString::fromLatin1(names[i++]));
    connect(item, &QAction::triggered, this, [this, hook] {
      Guarded(this, [this, hook] {
        if (const auto &h = PrintHooks().*hook)
          h(*this);
      });
    });
  }
}

// Works on two levels: the group right opens or closes the whole submenus, and each hook its own
// item. Without a groupRight hook the right counts as refused.
void TLForm::UpdateImportExportItems() {
  const bool right = ListHooks().groupRight && ListHooks().groupRight(kNaEi);
  miImport->setEnabled(right);
  miEksport->setEnabled(right);
  const ListPrintHooks &h = PrintHooks();
  FormatDBF1->setEnabled(bool(h.importDbf));
  Pliktekstowy1->setEnabled(bool(h.importText));
  ExportDbfItem->setEnabled(bool(h.exportDbf));
  ExportTxtItem->setEnabled(bool(h.exportText));
  formatHTML1->setEnabled(bool(h.exportHtml));
}

// Repeats the tests of UpdateImportExportItems, because a direct call does not pass through the
// item's enabled state. A refusal is silent.
void TLForm::ExportDbf() {
  // The key reaches the export only as far as the menu item would.
  if (!PrintHooks().exportDbf || !ListHooks().groupRight || !ListHooks().groupRight(kNaEi))
    return;
  PrintHooks().exportDbf(*this);
}

void TLForm::PrnBtnClick() {
  QToolButton *button = ToolButtons[PrnBtn];
  if (!button->isEnabled())
    return;
  // The menu is filled before it is shown, so that its size and items are right when it opens.
  PrintMenuPopup();
  button->setDown(true);
  // The menu opens just under the button. A hidden button has no useful place on the screen, so a
  // fixed point of the window serves instead.
  const QPoint at = button->isVisible() ? button->mapToGlobal(QPoint(ScaleToScreen(-2), ScaleToScreen(25)))
                                        : mapToGlobal(QPoint(ScaleToScreen(10), ScaleToScreen(85)));
  // popup() returns at once, while the menu is still open; the button is therefore released on
  // aboutToHide and not here.
  PrintMenu->popup(at);
}

// Runs at each opening, so hooks registered and documents changed since the last one are taken
// into account.
void TLForm::PrintMenuPopup() {
  FillOwnDocuments();
  miListaHTML->setEnabled(bool(PrintHooks().printList));
  miZestawieniaL->setEnabled(bool(PrintHooks().showReports));
}

void TLForm::FillOwnDocuments() {
  // Clearing deletes the actions the menu owns, so no pointer to a document's item may be kept
  // from one opening to the next.
  miDokumenty->clear();
  QList<OwnDocument> documents;
  const QString code = DataKindCode(DataKind);
  if (!code.isEmpty()) {
    try {
      documents = WindowDocuments(IniFile(DocumentIniPath()).Read(), code);
    } catch (const std::exception &) {
      // A file that cannot be read offers no documents.
    }
  }
  for (const OwnDocument &d : documents) {
    QAction *item = miDokumenty->addAction(d.name);
    item->setEnabled(bool(PrintHooks().showOwnDocument));
    if (PrintHooks().fillTemplateMenu && PrintHooks().showOwnDocument) {
      // The item may hold the document's template variants; each prints the number.
      PrintHooks().fillTemplateMenu(item, d.number, [this, number = d.number] {
        Guarded(this, [this, number] { OwnDocumentPrint(number); });
      });
      // The template menu already prints through its callback; connecting the item as well would
      // give it a second way to print.
      continue;
    }
    connect(item, &QAction::triggered, this,
            [this, item] { Guarded(this, [this, item] { OwnDocumentClick(item); }); });
  }
  // An unknown data kind, an unreadable file and an empty list all end here with the submenu
  // hidden.
  miDokumenty->menuAction()->setVisible(!documents.isEmpty());
}

// Reads the file again at the click, so a document removed since the menu was filled gives no
// number and OwnDocumentClick does nothing. Unlike in FillOwnDocuments, a read error goes on to
// the caller.
std::optional<int> TLForm::OwnDocumentNumber(const QString &caption) const {
  return DocumentByCaption(IniFile(DocumentIniPath()).Read(), caption);
}

void TLForm::OwnDocumentClick(QAction *item) {
  if (const std::optional<int> number = OwnDocumentNumber(item->text()))
    OwnDocumentPrint(*number);
}

void TLForm::OwnDocumentPrint(int number) {
  if (!PrintHooks().showOwnDocument)
    return;
  try {
    PrintHooks().showOwnDocument(number, *this);
  } catch (const Abort &) {
    // Abort goes on unwrapped and keeps its type; other standard exceptions get the prefix below.
    throw;
  } catch (const std::exception &e) {
    throw Error(QStringLiteral("Błąd wydruku dokumentu.\r") + ExceptionText(e));
  }
}

void TLForm::miPrintOknoClick() {
  const QString name = table_ ? table_->OutTableName() : QString();
  if (ConfirmMsg(QStringLiteral("Zostanie wydrukowane okno ") + name +
                     QStringLiteral(" na domyślnej drukarce. Kontynuować?"),
                 MbYesNo) != IdYes)
    return;
  PrintWindowImage(*this, windowTitle());
}

void TLForm::miListaHTMLClick() {
  if (PrintHooks().printList)
    PrintHooks().printList(*this);
}

void TLForm::miZestawieniaLClick() {
  if (PrintHooks().showReports)
    PrintHooks().showReports(*this);
}

// Appends to the end of the export submenu, so the positions 0 to 2 that BuildPrintMenu reads do
// not shift.
QAction *AddMultiCashExport(TLForm &window, int mode) {
  QMenu *exports = window.miEksport->menu();
  exports->addSeparator();
  QAction *item = exports->addAction(QStringLiteral("Multicash PKO SA"));
  item->setObjectName(QStringLiteral("MulticashPKOSA1"));
  item->setEnabled(bool(PrintHooks().multiCashExport));
  // The state is worked out anew at each opening, because the hook may be registered after the
  // item is made. With the window as context, the connection ends when the window is destroyed.
  QObject::connect(exports, &QMenu::aboutToShow, &window,
                   [item] { item->setEnabled(bool(PrintHooks().multiCashExport)); });
  QObject::connect(item, &QAction::triggered, &window, [&window, mode] {
    Guarded(&window, [&window, mode] {
      if (PrintHooks().multiCashExport)
        PrintHooks().multiCashExport(window, mode);
    });
  });
  return item;
}

} // namespace dz
