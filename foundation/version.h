// The program's identity as the user and the stored files see it.
#pragma once

#include <QDate>
#include <QString>

namespace dz {

inline const QString kProgramVersion = QStringLiteral("4.01");
inline const QDate kBuildDate{2011, 4, 28};

} // namespace dz
