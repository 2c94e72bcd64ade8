// Filter expressions as the original engine wrote them ("[Nazwa firmy] = 'Kow*' AND [@I] > 10",
// "NOT ([Zus])", "[Data] >= '01.02.2011'") parsed into a syntax tree and turned into a
// parameterised SQL condition. Values never become part of the SQL text.
#pragma once

#include "platform/db_catalog.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace dz {

struct SqlFragment {
  QString sql;         // with "?" placeholders
  QVariantList params; // storage form, in placeholder order
  bool empty() const { return sql.isEmpty(); }
};

// The fragment's text with each placeholder outside quoted texts and names replaced by what
// `param` makes of it (its number from 0 and its value), for a statement that carries no
// parameters of its own.
QString ReplaceParams(const SqlFragment &f, const std::function<QString(int, const QVariant &)> &param);

struct FilterOptions {
  bool caseInsensitive = false;  // compare texts without regard to case
  bool noPartialCompare = false; // "*" is an ordinary character
};

struct FilterNode {
  enum class Kind {
    Or,
    And,
    Not,
    Compare,
    IsNull,
    IsNotNull,
    Arith,
    Negate,
    Field,
    String,
    Number,
    Null,
    Bool,
    Call
  };
  Kind kind;
  QString text; // operator, field name, literal or function name
  std::vector<std::unique_ptr<FilterNode>> args;
};

// Raises DbError(BadFilter) with "Błędny filtr: …" for a text it cannot parse.
std::unique_ptr<FilterNode> ParseFilter(const QString &text);

// Raises DbError(BadFilter) for unknown fields or values that do not fit their field.
SqlFragment FilterToSql(const QString &text, const TableDef &table, const FilterOptions &options = {});
SqlFragment FilterToSql(const FilterNode &root, const TableDef &table, const FilterOptions &options = {});

} // namespace dz
