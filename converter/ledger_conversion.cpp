// The conversion of the DOS ledger program 5.8x: its global or one book's local contractors.
#include "converter/dos_conversion.h"
#include "converter/dos_files.h"
#include "data/kdm.h"
#include "foundation/bulk_insert.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/db_database.h"

#include <QDir>

namespace dz {

QString LedgerContractorFile(const QString &folder, const QString &sourceFile) {
  if (UpperCasePL(sourceFile) == QLatin1String("KONTR.RSF"))
    return DosLedgerContractorRecord::kFile;
  for (int n = 0; n <= 300; ++n) {
    const QString name = QStringLiteral("%1_ko.rsf").arg(n);
    if (FindPathNoCase(folder, name))
      return name;
  }
  return {};
}

ConversionOutcome ConvertLedgerContractors(const QString &folder, const QString &sourceFile,
                                           const ConversionOptions &options, T_KDM &kdm,
                                           const ConversionHost &host) {
  const QString name = LedgerContractorFile(folder, sourceFile);
  if (name.isEmpty())
    throw ConversionError(
        QStringLiteral("W katalogu ") + QDir::toNativeSeparators(folder) +
        QStringLiteral(" nie ma pliku z kontrahentami lokalnymi (od 0_ko.rsf do 300_ko.rsf)."));
  ContractorTarget contractors(kdm);
  if (!contractors.Prepare(host, options.contractors))
    return {};

  const DosRecordFile file(folder, name, DosLedgerContractorRecord::kSize);
  if (host.Label)
    host.Label(0, QStringLiteral("Kontrahenci (%1)").arg(file.Count()));
  RecordProgress progress(host, file.Count(), {0});

  ConversionOutcome outcome;
  int unnamed = 0;
  contractors.InTransaction([&] {
    outcome.kept = contractors.DeleteAsked();
    // The new rows' identifiers in one draw of the counter file, not a locked, synced write a row.
    BulkIdBlock ids(contractors.Table(), options.contractors ? RowCount(file.Count()) : 0);
    for (int64_t i = 0; i < file.Count(); ++i) {
      progress.Before(i);
      const DosLedgerContractorRecord r = DosLedgerContractorRecord::Decode(file.Read(i));
      if (options.contractors) {
        contractors.Insert();
        contractors.SetDosRecord(r, unnamed);
        // Its rule links the row to the bank of the account's number.
        contractors.SetText(QStringLiteral("BankKonto"), r.account);
        contractors.Post(RecordPlace(file.FileName(), i + 1));
      }
      progress.After();
    }
    progress.Finish();
  });
  outcome.done = true;
  return outcome;
}

} // namespace dz
