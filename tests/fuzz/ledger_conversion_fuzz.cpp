// The ledger's contractors: the bytes become the contractor file of a source folder (the first byte
// picks the option, the answer to the deletion question, the global file or a local one and its
// letter case, the second the local file's number, the third a break after that many records) and
// run into the prepared firm. The set commits with sound rows, one contractor for each record, or
// ends in the typed error with every table as it was.
#include "conversion_fuzz.h"

#include <cstdint>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3)
    return 0;
  fuzz::ConversionRoot &root = fuzz::Root();
  const unsigned flags = data[0];
  const int breakAfter = data[2];
  const QString &source = root.Source();
  const bool global = (flags & 8) != 0;
  QString name = global ? QStringLiteral("kontr.rsf") : QStringLiteral("%1_ko.rsf").arg(data[1] % 302);
  if (flags & 16)
    name = name.toUpper();
  // Now and then no file at all: the missing file's message.
  const bool written = !(flags & 32) || (flags & 64);
  if (written)
    root.Write(name, QByteArray(reinterpret_cast<const char *>(data + 3), static_cast<qsizetype>(size - 3)));
  const qint64 records = static_cast<qint64>(size - 3) / DosLedgerContractorRecord::kSize;

  const ConversionOptions options{(flags & 1) != 0, false, false, false};
  const int answer = fuzz::Answer(flags >> 1);
  int seen = 0;
  ConversionHost host;
  host.Ask = [&](const QString &) { return answer; };
  host.BreakRequested = [&] { return breakAfter > 0 && ++seen >= breakAfter; };

  const qint64 contractorsBefore = root.ContractorCount();
  const QString sourceFile = global ? QStringLiteral("KONTR.RSF") : QStringLiteral("?_ko.rsf");
  fuzz::Check(
      root, [&] { return ConvertLedgerContractors(source, sourceFile, options, root.Kdm(), host); },
      [&](const ConversionOutcome &) {
        if (!options.contractors)
          return root.ContractorCount() == contractorsBefore;
        // A Yes keeps only the contractor a transfer names; number 301 is no local file, and a
        // missing global file has no records.
        const bool read = written && (global || data[1] % 302 <= 300);
        const qint64 kept = answer == IdYes ? 1 : contractorsBefore;
        return root.ContractorCount() == kept + (read ? records : 0);
      });
  return 0;
}
