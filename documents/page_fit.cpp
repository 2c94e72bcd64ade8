#include "documents/page_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <numeric>

namespace dz {

namespace {

// Device pixels a width may be off by before it counts as wider.
constexpr double kTolerance = 0.5;

// What a column of a table needs, in device pixels, its cells' paddings and borders included.
struct ColumnNeed {
  double least = 0;   // the widest word or number of the column
  double wanted = 0;  // the width the page gives it, or its longest line
  double padding = 0; // paddings and borders of its cells
};

struct TablePlan {
  int index = 0; // among the top-level tables of the document
  std::vector<ColumnNeed> need;
  double frameExtra = 0; // what the layout took beyond the table's own frame
  std::vector<std::vector<int>> bands;
};

double ContentWidth(const QTextDocument &doc) {
  return doc.pageSize().width() - 2 * doc.documentMargin();
}

// Device pixels of one pixel at 96 dpi, as the layout scales lengths.
double DeviceScale(const QTextDocument &doc) {
  const QPaintDevice *device = doc.documentLayout()->paintDevice();
  return device != nullptr ? device->logicalDpiX() / 96.0 : 1.0;
}

void LayOut(QTextDocument &doc) {
  doc.documentLayout()->documentSize();
}

std::vector<QTextTable *> TopTables(const QTextDocument &doc) {
  std::vector<QTextTable *> tables;
  for (QTextFrame *frame : doc.rootFrame()->childFrames())
    if (auto *table = qobject_cast<QTextTable *>(frame))
      tables.push_back(table);
  return tables;
}

double TableWidth(const QTextDocument &doc, QTextTable *table) {
  return doc.documentLayout()->frameBoundingRect(table).width();
}

// Calls f(block) for every block of every cell that starts at (row, column), with the cell.
template <typename F> void ForEachCellBlock(QTextTable *table, F &&f) {
  for (int row = 0; row < table->rows(); ++row)
    for (int column = 0; column < table->columns(); ++column) {
      const QTextTableCell cell = table->cellAt(row, column);
      if (cell.row() != row || cell.column() != column)
        continue;
      for (auto it = cell.begin(); !it.atEnd(); ++it)
        if (const QTextBlock block = it.currentBlock(); block.isValid())
          f(cell, block);
    }
}

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber();
}

// The layout had to break a word or a number of the table across lines.
bool BreaksInsideWords(QTextTable *table) {
  bool broken = false;
  ForEachCellBlock(table, [&broken](const QTextTableCell &, const QTextBlock &block) {
    const QTextLayout *layout = block.layout();
    if (broken || layout == nullptr)
      return;
    const QString text = block.text();
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int end = line.textStart() + line.textLength();
      if (end > 0 && end < text.size() && IsWordChar(text[end - 1]) && IsWordChar(text[end])) {
        broken = true;
        return;
      }
    }
  });
  return broken;
}

void KeepNumbersWhole(QTextTable *table, QTextCursor &cursor) {
  ForEachCellBlock(table, [&cursor](const QTextTableCell &, const QTextBlock &block) {
    if (block.blockFormat().nonBreakableLines() || !IsNumberText(block.text()))
      return;
    cursor.setPosition(block.position());
    QTextBlockFormat format;
    format.setNonBreakableLines(true);
    cursor.mergeBlockFormat(format);
  });
}

double CellPadding(const QTextTableCell &cell, const QTextTableFormat &table, double scale) {
  const QTextTableCellFormat f = cell.format().toTableCellFormat();
  auto padding = [&](QTextFormat::Property p) {
    return f.hasProperty(p) ? f.doubleProperty(p) : table.cellPadding();
  };
  return (padding(QTextFormat::TableCellLeftPadding) + padding(QTextFormat::TableCellRightPadding) +
          f.leftBorder() + f.rightBorder()) *
         scale;
}

// The widest run of the block's text between blanks, as the layout would set it (a word is kept
// whole also where the layout could break it after "/" or "-").
double WidestWord(const QTextBlock &block) {
  const QTextDocument *doc = block.document();
  QPaintDevice *device = doc->documentLayout()->paintDevice();
  double widest = 0, current = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QFontMetricsF metrics(fragment.charFormat().font().resolve(doc->defaultFont()), device);
    const QString text = fragment.text();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !text[i].isSpace())
        continue;
      current += metrics.horizontalAdvance(text.mid(start, i - start));
      if (i < text.size()) {
        widest = std::max(widest, current);
        current = 0;
      }
      start = i + 1;
    }
  }
  // A little over: the layout's shaping may set a word a hair wider than measured alone.
  return std::max(widest, current) * 1.01;
}

