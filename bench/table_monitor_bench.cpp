// One refresh of the database monitor (every 5 s on the window's thread) over a data module whose
// table object stands open on the 1,000,000-row table, with a plain table beside it; and, for
// comparison, the bare count of the same rows the refresh makes through the folder's connection.
#include "data/data_module.h"
#include "foundation/ztable.h"
#include "shell/table_monitor.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>

using namespace dz;
using namespace dz::bench;

namespace {

class TBench : public DataModule {
public:
  TBench() : Transfers(&Shared().db), Plain(&Shared().db) {
    Transfers.setName(QStringLiteral("Transfers"));
    Transfers.setTableName(kTable);
    Plain.setName(QStringLiteral("PlainT"));
    Plain.setTableName(kTable);
    AddComponent(Transfers);
    AddComponent(Plain);
  }
  ZTable Transfers;
  Dataset Plain;
};

void MonitorRefresh(benchmark::State &state) {
  TBench module;
  module.Transfers.open();
  module.Transfers.last();
  module.Plain.open();
  TableMonitor monitor;
  monitor.Modules = [&module] { return std::vector<DataModule *>{&module}; };
  for (auto _ : state) {
    monitor.RefreshTables();
    benchmark::DoNotOptimize(monitor.TotalKBytes);
  }
  state.counters["kB"] = double(monitor.TotalKBytes);
}

void BareCount(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Shared().db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")));
}

} // namespace

BENCHMARK(MonitorRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BareCount)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
