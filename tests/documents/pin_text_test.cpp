// Dot-matrix text of the printouts' pages: the printer bytes of a template page, a list page and a
// label page in the three code pages (reviewed files), the failure texts and the bounds, and the
// layout rules that earlier versions got wrong or that a page of the system depends on.
#include "documents/pin_text.h"

#include "foundation/codepage.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace dz;

QByteArray ReadFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The common starting point. The settings keep their defaults, which several tests count on: a
// line of 150 characters and code page 852.
PinTextJob Job(const QByteArray &html) {
  PinTextJob job;
  job.html = html;
  job.codes = DefaultPinCodes();
  job.header = QStringLiteral("FIRMA TESTOWA");
  job.documentName = QStringLiteral("WEZWANIE");
  job.footer = QStringLiteral("Wydrukowano programem");
  return job;
}

// The printout's text without codes: the printable bytes between line ends.
QList<QByteArray> TextLines(const QByteArray &bytes) {
  QByteArray plain;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // Read as unsigned, so the Polish letters, which lie above 127, count as printable rather than
    // as negative values below the space.
    const uchar c = uchar(bytes[i]);
    if (c == 27 && i + 1 < bytes.size()) {
      // ESC with its letter and, for these, the one argument byte.
      const char k = bytes[i + 1];
      // The loop adds one more step. For ESC 3 n, i moves by 2 here and by 1 there, passing all
      // three bytes; ESC P passes two. The argument must be skipped, or a spacing of 0x24 would
      // show up as "$" in the text.
      i += (k == '3' || k == 'W' || k == 'S') ? 2 : 1;
    } else if (c == '\n' || c >= ' ') {
      plain.append(char(c));
    }
  }
  // Carriage returns, form feeds and other control bytes were dropped above. Empty lines are kept,
  // so the indexes match the printed lines.
  return plain.split('\n');
}

QByteArray Body(const QByteArray &body) {
  return "<HTML><BODY>" + body + "</BODY></HTML>";
}

struct GoldenPage {
  const char *name;
  const char *input;
  bool showDocumentName;
};

// Each parameter pairs a page with a code page, so three pages and three code pages make nine
// tests.
class PinTextGolden : public ::testing::TestWithParam<std::tuple<GoldenPage, int>> {};

TEST_P(PinTextGolden, PageMatchesItsReviewedPrinterBytes) {
  const auto &[page, codePage] = GetParam();
  const QByteArray html = ReadFile(QStringLiteral(DZ_TESTS_DIR "/") + QString::fromLatin1(page.input));
  // A page that could not be read also comes back empty; stopping here keeps an empty printout
  // from being written as a reviewed file.
  ASSERT_FALSE(html.isEmpty()) << page.input;
  PinTextJob job = Job(html);
  job.settings.codePage = codePage;
  job.showDocumentName = page.showDocumentName;
  const QByteArray bytes = RenderPinText(job);
  // EPSON's initialisation and its normal line spacing come first.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x1bP\x0f\x1b"
                                          "3"
                                          "\x24")))
      << bytes.left(8).toHex().constData();
  // The printout ends with a form feed, which pushes out the last page.
  EXPECT_TRUE(bytes.endsWith('\x0c'));
  const QString golden =
      QStringLiteral(DZ_GOLDEN_DIR "/pin_%1_cp%2.prn").arg(QLatin1String(page.name)).arg(codePage);
  // With no reviewed file the output is written in its place and the test fails, so new bytes
  // cannot pass unseen. The next run compares against it. To accept a changed layout, delete the
  // file, run the test and read the result.
  if (!QFile::exists(golden)) {
    QFile out(golden);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    FAIL() << "written for review: " << golden.toStdString();
  }
  EXPECT_EQ(bytes, ReadFile(golden)) << golden.toStdString();
}

const GoldenPage kPages[] = {{"template", "documents/golden/pin_template.htm", true},
                             {"list", "reports/golden/list_frames.htm", false},
                             {"labels", "documents/golden/labels_three.htm", false}};

INSTANTIATE_TEST_SUITE_P(Pages, PinTextGolden,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(0, 1, 2)),
                         [](const auto &param) {
                           // Names each test after its page and code page, for example
                           // template_cp0.
                           return std::string(std::get<0>(param.param).name) + "_cp" +
                                  std::to_string(std::get<1>(param.param));
                         });

