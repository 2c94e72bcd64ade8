// The list windows' rules without a screen: the key tables, the grid menu's shortcuts, button
// enabling, the tool bar's placement, the navigator's widths, the record page's sizes and texts.
#include "lists/list_rules.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {

// The spec is a set of letters in any order: S for shift, C for ctrl, A for alt, K for the keypad.
// "CAS" sets the first three and leaves keypad false, and an empty string gives a bare key. The
// match is case-sensitive, so a lowercase letter is ignored without an error.
KeyMods M(const char *spec) {
  KeyMods m;
  const QString s = QString::fromLatin1(spec);
  m.shift = s.contains(QLatin1Char('S'));
  m.ctrl = s.contains(QLatin1Char('C'));
  m.alt = s.contains(QLatin1Char('A'));
  m.keypad = s.contains(QLatin1Char('K'));
  return m;
}

// The whole way of a key on the grid with every menu item enabled or none.
ListAction OnGrid(int key, const char *mods, const KeyContext &c = {}, bool menuEnabled = true) {
  // The predicate gives one answer for whatever menu item it is asked about, so a test can switch
  // the whole menu on or off but cannot disable a single shortcut.
  return DispatchGridKey(key, M(mods), c, [menuEnabled](GridMenuItem) { return menuEnabled; });
}

// The cases share one expectation line, so the text in "what" is what tells a failed row from the
// others.
struct KeyCase {
  const char *what;
  int key;
  const char *mods;
  bool menuEnabled;
  ListAction expected;
};

// Delete and Ctrl+F7 appear with the menu on and off and expect the same action, so these keys
// must not depend on the menu item being enabled. Consume marks combinations that are swallowed:
// Ctrl+F8 must not fall back to the delete that plain F8 gives.
TEST(ListKeys, GridKeyTable) {
  const KeyCase cases[] = {
      {"Ctrl+F8 does nothing", Qt::Key_F8, "C", true, ListAction::Consume},
      {"Shift+Delete does nothing", Qt::Key_Delete, "S", true, ListAction::Consume},
      {"Alt+Delete does nothing", Qt::Key_Delete, "A", true, ListAction::Consume},
      {"Delete through the menu", Qt::Key_Delete, "", true, ListAction::Delete},
      {"Delete without the menu item", Qt::Key_Delete, "", false, ListAction::Delete},
      {"Ctrl+Delete deletes", Qt::Key_Delete, "C", true, ListAction::Delete},
      {"F8 deletes", Qt::Key_F8, "", true, ListAction::Delete},
      {"F1 help", Qt::Key_F1, "S", true, ListAction::Help},
      {"Ctrl+F3 calculator", Qt::Key_F3, "C", true, ListAction::Calculator},
      {"F3 grid menu", Qt::Key_F3, "", true, ListAction::GridMenu},
      {"Ctrl+L next match", Qt::Key_L, "C", true, ListAction::FindNext},
      {"Ctrl+F7 find via menu", Qt::Key_F7, "C", true, ListAction::FindDialog},
      {"Ctrl+F7 find without menu", Qt::Key_F7, "C", false, ListAction::FindDialog},
      {"F7 inserts", Qt::Key_F7, "", true, ListAction::Insert},
      {"Insert inserts", Qt::Key_Insert, "", false, ListAction::Insert},
      {"Ctrl+Insert copies", Qt::Key_Insert, "C", false, ListAction::CopyRecord},
      {"Shift+Insert pastes", Qt::Key_Insert, "S", false, ListAction::PasteRecord},
      {"Ctrl+F5 refreshes via menu", Qt::Key_F5, "C", true, ListAction::Refresh},
      {"F5 maximizes", Qt::Key_F5, "", true, ListAction::Maximize},
      {"F4 properties", Qt::Key_F4, "", false, ListAction::Properties},
      {"Ctrl+F4 columns", Qt::Key_F4, "C", false, ListAction::Columns},
      {"Ctrl+F6 DBF export", Qt::Key_F6, "C", true, ListAction::ExportDbf},
      {"F6 opens", Qt::Key_F6, "", false, ListAction::OpenRecord},
      {"F10 Zamknij", Qt::Key_F10, "S", true, ListAction::ZamknijClick},
      {"Ctrl+Alt+F11 default layout", Qt::Key_F11, "CA", true, ListAction::DefaultLayout},
      {"Ctrl+Alt+Shift+F12 saves the layout", Qt::Key_F12, "CAS", true, ListAction::SaveDefaultLayout},
      {"F12 working period", Qt::Key_F12, "", true, ListAction::WorkingPeriod},
      {"Alt+Enter chooses", Qt::Key_Return, "A", true, ListAction::Choose},
      {"Ctrl+Alt+Up shrinks from the top", Qt::Key_Up, "CA", true, ListAction::TopMinus},
      {"Ctrl+Alt+Shift+Down grows", Qt::Key_Down, "CAS", true, ListAction::HeightPlus},
      {"Ctrl+Alt+Shift+Left narrows", Qt::Key_Left, "CAS", true, ListAction::WidthMinus},
      {"Shift+Up toggles and moves", Qt::Key_Up, "S", true, ListAction::ToggleAndMoveUp},
      {"Down moves the grid", Qt::Key_Down, "", true, ListAction::EditorKey},
      {"a letter searches", Qt::Key_K, "", true, ListAction::SearchAsYouType},
      {"a digit searches", Qt::Key_7, "S", true, ListAction::SearchAsYouType},
      {"Ctrl+keypad plus: highlighted only", Qt::Key_Plus, "CK", true, ListAction::HighlightedOnly},
      {"keypad minus: unhighlight dialog", Qt::Key_Minus, "K", true, ListAction::SelectUnhighlight},
      {"Ctrl+A highlights all", Qt::Key_A, "C", true, ListAction::HighlightAll},
      {"Esc closes keeping the start", Qt::Key_Escape, "", true, ListAction::CloseKeepStart},
      {"Shift+Esc closes choosing nothing", Qt::Key_Escape, "S", true, ListAction::CloseChosenNone},
      {"Alt+Esc does nothing", Qt::Key_Escape, "A", true, ListAction::Consume},
  };
  for (const KeyCase &k : cases)
    EXPECT_EQ(OnGrid(k.key, k.mods, {}, k.menuEnabled), k.expected) << k.what;
}

