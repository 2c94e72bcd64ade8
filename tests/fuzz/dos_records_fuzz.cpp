// The DOS programs' record files: the first byte picks a layout or a version file, the rest is the
// file. Reading ends in records with sound values or in the typed error with its text.
#include "converter/dos_files.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

namespace {

// Each input is written under the name its layout or version check expects, read back through the
// converter's own readers, and then removed. Most layouts go through this template, whose empty
// callback means only the reading itself is exercised. Cash documents and reports instead get a
// callback that passes records to the Check overloads, which abort on an invalid date or time. A
// DosFileError is an accepted end, while any other exception escapes and stops the run.
template <class Layout> void ReadAll(const QString &folder, const QString &name) {
  ReadDosRecords<Layout>(folder, name, [](const Layout &) {});
}

void Check(const DosCashDocumentRecord &d) {
  if (!d.date.isValid())
    std::abort();
}

void Check(const DosCashReportRecord &k) {
  if (!k.firstDay.isValid() || !k.lastDay.isValid() || !k.openedAt.isValid() || !k.closedAt.isValid())
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const QString folder = fuzz::Scratch();
  // Byte 27 gives pick 13, which reads the same layout as pick 0.
  const int pick = data[0] % 14;
  // A one-byte input leaves an empty file, which is still written and read.
  const QByteArray file(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
  // The order must match the switch below: the index chooses the file name, the case its layout.
  // The modulus above must equal the number of entries.
  static const QString names[] = {DosMain2Record::kFile,
                                  DosContractorRecord::kFile,
                                  DosUnitRecord::kFile,
                                  DosGroupRecord::kFile,
                                  DosSwwRecord::kFile,
                                  DosAssortmentRecord::kFile,
                                  DosLedgerContractorRecord::kFile,
                                  QStringLiteral("17_ko.rsf"),
                                  DosCashKindRecord::kFile,
                                  DosCashDocumentRecord::kFile,
                                  DosCashReportRecord::kFile,
                                  DosTransferVersionRecord::kFile,
                                  DosSalesVersionRecord::kFile,
                                  DosMain2Record::kFile};
  const QString name = names[pick];
  fuzz::WriteFile(folder + QLatin1Char('/') + name, file);
  try {
    switch (pick) {
    case 0:
    case 13:
      ReadAll<DosMain2Record>(folder, name);
      break;
    case 1:
      ReadAll<DosContractorRecord>(folder, name);
      break;
    case 2:
      ReadAll<DosUnitRecord>(folder, name);
      break;
    case 3:
      ReadAll<DosGroupRecord>(folder, name);
      break;
    case 4:
      ReadAll<DosSwwRecord>(folder, name);
      break;
    case 5:
      ReadAll<DosAssortmentRecord>(folder, name);
      break;
    case 6:
    case 7:
      ReadAll<DosLedgerContractorRecord>(folder, name);
      break;
    case 8:
      ReadAll<DosCashKindRecord>(folder, name);
      break;
    case 9:
      ReadDosRecords<DosCashDocumentRecord>(folder, name, [](const DosCashDocumentRecord &d) { Check(d); });
      break;
    case 10:
      ReadDosRecords<DosCashReportRecord>(folder, name, [](const DosCashReportRecord &k) { Check(k); });
      break;
    case 11:
      // The version reader gets only the folder and finds the file itself; the file was just
      // written, so Missing cannot be right, even for empty content.
      if (TransferDataVersion(folder) == DosVersion::Missing)
        std::abort();
      break;
    case 12:
      if (SalesDataVersion(folder) == DosVersion::Missing)
        std::abort();
      break;
    }
  } catch (const DosFileError &e) {
    if (e.text().isEmpty())
      std::abort(); // a refusal without its reason
  }
  // The scratch folder serves later inputs too, so the file must not stay for them to find.
  QFile::remove(folder + QLatin1Char('/') + name);
  return 0;
}