TEST(PinText, EachCodePageHasTheEighteenPolishLettersOfItsTable) {
  const QByteArray page = Body(ToCp1250(QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż<BR>")));
  // The index is the code page's number. The letter Ą comes first in each row: a4 in code page 0,
  // 8f in 1 and a plain A in 2, where the accents are dropped.
  const QByteArray expected[] = {
      QByteArray::fromHex("a48fa89de3e0978dbda586a988e4a298abbe"), // 852
      QByteArray::fromHex("8f95909c a5a3 98a0a1 868d91 92a4a2 9ea6a7").replace(' ', ""),
      QByteArray("ACELNOSZZacelnoszz")};
  for (int cp = 0; cp < 3; ++cp) {
    PinTextJob job = Job(page);
    job.settings.codePage = cp;
    EXPECT_TRUE(RenderPinText(job).contains(expected[cp])) << "code page " << cp;
  }
}

TEST(PinText, FailuresSayWhatWentWrong) {
  // A line the page's width cannot hold.
  PinTextJob wide = Job(Body("<TABLE><TR><TD>" + QByteArray(200, 'x') + "</TD></TR></TABLE>"));
  try {
    RenderPinText(wide);
    FAIL();
  } catch (const EPrint2Narrow &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Za szeroki wydruk. Maksymalna szerokość wydruku wynosi 150 znaków."));
  }
  // Pages and settings beyond what the renderer holds: the general conversion error.
  struct Case {
    const char *why;
    QByteArray body;
    int width;
  };
  // Each row passes one bound: a height of 300 does not fit a byte, whose largest value is 255,
  // two spans of 900 ask for 1800 columns, and the widths of 5000 and 0 lie outside the accepted
  // range.
  const Case cases[] = {
      {"row height over one byte", "<TABLE><TR><TD HEIGHT=300>a</TD></TR></TABLE>", 150},
      {"too many columns", "<TABLE><TR><TD COLSPAN=900>a</TD><TD COLSPAN=900>b</TD></TR></TABLE>", 150},
      {"a line wider than any printer", "a<BR>", 5000},
      {"no width", "a<BR>", 0},
  };
  for (const Case &c : cases) {
    PinTextJob job = Job(Body(c.body));
    job.settings.width = c.width;
    // EPrint2Narrow is caught ahead of the general Error, so a case reported as merely too wide
    // fails instead of having its text compared.
    try {
      RenderPinText(job);
      ADD_FAILURE() << c.why;
    } catch (const EPrint2Narrow &) {
      ADD_FAILURE() << c.why;
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), QStringLiteral("Błąd konwersji wydruku do trybu znakowego.")) << c.why;
    }
  }
}

TEST(PinText, DriverCodesAreReadAsBytes) {
  struct Case {
    const char *field;
    QByteArray bytes;
  };
  // A part that is not a number discards what was read before it: "27,x,80" leaves only 80, the
  // letter P, and "27,x" leaves nothing. "0" is a real zero byte, so its length is given
  // explicitly.
  const Case cases[] = {
      {"27,80", "\x1bP"}, {"", ""}, {"27,x,80", "P"}, {"27,x", ""}, {"0", QByteArray(1, '\0')}};
  for (const Case &c : cases)
    EXPECT_EQ(ReadPinCode(QString::fromLatin1(c.field)), c.bytes) << c.field;
}

TEST(PinText, BodyTextRules) {
  const QByteArray bytes =
      RenderPinText(Job("<HTML><HEAD><TITLE>zzz</TITLE></HEAD>" +
                        QByteArray("<BODY>abc<BR><BR>a > b<BR>c < d<BR>&#322;&#8364;&#9731;<BR>x <y")));
  const QList<QByteArray> lines = TextLines(bytes);
  // The header and its rule, then the body.
  ASSERT_GE(lines.size(), 8);
  // The company stands at the left end of the header line and the page number at the right end.
  EXPECT_TRUE(lines[0].startsWith("FIRMA TESTOWA"));
  EXPECT_TRUE(lines[0].endsWith("Strona 1/1"));
  EXPECT_EQ(lines[1], QByteArray(150, '-'));
  EXPECT_EQ(lines[2], "abc");
  // The second of two <BR> tags prints an empty line rather than being folded into the first.
  EXPECT_EQ(lines[3], "");
  // A ">" outside a tag and a "<" followed by a space are plain text. In "<y" at the end of the
  // page the sign is followed by a letter, as a tag would be.
  EXPECT_EQ(lines[4], "a > b");
  EXPECT_EQ(lines[5], "c < d");
  // ł in code page 852; the euro sign's byte of 1250 passes; a character 1250 has not is "?".
  EXPECT_EQ(lines[6], QByteArray("\x88\x80?"));
  // Text before the body and after the last line-printing tag is not printed.
  EXPECT_FALSE(bytes.contains("zzz"));
  EXPECT_FALSE(bytes.contains("x <y"));
  EXPECT_FALSE(bytes.contains("x "));
}

TEST(PinText, APageWithoutBodyPrintsHeaderFillAndFooter) {
  PinTextJob job = Job("<HTML>tekst<BR>dalej</HTML>");
  // A short page keeps the number of fill lines small enough to count.
  job.settings.height = 10;
  const QByteArray bytes = RenderPinText(job);
  EXPECT_FALSE(bytes.contains("tekst"));
  // The <BR> still counts a line: 10 - 1 + 1 line ends fill the page, plus the header's two and the
  // footer's one.
  EXPECT_EQ(bytes.count("\r\n"), 1 + 10 + 2 + 1);
}

