#include "lists/column_sums.h"

#include "foundation/money.h"
#include "foundation/ztable.h"
#include "platform/error.h"
#include "platform/polish_text.h"

#include <QLocale>

#include <cmath>
#include <memory>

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

// The walk over the rows of a cursor, each row's fields to the operation of their kind.
ColumnSums Walk(Dataset &cursor, const SumPlan &plan, const SumStep &step, int chunkRows) {
  ColumnSums s;
  s.kinds = plan.kinds;
  s.units.assign(plan.kinds.size(), 0);
  std::vector<Field *> fields;
  for (const QString &name : plan.fields)
    fields.push_back(cursor.findField(name));
  Field *p = plan.highlightBit != 0 ? cursor.findField(kP) : nullptr;
  const int chunk = std::max(chunkRows, 1);
  int64_t walked = 0;
  for (cursor.first(); !cursor.eof(); cursor.next()) {
    const bool highlighted = p != nullptr && (p->asInt64() & plan.highlightBit) != 0;
    // From the first highlighted row on only highlighted rows count; those before it are dropped.
    if (!s.restricted && highlighted) {
      std::fill(s.units.begin(), s.units.end(), 0);
      s.rows = 0;
      s.restricted = true;
    }
    if (!s.restricted || highlighted) {
      for (size_t i = 0; i < fields.size(); ++i) {
        const QString &name = plan.fields[int(i)];
        Field *f = fields[i];
        switch (s.kinds[i]) {
        case SumKind::Count: // "Lp" counts also where the cursor computes no row numbers
          AddChecked(s.units[i], Money::kScale, name);
          break;
        case SumKind::Integer:
          AddChecked(s.units[i], Scaled(f->asInt64(), name), name);
          break;
        case SumKind::Float:
          AddChecked(s.units[i], FloatUnits(f->asFloat(), name), name);
          break;
        case SumKind::Currency:
          AddChecked(s.units[i], f->asMoneyUnits(), name);
          break;
        default:
          break;
        }
      }
      ++s.rows;
    }
    if (++walked % chunk == 0 && step && !step(walked)) {
      s.stopped = true;
      return s;
    }
  }
  if (walked % chunk != 0 && step)
    step(walked);
  return s;
}

// A second cursor over exactly the rows the window's table offers.
std::unique_ptr<Dataset> ViewCursor(ZTable &table, int64_t bit) {
  auto second = std::make_unique<Dataset>(table.database());
  second->copySettingsFrom(table);
  // The table class's highlighted-only view is its own record filter: the second cursor gets it.
  if (table.HighlightedOnly) {
    auto inner = table.onFilterRecord;
    const bool hasP = table.HasP();
    second->onFilterRecord = [inner, bit, hasP](Dataset &d) {
      return hasP && (d.fieldByName(kP).asInt64() & bit) != 0 && (!inner || inner(d));
    };
  }
  second->open();
  return second;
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
    // A calculated number only exists row by row on the table itself; "Lp" only counts.
    if (f && f->kind() != FieldKind::Data && Adds(k) && k != SumKind::Count)
      plan.walkTable = true;
  }
  plan.rows = table.recordCount();
  return plan;
}

ColumnSums RunSums(ZTable &table, const SumPlan &plan, const SumStep &step, int chunkRows) {
  if (plan.walkTable) {
    WalkScope scope(table);
    return Walk(table, plan, step, chunkRows);
  }
  const std::unique_ptr<Dataset> cursor = ViewCursor(table, plan.highlightBit);
  return Walk(*cursor, plan, step, chunkRows);
}

} // namespace dz
