// A definition of the SQL reports as anyone may write it (code page 1250): its comment lines
// dropped, "{BIN}" names resolved, a title's ORDER BY put in place and the statement translated and
// prepared read-only (never run). Whatever the text, it ends in a typed error or in a statement
// that only reads.
#include "fuzz_support.h"
#include "platform/db_database.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"
#include "reports/zest_sql.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

using namespace dz;

namespace {

struct Folders {
  QString root;
  Database *firm = nullptr;
};

Folders &Firm() {
  static Folders f = [] {
    Folders out;
    out.root = fuzz::Scratch();
    QDir(out.root).mkpath(QStringLiteral("BIN"));
    QDir(out.root).mkpath(QStringLiteral("DANE.1"));
    Database common(out.root + QStringLiteral("/BIN"), true, QStringLiteral("Fuzz"));
    TableDef firms;
    firms.name = QStringLiteral("FIRM.DB");
    firms.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                    {QStringLiteral("Nazwa"), FieldType::Alpha, 30, false}};
    common.createTable(firms);
    out.firm = new Database(out.root + QStringLiteral("/DANE.1"), true, QStringLiteral("Fuzz"));
    TableDef transfers;
    transfers.name = QStringLiteral("NPrzelew.DB");
    transfers.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                        {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 40, false},
                        {QStringLiteral("Kwota"), FieldType::Money, 0, false},
                        {QStringLiteral("Data"), FieldType::Date, 0, false}};
    out.firm->createTable(transfers);
    out.firm->attachCommon(out.root + QStringLiteral("/BIN"));
    return out;
  }();
  return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Folders &f = Firm();
  const QString path = f.root + QStringLiteral("/def.sql");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      std::abort();
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
  }
  try {
    const QStringList lines = ReadSqlDefinition(path);
    QString text = DefinitionStatement(lines);
    if (text.contains(QLatin1Char('\n')) && !text.endsWith(QStringLiteral("\r\n")))
      std::abort();
    bool unsortable = false;
    text = ApplyOrderBy(text, QStringLiteral("Kwota"), true, &unsortable);
    (void)ServiceModeRefusal(text, false);
    text = ResolveBinNames(text, f.root);
    const TranslatedSql t = TranslateLocalSql(text, *f.firm);
    if (t.kind == TranslatedSql::Kind::Select) {
      (void)f.firm->prepare(t.sql);
    }
  } catch (const Error &) {
  }
  return 0;
}
