#include "documents/preview_files.h"

#include "documents/page_settings.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace dz {

namespace {

const QString kSection = QStringLiteral("BrowseF");

// The page digit stands before ".htm".
constexpr int kPageDigitFromEnd = 5;

int PageDigitOf(const QString &file) {
  if (file.size() < kPageDigitFromEnd)
    return 0;
  const QChar c = file[file.size() - kPageDigitFromEnd];
  return c.isDigit() ? c.digitValue() : 0;
}

} // namespace

QString SelectDocumentFile(const QString &current, const QString &item) {
  const int open = item.indexOf(QLatin1Char('['));
  const int close = item.indexOf(QLatin1Char(']'), open + 1);
  const QString number = open >= 0 && close > open ? item.mid(open + 1, close - open - 1) : QString();
  return current.left(std::max<qsizetype>(0, current.size() - 9)) + PadLeftZeros(number, 4) +
         QStringLiteral("1.htm");
}

QString SelectPageFile(const QString &current, int page) {
  if (current.size() < kPageDigitFromEnd)
    return current;
  QString file = current;
  file[file.size() - kPageDigitFromEnd] = QString::number(page).at(0);
  return file;
}

int CountPageFiles(const QString &file) {
  const int from = std::max(1, PageDigitOf(file));
  int last = from - 1;
  for (int page = from; page <= 9; ++page) {
    if (!QFileInfo::exists(SelectPageFile(file, page)))
      break;
    last = page;
  }
  return last;
}

QString ReadDocumentTitle(const QString &file) {
  const QStringList lines = ReadPageFile(file).split(QLatin1Char('\n'));
  for (const QString &line : lines) {
    const QString lower = LowerCasePL(line);
    const int open = lower.indexOf(QStringLiteral("<title>"));
    if (open < 0)
      continue;
    const int from = open + 7;
    const int close = lower.indexOf(QStringLiteral("</title>"), from);
    return close < 0 ? QString() : line.mid(from, close - from);
  }
  return {};
}

QString ReadPageFile(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return FromCp1250(f.readAll());
}

