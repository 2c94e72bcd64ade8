// The query window's rules: where its toolbar buttons stand, what its keys do (a key "alone" also
// with two modifiers, never with exactly one) and its caption in the highlighted-only mode.
#include "reports/query_form_rules.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(QueryFormRules, ToolbarPlaces) {
  struct Case {
    bool edit, del, filter;
    int insert, delPlace, editPlace, print, search, filterPlace, columns;
  };
  const Case cases[] = {
      {true, true, true, 0, 23, 46, 69, 92, 115, 138},
      {true, false, false, 0, -1, 23, 46, 69, -1, 92}, // the SQL reports window
      {false, true, true, -1, -1, -1, 0, 23, 46, 69},
  };
  for (const Case &c : cases) {
    const QueryToolbarPlaces p = PlaceQueryToolbar(c.edit, c.del, c.filter);
    EXPECT_EQ(p.insert, c.insert);
    EXPECT_EQ(p.del, c.delPlace);
    EXPECT_EQ(p.edit, c.editPlace);
    EXPECT_EQ(p.print, c.print);
    EXPECT_EQ(p.search, c.search);
    EXPECT_EQ(p.filter, c.filterPlace);
    EXPECT_EQ(p.columns, c.columns);
  }
}

TEST(QueryFormRules, Keys) {
  using K = QueryKeyCommand;
  const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                                    ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool keypad;
    K command;
  };
  const Case cases[] = {
      {Qt::Key_Escape, none, false, K::CloseOrBackToList},
      {Qt::Key_Escape, shift, false, K::None},
      {Qt::Key_Escape, ctrlAlt, false, K::CloseOrBackToList},
      {Qt::Key_A, ctrl, false, K::HighlightAll},
      {Qt::Key_A, none, false, K::None},
      {Qt::Key_Plus, ctrl, true, K::ShowHighlighted},
      {Qt::Key_Plus, ctrl, false, K::None},
      {Qt::Key_F3, shift, false, K::GridMenu},
      {Qt::Key_F3, ctrl, false, K::Calculator},
      {Qt::Key_F4, ctrl, false, K::Columns},
      {Qt::Key_F4, shift, false, K::None},
      {Qt::Key_F4, none, false, K::Properties},
      {Qt::Key_F11, ctrlAlt, false, K::LoadDefaultLayout},
      {Qt::Key_F12, ctrlAlt, false, K::SaveDefaultLayout},
      {Qt::Key_F12, none, false, K::SelectDates},
      {Qt::Key_F12, ctrl, false, K::None},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QueryFormKey(c.key, c.mods, c.keypad), c.command) << c.key << " " << int(c.mods);
  EXPECT_TRUE(StartsQuickSearch(Qt::Key_K, Qt::ShiftModifier));
  EXPECT_FALSE(StartsQuickSearch(Qt::Key_K, Qt::ControlModifier));
  EXPECT_TRUE(StartsQuickSearch(Qt::Key_7, Qt::ControlModifier | Qt::AltModifier));
}

TEST(QueryFormRules, CaptionOfTheHighlightedOnlyMode) {
  const QString only = QStringLiteral(" - TYLKO PODŚWIETLONE");
  EXPECT_EQ(QueryCaptionForSelection(QStringLiteral("ZESTAWIENIA SQL"), 1),
            QStringLiteral("ZESTAWIENIA SQL") + only);
  EXPECT_EQ(QueryCaptionForSelection(QStringLiteral("ZESTAWIENIA SQL") + only, 1),
            QStringLiteral("ZESTAWIENIA SQL") + only);
  EXPECT_EQ(QueryCaptionForSelection(QStringLiteral("A") + only + QStringLiteral(" - x.sql"), 0),
            QStringLiteral("A - x.sql"));
  EXPECT_EQ(ZestSqlCaption(QStringLiteral("/d/BIN/zest.sql")),
            QStringLiteral("ZESTAWIENIA SQL - /d/BIN/zest.sql"));
}

} // namespace
} // namespace dz
