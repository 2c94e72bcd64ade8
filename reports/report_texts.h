// The texts of a report definition that the report engine reads and writes, without tables: the
// alias form of a label and the aggregate names, the column properties of "DefinicjeKolumn", the
// report window's condition on the definitions table, the merge of a hand-made selection into the
// report's query, the result fields read back from a stored query and the completion of the query
// before a run. All of it reads text typed or stored by users and never fails on a broken one
// except where a message is due.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dz {

// ---- column names

// The alias form of a label: blanks, "-", "." and "@" become "_", "%" becomes "Procent", the Polish
// letters become plain ones.
QString ReportAliasForm(const QString &label);

// The aggregate of a row-grouped report by the first character of "Grupowanie": "S" SUM, "Ś" AVG,
// "N" MIN, "X" MAX; nullopt for any other text.
struct ReportAggregate {
  QString function; // "SUM(" …
  QString prefix;   // "Suma_" …
};
std::optional<ReportAggregate> ReportAggregateOf(const QString &grouping);
// The four prefixes "Suma_", "Średnia_", "Min_", "Max_".
const QStringList &ReportAggregatePrefixes();
// The title a column of the result shows: an aggregated column ("Suma_Nr_rach_zleceniod_") is
// titled by the aggregate's name and the label of its field ("Suma Nr rach.zleceniod."); any
// other item is its own title.
QString ReportColumnTitle(const QString &item, const QStringList &labels);

// ---- column properties ("DefinicjeKolumn")

// Colours are signed 32-bit values as the system writes them: the system colours are negative.
inline constexpr qint32 kWindowBackgroundColor = -2147483643;
inline constexpr qint32 kWindowTextColor = -2147483640;

struct ReportColumnProperties {
  QString fieldName = QStringLiteral("Numer");
  QString title = QStringLiteral("Numer");
  int alignment = 2; // 0 left, 1 right, 2 centre
  int width = 72;    // pixels
  qint32 background = kWindowBackgroundColor;
  QString fontName;
  int fontSize = 0;
  int fontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
  qint32 fontColor = 0;

  bool operator==(const ReportColumnProperties &) const = default;
};
// Nine quoted items a column, columns in grid order, all joined by ",".
QString WriteColumnDefinitions(const std::vector<ReportColumnProperties> &columns);
// An unfinished last column is dropped; a number that does not read keeps the default.
std::vector<ReportColumnProperties> ReadColumnDefinitions(const QString &text);

// ---- the definitions of one owner

// The first 8 characters of the owner's name, as "OwnerTableName" keeps it.
QString ReportOwnerKey(const QString &ownerName);
// "([OwnerTableName]='NPrzelew')": the report window's condition on the definitions table, the
// name quoted for the filter parser (an apostrophe doubled).
QString ReportWindowCondition(const QString &ownerName);

// ---- the selection made in the condition dialog or by hand

struct MergedSelection {
  QString fromList; // "\r\nFROM " and the table list
  QString where;    // "" or "\r\nWHERE " …
};
// Merges the condition of a selection statement ("Selekcja SQL") into the report's FROM list and
// WHERE text: the selection's quoted tables join the report's (each at most once, with an alias of
// its own), and the letters of the selection's aliases in the condition are mapped to the report's.
// Letters inside quoted texts of the condition are left alone. More than 20 quoted tables raise
// "Przekroczony zakres AliasCount".
MergedSelection MergeReportSelection(const QString &fromList, const QString &where, const QString &selection);

// ---- the result of a stored query

struct ReportResultField {
  QString fieldName;  // the working table's field, in upper case
  QString resultName; // the aggregate's name, in upper case, or the field name
  bool aggregate = false;
};
// The columns read back from a query text: every A.'field' before the first "WHERE ", an aggregate
// when "(" stands right before it, each field once.
std::vector<ReportResultField> ParseReportResultFields(const QString &queryText);

// The stored query made ready to run: every "{DB}" becomes the date as DD.MM.YYYY and every
// "{UIde}" the user's number.
QString CompleteReportSql(const QString &sql, const QDate &workingDate, int userNo);

} // namespace dz
