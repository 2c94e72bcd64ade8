// Filter texts typed by users or kept in settings: parsed, turned into SQL and prepared by the
// engine; a text the layer cannot take ends in "Błędny filtr", never in a crash.
#include "fuzz_support.h"
#include "platform/db_database.h"
#include "platform/db_filter.h"
#include "platform/error.h"

#include <cstdint>

using namespace dz;

namespace {

TableDef Table() {
  TableDef t;
  t.name = QStringLiteral("Kontrah.DB");
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("Kwota"), FieldType::Money, 0, false},
      {QStringLiteral("Data"), FieldType::Date, 0, false},
      {QStringLiteral("Zus"), FieldType::Logical, 0, false},
      {QStringLiteral("Liczba"), FieldType::Number, 0, false},
      {QStringLiteral("Czas"), FieldType::Timestamp, 0, false},
  };
  return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const TableDef table = Table();
  static Database *db = [] {
    auto *d = new Database(fuzz::Scratch(), true, QStringLiteral("Fuzz"));
    d->createTable(table);
    return d;
  }();
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  for (bool caseInsensitive : {false, true}) {
    try {
      const SqlFragment f = FilterToSql(text, table, {caseInsensitive, !caseInsensitive});
      if (!f.empty()) {
        Statement st = db->prepare(QStringLiteral("SELECT 1 FROM main.\"Kontrah.DB\" WHERE ") + f.sql);
        st.bindAll(f.params);
      }
    } catch (const Error &) {
    }
  }
  return 0;
}
