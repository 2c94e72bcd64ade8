/*
 * Turns the 20-line comment at the head of a template into a TZMLCfg and back, and moves template
 * text between code page 1250 files and lists of lines. Reading a file runs through
 * ReadTemplateLines and SplitTemplateText before ReadConfigHeader picks values by line position;
 * saving runs WriteConfigHeader on the list first and WriteTemplateLines after it. Problems with
 * the file or the header are raised as Error, except in ReadTemplateConfigLine, which answers with
 * an empty text. The naming functions at the end touch no file.
 */
#include "documents/zml_config.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/system_errors.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>

namespace dz {

namespace {

// The array index is the line number in the file. The '#' ends each label from 1 on and occurs
// nowhere else in it, because the readers take everything after the first '#' as the value.
const char *const kLabels[18] = {
    "<!-- Konfiguracja wydruku (UWAGA: w razie modyfikacji zachować tą samą składnię i liczbę linii)",
    "  nazwa dokumentu #",
    "  opis            #",
    "  lewy_margines   #",
    "  prawy_margines  #",
    "  górny_margines  #",
    "  dolny_margines  #",
    "  orientacja      #",
    "  styl czcionki   #",
    "  rozmiar czcionki#",
    "  jasny           #",
    "  normalny        #",
    "  ciemny          #",
    "  linia           #",
    "  bez szarości    #",
    "  w jakich oknach #",
    "  menu drukowania #",
    "  nagłówek/stopka #",
};

QString Label(int index) {
  return QString::fromUtf8(kLabels[index]);
}

QString TakNie(bool value) {
  return value ? QStringLiteral("Tak") : QStringLiteral("Nie");
}

// Leading blanks and a sign may come before the digits; nothing may follow them.
int ParseConfigInteger(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ')
    ++i;
  const QString rest = text.mid(i);
  bool ok = false;
  const int v = rest.toInt(&ok, 10);
  // QString::toInt ignores blanks around a number, so the tests on the last character and on
  // blanks refuse what it would let through. "  15" gives 15, while "15 " and an empty value raise
  // the structure error.
  if (!ok || rest.isEmpty() || rest.back() < u'0' || rest.back() > u'9' || rest.contains(u' '))
    throw Error(ConfigStructureError());
  return v;
}

} // namespace

QString ConfigStructureError() {
  return QStringLiteral("Błędna struktura sekcji z konfiguracją wydruku (pierwsze %1 linii)")
      .arg(kConfigLines);
}

void WriteConfigHeader(QStringList &lines, const TZMLCfg &cfg, const QString &documentName) {
  while (lines.size() < kConfigLines)
    lines << QStringLiteral("  -");
  lines[0] = Label(0);
  lines[1] = Label(1) + documentName;
  lines[2] = Label(2) + cfg.Description;
  lines[3] = Label(3) + QString::number(cfg.LeftMargin);
  lines[4] = Label(4) + QString::number(cfg.RightMargin);
  lines[5] = Label(5) + QString::number(cfg.TopMargin);
  lines[6] = Label(6) + QString::number(cfg.BottomMargin);
  lines[7] = Label(7) + QString::number(cfg.Orientation);
  lines[8] = Label(8) + cfg.FontName.trimmed();
  lines[9] = Label(9) + QString::number(cfg.FontSize);
  lines[10] = Label(10) + QString::number(cfg.LightShade);
  lines[11] = Label(11) + QString::number(cfg.NormalShade);
  lines[12] = Label(12) + QString::number(cfg.DarkShade);
  lines[13] = Label(13) + QString::number(cfg.LineShade);
  lines[14] = Label(14) + TakNie(cfg.NoGreys);
  lines[15] = Label(15);
  lines[16] = Label(16) + TakNie(cfg.InMenu);
  lines[17] = Label(17) + cfg.HeaderFooter;
  lines[19] = QStringLiteral("-->");
}

void ReadConfigHeader(const QStringList &lines, TZMLCfg &cfg) {
  // Three outcomes: a missing line raises, a line without '#' gives nullopt so the field stays,
  // and otherwise the text after the first '#' is the value, with later '#' characters kept in it.
  auto value = [&](int index) -> std::optional<QString> {
    if (index >= lines.size())
      throw Error(ConfigStructureError());
    const qsizetype hash = lines[index].indexOf(QLatin1Char('#'));
    if (hash < 0)
      return std::nullopt;
    return lines[index].mid(hash + 1);
  };
  // Read into a copy so a failure leaves the caller's record whole.
  TZMLCfg c = cfg;
  // An empty value after the '#' is not the same as no '#': ParseConfigInteger refuses it and the
  // whole read fails.
  auto integer = [&](int index, int &field) {
    if (const auto v = value(index))
      field = ParseConfigInteger(*v);
  };
  if (const auto v = value(2))
    c.Description = *v;
  integer(3, c.LeftMargin);
  integer(4, c.RightMargin);
  integer(5, c.TopMargin);
  integer(6, c.BottomMargin);
  integer(7, c.Orientation);
  if (const auto v = value(8))
    c.FontName = v->trimmed();
  integer(9, c.FontSize);
  integer(10, c.LightShade);
  integer(11, c.NormalShade);
  integer(12, c.DarkShade);
  integer(13, c.LineShade);
  // The comparison is exact, so "tak" or "Tak " counts as false.
  if (const auto v = value(14))
    c.NoGreys = *v == QLatin1String("Tak");
  if (const auto v = value(16))
    c.InMenu = *v == QLatin1String("Tak");
  // The words "Tak" and "Nie" are accepted as well as the letters: "Tak" becomes "HF", "Nie"
  // becomes empty, and "H" stays "H". WriteConfigHeader writes the letters back.
  if (const auto v = value(17)) {
    if (*v == QLatin1String("Tak"))
      c.HeaderFooter = QStringLiteral("HF");
    else if (*v == QLatin1String("Nie"))
      c.HeaderFooter.clear();
    else
      c.HeaderFooter = *v;
  }
  cfg = c;
}

QString ReadTemplateConfigLine(const QString &path, int index) {
  QStringList lines;
  try {
    lines = ReadTemplateLines(path);
  } catch (const Error &) {
    return {};
  }
  if (index >= lines.size())
    return {};
  const qsizetype hash = lines[index].indexOf(QLatin1Char('#'));
  return hash < 0 ? QString() : lines[index].mid(hash + 1);
}

QStringList SplitTemplateText(const QByteArray &bytes) {
  const QString text = FromCp1250(bytes);
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n')
      continue;
    lines << text.mid(start, i - start);
    // CR LF counts as one line end; without this step it would add an empty line after each line.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  // Text after the last line end is a line, but a final line end adds none: "a\r\nb" and
  // "a\r\nb\r\n" both give two lines. This matches WriteTemplateLines, which ends its last line
  // too.
  if (start < text.size())
    lines << text.mid(start);
  return lines;
}

QStringList ReadTemplateLines(const QString &path) {
  // When no file matches in either case, the path is kept as given, so the error below names what
  // the caller asked for.
  const QString found = FindExistingPathNoCase(path).value_or(path);
  QFile f(found);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + QDir::toNativeSeparators(path),
                f.errorString());
  return SplitTemplateText(f.readAll());
}

