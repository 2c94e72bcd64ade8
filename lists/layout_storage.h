// Window layouts of the list windows as the settings files keep them: a window's section holds its
// position, size, tree width, search field, two flags and every grid column ("FN"i … "CR"i). The
// same section stands in the user's file of the window's kind (user<N>.ini, user<N>_2.ini) and, as
// the starting point of every user, in the default-layout file of the screen (BIN/1024x768.ini …).
// Stored numbers keep the meaning earlier versions gave them, so their files read as meant: colours
// as the integer colour value (red in the low byte), font style bits, alignment and button style
// codes. Here are the reading with its checks, the writing, the snapshot that decides what a close
// writes (TCfg), the choice of the default file and the screen the checks use.
#pragma once

#include "foundation/ini_file.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <vector>

namespace dz {

// ---- the screen

struct ScreenMetrics {
  int width = 1024;
  int height = 768;
  bool at96Dpi = true; // anything else counts as large fonts
};
// The screen the layouts are chosen and checked by. Unset: the primary screen (1024×768 at 96 dpi
// without one). Tests set their own.
std::function<ScreenMetrics()> &ScreenMetricsProvider();
ScreenMetrics CurrentScreenMetrics();

// The default-layout file of a settings kind for a screen: above 800 pixels the 1024 files, at
// 96 dpi "x", otherwise "B"; kind 1 "1024x768.ini" …, kind 2 "1024x762.ini" …; empty for other kinds.
QString DefaultLayoutFileName(int kind, const ScreenMetrics &screen);

// ---- the files a list window reads and writes (installed by the main window)

struct LayoutFileHooks {
  // The current user's settings file of a kind; nullptr when none is open.
  std::function<IniFile *(int kind)> userFile;
  // TMainF.OpenDefaultLayouts, DefaultLayouts and CloseDefaultLayouts.
  std::function<void(int kind)> openDefaultLayouts;
  std::function<IniFile *(int kind)> defaultLayouts;
  std::function<void(int kind)> closeDefaultLayouts;
  // The query windows' files: the user's userQ<N>.ini (nullptr when none is open) and
  // TMainF.OpenDefaultQueryLayouts, DefaultQueryLayouts and CloseDefaultQueryLayouts.
  std::function<IniFile *()> userQueryFile;
  std::function<void()> openDefaultQueryLayouts;
  std::function<IniFile *()> defaultQueryLayouts;
  std::function<void()> closeDefaultQueryLayouts;
  // TMainF.ClearQueryWindowSettings: a query window's parameters of a user cleared.
  std::function<void(const QString &section, int userNo)> clearQueryWindowSettings;
};
LayoutFileHooks &LayoutFiles();

// ---- stored values

enum : int { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };
enum : int { ColumnLeft = 0, ColumnRight = 1, ColumnCenter = 2 };
enum : int { ButtonAuto = 0, ButtonEllipsis = 1, ButtonNone = 2 };
inline constexpr int kWhiteValue = 16777215;

// How a grid column looks, as stored.
struct ColumnLook {
  int width = 50; // pixels
  int alignment = ColumnLeft;
  int color = kWhiteValue;
  QString fontName = QStringLiteral("Arial");
  int fontSize = 8;
  int fontStyle = 0;
  int fontColor = 0;
  int buttonStyle = ButtonAuto;
  bool readOnly = false;
  bool operator==(const ColumnLook &) const = default;
};

struct StoredColumn {
  QString fieldName;
  QString title;
  ColumnLook look;
  bool operator==(const StoredColumn &) const = default;
};

// The colour value of the files and QColor: red in the low byte, blue in the third. The system
// colours of earlier versions (high byte 0x80) become the palette's; other values without their
// meaning give the fallback.
QColor ColorFromValue(int value, const QColor &fallback = Qt::white);
int ColorValue(const QColor &color);
// The column's font: name, size in points and the style bits.
QFont FontOfLook(const ColumnLook &look);
// Name, size and style bits of a font into a look (its colours stay).
void SetLookFont(ColumnLook &look, const QFont &font);

// What a window's section describes.
struct WindowLayout {
  int left = 0, top = 0, width = 0, height = 0;
  int treeWidth = 0;
  QString searchField;
  bool showSystemColumns = false;
  bool highlightedOnly = false;
  std::vector<StoredColumn> columns;
};

// ---- reading

// The result of reading a section over the window's current values: what stands in the section
// and passes the checks replaces them; `columnsRead` says whether the grid's columns are replaced.
struct LayoutRead {
  WindowLayout layout;
  int defaultWidth = 0, defaultHeight = 0; // the window's default size, as replaced by the section
  bool columnsRead = false;
};
// fromDefault: a default-layout file (missing keys keep the current values, no "SField").
LayoutRead ReadWindowLayout(const IniDocument &doc, const QString &section, bool fromDefault,
                            const WindowLayout &current, int defaultWidth, int defaultHeight,
                            const ScreenMetrics &screen);

// The column keys "FN"i … "CR"i of columns 1 … count, missing keys giving the stored defaults.
std::vector<StoredColumn> ReadLayoutColumns(const IniDocument &doc, const QString &section, int count);

// ---- writing

// The column keys "FN"i … "CR"i of every column.
void WriteLayoutColumns(IniDocument &doc, const QString &section, const std::vector<StoredColumn> &columns);

// The snapshot of a window's layout when it was last read or written; it decides what a close writes.
class TCfg {
public:
  void Snapshot(const WindowLayout &now);
  // True after a column was moved or the columns dialog ran, or when the count or a width differs.
  bool ColumnsChanged(const WindowLayout &now) const;
  const WindowLayout &Taken() const { return taken_; }
  bool Changed = false;

private:
  WindowLayout taken_; // the columns' widths only
};

// The keys a close writes: those that differ from the snapshot, all column keys when the columns
// changed. "ShowH" only for a window with a table.
void WriteChangedLayout(IniDocument &doc, const QString &section, const WindowLayout &now, const TCfg &cfg,
                        bool hasTable);
// Every key of the section (the default-layout file).
void WriteWholeLayout(IniDocument &doc, const QString &section, const WindowLayout &values, bool hasTable);

} // namespace dz
