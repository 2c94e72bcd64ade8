// The memory figures of the memory monitor: the system's memory as the kernel reports it in
// /proc/meminfo and the program's own heap (the C library's allocator), read by the main window
// once a second while the monitor is shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace dz {

struct MemoryStatus {
  // From /proc/meminfo, in bytes.
  qint64 totalBytes = 0;       // MemTotal
  qint64 availableBytes = 0;   // MemAvailable
  qint64 swapTotalBytes = 0;   // SwapTotal
  qint64 swapFreeBytes = 0;    // SwapFree
  qint64 commitLimitBytes = 0; // CommitLimit
  qint64 committedBytes = 0;   // Committed_AS
  // The heap: bytes taken from the system (arena and mapped blocks) and bytes in use.
  qint64 heapTakenBytes = 0;
  qint64 heapInUseBytes = 0;
};

// The system's figures from the text of a /proc/meminfo; a missing line gives 0.
void ParseMemInfo(const QByteArray &text, MemoryStatus &status);
// The file's figures (a file that cannot be read gives zeros) and the heap's.
MemoryStatus ReadMemoryStatus(const QString &meminfoPath);

// The nine rows of the monitor, label and value: eight in kB (bytes / 1024), the last in percent.
struct MemoryRow {
  QString label;
  qint64 value = 0;
};
std::array<MemoryRow, 9> MemoryRows(const MemoryStatus &status);

} // namespace dz
