#include "lists/column_sums.h"

#include "foundation/money.h"
#include "foundation/ztable.h"
#include "platform/db_catalog.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace dz {

namespace {

const QString kP = QStringLiteral("@P");

bool Adds(SumKind k) {
  return k == SumKind::Count || k == SumKind::Integer || k == SumKind::Float || k == SumKind::Currency;
}

void AddChecked(int64_t &into, int64_t value, const QString &field) {
  if (__builtin_add_overflow(into, value, &into))
    throw Error(QStringLiteral("Suma kolumny %1 przekracza zakres liczb").arg(field));
}

int64_t Scaled(int64_t value, const QString &field) {
  int64_t out = 0;
  if (__builtin_mul_overflow(value, Money::kScale, &out))
    throw Error(QStringLiteral("Suma kolumny %1 przekracza zakres liczb").arg(field));
  return out;
}

int64_t FloatUnits(double value, const QString &field) {
  const double scaled = std::round(value * double(Money::kScale));
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
    throw Error(QStringLiteral("Suma kolumny %1 przekracza zakres liczb").arg(field));
  return static_cast<int64_t>(scaled);
}

int64_t StoredInteger(const QVariant &v) {
  if (v.isNull())
    return 0;
  if (v.typeId() == QMetaType::Double)
    return std::llround(v.toDouble());
  return v.toLongLong();
}

SqlFragment And(SqlFragment a, const SqlFragment &b) {
  if (b.empty())
    return a;
  a.sql = a.sql.isEmpty() ? b.sql : QStringLiteral("(") + a.sql + QStringLiteral(") AND ") + b.sql;
  a.params += b.params;
  return a;
}

QString Where(const SqlFragment &w) {
  return w.empty() ? QString() : QStringLiteral(" WHERE ") + w.sql;
}

SqlFragment HighlightCondition(int64_t bit) {
  return SqlFragment{QStringLiteral("(") + QuoteIdentifier(kP) + QStringLiteral(" & ?) <> 0"), {qint64(bit)}};
}

// The view's condition with what the plan adds to it; false when SQL cannot select the view.
struct SqlView {
  QString table;
  SqlFragment where;
  bool usable = false;
  bool highlightedOnly = false; // the view itself shows only the highlighted rows
};

SqlView ViewOf(ZTable &table, int64_t bit) {
  const Dataset::ViewSql v = table.viewSql();
  SqlView out{v.table, v.where, v.complete, false};
  // The table class's highlighted-only view is in the view's own SQL already.
  out.highlightedOnly = v.complete && table.filtered() && table.HighlightedOnly && table.HasP() && bit != 0;
  return out;
}

// The table detached from its window, silent with its calculated fields on, its controls quiet and
// its current row back at the end, whatever happens.
class WalkScope {
public:
  explicit WalkScope(ZTable &t)
      : t_(t), detach_(t, 0), silent_(t, true), calc_(t, ZTable::FlagGuard::CalcFields, true) {
    t_.disableControls();
    if (!t_.isEmpty())
      position_ = t_.bookmark();
  }
  ~WalkScope() {
    try {
      if (!position_.isEmpty())
        t_.gotoBookmark(position_);
    } catch (const std::exception &) {
      // The row went meanwhile: the table stays where the walk ended.
    }
    t_.enableControls();
  }
  WalkScope(const WalkScope &) = delete;
  WalkScope &operator=(const WalkScope &) = delete;

private:
  ZTable &t_;
  ZTable::DisableGuard detach_;
  ZTable::SilentGuard silent_;
  ZTable::FlagGuard calc_;
  QByteArray position_;
};

ColumnSums Walk(ZTable &table, const SumPlan &plan, const SumStep &step) {
  ColumnSums s;
  s.kinds = plan.kinds;
  s.units.assign(plan.kinds.size(), 0);
  std::vector<Field *> fields;
  for (const QString &name : plan.fields)
    fields.push_back(table.findField(name));
  WalkScope scope(table);
  Field *p = table.HasP() && plan.highlightBit != 0 ? table.findField(kP) : nullptr;
  bool restricted = false;
  int64_t walked = 0;
  for (table.first(); !table.eof(); table.next()) {
    const bool highlighted = p != nullptr && (p->asInt64() & plan.highlightBit) != 0;
    // From the first highlighted row on only highlighted rows count; those before it are dropped.
    if (!restricted && highlighted) {
      std::fill(s.units.begin(), s.units.end(), 0);
      s.rows = 0;
      restricted = true;
    }
    if (!restricted || highlighted) {
      for (size_t i = 0; i < fields.size(); ++i) {
        Field *f = fields[i];
        if (f == nullptr)
          continue;
        switch (s.kinds[i]) {
        case SumKind::Count:
          AddChecked(s.units[i], Money::kScale, f->name());
          break;
        case SumKind::Integer:
          AddChecked(s.units[i], Scaled(f->asInt64(), f->name()), f->name());
          break;
        case SumKind::Float:
          AddChecked(s.units[i], FloatUnits(f->asFloat(), f->name()), f->name());
          break;
        case SumKind::Currency:
          AddChecked(s.units[i], f->asMoneyUnits(), f->name());
          break;
        default:
          break;
        }
      }
      ++s.rows;
    }
    ++walked;
    if (step && !step(walked)) {
      s.stopped = true;
      break;
    }
  }
  return s;
}

ColumnSums BySql(ZTable &table, const SumPlan &plan, const SumStep &step, int chunkRows) {
  ColumnSums s;
  s.kinds = plan.kinds;
  s.units.assign(plan.kinds.size(), 0);
  SqlView view = ViewOf(table, plan.highlightBit);
  if (plan.restricted && !view.highlightedOnly)
    view.where = And(view.where, HighlightCondition(plan.highlightBit));

  // One chunk: the rows of the view among the next span of row keys, their count and sums. A span
  // is a seek and a plain aggregate, as cheap per row as one SUM over the whole view; an empty
  // stretch of keys is skipped by the next stored key.
  QString outer = QStringLiteral("COUNT(*)");
  std::vector<size_t> summed;
  for (size_t i = 0; i < plan.kinds.size(); ++i) {
    const SumKind k = plan.kinds[i];
    if (k != SumKind::Integer && k != SumKind::Float && k != SumKind::Currency)
      continue;
    const QString c = QuoteIdentifier(plan.fields[int(i)]);
    outer += k == SumKind::Float ? QStringLiteral(", SUM(CAST(ROUND(%1 * 10000) AS INTEGER))").arg(c)
                                 : QStringLiteral(", SUM(%1)").arg(c);
    summed.push_back(i);
  }
  const SqlFragment where = And(view.where, SqlFragment{QStringLiteral("rowid BETWEEN ? AND ?"), {}});
  Statement st =
      table.database()->prepare(QStringLiteral("SELECT %1 FROM %2%3").arg(outer, view.table, Where(where)));
  Statement nextKey =
      table.database()->prepare(QStringLiteral("SELECT MIN(rowid) FROM %1 WHERE rowid > ?").arg(view.table));
  constexpr qint64 kLastKey = std::numeric_limits<qint64>::max();
  const qint64 span = std::max(chunkRows, 1);
  qint64 last = std::numeric_limits<qint64>::min();
  while (last < kLastKey) {
    nextKey.reset();
    nextKey.bind(1, last);
    const QVariant first = nextKey.step() ? nextKey.column(0) : QVariant();
    nextKey.reset();
    if (first.isNull())
      break;
    const qint64 from = first.toLongLong();
    last = from > kLastKey - (span - 1) ? kLastKey : from + (span - 1);
    st.reset();
    st.bindAll(view.where.params);
    st.bind(view.where.params.size() + 1, from);
    st.bind(view.where.params.size() + 2, last);
    if (!st.step())
      break;
    const int64_t n = st.column(0).toLongLong();
    for (size_t j = 0; j < summed.size() && n > 0; ++j) {
      const size_t i = summed[j];
      const QVariant v = st.column(int(j) + 1);
      const QString &name = plan.fields[int(i)];
      int64_t add = StoredInteger(v);
      if (plan.kinds[i] == SumKind::Integer)
        add = Scaled(add, name);
      AddChecked(s.units[i], add, name);
    }
    for (size_t i = 0; i < plan.kinds.size() && n > 0; ++i)
      if (plan.kinds[i] == SumKind::Count)
        AddChecked(s.units[i], Scaled(n, plan.fields[int(i)]), plan.fields[int(i)]);
    s.rows += n;
    // Told the keys passed: the run's own total.
    if (step && !step(std::min<qint64>(last, plan.firstKey + (plan.rows - 1)) - plan.firstKey + 1)) {
      s.stopped = true;
      break;
    }
  }
  st.reset();
  return s;
}

} // namespace

