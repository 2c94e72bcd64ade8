// A list printout of 100,000 rows (the shape the list windows write: a style sheet of border
// classes, seven columns with widths, aligned and bordered cells, a spacer row and a sums row)
// rendered to dot-matrix printer text, both passes, with the default settings and EPSON.
#include "documents/pin_text.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dz;

// Assembles the list page as one byte string, which the benchmark below renders repeatedly as the
// same job. Only the row number changes between body rows, so the page's size and layout follow
// from `rows` alone; with zero rows the header, spacer and sums rows remain.
QByteArray ListPage(int rows) {
  QByteArray page =
      "<HTML>\r\n<HEAD>\r\n  <STYLE type=\"text/css\">\r\n  .stylALL{\r\n    border-top : #000000 solid "
      "1px;\r\n"
      "    border-left : #000000 solid 1px;\r\n    border-right : #000000 solid 1px;\r\n"
      "    border-bottom : #000000 solid 1px;\r\n  }\r\n  .stylTRB{\r\n    border-top : #000000 solid "
      "1px;\r\n"
      "    border-right : #000000 solid 1px;\r\n    border-bottom : #000000 solid 1px;\r\n  }\r\n"
      "  .stylLBR{\r\n    border-left : #000000 solid 1px;\r\n    border-bottom : #000000 solid 1px;\r\n"
      "    border-right : #000000 solid 1px;\r\n  }\r\n  .stylBR{\r\n    border-right : #000000 solid "
      "1px;\r\n"
      "    border-bottom : #000000 solid 1px;\r\n  }\r\n  </STYLE>\r\n</HEAD>\r\n<BODY>\r\nPrzelewy<BR>\r\n"
      "<TABLE ALIGN=CENTER frame=\"void\" cellspacing=0 cellpadding=2>\r\n<TR bgcolor=#C0C0C0 >\r\n"
      "<TD WIDTH=30 class=\"stylALL\">Lp.</TD>\r\n<TD WIDTH=200 class=\"stylTRB\">Odbiorca</TD>\r\n"
      "<TD WIDTH=90 class=\"stylTRB\">Kwota</TD>\r\n<TD WIDTH=80 class=\"stylTRB\">Data</TD>\r\n"
      "<TD WIDTH=40 class=\"stylTRB\">Pilny</TD>\r\n<TD WIDTH=150 class=\"stylTRB\">Tytuł</TD>\r\n"
      "<TD WIDTH=60 class=\"stylTRB\">Kurs</TD>\r\n</TR>\r\n";
  // A body row with a six-digit number takes about 390 bytes, so 420 per row lets the loop append
  // without moving the page. The cast comes first because an int product would overflow above some
  // 5.1 million rows.
  page.reserve(page.size() + qsizetype(rows) * 420);
  for (int r = 1; r <= rows; ++r) {
    const QByteArray n = QByteArray::number(r);
    // The literals break after \xea and \xa0 because a hex escape takes in every hex digit that
    // follows: unbroken, the "b" of "biorstwo" or the digits "234" would become part of the
    // escape.
    page += "<TR>\r\n<TD class=\"stylLBR\" ALIGN=RIGHT>" + n +
            "</TD>\r\n<TD class=\"stylBR\" ALIGN=LEFT>Przedsi\xea"
            "biorstwo Handlowe " +
            n +
            " Sp. z o.o.</TD>\r\n<TD class=\"stylBR\" ALIGN=RIGHT>1\xa0"
            "234,50</TD>\r\n"
            "<TD class=\"stylBR\" ALIGN=CENTER><nobr>05-02-2011</nobr></TD>\r\n"
            "<TD class=\"stylBR\" ALIGN=CENTER>X</TD>\r\n<TD class=\"stylBR\" ALIGN=LEFT>za faktur\xea<BR>" +
            n + "/2011</TD>\r\n<TD class=\"stylBR\" ALIGN=RIGHT>1.25</TD>\r\n</TR>\r\n";
  }
  // The spacer spans all seven columns and must follow their number. The sum is fixed text in the
  // third column, not added up from the rows.
  page += "<TR><TD COLSPAN=7 HEIGHT=1> </TD></TR>\r\n<TR><TD></TD><TD></TD><TD class=\"stylTRB\" "
          "ALIGN=RIGHT>123\xa0"
          "456\xa0"
          "789,00</TD><TD></TD><TD></TD><TD></TD><TD></TD></TR>\r\n"
          "</TABLE>\r\n<BR>\r\n</BODY>\r\n</HTML>\r\n";
  return page;
}

// The page is built before the loop, so only the rendering is timed.
void BM_ListPageOf100000Rows(benchmark::State &state) {
  PinTextJob job;
  job.html = ListPage(int(state.range(0)));
  job.codes = DefaultPinCodes();
  job.header = QStringLiteral("FIRMA");
  job.footer = QStringLiteral("Stopka");
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray out = RenderPinText(job);
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  state.counters["page_MB"] = double(job.html.size()) / 1e6;
  state.counters["printer_MB"] = double(bytes) / 1e6;
}
// The argument reaches ListPage through state.range(0); the count in the benchmark's name does not
// set it.
BENCHMARK(BM_ListPageOf100000Rows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
