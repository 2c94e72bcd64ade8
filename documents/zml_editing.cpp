/*
 * Works out, on plain strings and values, what the template editor inserts, finds, names and
 * shows. A menu caption becomes a snippet, InsertSnippet places it and says what to select.
 * PropertiesOf and ApplyProperties are the two halves of the page properties dialog: one fills its
 * values from a TZMLCfg and the other puts them back. The snippets follow the syntax that
 * TZML::ProcessLine parses, so a change in one has to be matched in the other.
 */
#include "documents/zml_editing.h"

#include "foundation/polish_text.h"
#include "foundation/print_shades.h"

#include <QFileInfo>
#include <algorithm>

namespace dz {

const QList<int> &TemplateKindMenuOrder() {
  static const QList<int> order = {0, 1, 2, -1, 8, 37};
  return order;
}

// #LOOP and #ENDLOOP# stand at the start of their lines, as ProcessLine demands; the empty line
// between them is the place for the body.
QString LoopSnippet(const QString &kindName) {
  return QStringLiteral("#LOOP ") + kindName +
         QStringLiteral("#<!-- POCZĄTEK PĘTLI -->\n\n#ENDLOOP#<!-- KONIEC PĘTLI -->");
}

// A logical field stands alone because EvaluateCondition compares a condition without quotes with
// "Tak"; other fields need an operator and a quoted value.
QString ConditionPlaceholder(bool logicalField) {
  return logicalField ? QStringLiteral("TuWstawOdpowiedniePole")
                      : QStringLiteral("TuWstawOdpowiedniePole=\"TuWpiszOdpowiedniąWartość\"");
}

QString ConditionSnippet(bool logicalField) {
  return QStringLiteral("#IF ") + ConditionPlaceholder(logicalField) +
         QStringLiteral("#<!-- JEŚLI SPEŁNIONY WARUNEK: -->\n\n#ELSE#<!-- W PRZECIWNYM WYPADKU: -->\n\n"
                        "#ENDIF#<!-- KONIEC POLECENIA WARUNKOWEGO -->");
}

QString ShortFunctionCaption(const QString &caption) {
  QString c = caption;
  c.remove(QLatin1Char('&'));
  // The item's caption carries a remark after the name, so anything beginning with this word is
  // cut down to the key used in the FunctionSnippet table.
  if (c.startsWith(QStringLiteral("Zaokrąglij")))
    return QStringLiteral("Zaokrąglij");
  return c;
}

QString FunctionSnippet(const QString &caption) {
  static const QList<std::pair<QString, QString>> table = {
      {QStringLiteral("Słownie"), QStringLiteral("$Słownie")},
      {QStringLiteral("Słownie (bez zł)"), QStringLiteral("$BezZłSłownie")},
      {QStringLiteral("Duże litery"), QStringLiteral("$Dużymi")},
      {QStringLiteral("Oblicz"), QStringLiteral("$Oblicz{}")},
      {QStringLiteral("Wartość bezwzględna"), QStringLiteral("$Abs")},
      {QStringLiteral("Zaokrąglij"), QStringLiteral("$Zaokrąglij")},
      {QStringLiteral("Suma"), QStringLiteral("$Suma")},
  };
  // After shortening, the match is exact: "&Suma" finds "$Suma", and "Słownie (bez zł)" has its
  // own entry, apart from "Słownie".
  const QString c = ShortFunctionCaption(caption);
  for (const auto &[name, text] : table)
    if (name == c)
      return text;
  return {};
}

QString TagItemText(const QString &caption) {
  QString c = caption;
  c.remove(QLatin1Char('&'));
  const qsizetype first = c.indexOf(QLatin1Char('#'));
  if (first < 0)
    return c;
  const qsizetype second = c.indexOf(QLatin1Char('#'), first + 1);
  // "#A# remark" gives "#A#"; a caption with fewer than two '#' is returned whole.
  return second < 0 ? c : c.left(second + 1);
}

Insertion InsertSnippet(const QString &text, int position, int selectionEnd, QString snippet, bool block,
                        const QString &selectAfter) {
  // Positions outside the text are moved to its ends, and a selection end before the position
  // collapses to it, so nothing is replaced then.
  position = std::clamp(position, 0, int(text.size()));
  selectionEnd = std::clamp(selectionEnd, position, int(text.size()));
  int leading = 0;
  int trailing = 0;
  // A newline is added only where the neighbour is not one already; the start and end of the text
  // count as line bounds. Inserting block "X" at 1 in "ab" gives "a\nX\nb" with 2 to 3 selected,
  // which leaves out both added newlines.
  if (block) {
    if (position > 0 && text[position - 1] != QLatin1Char('\n')) {
      snippet.prepend(QLatin1Char('\n'));
      leading = 1;
    }
    if (selectionEnd < text.size() && text[selectionEnd] != QLatin1Char('\n')) {
      snippet.append(QLatin1Char('\n'));
      trailing = 1;
    }
  }
  Insertion r;
  r.text = text.left(position) + snippet + text.mid(selectionEnd);
  if (!selectAfter.isEmpty()) {
    // The search runs on the snippet with its leading newline already added, so the index needs no
    // correction. The text to select must occur in the snippet.
    const qsizetype at = snippet.indexOf(selectAfter);
    r.selectionStart = position + int(at);
    r.selectionEnd = r.selectionStart + int(selectAfter.size());
  } else {
    r.selectionStart = position + leading;
    r.selectionEnd = position + int(snippet.size()) - trailing;
  }
  return r;
}

int FindTemplateText(const QString &text, const QString &needle, int from) {
  if (needle.isEmpty())
    return -1;
  // The result is used as a position in the original text, which relies on upper-casing keeping
  // the length.
  const QString hay = UpperCasePL(text);
  const QString what = UpperCasePL(needle);
  from = std::clamp(from, 0, int(hay.size()));
  qsizetype at = hay.indexOf(what, from);
  // The second search starts at 0 and is skipped when the first one did so too.
  if (at < 0 && from > 0)
    at = hay.indexOf(what, 0);
  return int(at);
}

QString SaveAsRefusal(const QString &number, const QString &suffix, const QString &description) {
  if (suffix.isEmpty())
    return QStringLiteral("Nazwa ") + number +
           QStringLiteral(".ZML jest zarezerwowana dla makiety standardowej");
  // The suffix becomes part of a file name under BIN: nothing but letters and digits.
  for (const QChar c : suffix)
    if (!c.isLetterOrNumber())
      return QStringLiteral("Przyrostek nazwy makiety może zawierać tylko litery i cyfry");
  // Trimming and lower-casing come first, so " Makieta Standardowa " is refused as well.
  if (description.trimmed().toLower() == QStringLiteral("makieta standardowa"))
    return QStringLiteral("Opis \"makieta standardowa\" jest zarezerwowany dla standardowych makiet");
  return {};
}

QString SaveAsPath(const QString &basePath, const QString &suffix) {
  const QFileInfo info(basePath);
  // The base's own suffix is dropped: "0800ab.zml" with the suffix "cd" gives "0800cd.zml" in the
  // same folder.
  return info.absolutePath() + QLatin1Char('/') + info.fileName().left(4) + suffix + QStringLiteral(".zml");
}

int ShownShade(int index, int defaultIndex) {
  return index >= 0 && index <= 4 ? index : defaultIndex;
}

// Values the dialog could not show are brought into range: an orientation other than 1 becomes 0,
// and a font size of 0 becomes 1. The margin order, left, right, top, bottom, must match
// ApplyProperties.
TemplateProperties PropertiesOf(const TZMLCfg &cfg, bool systemDocument) {
  TemplateProperties p;
  p.description = cfg.Description;
  p.margins[0] = cfg.LeftMargin;
  p.margins[1] = cfg.RightMargin;
  p.margins[2] = cfg.TopMargin;
  p.margins[3] = cfg.BottomMargin;
  p.orientation = cfg.Orientation == 1 ? 1 : 0;
  p.fontName = cfg.FontName;
  p.fontSize = std::clamp(cfg.FontSize, 1, 100);
  // ReadConfigHeader already turns "Tak" into "HF"; this test covers a configuration filled in
  // some other way.
  const bool yes = cfg.HeaderFooter == QStringLiteral("Tak");
  p.header = yes || cfg.HeaderFooter.contains(QLatin1Char('H'));
  p.footer = systemDocument || yes || cfg.HeaderFooter.contains(QLatin1Char('F'));
  p.shades = {ShownShade(cfg.LightShade, 1), ShownShade(cfg.NormalShade, 2), ShownShade(cfg.DarkShade, 3),
              ShownShade(cfg.LineShade, 0)};
  p.noGreys = cfg.NoGreys;
  return p;
}

TZMLCfg ApplyProperties(const TZMLCfg &cfg, const TemplateProperties &values, bool systemDocument) {
  // Starting from a copy keeps what the dialog does not hold, such as InMenu.
  TZMLCfg r = cfg;
  r.Description = values.description;
  r.HeaderFooter.clear();
  if (values.header)
    r.HeaderFooter += QLatin1Char('H');
  // A system document gets its footer whatever the dialog says, as in PropertiesOf.
  if (values.footer || systemDocument)
    r.HeaderFooter += QLatin1Char('F');
  r.LeftMargin = values.margins[0];
  r.RightMargin = values.margins[1];
  r.TopMargin = values.margins[2];
  r.BottomMargin = values.margins[3];
  r.Orientation = values.orientation;
  r.FontName = values.fontName;
  r.FontSize = values.fontSize;
  // With greys off the earlier shades stay stored, so they are back when the option is cleared
  // again.
  if (!values.noGreys) {
    r.LightShade = values.shades[0];
    r.NormalShade = values.shades[1];
    r.DarkShade = values.shades[2];
    r.LineShade = values.shades[3];
  }
  r.NoGreys = values.noGreys;
  return r;
}

std::array<QString, 3> PreviewShadeColours(const TZMLCfg &cfg, bool withoutGreys) {
  // The switch comes from the parameter alone; cfg.NoGreys is not looked at here, so the caller
  // decides.
  const ShadePalette &palette = HtmlPalette();
  if (withoutGreys)
    return {palette[0], palette[0], palette[0]};
  return {palette[size_t(ShownShade(cfg.LightShade, 1))], palette[size_t(ShownShade(cfg.NormalShade, 2))],
          palette[size_t(ShownShade(cfg.DarkShade, 3))]};
}

void ApplyPreviewShades(const TZMLCfg &cfg, bool withoutGreys) {
  const ShadePalette &palette = HtmlPalette();
  const std::array<QString, 3> shades = PreviewShadeColours(cfg, withoutGreys);
  SetCellShadeAttrs(palette[0], shades[0], shades[1], shades[2], withoutGreys ? palette[0] : palette[4]);
}

bool IsReadOnlyTemplate(const QString &fileName) {
  const QString name = QFileInfo(fileName).fileName();
  // Eight characters are four digits and ".zml": "0800.zml" is read-only, "0900.zml" and
  // "0800a.zml" are not.
  if (name.size() != 8 || !name.endsWith(QStringLiteral(".zml"), Qt::CaseInsensitive))
    return false;
  bool ok = false;
  const int number = name.left(4).toInt(&ok);
  // toInt would also accept a sign or blanks, as in "+800", so each of the four characters is
  // tested for being a digit.
  for (int i = 0; i < 4; ++i)
    if (!name[i].isDigit())
      return false;
  return ok && number < 900;
}

} // namespace dz
