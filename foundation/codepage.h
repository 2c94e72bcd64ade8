// Code page 1250 at the edge of the system's files: text is UTF-8 in memory, the settings,
// logs and exports on disk keep the code page the earlier versions wrote.
#pragma once

#include <QByteArray>
#include <QString>

namespace dz {

// Characters without a place in code page 1250 become '?'.
QByteArray ToCp1250(const QString &text);
// Bytes that code page 1250 leaves undefined become U+FFFD.
QString FromCp1250(const QByteArray &bytes);

} // namespace dz
