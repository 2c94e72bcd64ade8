// The rights filter of a table. The rows a user may not see are hidden by the table layer itself, as
// a condition of its own beside the filter text: no filter set, popped or replaced by a window or a
// data module can bring them back. The condition follows RightsFilter at every open, at every
// change of the filter and whenever the rights filter is applied.
#include "foundation/highlight_rules.h"
#include "foundation/ztable.h"

#include "platform/db_filter.h"

#include <optional>

namespace dz {

namespace {

// The table's structure: the open dataset's, else the stored table's; none without a table.
std::optional<TableDef> Structure(const ZTable &t) {
  if (t.isOpen())
    return t.tableDef();
  if (t.database() && t.database()->tableExists(t.tableName()))
    return t.database()->tableDef(t.tableName());
  return std::nullopt;
}

RightsCondition ConditionFor(const QString &rightsFilter, const TableDef &def) {
  return MakeRightsCondition(rightsFilter, def.findField(QStringLiteral("@I")),
                             def.findField(QStringLiteral("@F7")), def.findField(QStringLiteral("@P")));
}

} // namespace

void ZTable::SyncRightsCondition() {
  const std::optional<TableDef> def = Structure(*this);
  if (!def)
    return;
  const RightsCondition rights = ConditionFor(RightsFilter, *def);
  SqlFragment condition;
  if (rights.hideAll) {
    condition.sql = QStringLiteral("0");
  } else if (!rights.text.isEmpty()) {
    try {
      condition = FilterToSql(rights.text, *def, filterOptions());
    } catch (const std::exception &) {
      // A rights filter the parser refuses hides every row; applying it shows the parser's text.
      condition = SqlFragment{QStringLiteral("0"), {}};
    }
  }
  if (!condition.empty())
    condition.sql = QStringLiteral("(") + condition.sql + QStringLiteral(")");
  if (condition.sql == rightsCondition_.sql && condition.params == rightsCondition_.params)
    return;
  rightsCondition_ = condition;
  setExtraCondition(condition);
}

void ZTable::ApplyRightsFilter() {
  SyncRightsCondition();
  const std::optional<TableDef> def = Structure(*this);
  const QString condition = def ? ConditionFor(RightsFilter, *def).text : RightsFilter.trimmed();
  if (condition.isEmpty())
    SetFilter(BaseFilter);
  else if (BaseFilter.isEmpty())
    SetFilter(condition);
  else
    SetFilter(QStringLiteral("(") + BaseFilter + QStringLiteral(") AND (") + condition + QStringLiteral(")"));
}

} // namespace dz
