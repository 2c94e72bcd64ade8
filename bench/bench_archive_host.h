// The archive host of the benchmarks: no program around it, one firm; the live dictionaries are
// the list it is given.
#pragma once

#include "support/quiet_archive_host.h"

namespace dz::bench {

using BenchHost = test::QuietArchiveHost;

// The dictionaries of the archive benchmarks' firm root.
inline const QString kBenchDictionaries = QStringLiteral(";gmn.db;kod.db;");

} // namespace dz::bench
