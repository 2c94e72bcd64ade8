// Full print of 1,000 transfers of the three kinds (ordinary, tax, ZUS) to a PDF file through the
// whole engine: the range "Wszys&tkie" over the register, each row's snapshot, the generated form
// pictures read from the database's IMAGES, the display list, and the renderer writing the file.
// Beside it a bare plain-Qt program drawing the same pictures and texts on the same pages into a PDF
// file. Aim: under 5 s, and within 1.5 times the bare by CPU time.
#include "paired_timing.h"
#include "platform/wmf_player.h"
#include "printing/form_pictures.h"
#include "printing/full_print_run.h"
#include "printing/page_render.h"
#include "printing/page_text.h"
#include "printing/print_config.h"
#include "printing/print_range.h"
#include "przdm_firm.h"

#include "foundation/dates.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <map>

using namespace dz;
using namespace dz::bench;

namespace {

// A register of 1,000 orders as the full print of all of them finds it: the form pictures on disk,
// every month in view, the base configuration and every row asked for, to `outcome`.
struct FullPrintRun {
  explicit FullPrintRun(int outcome) : cfg(r.env.settings), answers(r.env.settings) {
    WriteFormPictures(r.env.root.filePath(QStringLiteral("IMAGES")));
    Vars().mainCurMonth = PeriodEverything;
    r.przdm->ApplyPeriodRange();
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    answers.Outcome = outcome;
    answers.RangeKind = RangeAll;
  }
  Register r{1000};
  TPrintPrzelCfg cfg;
  TPrnRangeModel answers;
};

void BM_FullPrintToPdf(benchmark::State &state) {
  FullPrintRun run(OutcomePrint);
  Register &r = run.r;
  TPrintPrzelCfg &cfg = run.cfg;
  TPrnRangeModel &answers = run.answers;
  const QString pdf = r.env.root.filePath(QStringLiteral("przelewy.pdf"));
  int pages = 0;
  OverprintTargets targets{r.przdm->NPrzelewT, *r.dm,
                           [&](const PageDocument &doc, int, int) {
                             pages = int(doc.pages.size());
                             WritePdfFile(doc, pdf);
                           },
                           [](const PageDocument &, int) {}};
  for (auto _ : state)
    RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, targets);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FullPrintToPdf)->Unit(benchmark::kSecond)->Iterations(1);

// The composed pages as a plain Qt program holds them: each text with its font, box and flags, each
// line and box, and each form picture as an image of its own (drawn once, as a program would load
// it from a file).
class BarePages {
public:
  explicit BarePages(const PageDocument &doc) : doc_(doc) {}

  void Write(const QString &path) {
    constexpr double kDpi = 1200, kPictureDpi = 600;
    const double px = kDpi / kMmPerInch;
    auto r = [&](const QRectF &mm) { return QRectF(mm.topLeft() * px, mm.size() * px); };
    std::map<const PagePicture *, QImage> images;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    writer.setResolution(int(kDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    bool first = true;
    for (const Page &page : doc_.pages) {
      if (!first)
        writer.newPage();
      first = false;
      for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextItem>(&item)) {
          painter.setFont(PageQFont(t->style.font));
          painter.setPen(t->style.color);
          painter.drawText(r(t->box), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t->text);
        } else if (const auto *l = std::get_if<LineItem>(&item)) {
          painter.setPen(QPen(l->style.color, l->style.widthMm * px));
          painter.drawLine(l->from * px, l->to * px);
        } else if (const auto *b = std::get_if<RectItem>(&item)) {
          if (b->hasBorder) {
            painter.setPen(QPen(b->border.color, b->border.widthMm * px));
            painter.setBrush(b->fill.isValid() ? QBrush(b->fill) : QBrush());
            painter.drawRect(r(b->rect));
          }
        } else if (const auto *p = std::get_if<PictureItem>(&item); p && p->picture) {
          QImage &image = images[p->picture.get()];
          const QRectF target = r(p->rect);
          if (image.isNull()) {
            image =
                QImage((target.size() * kPictureDpi / kDpi).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter ip(&image);
            if (p->picture->metafile)
              p->picture->metafile->Draw(ip, QRectF(QPointF(), image.size()));
            else
              ip.drawImage(QRectF(QPointF(), image.size()), p->picture->image);
          }
          painter.drawImage(target, image);
        }
      }
    }
  }

private:
  const PageDocument &doc_;
};

// The full print to PDF timed in pairs with the bare program (see paired_timing.h).
void BM_FullPrintAgainstBare(benchmark::State &state) {
  FullPrintRun run(OutcomePreview);
  Register &r = run.r;
  TPrintPrzelCfg &cfg = run.cfg;
  TPrnRangeModel &answers = run.answers;
  PageDocument composed;
  OverprintTargets compose{r.przdm->NPrzelewT, *r.dm, [](const PageDocument &, int, int) {},
                           [&](const PageDocument &doc, int) { composed = doc; }};
  RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, compose);
  answers.Outcome = OutcomePrint;
  const QString pdf = r.env.root.filePath(QStringLiteral("przelewy.pdf"));
  const QString barePdf = r.env.root.filePath(QStringLiteral("bare.pdf"));
  OverprintTargets targets{r.przdm->NPrzelewT, *r.dm,
                           [&](const PageDocument &doc, int, int) { WritePdfFile(doc, pdf); },
                           [](const PageDocument &, int) {}};
  BarePages bare(composed);
  for (auto _ : state)
    Report(state, "full print of 1,000 orders to PDF",
           TimePairs(
               3, [&] { RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, targets); },
               [&] { bare.Write(barePdf); }));
  // The files kept for a look (DZ_BENCH_KEEP names a folder).
  const QString keep = qEnvironmentVariable("DZ_BENCH_KEEP");
  if (!keep.isEmpty()) {
    QFile::remove(keep + QStringLiteral("/przelewy.pdf"));
    QFile::remove(keep + QStringLiteral("/bare.pdf"));
    QFile::copy(pdf, keep + QStringLiteral("/przelewy.pdf"));
    QFile::copy(barePdf, keep + QStringLiteral("/bare.pdf"));
  }
  state.counters["pages"] = double(composed.pages.size());
  state.counters["pdf_mb"] = double(QFileInfo(pdf).size()) / 1e6;
  state.counters["bare_pdf_mb"] = double(QFileInfo(barePdf).size()) / 1e6;
}
BENCHMARK(BM_FullPrintAgainstBare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same run up to the display list (the preview's target does nothing): the engine without the
// renderer.
void BM_FullPrintCompose(benchmark::State &state) {
  FullPrintRun run(OutcomePreview);
  Register &r = run.r;
  TPrintPrzelCfg &cfg = run.cfg;
  TPrnRangeModel &answers = run.answers;
  int pages = 0;
  OverprintTargets targets{r.przdm->NPrzelewT, *r.dm, [](const PageDocument &, int, int) {},
                           [&](const PageDocument &doc, int) { pages = int(doc.pages.size()); }};
  for (auto _ : state)
    RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, targets);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FullPrintCompose)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
