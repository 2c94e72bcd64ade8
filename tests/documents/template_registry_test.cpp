// The engine's side of the registry: the data kinds by name, the control tags with the palette's
// shades, the value rules of common tags, and the in-memory store's binding.
#include "documents/template_registry.h"
#include "documents/zml_user_defined.h"
#include "foundation/print_shades.h"
#include "support/file_helpers.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

// Pins the first row, the last row and several numbers between them, since other code and the
// tests below refer to a kind by number: 8 has to stay the kind whose prefix is PRZ.
TEST(TemplateRegistry, DataKinds) {
  EXPECT_EQ(QString::fromLatin1(TemplateDataKinds(0).Prefix), "UNK");
  EXPECT_EQ(QString::fromLatin1(TemplateDataKinds(kTemplateDataKindCount - 1).Prefix), "INWP");
  EXPECT_EQ(KindPrefix(1), "MEN");
  EXPECT_EQ(KindPrefix(2), "F");
  EXPECT_EQ(KindPrefix(8), "PRZ");
  EXPECT_EQ(KindPrefix(37), "KON");
  EXPECT_EQ(KindPrefix(39), "OWN");
  EXPECT_EQ(KindPrefix(49), "WP");
  // A number with no prefix gives an empty string instead of an error, and a name that matches no
  // row does the same below.
  EXPECT_EQ(KindPrefix(81), "");
  EXPECT_EQ(KindPrefixByName("Veririv"), "PRZ");
  // Windows show the transfers' kind as the window they know; templates keep the loop's name.
  EXPECT_EQ(TemplateDataKindCaption(8), QStringLiteral("Przelewy"));
  EXPECT_EQ(TemplateDataKindCaption(37), QStringLiteral("Kontrahenci"));
  EXPECT_EQ(KindPrefixByName("Kontrahenci"), "KON");
  EXPECT_EQ(KindPrefixByName("Wyposażenie"), "WYP") << "the first of two rows of that name";
  EXPECT_EQ(KindPrefixByName("veririv"), "") << "names match exactly";
  EXPECT_EQ(KindPrefixByName("INWP - Arkusz inw. - pozycje"), "INWP");
}

TEST(TemplateRegistry, ControlTags) {
  // The palette is shared state, so it is put back at the end of the test. Distinct shades show
  // which entry a tag took: #bgJasny# the second, #_bgCiemny# and both frame colour tags the
  // fourth.
  SetHtmlPalette({"#ffffff", "#e0e0e0", "#d0d0d0", "#b0b0b0", "#000000"});
  ZmlFontTags fonts;
  fonts.AON = "<b>#SOF#";
  const QList<TTag> tags = DefaultControlTags(fonts);
  ASSERT_EQ(tags.size(), 24);
  auto value = [&](const char *name) {
    for (const TTag &t : tags)
      if (t.Name == QString::fromUtf8(name))
        return t.Value;
    // A marker instead of an empty string, so that a missing tag can't pass for one with an empty
    // value.
    return QStringLiteral("<brak>");
  };
  EXPECT_EQ(value("#SON#"), "<FONT Face=\"Arial\" Size=\"-2\">");
  EXPECT_EQ(value("#bgJasny#"), " bgcolor=#e0e0e0 ");
  EXPECT_EQ(value("#_bgCiemny#"), " bgcolor=#b0b0b0 ");
  EXPECT_EQ(value("#KolorRamki#"), "#b0b0b0 ");
  EXPECT_EQ(value("#_KolorRamki#"), "#b0b0b0 ");
  EXPECT_EQ(value("#txt__0#"), "<!--/-->");
  // Two tags standing side by side are told apart, and a name not in the table stays in the line
  // as it was.
  QString line = "#AON#x#txtPIC##Nieznany#";
  ReplaceControlTagsIn(line, tags);
  // One pass in table order: "#SOF#" comes before "#AON#", so the value is not searched again.
  EXPECT_EQ(line, "<b>#SOF#x<!--PIC-->#Nieznany#");
  SetHtmlPalette(DefaultShadePalette());
}

TEST(TemplateRegistry, CommonTagValues) {
  const QString nbsp(QChar(0xA0));
  EXPECT_EQ(CommonTagName("PRZ", "Nr rach.odbiorcy"), "#PRZ_Nr_rach.odbiorcy#");
  // The second argument replaces a value that is empty or only spaces. A lone no-break space
  // counts as content and is kept, while two in a row become a line break.
  EXPECT_EQ(CommonTagValue("", nbsp), nbsp);
  EXPECT_EQ(CommonTagValue("  ", "x"), "x");
  EXPECT_EQ(CommonTagValue("a" + nbsp + nbsp + "b", nbsp), "a<br>b");
  EXPECT_EQ(CommonTagValue(nbsp, "x"), nbsp);

  MemoryTemplateStore store;
  store.AddTable(8, {"Kwota", "@I"}, {{"1,00", "1"}, {"", "2"}}, 1);
  EXPECT_EQ(ErrorText([&] { store.AddTable(8, {"Kwota"}, {}); }), "CommonTag #PRZ_Kwota# jest zdublowany.");
  // Two columns give one tag: "@I" makes none, and the refused duplicate leaves the list
  // unchanged.
  ASSERT_EQ(store.CommonTags().size(), 1);
  DataKindSet kinds;
  store.BindData({}, kinds);
  EXPECT_TRUE(store.CommonTags()[0].Values.isEmpty()) << "a kind the template may not use";
  kinds.set(8);
  store.BindData({}, kinds);
  // One entry per table row, in row order; the empty cell of the second row turns into a no-break
  // space.
  EXPECT_EQ(store.CommonTags()[0].Values, QStringList({"1,00", nbsp}));
  EXPECT_EQ(store.CommonTags()[0].Value, nbsp);
  store.ClearCommonTagValues();
  // Clearing drops the values but keeps the tag itself.
  EXPECT_TRUE(store.CommonTags()[0].Values.isEmpty());
}

TEST(TemplateRegistry, OwnTags) {
  MemoryTemplateStore store;
  ZMLUserDefined doc(store, 901, {}, "Wezwanie");
  QStringList names;
  for (const TTag &t : doc.Tags())
    names << t.Name;
  // These tags exist before any AddTag call, and the order matters below, where index 1 is read as
  // #HTMLTitle#.
  EXPECT_EQ(names, QStringList({"#AktualnaData#", "#HTMLTitle#", "#TytułDokumentu#"}));
  EXPECT_EQ(ErrorText([&] { doc.AddTag("#HTMLTitle#", {}); }),
            "Tag #HTMLTitle# w obiekcie WEZWANIE jest zdublowany.");
  EXPECT_EQ(ErrorText([&] { doc.SetTag("#Brak#", "x", {}); }),
            "Nie znaleziono taga #Brak# w obiekcie WEZWANIE");
  // A blank value gives way to the third argument.
  doc.SetTag("#HTMLTitle#", " ", "domyślny");
  EXPECT_EQ(doc.Tags()[1].Value, "domyślny");
  EXPECT_EQ(TZML::TagPrefix("#PRZ_Kwota#"), "PRZ");
  EXPECT_EQ(TZML::TagPrefix("#HTMLTitle#"), "");
  // The line break tag passes through while other markup is escaped.
  EXPECT_EQ(TZML::EscapeValue("a<BR>b<b>&\"#$"), "a<BR>b&lt;b&gt;&amp;&quot;&#35;&#36;");
}

} // namespace
} // namespace dz::test
