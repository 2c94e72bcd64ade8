/*
 * Turns a choice of page numbers, parity and copies into calls on a job sink, and checks such a
 * choice beforehand. RunPrintJobs numbers the walked pages from 1 across the run's documents and
 * starts the count again for each pass, so a number means the same page in both. CountSheets and
 * PageRangeRefusal work from the numbers alone, without the documents. Nothing is kept between
 * calls.
 */
#include "documents/print_jobs.h"

#include <algorithm>

namespace dz {

bool PassesRange(int n, int range) {
  switch (range) {
  case 1:
    return n % 2 == 0;
  case 2:
    return n % 2 != 0;
  default:
    return true;
  }
}

int RunPrintJobs(const std::vector<RunDocument> &documents, const PrintChoice &choice, PrintJobSink &sink,
                 int total) {
  auto selected = [&](int n) { return n >= choice.from && n <= choice.to && PassesRange(n, choice.range); };
  int printed = 0;
  for (int copy = 0; copy < std::max(1, choice.copies); ++copy) {
    // Running numbers start at 1, so 0 in first means that no page has been selected yet.
    int first = 0, last = 0, running = 0;
    for (const RunDocument &doc : documents)
      for (const RunFile &file : doc)
        for (int i = 0; i < file.walked; ++i)
          if (selected(++running)) {
            if (first == 0)
              first = running;
            last = running;
          }
    running = 0;
    bool jobOpen = false;
    for (int d = 0; d < int(documents.size()); ++d) {
      const RunDocument &doc = documents[size_t(d)];
      for (int f = 0; f < int(doc.size()); ++f)
        for (int i = 0; i < doc[size_t(f)].walked; ++i) {
          ++running;
          sink.Status(running, total);
          if (!selected(running))
            continue;
          // As one job with the odd pages of 1 to 5, first is 1 and last is 5: page 1 starts the
          // job, page 3 continues it and page 5 ends it.
          const bool start = !choice.asOneJob || running == first;
          const bool end = !choice.asOneJob || running == last;
          sink.PrintPage(d, f, i, running, start, end);
          jobOpen = !end;
          ++printed;
        }
      // A blank back for a document of odd printed pages, so that the next one starts on a front.
      if (choice.duplexFiller && jobOpen && running < last && !doc.empty() &&
          doc.back().printedPages % 2 != 0)
        sink.BlankPage();
    }
  }
  // Counts the pages of the copies together, without the blank fillers.
  return printed;
}

int CountSheets(int from, int to, int range, int copies) {
  if (to < from)
    return 0;
  // For 3 to 8, n is 6 and evens is 8/2 - 2/2 = 3 (4, 6, 8), which leaves 3 odd ones.
  const int n = to - from + 1;
  // The even numbers of from..to, not of 1..n: the range need not start at 1.
  const int evens = to / 2 - (from - 1) / 2;
  const int pages = range == 1 ? evens : range == 2 ? n - evens : n;
  return copies * pages;
}

QString PageRangeRefusal(int from, int to, int last, int range, bool documentPages) {
  const QString what = documentPages ? QStringLiteral("Dokument") : QStringLiteral("Wydruk");
  if (from < 1 || to > last)
    return what +
           (last == 1 ? QStringLiteral(" ma tylko jedną stronę.")
                      : QStringLiteral(" ma strony od 1 do %1.").arg(last)) +
           QStringLiteral("\r\nPopraw zakres stron.");
  if (from > to)
    return QStringLiteral("Strona początkowa (%1) jest dalsza niż końcowa (%2).\r\nPopraw zakres stron.")
        .arg(from)
        .arg(to);
  if (!documentPages && CountSheets(from, to, range, 1) == 0)
    return QStringLiteral("W zakresie stron od %1 do %2 nie ma stron %3.")
        .arg(from)
        .arg(to)
        .arg(range == 1 ? QStringLiteral("parzystych") : QStringLiteral("nieparzystych"));
  return {};
}

} // namespace dz
