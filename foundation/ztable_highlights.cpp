// Per-user highlights of a table's rows, the passes over all rows of the view (highlight, unhighlight,
// invert, delete the highlighted ones) and the search for a text in a column.
//
// Two users may highlight rows of the same shared table at the same moment, so a highlight is never
// written back from a value read earlier: each row's change is one UPDATE addressed by the row's key
// that sets or clears only the user's bit, with "@PS" read and written inside the same transaction.
// A pass over many rows is one transaction; a Break of its progress run rolls the whole pass back.
#include "foundation/highlight_rules.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"

#include <exception>
#include <vector>

namespace dz {

namespace {

const QString kP = QStringLiteral("@P");
const QString kPS = QStringLiteral("@PS");

QString Verb(int mode) {
  switch (mode) {
  case ZTable::HighlightOn:
    return QStringLiteral("Podświetlanie");
  case ZTable::HighlightOff:
    return QStringLiteral("Odświetlanie");
  default:
    return QStringLiteral("Zmiana podświetleń");
  }
}

QString StoredTable(const ZTable &t) {
  return QStringLiteral("main.") + QuoteIdentifier(t.tableDef().name);
}

// Sets (mode 0), clears (1) or flips (2) the user's highlight of stored rows; rows already in the
// wanted state are left alone. The caller holds the transaction that makes each read and its write
// one step for every other copy of the program. The statements are prepared once per pass.
class HighlightWriter {
public:
  HighlightWriter(ZTable &t, int userNo)
      : userNo_(userNo), bit_(HighlightBit(userNo)), hasPS_(t.HasPS()),
        read_(t.database()->prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = ?")
                                        .arg(QuoteIdentifier(kP),
                                             hasPS_ ? QuoteIdentifier(kPS) : QStringLiteral("NULL"),
                                             StoredTable(t)))),
        set_(t.database()->prepare(UpdateSql(t, QStringLiteral("|")))),
        clear_(t.database()->prepare(UpdateSql(t, QStringLiteral("&")))) {}

  void Write(qint64 rowid, int mode) {
    read_.bind(1, rowid);
    if (!read_.step()) {
      read_.reset();
      return; // deleted meanwhile by another copy: nothing to highlight
    }
    const bool wasSet = HighlightBitSet(read_.column(0).toLongLong(), userNo_);
    const QString chars = read_.column(1).toString();
    read_.reset();
    const bool on = mode == ZTable::HighlightOn ? true : mode == ZTable::HighlightOff ? false : !wasSet;
    if (on == wasSet)
      return;
    Statement &update = on ? set_ : clear_;
    update.bind(1, QVariant::fromValue<qint64>(on ? bit_ : ~bit_));
    int next = 2;
    if (hasPS_)
      update.bind(next++, WithUserHighlightChar(chars, userNo_, on));
    update.bind(next, QVariant::fromValue<qint64>(rowid));
    try {
      update.step();
    } catch (...) {
      update.reset();
      throw;
    }
    update.reset();
  }

private:
  // Only the user's bit changes: "@P" | bit sets it, "@P" & ~bit clears it.
  static QString UpdateSql(const ZTable &t, const QString &op) {
    QString sql = QStringLiteral("UPDATE %1 SET %2 = (IFNULL(%2, 0) %3 ?)")
                      .arg(StoredTable(t), QuoteIdentifier(kP), op);
    if (t.HasPS())
      sql += QStringLiteral(", %1 = ?").arg(QuoteIdentifier(kPS));
    return sql + QStringLiteral(" WHERE rowid = ?");
  }

  int userNo_;
  int64_t bit_;
  bool hasPS_;
  Statement read_, set_, clear_;
};

// One row's toggle in a transaction of its own.
void ToggleStored(ZTable &t, qint64 rowid, int userNo) {
  Database::Transaction tx(*t.database());
  HighlightWriter(t, userNo).Write(rowid, ZTable::HighlightInvert);
  tx.commit();
}

// The stored rows of the table's view, in its order, read through a second cursor so that the
// table itself does not move. The table's highlighted-only view acts there as it acts here.
std::vector<qint64> ViewRows(ZTable &t) {
  Dataset second(t.database());
  second.copySettingsFrom(t); // the highlighted-only view comes with the view's conditions
  second.open();
  t.HighlightCursor = &second;
  try {
    t.Notify(UM_HIGHLIGHTSQL);
  } catch (...) {
    t.HighlightCursor = nullptr;
    throw;
  }
  t.HighlightCursor = nullptr;
  std::vector<qint64> rows;
  for (second.first(); !second.eof(); second.next())
    rows.push_back(second.currentRowId());
  return rows;
}

// The pass over the rows of the view in one transaction; false when a Break rolled it back.
bool HighlightPass(ZTable &t, int mode, int threshold) {
  const int userNo = Vars().UserNo;
  HighlightBit(userNo);
  const std::vector<qint64> rows = ViewRows(t);
  const QString verb = Verb(mode);
  Database::Transaction tx(*t.database());
  HighlightWriter writer(t, userNo);
  {
    ProgressRun run(threshold, static_cast<int64_t>(rows.size()), verb, false,
                    verb + QStringLiteral(" pozycji"));
    for (qint64 row : rows) {
      writer.Write(row, mode);
      ProgressStep();
      if (ProgressBreakRequested())
        return false;
    }
  }
  tx.commit();
  return true;
}

} // namespace