TEST(ListKeys, EnterAndEscapeFollowTheWindowsState) {
  // The contexts in this test are changed step by step, and a flag stays set for the lines after
  // it. Moving an expectation up or down therefore changes what it checks.
  KeyContext chooser;
  chooser.choosing = true;
  chooser.zamknijVisible = true;
  EXPECT_EQ(OnGrid(Qt::Key_Return, "", chooser), ListAction::Choose);
  // With cells being edited, plain Enter loses its choosing role even in a chooser, while
  // Alt+Enter keeps it. A letter gives Pass instead of SearchAsYouType, so that it can be typed
  // into the cell.
  chooser.cellEditing = true;
  EXPECT_EQ(OnGrid(Qt::Key_Return, "", chooser), ListAction::OpenRecord) << "cell editing: Enter edits";
  EXPECT_EQ(OnGrid(Qt::Key_Return, "A", chooser), ListAction::Choose);
  EXPECT_EQ(OnGrid(Qt::Key_K, "", chooser), ListAction::Pass) << "no search while cells are edited";

  KeyContext record;
  // A window with a record page sends Enter to that page, but once the window is also choosing,
  // choosing wins. The second check uses Key_Enter, Qt's code for the keypad key, where the others
  // use Key_Return, so both codes have to be handled.
  record.recordPageWindow = true;
  EXPECT_EQ(OnGrid(Qt::Key_Return, "", record), ListAction::OpenRecordPage);
  record.choosing = record.zamknijVisible = true;
  EXPECT_EQ(OnGrid(Qt::Key_Enter, "", record), ListAction::Choose);

  KeyContext editor;
  // With a cell editor open, plain Delete belongs to the text and Esc cancels the edit instead of
  // closing the window. Ctrl+Delete still deletes the record, here even with the menu item
  // disabled.
  editor.cellEditorOpen = true;
  EXPECT_EQ(OnGrid(Qt::Key_Delete, "", editor, false), ListAction::EditorKey) << "the editor deletes text";
  EXPECT_EQ(OnGrid(Qt::Key_Delete, "C", editor, false), ListAction::Delete);
  EXPECT_EQ(OnGrid(Qt::Key_Escape, "", editor), ListAction::CancelEdit);

  // Without rows the arrows report NoRecord. Shift+Down is checked too, because with rows a
  // shifted arrow highlights as well as moves, and here there is nothing to highlight.
  KeyContext empty;
  empty.empty = true;
  EXPECT_EQ(OnGrid(Qt::Key_Up, "", empty), ListAction::NoRecord);
  EXPECT_EQ(OnGrid(Qt::Key_Down, "S", empty), ListAction::NoRecord);

  // Away from the list page Esc goes back to the list first, where the default context closes the
  // window.
  KeyContext otherPage;
  otherPage.onListPage = false;
  EXPECT_EQ(OnGrid(Qt::Key_Escape, "", otherPage), ListAction::BackToList);
  EXPECT_EQ(OnGrid(Qt::Key_Return, "C", otherPage), ListAction::Consume);

  KeyContext noDelete;
  // The same F8 gives Delete in the key table above. The flag turns it into Consume, so the
  // refusal happens in the key rules before any question is asked.
  noDelete.deleteAllowed = false;
  EXPECT_EQ(OnGrid(Qt::Key_F8, "", noDelete), ListAction::Consume);
}

