#include "reports/zest_html.h"

#include "documents/preview_files.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "foundation/print_shades.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "reports/export_files.h"

#include <QDir>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace dz {

using namespace export_files;

namespace {

QString Escaped(const QString &text) {
  return text.toHtmlEscaped();
}

QString CellStyle(const ListColumn &c, const HtmlExportOptions &o) {
  QStringList decl;
  const int size = c.fontName == QStringLiteral("MS Sans Serif") && c.fontSize == 9 ? 8 : c.fontSize;
  if (QString::number(size) != o.pageSize)
    decl << QStringLiteral("font-size:%1pt").arg(size);
  if (c.fontName != o.pageFont)
    decl << QStringLiteral("font-family:") + c.fontName;
  if (c.fontColour.compare(QStringLiteral("#000000"), Qt::CaseInsensitive) != 0)
    decl << QStringLiteral("color:") + c.fontColour;
  if (c.fontStyle & 8)
    decl << QStringLiteral("text-decoration:line-through");
  if (c.fontStyle & 4)
    decl << QStringLiteral("text-decoration:underline");
  if ((c.fontStyle & 3) == 1)
    decl << QStringLiteral("font-weight:bolder");
  else if ((c.fontStyle & 3) == 2)
    decl << QStringLiteral("font-style:italic");
  else if ((c.fontStyle & 3) == 3)
    decl << QStringLiteral("font-weight:bolder; font-style:italic");
  QString out;
  if (!decl.isEmpty())
    out = QStringLiteral(" style=\"") + decl.join(QLatin1Char(';')) + QLatin1Char('"');
  static const char *const aligns[] = {" ALIGN=LEFT", " ALIGN=RIGHT", " ALIGN=CENTER"};
  return out + QLatin1String(aligns[std::clamp(c.alignment, 0, 2)]);
}

QString HtmlAmount(const Field &f) {
  const Money m = Money::FromUnits(f.isNull() ? 0 : f.asMoneyUnits());
  return m.Format(2, QLatin1Char(','), QChar(0x00A0));
}

QString HtmlValue(const Field *f, const ListColumn &c, bool styled, int number) {
  const bool numbered = c.fieldName == QStringLiteral("Lp.");
  if (f == nullptr)
    return numbered ? QString::number(number) : QString();
  switch (f->type()) {
  case FieldType::Alpha: {
    const QString text = Escaped(f->displayText());
    return styled ? QString(text).replace(kCrLf, QStringLiteral("<BR>")) : text;
  }
  case FieldType::Logical:
    return f->asBoolean() ? QStringLiteral("X") : QStringLiteral("  ");
  case FieldType::Money:
    return HtmlAmount(*f);
  case FieldType::Date:
  case FieldType::Timestamp:
    return QStringLiteral("<nobr>") + Escaped(f->displayText()) + QStringLiteral("</nobr>");
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return Escaped(MemoFieldToString(f->asString(), true, QStringLiteral("\x01")))
        .replace(QChar(1), QStringLiteral("<BR>"));
  default:
    if (numbered)
      return QString::number(number);
    return Escaped(f->displayText());
  }
}

// Whether a text reads the same escaped for HTML and with no line break in it.
bool PlainHtml(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'<' || u == u'>' || u == u'&' || u == u'"' || u == u'\r')
      return false;
  }
  return true;
}