SumKind SumKindOf(const Field &field) {
  if (SameNamePolish(field.name(), QStringLiteral("Lp")))
    return SumKind::Count;
  switch (field.type()) {
  case FieldType::Long:
    return SumKind::Integer;
  case FieldType::Number:
    return SumKind::Float;
  case FieldType::Money:
    return SumKind::Currency;
  case FieldType::AutoInc:
    return SumKind::Count;
  case FieldType::Logical:
    return SumKind::Zero;
  default:
    return SumKind::None;
  }
}

QString SumText(SumKind kind, int64_t units) {
  const QLocale locale;
  const QString point = locale.decimalPoint();
  const QChar decimal = point.isEmpty() ? QLatin1Char(',') : point.front();
  switch (kind) {
  case SumKind::None:
    return {};
  case SumKind::Zero:
    return QStringLiteral("0");
  case SumKind::Currency: {
    const QString group = locale.groupSeparator();
    return Money::FromUnits(units).Format(2, decimal, group.isEmpty() ? QChar() : group.front());
  }
  default: {
    // The float text of an exact total: no grouping and no trailing zeros.
    QString t = Money::FromUnits(units).Format(4, decimal, QChar());
    while (t.endsWith(QLatin1Char('0')))
      t.chop(1);
    if (t.endsWith(decimal))
      t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
  }
  }
}

