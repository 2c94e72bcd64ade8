/*
 * Converts between the stored texts of a report definition and the values the report code works
 * with, using string scanning instead of a full SQL parser. Column properties are written and read
 * as a flat quoted list, so both directions must agree on the order of items. MergeReportSelection
 * collects the quoted tables of two FROM lists, gives the newly joined ones free alias letters and
 * rewrites the condition to match. ParseReportResultFields goes the other way and recovers field
 * and result names from a finished query. The functions keep no changing state between calls.
 */
#include "reports/report_texts.h"

#include "data/report_definitions.h"
#include "data/tdm.h"
#include "foundation/polish_text.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <map>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

constexpr int kMaxAliases = 20;

QString AliasCountText() {
  return QStringLiteral("Przekroczony zakres AliasCount");
}

// The tables written in double quotes in a table list, each with the first letter after it.
struct QuotedTable {
  QString name;
  QChar alias;
};
// A list such as "NPrzelew" A, "Kontrah" B gives two entries with aliases A and B. A table with no
// letter after its closing quote keeps a null alias, and an opening quote without a partner ends
// the scan with the tables found so far.
std::vector<QuotedTable> QuotedTables(const QString &list) {
  std::vector<QuotedTable> out;
  qsizetype i = list.indexOf(QLatin1Char('"'));
  while (i >= 0) {
    const qsizetype close = list.indexOf(QLatin1Char('"'), i + 1);
    if (close < 0)
      break;
    QuotedTable t;
    t.name = list.mid(i + 1, close - i - 1);
    qsizetype j = close + 1;
    while (j < list.size() && list[j].isSpace())
      ++j;
    if (j < list.size() && list[j].isLetter())
      t.alias = list[j].toUpper();
    // Tested before the push, so 20 tables pass and the 21st raises the error.
    if (out.size() >= kMaxAliases)
      throw Error(AliasCountText());
    out.push_back(t);
    i = list.indexOf(QLatin1Char('"'), close + 1);
  }
  return out;
}

// The condition with each mapped alias letter (an upper-case letter right before ".") replaced;
// quoted texts and quoted field names stay as they are.
QString RemapAliases(const QString &condition, const std::map<QChar, QChar> &mapping) {
  QString out = condition;
  QChar quote;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    // Inside a quoted text only the same quote character ends it. A doubled apostrophe closes the
    // text and reopens it at once, so what follows still counts as quoted.
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      continue;
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && i + 1 < out.size() &&
        out[i + 1] == QLatin1Char('.')) {
      // Each position is looked up once and never revisited, so a mapping of A to B together with
      // B to A swaps the letters instead of chaining them.
      const auto it = mapping.find(c);
      if (it != mapping.end())
        out[i] = it->second;
    }
  }
  return out;
}

} // namespace

QString ReportAliasForm(const QString &label) {
  return TDM::ColumnNameFromLabel(label);
}

std::optional<ReportAggregate> ReportAggregateOf(const QString &grouping) {
  if (grouping.isEmpty())
    return std::nullopt;
  // Only the first character decides, and case matters: "Suma" gives SUM, "suma" gives nullopt.
  switch (grouping[0].unicode()) {
  case u'S':
    return ReportAggregate{QStringLiteral("SUM("), QStringLiteral("Suma_")};
  case u'Ś':
    return ReportAggregate{QStringLiteral("AVG("), U("Średnia_")};
  case u'N':
    return ReportAggregate{QStringLiteral("MIN("), QStringLiteral("Min_")};
  case u'X':
    return ReportAggregate{QStringLiteral("MAX("), QStringLiteral("Max_")};
  default:
    return std::nullopt;
  }
}

const QStringList &ReportAggregatePrefixes() {
  static const QStringList prefixes{QStringLiteral("Suma_"), U("Średnia_"), QStringLiteral("Min_"),
                                    QStringLiteral("Max_")};
  return prefixes;
}