// `constraints`: the widths the page gave the columns; `factor`: how much smaller the text was made.
std::vector<ColumnNeed> MeasureColumns(QTextTable *table, double scale, const QList<QTextLength> &constraints,
                                       double factor) {
  const QTextTableFormat format = table->format();
  std::vector<ColumnNeed> need(size_t(table->columns()));
  std::vector<double> longest(need.size(), 0);
  ForEachCellBlock(table, [&](const QTextTableCell &cell, const QTextBlock &block) {
    const QTextLayout *layout = block.layout();
    if (layout == nullptr)
      return;
    ColumnNeed &n = need[size_t(cell.column())];
    const double padding = CellPadding(cell, format, scale);
    n.padding = std::max(n.padding, padding);
    if (cell.columnSpan() > 1)
      return;
    const QTextBlockFormat bf = block.blockFormat();
    const double margins = bf.leftMargin() + bf.rightMargin() + bf.textIndent();
    const double whole = layout->maximumWidth() + margins;
    const double word =
        bf.nonBreakableLines() ? whole : std::max(layout->minimumWidth(), WidestWord(block)) + margins;
    n.least = std::max(n.least, word + padding);
    longest[size_t(cell.column())] = std::max(longest[size_t(cell.column())], whole + padding);
  });
  for (size_t i = 0; i < need.size(); ++i) {
    ColumnNeed &n = need[i];
    const QTextLength length = qsizetype(i) < constraints.size() ? constraints[qsizetype(i)] : QTextLength();
    n.least = std::max(n.least, n.padding + 1);
    n.wanted = length.type() == QTextLength::FixedLength ? length.rawValue() * scale * factor : longest[i];
    n.wanted = std::max(n.wanted, n.least);
  }
  return need;
}

// The table's width beyond its columns: its margins, borders and spacing.
double TableFrame(QTextTable *table, int n, double scale) {
  const QTextTableFormat f = table->format();
  return (f.leftMargin() + f.rightMargin() + 2 * (f.border() + f.padding()) + 2 * n * f.border() +
          (n + 1) * f.cellSpacing()) *
         scale;
}

// Widths of the columns within `room`: each its least width and a like share of what it wanted more.
std::vector<double> Narrowed(const std::vector<ColumnNeed> &need, const std::vector<int> &columns,
                             double room) {
  double least = 0, more = 0;
  for (int c : columns) {
    least += need[size_t(c)].least;
    more += need[size_t(c)].wanted - need[size_t(c)].least;
  }
  const double share = more > 0 ? std::clamp((room - least) / more, 0.0, 1.0) : 0.0;
  std::vector<double> widths;
  for (int c : columns)
    widths.push_back(need[size_t(c)].least + share * (need[size_t(c)].wanted - need[size_t(c)].least));
  return widths;
}

double LeastOf(const std::vector<ColumnNeed> &need, const std::vector<int> &columns) {
  double sum = 0;
  for (int c : columns)
    sum += need[size_t(c)].least;
  return sum;
}

void SetWidths(QTextTable *table, const std::vector<double> &widths, double scale) {
  QTextTableFormat format = table->format();
  QList<QTextLength> constraints;
  for (double w : widths)
    constraints.append(QTextLength(QTextLength::FixedLength, w / scale));
  format.setColumnWidthConstraints(constraints);
  table->setFormat(format);
}

// The smallest point size of the table's text (0: none set).
double SmallestPoints(QTextTable *table, double documentPoints) {
  double smallest = 0;
  ForEachCellBlock(table, [&](const QTextTableCell &, const QTextBlock &block) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const double p = it.fragment().charFormat().fontPointSize();
      const double points = p > 0 ? p : documentPoints;
      if (points > 0 && (smallest == 0 || points < smallest))
        smallest = points;
    }
  });
  return smallest;
}

