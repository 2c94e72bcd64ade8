// Downloaded bank and tax-office library files: any bytes end in the entries or a dz::Error, and
// every bank taken has a number the bank table accepts.
#include "data/dictionary_rules.h"
#include "imports/bank_library_update.h"
#include "imports/library_update.h"
#include "imports/tax_office_library_update.h"
#include "platform/error.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const std::vector<LibraryLine> lines = LibraryLines(input);
  try {
    for (const BankLibraryEntry &e : ParseBankLibrary(lines))
      if (!IsValidBankNumber(e.number))
        std::abort(); // a number the bank table would refuse half-way through the update
  } catch (const Error &) {
  }
  try {
    for (const TaxOfficeLibraryEntry &e : ParseTaxOfficeLibrary(lines))
      if (e.name.trimmed().isEmpty())
        std::abort(); // an office the table would refuse
  } catch (const Error &) {
  }
  return 0;
}
