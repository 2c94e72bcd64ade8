// Downloaded exchange-rate files: the table and the index page it is found by. Any bytes end in a
// table or a dz::Error, and a name taken from the index page is always a plain file name.
#include "data/currencies.h"
#include "platform/error.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  try {
    const RateTable table = ParseRateTable(input);
    for (const RateTableEntry &e : table.entries)
      if (e.code.isEmpty())
        std::abort(); // a rate with no currency to go to
  } catch (const Error &) {
  }
  const QString name = FindRateTableName(input);
  for (QChar c : name)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
      std::abort(); // the name becomes part of a path and a URL
  return 0;
}