void ScaleText(QTextTable *table, double factor, double documentPoints) {
  struct Run {
    int from, to;
    double points;
    bool wholeBlock;
  };
  auto points = [documentPoints](const QTextCharFormat &f) {
    return f.fontPointSize() > 0 ? f.fontPointSize() : documentPoints;
  };
  // Gathered first: changing a format joins and splits the fragments being walked.
  std::vector<Run> runs;
  ForEachCellBlock(table, [&](const QTextTableCell &, const QTextBlock &block) {
    runs.push_back({block.position(), block.position(), points(block.charFormat()), true});
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      runs.push_back({f.position(), f.position() + f.length(), points(f.charFormat()), false});
    }
  });
  QTextCursor cursor(table->document());
  cursor.beginEditBlock();
  for (const Run &r : runs) {
    QTextCharFormat change;
    change.setFontPointSize(r.points * factor);
    cursor.setPosition(r.from);
    if (r.wholeBlock) {
      cursor.mergeBlockCharFormat(change);
    } else {
      cursor.setPosition(r.to, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(change);
    }
  }
  cursor.endEditBlock();
}

// Columns in bands that each fit `room`; the first column opens every further band when it takes
// at most a quarter of the room.
std::vector<std::vector<int>> Bands(const std::vector<ColumnNeed> &need, double room) {
  const bool repeatFirst = need.size() > 1 && need[0].least <= room / 4;
  std::vector<std::vector<int>> bands(1);
  double used = 0;
  for (int c = 0; c < int(need.size()); ++c) {
    const double w = need[size_t(c)].least;
    const bool onlyRepeated = bands.back().size() == 1 && repeatFirst && bands.size() > 1;
    if (!bands.back().empty() && !onlyRepeated && used + w > room) {
      bands.emplace_back();
      used = 0;
      if (repeatFirst) {
        bands.back().push_back(0);
        used = need[0].least;
      }
    }
    bands.back().push_back(c);
    used += w;
  }
  return bands;
}

// The layout breaks lines also after "/" or "-" inside a word; a word it would break so starts a
// line of its own instead, its column being as wide as its widest word.
void KeepWordsWhole(QTextDocument &doc, QTextTable *table) {
  for (int round = 0; round < 4; ++round) {
    LayOut(doc);
    std::vector<int> breaks;
    ForEachCellBlock(table, [&breaks](const QTextTableCell &, const QTextBlock &block) {
      const QTextLayout *layout = block.layout();
      if (layout == nullptr)
        return;
      const QString text = block.text();
      for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int end = line.textStart() + line.textLength();
        if (end <= 0 || end >= text.size() || text[end - 1].isSpace() || text[end].isSpace())
          continue;
        const int blank = int(text.lastIndexOf(QLatin1Char(' '), end - 1));
        if (blank > line.textStart())
          breaks.push_back(block.position() + blank);
        return;
      }
    });
    if (breaks.empty())
      return;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int position : breaks) {
      cursor.setPosition(position);
      cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
      cursor.insertText(QString(QChar::LineSeparator));
    }
    cursor.endEditBlock();
  }
}

TablePlan PlanTable(QTextDocument &doc, int index, double smallestPoints) {
  QTextTable *table = TopTables(doc)[size_t(index)];
  const double page = ContentWidth(doc);
  const double scale = DeviceScale(doc);
  const double documentPoints = doc.defaultFont().pointSizeF();
  const double smallest = SmallestPoints(table, documentPoints);
  // The text gets no smaller than readable, nor smaller than it was.
  const double smallestFactor = smallest > smallestPoints ? smallestPoints / smallest : 1.0;
  const int columns = table->columns();
  const QList<QTextLength> given = table->format().columnWidthConstraints();
  double factor = 1;
  TablePlan plan;
  plan.index = index;
  std::vector<int> all(static_cast<size_t>(columns));
  std::iota(all.begin(), all.end(), 0);
  for (int attempt = 0; attempt < 8; ++attempt) {
    LayOut(doc);
    plan.need = MeasureColumns(table, scale, given, factor);
    const double room = page - TableFrame(table, columns, scale) - plan.frameExtra;
    const double least = LeastOf(plan.need, all);
    if (least <= room) {
      plan.bands = {all};
      SetWidths(table, Narrowed(plan.need, all, room), scale);
      LayOut(doc);
      const double over = TableWidth(doc, table) - page;
      if (over <= kTolerance) {
        KeepWordsWhole(doc, table);
        return plan;
      }
      plan.frameExtra += over + kTolerance;
      continue;
    }
    if (factor <= smallestFactor + 1e-3) {
      plan.bands = Bands(plan.need, room);
      return plan;
    }
    double padding = 0;
    for (const ColumnNeed &n : plan.need)
      padding += n.padding;
    const double text = least - padding;
    const double wanted = text > 0 ? factor * (room - padding) / text * 0.99 : smallestFactor;
    const double next = std::clamp(wanted, smallestFactor, std::max(smallestFactor, factor * 0.99));
    ScaleText(table, next / factor, documentPoints);
    factor = next;
  }
  if (plan.bands.empty())
    plan.bands = {all};
  return plan;
}

