// The exports of a grid's rows to files: a text file (fixed or variable field lengths, with the
// MultiCash import files of the banks and contractors registers as its special case), a dBASE
// table and an HTML page, styled or plain. Each walks every row of the grid's dataset from the
// first with its controls disabled and puts the dataset back on its row however the walk ends; the
// progress callback is asked after each row and stops the export by answering false. Each file is
// written beside its target and takes the target's place only when complete, so a failure or a
// stop leaves the previous file as it was.
#pragma once

#include "platform/db_field.h"
#include "platform/dbase_file.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dz {

class Dataset;
class Settings;

// One column of a grid as the exports and list printouts take it, in the grid's order.
struct ListColumn {
  QString fieldName;
  QString caption;
  int alignment = 0;    // 0 left, 1 right, 2 centre
  int width = 64;       // pixels; a column of width 0 is left out of the HTML pages
  int displayWidth = 0; // characters: the fixed text length a column starts with
  QString colour = QStringLiteral("#FFFFFF");
  QString fontName = QStringLiteral("Arial");
  int fontSize = 8;
  int fontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
  QString fontColour = QStringLiteral("#000000");
};

// Asked after each row with the progress in percent (row × 100 / rows, rounded); false stops the
// export with "Export przerwany przez użytkownika".
using ExportProgress = std::function<bool(int percent)>;

// "Export przerwany przez użytkownika"
QString ExportBreakText();

// Whether the exports read the rows by one statement over the dataset's view (every column a stored
// field of the table whose value gives its own text, no record filter SQL cannot see) rather than
// by walking the dataset; either way the bytes are the same.
bool ExportReadsOneStatement(const Dataset &dataset, const std::vector<ListColumn> &columns);

// ---- file names and settings

// The main folder + the table's file name without ".DB" ("Zestaw" for a query: no table name) in
// upper case + the extension (".TXT", ".DBF", ".HTM").
QString DefaultExportFileName(const QString &mainDir, const QString &tableFile, const QString &extension);
// The table's file name + "_ExportTXT".
QString TextExportSection(const QString &tableFile);

struct TextExportOptions {
  bool fixed = false; // "Kind" 0 fixed, 1 variable
  QString separator = QStringLiteral(",");
  QString delimiter = QStringLiteral("\"");
  bool tab = false;
  bool headers = true;
  QList<int> lengths; // per column, in the columns' order
  int multiCash = 0;  // 2: the banks' file, 3: the contractors' file (MultiCashKind), 0: neither
};

struct TextExportSettings {
  QString fileName;
  TextExportOptions options;
};
// The table's stored settings (user<N>.ini), each absent key taking its default; the lengths from
// the "Pole_" keys of the columns, else their display widths.
TextExportSettings ReadTextExportSettings(const Settings &settings, const QString &tableFile,
                                          const std::vector<ListColumn> &columns);
// Writes the settings; the lengths only with the fixed kind.
void WriteTextExportSettings(Settings &settings, const QString &tableFile,
                             const std::vector<ListColumn> &columns, const TextExportSettings &s);

// ---- the text file

// A value of the text file: a memo's lines joined by one blank, an amount with 2 decimals and a
// decimal comma ("-1234,50", null as "0,00"), any other field its display text.
QString TextExportValue(const Field &field);
// A line of values: fixed lengths (cut or padded with blanks) or separated (tab or separator) and
// delimited, a delimiter inside a value written doubled.
QString TextExportLine(const QStringList &values, const TextExportOptions &options);

// Which MultiCash file a text export of that mode over that table writes: 2 for the mode 2 over
// BANK.DB, 3 for the mode 3 over KONTRAH.DB, 0 otherwise.
int MultiCashKind(int mode, const QString &tableFile);
// The current row's line of the MultiCash file of that kind.
QString MultiCashLine(int kind, const Dataset &row);

// Code page 1250, CR LF.
void ExportTextFile(Dataset &dataset, const std::vector<ListColumn> &columns,
                    const TextExportOptions &options, const QString &path,
                    const ExportProgress &progress = {});

// ---- the dBASE table

// dBASE names of the fields: Polish letters made plain, any other character but a letter or a
// digit "_", upper case, at most 10 characters; a name met again takes a number at its end.
QStringList DbfFieldNames(const QStringList &names);
// The dBASE field of a field of that type and size (name left empty).
DbfFieldDef DbfFieldFor(FieldType type, int size);
// The field's value as the dBASE field holds it (code page 1250 for texts).
QByteArray DbfFieldValue(const Field &field, const DbfFieldDef &def);

// dBASE III, code page 1250 (language driver 0xC8), no memo file, no index.
void ExportDbfFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                   const ExportProgress &progress = {});

// ---- the HTML page

struct HtmlExportOptions {
  bool styled = true;
  bool frames = true;
  // The header row's shade attribute (the preview's dark shade, else the light grey of the settings).
  QString darkShade = QStringLiteral(" BGCOLOR=#ececec");
  QString pageFont = QStringLiteral("Arial");
  QString pageSize = QStringLiteral("8");
};
// Code page 1250, CR LF; every column but those of width 0.
void ExportHtmlFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                    const HtmlExportOptions &options, const ExportProgress &progress = {});

} // namespace dz
