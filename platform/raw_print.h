// Raw print jobs: bytes handed to a print queue exactly as they are, for printers driven by their
// own control codes (dot-matrix text mode). The queue gets one job of one document.
#pragma once

#include <QByteArray>
#include <QString>

namespace dz {

// Sends `bytes` to `queue` as one raw job named `title`. Returns the number of bytes the print
// system accepted: bytes.size() when the whole job was taken, less (0 or -1) when the queue
// refused it or the server could not be reached.
qint64 SendRawJob(const QString &queue, const QString &title, const QByteArray &bytes);

} // namespace dz