QStringList ColumnSums::Texts() const {
  QStringList out;
  for (size_t i = 0; i < kinds.size(); ++i)
    out << SumText(kinds[i], i < units.size() ? units[i] : 0);
  return out;
}

SumPlan PlanSums(ZTable &table, const QStringList &fields, int64_t highlightBit) {
  SumPlan plan;
  plan.fields = fields;
  plan.highlightBit = table.HasP() ? highlightBit : 0;
  for (const QString &name : fields) {
    const Field *f = table.findField(name);
    const SumKind k = f ? SumKindOf(*f) : SumKind::None;
    plan.kinds.push_back(k);
    // A calculated number only exists row by row; "Lp" only counts.
    if (f && f->kind() != FieldKind::Data && Adds(k) && k != SumKind::Count)
      plan.bySql = false;
  }
  const SqlView view = ViewOf(table, plan.highlightBit);
  if (!view.usable)
    plan.bySql = false;
  if (!plan.bySql) {
    plan.rows = table.recordCount();
    return plan;
  }
  if (view.highlightedOnly) {
    plan.restricted = true;
  } else if (plan.highlightBit != 0) {
    const SqlFragment marked = And(view.where, HighlightCondition(plan.highlightBit));
    Statement st = table.database()->prepare(
        QStringLiteral("SELECT 1 FROM %1%2 LIMIT 1").arg(view.table, Where(marked)));
    st.bindAll(marked.params);
    plan.restricted = st.step();
    st.reset();
  }
  // The run passes the table's keys from the first to the last: their span is its total, found by
  // the key's index, where a count of the view's rows would cost a pass of its own.
  // Each end alone: the engine finds a lone MIN or MAX of the key by a seek, both together by a scan.
  const QVariant first =
      table.database()->scalar(QStringLiteral("SELECT MIN(rowid) FROM %1").arg(view.table));
  const QVariant last = table.database()->scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(view.table));
  if (!first.isNull() && !last.isNull()) {
    plan.firstKey = first.toLongLong();
    plan.rows = last.toLongLong() - plan.firstKey + 1;
  }
  return plan;
}

ColumnSums RunSums(ZTable &table, const SumPlan &plan, const SumStep &step, int chunkRows) {
  return plan.bySql ? BySql(table, plan, step, chunkRows) : Walk(table, plan, step);
}

} // namespace dz
