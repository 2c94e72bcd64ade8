/*
 * Lays out HTML page files for a printer, paints them one printed page at a time and groups the
 * pages into print jobs. The pager's constructor fixes the body rectangle; Layout breaks a file
 * into pages of that size, and PaintPage shows one slice of the result with the header and footer
 * around it. PrinterJobSink owns the painter and starts, continues or ends a job around those
 * calls. Both classes must be given the same printer, with its resolution and page layout left
 * unchanged after construction.
 */
#include "documents/ui/preview_pager.h"

#include "documents/page_fit.h"
#include "documents/preview_files.h"
#include "platform/error.h"
#include "platform/printer_open.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

namespace dz {

namespace {

// The header and footer font, as every Windows font of the program's printouts maps here.
QFont BandFont(int points, QPaintDevice *device, bool bold = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(points);
  f.setBold(bold);
  // Binding the font to the device makes its point size follow that device's resolution instead of
  // the screen's.
  return QFont(f, device);
}

} // namespace

PreviewPager::PreviewPager(QPrinter &printer, const PageSettings &settings, PagerTexts texts)
    : printer_(printer), settings_(settings), texts_(std::move(texts)) {
  const double res = printer.resolution();
  scale_ = res / 96.0;
  // Only the size is taken, since a painter on QPrinter has its origin at the corner of this
  // rectangle.
  const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  // Millimetres to device pixels: 10 mm at 600 dpi is 10 * 600 / 25.4, about 236.
  auto mm = [res](int v) { return v * res / 25.4; };
  inner_ = page.adjusted(mm(settings.left), mm(settings.top), -mm(settings.right), -mm(settings.bottom));
  body_ = inner_;
  // PaintHeader's band is 18 units high, so 4 of the 22 stay free above the text. At 600 dpi
  // scale_ is 6.25 and the body starts 137.5 pixels lower.
  if ((texts_.flags & 2) == 0)
    body_.setTop(body_.top() + 22 * scale_);
  // PaintFooter draws its line one unit above the footer text, so 4 of the 5 units separate it
  // from the body.
  if ((texts_.flags & 4) == 0) {
    const QFontMetricsF fm(BandFont(6, &printer_));
    body_.setBottom(body_.bottom() - fm.height() - 5 * scale_);
  }
  // Margins that exceed the page give a negative size, which this test catches as well.
  if (body_.width() < 10 || body_.height() < 10)
    throw Error(QStringLiteral("Marginesy strony są większe niż papier drukarki."));
}

PreviewPager::~PreviewPager() = default;

// Results are kept by file name, so a file changed later is not read again. The reference points
// into laidOut_ and must not be held across a call for another file, which may move the entries.
const std::vector<std::shared_ptr<QTextDocument>> &PreviewPager::Layout(const QString &file) {
  if (auto it = laidOut_.constFind(file); it != laidOut_.constEnd())
    return *it;
  if (!QFileInfo::exists(file))
    throw Error(QStringLiteral("Brak strony o takim numerze"));
  auto doc = std::make_shared<QTextDocument>();
  // Measured on the printer: the screen's metrics would break the pages elsewhere.
  doc->documentLayout()->setPaintDevice(&printer_);
  QFont font(settings_.fontName);
  // QFont does not accept a point size of zero or less.
  font.setPointSize(std::max(1, settings_.fontSize));
  doc->setDefaultFont(font);
  // Qt's default document margin would shift the text and narrow it against body_.
  doc->setDocumentMargin(0);
  doc->setPageSize(body_.size());
  // The trailing slash makes the folder itself the base; without it relative names would resolve
  // against the parent folder.
  doc->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + QLatin1Char('/')));
  doc->setHtml(PageHtmlForLayout(ReadPageFile(file)));
  return *laidOut_.insert(file, FitTablesToPage(std::move(doc)));
}

// An empty document still counts as one page. PaintPage uses the same minimum, so both number the
// pages alike.
int PreviewPager::PrintedPages(const QString &file) {
  int pages = 0;
  for (const std::shared_ptr<QTextDocument> &doc : Layout(file))
    pages += std::max(1, doc->pageCount());
  return pages;
}

void PreviewPager::PaintPage(QPainter &painter, const QString &file, int page, int running, int total) {
  const std::vector<std::shared_ptr<QTextDocument>> &docs = Layout(file);
  size_t d = 0;
  // Finds the document that holds the page. With documents of 2 and 3 pages, page 3 becomes page 1
  // of the second one.
  while (d + 1 < docs.size() && page >= std::max(1, docs[d]->pageCount()))
    page -= std::max(1, docs[d++]->pageCount());
  QTextDocument &doc = *docs[d];
  const QSizeF size = body_.size();
  painter.save();
  // The document is one tall strip, so it is moved up until the wanted slice lies on the body: for
  // page 1 and a height of 1000, the part from 1000 to 2000.
  painter.translate(body_.left(), body_.top() - page * size.height());
  const QRectF clip(0, page * size.height(), size.width(), size.height());
  painter.setClipRect(clip);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = clip;
  // The default palette comes from the application, where a dark theme would give light text on
  // paper.
  context.palette.setColor(QPalette::Text, Qt::black);
  doc.documentLayout()->draw(&painter, context);
  // Drops the shift and the clip, which would otherwise cut off the header and footer outside the
  // body.
  painter.restore();
  if ((texts_.flags & 2) == 0)
    PaintHeader(painter, running, total);
  if ((texts_.flags & 4) == 0)
    PaintFooter(painter);
}

