/*
 * Turns selection conditions into one quoted text and back. Writing quotes each item separately;
 * reading collects a flat list of items, then groups it by position, so a lost item would shift
 * the fields of later triples.
 */
#include "data/selection_triples.h"

#include <QStringList>

namespace dz {

namespace {

const QChar kQuote = QLatin1Char('"');

QString QuotedItem(const QString &text) {
  QString doubled = text;
  doubled.replace(kQuote, QStringLiteral("\"\""));
  return kQuote + doubled + kQuote;
}

// The complete quoted items of the text in order. Whatever stands between items is skipped; an item
// whose closing quote is missing is no item.
QStringList QuotedItems(const QString &text) {
  QStringList items;
  qsizetype i = text.indexOf(kQuote);
  while (i >= 0) {
    QString item;
    qsizetype j = i + 1;
    for (; j < text.size(); ++j) {
      if (text[j] != kQuote) {
        item += text[j];
        continue;
      }
      // A quote directly followed by another is content: in "5""" the pair gives 5" and the last
      // quote closes the item.
      if (j + 1 < text.size() && text[j + 1] == kQuote) {
        item += kQuote;
        ++j;
        continue;
      }
      break;
    }
    // The scan ran off the end inside an item, so its partial text is dropped.
    if (j >= text.size())
      break;
    items << item;
    i = text.indexOf(kQuote, j + 1);
  }
  return items;
}

} // namespace

QString WriteSelectionTriples(const std::vector<SelectionTriple> &triples) {
  QString out;
  for (const SelectionTriple &t : triples)
    for (const QString *item : {&t.operatorText, &t.value, &t.fieldName})
      out += QuotedItem(*item) + QLatin1Char(',');
  return out;
}

std::vector<SelectionTriple> ReadSelectionTriples(const QString &text) {
  QString rest = text;
  if (rest.endsWith(QLatin1Char(',')))
    rest.chop(1);
  const QStringList items = QuotedItems(rest);
  std::vector<SelectionTriple> out;
  // With five items only k = 0 passes, leaving the last two unused.
  for (qsizetype k = 0; k + 2 < items.size(); k += 3)
    out.push_back({items[k], items[k + 1], items[k + 2]});
  return out;
}

} // namespace dz
