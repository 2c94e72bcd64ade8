// Paradox tables from old archives and earlier versions: any bytes end in a table or in the table
// layer's typed error, never in a crash. Bytes after the mark "--MEMO--" form the memo file. The
// same table is then converted into a target made from a template: it converts or is refused with
// the conversion's message, and nothing beside the target is written.
#include "foundation/settings.h"
#include "fuzz_support.h"
#include "maintenance/archive_host.h"
#include "support/quiet_archive_host.h"
#include "maintenance/table_conversion.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/paradox_import.h"

#include <QDir>
#include <cstdint>

using namespace dz;

namespace {

// The conversion asks nothing of the program here: values as they stand, no window.
class FuzzHost : public test::QuietArchiveHost {
public:
  FuzzHost() : QuietArchiveHost({}, {}, 0) {}
};

// A template of one current table of the name the input is written under.
QString Template() {
  const QString dir = fuzz::Scratch() + QStringLiteral("/wzor");
  QDir().mkpath(dir);
  Database t(dir, true);
  if (!t.tableExists(QStringLiteral("STARY.DB"))) {
    TableDef def;
    def.name = QStringLiteral("STARY.DB");
    def.fields = {{QStringLiteral("@I"), FieldType::AutoInc},
                  {QStringLiteral("Nazwa"), FieldType::Alpha, 30, true},
                  {QStringLiteral("Kwota"), FieldType::Money},
                  {QStringLiteral("Data"), FieldType::Date},
                  {QStringLiteral("Opis"), FieldType::Memo}};
    IndexDef pk;
    pk.primary = true;
    pk.unique = true;
    pk.fields << QStringLiteral("@I");
    def.indexes.push_back(pk);
    t.createTable(def);
  }
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Database db(fuzz::Scratch(), true, QStringLiteral("Fuzz"));
  static const bool quick = [] {
    db.exec(QStringLiteral("PRAGMA synchronous=OFF")); // a scratch database: speed over safety
    return true;
  }();
  (void)quick;
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const qsizetype mark = input.indexOf("--MEMO--");
  static const QString templ = Template();
  const QString source = fuzz::Scratch() + QStringLiteral("/stare");
  QDir().mkpath(source);
  const QString table = source + QStringLiteral("/STARY.DB");
  const QString memo = source + QStringLiteral("/STARY.MB");
  fuzz::WriteFile(table, mark < 0 ? input : input.left(mark));
  if (mark < 0)
    QFile::remove(memo);
  else
    fuzz::WriteFile(memo, input.mid(mark + 8));
  try {
    ReadParadoxStructure(table);
    ImportParadoxTable(db, table, QStringLiteral("Wczytany.DB"));
  } catch (const Error &) {
  }
  if (db.tableExists(QStringLiteral("Wczytany.DB")))
    db.dropTable(QStringLiteral("Wczytany.DB"));

  const QString target = fuzz::Scratch() + QStringLiteral("/nowe");
  QDir(target).removeRecursively();
  const QStringList before = QDir(source).entryList(QDir::Files) + QDir(templ).entryList(QDir::Files);
  static FuzzHost host;
  TableConversion engine(host);
  try {
    engine.Run(templ, source, target, false);
  } catch (const Error &e) {
    if (!e.text().startsWith(QStringLiteral("Błąd konwersji danych:")))
      abort();
  }
  if (QDir(source).entryList(QDir::Files) + QDir(templ).entryList(QDir::Files) != before)
    abort(); // the conversion wrote beside its target
  return 0;
}
