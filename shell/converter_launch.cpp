// The converter's switches, its place, and the plan of the work after a reception.
#include "shell/converter_launch.h"

#include <QDir>

namespace dz {

QString ConverterProgramPath(const QString &programDir) {
  return QDir::toNativeSeparators(QDir(programDir).filePath(QStringLiteral("migrat")));
}

// "3.30" gives 330 and needs the conversion, "3.31" gives 331 and does not; "3.3" has two digits
// and gives false.
bool ReportColumnsNeedConversion(const QString &dataVersion) {
  QString digits;
  for (QChar c : dataVersion) {
    if (c.isDigit())
      digits += c;
    // Stopping at the third digit keeps later parts of the version out of the number: "3.30.5" is
    // read as 330, not 3305.
    if (digits.size() == 3)
      break;
  }
  return digits.size() == 3 && digits.toInt() <= 330;
}

// When both a firm archive and encoded firm data arrived with archiveFirst set, ArchiveFirm is
// planned twice; the second one runs after the restore. The general data follow the same pattern.
std::vector<ReceptionStep> ReceptionPlan(const ReceivedFiles &f) {
  std::vector<ReceptionStep> plan;
  if (!f.received)
    return plan;
  if (f.firmArchive) {
    if (f.archiveFirst)
      plan.push_back(ReceptionStep::ArchiveFirm);
    plan.push_back(ReceptionStep::RestoreFirm);
  }
  if (f.generalArchive) {
    if (f.archiveFirst)
      plan.push_back(ReceptionStep::ArchiveGeneral);
    plan.push_back(ReceptionStep::RestoreGeneral);
  }
  if (f.firmEncoded) {
    if (f.archiveFirst)
      plan.push_back(ReceptionStep::ArchiveFirm);
    plan.push_back(ReceptionStep::DecodeFirm);
  }
  if (f.generalEncoded) {
    if (f.archiveFirst)
      plan.push_back(ReceptionStep::ArchiveGeneral);
    plan.push_back(ReceptionStep::DecodeGeneral);
  }
  return plan;
}

} // namespace dz
