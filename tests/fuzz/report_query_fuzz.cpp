// The texts a report's query is made of and read back from, as users may edit them on the page
// "S&QL": the merge of a selection statement and the result fields read from a stored query never
// crash, and a merge either fails with its own message or keeps the report's own table first.
#include "platform/error.h"
#include "reports/report_texts.h"

#include <QDate>
#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString from = QStringLiteral("\r\nFROM Z{UIde}.DB A");
  try {
    const MergedSelection merged = MergeReportSelection(from, QString(), text);
    if (!merged.fromList.startsWith(from))
      std::abort();
    (void)MergeReportSelection(from, QStringLiteral("\r\nWHERE (A.'Kwota'>1)"), text);
  } catch (const Error &e) {
    if (e.text() != QLatin1String("Przekroczony zakres AliasCount"))
      std::abort();
  }
  for (const ReportResultField &f : ParseReportResultFields(text))
    if (f.fieldName.isEmpty() || f.resultName.isEmpty())
      std::abort();
  (void)CompleteReportSql(text, QDate(2011, 3, 15), 3);
  return 0;
}