QString ReportColumnTitle(const QString &item, const QStringList &labels) {
  for (const QString &prefix : ReportAggregatePrefixes()) {
    if (!item.startsWith(prefix))
      continue;
    const QString alias = item.mid(prefix.size());
    // The alias form loses characters and can't be turned back, so each label is converted and
    // compared instead. If two labels share one alias form, the first in the list gives the title.
    for (const QString &label : labels)
      if (ReportAliasForm(label) == alias)
        return prefix.chopped(1) + QLatin1Char(' ') + label;
  }
  return item;
}

// The order of the nine items is the storage format: ReadColumnDefinitions picks them out by
// position, so a change here needs the same change there and makes stored texts unreadable.
QString WriteColumnDefinitions(const std::vector<ReportColumnProperties> &columns) {
  QStringList items;
  for (const ReportColumnProperties &c : columns)
    items << c.fieldName << c.title << QString::number(c.alignment) << QString::number(c.width)
          << QString::number(c.background) << c.fontName << QString::number(c.fontSize)
          << QString::number(c.fontStyle) << QString::number(c.fontColor);
  return WriteQuotedList(items);
}

std::vector<ReportColumnProperties> ReadColumnDefinitions(const QString &text) {
  const QStringList items = ReadQuotedList(text);
  std::vector<ReportColumnProperties> out;
  auto number = [](const QString &s, qint32 def) {
    bool ok = false;
    const qint32 v = s.trimmed().toInt(&ok);
    return ok ? v : def;
  };
  // Only full groups of nine are read. With 20 items the loop takes those starting at 0 and 9,
  // then stops at 18 because 26 is past the end, and the last two items are dropped.
  for (qsizetype k = 0; k + 8 < items.size(); k += 9) {
    ReportColumnProperties c;
    c.fieldName = items[k];
    c.title = items[k + 1];
    c.alignment = number(items[k + 2], c.alignment);
    c.width = number(items[k + 3], c.width);
    c.background = number(items[k + 4], c.background);
    c.fontName = items[k + 5];
    c.fontSize = number(items[k + 6], c.fontSize);
    c.fontStyle = number(items[k + 7], c.fontStyle);
    c.fontColor = number(items[k + 8], c.fontColor);
    out.push_back(c);
  }
  return out;
}

QString ReportOwnerKey(const QString &ownerName) {
  // The cut goes by length and not by the dot: "NPrzelew.DB" becomes "NPrzelew", while
  // "Kontrah.DB" becomes "Kontrah." with the dot kept.
  return ownerName.left(8);
}

QString ReportWindowCondition(const QString &ownerName) {
  QString key = ReportOwnerKey(ownerName);
  // Doubling comes after the cut to 8 characters, so the cut can't split a doubled apostrophe.
  key.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("([OwnerTableName]='") + key + QStringLiteral("')");
}