QString SetUserHighlightChar(ZTable &table, bool unhighlight) {
  if (!table.HasPS() || !table.isOpen())
    return {};
  Field &ps = table.fieldByName(kPS);
  const QString chars = WithUserHighlightChar(ps.asString(), Vars().UserNo, !unhighlight);
  if (table.state() == DatasetState::Edit || table.state() == DatasetState::Insert)
    ps.setString(chars);
  return chars;
}

bool ZTable::IsHighlighted() const {
  const int userNo = Vars().UserNo;
  if (!HasP() || !isOpen() || !HasHighlightBit(userNo))
    return false;
  if (state() == DatasetState::Edit) {
    // A toggle during an edit went straight to the stored row; the record shows the edit's start.
    const QVariant stored = database()->scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(QuoteIdentifier(kP), StoredTable(*this)),
        {QVariant::fromValue<qint64>(currentRowId())});
    return HighlightBitSet(stored.toLongLong(), userNo);
  }
  if (state() != DatasetState::Filter && isEmpty() && state() != DatasetState::Insert)
    return false;
  return HighlightBitSet(fieldByName(kP).asInt64(), userNo);
}

void ZTable::ToggleHighlight() {
  if (!HasP() || !isOpen())
    return;
  const int userNo = Vars().UserNo;
  const int64_t bit = HighlightBit(userNo);
  HourglassCursor hourglass;
  switch (state()) {
  case DatasetState::Insert: {
    // The row is not stored yet: its own record carries the highlight into the post.
    Field &p = fieldByName(kP);
    const int64_t mask = p.asInt64();
    const bool on = (mask & bit) == 0;
    p.setInteger(static_cast<int32_t>(on ? (mask | bit) : (mask & ~bit)));
    SetUserHighlightChar(*this, !on);
    break;
  }
  case DatasetState::Edit:
    ToggleStored(*this, currentRowId(), userNo);
    break;
  case DatasetState::Browse:
    if (isEmpty())
      return;
    ToggleStored(*this, currentRowId(), userNo);
    RefreshKeepPosition();
    break;
  default:
    return;
  }
  Notify(UM_HIGHLIGHTCHANGED);
}

void ZTable::SetHighlightAll(int mode) {
  if (masterSource()) {
    HighlightAllInDetail(mode);
    return;
  }
  if (!HasP() || !isOpen())
    return;
  HourglassCursor hourglass;
  HighlightPass(*this, mode, 200);
}

void ZTable::HighlightAllInDetail(int mode) {
  if (!HasP() || !isOpen())
    return;
  HighlightBit(Vars().UserNo);
  HourglassCursor hourglass;
  DisableGuard detached(*this, 1);
  SilentGuard silent(*this);
  HighlightPass(*this, mode, 20);
}

namespace {
void AllRows(ZTable &t, int mode) {
  t.SetHighlightAll(mode);
  if (t.isOpen() && t.state() == DatasetState::Browse)
    t.RefreshKeepPosition();
  t.Notify(UM_HIGHLIGHTCHANGED);
}
} // namespace

void ZTable::HighlightAll() {
  AllRows(*this, HighlightOn);
}

void ZTable::UnhighlightAll() {
  AllRows(*this, HighlightOff);
}

void ZTable::InvertHighlights() {
  AllRows(*this, HighlightInvert);
}

