// Makes the printable manual: the manual's HTML pages, in the order the contents page links them,
// laid out and painted by the print preview's own pager onto a PDF file, after a table of contents
// that gives the page of each page and section. Run by the build:
//   make_manual_pdf <folder of the pages> <PDF file>
#include "documents/page_settings.h"
#include "documents/preview_files.h"
#include "documents/ui/preview_pager.h"
#include "platform/printer_open.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

struct Section {
  QString anchor;
  QString title;
  int page = 0;
};

struct Page {
  QString name;  // file name of the HTML page
  QString title; // its first heading
  QString body;  // its body, made ready for the layout
  std::vector<Section> sections;
  QString file; // its page file
  int first = 0;
};

QString ReadUtf8(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return QString::fromUtf8(f.readAll());
}

QString PlainText(QString html) {
  html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  QTextDocument d;
  d.setHtml(html);
  return d.toPlainText().simplified();
}

// The pages the contents page links, in their order, each once.
QStringList LinkedPages(const QString &contents) {
  static const QRegularExpression link(QStringLiteral("href=\"([A-Za-z0-9_.-]+\\.html)(#[^\"]*)?\""));
  QStringList pages;
  for (auto it = link.globalMatch(contents); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (name != QLatin1String("index.html") && !pages.contains(name))
      pages << name;
  }
  return pages;
}

// The page file as the pager reads it: code page 1250 text, so every letter beyond ASCII goes as a
// character reference and nothing is lost to the code page.
void WritePageFile(const QString &path, const QString &title, const QString &body) {
  // The pages' own style sheet is for browsers; on paper keys stand out in bold, messages in italics.
  const QString html = QStringLiteral("<html><head><title>") + title +
                       QStringLiteral("</title><style>.klawisz { font-weight: bold; } "
                                      ".komunikat { font-style: italic; }</style></head><body>") +
                       body + QStringLiteral("</body></html>");
  QString ascii;
  for (const QChar c : html)
    ascii += c.unicode() < 128 ? QString(c) : QStringLiteral("&#%1;").arg(c.unicode());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ascii.toLatin1()) < 0)
    throw std::runtime_error("cannot write " + path.toStdString());
}

Page ReadPage(const QString &folder, const QString &name) {
  Page p;
  p.name = name;
  const QString html = ReadUtf8(QDir(folder).filePath(name));
  const qsizetype open = html.indexOf(QLatin1String("<body"));
  const qsizetype start = open < 0 ? -1 : html.indexOf(QLatin1Char('>'), open);
  const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
  if (start < 0 || end < start)
    throw std::runtime_error("no body in " + name.toStdString());
  p.body = html.mid(start + 1, end - start - 1);
  static const QRegularExpression h1(QStringLiteral("<h1[^>]*>(.*?)</h1>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  p.title = PlainText(h1.match(p.body).captured(1));
  // The page's own navigation line has no use on paper.
  p.body.remove(QRegularExpression(QStringLiteral("<p class=\"nawigacja\">.*?</p>"),
                                   QRegularExpression::DotMatchesEverythingOption));
  static const QRegularExpression h2(QStringLiteral("<h2 id=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  for (auto it = h2.globalMatch(p.body); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    p.sections.push_back({m.captured(1), PlainText(m.captured(2)), 0});
  }
  // The layout finds a place by an anchor's name.
  p.body.replace(QRegularExpression(QStringLiteral("<h2 id=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
                                    QRegularExpression::DotMatchesEverythingOption),
                 QStringLiteral("<h2><a name=\"\\1\">\\2</a></h2>"));
  return p;
}

// The printed page (from 0) of the page file where the anchor lies, laid out as the pager lays it.
int AnchorPage(QPrinter &printer, const dz::PageSettings &settings, const QRectF &body, const QString &file,
               const QString &anchor) {
  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&printer);
  QFont font(settings.fontName);
  font.setPointSize(settings.fontSize);
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  doc.setPageSize(body.size());
  doc.setHtml(dz::PageHtmlForLayout(dz::ReadPageFile(file)));
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(anchor))
        return int(doc.documentLayout()->blockBoundingRect(b).top() / body.height());
  return 0;
}

QString ContentsBody(const std::vector<Page> &pages, bool numbers) {
  QString rows;
  auto row = [&](const QString &title, int page, bool section) {
    rows += QStringLiteral("<tr><td>") + (section ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") : QString()) +
            (section ? title.toHtmlEscaped()
                     : QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>")) +
            QStringLiteral("</td><td align=\"right\">") +
            (numbers ? QString::number(page) : QStringLiteral("000")) + QStringLiteral("</td></tr>");
  };
  for (const Page &p : pages) {
    row(p.title, p.first, false);
    for (const Section &s : p.sections)
      row(s.title, s.page, true);
  }
  return QStringLiteral("<h1>Spis treści</h1><table width=\"100%\" cellpadding=\"2\">") + rows +
         QStringLiteral("</table>");
}

int Run(const QString &folder, const QString &pdf) {
  std::vector<Page> pages;
  for (const QString &name : LinkedPages(ReadUtf8(QDir(folder).filePath(QStringLiteral("index.html")))))
    pages.push_back(ReadPage(folder, name));
  if (pages.empty())
    throw std::runtime_error("the contents page links no page");

  QTemporaryDir work;
  if (!work.isValid())
    throw std::runtime_error("no temporary folder");
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].file = work.filePath(QStringLiteral("_pomoc%1.htm").arg(i + 1, 4, 10, QLatin1Char('0')));
    WritePageFile(pages[i].file, pages[i].title, pages[i].body);
  }
  const QString contents = work.filePath(QStringLiteral("_pomoc0000.htm"));

  QPrinter printer(QPrinter::HighResolution);
  dz::OpenPrinter(printer, {}, true, pdf, QStringLiteral("RIzuvodiz – instrukcja obsługi"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  const dz::PageSettings settings;
  const dz::PagerTexts texts{4, QStringLiteral("RIzuvodiz – instrukcja obsługi"), {}, {}};

  // The contents first with room for the numbers, then the numbers once the pages are counted.
  WritePageFile(contents, QStringLiteral("Spis treści"), ContentsBody(pages, false));
  int total = 0;
  {
    dz::PreviewPager counting(printer, settings, texts);
    int next = counting.PrintedPages(contents) + 1;
    for (Page &p : pages) {
      p.first = next;
      for (Section &s : p.sections)
        s.page = next + AnchorPage(printer, settings, counting.Body(), p.file, s.anchor);
      next += counting.PrintedPages(p.file);
    }
    total = next - 1;
  }
  WritePageFile(contents, QStringLiteral("Spis treści"), ContentsBody(pages, true));

  dz::PreviewPager pager(printer, settings, texts);
  std::vector<std::vector<QString>> files;
  files.push_back({contents});
  for (const Page &p : pages)
    files.push_back({p.file});
  dz::PrinterJobSink sink(printer, pager, files, QStringLiteral("Plik PDF"), true);
  sink.total = total;
  int running = 0;
  for (size_t d = 0; d < files.size(); ++d) {
    const int count = pager.PrintedPages(files[d][0]);
    for (int page = 0; page < count; ++page) {
      ++running;
      sink.PrintPage(int(d), 0, page, running, running == 1, false);
    }
  }
  sink.Finish();
  if (running != total)
    throw std::runtime_error("the pages counted twice differ");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "make_manual_pdf <folder of the pages> <PDF file>\n");
    return 2;
  }
  try {
    return Run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "make_manual_pdf: %s\n", e.what());
    QFile::remove(QString::fromLocal8Bit(argv[2]));
    return 1;
  }
}