void PreviewPager::PaintHeader(QPainter &painter, int running, int total) const {
  painter.save();
  painter.setPen(QPen(Qt::black, scale_));
  painter.setBrush(Qt::NoBrush);
  const QRectF band(inner_.left(), inner_.top(), inner_.width(), 18 * scale_);
  painter.drawRect(band);
  const QFont regular = BandFont(8, painter.device());
  const QFont bold = BandFont(8, painter.device(), true);
  const double top = band.top() + 2 * scale_;
  const double height = band.height() - 2 * scale_;
  painter.setFont(regular);
  painter.drawText(QRectF(band.left() + 7 * scale_, top, band.width() / 2, height),
                   Qt::AlignLeft | Qt::AlignTop, texts_.header);
  // From the right: "/total", the running number in bold, "Strona ".
  double right = band.right() - 7 * scale_;
  const std::pair<QString, const QFont *> pieces[] = {{QStringLiteral("/%1").arg(total), &regular},
                                                      {QString::number(running), &bold},
                                                      {QStringLiteral("Strona "), &regular}};
  // Each piece ends where the previous one began: if the right edge is 1000 and "/12" is 60 wide,
  // it starts at 940 and the running number ends there.
  for (const auto &[text, font] : pieces) {
    const double width = QFontMetricsF(*font, painter.device()).horizontalAdvance(text);
    painter.setFont(*font);
    painter.drawText(QRectF(right - width, top, width, height), Qt::AlignLeft | Qt::AlignTop, text);
    right -= width;
  }
  painter.restore();
}

void PreviewPager::PaintFooter(QPainter &painter) const {
  painter.save();
  const QFont font = BandFont(6, painter.device());
  painter.setFont(font);
  painter.setPen(QPen(Qt::black, scale_));
  const double height = QFontMetricsF(font, painter.device()).height();
  const double y = inner_.bottom() - height - scale_;
  painter.drawLine(QPointF(inner_.left(), y), QPointF(inner_.right(), y));
  const QRectF line(inner_.left(), inner_.bottom() - height, inner_.width(), height);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, texts_.footerLeft);
  if (!texts_.footerRight.isEmpty())
    painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, texts_.footerRight);
  painter.restore();
}

// ---------------------------------------------------------------- the printer as a job sink

PrinterJobSink::PrinterJobSink(QPrinter &printer, PreviewPager &pager,
                               std::vector<std::vector<QString>> files, QString printerName, bool mergeJobs)
    : printer_(printer), pager_(pager), files_(std::move(files)), printerName_(std::move(printerName)),
      merge_(mergeJobs) {}

PrinterJobSink::~PrinterJobSink() {
  // A run that failed half-way still closes its job.
  if (painter_ && painter_->isActive())
    painter_->end();
}

// A painter still active here means that jobs are merged or the last one was not ended, so the new
// job becomes a new page. A fresh job needs no newPage, as begin already opens its first page.
void PrinterJobSink::Begin() {
  if (painter_ && painter_->isActive()) {
    printer_.newPage();
    return;
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_))
    throw Error(QStringLiteral("Drukarka nie przyjęła wydruku: ") + printerName_);
  pageOpen_ = false;
}

// Merged jobs stay open here, and Finish ends them.
void PrinterJobSink::End() {
  if (merge_ || !painter_ || !painter_->isActive())
    return;
  painter_->end();
  CheckPrinterAccepted(printer_, printerName_);
}

// Opens a job even without startJob if none is active. The header's page count comes from the
// public total, which the caller has to set beforehand.
void PrinterJobSink::PrintPage(int document, int file, int page, int running, bool startJob, bool endJob) {
  if (startJob || !painter_ || !painter_->isActive())
    Begin();
  else
    printer_.newPage();
  pager_.PaintPage(*painter_, files_.at(size_t(document)).at(size_t(file)), page, running, total);
  pageOpen_ = true;
  if (endJob)
    End();
}

// Nothing is painted on the new page, and the next PrintPage in the job moves on to another, so
// this one comes out empty.
void PrinterJobSink::BlankPage() {
  if (painter_ && painter_->isActive())
    printer_.newPage();
}

void PrinterJobSink::Status(int running, int count) {
  if (OnStatus)
    OnStatus(running, count);
}

// Must be called after a merged run, since the destructor ends the job without checking whether
// the printer accepted it.
void PrinterJobSink::Finish() {
  if (painter_ && painter_->isActive()) {
    painter_->end();
    CheckPrinterAccepted(printer_, printerName_);
  }
}

} // namespace dz