TEST(ListKeys, RecordPageKeyTable) {
  // Both other contexts are copies of browse, taken after onListPage is cleared, so they describe
  // the record page too. The table keeps pointers to these locals, which must stay alive until its
  // loop has ended.
  KeyContext browse;
  browse.onListPage = false;
  KeyContext editing = browse;
  editing.editing = true;
  KeyContext chooser = browse;
  chooser.choosing = chooser.zamknijVisible = true;
  // Combinations without a meaning here mostly expect Pass, where the grid's table expects
  // Consume, so the key goes on to the control that has the focus. Ctrl+Esc still cancels while
  // editing, but Ctrl+Alt+Esc does not.
  struct Case {
    const char *what;
    int key;
    const char *mods;
    const KeyContext *c;
    ListAction expected;
  } cases[] = {
      {"Esc while browsing: the list", Qt::Key_Escape, "", &browse, ListAction::BackToList},
      {"Shift+Esc while browsing", Qt::Key_Escape, "S", &browse, ListAction::BackToList},
      {"Esc while editing: cancel", Qt::Key_Escape, "C", &editing, ListAction::CancelRecord},
      {"Ctrl+Alt+Esc: nothing", Qt::Key_Escape, "CA", &editing, ListAction::Pass},
      {"PgDn posts", Qt::Key_PageDown, "", &editing, ListAction::PostRecord},
      {"PgDn while browsing: nothing", Qt::Key_PageDown, "", &browse, ListAction::Pass},
      {"Alt+PgDn: nothing", Qt::Key_PageDown, "A", &editing, ListAction::Pass},
      {"Enter in a chooser chooses", Qt::Key_Return, "", &chooser, ListAction::Choose},
      {"Alt+Enter in a chooser chooses", Qt::Key_Return, "A", &chooser, ListAction::Choose},
      {"Enter elsewhere moves on", Qt::Key_Return, "", &browse, ListAction::Pass},
      {"Alt+F7 inserts", Qt::Key_F7, "A", &browse, ListAction::Insert},
      {"Ctrl+F3 grid menu", Qt::Key_F3, "C", &browse, ListAction::GridMenu},
      {"F3 alone: nothing", Qt::Key_F3, "", &browse, ListAction::Pass},
      {"Shift+F6 opens", Qt::Key_F6, "S", &browse, ListAction::OpenRecord},
      {"Ctrl+Shift+F10: nothing", Qt::Key_F10, "CS", &browse, ListAction::Pass},
  };
  for (const Case &k : cases)
    EXPECT_EQ(RecordPageKeyAction(k.key, M(k.mods), *k.c), k.expected) << k.what;
}