// A column's cell text written straight into the file (see HtmlValue).
void WriteHtmlValue(TargetFile &out, const ExportRows &rows, size_t i, const ListColumn &lc, bool styled,
                    int number, QString &scratch) {
  const ExportColumn &c = rows.column(i);
  if (c.field == nullptr || !c.plain) {
    out.Append(HtmlValue(c.field, lc, styled, number));
    return;
  }
  const Cell &cell = rows.cell(i);
  auto escaped = [&out](QStringView text) {
    if (PlainHtml(text))
      out.Append(text);
    else
      out.Append(Escaped(text.toString()));
  };
  scratch.resize(0);
  switch (c.type) {
  case FieldType::Alpha: {
    const QStringView text = cell.null ? QStringView() : QStringView(cell.text);
    if (PlainHtml(text))
      out.Append(text);
    else
      out.Append(styled ? Escaped(text.toString()).replace(kCrLf, QStringLiteral("<BR>"))
                        : Escaped(text.toString()));
    return;
  }
  case FieldType::Logical:
    out.Append(!cell.null && cell.integer != 0 ? QLatin1StringView("X") : QLatin1StringView("  "));
    return;
  case FieldType::Money:
    AppendAmount(scratch, cell.null ? 0 : cell.integer, 2, QLatin1Char(','), QChar(0x00A0));
    out.Append(scratch);
    return;
  case FieldType::Date:
  case FieldType::Timestamp:
    out.Append(QLatin1StringView("<nobr>"));
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    out.Append(QLatin1StringView("</nobr>"));
    return;
  case FieldType::Memo:
  case FieldType::FmtMemo:
    if (cell.null)
      return;
    if (OneLineMemo(cell.text) && PlainHtml(cell.text))
      out.Append(cell.text);
    else
      out.Append(Escaped(MemoFieldToString(cell.text, true, QStringLiteral("\x01")))
                     .replace(QChar(1), QStringLiteral("<BR>")));
    return;
  default:
    if (lc.fieldName == QStringLiteral("Lp.")) {
      out.Append(QString::number(number));
      return;
    }
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    return;
  }
}

QString ColourAttr(const ListColumn &c) {
  return c.colour.compare(QStringLiteral("#FFFFFF"), Qt::CaseInsensitive) != 0
             ? QStringLiteral(" BGCOLOR=") + c.colour + QLatin1Char('>')
             : QStringLiteral(">");
}

void StyleSheet(TargetFile &out, const HtmlExportOptions &o) {
  const QString frame = o.frames ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
  out.Line(QStringLiteral("  <STYLE type=\"text/css\">"));
  out.Line(QStringLiteral("  body {font-family: ") + o.pageFont + QLatin1Char('}'));
  out.Line(QStringLiteral("  table {font-size: ") + o.pageSize + QStringLiteral("pt; font-family: ") +
           o.pageFont + QStringLiteral(";color: #000000;background-color: #FFFFFF}"));
  struct Class {
    const char *name;
    const char *borders; // t l r b
  };
  static const Class classes[] = {{"stylALL", "tlrb"}, {"stylTRB", "trb"}, {"stylLB", "lb"},
                                  {"stylLBR", "lbr"},  {"stylBR", "rb"},   {"stylR", "r"},
                                  {"stylB", "b"}};
  for (const Class &c : classes) {
    out.Line(QStringLiteral("  .") + QLatin1String(c.name) + QLatin1Char('{'));
    for (const char *b = c.borders; *b; ++b) {
      const char *side = *b == 't'   ? "    border-top    : "
                         : *b == 'l' ? "    border-left   : "
                         : *b == 'r' ? "    border-right  : "
                                     : "    border-bottom : ";
      out.Line(QLatin1String(side) + frame + QStringLiteral(" solid 1px;"));
    }
    out.Line(QStringLiteral("  }"));
  }
  out.Line(QStringLiteral("  </STYLE>"));
}

QString Class(const char *name) {
  return QStringLiteral(" class=\"") + QLatin1String(name) + QLatin1Char('"');
}

bool Summable(const Field *f) {
  return f != nullptr && (f->type() == FieldType::Money || f->type() == FieldType::Number);
}

// Puts the separator before every third digit of the integer part, never right after a minus.
QString Grouped(const QString &text) {
  int end = text.indexOf(QLatin1Char(','));
  if (end < 0)
    end = int(text.size());
  const int begin = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  QString out = text;
  for (int i = end - 3; i > begin; i -= 3)
    out.insert(i, QChar(0x00A0));
  return out;
}

} // namespace

TZestHTML::TZestHTML(const QString &filterText, int fontSize, const QString &fontName)
    : filterText_(filterText), pageFont_(fontName.isEmpty() ? QStringLiteral("Arial") : fontName),
      pageSize_(QString::number(fontSize <= 0 ? 8 : fontSize)) {}

