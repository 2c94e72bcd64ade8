// The column lists and selection conditions stored in a report definition's memo fields: any text
// reads without a crash, and what is written from it reads back to the same items.
#include "data/report_definitions.h"
#include "data/selection_triples.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const std::vector<SelectionTriple> triples = ReadSelectionTriples(text);
  if (ReadSelectionTriples(WriteSelectionTriples(triples)) != triples)
    std::abort();
  const QStringList columns = ReadQuotedList(text);
  // Items without a quote of their own survive the list's form unchanged.
  QStringList plain;
  for (const QString &c : columns)
    if (!c.contains(QLatin1Char('"')))
      plain << c;
  if (ReadQuotedList(WriteQuotedList(plain)) != plain)
    std::abort();
  return 0;
}
