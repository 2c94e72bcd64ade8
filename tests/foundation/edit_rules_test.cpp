// Rules of the data-aware edit controls without widgets: which keys each control swallows,
// handles or forwards; the date arithmetic typed into a bound date edit; the library panel's rows,
// place and text and what the register's answer does; the navigator's enabled states and layout.
#include "foundation/date_edit_rules.h"
#include "foundation/edit_keys.h"
#include "foundation/files.h"
#include "foundation/lookup_rules.h"
#include "foundation/navigator_rules.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Feeds keys, dates, sizes and data states to plain rule functions and compares the returned plan,
// date, rectangle or button set with a worked answer. The larger checks loop over a table of
// cases, so a new rule can be pinned by a new row. A key plan says what the control does with a
// key and whether the window sees it before or afterwards. Typed dates take two steps: the edit's
// own date first, then the arithmetic against the field's value. Screen density is shared state,
// so the panel tests set it before measuring and their fixture puts it back.
constexpr ShiftState kNone = 0;

// The rows come in pairs that differ in one input, to show which input decides. Ctrl+C is
// swallowed, but adding Shift sends it on to the window; Page Down is swallowed while browsing and
// passed on while editing.
TEST(EditKeysTest, ComboBoxSwallowsCtrlLettersAndFunctionKeys) {
  struct Case {
    int key;
    ShiftState shift;
    bool browsing, listOpen;
    // Both can be false at once: Escape with the list open is left to the combo, and the window
    // does not hear of it.
    bool swallowed, forwarded;
  } cases[] = {
      {Qt::Key_C, ssCtrl, true, false, true, false},           // Ctrl+C reaches no window
      {Qt::Key_C, ssCtrl | ssShift, true, false, false, true}, // not Ctrl alone
      {Qt::Key_C, kNone, true, false, false, true},
      {Qt::Key_5, ssCtrl, true, false, false, true}, // a digit is no letter
      {Qt::Key_F5, kNone, true, false, true, false},
      {Qt::Key_F1, ssShift, false, false, true, false},
      {Qt::Key_F12, kNone, false, true, true, false},
      {Qt::Key_PageDown, kNone, true, false, true, false},
      {Qt::Key_PageDown, kNone, false, false, false, true}, // while editing it is the combo's
      {Qt::Key_PageUp, kNone, true, false, false, true},
      {Qt::Key_Escape, kNone, true, true, false, false}, // closes the list only
      {Qt::Key_Escape, kNone, true, false, false, true},
      {Qt::Key_Return, kNone, true, true, false, true},
  };
  for (const Case &c : cases) {
    const KeyPlan p = DBComboBoxKeyPlan(c.key, c.shift, c.browsing, c.listOpen);
    EXPECT_EQ(p.swallowed(), c.swallowed) << std::hex << c.key << " shift " << c.shift;
    EXPECT_EQ(p.forwarded(), c.forwarded) << std::hex << c.key << " shift " << c.shift;
    // A key that is not swallowed must reach the combo first and the window, if at all,
    // afterwards. With forwardFirst set, the window would act before the combo had dealt with the
    // key.
    if (!p.swallowed()) {
      EXPECT_TRUE(p.inherited && p.forwardAfter == c.forwarded && !p.forwardFirst);
    }
  }
}

// Unlike the combo, the bound date edit lets the window go first for Page Down and F5. The last
// two plans show the opposite order for the other edit controls.
TEST(EditKeysTest, DateEditEnterAndPageDown) {
  KeyPlan enter = DBDateKeyPlan(Qt::Key_Return, kNone);
  EXPECT_TRUE(enter.swallowed());
  // Swallowing Enter is not the whole effect: the plan also sets a flag, which the Page Down and
  // F5 plans below clear again.
  EXPECT_TRUE(enter.setEnter);
  // Qt has separate codes for the main Return key and the keypad's Enter, so both need the rule.
  // Shift makes no difference here.
  EXPECT_TRUE(DBDateKeyPlan(Qt::Key_Enter, ssShift).swallowed());

  KeyPlan pgdn = DBDateKeyPlan(Qt::Key_PageDown, kNone);
  EXPECT_TRUE(pgdn.forwardFirst); // the window sees it ...
  EXPECT_FALSE(pgdn.inherited);   // ... the control does not
  EXPECT_TRUE(pgdn.clearEnter);

  KeyPlan f5 = DBDateKeyPlan(Qt::Key_F5, ssShift);
  // F5 goes to both, window first. forwardAfter must stay false or the window would get the same
  // key twice.
  EXPECT_TRUE(f5.forwardFirst && f5.inherited && !f5.forwardAfter && f5.clearEnter);

  KeyPlan plain = DateEditKeyPlan(Qt::Key_PageDown, kNone);
  EXPECT_TRUE(plain.inherited && plain.forwardAfter && !plain.forwardFirst);
  KeyPlan edit = DBEditKeyPlan(Qt::Key_F5, ssCtrl);
  EXPECT_TRUE(edit.inherited && edit.forwardAfter);
}