QString TZestHTML::FilterText(const QStringList &panelTexts, int firstPanel, bool highlightedOnly) {
  QStringList parts;
  for (int i = std::max(firstPanel, 0); i < panelTexts.size(); ++i)
    if (!panelTexts[i].isEmpty())
      parts << panelTexts[i];
  QString text = parts.join(QStringLiteral(", "));
  if (highlightedOnly) {
    if (!text.isEmpty())
      text += QStringLiteral(", ");
    text += QStringLiteral("TYLKO PODŚWIETLONE POZYCJE");
  }
  return text;
}

int TZestHTML::FormatDecimals(const QString &displayFormat) {
  if (displayFormat.isEmpty())
    return 2;
  const int dot = displayFormat.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return 0;
  int n = 0;
  for (int i = dot + 1; i < displayFormat.size() && displayFormat[i] != QLatin1Char(';'); ++i)
    if (displayFormat[i] == QLatin1Char('0') || displayFormat[i] == QLatin1Char('#'))
      ++n;
  return n;
}

QString TZestHTML::FormatAmount(Money value, int decimals) {
  return Grouped(value.Format(std::clamp(decimals, 0, 4), QLatin1Char(',')));
}

QString TZestHTML::FormatAmount(const Field &f) {
  if (f.isNull())
    return QStringLiteral("0,00");
  const int decimals = FormatDecimals(f.displayFormat());
  if (f.type() == FieldType::Money && decimals <= 4)
    return FormatAmount(Money::FromUnits(f.asMoneyUnits()), decimals);
  const double scale = std::pow(10.0, decimals);
  const double v = std::round(f.asFloat() * scale) / scale;
  return Grouped(QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(',')));
}

QString TZestHTML::FloatText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest)
      .replace(QLatin1Char('.'), QLatin1Char(','));
}

TZestHTML TZestHTML::CreateForQueryForm(const QStringList &panelTexts, bool selectedOnly, int fontSize,
                                        const QString &fontName) {
  return TZestHTML(FilterText(panelTexts, 0, selectedOnly), fontSize, fontName);
}

QString TZestHTML::ShowReport(int, Dataset &, const std::vector<ListColumn> &, Dataset &, DocumentPreview &) {
  throw std::runtime_error("report printout not built");
}

QString TZestHTML::ShowList(int kind, Dataset &dataset, const std::vector<ListColumn> &columns,
                            const QStringList &titleLines, bool frames, bool portrait,
                            DocumentPreview &preview, const std::function<void()> &afterDefaults) {
  preview.SetPageDefaults(kind, 10, 10, 10, 10, portrait ? 0 : 1, QStringLiteral("Arial"), 10, 1, 2, 3, 0,
                          false);
  if (afterDefaults)
    afterDefaults();
  // The shade texts as the page defaults just left them.
  const ShadeAttributes &attrs = ShadeAttrs();
  const HtmlShades shades{attrs[3], attrs[2], attrs[1], attrs[0]};
  std::vector<ListColumn> visible;
  for (const ListColumn &c : columns)
    if (c.width != 0)
      visible.push_back(c);
  QString file;
  {
    ProgressBegin(100, dataset.recordCount(), QStringLiteral("Wydruk"), false,
                  QStringLiteral("Generowanie podglądu wydruku"));
    struct End {
      ~End() { ProgressEnd(); }
    } end;
    file = RenderList(dataset, visible, titleLines, frames, Vars().WorkDir, shades, [](int) {
      ProgressStep();
      return !ProgressBreakRequested();
    });
  }
  preview.ShowDocument(kind, 0, file, 0);
  return file;
}

QString ZestPageFile(const QString &workDir, int page) {
  return QDir(workDir).filePath(QStringLiteral("_zest%1").arg(page, 4, 10, QLatin1Char('0')) +
                                QStringLiteral("1.htm"));
}

