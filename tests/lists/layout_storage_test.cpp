// Window layouts as the settings files keep them: the default file chosen by the screen, the read
// checks and defaults of each key, the column keys read back unchanged, the stored colour and font
// values, and what a close writes after the snapshot.
#include "lists/layout_storage.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

// Width, height and whether the screen runs at 96 dpi.
const ScreenMetrics kScreen1024{1024, 768, true};

// The values differ from all the defaults in use, so a result tells where it came from: 11, 12,
// 400 and 300 are the window's current values, 500 and 344 the default size passed by Read, and 0
// the user file's default position.
WindowLayout Current() {
  WindowLayout l;
  l.left = 11;
  l.top = 12;
  l.width = 400;
  l.height = 300;
  l.treeWidth = 7;
  l.searchField = QStringLiteral("Nazwa");
  StoredColumn c;
  c.fieldName = QStringLiteral("Nazwa");
  c.look.width = 120;
  l.columns = {c, c};
  return l;
}

LayoutRead Read(const QString &text, bool fromDefault, const ScreenMetrics &screen = kScreen1024) {
  return ReadWindowLayout(IniDocument::Parse(text), QStringLiteral("Okno"), fromDefault, Current(), 500, 344,
                          screen);
}

} // namespace

// The width decides between two names: 800 and less gives the 800 file, 801 already the 1024 one.
// A "B" takes the place of the "x" when the screen is not at 96 dpi, and a kind other than 1 or 2
// gives an empty name. The height is 1000 throughout and plays no part.
TEST(DefaultLayoutFile, ChosenByWidthAndDpi) {
  struct Case {
    int kind, width;
    bool at96;
    const char *name;
  } cases[] = {
      {1, 1024, true, "1024x768.ini"}, {1, 1024, false, "1024B768.ini"},
      {1, 800, true, "800x600.ini"},   {1, 800, false, "800B600.ini"},
      {2, 1280, true, "1024x762.ini"}, {2, 1280, false, "1024B762.ini"},
      {2, 801, true, "1024x762.ini"},  {2, 640, true, "800x602.ini"},
      {2, 800, false, "800B602.ini"},  {3, 1024, true, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DefaultLayoutFileName(c.kind, {c.width, 1000, c.at96}), QString::fromLatin1(c.name))
        << c.kind << " " << c.width << " " << c.at96;
}

TEST(ReadWindowLayout, ChecksAndDefaultsOfEachKey) {
  struct Case {
    const char *section;
    bool fromDefault;
    int left, top, width, height, tree;
    size_t columns;
    const char *search;
  } cases[] = {
      // missing keys: the user file's defaults, the default file's current values
      {"", false, 0, 0, 500, 344, 7, 2, ""},
      {"", true, 11, 12, 400, 300, 7, 2, "Nazwa"},
      // beyond the screen: position 0, size as it was
      {"Left=5000\nTop=768\nWidth=1025\nHeight=769\n", false, 0, 0, 500, 344, 7, 2, ""},
      // a value beyond the screen gives the default size, also in the default file
      {"Left=-1\nTop=-5\nWidth=-1\nHeight=-1\n", true, 0, 0, 500, 344, 7, 2, "Nazwa"},
      {"Left=1023\nTop=767\nWidth=1024\nHeight=768\n", false, 1023, 767, 1024, 768, 7, 2, ""},
      {"Width=0\nHeight=0\nTWidth=-1\n", false, 0, 0, 0, 0, -1, 2, ""},
      {"TWidth=500\n", false, 0, 0, 500, 344, 7, 2, ""},
      {"TWidth=-2\n", false, 0, 0, 500, 344, 7, 2, ""},
      {"TWidth=499\nLeft=abc\n", false, 0, 0, 500, 344, 499, 2, ""},
      // CCount 0 or out of range keeps the design columns
      {"CCount=0\n", false, 0, 0, 500, 344, 7, 2, ""},
      {"CCount=200\n", false, 0, 0, 500, 344, 7, 2, ""},
      {"CCount=128\n", true, 11, 12, 400, 300, 7, 2, "Nazwa"},
      {"CCount=3\n", false, 0, 0, 500, 344, 7, 3, ""},
      // "SField" is not read from the default file
      {"SField=Miasto\n", false, 0, 0, 500, 344, 7, 2, "Miasto"},
      {"SField=Miasto\n", true, 11, 12, 400, 300, 7, 2, "Nazwa"},
  };
  for (const Case &c : cases) {
    // All the cases share one loop, so the trace is what names the failing one.
    SCOPED_TRACE(testing::Message() << c.section << (c.fromDefault ? " (default file)" : ""));
    const LayoutRead r = Read(QStringLiteral("[Okno]\n") + QString::fromLatin1(c.section), c.fromDefault);
    EXPECT_EQ(r.layout.left, c.left);
    // A position has to lie inside the screen: 767 is kept on a height of 768 and 768 becomes 0. A
    // size may equal the screen, so a height of 768 is kept and 769 is not.
    EXPECT_EQ(r.layout.top, c.top);
    EXPECT_EQ(r.layout.width, c.width);
    EXPECT_EQ(r.layout.height, c.height);
    // The default size follows the size that was read, so both are compared with the same expected
    // numbers.
    EXPECT_EQ(r.defaultWidth, c.width);
    EXPECT_EQ(r.defaultHeight, c.height);
    // -1 and 499 are accepted, while -2 and 500 leave the window's current 7.
    EXPECT_EQ(r.layout.treeWidth, c.tree);
    // A count of 3 is taken although the window has two columns; 0, 128 and 200 leave those two.
    EXPECT_EQ(r.layout.columns.size(), c.columns);
    // A default file without "CCount" reads as many columns as the window has.
    EXPECT_EQ(r.columnsRead, c.columns == 3 || (c.fromDefault && c.columns == 2 &&
                                                !QString::fromLatin1(c.section).contains("CCount")));
    EXPECT_EQ(r.layout.searchField, QString::fromLatin1(c.search));
  }
}

TEST(ReadWindowLayout, ColumnKeysDefaultsAndFlagsWithoutRegardToCase) {
  const LayoutRead r =
      Read(QStringLiteral("[okno]\nccount=2\nshowsysc=1\nSHOWH=1\nfn1=Nazwa\nTC1=Nazwa firmy\n"
                          "cw1=180\nCA1=2\nCC1=255\nCFN1=Courier New\nCFS1=10\nCFT1=5\n"
                          "CFC1=16711680\nCBS1=1\nCR1=1\nFN2=@I\n"),
           false);
  // An assertion, since the lines below index both columns.
  ASSERT_EQ(r.layout.columns.size(), 2u);
  EXPECT_TRUE(r.layout.showSystemColumns);
  EXPECT_TRUE(r.layout.highlightedOnly);
  const StoredColumn &a = r.layout.columns[0];
  EXPECT_EQ(a.fieldName, QStringLiteral("Nazwa"));
  EXPECT_EQ(a.title, QStringLiteral("Nazwa firmy"));
  // The stored font style 5 is two flags together, bold and underlined.
  EXPECT_EQ(a.look, (ColumnLook{180, ColumnCenter, 255, QStringLiteral("Courier New"), 10,
                                FontBold | FontUnderline, 16711680, ButtonEllipsis, true}));
  // The file gives just a field name for the second column. What is missing comes from the table's
  // defaults and not from the window's own column, whose width is 120.
  const StoredColumn &b = r.layout.columns[1];
  EXPECT_EQ(b.fieldName, QStringLiteral("@I"));
  EXPECT_EQ(b.title, QString());
  EXPECT_EQ(b.look, ColumnLook()) << "the table's defaults: 50, left, white, Arial 8, black, automatic";
  // Pins white as a number; the comparison above would follow any change of the defaults.
  EXPECT_EQ(b.look.color, 16777215);
}

TEST(ColumnValues, ColoursAndFontsConvertAtTheEdge) {
  // Red is in the lowest byte and blue in the third, the reverse of the usual RGB notation:
  // 0x00FF8000 below is blue 255, green 128 and red 0.
  EXPECT_EQ(ColorFromValue(255), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromValue(16777215), QColor(Qt::white));
  EXPECT_EQ(ColorFromValue(0x00FF8000), QColor(0, 0x80, 0xFF));
  for (int v : {0, 255, 65280, 16711680, 16777215, 0x123456})
    EXPECT_EQ(ColorValue(ColorFromValue(v)), v);
  EXPECT_EQ(ColorFromValue(0x7F000001, Qt::green), QColor(Qt::green)) << "no meaning: the fallback";

  ColumnLook look;
  look.fontName = QStringLiteral("Courier New");
  look.fontSize = 11;
  look.fontStyle = FontItalic | FontStrikeOut;
  const QFont f = FontOfLook(look);
  EXPECT_TRUE(f.italic());
  EXPECT_TRUE(f.strikeOut());
  EXPECT_FALSE(f.bold());
  EXPECT_EQ(f.pointSize(), 11);
  ColumnLook back;
  // A QFont carries no colour, so the value set here must survive SetLookFont.
  back.fontColor = 255;
  SetLookFont(back, f);
  EXPECT_EQ(back.fontName, QStringLiteral("Courier New"));
  EXPECT_EQ(back.fontSize, 11);
  EXPECT_EQ(back.fontStyle, FontItalic | FontStrikeOut);
  EXPECT_EQ(back.fontColor, 255) << "the colour stays";
}

TEST(WriteLayout, EveryKeyReadsBackUnchanged) {
  WindowLayout l = Current();
  l.showSystemColumns = true;
  l.highlightedOnly = true;
  // The dash and the Polish letters check the encoding too, since the document goes through its
  // bytes.
  l.columns[0].title = QStringLiteral("Kontrahent – nazwa");
  l.columns[0].look = {77,  ColumnRight, 0x00C0FF, QStringLiteral("Arial"), 9, FontBold,
                       128, ButtonNone,  true};
  l.columns[1].fieldName = QStringLiteral("Miejscowość");
  IniDocument doc;
  WriteWholeLayout(doc, QStringLiteral("Okno"), l, true);
  // Read back over an empty layout with a default size of 1 by 1, so a key that was not written
  // cannot pass by falling back to the expected value.
  const IniDocument again = IniDocument::ParseBytes(doc.Bytes());
  const LayoutRead r =
      ReadWindowLayout(again, QStringLiteral("Okno"), false, WindowLayout(), 1, 1, kScreen1024);
  EXPECT_EQ(r.layout.columns, l.columns);
  EXPECT_EQ(r.layout.left, l.left);
  EXPECT_EQ(r.layout.width, l.width);
  EXPECT_EQ(r.layout.treeWidth, l.treeWidth);
  EXPECT_EQ(r.layout.searchField, l.searchField);
  EXPECT_TRUE(r.layout.showSystemColumns);
  EXPECT_TRUE(r.layout.highlightedOnly);
  // 0x00C0FF is 192 * 256 + 255 = 49407. Colours are written as decimal numbers and lines end with
  // CR LF.
  EXPECT_TRUE(doc.Bytes().contains("CA1=1\r\nCC1=49407\r\n")) << doc.Bytes().toStdString();
}

TEST(WriteLayout, ACloseWritesOnlyWhatDiffersFromTheSnapshot) {
  TCfg cfg;
  WindowLayout now = Current();
  // The snapshot is what later writes are compared with. Writing does not renew it, so a
  // difference is written again to each new document until the next Snapshot.
  cfg.Snapshot(now);
  IniDocument doc;
  WriteChangedLayout(doc, QStringLiteral("Okno"), now, cfg, true);
  EXPECT_TRUE(doc.Keys(QStringLiteral("Okno")).isEmpty()) << "nothing changed, nothing written";

  now.left = 40;
  now.searchField = QStringLiteral("Miejscowość");
  WriteChangedLayout(doc, QStringLiteral("Okno"), now, cfg, true);
  EXPECT_EQ(doc.Keys(QStringLiteral("Okno")), (QStringList{"Left", "SField"}));

  // A width changed: all column keys, eleven for each column.
  now.columns[1].look.width = 99;
  EXPECT_TRUE(cfg.ColumnsChanged(now));
  IniDocument columns;
  WriteChangedLayout(columns, QStringLiteral("Okno"), now, cfg, false);
  // The 2 are "Left" and "SField", still different from the snapshot; 22 is eleven keys for each
  // of two columns. "CCount" is not among them, as the number of columns is the same.
  EXPECT_EQ(columns.Keys(QStringLiteral("Okno")).size(), 2 + 22);

  // A moved column or the dialog: Changed; a different count.
  WindowLayout same = Current();
  EXPECT_FALSE(cfg.ColumnsChanged(same));
  // The flag alone is enough, although the columns equal the snapshot; taking a new snapshot
  // clears it.
  cfg.Changed = true;
  EXPECT_TRUE(cfg.ColumnsChanged(same));
  cfg.Snapshot(same);
  EXPECT_FALSE(cfg.Changed);
  same.columns.pop_back();
  EXPECT_TRUE(cfg.ColumnsChanged(same));

  // "ShowH" only for a window with a table.
  WindowLayout flags = Current();
  flags.highlightedOnly = true;
  // Leaves the highlighted-only flag as the single difference, so the empty section shows that
  // this key was held back.
  cfg.Snapshot(Current());
  IniDocument noTable;
  WriteChangedLayout(noTable, QStringLiteral("Okno"), flags, cfg, false);
  EXPECT_TRUE(noTable.Keys(QStringLiteral("Okno")).isEmpty());
}