// A column wider than the page even on its own: its long words may break anywhere rather than
// run off the paper.
void BreakAnywhereIfWider(QTextDocument &doc) {
  const double page = ContentWidth(doc);
  for (QTextTable *table : TopTables(doc))
    if (TableWidth(doc, table) > page + kTolerance) {
      QTextOption option = doc.defaultTextOption();
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      doc.setDefaultTextOption(option);
      return;
    }
}

// Leaves only the band's columns of the table (none: the table goes), narrowed to the page.
void ApplyBand(QTextDocument &doc, const TablePlan &plan, int band) {
  QTextTable *table = TopTables(doc)[size_t(plan.index)];
  if (band >= int(plan.bands.size())) {
    table->removeColumns(0, table->columns());
    return;
  }
  const std::vector<int> &keep = plan.bands[size_t(band)];
  {
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int c = table->columns() - 1; c >= 0; --c)
      if (std::find(keep.begin(), keep.end(), c) == keep.end())
        table->removeColumns(c, 1);
    cursor.endEditBlock();
  }
  const double scale = DeviceScale(doc);
  const double page = ContentWidth(doc);
  double room = page - TableFrame(table, int(keep.size()), scale) - plan.frameExtra;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SetWidths(table, Narrowed(plan.need, keep, room), scale);
    LayOut(doc);
    const double over = TableWidth(doc, table) - page;
    if (over <= kTolerance) {
      KeepWordsWhole(doc, table);
      return;
    }
    room -= over + kTolerance;
  }
  BreakAnywhereIfWider(doc);
}

std::shared_ptr<QTextDocument> Copy(const QTextDocument &doc) {
  std::shared_ptr<QTextDocument> copy(doc.clone());
  copy->documentLayout()->setPaintDevice(doc.documentLayout()->paintDevice());
  copy->setDefaultFont(doc.defaultFont());
  copy->setDefaultTextOption(doc.defaultTextOption());
  copy->setDocumentMargin(doc.documentMargin());
  copy->setPageSize(doc.pageSize());
  copy->setBaseUrl(doc.baseUrl());
  return copy;
}

} // namespace

bool IsNumberText(const QString &text) {
  static const QRegularExpression number(QStringLiteral("^[-+]?[(]?\\d[\\d \\x{00A0}.,:/'()-]*%?$"));
  const QString t = text.trimmed();
  return !t.isEmpty() && t.size() <= 40 && number.match(t).hasMatch();
}

std::vector<std::shared_ptr<QTextDocument>> FitTablesToPage(std::shared_ptr<QTextDocument> doc,
                                                            double smallestPoints) {
  QTextDocument &d = *doc;
  LayOut(d);
  const double page = ContentWidth(d);
  const std::vector<QTextTable *> tables = TopTables(d);
  std::vector<int> wide;
  for (int i = 0; i < int(tables.size()); ++i)
    if (TableWidth(d, tables[size_t(i)]) > page + kTolerance || BreaksInsideWords(tables[size_t(i)]))
      wide.push_back(i);
  if (wide.empty())
    return {doc};

  // From here a line breaks only between words: no column gets narrower than its widest word.
  QTextOption option = d.defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  d.setDefaultTextOption(option);
  {
    QTextCursor cursor(&d);
    cursor.beginEditBlock();
    for (int i : wide)
      KeepNumbersWhole(tables[size_t(i)], cursor);
    cursor.endEditBlock();
  }
  std::vector<TablePlan> plans;
  size_t bands = 1;
  for (int i : wide) {
    plans.push_back(PlanTable(d, i, smallestPoints));
    bands = std::max(bands, plans.back().bands.size());
  }
  if (bands == 1) {
    BreakAnywhereIfWider(d);
    return {doc};
  }

  std::vector<std::shared_ptr<QTextDocument>> out;
  for (size_t b = 0; b < bands; ++b) {
    std::shared_ptr<QTextDocument> copy = Copy(d);
    // Later tables first: a table that goes leaves the earlier ones where they were.
    for (auto it = plans.rbegin(); it != plans.rend(); ++it)
      ApplyBand(*copy, *it, int(b));
    out.push_back(std::move(copy));
  }
  return out;
}

} // namespace dz
