// The transfer program's conversion: the bytes become main2.dbx of a source folder (the first byte
// picks the options, the answers to the deletion questions and a wrong version, the second a break
// after that many records) and run into the prepared firm. The set commits with sound rows, one
// contractor for each record, or ends in the typed error with every table as it was.
#include "conversion_fuzz.h"

#include <cstdint>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  fuzz::ConversionRoot &root = fuzz::Root();
  const unsigned flags = data[0];
  const int breakAfter = data[1];
  const QString &source = root.Source();
  root.Write(QStringLiteral("version"), (flags & 0x80) ? QByteArray("6.2a") : QByteArray("6.2b"));
  root.Write(QStringLiteral("main2.dbx"),
             QByteArray(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2)));
  const qint64 records = static_cast<qint64>(size - 2) / DosMain2Record::kSize;

  const ConversionOptions options{(flags & 1) != 0, (flags & 2) != 0, false, false};
  const int contractorAnswer = fuzz::Answer(flags >> 2);
  const int bankAnswer = fuzz::Answer(flags >> 4);
  int seen = 0;
  ConversionHost host;
  host.Ask = [&](const QString &question) {
    return question.contains(QStringLiteral("kontrahentami")) ? contractorAnswer : bankAnswer;
  };
  host.BreakRequested = [&] { return breakAfter > 0 && ++seen >= breakAfter; };

  const qint64 contractorsBefore = root.ContractorCount();
  fuzz::Check(
      root, [&] { return ConvertTransferProgram(source, options, root.Kdm(), host); },
      [&](const ConversionOutcome &) {
        if (!options.contractors)
          return root.ContractorCount() == contractorsBefore;
        // A Yes keeps only the contractor a transfer names.
        const qint64 kept = contractorAnswer == IdYes ? 1 : contractorsBefore;
        return root.ContractorCount() == kept + records;
      });
  return 0;
}