TEST(ListButtons, UpdateButtonsFollowsStateAndEmptiness) {
  // The settings differ in purpose: extra button 0 is used and follows the table's state, extra
  // button 1 is always enabled, and deleting is forbidden, which is why nbxDelete is absent from
  // the first expected set although there are rows.
  ToolBarSettings s;
  s.extraUsed[0] = true;
  s.extraAlwaysEnabled[1] = true;
  s.deleteAllowed = false;
  // The last two arguments are the previous state and the previous emptiness. Null means there is
  // none yet, so the first call has to report a change.
  ButtonStates b = UpdateButtonsRule(s, TableStateKind::Browse, false, nullptr, nullptr);
  ASSERT_TRUE(b.changed);
  EXPECT_EQ(b.navigator, NavBit(nbxFirst) | NavBit(nbxPrior) | NavBit(nbxNext) | NavBit(nbxLast) |
                             NavBit(nbxRefresh) | NavBit(nbxInsert) | NavBit(nbxEdit));
  EXPECT_TRUE(b.tools[SearchBtn]);
  EXPECT_TRUE(b.extra[0]);

  const TableStateKind browse = TableStateKind::Browse;
  const bool notEmpty = false, empty = true;
  EXPECT_FALSE(UpdateButtonsRule(s, browse, false, &browse, &notEmpty).changed) << "nothing changed";

  // The rows have gone since the last call. Moving and editing need a row, so First, Prior, Next,
  // Last and Edit drop out, while Refresh and Insert remain. Extra button 0 goes off with them and
  // extra button 1 stays on.
  b = UpdateButtonsRule(s, browse, true, &browse, &notEmpty);
  EXPECT_EQ(b.navigator, NavBit(nbxRefresh) | NavBit(nbxInsert));
  EXPECT_FALSE(b.tools[PrnBtn]);
  EXPECT_TRUE(b.tools[StLocBtn]);
  EXPECT_TRUE(b.tools[ChgColsBtn]);
  EXPECT_FALSE(b.extra[0]);
  EXPECT_TRUE(b.extra[1]);

  // While a record is being edited just Post and Cancel are left, so the user has to finish or
  // give up the edit before moving or refreshing.
  b = UpdateButtonsRule(s, TableStateKind::Editing, false, &browse, &empty);
  EXPECT_EQ(b.navigator, NavBit(nbxPost) | NavBit(nbxCancel));
  EXPECT_FALSE(b.tools[SumeBtn]);
  EXPECT_TRUE(b.extra[1]);
  const TableStateKind editing = TableStateKind::Editing;
  // The emptiness differs between the two calls, false before and true now, yet no change is
  // reported: during editing the buttons do not depend on it.
  EXPECT_FALSE(UpdateButtonsRule(s, editing, true, &editing, &notEmpty).changed);
}

TEST(ListButtons, TooNarrowToolBarHidesFromTheRightAndANarrowerOneMayFit) {
  // The pairs are wanted and width. From x = 100 the shown items start at 100, 123, 146, 169 and
  // 229; the unwanted third takes no room. The last one ends at 229 + 23 = 252, which is below
  // 260, so the whole row fits.
  const std::vector<BarItem> items = {{true, 23}, {true, 23}, {false, 23},
                                      {true, 23}, {true, 60}, {true, 23}};
  std::vector<BarPlace> p = PlaceToolBar(100, 260, items);
  EXPECT_TRUE(p[0].visible && p[1].visible && !p[2].visible && p[3].visible && p[4].visible && p[5].visible);
  EXPECT_EQ(p[3].x, 146);
  EXPECT_EQ(p[5].x, 229);
  // Narrower: the wide one does not fit, the narrow one after it still does.
  p = PlaceToolBar(100, 200, items);
  EXPECT_TRUE(p[0].visible && p[1].visible && p[3].visible);
  EXPECT_FALSE(p[4].visible);
  EXPECT_TRUE(p[5].visible);
  // The item of width 60 would end at 169 + 60 = 229, past 200, so it is hidden and x stays at
  // 169. The next one ends at 169 + 23 = 192 and fits.
  EXPECT_EQ(p[5].x, 169);
  // Exactly at the edge is too far (x + width < bar width).
  p = PlaceToolBar(100, 169, items);
  // The fourth item would end at 146 + 23 = 169, equal to the bar width, and the comparison is
  // strict.
  EXPECT_FALSE(p[3].visible);
}

TEST(ListButtons, ShownControlsOnListAndRecordPage) {
  ToolBarSettings s;
  // The second extra button is used but kept off the record page. It stands at index 8 of the
  // result, behind the separator at index 6.
  s.extraUsed[1] = true;
  s.extraShownOnRecord[1] = false;
  std::vector<bool> list = ToolBarShown(s, false);
  // The size is asserted first because the lines below index the vector directly.
  ASSERT_EQ(list.size(), 14u);
  EXPECT_TRUE(list[SumeBtn]);
  EXPECT_TRUE(list[6]) << "the separator with an extra button";
  EXPECT_TRUE(list[8]);
  std::vector<bool> record = ToolBarShown(s, true);
  EXPECT_FALSE(record[SumeBtn]);
  EXPECT_FALSE(record[ChgColsBtn]);
  // The separator goes together with the last extra button, so no stray gap is left on the record
  // page.
  EXPECT_FALSE(record[6]);
  EXPECT_FALSE(record[8]);
}

