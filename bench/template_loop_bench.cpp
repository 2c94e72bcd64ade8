// An own document looping over 100,000 transfers of the register (the whole register, no month
// range): the registry binds the transfer table's tags of every row the template mentions, the
// engine writes one table row per transfer and the total by $Oblicz with $Suma. Aim: under 10 s
// for the binding and rendering together; the peak memory of the process is reported beside it.
#include "documents/program_template_data.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "przdm_firm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sys/resource.h>

using namespace dz;
using namespace dz::bench;

namespace {

constexpr int kTransfers = 100000;

void BM_LoopOverTransfers(benchmark::State &state) {
  Register r(kTransfers);
  ZTable &t = r.przdm->NPrzelewT;
  t.cancelRange();
  t.first();
  Vars().WorkDir = JoinPath(r.env.root.path(), QStringLiteral("TEMP"));
  QDir().mkpath(Vars().WorkDir);
  const QString bin = JoinPath(r.env.root.path(), QStringLiteral("BIN"));
  {
    QFile ini(JoinPath(bin, QStringLiteral("Dokument.ini")));
    ini.open(QIODevice::WriteOnly | QIODevice::Append);
    ini.write(ToCp1250(QString::fromUtf8(
        "\r\n[AktywneMakiety]\r\n0905=0905.zml\r\n[NazwyDokumentów]\r\n0905=Zestawienie przelewów\r\n")));
  }
  TZMLCfg cfg;
  QStringList lines;
  WriteConfigHeader(lines, cfg, QStringLiteral("Zestawienie przelewów"));
  lines << QStringLiteral("<table>") << QStringLiteral("#LOOP Veririv#")
        << QString::fromUtf8("<tr><td>#PRZ_Data#</td><td>#PRZ_Nazwa_odbiorcy#</td><td>#PRZ_Tytułem#</td>"
                             "<td align=right>#PRZ_Kwota#</td></tr>")
        << QStringLiteral("#ENDLOOP#") << QStringLiteral("</table>")
        << QStringLiteral("<p>Razem: $Oblicz{#PRZ_Kwota#$Suma}</p>");
  WriteTemplateLines(JoinPath(bin, QStringLiteral("0905.zml")), lines);

  TZMLObjF registry;
  registry.RegisterDataKind(1, 1);
  registry.RegisterDataKind(2, 3);
  registry.RegisterDataKind(8, 3);
  registry.RegisterDataKind(37, 3);
  r.dm->FirmT.EnsureOpen();
  registry.DeclareTableTags(2, r.dm->FirmT);
  const TemplateTables tables{&r.dm->FirmT, &t, &r.kdm->KontrT};
  registry.SetBindData(
      [&](const QStringList &l, const DataKindSet &kinds) { BindTemplateData(registry, tables, l, kinds); });
  RegisterTemplateData(registry, tables);
  registry.LoadOwnDocuments();
  qint64 bytes = 0;
  for (auto _ : state) {
    const QString page = registry.RenderDocument(905, QString(), false);
    bytes = QFileInfo(page).size();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["transfers"] = kTransfers;
  state.counters["page_MB"] = double(bytes) / 1e6;
  state.counters["peak_RSS_MB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_LoopOverTransfers)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
