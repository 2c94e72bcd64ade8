// The page selection and job grouping of the preview's print runs, recorded by a sink: ranges,
// parity, one job or a job per page, copies and the duplex filler; and the sheet count of the print
// dialog, whose parity counts the even or odd numbers of the range itself.
#include "documents/print_jobs.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// "d.f.p#n" per page, "[" and "]" where a job starts and ends, "blank" for a filler.
class RecordingSink : public PrintJobSink {
public:
  void PrintPage(int document, int file, int page, int running, bool startJob, bool endJob) override {
    log << QStringLiteral("%1%2.%3.%4#%5%6")
               .arg(startJob ? "[" : "")
               .arg(document)
               .arg(file)
               .arg(page)
               .arg(running)
               .arg(endJob ? "]" : "");
  }
  void BlankPage() override { log << QStringLiteral("blank"); }
  QStringList log;
};

// A document of one page file laid out into n printed pages, all walked.
RunDocument Printed(int n) {
  return {RunFile{n, n}};
}

TEST(PrintJobsTest, SelectionAndGrouping) {
  struct Case {
    const char *name;
    std::vector<RunDocument> docs;
    PrintChoice choice;
    const char *expected;
  };
  const Case cases[] = {
      {"two pages as one job", {Printed(2)}, {1, 1, 2, 0, true, false}, "[0.0.0#1 0.0.1#2]"},
      {"two pages as two jobs", {Printed(2)}, {1, 1, 2, 0, false, false}, "[0.0.0#1] [0.0.1#2]"},
      {"even pages of 2-5", {Printed(6)}, {1, 2, 5, 1, true, false}, "[0.0.1#2 0.0.3#4]"},
      {"odd pages of 2-5", {Printed(6)}, {1, 2, 5, 2, true, false}, "[0.0.2#3 0.0.4#5]"},
      {"one selected page is a whole job", {Printed(3)}, {1, 2, 2, 0, true, false}, "[0.0.1#2]"},
      {"three copies, each its own job",
       {Printed(1)},
       {3, 1, 1, 0, true, false},
       "[0.0.0#1] [0.0.0#1] [0.0.0#1]"},
      {"a range past the end prints what there is", {Printed(2)}, {1, 2, 9, 0, true, false}, "[0.0.1#2]"},
      {"duplex filler after the odd first document only",
       {Printed(3), Printed(2), Printed(1)},
       {1, 1, 6, 0, true, true},
       "[0.0.0#1 0.0.1#2 0.0.2#3 blank 1.0.0#4 1.0.1#5 2.0.0#6]"},
      {"no filler without one job",
       {Printed(3), Printed(1)},
       {1, 1, 4, 0, false, true},
       "[0.0.0#1] [0.0.1#2] [0.0.2#3] [1.0.0#4]"},
      // Each page file counts as one page (its first printed page), as a run of counted documents.
      {"page files as pages",
       {{RunFile{2, 1}, RunFile{1, 1}}, {RunFile{1, 1}, RunFile{3, 1}}},
       {1, 2, 4, 0, true, false},
       "[0.1.0#2 1.0.0#3 1.1.0#4]"},
  };
  for (const Case &c : cases) {
    RecordingSink sink;
    RunPrintJobs(c.docs, c.choice, sink, 0);
    EXPECT_EQ(sink.log.join(' '), QString::fromLatin1(c.expected)) << c.name;
  }
}

TEST(PrintJobsTest, SheetsCountTheParityOfTheRangeItself) {
  struct Case {
    int from, to, range, copies, sheets;
  } const cases[] = {
      {1, 5, 1, 2, 4}, {1, 5, 2, 2, 6}, {1, 5, 0, 2, 10}, {2, 6, 1, 1, 3},
      {2, 6, 2, 1, 2}, {3, 3, 1, 1, 0}, {3, 3, 2, 4, 4},  {5, 1, 0, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CountSheets(c.from, c.to, c.range, c.copies), c.sheets)
        << c.from << "-" << c.to << " range " << c.range << " copies " << c.copies;
}

} // namespace