namespace {

// An empty cell's HEIGHT (pixels) made a line of that height: the layout keeps no height of a cell,
// so a spacer row ("<TD COLSPAN=6 HEIGHT=294></TD>") would shrink to one text line.
void SpelledOutCellHeights(QString &html) {
  if (!html.contains(QLatin1String("height"), Qt::CaseInsensitive))
    return;
  static const QRegularExpression empty(
      QStringLiteral("(<td\\s[^>]*\\sheight\\s*=\\s*\"?([0-9]+)\"?[^>]*>)\\s*(</td>)"),
      QRegularExpression::CaseInsensitiveOption);
  html.replace(empty, QStringLiteral("\\1<p style=\"line-height:\\2px; margin:0\">&nbsp;</p>\\3"));
}

// BASEFONT sets the size of the text after it (1 … 7, normal 3; "+n"/"-n" from the size in force,
// so "+1" … "-1" restores it). The layout knows only FONT, which keeps its size through the tables
// it holds, so each BASEFONT becomes a FONT closed by the next one and at the body's end.
void BaseFontsAsFonts(QString &html) {
  if (!html.contains(QLatin1String("basefont"), Qt::CaseInsensitive))
    return;
  static const QRegularExpression tag(QStringLiteral("<basefont\\b([^>]*)>"),
                                      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sizeAttr(QStringLiteral("\\bsize\\s*=\\s*[\"']?\\s*([+-]?)(\\d{1,2})"),
                                           QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  int size = 3;
  bool open = false;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(html).mid(last, m.capturedStart(0) - last);
    last = m.capturedEnd(0);
    const QRegularExpressionMatch s = sizeAttr.match(m.captured(1));
    if (!s.hasMatch())
      continue; // no size: nothing changes, as in a browser
    const int n = s.captured(2).toInt();
    size = s.captured(1).isEmpty() ? n : size + (s.captured(1) == QLatin1String("-") ? -n : n);
    size = std::clamp(size, 1, 7);
    if (open)
      out += QStringLiteral("</font>");
    out += QStringLiteral("<font size=\"%1\">").arg(size);
    open = true;
  }
  if (last == 0)
    return;
  QString rest = html.mid(last);
  if (open) {
    const qsizetype end = rest.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    rest.insert(end < 0 ? rest.size() : end, QStringLiteral("</font>"));
  }
  html = out + rest;
}

// A table with a border and frame="void" draws its cells' boxes but no frame around the table;
// the layout draws the frame with every bordered table, so such a table loses its border and each
// of its own cells (not those of a table inside it) gets the box instead. The other frame values
// keep the whole frame: the layout has no frame of single sides.
void VoidFramesAsCellBorders(QString &html) {
  if (!html.contains(QLatin1String("frame"), Qt::CaseInsensitive))
    return;
  static const QRegularExpression tag(QStringLiteral("<(/?)(table|td|th)\\b([^>]*)>"),
                                      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression voidFrame(QStringLiteral("(?<![-\\w])frame\\s*=\\s*[\"']?void\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression border(
      QStringLiteral("(?<![-\\w])border(?![-\\w])(\\s*=\\s*[\"']?\\s*(\\d{1,3}))?"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression style(QStringLiteral("\\bstyle\\s*=\\s*\"([^\"]*)\""),
                                        QRegularExpression::CaseInsensitiveOption);
  std::vector<int> tables; // cell border width of each open table; 0: left as it is
  QString out;
  qsizetype last = 0;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const bool closing = !m.captured(1).isEmpty();
    const bool table = m.captured(2).compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
    QString attrs = m.captured(3);
    if (table && closing) {
      if (!tables.empty())
        tables.pop_back();
      continue;
    }
    if (table) {
      int width = 0;
      const QRegularExpressionMatch b = border.match(attrs);
      if (voidFrame.match(attrs).hasMatch() && b.hasMatch()) {
        // "border" alone is a border of 1.
        width = b.captured(2).isEmpty() ? 1 : b.captured(2).toInt();
        if (width > 0)
          attrs.replace(b.capturedStart(0), b.capturedLength(0), QStringLiteral("border=0"));
      }
      tables.push_back(width);
      if (width == 0)
        continue;
    } else {
      if (closing || tables.empty() || tables.back() == 0)
        continue;
      const QString box =
          QStringLiteral("border-width:%1px; border-style:solid; border-color:#808080; ").arg(tables.back());
      const QRegularExpressionMatch s = style.match(attrs);
      if (s.hasMatch())
        attrs.insert(s.capturedStart(1), box);
      else
        attrs += QStringLiteral(" style=\"") + box.trimmed() + QLatin1Char('"');
    }
    out += QStringView(html).mid(last, m.capturedStart(0) - last);
    out += QLatin1Char('<') + m.captured(2) + attrs + QLatin1Char('>');
    last = m.capturedEnd(0);
  }
  if (last > 0)
    html = out + html.mid(last);
}

// The page's style classes as the layout takes them (see PageHtmlForLayout).
void SpelledOutClasses(QString &html) {
  static const QRegularExpression side(
      QStringLiteral(
          "border-(top|left|right|bottom)\\s*:\\s*(#[0-9A-Fa-f]{3,6})\\s+([a-z]+)\\s+([0-9.]+px)\\s*;"),
      QRegularExpression::CaseInsensitiveOption);
  // Only the style block: the same words in the page's data are text.
  const qsizetype open = html.indexOf(QLatin1String("<style"), 0, Qt::CaseInsensitive);
  const qsizetype close = open < 0 ? -1 : html.indexOf(QLatin1String("</style>"), open, Qt::CaseInsensitive);
  if (close < 0)
    return;
  QString style = html.mid(open, close - open);
  style.replace(side, QStringLiteral("border-\\1-width:\\4; border-\\1-style:\\3; border-\\1-color:\\2;"));
  // A cell with a style attribute of its own (a column's font) loses its class's borders in the
  // layout, so the class's declarations go in front of the cell's own.
  static const QRegularExpression rule(QStringLiteral("\\.([A-Za-z0-9_]+)\\s*\\{([^}]*)\\}"));
  QHash<QString, QString> classes;
  for (auto it = rule.globalMatch(style); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    classes.insert(m.captured(1), m.captured(2).simplified());
  }
  QString body = html.mid(close);
  if (!classes.isEmpty()) {
    static const QRegularExpression cell(
        QStringLiteral("(<td\\b[^>]*?\\bclass=\"([A-Za-z0-9_]+)\"[^>]*?\\bstyle=\")([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    QString merged;
    qsizetype last = 0;
    for (auto it = cell.globalMatch(body); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const auto found = classes.constFind(m.captured(2));
      if (found == classes.constEnd() || found->isEmpty())
        continue;
      merged += QStringView(body).mid(last, m.capturedStart(0) - last);
      merged += m.captured(1) + *found + QLatin1Char(' ') + m.captured(3) + QLatin1Char('"');
      last = m.capturedEnd(0);
    }
    if (last > 0) {
      merged += QStringView(body).mid(last);
      body = merged;
    }
  }
  html = html.left(open) + style + body;
}

} // namespace

QString PageHtmlForLayout(QString html) {
  SpelledOutCellHeights(html);
  SpelledOutClasses(html);
  BaseFontsAsFonts(html);
  VoidFramesAsCellBorders(html);
  return html;
}

QString PageStatusText(int page, int pages, int fewest) {
  if (pages < fewest || pages <= 0)
    return {};
  return QStringLiteral("Strona dokumentu %1 z %2").arg(page).arg(pages);
}

QString SaveFileNameFor(int kind, int page, int pages) {
  QString name = ReplaceChar(ShownDocumentName(kind), QLatin1Char('/'), QLatin1Char(' '));
  if (pages > 0)
    name += QStringLiteral(" (%1 z %2)").arg(page).arg(pages);
  return name;
}

void DeletePreviewFiles(const QString &workDir, const QString &userTempDir) {
  for (const QString &folder : {workDir, userTempDir}) {
    if (folder.isEmpty())
      continue;
    QDir dir(folder);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
      if (f.suffix().compare(QStringLiteral("htm"), Qt::CaseInsensitive) == 0)
        QFile::remove(f.absoluteFilePath());
    }
  }
  if (!userTempDir.isEmpty())
    QFile::remove(QDir(userTempDir).filePath(QStringLiteral("names.tmp")));
}

PreviewPlacement RestoredPlacement(const Settings *settings, bool haveDatabase, const QSize &screen) {
  PreviewPlacement p;
  const int w = screen.width(), h = screen.height();
  if (!haveDatabase || settings == nullptr) {
    p.rect = QRect(w / 4, h / 4, w / 2, h / 2);
    return p;
  }
  auto read = [&](const char *key, int def) {
    return settings->ReadUserInteger(kSection, QString::fromLatin1(key), 1, def);
  };
  p.state = read("LWS", 0);
  const int left = std::min(std::max(0, read("LL", 0)), w - 100);
  const int top = std::min(std::max(0, read("LT", 0)), h - 100);
  const int width = std::max(100, std::min(w, read("LW", w)));
  const int height = std::max(100, std::min(h, read("LH", h)));
  p.rect = QRect(left, top, width, height);
  return p;
}

void SavePlacement(Settings *settings, bool haveDatabase, const PreviewPlacement &p) {
  if (!haveDatabase || settings == nullptr || settings->UserIni() == nullptr)
    return;
  settings->WriteUserInteger(kSection, QStringLiteral("LWS"), 1, p.state);
  if (p.state != 0)
    return;
  settings->WriteUserInteger(kSection, QStringLiteral("LL"), 1, p.rect.left());
  settings->WriteUserInteger(kSection, QStringLiteral("LT"), 1, p.rect.top());
  settings->WriteUserInteger(kSection, QStringLiteral("LW"), 1, p.rect.width());
  settings->WriteUserInteger(kSection, QStringLiteral("LH"), 1, p.rect.height());
}

} // namespace dz
