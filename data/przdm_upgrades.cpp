// The one-shot work the transfers module does on stored data when its tables open: the kind and
// recipient flag of transfers from older versions, and the seeding of the title library. Both look
// at a single row first (the first transfer, one title of a group), so an up-to-date register of any
// size opens without reading its rows.
#include "data/database_folder.h"
#include "data/przdm.h"
#include "data/transfer_fields.h"
#include "foundation/folder_databases.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_errors.h"

#include <QFileInfo>
#include <memory>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kOwner = QStringLiteral("@Owner");
const QString kOldNameIndex = QStringLiteral("NazwaIdx");

// The stored table of the folder's own database, qualified and quoted; empty when it has none.
QString MainTable(Database &db, const QString &name) {
  const auto ref = db.resolveTable(name);
  if (!ref || ref->schema != QLatin1String("main"))
    return {};
  return QStringLiteral("main.") + QuoteIdentifier(ref->name);
}

} // namespace

void T_PrzDM::UpgradeData() {
  Dataset &t = TmpT;
  t.close();
  t.setTableName(QStringLiteral("NPrzelew.db"));
  t.setIndexName(QString());
  OpenTableInFolder(t, false);
  struct Closer {
    Dataset &t;
    ~Closer() {
      try {
        t.close();
      } catch (const std::exception &) {
      }
    }
  } closer{t};
  if (t.isEmpty())
    return;
  t.first();
  if (!t.fieldByName(tf::Kind).isNull())
    return;
  Field &kind = t.fieldByName(tf::Kind);
  Field &zus = t.fieldByName(tf::Zus);
  Field &contractor = t.fieldByName(tf::IsContractor);
  // One transaction: a failure leaves every row as it was, so the next opening tries again; a
  // Break keeps the rows converted so far.
  Database::Transaction tr(*t.database());
  ProgressRun run(10000, t.recordCount(), QStringLiteral("Konwersja danych"), false,
                  U("Konwersja przelewów"));
  for (t.first(); !t.eof(); t.next()) {
    ProgressStep();
    if (ProgressBreakRequested())
      break;
    if (!kind.isNull() && !contractor.isNull())
      continue;
    t.edit();
    if (kind.isNull())
      kind.setInteger(zus.asBoolean() ? KindZus : KindOrdinary);
    if (contractor.isNull())
      contractor.setBoolean(true);
    t.post();
  }
  tr.commit();
}

void T_PrzDM::SeedTransferTitles() {
  Database *db = TrescT.database();
  if (!db)
    return;
  const QString table = MainTable(*db, TrescT.tableName());
  if (table.isEmpty())
    return;
  const bool oldNameIndex = db->tableDef(TrescT.tableName()).findIndex(kOldNameIndex) != nullptr;
  bool seeded = false;
  {
    Database::Transaction tr(*db);
    for (int group : {16, 17}) {
      const bool empty =
          db->scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"@Owner\" = ? LIMIT 1").arg(table),
                     {qint64(group)})
              .isNull();
      if (!empty)
        continue;
      for (const QString &text : TitleGroupTexts(group))
        db->exec(
            QStringLiteral("INSERT INTO %1 (\"Nazwa\", \"@Owner\", \"Opis\") VALUES (?, ?, ?)").arg(table),
            {text, qint64(group), text});
      seeded = true;
    }
    if (seeded)
      db->exec(QStringLiteral("UPDATE %1 SET \"@Owner\" = 18 WHERE \"@Owner\" IS NULL OR \"@Owner\" = 0")
                   .arg(table));
    tr.commit();
  }
  if (seeded)
    TrescT.refresh();
  if (oldNameIndex)
    DropOldTitleIndex();
}

// The index another copy may still be using is left for a later opening: every failure is ignored.
void T_PrzDM::DropOldTitleIndex() {
  try {
    TrescT.database()->dropIndex(TrescT.tableName(), kOldNameIndex);
  } catch (const std::exception &) {
  }
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return;
  const QString folder = TemplateFolder(mainDir);
  try {
    if (!QFileInfo(folder).isDir())
      return;
    std::unique_ptr<Database> own;
    Database *db = nullptr;
    if (FolderDatabaseOpen(folder)) {
      db = &FolderDatabase(folder);
    } else {
      own = std::make_unique<Database>(folder, false, Vars().UserName);
      db = own.get();
    }
    if (db->tableDef(TrescT.tableName()).findIndex(kOldNameIndex))
      db->dropIndex(TrescT.tableName(), kOldNameIndex);
  } catch (const std::exception &) {
  }
}

} // namespace dz
