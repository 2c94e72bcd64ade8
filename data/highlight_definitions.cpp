// The central data module's rules of the users' saved highlight definitions (DEFPODSW.DB): the
// table is made where it is missing, and every definition's name ends with its author's name.
#include "data/highlight_definitions.h"

#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "platform/error.h"

#include <QDir>

namespace dz {

void TDM::InstallHighlightDefinitionHandlers() {
  AppendHandler(DefPodswT.beforeOpen, [this](Dataset &) { DefPodswTBeforeOpen(); });
  AppendHandler(DefPodswT.beforePost, [this](Dataset &) { DefPodswTBeforePost(); });
}

void TDM::DefPodswTBeforeOpen() {
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return;
  EnsureHighlightTable(CommonFolder());
  EnsureHighlightTable(TemplateBinFolder(mainDir));
}

void TDM::EnsureHighlightTable(const QString &folder) {
  const CatalogueTable *cat = FindCatalogueTable(DefPodswT.tableName());
  if (!cat || folder.isEmpty() || !FindPathNoCase(folder, Database::fileName()))
    return;
  // The catalogue gives "Nazwa" 40 and "FormName" 20 characters, as the record reads them.
  const bool live = QDir::cleanPath(folder) == QDir::cleanPath(CommonFolder());
  Database *db = UpgradeDatabase(folder, live);
  if (!db)
    return;
  const auto ref = db->resolveTable(cat->def.name);
  if (ref && ref->schema == QLatin1String("main"))
    return;
  db->createTable(cat->def);
  templateTable_ = UpgradeTable{};
  liveTable_ = UpgradeTable{};
}

QString HighlightDefinitionName(const QString &name, const QString &userName, int width) {
  const QString suffix = QStringLiteral(" (") + userName + QLatin1Char(')');
  if (name.contains(suffix))
    return name;
  // The suffix stays whole: cut off, it would be missing at the next save and be added again.
  return (name.left(qMax(0, width - static_cast<int>(suffix.size()))) + suffix).left(width);
}

void TDM::DefPodswTBeforePost() {
  Field &name = DefPodswT.fieldByName(QStringLiteral("Nazwa"));
  const int width = name.size() > 0 ? name.size() : 40;
  const QString named = HighlightDefinitionName(name.asString(), Vars().UserName, width);
  if (named != name.asString())
    name.setString(named);
}

} // namespace dz
