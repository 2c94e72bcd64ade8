// The page selection and job grouping of a print run from the preview, apart from the painting:
// the run walks its documents, page files and printed pages twice per copy (first to find the first
// and last page the ranges and the parity let through, then to print them) and tells a job sink
// which page to print and where a job starts and ends. The preview's pager is one sink, a recorder
// in tests another.
#pragma once

#include <QString>

#include <vector>

namespace dz {

// Where the run's pages go.
class PrintJobSink {
public:
  virtual ~PrintJobSink() = default;
  // Printed page `page` (from 0) of page file `file` (from 0) of document `document` (from 0), with
  // its running number; startJob: the page begins a job, endJob: it ends it.
  virtual void PrintPage(int document, int file, int page, int running, bool startJob, bool endJob) = 0;
  // A blank page inside the running job (the duplex filler).
  virtual void BlankPage() = 0;
  // The progress of the second pass: "Drukowanie strony n z total".
  virtual void Status(int /*running*/, int /*total*/) {}
};

// One page file of the run: how many printed pages it lays out into, and how many of them the run
// walks (all of them, or only the first when each page file counts as one page).
struct RunFile {
  int printedPages = 0;
  int walked = 0;
};
using RunDocument = std::vector<RunFile>;

struct PrintChoice {
  int copies = 1;
  int from = 1, to = 1; // running numbers of the printed pages
  int range = 0;        // 0 every page, 1 even, 2 odd
  bool asOneJob = false;
  bool duplexFiller = false; // a blank page after a document of odd printed pages
};

// Whether running number n passes the parity of the range.
bool PassesRange(int n, int range);

// The whole run: every copy repeats both passes. Returns the pages printed.
int RunPrintJobs(const std::vector<RunDocument> &documents, const PrintChoice &choice, PrintJobSink &sink,
                 int total);

// "Ilość kartek": the pages from..to that the parity lets through, times the copies.
int CountSheets(int from, int to, int range, int copies);

// Why the print dialog refuses a range from..to of pages 1..last (document pages: page files,
// else printed pages, whose parity `range` must leave one page); empty when it prints something.
QString PageRangeRefusal(int from, int to, int last, int range, bool documentPages);

} // namespace dz
