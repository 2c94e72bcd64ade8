/*
 * Collects the memory figures of the system and of this program's heap and lays them out as
 * labelled rows. ReadMemoryStatus fills a MemoryStatus in bytes, from the meminfo text through
 * ParseMemInfo and from the C library's mallinfo2; MemoryRows turns it into rows in kB with a
 * percentage at the end.
 */
#include "shell/memory_status.h"

#include <QFile>
#include <QList>

#include <malloc.h>

namespace dz {

void ParseMemInfo(const QByteArray &text, MemoryStatus &m) {
  for (const QByteArray &line : text.split('\n')) {
    // simplified() folds the padding, so "MemTotal:   16384 kB" splits into name, number and unit,
    // and 16384 becomes 16777216 bytes.
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2)
      continue;
    bool ok = false;
    const qint64 kb = parts[1].toLongLong(&ok);
    if (!ok || kb < 0)
      continue;
    const qint64 bytes = kb * 1024;
    const QByteArray &name = parts[0];
    if (name == "MemTotal:")
      m.totalBytes = bytes;
    else if (name == "MemAvailable:")
      m.availableBytes = bytes;
    else if (name == "SwapTotal:")
      m.swapTotalBytes = bytes;
    else if (name == "SwapFree:")
      m.swapFreeBytes = bytes;
    else if (name == "CommitLimit:")
      m.commitLimitBytes = bytes;
    else if (name == "Committed_AS:")
      m.committedBytes = bytes;
  }
}

MemoryStatus ReadMemoryStatus(const QString &meminfoPath) {
  MemoryStatus m;
  QFile meminfo(meminfoPath);
  // The kernel's file reports a size of 0: read to its end.
  if (meminfo.open(QIODevice::ReadOnly))
    ParseMemInfo(meminfo.readAll(), m);
  const struct mallinfo2 heap = mallinfo2();
  // hblkhd, the bytes of blocks mapped outside the arena, goes into both sums, because such blocks
  // count as in use.
  m.heapTakenBytes = qint64(heap.arena + heap.hblkhd);
  m.heapInUseBytes = qint64(heap.uordblks + heap.hblkhd);
  return m;
}

std::array<MemoryRow, 9> MemoryRows(const MemoryStatus &m) {
  auto kb = [](qint64 bytes) { return bytes / 1024; };
  // Linux can commit more than the limit when overcommit is allowed; the free amount is then shown
  // as 0 and not as a negative number.
  const qint64 virtualFree = std::max<qint64>(0, m.commitLimitBytes - m.committedBytes);
  // Multiplying comes first because the division drops the fraction: 3000 of 16000 gives 18, while
  // dividing first would give 0. A total of 0 gives 0 percent.
  const qint64 freePercent = m.totalBytes > 0 ? m.availableBytes * 100 / m.totalBytes : 0;
  return {MemoryRow{QStringLiteral("Całkowita pamięć fizyczna (kB)"), kb(m.totalBytes)},
          MemoryRow{QStringLiteral("Wolna pamięć fizyczna (kB)"), kb(m.availableBytes)},
          MemoryRow{QStringLiteral("Całkowita pamięć stronicowana (kB)"), kb(m.swapTotalBytes)},
          MemoryRow{QStringLiteral("Wolna pamięć stronicowana (kB)"), kb(m.swapFreeBytes)},
          MemoryRow{QStringLiteral("Całkowita pamięć wirtualna (kB)"), kb(m.commitLimitBytes)},
          MemoryRow{QStringLiteral("Wolna pamięć wirtualna (kB)"), kb(virtualFree)},
          MemoryRow{QStringLiteral("Pamięc przydzielona dla programu (kB)"), kb(m.heapTakenBytes)},
          MemoryRow{QStringLiteral("Całkowita pamięć zajęta przez program (kB)"), kb(m.heapInUseBytes)},
          MemoryRow{QStringLiteral("Wolna pamięć (%)"), freePercent}};
}

} // namespace dz