QString TZestHTML::RenderList(Dataset &dataset, const std::vector<ListColumn> &columns,
                              const QStringList &titleLines, bool frames, const QString &workDir,
                              const HtmlShades &shades, const ExportProgress &progress) {
  const QString path = ZestPageFile(workDir, 1);
  HtmlExportOptions o;
  o.styled = true;
  o.frames = frames;
  o.pageFont = pageFont_;
  o.pageSize = pageSize_;
  const QString dark = shades.dark.isEmpty() ? QStringLiteral(" BGCOLOR=#ececec") : shades.dark;
  TargetFile out(path);
  const std::vector<Field *> fields = ColumnFields(dataset, columns);
  const size_t n = columns.size();
  out.Line(QStringLiteral("<HTML>"));
  out.Line(QStringLiteral("<HEAD>"));
  out.Line(
      QStringLiteral("  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">"));
  out.Line(QStringLiteral("  <TITLE>LISTA</TITLE>"));
  StyleSheet(out, o);
  out.Line(QStringLiteral("</HEAD>"));
  out.Line(QStringLiteral("<BODY>"));
  out.Line(QStringLiteral("<FONT SIZE=+1>"));
  for (const QString &line : titleLines)
    out.Line(line);
  out.Line(QStringLiteral("</FONT>"));
  out.Line(QStringLiteral("<BR>"));
  out.Line(QStringLiteral("<TABLE ALIGN=CENTER frame=\"void\" cellspacing=0 cellpadding=2>"));
  out.Line(QStringLiteral("<TR") + dark + QLatin1Char('>'));
  for (size_t i = 0; i < n; ++i) {
    if (columns[i].width == 0)
      continue;
    out.Line(QStringLiteral("<TD WIDTH=") + QString::number(columns[i].width) +
             Class(i == 0 ? "stylALL" : "stylTRB") + QLatin1Char('>') + Escaped(columns[i].caption) +
             QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));

  std::vector<QString> styles(n);
  std::vector<QString> openings(n);
  for (size_t i = 0; i < n; ++i) {
    styles[i] = CellStyle(columns[i], o);
    openings[i] =
        QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] + ColourAttr(columns[i]);
  }
  std::vector<Money> moneySums(n);
  std::vector<double> floatSums(n, 0.0);
  int number = 0;
  {
    RowWalk walk(dataset, progress, true);
    while (walk.Next()) {
      ++number;
      out.Line(QStringLiteral("<TR>"));
      for (size_t i = 0; i < n; ++i) {
        if (columns[i].width == 0)
          continue;
        const Field *f = fields[i];
        out.Append(openings[i]);
        out.Append(f != nullptr && f->type() == FieldType::Money ? FormatAmount(*f)
                                                                 : HtmlValue(f, columns[i], true, number));
        out.Line(QStringLiteral("</TD>"));
        if (Summable(f) && !f->isNull()) {
          if (f->type() == FieldType::Money)
            moneySums[i] += Money::FromUnits(f->asMoneyUnits());
          else
            floatSums[i] += f->asFloat();
        }
      }
      out.Line(QStringLiteral("</TR>"));
    }
  }
  out.Line(QStringLiteral("<TR><TD COLSPAN=") + QString::number(n) +
           QStringLiteral(" HEIGHT=1 class=\"stylT\"></TD></TR>"));

  // The grand total: captions over the summed columns, then the sums; the other cells close the
  // box of summed cells on its left.
  auto nextSummable = [&](size_t i) {
    for (size_t j = i + 1; j < n; ++j)
      if (columns[j].width != 0)
        return Summable(fields[j]);
    return false;
  };
  auto emptyCell = [&](size_t i) {
    return QStringLiteral("<TD") + (nextSummable(i) ? Class("stylR") : QString()) + QStringLiteral("></TD>");
  };
  out.Line(QStringLiteral("<TR>"));
  for (size_t i = 0; i < n; ++i) {
    if (columns[i].width == 0)
      continue;
    out.Line(Summable(fields[i])
                 ? QStringLiteral("<TD") + Class(i == 0 ? "stylALL" : "stylTRB") + QLatin1Char(' ') + dark +
                       QLatin1Char('>') + Escaped(columns[i].caption) + QStringLiteral("</TD>")
                 : emptyCell(i));
  }
  out.Line(QStringLiteral("</TR>"));
  out.Line(QStringLiteral("<TR>"));
  for (size_t i = 0; i < n; ++i) {
    if (columns[i].width == 0)
      continue;
    if (!Summable(fields[i])) {
      out.Line(emptyCell(i));
      continue;
    }
    const QString sum = fields[i]->type() == FieldType::Money
                            ? FormatAmount(moneySums[i], FormatDecimals(fields[i]->displayFormat()))
                            : FloatText(floatSums[i]);
    out.Line(QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] + QLatin1Char('>') +
             sum + QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));
  out.Line(QStringLiteral("</TABLE>"));
  out.Line(QStringLiteral("<BR>"));
  out.Line(QStringLiteral("</BODY>"));
  out.Line(QStringLiteral("</HTML>"));
  out.Commit();
  return path;
}