void ZTable::DeleteHighlighted() {
  static const QString questions[] = {
      QStringLiteral("Usuwasz WSZYSTKIE podświetlone pozycje. Kontynuować?"),
      QStringLiteral("Usuwasz BEZPOWROTNIE WSZYSTKIE podświetlone pozycje. Kontynuować?"),
      QStringLiteral("USUWASZ BEZPOWROTNIE WSZYSTKIE PODŚWIETLONE POZYCJE. Kontynuować?"),
  };
  if (HasP())
    HighlightBit(Vars().UserNo);
  bool go = true;
  for (const QString &q : questions)
    if (ConfirmMsg(q, MbYesNo + MbDefButton2) != IdYes) {
      go = false;
      break;
    }
  if (go && isOpen()) {
    int deleted = 0;
    bool completed = false;
    std::exception_ptr failure;
    {
      RightsHold rights(*this);
      DisableGuard detached(*this, 1);
      const bool wasFiltered = filtered();
      const bool wasAsking = BeforeDeleteConfirmation;
      const bool wasHighlightedOnly = HighlightedOnly;
      try {
        HighlightedOnly = true;
        BeforeDeleteConfirmation = false;
        if (filtered())
          refresh();
        else
          setFiltered(true);
        Database::Transaction tx(*database());
        bool broken = false;
        {
          ProgressRun run(20, recordCount(), QStringLiteral("Usuwanie"), false,
                          QStringLiteral("Usuwanie podświetlonych pozycji"));
          while (!isEmpty()) {
            last();
            remove();
            ++deleted;
            ProgressStep();
            if (ProgressBreakRequested()) {
              broken = true;
              break;
            }
          }
        }
        if (broken) {
          deleted = 0; // rolled back with the transaction
        } else {
          tx.commit();
          completed = true;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      // The view holds what the transaction left, also after a rollback.
      HighlightedOnly = wasHighlightedOnly;
      BeforeDeleteConfirmation = wasAsking;
      try {
        if (state() != DatasetState::Browse && isOpen())
          cancel();
        if (filtered() != wasFiltered)
          setFiltered(wasFiltered);
        else if (isOpen())
          refresh();
      } catch (...) {
        if (!failure)
          failure = std::current_exception();
      }
    }
    try {
      Notify(UM_DELETEDHIGHLIGHTED);
    } catch (const Abort &) {
    }
    if (failure)
      std::rethrow_exception(failure);
    if (completed)
      InfoMsg(QStringLiteral("OK. Usunięto %1 %2")
                  .arg(deleted)
                  .arg(NounFormForCount(QStringLiteral("pozycja"), deleted)));
  }
  Notify(UM_HIGHLIGHTCHANGED);
}

int ZTable::SetRowsHighlight(const std::vector<RowHighlight> &rows, int batch, const std::function<bool()> &step) {
  if (!HasP() || !isOpen() || rows.empty())
    return 0;
  const int userNo = Vars().UserNo;
  HighlightBit(userNo);
  batch = qMax(1, batch);
  HighlightWriter writer(*this, userNo);
  int walked = 0;
  bool stopped = false;
  while (walked < static_cast<int>(rows.size()) && !stopped) {
    // A batch is one transaction, so a large walk does not pay a commit per row; a stop keeps the
    // rows done, a failure rolls back only the open batch.
    Database::Transaction tx(*database());
    const int end = qMin(static_cast<int>(rows.size()), walked + batch);
    while (walked < end) {
      const RowHighlight &r = rows[static_cast<size_t>(walked)];
      writer.Write(r.rowid, r.on ? HighlightOn : HighlightOff);
      ++walked;
      if (step && !step()) {
        stopped = true;
        break;
      }
    }
    tx.commit();
  }
  return walked;
}

bool ZTable::FindContaining(const QString &fieldName, const QString &text) {
  if (!isOpen() || text.isEmpty())
    return false;
  Field *field = findField(fieldName);
  if (!field || !(field->type() == FieldType::Alpha || field->type() == FieldType::Memo ||
                  field->type() == FieldType::FmtMemo))
    return false;
  const bool memo = field->type() != FieldType::Alpha;
  const QString wanted = UpperCasePL(text);
  DisableGuard detached(*this, 0);
  const QByteArray position = isEmpty() ? QByteArray() : bookmark();
  HourglassCursor hourglass;
  for (first(); !eof(); next()) {
    const QString value =
        memo ? MemoFieldToString(field->asString(), true, QStringLiteral(" ")) : field->asString();
    if (UpperCasePL(value).contains(wanted))
      return true;
  }
  if (!position.isEmpty()) {
    try {
      gotoBookmark(position);
    } catch (const std::exception &) {
    }
  }
  return false;
}

SqlFragment ZTable::filteredCondition() const {
  SqlFragment condition = Dataset::filteredCondition();
  // Asked while the view's SQL is built, before the system columns are noted: the structure tells.
  if (HighlightedOnly && tableDef().findField(kP)) {
    const SqlFragment own = HighlightedRowsCondition(Vars().UserNo);
    condition.sql = condition.empty() ? own.sql : condition.sql + QStringLiteral(" AND ") + own.sql;
    condition.params += own.params;
  }
  return condition;
}

} // namespace dz