TEST(ListButtons, NavigatorWidthsByPageKind) {
  // The expected width is 23 for each button in the set: five give 115, three give 69 and six give
  // 138. A change to a set therefore needs its width changed as well.
  struct Case {
    int kind, width, z, sheets;
    NavButtonSet buttons;
    int navWidth;
  } cases[] = {
      {0, 500, 0, 2,
       NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit) | NavBit(nbxPost) | NavBit(nbxCancel), 115},
      {0, 500, 0, 3, NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit), 69},
      {1, 92 + 50, 50, 3, NavBit(nbxInsert) | NavBit(nbxDelete), 46},
      {1, 93 + 50, 50, 3, NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit), 69},
      {1, 138, 0, 3, NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit) | NavBit(nbxRefresh), 92},
      {1, 139, 0, 3,
       NavBit(nbxPrior) | NavBit(nbxNext) | NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit) |
           NavBit(nbxRefresh),
       138},
      {2, 1000, 0, 3, NavBit(nbxInsert) | NavBit(nbxDelete) | NavBit(nbxEdit) | NavBit(nbxRefresh), 92},
  };
  // For kind 1 what counts is width minus z. At 142 - 50 = 92 there are two buttons, and one more
  // unit adds Edit. At 138 Refresh is there as well, and at 139 Prior and Next join. For kind 0
  // the sheets value decides whether Post and Cancel are included.
  for (const Case &c : cases) {
    const NavigatorArrangement a = ArrangeNavigatorRule(c.kind, c.width, c.z, c.sheets);
    EXPECT_TRUE(a.applies);
    EXPECT_EQ(a.buttons, c.buttons) << c.kind << " " << c.width;
    EXPECT_EQ(a.width, c.navWidth) << c.kind << " " << c.width;
  }
  // An unknown kind must leave the navigator as it is, so the caller has to look at applies before
  // using the other results.
  EXPECT_FALSE(ArrangeNavigatorRule(5, 100, 0, 3).applies);
}

TEST(RecordPage, SizesAndTheTotalsPageOnANarrowScreen) {
  // The same input is reused through the test with single fields changed, so the group box, frame
  // and totals grid sizes hold for the later steps as well.
  RecordPageInput in;
  in.groupBoxWidth = 400;
  in.groupBoxHeight = 250;
  in.frameHeight = 60;
  in.frameWidth = 8;
  in.totalsGridWidth = 200;
  in.screenWidth = 1024;
  RecordPageSizes s = ArrangeRecordPageRule(in);
  // The frame is added around the group box: 250 + 60 = 310 high and 400 + 8 = 408 wide. The
  // totals page also needs the grid and a gap of 5, which makes 613 and fits on 1024.
  EXPECT_EQ(s.recordPageHeight, 310);
  EXPECT_EQ(s.recordPageWidth, 408);
  EXPECT_EQ(s.totalsWidth, 5 + 200 + 400 + 8);
  EXPECT_EQ(s.totalsGridWidth, 200);

  in.screenWidth = 500;
  s = ArrangeRecordPageRule(in);
  EXPECT_EQ(s.totalsWidth, 500);
  // The page is cut to the screen and the grid pays for it: 500 - 5 - 400 - 8 = 87. At 300 the
  // same sum is -113, which has to be clamped to 0.
  EXPECT_EQ(s.totalsGridWidth, 87);
  in.screenWidth = 300;
  EXPECT_EQ(ArrangeRecordPageRule(in).totalsGridWidth, 0) << "never below 0";

  // After the splitter moved: the grid keeps 200 at the cost of the tree pane.
  in.screenWidth = 800;
  in.treeWidth = 300;
  in.splitterWidth = 4;
  // The full width would be 5 + 200 + 400 + 8 + 300 + 4 = 917, which is 117 more than the screen.
  // The grid's 200 is fixed by the second argument, so the tree shrinks from 300 to 183.
  s = RecomputeRecordWidths(in, 200);
  EXPECT_EQ(s.totalsWidth, 800);
  EXPECT_EQ(s.totalsGridWidth, 200);
  EXPECT_EQ(s.treeWidth, 800 - 5 - 8 - 400 - 200 - 4);
}