void TZestHTML::ExportHtml(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                           const HtmlExportOptions &o, const ExportProgress &progress) {
  TargetFile out(path);
  out.Line(QStringLiteral("<HTML>"));
  out.Line(QStringLiteral("<HEAD>"));
  out.Line(
      QStringLiteral("  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">"));
  out.Line(QStringLiteral("  <TITLE>ZESTAWIENIE</TITLE>"));
  if (o.styled)
    StyleSheet(out, o);
  out.Line(QStringLiteral("</HEAD>"));
  out.Line(QStringLiteral("<BODY>"));
  out.Line(o.styled ? QStringLiteral("<TABLE ALIGN=CENTER frame=\"void\" cellspacing=0 cellpadding=2>")
                    : QStringLiteral("<TABLE ALIGN=CENTER border=1 cellspacing=0 cellpadding=2>"));
  out.Line(QStringLiteral("<TR") + o.darkShade + QLatin1Char('>'));
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListColumn &c = columns[i];
    if (c.width == 0)
      continue;
    QString cell = QStringLiteral("<TD WIDTH=") + QString::number(c.width);
    if (o.styled)
      cell += i == 0 ? QStringLiteral(" class=\"stylALL\"") : QStringLiteral(" class=\"stylTRB\"");
    out.Line(cell + QLatin1Char('>') + Escaped(c.caption) + QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));

  std::vector<QByteArray> openings(columns.size()); // in code page 1250, made once
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListColumn &c = columns[i];
    QString td = QStringLiteral("<TD");
    if (o.styled)
      td += (i == 0 ? QStringLiteral(" class=\"stylLBR\"") : QStringLiteral(" class=\"stylBR\"")) +
            CellStyle(c, o);
    openings[i] = ToCp1250(td + ColourAttr(c));
  }
  const QLatin1StringView close = o.styled ? QLatin1StringView("</TD>") : QLatin1StringView("&nbsp;</TD>");
  ExportRows rows(dataset, columns, progress);
  QString scratch;
  int number = 0;
  while (rows.Next()) {
    ++number;
    out.Line(QLatin1StringView("<TR>"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      out.AppendBytes(openings[i]);
      WriteHtmlValue(out, rows, i, columns[i], o.styled, number, scratch);
      out.Append(close);
      out.EndLine();
    }
    out.Line(QLatin1StringView("</TR>"));
  }
  if (o.styled)
    out.Line(QStringLiteral("<TR><TD COLSPAN=") + QString::number(columns.size()) +
             QStringLiteral(" HEIGHT=1 class=\"stylT\"></TD></TR>"));
  out.Line(QStringLiteral("</TABLE>"));
  out.Line(QStringLiteral("<BR>"));
  out.Line(QStringLiteral("</BODY>"));
  out.Line(QStringLiteral("</HTML>"));
  out.Commit();
}

void ExportHtmlFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                    const HtmlExportOptions &options, const ExportProgress &progress) {
  TZestHTML(QString(), options.pageSize.toInt(), options.pageFont)
      .ExportHtml(dataset, columns, path, options, progress);
}

} // namespace dz
