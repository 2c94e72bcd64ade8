/*
 * Checks the editor's text and configuration rules without opening a window. The functions take
 * strings or a TZMLCfg and return new values, so the tests chain them: a snippet made from a menu
 * caption goes into InsertSnippet, which hands back the whole new text with the range to select.
 * PropertiesOf and ApplyProperties form a similar pair, turning a configuration into what the
 * properties dialog shows and merging the answer back. The remaining tests cover searching, the
 * names allowed for a saved variant and which templates may not be edited.
 */
#include "documents/zml_editing.h"

#include "foundation/print_shades.h"

#include <gtest/gtest.h>

namespace dz::test {

// A tag caption is cut after its closing '#', so the explanation behind it is dropped, and the '&'
// that marks a menu shortcut is removed. Function captions map to a '$' name: the bracketed remark
// may select another function ("bez zł") or just be left out (rounding), and an unknown caption
// gives an empty string, meaning nothing to insert.
TEST(ZmlEditing, ItemTexts) {
  struct Case {
    QString caption;
    QString text;
  };
  const Case tags[] = {
      {QStringLiteral("#PRZ_Kwota#"), QStringLiteral("#PRZ_Kwota#")},
      {QStringLiteral("#AON# - Zmień czcionkę na ARIAL i wytłuść"), QStringLiteral("#AON#")},
      {QStringLiteral("#Data&Wydruku# - Data"), QStringLiteral("#DataWydruku#")},
  };
  for (const Case &c : tags)
    EXPECT_EQ(TagItemText(c.caption), c.text) << c.caption.toStdString();
  const Case functions[] = {
      {QStringLiteral("Słownie"), QStringLiteral("$Słownie")},
      {QStringLiteral("Słownie (bez zł)"), QStringLiteral("$BezZłSłownie")},
      {QStringLiteral("&Duże litery"), QStringLiteral("$Dużymi")},
      {QStringLiteral("Oblicz"), QStringLiteral("$Oblicz{}")},
      {QStringLiteral("Wartość bezwzględna"), QStringLiteral("$Abs")},
      {QStringLiteral("Zaokrąglij (do 2 miejsca po przecinku)"), QStringLiteral("$Zaokrąglij")},
      {QStringLiteral("Suma"), QStringLiteral("$Suma")},
      {QStringLiteral("Szukaj"), QString()},
  };
  for (const Case &c : functions)
    EXPECT_EQ(FunctionSnippet(c.caption), c.text) << c.caption.toStdString();
}

// The two numbers passed to InsertSnippet are the start and end of the selection, equal for a bare
// caret. The flag after the snippet asks for lines of its own, and the optional last argument
// names the part to leave selected.
TEST(ZmlEditing, BlocksStandOnLinesOfTheirOwn) {
  const QString loop = LoopSnippet(QStringLiteral("Veririv"));
  // In the middle of a line: a break in front and behind; the snippet is selected.
  Insertion r = InsertSnippet(QStringLiteral("abcdef"), 3, 3, loop, true);
  EXPECT_EQ(r.text, QStringLiteral("abc\n") + loop + QStringLiteral("\ndef"));
  EXPECT_EQ(r.text.mid(r.selectionStart, r.selectionEnd - r.selectionStart), loop);
  EXPECT_TRUE(
      r.text.split(QLatin1Char('\n')).contains(QStringLiteral("#LOOP Veririv#<!-- POCZĄTEK PĘTLI -->")));
  // At a line's start and end nothing is added.
  r = InsertSnippet(QStringLiteral("ab\ncd\n"), 3, 5, loop, true);
  // Offsets 3 to 5 cover "cd", which the loop replaces. The breaks at 2 and 5 are already there
  // and serve as they are.
  EXPECT_EQ(r.text, QStringLiteral("ab\n") + loop + QStringLiteral("\n"));
  r = InsertSnippet(QStringLiteral("ab\ncd"), 2, 2, loop, true);
  // The caret stands behind "ab", so a break is added in front, while the existing one behind is
  // used again.
  EXPECT_EQ(r.text, QStringLiteral("ab\n") + loop + QStringLiteral("\ncd"));
  // A condition selects its placeholder.
  r = InsertSnippet(QStringLiteral("xy"), 1, 1, ConditionSnippet(true), true, ConditionPlaceholder(true));
  EXPECT_EQ(r.text.mid(r.selectionStart, r.selectionEnd - r.selectionStart),
            QStringLiteral("TuWstawOdpowiedniePole"));
  EXPECT_TRUE(r.text.startsWith(QStringLiteral("x\n#IF TuWstawOdpowiedniePole#")));
  // A tag replaces the selection in place.
  r = InsertSnippet(QStringLiteral("a--b"), 1, 3, QStringLiteral("#AON#"), false);
  EXPECT_EQ(r.text, QStringLiteral("a#AON#b"));
}

// Offsets in this text: "ZŁ" starts at 9 and "zł" at 20. A search from 10 therefore skips the
// first, and one from 21 finds nothing ahead and starts again at the top. Text that occurs
// nowhere, or an empty search, gives -1.
TEST(ZmlEditing, FindIgnoresPolishCaseAndWrapsOnce) {
  const QString text = QStringLiteral("Kwota 10 ZŁ\nsłownie zł");
  EXPECT_EQ(FindTemplateText(text, QStringLiteral("zł"), 0), 9);
  EXPECT_EQ(FindTemplateText(text, QStringLiteral("zł"), 10), 20);
  EXPECT_EQ(FindTemplateText(text, QStringLiteral("zł"), 21), 9); // wraps to the first
  EXPECT_EQ(FindTemplateText(text, QStringLiteral("ąę"), 0), -1);
  EXPECT_EQ(FindTemplateText(text, QString(), 0), -1);
}

// An empty refusal means the name is accepted. The reserved description is compared without regard
// to case, and the suffix may hold letters, Polish ones too, and digits, which keeps path
// separators out of the file name.
TEST(ZmlEditing, SaveAsNameRules) {
  struct Case {
    QString suffix, description, refusal;
  };
  const Case cases[] = {
      {QString(), QStringLiteral("niestandardowa"),
       QStringLiteral("Nazwa 0800.ZML jest zarezerwowana dla makiety standardowej")},
      {QStringLiteral("a"), QStringLiteral("Makieta Standardowa"),
       QStringLiteral("Opis \"makieta standardowa\" jest zarezerwowany dla standardowych makiet")},
      {QStringLiteral("..\\x"), QStringLiteral("x"),
       QStringLiteral("Przyrostek nazwy makiety może zawierać tylko litery i cyfry")},
      {QStringLiteral("/"), QStringLiteral("x"),
       QStringLiteral("Przyrostek nazwy makiety może zawierać tylko litery i cyfry")},
      {QStringLiteral("Ab1ż"), QStringLiteral("moja"), QString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SaveAsRefusal(QStringLiteral("0800"), c.suffix, c.description), c.refusal)
        << c.suffix.toStdString();
  EXPECT_EQ(SaveAsPath(QStringLiteral("/t/work/0800.zml"), QStringLiteral("ab")),
            QStringLiteral("/t/work/0800ab.zml"));
}

TEST(ZmlEditing, PropertiesRoundTrip) {
  TZMLCfg cfg;
  cfg.LightShade = 2;
  cfg.NormalShade = 3;
  cfg.DarkShade = 4;
  cfg.LineShade = 1;
  cfg.HeaderFooter = QStringLiteral("H");
  // A system document always gets the footer.
  TemplateProperties p = PropertiesOf(cfg, true);
  EXPECT_TRUE(p.footer);
  // The footer is cleared by hand to show that ApplyProperties enforces it for a system document
  // by itself; for an own document the same properties give just "H".
  p.footer = false;
  EXPECT_EQ(ApplyProperties(cfg, p, true).HeaderFooter, QStringLiteral("HF"));
  EXPECT_EQ(ApplyProperties(cfg, p, false).HeaderFooter, QStringLiteral("H"));
  // "Bez odcieni szarości" keeps the stored shades.
  p.noGreys = true;
  // These are the values the dialog displays while the switch is on; they must not replace 2, 3,
  // 4, 1.
  p.shades = {0, 0, 0, 3};
  const TZMLCfg out = ApplyProperties(cfg, p, false);
  EXPECT_TRUE(out.NoGreys);
  EXPECT_EQ((std::array<int, 4>{out.LightShade, out.NormalShade, out.DarkShade, out.LineShade}),
            (std::array<int, 4>{2, 3, 4, 1}));
  // "Tak" means both.
  cfg.HeaderFooter = QStringLiteral("Tak");
  p = PropertiesOf(cfg, false);
  EXPECT_TRUE(p.header && p.footer);
}

TEST(ZmlEditing, ShadesOutsideTheRangeTakeTheirDefaults) {
  TZMLCfg cfg;
  cfg.LightShade = 7;
  cfg.NormalShade = -1;
  cfg.DarkShade = 4;
  cfg.LineShade = 9;
  const TemplateProperties p = PropertiesOf(cfg, false);
  EXPECT_EQ(p.shades, (std::array<int, 4>{1, 2, 4, 0}));
  const ShadePalette &pal = HtmlPalette();
  // The preview has three colours, light, normal and dark; the line shade is not among them.
  // Without greys all three are palette entry 0.
  EXPECT_EQ(PreviewShadeColours(cfg, false), (std::array<QString, 3>{pal[1], pal[2], pal[4]}));
  EXPECT_EQ(PreviewShadeColours(cfg, true), (std::array<QString, 3>{pal[0], pal[0], pal[0]}));
}

// Only the plain standard name of a system document is locked, whatever the folder or letter case.
// A variant with a suffix and the template of an own document (0900) can be edited.
TEST(ZmlEditing, ReadOnlyTemplates) {
  EXPECT_TRUE(IsReadOnlyTemplate(QStringLiteral("/x/0800.zml")));
  EXPECT_TRUE(IsReadOnlyTemplate(QStringLiteral("0037.ZML")));
  EXPECT_FALSE(IsReadOnlyTemplate(QStringLiteral("0900.zml")));
  EXPECT_FALSE(IsReadOnlyTemplate(QStringLiteral("0800a.zml")));
}

} // namespace dz::test
