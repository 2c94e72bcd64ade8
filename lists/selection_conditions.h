// The selection conditions of a list window, without widgets: the operators and field classes, the
// validation of a condition row, the SQL text built from the rows, the user's rows of Query.db, the
// report's condition triples, and the run that highlights or unhighlights the rows found.
//
// The SQL text keeps the program's local SQL form (A.'field', values between double quotes, dates
// DD.MM.YYYY) so that the user sees and may edit it, but no typed value reaches it as typed: a
// double quote inside a value is doubled, numbers are parsed and written in the translator's number
// form, dates must be real dates and carry a four-digit year. The text runs only as one read-only
// SELECT, and the rows found change only where the window's own view (filter, range, rights) offers
// them.
#pragma once

#include "foundation/ztable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dz {

class Dataset;
class Field;

// ---- operators: the code of an operator is its position in the full list
const QStringList &SelectionOperators();
inline constexpr int kShortOperatorCount = 9; // codes 0-8: no pattern operators
// -1 for a text that is not in the full list.
int OperatorCode(const QString &text);

// ---- field classes, by the type of the queried field
enum class ConditionClass { Coded, Integer, Float, DateTime, String, Memo, Other };
ConditionClass ConditionClassOf(const Field &field);
// The operators offered for the field (short or full list, the empty text first).
QStringList OperatorsFor(const Field &field);
// "0" for plain numeric fields, empty otherwise.
QString InitialConditionValue(const Field &field);
// Whether the dialog offers a row for the field.
bool OffersConditionField(const Field &field, bool showSystemColumns);

// The stored value of a typed display text: for a coded small integer the code its own text
// converter gives (run on a new record of a second cursor, so the table does not change), for
// other fields the text unchanged. A converter that leaves the field empty ends with dz::Abort.
QString DisplayTextToStoredValue(Dataset &dataset, const QString &fieldName, const QString &text);

// ---- one condition row
struct ConditionRow {
  QString fieldName;
  QString label;
  QString op;
  QString value;
};

// Checks a row before it is stored; returns the value to store (a date's "-" become "."). Raises
// dz::Error with the dialog's texts.
QString ValidateConditionRow(Dataset &queried, const QString &fieldName, const QString &op,
                             const QString &value);

// A typed date (DD.MM.RR or DD.MM.RRRR, any non-digit as separator) as a real date; two-digit
// years 00-49 are 20xx, 50-99 are 19xx. Invalid when it is none.
QDate ConditionDate(const QString &value);

struct SelectionSql {
  QString text;
  bool noConditions = true;
};
// "SELECT A.'@I' FROM <table> A" with the joins of lookup fields and " WHERE " and the conditions.
SelectionSql BuildSelectionSql(Dataset &queried, const std::vector<ConditionRow> &rows);

// ---- the dialog's conditions table Query.db, kept apart per user
class SelectionConditions {
public:
  SelectionConditions();
  ~SelectionConditions();
  SelectionConditions(const SelectionConditions &) = delete;
  SelectionConditions &operator=(const SelectionConditions &) = delete;

  ZTable Table; // Query.db, the current user's rows only

  Dataset *Queried = nullptr;
  QString Sql;              // the last rebuilt text
  bool NoConditions = true; // its WHERE part is empty
  // Called after every rebuild of the text (the dialog shows it).
  std::function<void()> Rebuilt;

  // Opens Query.db in the firm folder (the common one without a firm), making the table when the
  // folder lacks it; only the user's rows are seen.
  void Open();
  void Close();
  // Whether the conditions were made for this table and setting.
  bool SameAsRemembered(const Dataset &queried, bool showSystemColumns) const;
  // Deletes the user's rows and offers one row per field of the queried dataset.
  void Reinitialise(bool showSystemColumns);
  // Every row: no operator and its class's initial value; the current row stays.
  void Clear();
  // Stores one row's operator and value (validated, then the text rebuilt).
  void SetRow(const QString &fieldName, const QString &op, const QString &value);
  std::vector<ConditionRow> Rows();
  void Rebuild();
  // The report's "Warunek1" triples into the rows, and the rows with an operator out as triples.
  void LoadTriples(const QString &text);
  QString Triples();

  // Insert and delete are refused while locked (always except during re-initialisation).
  bool Locked = true;

private:
  QString remembered_;
  bool rememberedSystemColumns_ = false;
  bool rebuilding_ = false;
};

// ---- running
enum class SelectionCommand { Highlight = 0, Unhighlight = 1, NoChange = 2 };
// The question before a run; showHighlighted: "&Podświetlone" (true) or "&Wszystkie".
QString SelectionQuestion(SelectionCommand command, bool noConditions, bool showHighlighted);
// What replaces a failure of a value that does not fit its field.
QString SelectionTypeMismatchText();
// "@I" of the rows the text selects. The text runs on the table's database as one read-only
// SELECT; anything else is refused with the translator's message.
std::vector<qint64> RunSelectionQuery(ZTable &table, const QString &sql);

struct SelectionOutcome {
  int found = 0;
  int changed = 0;
  bool stopped = false;
};
// Sets or clears the user's highlight of the rows with these "@I" that the table's view offers,
// in batches under a progress run ("Podświetlanie" / "Odświetlanie"); a Break keeps the rows done.
// The summary is shown, also before a failure passes on.
SelectionOutcome ApplySelectionHighlights(ZTable &table, const std::vector<qint64> &ids, bool set);
// A condition's text made ready to highlight its rows: one UPDATE over the rows the text selects
// where the table's view is plain SQL and the text selects one column of identifiers with no
// parameters; otherwise the rows' "@I", read at once and found one by one in the view.
struct SelectionRun {
  QString text;            // the condition's text for the one UPDATE, or empty
  std::vector<qint64> ids; // without a text: the rows the text selects
};
// Raises as RunSelectionQuery does.
SelectionRun PrepareSelectionRun(ZTable &table, const QString &sql);
// Sets or clears the user's highlight of the rows of the run that the table's view offers, with the
// summary and the counts of ApplySelectionHighlights. The one-statement way changes the rows in one
// transaction, too short for a progress run.
SelectionOutcome ApplySelectionRun(ZTable &table, const SelectionRun &run, bool set);
// The summary's text and whether it is a warning.
QString SelectionSummary(const SelectionOutcome &outcome, bool set, bool *warning = nullptr);

} // namespace dz
