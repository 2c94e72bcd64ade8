// The preview's print commands: "&Drukuj" (the shown document) and "Drukuj &wszystko" (every
// document of a run), the printer's paper ("Ustawienia drukarki", the envelope dialog's paper kept
// and put back) and the page properties dialog.
#include "documents/ui/browse_window.h"

#include "data/tdm.h"
#include "documents/pin_print.h"
#include "documents/print_jobs.h"
#include "documents/ui/page_see_dialog.h"
#include "documents/ui/preview_pager.h"
#include "documents/ui/print_dialog.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/scope_exit.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"
#include "platform/printer_open.h"
#include "platform/printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>

#include <cmath>

namespace dz {

namespace {

// Where a run to "Plik PDF" lays its pages out before the file is chosen; nothing is written there.
QString LayoutPlaceholder() {
  return QDir::temp().filePath(QStringLiteral("dz-uklad-strony.pdf"));
}

} // namespace

void TBrowseF::InstallPrinting() {
  PrintCommand = [this] { DrukujClick(); };
  PrintAllCommand = [this] { DrukujAllClick(); };
  PrinterSetupCommand = [this] { wydrClick(); };
  PdfCommand = [this] { btnPDFClick(); };
  PropertiesCommand = [this] { podgClick(); };
}

void TBrowseF::DrukujClick() {
  PrintRun(false);
}

void TBrowseF::DrukujAllClick() {
  PrintRun(true);
}

void TBrowseF::PrintRun(bool all) {
  if (printing_ || PageFile.isEmpty())
    return;
  printing_ = true;
  const QString remembered = PageFile;
  // Clears the run's marks when it ends, also on failure.
  AtScopeExit end([this, remembered] {
    StatusPanels[2]->clear();
    // The pager lays pages out in documents of its own: the viewer is reloaded only when its page
    // was changed meanwhile (a long page costs its whole parse again).
    if (PageFile != remembered) {
      PageFile = remembered;
      try {
        LoadCurrentFile();
      } catch (const std::exception &) {
      }
    }
    printing_ = false;
  });
  Hourglass busy;

  const PageSettings settings = page_.Current();
  QStringList printers = AvailablePrinters();
  int printerIndex = CurrentPrinterIndex(printers);
  PagerTexts texts;
  texts.flags = Flags;
  texts.header = HeaderText;
  texts.footerLeft = PrintFooter ? PrintFooter(0) : QString();
  if (PrintFooter && settings_ != nullptr &&
      settings_->ReadProgramBool(QStringLiteral("Wydruki HTML"), QStringLiteral("DataICzasWStopce"), false))
    texts.footerRight = PrintFooter(2);

  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<PreviewPager> pager;
  auto open = [&](int index, const QString &pdfFile) {
    pager.reset();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    OpenPrinter(*printer, printers.value(index), IsPdfPrinter(printers, index), pdfFile, DocumentName(Kind));
    printer->setFullPage(false);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer->setPageOrientation(settings.orientation != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    pager = std::make_unique<PreviewPager>(*printer, settings, texts);
  };
  open(printerIndex, LayoutPlaceholder());

  const int documents = all ? NameComboBox->count() : 1;
  if (all && InitialPages == 0)
    Pages = 0;
  auto documentFile = [&](int d) {
    return all ? SelectDocumentFile(remembered, NameComboBox->itemText(d)) : remembered;
  };
  auto pageFile = [&](int d, int page) { return SelectPageFile(documentFile(d), page); };
  int loaded = 0;
  auto counted = [&](const QString &file) {
    StatusPanels[2]->setText(QStringLiteral("Obliczanie liczby stron (%1)").arg(++loaded));
    StatusPanels[2]->repaint();
    return pager->PrintedPages(file);
  };

  int printout = 0;
  if (!all) {
    printout = pager->PrintedPages(remembered);
  } else if (Pages != 0) {
    printout = documents * Pages;
  } else {
    ProgressRun progress(1, documents, QStringLiteral("Obliczanie liczby stron"), false,
                         QStringLiteral("Obliczanie"));
    for (int d = 0; d < documents; ++d) {
      printout += pager->PrintedPages(documentFile(d));
      ProgressStep();
    }
  }

  // Set by the PDF export, mail and save-all runs: the print dialog answers at once, all printed.
  const bool silent = ProgramPdfPrinting().Marks().silentPrint;
  TStronyF dialog(settings_, this);
  dialog.DocPages = Pages;
  dialog.PrintoutPages = printout;
  dialog.DocCount = documents;
  dialog.Caption = all ? QStringLiteral("Wydruk seryjny") : QStringLiteral("Wydruk");
  dialog.ShowModalHook = ShowPrintDialog;
  dialog.RecountPrintedPages = [&](int docFrom, int docTo) {
    loaded = 0;
    int total = 0;
    if (Pages != 0) {
      for (int d = 0; d < documents; ++d)
        for (int page = docFrom; page <= docTo; ++page) {
          // A run of counted documents prints each page file as one page.
          const int printed = counted(pageFile(d, page));
          total += all ? 1 : printed;
        }
    } else if (documents < 2) {
      total = pager->PrintedPages(remembered);
    } else {
      for (int d = 0; d < documents; ++d)
        total += counted(documentFile(d));
    }
    StatusPanels[2]->clear();
    return total;
  };
  if (dialog.Execute(silent) != QDialog::Accepted)
    return;

  PrintChoice choice;
  int docFrom = 1, docTo = Pages;
  if (silent) {
    choice.from = 1;
    choice.to = dialog.PrintoutPages;
    choice.asOneJob = true;
  } else {
    choice.copies = dialog.Copies;
    choice.from = dialog.PrintFrom;
    choice.to = dialog.PrintTo;
    choice.range = dialog.Range;
    choice.asOneJob = dialog.chkAsOneDoc->isChecked();
    choice.duplexFiller = all && !dialog.CheckBox2->isHidden() && dialog.CheckBox2->isChecked();
    docFrom = dialog.DocFrom;
    docTo = dialog.DocTo;
  }
  // Text mode: each copy is the page file (every document's, for a run of documents without page
  // files) sent as printer text; nothing of the page layout runs.
  if (!silent && dialog.chkPinPrinter->isChecked() && !(all && Pages != 0)) {
    for (int copy = 0; copy < std::max(1, choice.copies); ++copy)
      for (int d = 0; d < documents; ++d) {
        PageFile = all ? documentFile(d) : SelectPageFile(remembered, 1);
        PrintInTextMode();
      }
    return;
  }
  printers = AvailablePrinters();
  const int chosen = dialog.PrinterIndex >= 0 ? dialog.PrinterIndex : printerIndex;
  const bool pdf = IsPdfPrinter(printers, chosen);
  // A PDF file holds the whole printout: the run is one job.
  if (pdf)
    choice.asOneJob = true;
  const int total = dialog.PrintoutPages;

  BeginPdfPrinting(chosen, DocumentName(Kind));
  try {
    // The layouts stay valid on the same printer; only the file is new.
    if (chosen != printerIndex)
      open(chosen, pdf ? ProgramPdfPrinting().TargetFile() : QString());
    else if (pdf)
      printer->setOutputFileName(ProgramPdfPrinting().TargetFile());
    std::vector<RunDocument> run;
    std::vector<std::vector<QString>> files;
    for (int d = 0; d < documents; ++d) {
      RunDocument doc;
      std::vector<QString> names;
      auto add = [&](const QString &file, bool firstPageOnly) {
        const int n = pager->PrintedPages(file);
        doc.push_back(RunFile{n, firstPageOnly ? 1 : n});
        names.push_back(file);
      };
      if (Pages != 0)
        for (int page = docFrom; page <= docTo; ++page)
          add(pageFile(d, page), all);
      else
        add(documentFile(d), false);
      run.push_back(std::move(doc));
      files.push_back(std::move(names));
    }
    PrinterJobSink sink(*printer, *pager, std::move(files), printers.value(chosen), pdf);
    sink.total = total;
    sink.OnStatus = [this](int running, int count) {
      StatusPanels[2]->setText(QStringLiteral("Drukowanie strony %1 z %2").arg(running).arg(count));
      StatusPanels[2]->repaint();
    };
    RunPrintJobs(run, choice, sink, total);
    sink.Finish();
  } catch (...) {
    EndPdfPrinting(chosen, false);
    throw;
  }
  EndPdfPrinting(chosen, true);
}

void TBrowseF::PrintInTextMode() {
  PinPrintContext context;
  context.settings = settings_;
  context.dm = DM;
  context.footer = PrintFooter ? PrintFooter(0) : QString();
  context.diagnostics = Vars().DiagnosticsOn;
  context.privateFolder = PreviewTempDir;
  bool printed = false;
  try {
    printed = PrintHtmlInTextMode(PageFile, ReadDocumentTitle(PageFile), HeaderText, false, context);
  } catch (const EPrint2Narrow &e) {
    ErrorMsg(e.text());
    return;
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &) {
    ErrorMsg(PinConversionErrorText());
    return;
  }
  // A refused or cut job is not a printout.
  if (!printed)
    ErrorMsg(QStringLiteral("Błąd wydruku"));
}

// ---------------------------------------------------------------- the printer's paper

void TBrowseF::wydrClick() {
  const QStringList printers = AvailablePrinters();
  const int index = CurrentPrinterIndex(printers);
  const QString name = printers.value(index);
  QPrinter printer(QPrinter::HighResolution);
  OpenPrinter(printer, name, IsPdfPrinter(printers, index), LayoutPlaceholder(), DocumentName(Kind));
  printer.setPageOrientation(page_.Current().orientation != 0 ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
  bool accepted = false;
  if (ShowPageSetup) {
    accepted = ShowPageSetup(printer);
  } else {
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Ustawienia drukarki"));
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (accepted)
    KeepPaperSize(name, printer.pageLayout().pageSize());
}

void TBrowseF::podgClick() {
  TPageSeeF dialog(*this);
  dialog.exec();
}

void TBrowseF::SavePaperSize() {
  const QString printer = CurrentPrinterName();
  // Envelopes again before the preview closed: the paper to put back is the one before the first.
  if (!savedPaperPrinter_.isEmpty()) {
    if (savedPaperPrinter_ == printer)
      return;
    RestorePaperSize();
  }
  savedPaperPrinter_ = printer;
  savedPaper_ = KeptPaperSize(savedPaperPrinter_);
}

void TBrowseF::RestorePaperSize() {
  if (savedPaperPrinter_.isEmpty())
    return;
  if (savedPaper_)
    KeepPaperSize(savedPaperPrinter_, *savedPaper_);
  else
    ForgetPaperSize(savedPaperPrinter_);
  savedPaperPrinter_.clear();
  savedPaper_.reset();
}

int TBrowseF::ShortPaperSideHeight() const {
  const QSizeF mm = PaperSizeOf(CurrentPrinterName()).size(QPageSize::Millimeter);
  return 14 * int(std::lround(std::min(mm.width(), mm.height()) / 10.0));
}

bool TBrowseF::SelectPrinter(const QString &name) {
  const QStringList printers = AvailablePrinters();
  const int index = int(printers.indexOf(name));
  if (index < 0)
    throw Error(QStringLiteral("Nie znaleziono sterownika \"") + name + QStringLiteral("\"."));
  if (CurrentPrinterIndex(printers) != index)
    SetCurrentPrinter(printers, index);
  return true;
}

} // namespace dz
