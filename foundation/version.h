// The program's identity as the user and the stored files see it.
#pragma once

#include <QDate>
#include <QString>

// The build number of the program file: given by the build (cmake -DDZ_PROGRAM_BUILD=<n>), else
// the number below. It tells two builds of one version apart for the program update.
#ifndef DZ_PROGRAM_BUILD
#define DZ_PROGRAM_BUILD 1
#endif

namespace dz {

inline const QString kProgramVersion = QStringLiteral("4.01");
inline constexpr int kProgramBuild = DZ_PROGRAM_BUILD;
inline const QDate kBuildDate{2011, 4, 28};

// The program file's version: "4.01.078" (the version and the build number in three digits).
inline QString ProgramFileVersion() {
  return kProgramVersion + QLatin1Char('.') +
         QString::number(kProgramBuild).rightJustified(3, QLatin1Char('0'));
}

} // namespace dz