TEST(ListTexts, QuestionsAndOpenErrors) {
  EXPECT_EQ(DeleteQuestion(QStringLiteral("UŻYTKOWNICY")),
            QStringLiteral("Na pewno usunąć z okna UŻYTKOWNICY?"));
  // With no name the delete question shows a fixed fallback text in its place, whereas the cancel
  // question below drops the window part altogether.
  EXPECT_EQ(DeleteQuestion({}), QStringLiteral("Na pewno usunąć z okna TABLE._OUTTABLENAME?"));
  // The flag tells a new row from a changed one and selects the wording, for cancelling and for
  // closing alike.
  EXPECT_EQ(CancelQuestion(true, QStringLiteral("BANKI")),
            QStringLiteral("Zrezygnować z nowej pozycji w oknie BANKI?"));
  EXPECT_EQ(CancelQuestion(false, {}), QStringLiteral("Zrezygnować ze zmian?"));
  EXPECT_EQ(CloseQuestion(true, QStringLiteral("BANKI")),
            QStringLiteral("Zatwierdzić nową pozycję w oknie BANKI?"));
  EXPECT_EQ(CloseQuestion(false, QStringLiteral("BANKI")),
            QStringLiteral("Wprowadzić zmiany w oknie BANKI?"));

  const DbErrorKind general = DbErrorKind::General;
  // The message comes first and the window's name third; an empty name leaves the heading without
  // one. The window stays here although the fifth argument, modal, is true.
  OpenErrorReport r = OpenErrorRule(QStringLiteral("Nieokreślony TABLE"), general, {}, false, true, false);
  EXPECT_EQ(r.text, QStringLiteral("Błąd otwarcia okna:\r\n\r\nNieokreślony TABLE"));
  EXPECT_EQ(r.follow, OpenErrorFollow::Stay);
  // The name is put in capitals, "Banki" becoming BANKI. This failure ends the program when the
  // window is modal, and the same call with modal false just marks the window as failed.
  r = OpenErrorRule(QStringLiteral("Nieokreślony INISECTION"), general, QStringLiteral("Banki"), true, true,
                    false);
  EXPECT_EQ(r.text, QStringLiteral("Błąd otwarcia okna BANKI:\r\n\r\nNieokreślony INISECTION"));
  EXPECT_EQ(r.follow, OpenErrorFollow::Terminate);
  r = OpenErrorRule(QStringLiteral("Nieokreślony INISECTION"), general, QStringLiteral("Banki"), true, false,
                    false);
  EXPECT_EQ(r.follow, OpenErrorFollow::MarkFailed);
  // The last argument is the caller's judgement that the table is damaged. It adds the menu path
  // of the database check to the end of the text.
  r = OpenErrorRule(QStringLiteral("Zły plik"), general, QStringLiteral("Banki"), true, false, true);
  EXPECT_TRUE(r.text.endsWith(QStringLiteral("ZBIORY-NARZĘDZIA-WERYFIKACJA BAZY DANYCH")));
  EXPECT_EQ(r.follow, OpenErrorFollow::MarkFailed);
}

// A table another user holds shows the table layer's Polish text and leaves the window as it is,
// even when that text (a holder named Stablewski) reads like an engine's damage message.
TEST(ListTexts, BusyTableIsToldByItsKind) {
  const QString busy = QStringLiteral("Plik BANKI.DB jest zablokowany przez użytkownika STABLEWSKI.");
  // Both modal values are tried with the damage flag set, since either could otherwise lead to
  // Terminate or MarkFailed. The exact text comparison also proves that no advice to check the
  // database is appended.
  for (const bool modal : {false, true}) {
    const OpenErrorReport r =
        OpenErrorRule(busy, DbErrorKind::TableBusy, QStringLiteral("Banki"), true, modal, true);
    EXPECT_EQ(r.text, QStringLiteral("Błąd otwarcia okna BANKI:\r\n\r\n") + busy);
    EXPECT_EQ(r.follow, OpenErrorFollow::Stay);
  }
  // The same text of any other kind is taken as the caller judged it.
  const OpenErrorReport other =
      OpenErrorRule(busy, DbErrorKind::General, QStringLiteral("Banki"), true, false, true);
  // The arguments match the loop's non-modal pass except for the kind, so it is the kind alone
  // that made the window stay there.
  EXPECT_EQ(other.follow, OpenErrorFollow::MarkFailed);
}

} // namespace
