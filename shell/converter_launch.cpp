// The converter's switches, its place, and the plan of the work after a reception.
#include "shell/converter_launch.h"

#include <QDir>

namespace dz {

namespace {

QString Quoted(const QString &value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

} // namespace

QStringList ConverterArguments(const ConverterSwitches &s) {
  QStringList args{QStringLiteral("/M:") + s.mainDir,     QStringLiteral("/D:") + s.firmDir,
                   QStringLiteral("/V:") + s.version,     QStringLiteral("/P:") + s.prefix,
                   QStringLiteral("/S:") + s.sourceKind, QStringLiteral("/N:")};
  if (s.archiveKind != 0)
    args << QStringLiteral("/AM:") + (s.archiveKind == 1 ? QStringLiteral("BIN") : QStringLiteral("DANE"))
         << QStringLiteral("/AA:") + s.archiveDir << QStringLiteral("/AT:") + s.targetDir;
  if (s.ledger)
    args << QStringLiteral("/FK:");
  if (s.ledgerRequested)
    args << QStringLiteral("/Fk:");
  return args;
}

QString ConverterSwitchString(const ConverterSwitches &s) {
  QString line = QStringLiteral("/M:") + Quoted(s.mainDir) + QStringLiteral(" /D:") + Quoted(s.firmDir) +
                 QStringLiteral(" /V:") + s.version + QStringLiteral(" /P:") + Quoted(s.prefix) +
                 QStringLiteral(" /S:") + Quoted(s.sourceKind) + QStringLiteral(" /N:\"\"");
  if (s.archiveKind != 0)
    line += QStringLiteral(" /AM:") + (s.archiveKind == 1 ? QStringLiteral("BIN") : QStringLiteral("DANE")) +
            QStringLiteral(" /AA:") + Quoted(s.archiveDir) + QStringLiteral(" /AT:") + Quoted(s.targetDir);
  if (s.ledger)
    line += QStringLiteral("/FK:");
  if (s.ledgerRequested)
    line += QStringLiteral("/Fk:");
  return line;
}

QString ConverterProgramPath(const QString &programDir) {
  return QDir::toNativeSeparators(QDir(programDir).filePath(QStringLiteral("migrat")));
}

bool ReportColumnsNeedConversion(const QString &dataVersion) {
  QString digits;
  for (QChar c : dataVersion) {
    if (c.isDigit())
      digits += c;
    if (digits.size() == 3)
      break;
  }
  return digits.size() == 3 && digits.toInt() <= 330;
}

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
