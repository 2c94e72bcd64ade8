// The preview's pager: page files laid out on the printer and painted a printed page at a time,
// with the page header (firm name, "Strona n/total") and footer (the program's footer text, date
// and time at the right) the program puts on every page of a preview printout. Each page file is
// laid out once per run, with the printer as the layout's device, on the printable page less the
// page settings' margins and the header and footer bands; a table wider than that is fitted to it,
// continued on further pages when it must be (FitTablesToPage).
#pragma once

#include "documents/page_settings.h"
#include "documents/print_jobs.h"

#include <QHash>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTextDocument;

namespace dz {

struct PagerTexts {
  uint16_t flags = 0;  // 2 no header, 4 no footer
  QString header;      // left of the header
  QString footerLeft;  // the program's footer
  QString footerRight; // date and time; empty: none
};

class PreviewPager {
public:
  PreviewPager(QPrinter &printer, const PageSettings &settings, PagerTexts texts);
  ~PreviewPager();

  // The printed pages of the page file (laid out on first use).
  int PrintedPages(const QString &file);
  // Paints printed page `page` (from 0) of the file with its header and footer.
  void PaintPage(QPainter &painter, const QString &file, int page, int running, int total);
  // Where the pages' text goes, in device pixels of the printer.
  QRectF Body() const { return body_; }

private:
  // The file's documents to print one after the other (more than one: bands of a wide table).
  const std::vector<std::shared_ptr<QTextDocument>> &Layout(const QString &file);
  void PaintHeader(QPainter &painter, int running, int total) const;
  void PaintFooter(QPainter &painter) const;

  QPrinter &printer_;
  PageSettings settings_;
  PagerTexts texts_;
  double scale_ = 1; // device pixels of one pixel at 96 dpi
  QRectF inner_;     // the printable page less the margins
  QRectF body_;
  QHash<QString, std::vector<std::shared_ptr<QTextDocument>>> laidOut_;
};

// A sink that paints on the printer: a job is one painter begin/end, a page inside a job a new
// page. With mergeJobs (the PDF file entry) all jobs of the run go into the one open job, ended by
// Finish, so the file holds the whole printout.
class PrinterJobSink : public PrintJobSink {
public:
  // files[d][f]: the page file of document d, file f.
  PrinterJobSink(QPrinter &printer, PreviewPager &pager, std::vector<std::vector<QString>> files,
                 QString printerName, bool mergeJobs);
  ~PrinterJobSink() override;
  void PrintPage(int document, int file, int page, int running, bool startJob, bool endJob) override;
  void BlankPage() override;
  void Status(int running, int total) override;
  // Ends the open job (and raises the print system's refusal).
  void Finish();
  std::function<void(int running, int total)> OnStatus;
  int total = 0;

private:
  void Begin();
  void End();

  QPrinter &printer_;
  PreviewPager &pager_;
  std::vector<std::vector<QString>> files_;
  QString printerName_;
  bool merge_;
  std::unique_ptr<QPainter> painter_;
  bool pageOpen_ = false; // the open job has a page painted
};

} // namespace dz
