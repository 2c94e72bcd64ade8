// The column lists, column properties and selection conditions stored in a report definition's memo
// fields: any text reads without a crash, and what is written from it reads back to the same items.
#include "data/report_definitions.h"
#include "data/selection_triples.h"
#include "reports/report_texts.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const std::vector<SelectionTriple> triples = ReadSelectionTriples(text);
  if (ReadSelectionTriples(WriteSelectionTriples(triples)) != triples)
    std::abort();
  // Quotes inside items are doubled: every list survives its written form.
  const QStringList columns = ReadQuotedList(text);
  if (ReadQuotedList(WriteQuotedList(columns)) != columns)
    std::abort();
  const std::vector<ReportColumnProperties> properties = ReadColumnDefinitions(text);
  if (ReadColumnDefinitions(WriteColumnDefinitions(properties)) != properties)
    std::abort();
  (void)ReportAliasForm(text);
  return 0;
}