void WriteTemplateLines(const QString &path, const QStringList &lines) {
  QString text;
  for (const QString &line : lines)
    text += line + QStringLiteral("\r\n");
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
  // leaves the old template in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(ToCp1250(text)) < 0 || !f.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(path), f.errorString());
}

QString StandardTemplateName(int documentNumber) {
  return QStringLiteral("%1.zml").arg(documentNumber, 4, 10, QLatin1Char('0'));
}

bool IsDocumentTemplateName(int documentNumber, const QString &name) {
  const QString digits = QStringLiteral("%1").arg(documentNumber, 4, 10, QLatin1Char('0'));
  if (!name.startsWith(digits) || !name.endsWith(QLatin1String(".zml")))
    return false;
  // For "0800ab.zml" this takes 10 - 4 - 4 = 2 characters, "ab"; "0800.zml" gives an empty suffix,
  // which is accepted.
  const QString suffix = name.mid(digits.size(), name.size() - digits.size() - 4);
  if (suffix.size() > 4 || name.size() < digits.size() + 4)
    return false;
  // Allowing only letters and digits keeps separators and further dots out, so the name cannot
  // lead to another folder.
  for (QChar c : suffix)
    if (!c.isLetterOrNumber())
      return false;
  return true;
}

QString PageFileName(const QString &workDir, const QString &outputPrefix, int documentNumber,
                     const QString &suffix, bool checkMode, const QString &templateFileName) {
  QString name;
  // Check mode goes before the suffix, so a check writes "_0800.zml" and not over the printed
  // page. Without a suffix, document 800 gives the prefix followed by "08001.htm".
  if (checkMode)
    name = QLatin1Char('_') + templateFileName;
  else if (!suffix.isEmpty())
    name = outputPrefix + suffix + QStringLiteral(".htm");
  else
    name = outputPrefix + QStringLiteral("%1").arg(documentNumber, 4, 10, QLatin1Char('0')) +
           QStringLiteral("1.htm");
  return JoinPath(workDir, name);
}

} // namespace dz