// A lookup key passes three stages: a step on the list, the control's own handling, and a step
// afterwards. F4 stops at the first, as it closes the list and is not inherited, whereas a plain
// letter opens a closed list and is still inherited.
TEST(EditKeysTest, LookupKeyTable) {
  using B = LookupKeyPlan::Before;
  using A = LookupKeyPlan::After;
  struct Case {
    int key;
    ShiftState shift;
    // Calling the library needs both listOpen and kartoteka: F2 with the list closed, or F7
    // without kartoteka, is forwarded and the list closed instead. ownerIsForm decides whether a
    // plain Escape on a closed list is forwarded.
    bool listOpen, kartoteka, ownerIsForm;
    B before;
    bool inherited;
    A after;
    // F2 calls the library with 0, while Insert and F6 hand over their own key code. It is 0 as
    // well in the rows that make no library call.
    int libraryKey;
  } cases[] = {
      // Before the control's own handling.
      {Qt::Key_Down, kNone, false, true, true, B::OpenList, true, A::Nothing, 0},
      {Qt::Key_Up, ssShift, false, true, true, B::OpenList, true, A::Nothing, 0},
      {Qt::Key_Down, ssAlt, false, true, true, B::Keep, true, A::Forward, 0},
      {Qt::Key_Down, kNone, true, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_F4, kNone, true, true, true, B::CloseAccept, false, A::Nothing, 0},
      {Qt::Key_F4, kNone, false, true, true, B::CloseAccept, false, A::Nothing, 0},
      {Qt::Key_K, kNone, false, true, true, B::OpenList, true, A::Nothing, 0},
      {Qt::Key_7, kNone, false, true, true, B::OpenList, true, A::Nothing, 0},
      {Qt::Key_K, ssAlt, false, true, true, B::Keep, true, A::Forward, 0},
      {Qt::Key_K, kNone, true, true, true, B::Keep, true, A::Nothing, 0},
      // Esc.
      {Qt::Key_Escape, ssAlt, false, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Escape, ssCtrl, false, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Escape, ssShift, true, true, true, B::Keep, true, A::ClearChoice, 0},
      {Qt::Key_Escape, ssShift, true, false, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Escape, ssShift, false, true, true, B::Keep, true, A::Forward, 0},
      {Qt::Key_Escape, kNone, false, true, true, B::Keep, true, A::Forward, 0},
      {Qt::Key_Escape, kNone, false, true, false, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Escape, kNone, true, true, true, B::Keep, true, A::Nothing, 0},
      // Library keys.
      {Qt::Key_F2, kNone, false, true, true, B::Keep, true, A::ForwardAndCloseAccept, 0},
      {Qt::Key_F2, kNone, true, true, true, B::Keep, true, A::CallLibrary, 0},
      {Qt::Key_Insert, kNone, true, true, true, B::Keep, true, A::CallLibrary, Qt::Key_Insert},
      {Qt::Key_F6, ssShift | ssCtrl, true, true, true, B::Keep, true, A::CallLibrary, Qt::Key_F6},
      {Qt::Key_F7, kNone, true, false, true, B::Keep, true, A::ForwardAndCloseAccept, 0},
      {Qt::Key_F2, ssShift, true, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_F7, ssCtrl, false, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Insert, ssAlt, true, true, true, B::Keep, true, A::Nothing, 0},
      // Others.
      {Qt::Key_F5, kNone, false, true, true, B::Keep, true, A::Forward, 0},
      {Qt::Key_F5, kNone, true, true, true, B::Keep, true, A::Nothing, 0},
      {Qt::Key_Return, kNone, false, true, false, B::Keep, true, A::Nothing, 0},
  };
  for (const Case &c : cases) {
    const LookupKeyPlan p = DBLookupKeyPlan(c.key, c.shift, c.listOpen, c.kartoteka, c.ownerIsForm);
    // The trace names the row for the four checks below. The list state belongs in it because the
    // two plain F2 rows, like the two plain K rows, differ in nothing else.
    SCOPED_TRACE(testing::Message() << std::hex << c.key << " shift " << c.shift << " open " << c.listOpen);
    EXPECT_EQ(p.before, c.before);
    EXPECT_EQ(p.inherited, c.inherited);
    EXPECT_EQ(p.after, c.after);
    EXPECT_EQ(p.libraryKey, c.libraryKey);
  }
}

