// Template files ("makiety") and their print configuration. A template is a text file in code
// page 1250 with CR LF line ends whose first 20 lines are the configuration comment; the document
// proper starts at line 20. Lines 1 to 17 each carry a 19-character label ending in '#' and the
// value after it; lines are read by position, never by label. This module reads and writes that
// comment into `TZMLCfg`, loads and saves template lines, and makes the names of template and
// page files.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// The page configuration of one template.
struct TZMLCfg {
  QString Description;
  int LeftMargin = 15;
  int TopMargin = 10;
  int RightMargin = 15;
  int BottomMargin = 10;
  int Orientation = 0; // 0 portrait, 1 landscape
  QString FontName = QStringLiteral("Times New Roman");
  int FontSize = 8;
  int LightShade = 1;
  int NormalShade = 2;
  int DarkShade = 3;
  int LineShade = 0;
  bool NoGreys = false;
  bool InMenu = false;
  QString HeaderFooter; // letters 'H' (header) and 'F' (footer)

  bool operator==(const TZMLCfg &) const = default;
};

inline constexpr int kConfigLines = 20;

// "Błędna struktura sekcji z konfiguracją wydruku (pierwsze 20 linii)".
QString ConfigStructureError();

// Pads the lines to 20 with "  -" and writes lines 0 to 17 and 19 of the comment from cfg; line 18
// and the document after line 19 stay.
void WriteConfigHeader(QStringList &lines, const TZMLCfg &cfg, const QString &documentName);
// Reads lines 2 to 14, 16 and 17 into cfg; a line without '#' leaves its field as it was. A
// missing line or a value that is no integer raises the structure error.
void ReadConfigHeader(const QStringList &lines, TZMLCfg &cfg);
// The value after the first '#' of configuration line `index` of a file; empty when the file or
// the '#' is missing (the registry's line 1, 2 and 15 readers).
QString ReadTemplateConfigLine(const QString &path, int index);

// A file's lines: bytes in code page 1250, lines ending at CR LF, a lone CR or LF.
QStringList SplitTemplateText(const QByteArray &bytes);
// Raises dz::Error ("Nie można odczytać pliku ...") when the file cannot be read.
QStringList ReadTemplateLines(const QString &path);
// Every line followed by CR LF, in code page 1250, written whole or not at all.
void WriteTemplateLines(const QString &path, const QStringList &lines);

// "0800.zml": the standard template of a document.
QString StandardTemplateName(int documentNumber);
// A document's own template name: its four digits, up to four letters or digits, ".zml" (lower
// case, as Dokument.ini keeps it). Nothing else may name a file under BIN.
bool IsDocumentTemplateName(int documentNumber, const QString &name);
// The page file a rendering writes into the work folder: check mode "_" and the template's file
// name; else the prefix with the suffix, or without one the number and "1", and ".htm".
QString PageFileName(const QString &workDir, const QString &outputPrefix, int documentNumber,
                     const QString &suffix, bool checkMode, const QString &templateFileName);

} // namespace dz