MergedSelection MergeReportSelection(const QString &fromList, const QString &where,
                                     const QString &selection) {
  const QString fromHead = QStringLiteral("\r\nFROM ");
  // The head is taken off when present and put back on every return path, so the caller may pass
  // the list with or without it.
  QString own = fromList.startsWith(fromHead) ? fromList.mid(fromHead.size()) : fromList;
  MergedSelection out{fromHead + own, where};
  if (selection.isEmpty())
    return out;
  const qsizetype whereAt = selection.indexOf(QStringLiteral("WHERE"));
  if (whereAt < 0)
    return out;
  // Skips "WHERE" and the one character after it. A selection without the upper-case word, or with
  // nothing behind it, leaves the report's own texts unchanged.
  const QString condition = selection.mid(whereAt + 6);
  if (condition.isEmpty())
    return out;
  QString theirList;
  if (const qsizetype fromAt = selection.indexOf(QStringLiteral("FROM"));
      fromAt >= 0 && fromAt + 5 <= whereAt)
    theirList = selection.mid(fromAt + 5, whereAt - fromAt - 5);

  std::vector<QuotedTable> ownTables = QuotedTables(own);
  QChar highest;
  for (const QuotedTable &t : ownTables)
    if (!t.alias.isNull() && (highest.isNull() || t.alias > highest))
      highest = t.alias;
  std::map<QChar, QChar> mapping;
  for (const QuotedTable &theirs : QuotedTables(theirList)) {
    QChar alias;
    for (const QuotedTable &mine : ownTables)
      if (UpperCasePL(mine.name) == UpperCasePL(theirs.name)) {
        alias = mine.alias;
        break;
      }
    if (alias.isNull()) {
      // New aliases continue after the highest one in use. If the report has "NPrzelew" A and the
      // selection "Kontrah" A, the new table becomes "Kontrah" B, A maps to B, and the condition
      // A.'Nip'='1' turns into B.'Nip'='1'. Past Z the error is raised.
      alias = highest.isNull() ? QLatin1Char('B') : QChar(highest.unicode() + 1);
      if (ownTables.size() >= kMaxAliases || alias > QLatin1Char('Z'))
        throw Error(AliasCountText());
      highest = alias;
      own += QStringLiteral(", \"") + theirs.name + QStringLiteral("\" ") + alias;
      // Recorded at once, so a table named twice in the selection finds this entry the second
      // time.
      ownTables.push_back({theirs.name, alias});
    }
    if (mapping.size() >= kMaxAliases)
      throw Error(AliasCountText());
    if (!theirs.alias.isNull())
      mapping[theirs.alias] = alias;
  }
  const QString mapped = RemapAliases(condition, mapping);
  // The parentheses keep an OR inside the added condition from reaching past the AND.
  out.where = where.isEmpty() ? QStringLiteral("\r\nWHERE ") + mapped
                              : where + QStringLiteral(" AND (") + mapped + QStringLiteral(")");
  out.fromList = fromHead + own;
  return out;
}

std::vector<ReportResultField> ParseReportResultFields(const QString &queryText) {
  QString t = UpperCasePL(queryText);
  // Fields named only in the condition aren't columns of the result, so the text is cut before the
  // scan.
  if (const qsizetype w = t.indexOf(QStringLiteral("WHERE ")); w >= 0)
    t.truncate(w);
  std::vector<ReportResultField> out;
  const QString marker = QStringLiteral("A.'");
  qsizetype pos = 0;
  for (;;) {
    const qsizetype at = t.indexOf(marker, pos);
    if (at < 0)
      break;
    const bool aggregate = at > 0 && t[at - 1] == QLatin1Char('(');
    const qsizetype nameStart = at + marker.size();
    const qsizetype nameEnd = t.indexOf(QLatin1Char('\''), nameStart);
    if (nameEnd < 0)
      break;
    ReportResultField f;
    f.fieldName = t.mid(nameStart, nameEnd - nameStart);
    f.aggregate = aggregate;
    f.resultName = f.fieldName;
    pos = nameEnd + 1;
    // SELECT A.'Data', SUM(A.'Kwota') AS Suma_Kwota gives DATA with result name DATA, then KWOTA
    // with result name SUMA_KWOTA. The name runs up to a comma, a carriage return or the end of
    // the text, and the scan goes on from there.
    if (aggregate) {
      const qsizetype as = t.indexOf(QStringLiteral(" AS "), pos);
      if (as >= 0) {
        qsizetype end = as + 4;
        while (end < t.size() && t[end] != QLatin1Char(',') && t[end] != QLatin1Char('\r'))
          ++end;
        f.resultName = t.mid(as + 4, end - as - 4).trimmed();
        pos = end;
      }
    }
    const bool seen = std::any_of(out.begin(), out.end(), [&](const ReportResultField &o) {
      return SameNamePolish(o.fieldName, f.fieldName);
    });
    // The first occurrence wins, so a field listed plainly and later aggregated stays a plain one.
    if (!seen && !f.fieldName.isEmpty() && !f.resultName.isEmpty())
      out.push_back(f);
  }
  return out;
}

QString CompleteReportSql(const QString &sql, const QDate &workingDate, int userNo) {
  QString out = sql;
  // Plain text replacement, also inside quotes; other placeholders such as {OD} stay in the query.
  out.replace(QStringLiteral("{DB}"), workingDate.toString(QStringLiteral("dd.MM.yyyy")));
  out.replace(QStringLiteral("{UIde}"), QString::number(userNo));
  return out;
}

} // namespace dz