// Qt modifiers are turned into a shift state, packed into a word, and unpacked again on the way
// back.
TEST(EditKeysTest, ShiftStateRoundTripsThroughTheForwardedWord) {
  const ShiftState s = ShiftFromModifiers(Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(s, ssShift | ssAlt);
  // The number itself is pinned here, since a round trip would also succeed with some other
  // encoding used consistently on both sides.
  EXPECT_EQ(ShiftStateToWord(ShiftFromModifiers(Qt::ShiftModifier)), 2);
  EXPECT_EQ(ModifiersFromShift(WordToShiftState(ShiftStateToWord(s))), Qt::ShiftModifier | Qt::AltModifier);
}

// For "d" the digits before the first "d" are added to the edit's date, which is today when the
// text is no full date: 10 March plus 30 days is 9 April. For "m" the field's date moves into the
// edit's month, so 15 July 2023 becomes 15 March 2023.
TEST(DateArithmeticTest, DaysAndMonths) {
  const QDate today(2024, 3, 10);
  struct Case {
    const char *text;
    // The day rows ignore this: 14 days give 24 March with a field date and without one. The month
    // rows use its day and year, and fall back to today when it is null.
    QDate field;
    QDate expected; // null: no arithmetic
  } cases[] = {
      {"14d", QDate(2024, 1, 1), QDate(2024, 3, 24)},
      {"14D", QDate(), QDate(2024, 3, 24)},
      {"d", QDate(2024, 1, 1), today}, // no digits: 0 days
      {"x3d", QDate(), QDate(2024, 3, 13)},
      {"1d4d", QDate(), QDate(2024, 3, 11)}, // the first "d" counts
      {"30d", QDate(), QDate(2024, 4, 9)},
      {"-5d", QDate(), QDate(2024, 3, 15)}, // the sign is no digit
      {"9999999999d", QDate(), QDate(2024, 3, 10).addDays(99999)},
      {"m", QDate(2023, 7, 15), QDate(2023, 3, 15)},
      {"M", QDate(2023, 1, 31), QDate(2023, 3, 31)},
      {"dm", QDate(2023, 1, 31), today}, // "d" goes first
      {"m", QDate(), today},
      {"10-03-2024", QDate(2024, 1, 1), QDate()},
      {"", QDate(2024, 1, 1), QDate()},
  };
  for (const Case &c : cases) {
    const QString text = QString::fromLatin1(c.text);
    // The text is used twice: once to find the edit's date, then to look for the "d" or "m". A
    // full date such as 10-03-2024 contains neither, so the result is empty although the edit's
    // date is valid.
    const auto got = DateEditArithmetic(text, DateEditDate(text, today), c.field);
    if (c.expected.isValid()) {
      // An assertion that stops the test is needed, because the next line dereferences the
      // optional.
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.expected) << c.text;
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

// The year and day come from the field and the month from the edit. If the day does not exist in
// that month it drops to the last one, but a month end is not sticky: 28 February moved to
// December stays the 28th.
TEST(DateArithmeticTest, MonthEndsBecomeTheTargetMonthsLastDay) {
  struct Case {
    QDate field, edit, expected;
  } cases[] = {
      {QDate(2024, 1, 31), QDate(2024, 2, 5), QDate(2024, 2, 29)}, // leap year
      {QDate(2023, 1, 31), QDate(2024, 2, 5), QDate(2023, 2, 28)}, // the field's year counts
      {QDate(2023, 3, 31), QDate(2023, 4, 1), QDate(2023, 4, 30)},
      {QDate(2023, 8, 30), QDate(2023, 2, 1), QDate(2023, 2, 28)},
      {QDate(2023, 2, 28), QDate(2023, 12, 1), QDate(2023, 12, 28)},
  };
  for (const Case &c : cases) {
    // The edit's date is passed in directly, so that its month and year can differ from the
    // field's without typing a date.
    const auto got = DateEditArithmetic(QStringLiteral("m"), c.edit, c.field);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected) << c.field.toString(Qt::ISODate).toStdString();
  }
  // A date typed in full is the edit's date itself.
  EXPECT_EQ(DateEditDate(QStringLiteral("05-02-2024"), QDate(2000, 1, 1)), QDate(2024, 2, 5));
  // 31 February does not exist, so the text counts as no date and the fallback given as second
  // argument is returned.
  EXPECT_EQ(DateEditDate(QStringLiteral("31-02-2024"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
  // Day comes first and leading zeros are optional: 5-6 is 5 June, not 6 May.
  EXPECT_EQ(TypedDate(QStringLiteral("5-6-2024")), QDate(2024, 6, 5));
  EXPECT_FALSE(TypedDate(QStringLiteral("05-06-202")).isValid()); // a year still being typed
  EXPECT_FALSE(TypedDate(QStringLiteral("05.06.2024")).isValid());
}

// The density set by a test outlives it, so it is put back to 96 after each one, even when an
// assertion has ended the test early.
class LibraryPanelTest : public ::testing::Test {
protected:
  void TearDown() override { SetScreenPixelsPerInch(96); }
};

TEST_F(LibraryPanelTest, RowsPlaceAndText) {
  // The row count is the smaller of the entries and the limit, except that an empty list gets the
  // full 8 rows.
  EXPECT_EQ(LookupListRows(3, 8), 3);
  EXPECT_EQ(LookupListRows(8, 8), 8);
  EXPECT_EQ(LookupListRows(20, 8), 8);
  EXPECT_EQ(LookupListRows(0, 8), 8);

  SetScreenPixelsPerInch(96);
  const QRect control(100, 50, 150, 21);
  const QSize client(600, 400);
  // 3 rows: 3 × 13 + 20 = 59 below the control's top.
  EXPECT_EQ(LibraryPanelRect(3, 0, control, client), QRect(98, 109, 150, 15));
  // With 1 as the second argument the two-pixel offset disappears in both directions: left is 100
  // instead of 98, and top is 50 + 57 = 107 instead of 109.
  EXPECT_EQ(LibraryPanelRect(3, 1, control, client), QRect(100, 107, 150, 15));
  // Not enough room below: above the control.
  const QRect low(100, 350, 150, 21);
  // Below, the panel would end at 350 + 59 + 15 = 424, past the client height of 400. It therefore
  // goes 17 pixels above the control's top, to 333.
  EXPECT_EQ(LibraryPanelRect(3, 0, low, client), QRect(98, 333, 150, 15));
  // Nor on the left edge, where the panel would stand two pixels out.
  EXPECT_EQ(LibraryPanelRect(3, 0, QRect(0, 50, 150, 21), client), QRect(-2, 33, 150, 15));

  SetScreenPixelsPerInch(144);
  // 144 is one and a half times 96, so 59 would become 88.5. The expected values go through
  // ScaleToScreen to share its rounding instead of fixing one here.
  const int h = ScaleToScreen(15);
  // The width is the control's own and is not scaled. Below the control the left offset also stays
  // at two pixels, whereas above it is scaled.
  EXPECT_EQ(LibraryPanelRect(3, 0, control, client), QRect(98, 50 + ScaleToScreen(59), 150, h));
  EXPECT_EQ(LibraryPanelRect(3, 0, low, client),
            QRect(100 + ScaleToScreen(-2), 350 + ScaleToScreen(-17), 150, h));

  SetScreenPixelsPerInch(96);
  // The shortcut is added from a width of 110 at 96 dpi. The limit grows with the density: at 144
  // it would be 165, which is why 150 is too narrow in the last check.
  EXPECT_EQ(LibraryPanelText(100), QStringLiteral("Biblioteka"));
  EXPECT_EQ(LibraryPanelText(109), QStringLiteral("Biblioteka"));
  EXPECT_EQ(LibraryPanelText(110), QStringLiteral("Biblioteka (F2)"));
  EXPECT_EQ(LibraryPanelText(150), QStringLiteral("Biblioteka (F2)"));
  SetScreenPixelsPerInch(144);
  EXPECT_EQ(LibraryPanelText(150), QStringLiteral("Biblioteka"));
}

// The first number is the current key and the second the chosen one, 0 meaning no choice. The zero
// check has to come before the comparison, otherwise 0 and 0 would count as the same key and give
// Rebind.
TEST(LibraryOutcomeTest, NothingChosenKeepsTheValue) {
  EXPECT_EQ(LibraryChoiceOutcome(5, 0), LibraryOutcome::Keep);
  EXPECT_EQ(LibraryChoiceOutcome(0, 0), LibraryOutcome::Keep);
  EXPECT_EQ(LibraryChoiceOutcome(5, 5), LibraryOutcome::Rebind);
  EXPECT_EQ(LibraryChoiceOutcome(5, 7), LibraryOutcome::SetKey);
  EXPECT_EQ(LibraryChoiceOutcome(0, 7), LibraryOutcome::SetKey);
}

// One state is changed step by step, so each block inherits the flags of the one before until the
// state is reset in the middle.
TEST(NavigatorRulesTest, EnabledStates) {
  auto set = [](std::initializer_list<TNavigateBtnX> bs) {
    NavButtonSet s = 0;
    for (auto b : bs)
      s |= NavBit(b);
    return s;
  };
  NavigatorDataState s;
  s.active = true;
  s.canModify = true;
  s.browsing = true;
  // On the first of several rows.
  s.bof = true;
  s.eof = false;
  // Backward movement is off at the first row, Goto is off without a bookmark, and Post and Cancel
  // are off because nothing is being edited.
  EXPECT_EQ(NavigatorEnabledButtons(s),
            set({nbxNext, nbxFF, nbxLast, nbxInsert, nbxDelete, nbxEdit, nbxRefresh, nbxMark}));
  // Somewhere in the middle, with a mark.
  s.bof = false;
  s.hasBookmark = true;
  EXPECT_EQ(NavigatorEnabledButtons(s), kAllNavButtons & ~set({nbxPost, nbxCancel}));
  // Editing.
  s.editing = true;
  s.browsing = false;
  // The bookmark is still set, so Goto is off because of the editing. Movement stays enabled.
  EXPECT_EQ(NavigatorEnabledButtons(s), kAllNavButtons & ~set({nbxEdit, nbxMark, nbxGoto}));
  // Empty and read-only.
  s = NavigatorDataState{};
  s.active = true;
  s.browsing = true;
  EXPECT_EQ(NavigatorEnabledButtons(s), set({nbxMark}));
  s.canModify = true;
  // Being allowed to modify brings Insert, Edit and Refresh, but not Delete, as there is no row to
  // delete.
  EXPECT_EQ(NavigatorEnabledButtons(s), set({nbxMark, nbxInsert, nbxEdit, nbxRefresh}));
  // Inactive, or the bar disabled.
  s.active = false;
  // canModify and browsing are still set here, so an inactive state overrides them.
  EXPECT_EQ(NavigatorEnabledButtons(s), 0);
  s.active = true;
  s.navigatorEnabled = false;
  EXPECT_EQ(NavigatorEnabledButtons(s), 0);
}

TEST(NavigatorRulesTest, LayoutAndHints) {
  NavigatorGeometry g = NavigatorLayout(46, 25, 2, false);
  EXPECT_EQ(g.width, 46);
  EXPECT_EQ(g.buttonWidths, (std::vector<int>{23, 23}));
  g = NavigatorLayout(47, 25, 2, false); // cut to a multiple
  EXPECT_EQ(g.width, 46);
  EXPECT_EQ(g.buttonWidths, (std::vector<int>{23, 23}));
  // The minimum is 20 by 18 per button: two buttons need 40 pixels, so both the 30 and the 10 are
  // raised.
  g = NavigatorLayout(30, 10, 2, false); // the minimum size
  EXPECT_EQ(g.width, 40);
  EXPECT_EQ(g.height, 18);
  g = NavigatorLayout(243, 25, 14, true); // aligned: 243 = 14 × 17 + 5, so minimum 280
  EXPECT_EQ(g.width, 280);
  g = NavigatorLayout(285, 25, 14, true); // 5 extra pixels spread one each
  EXPECT_EQ(g.width, 285);
  int total = 0, wide = 0;
  // 14 buttons of 20 pixels take 280 of the 285, so five must be 21 wide. Counting them and
  // checking the sum leaves open which ones they are.
  for (int w : g.buttonWidths) {
    total += w;
    wide += w == 21;
  }
  EXPECT_EQ(total, 285);
  EXPECT_EQ(wide, 5);
  // With 14 buttons the remainder starts at 7; adding the 5 spare pixels gives 12, still below 14,
  // so the first button is not widened.
  EXPECT_EQ(g.buttonWidths.front(), 20); // the running remainder starts at half the count

  EXPECT_EQ(NavigatorJumpHints(10)[1], QStringLiteral("10 pozycji do tylu"));
  EXPECT_EQ(NavigatorJumpHints(10)[4], QStringLiteral("10 pozycji do przodu"));
  // These are 14 empty hints, one per button. An empty entry falls back to the default text, so a
  // caller can replace a single hint by its position.
  QStringList custom(14);
  custom[7] = QStringLiteral("Usuń kontrahenta");
  const QStringList hints = NavigatorEffectiveHints(custom);
  EXPECT_EQ(hints[7], QStringLiteral("Usuń kontrahenta"));
  EXPECT_EQ(hints[6], QStringLiteral("Nowy"));
  EXPECT_EQ(hints[13], QStringLiteral("Idź do znacznika"));
}

} // namespace
} // namespace dz
