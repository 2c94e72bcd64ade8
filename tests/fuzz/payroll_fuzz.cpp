// Lines of the payroll program's export file: any bytes end in a transfer's values or a reason,
// and the values read are those a transfer can hold.
#include "imports/payroll_import.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const PayrollLine line = ReadPayrollLine(input);
  if (const PayrollTransfer *t = std::get_if<PayrollTransfer>(&line)) {
    if (!t->date.isValid() || t->kind < 0 || t->kind > 2)
      std::abort();
    if (t->amount.units() % Money::kUnitsPerGrosz != 0)
      std::abort(); // a fraction of a grosz nobody can pay
  } else if (std::get<QString>(line).isEmpty()) {
    std::abort(); // a refusal without its reason
  }
  return 0;
}
