#include "registers/transfer_bulk_rules.h"

#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"

#include <vector>

namespace dz {

namespace {

const QString kI = QStringLiteral("@I");

// The user's highlighted rows alone for the scope; Filtered and the highlighted-only flag come back
// as the window had them, and the view is read again either way: rows changed meanwhile may have
// left it.
class HighlightedOnlyView {
public:
  explicit HighlightedOnlyView(ZTable &t)
      : t_(t), filtered_(t.filtered()), highlightedOnly_(t.HighlightedOnly) {
    try {
      t_.HighlightedOnly = true;
      if (!filtered_)
        t_.setFiltered(true);
      else
        t_.refresh();
    } catch (...) {
      Restore();
      throw;
    }
  }
  ~HighlightedOnlyView() { Restore(); }
  HighlightedOnlyView(const HighlightedOnlyView &) = delete;
  HighlightedOnlyView &operator=(const HighlightedOnlyView &) = delete;

private:
  void Restore() noexcept {
    t_.HighlightedOnly = highlightedOnly_;
    try {
      if (!t_.isOpen())
        return;
      if (t_.filtered() != filtered_)
        t_.setFiltered(filtered_);
      else
        t_.refresh();
    } catch (const std::exception &) {
      // The run's own error, if any, is the one the user sees; the list reads its rows again anyway.
    }
  }

  ZTable &t_;
  bool filtered_, highlightedOnly_;
};

// A row left in edit by a failed change is dropped without asking.
void CancelQuietly(ZTable &t) noexcept {
  if (!t.isOpen() || t.state() == DatasetState::Browse)
    return;
  const bool ask = t.BeforeCancelConfirmation;
  t.BeforeCancelConfirmation = false;
  try {
    t.cancel();
  } catch (const std::exception &) {
  }
  t.BeforeCancelConfirmation = ask;
}

// The identifiers of the rows of the view, in its order.
std::vector<int> RowIds(ZTable &t) {
  // Only "@I" is read: the calculated columns' lookups are not needed for it.
  ZTable::FlagGuard noCalc(t, ZTable::FlagGuard::CalcFields, false);
  std::vector<int> ids;
  for (t.first(); !t.eof(); t.next())
    ids.push_back(t.CurrentId());
  return ids;
}

} // namespace

QString ChangedRowsText(int count) {
  return QStringLiteral("OK. Zmieniono %1 %2")
      .arg(count)
      .arg(NounFormForCount(QStringLiteral("pozycja"), count));
}

int ChangeHighlightedRows(ZTable &table, const HighlightedRowsChange &run) {
  ZTable &t = table;
  int changed = 0;
  std::exception_ptr failure;
  {
    // The list is detached at its row. The index stays: a new one would drop the window's period
    // range, and the list taken below fixes the rows and their order anyway.
    ZTable::DisableGuard detached(t, 1);
    {
      ZTable::RightsHold rights(t);
      ZTable::FlagGuard silentPost(t, ZTable::FlagGuard::Post, true);
      try {
        std::vector<int> ids;
        {
          HighlightedOnlyView highlighted(t);
          ids = RowIds(t);
          ProgressRun progress(10, qint64(ids.size()), run.caption, false, QStringLiteral("Zmiana..."));
          try {
            for (const int id : ids) {
              ProgressStep();
              // A row another user deleted or unhighlighted meanwhile is passed over.
              if (t.locate(kI, id) && run.wanted(t)) {
                EditWithRetry(t);
                run.change(t);
                PostChecked(t);
                ++changed;
              }
              if (ProgressBreakRequested())
                break;
            }
          } catch (...) {
            // Before the view changes back, which would post what the row holds.
            CancelQuietly(t);
            throw;
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (run.afterChange) {
      try {
        run.afterChange();
      } catch (...) {
        if (!failure)
          failure = std::current_exception();
      }
    }
  }
  if (failure)
    std::rethrow_exception(failure);
  return changed;
}

bool PayerIsOwnFirm(bool zus, const QString &payer1, const QString &payer2, const OwnFirmNames &firm) {
  if (zus)
    return UpperCasePL(payer1) == UpperCasePL(firm.shortName);
  return UpperCasePL(payer1) == UpperCasePL(firm.name1) && UpperCasePL(payer2) == UpperCasePL(firm.name2);
}

bool DateChanges(const QDate &stored, const QDate &newDate) {
  return stored != newDate;
}

} // namespace dz
