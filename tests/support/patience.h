// How long a test waits for what must come (a window, a child process, a server, a print job,
// the end of a run) before it calls it hung. A wait ends as soon as its event comes, so only a
// real hang ever waits this long: the bound lies far above any honest run on a slow, loaded
// machine, and CTest's own time limit stays the last backstop. Speed belongs in the benchmarks.
#pragma once

namespace dz::test {

inline constexpr int kPatienceMs = 300000;

} // namespace dz::test
