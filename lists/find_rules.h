// The search of a list window without its widgets: the history of searched texts kept beside each
// table, the text a field's value is compared as, the match of the options, and the search itself
// over a table (the engine's locate first when asked, then a scan row by row that the user can
// break).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dz {

class Dataset;
class Field;
class ZTable;

// ---- history of searched texts

inline constexpr int kFindHistoryMax = 20;

// <folder>/<table name without its ".DB" extension>.FRC, "Kontrah.DB" → "Kontrah.FRC"; an existing
// file is found without regard to letter case.
QString FindHistoryPath(const QString &folder, const QString &tableName);
// At most the first 20 lines, oldest first; a missing file reads as empty (and is created empty).
QStringList ReadFindHistory(const QString &path);
// One text a line, oldest first, code page 1250 with CR LF, replaced whole.
void WriteFindHistory(const QString &path, const QStringList &oldestFirst);
// The history after a search for `text`: moved or added as the newest, at most 20 kept; an empty
// text changes nothing.
QStringList AddToFindHistory(QStringList oldestFirst, const QString &text);

// ---- comparing

// The text a field's value is searched as: text as it is, numbers in the program's number format
// (decimal comma), dates as dd-mm-yyyy, memo lines joined by blanks.
QString SearchValueText(const Field &field);
// Whether `value` matches `searched`: equal; with `fragment` anywhere in it; with only `beginning` at
// its start. Unless `caseSensitive`, both sides upper-cased with the Polish letters.
bool SearchTextMatches(const QString &value, const QString &searched, bool caseSensitive, bool beginning,
                       bool fragment);

// ---- the search over a table

struct FindRequest {
  QString text;
  QString field;        // the field read (after the window's TranslateText)
  QString fieldCaption; // "&Szukaj po" as shown, for the progress message
  bool quick = true;    // "Szybko": the engine's locate for a new search
  bool caseSensitive = false;
  bool beginning = true;
  bool fragment = false;
  bool backward = false;        // "&Kierunek" 1
  bool fromStart = true;        // "Ską&d" 1: from the first (last) row
  bool highlightedOnly = false; // "&Zakres" 1
};

enum class FindResult { Found, NotFound, Broken };

// "Wpisz poprawnie poszukiwaną wartość pola"
QString FindBadValueText();
// "Nie znaleziono szukanej pozycji"
QString FindNotFoundText();

// Runs the search on the table: detached from its window and silent, calculated fields on, its
// controls disabled; all of it back whatever happens. Found: the table stays on the row; otherwise
// back where it stood. A value the quick search cannot convert raises FindBadValueText().
FindResult FindInTable(ZTable &table, const FindRequest &request, bool again);

// The same search over any rows (a query's): its controls suspended while it runs. `highlighted`
// tells whether the current row counts for "&Zakres" "Podświetlone"; what it raises ends the search
// with the rows back where they stood.
FindResult FindInDataset(Dataset &dataset, const FindRequest &request, bool again,
                         const std::function<bool()> &highlighted);

} // namespace dz
