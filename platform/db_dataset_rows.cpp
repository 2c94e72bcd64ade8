// What a grid needs of the cursor beyond moving it: the rows on either side of the current one,
// read from the cursor's pages (and further pages of the same keyset order, kept apart from the
// cursor's own) without moving it, and a count of the view that gives up when it would take
// longer than the grid may wait.
#include "platform/db_dataset.h"

#include "platform/db_database.h"

#include <sqlite3.h>

#include <QElapsedTimer>

namespace dz {

namespace {

void AppendCondition(SqlFragment &into, const SqlFragment &part) {
  if (part.empty())
    return;
  into.sql = into.sql.isEmpty() ? part.sql : into.sql + QStringLiteral(" AND ") + part.sql;
  into.params += part.params;
}

// The wall clock the progress handler compares with its deadline.
qint64 NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

int PastDeadline(void *deadline) {
  return NowMs() > *static_cast<const qint64 *>(deadline) ? 1 : 0;
}

} // namespace

int Dataset::visitRowsBeside(bool forward, int count, const std::function<void(qint64)> &visit,
                             bool fromCurrent) {
  requireOpen();
  if (count <= 0 || !hasCurrent())
    return 0;

  // The rows to visit, as (page, row) pairs; pages fetched here stay out of the cursor's window.
  std::vector<std::shared_ptr<Page>> extra;
  std::vector<std::pair<const Page *, int>> rows;
  int p = pi_, r = ri_;
  if (fromCurrent)
    rows.emplace_back(pages_[p].get(), r);
  const Page *lastPage = pages_[p].get();
  int lastRow = r;
  while (static_cast<int>(rows.size()) < count) {
    if (forward ? r + 1 < pages_[p]->size() : r > 0) {
      r += forward ? 1 : -1;
    } else if (forward ? p + 1 < static_cast<int>(pages_.size()) : p > 0) {
      p += forward ? 1 : -1;
      r = forward ? 0 : pages_[p]->size() - 1;
    } else {
      break;
    }
    rows.emplace_back(pages_[p].get(), r);
    lastPage = pages_[p].get();
    lastRow = r;
  }
  bool endReached = forward ? atEnd_ : atStart_;
  // Backwards on an ascending leading term the key condition alone makes the engine walk the index
  // from its far end; a bound on that term lets it seek: first the rows up to the key's leading
  // value, then those whose leading term is null (they come first in the order).
  enum Phase { UpToKey, NullLed, Plain };
  Phase phase = !forward && !order_.empty() && !order_[0].desc ? UpToKey : Plain;
  const bool rowidLed = !order_.empty() && order_[0].column < 0; // never null
  while (static_cast<int>(rows.size()) < count && !endReached) {
    const int want = std::max(count - static_cast<int>(rows.size()), 16);
    const QVariantList key = keyOf(*lastPage, lastRow);
    SqlFragment from = keyCondition(key, lastPage->rowids[lastRow], forward, false);
    const QVariant lead = rowidLed        ? QVariant(lastPage->rowids[lastRow])
                          : key.isEmpty() ? QVariant()
                                          : key.front();
    if (phase == UpToKey && lead.isNull())
      phase = NullLed;
    SqlFragment bound;
    if (phase == UpToKey)
      bound = SqlFragment{order_[0].expr + QStringLiteral(" <= ?"), {lead}};
    else if (phase == NullLed)
      bound = SqlFragment{order_[0].expr + QStringLiteral(" IS NULL"), {}};
    readingBeside_ = true;
    std::shared_ptr<Page> page;
    try {
      page = fetch(forward, &from, want, phase == Plain ? nullptr : &bound);
    } catch (...) {
      readingBeside_ = false;
      throw;
    }
    readingBeside_ = false;
    const bool shortPage = page->size() < want;
    if (shortPage && phase == UpToKey && !rowidLed)
      phase = NullLed;
    else
      endReached = shortPage;
    if (page->size() == 0)
      continue;
    extra.push_back(page);
    for (int i = 0; i < page->size() && static_cast<int>(rows.size()) < count; ++i)
      rows.emplace_back(page.get(), i);
    lastPage = page.get();
    lastRow = page->size() - 1;
  }

  // Each row shown through the record filter's overlay, its calculated fields computed apart.
  const Page *savedPage = filterPage_;
  const int savedRow = filterRow_;
  const DatasetState savedState = state_;
  std::vector<QVariant> savedCalc = calcValues_;
  const bool anyCalc =
      std::any_of(fields_.begin(), fields_.end(), [](const auto &f) { return f->isCalculated(); });
  auto restore = [&] {
    filterPage_ = savedPage;
    filterRow_ = savedRow;
    state_ = savedState;
    calcValues_ = savedCalc;
    calcValuesHeld_ = true;
    visiting_ = false;
    lookupDone_.assign(fields_.size(), 0);
  };
  try {
    for (const auto &[page, row] : rows) {
      filterPage_ = page;
      filterRow_ = row;
      visiting_ = true;
      lookupDone_.assign(fields_.size(), 0);
      if (anyCalc) {
        for (auto &f : fields_)
          if (f->isCalculated())
            calcValues_[f->index()] = QVariant();
        if (calcFieldsWanted()) {
          state_ = DatasetState::CalcFields;
          doOnCalcFields();
        }
      }
      state_ = DatasetState::Filter;
      visit(page->rowids[row]);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return static_cast<int>(rows.size());
}

int Dataset::countBudgeted(const SqlFragment *extra, qint64 deadlineMs) {
  SqlFragment w = where_;
  if (extra)
    AppendCondition(w, *extra);
  // COUNT(*) of a whole table is one engine step the progress handler never interrupts; counting
  // the row ids walks the rows and gives up in time.
  const QString sql = QStringLiteral("SELECT COUNT(rowid) FROM %1%2")
                          .arg(schemaTable_, w.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.sql);
  sqlite3 *h = db_->handle();
  sqlite3_stmt *st = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
    return -1;
  for (int i = 0; i < w.params.size(); ++i)
    BindStorage(st, i + 1, w.params[i]);
  sqlite3_progress_handler(h, 1000, PastDeadline, &deadlineMs);
  const int rc = sqlite3_step(st);
  sqlite3_progress_handler(h, 0, nullptr, nullptr);
  const int n = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  return n;
}

bool Dataset::countWithin(int budgetMs, ViewPosition &out) {
  requireOpen();
  // A budget already spent gives up before the engine is asked (a short count would never reach
  // the progress handler).
  if (hasRecordFilter() || budgetMs < 0 || (rowsPending && rowsPending()))
    return false;
  const qint64 deadline = NowMs() + budgetMs;
  if (count_ < 0)
    count_ = windowCount();
  int total = count_;
  if (total < 0) {
    total = countBudgeted(nullptr, deadline);
    if (total < 0)
      return false;
    count_ = total;
  }
  int position = 0;
  if (hasCurrent()) {
    if (recStart_ > 0) {
      position = recStart_ - 1 + ri_;
      for (int i = 0; i < pi_; ++i)
        position += pages_[i]->size();
    } else {
      const Page &cp = *pages_[pi_];
      SqlFragment before = keyCondition(keyOf(cp, ri_), cp.rowids[ri_], false, false);
      position = countBudgeted(&before, deadline);
      if (position < 0)
        return false;
    }
  }
  out.count = total;
  out.position = position;
  return true;
}

Dataset::ViewSql Dataset::viewSql() const {
  requireOpen();
  completePendingRows();
  QStringList order;
  for (const auto &o : order_)
    order << o.expr + (o.desc ? QStringLiteral(" DESC") : QString());
  return ViewSql{schemaTable_, where_, !hasRecordFilter(), order.join(QStringLiteral(", "))};
}

} // namespace dz
