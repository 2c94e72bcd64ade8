// A case and its bare baseline timed in pairs, one right after the other (this machine runs in
// phases of different speed, each lasting seconds), by CPU time (the process and the programs it
// waited for) and by wall time. Reported: the medians of each and the median of the pairs' ratios,
// as counters and as one line beside the table.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dz::bench {

struct Spent {
  double cpuMs = 0;
  double wallMs = 0;
};

inline double CpuNowMs() {
  timespec self{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return double(self.tv_sec) * 1e3 + double(self.tv_nsec) / 1e6 + ms(children.ru_utime) +
         ms(children.ru_stime);
}

inline double WallNowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline Spent TimeOf(const std::function<void()> &work) {
  const double cpu = CpuNowMs(), wall = WallNowMs();
  work();
  return {CpuNowMs() - cpu, WallNowMs() - wall};
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct PairedResult {
  Spent work, bare;    // medians
  double cpuRatio = 0; // median of the pairs' ratios
  double wallRatio = 0;
};

// `prepare` runs untimed before each of the two (clearing what the last run left).
inline PairedResult TimePairs(int rounds, const std::function<void()> &work,
                              const std::function<void()> &bare, const std::function<void()> &prepare = {}) {
  std::vector<double> wc, ww, bc, bw, rc, rw;
  for (int round = 0; round < rounds; ++round) {
    if (prepare)
      prepare();
    const Spent b = TimeOf(bare);
    if (prepare)
      prepare();
    const Spent w = TimeOf(work);
    wc.push_back(w.cpuMs);
    ww.push_back(w.wallMs);
    bc.push_back(b.cpuMs);
    bw.push_back(b.wallMs);
    rc.push_back(b.cpuMs > 0 ? w.cpuMs / b.cpuMs : 0);
    rw.push_back(b.wallMs > 0 ? w.wallMs / b.wallMs : 0);
  }
  return {{Median(wc), Median(ww)}, {Median(bc), Median(bw)}, Median(rc), Median(rw)};
}

// Counters for the table and one line: the case, its baseline and the ratio, CPU first.
inline void Report(benchmark::State &state, const std::string &name, const PairedResult &r) {
  state.SetIterationTime(r.work.wallMs / 1e3);
  state.counters["cpu_ms"] = r.work.cpuMs;
  state.counters["bare_cpu_ms"] = r.bare.cpuMs;
  state.counters["ratio_cpu"] = r.cpuRatio;
  state.counters["wall_ms"] = r.work.wallMs;
  state.counters["bare_wall_ms"] = r.bare.wallMs;
  state.counters["ratio_wall"] = r.wallRatio;
  std::printf(
      "%-34s CPU %9.1f ms  bare %9.1f ms  ratio %5.2fx | wall %9.1f ms  bare %9.1f ms  ratio %5.2fx\n",
      name.c_str(), r.work.cpuMs, r.bare.cpuMs, r.cpuRatio, r.work.wallMs, r.bare.wallMs, r.wallRatio);
  std::fflush(stdout);
}

} // namespace dz::bench