TEST(PinText, ACellSpanningEveryColumnReachesTheLastOne) {
  const QByteArray bytes =
      RenderPinText(Job(Body("<TABLE><TR><TD WIDTH=250>a</TD><TD WIDTH=250>b</TD><TD WIDTH=250>c</TD></TR>"
                             "<TR><TD COLSPAN=3 ALIGN=RIGHT>suma</TD></TR></TABLE>")));
  const QList<QByteArray> lines = TextLines(bytes);
  bool found = false;
  for (const QByteArray &l : lines)
    if (l.contains("suma")) {
      found = true;
      // The three columns of 250 together fill the 150 characters. Text aligned right over all
      // three must end at the last character; a span that stopped one column short would end
      // earlier.
      EXPECT_EQ(l.size(), 150);
      EXPECT_TRUE(l.endsWith("suma")) << l.constData();
    }
  // Without this flag the test would pass when no line contained the text at all.
  EXPECT_TRUE(found);
}

TEST(PinText, ASpacerRowPrintsAtItsOwnSpacingAndCountsNoLine) {
  const QByteArray rows = "<TR><TD WIDTH=50>a</TD><TD WIDTH=50>b</TD></TR>";
  const QByteArray spacer = "<TR><TD COLSPAN=2 HEIGHT=1> </TD></TR>";
  PinTextJob without = Job(Body("<TABLE>" + rows + rows + "</TABLE>"));
  PinTextJob with = Job(Body("<TABLE>" + rows + spacer + rows + "</TABLE>"));
  // Both jobs get the same setting, so the spacer row is the only difference between the two
  // printouts.
  for (PinTextJob *j : {&without, &with})
    j->settings.noSeparatorLines = false;
  const QByteArray a = RenderPinText(without), b = RenderPinText(with);
  // The spacer adds its own line end but takes no line from the page's fill.
  EXPECT_EQ(b.count("\r\n"), a.count("\r\n") + 1);
  // Looks for two spacing commands in a row: ESC 3 with 10, then ESC 3 with 1, the spacer's
  // HEIGHT. The literals are split because "\x1b3" would be read as one long hex number.
  EXPECT_TRUE(b.contains(QByteArray("\x1b"
                                    "3\x0a") +
                         QByteArray("\x1b"
                                    "3\x01",
                                    3)));
}

TEST(PinText, DefaultHorizontalLinesAreUnderTheFirstTwoAndLastThreeRows) {
  QByteArray table = "<STYLE>.k{border-bottom: 1px}</STYLE><TABLE>";
  for (int r = 0; r < 8; ++r)
    table += "<TR><TD WIDTH=50 class=\"k\">r" + QByteArray::number(r) + "</TD></TR>";
  const QList<QByteArray> lines = TextLines(RenderPinText(Job(Body(table + "</TABLE>"))));
  // Collects the rows that have a rule directly beneath them, found by at least ten dashes at the
  // start of the next line. The last line has no next one, so the loop stops before it.
  QList<QByteArray> rowsWithLine;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].startsWith('r') && lines[i + 1].startsWith("----------"))
      rowsWithLine << lines[i].trimmed();
  // All eight rows ask for a bottom border, but r2, r3 and r4 print without one under the default
  // settings.
  EXPECT_EQ(rowsWithLine, (QList<QByteArray>{"r0", "r1", "r5", "r6", "r7"}));
}

TEST(PinText, ColumnsWithoutWidthsAreFittedToTheirText) {
  const QList<QByteArray> lines =
      TextLines(RenderPinText(Job(Body("<TABLE><TR><TD>abc</TD><TD>de</TD><TD>f</TD></TR></TABLE>"))));
  bool found = false;
  for (const QByteArray &l : lines)
    if (l.startsWith("abc")) {
      found = true;
      // Each column is as wide as its text, with one blank between neighbours: 3 + 1 + 2 + 1 + 1 =
      // 8 characters. Only these are compared, as the line may go on with blanks.
      EXPECT_EQ(l.left(8), "abc de f");
    }
  EXPECT_TRUE(found);
}

TEST(PinText, PageBreaksRepeatTheHeaderWithTheTotal) {
  QByteArray table = "<TABLE>";
  for (int r = 0; r < 30; ++r)
    table += "<TR><TD WIDTH=50>w" + QByteArray::number(r) + "</TD></TR>";
  PinTextJob job = Job(Body(table + "</TABLE>"));
  job.settings.continuous = false;
  // Thirty one-line rows do not fit two pages of 12 lines, which hold 24, so a third is needed.
  job.settings.height = 12;
  job.showDocumentName = true;
  const QByteArray bytes = RenderPinText(job);
  // The total already stands on the first page, so the number of pages has to be known before that
  // header is written.
  EXPECT_TRUE(bytes.contains("WEZWANIE strona 1/3"));
  EXPECT_TRUE(bytes.contains("WEZWANIE strona 3/3"));
  EXPECT_FALSE(bytes.contains("strona 4/"));
  // One form feed for each page, the last one included.
  EXPECT_EQ(bytes.count('\x0c'), 3);
}

} // namespace
