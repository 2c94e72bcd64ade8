// Highlights of the current user, the passes over all rows, the mass delete of highlighted rows,
// the filter stack's markers, the rights condition that no filter can lift, and the text search.
#include "foundation/highlight_rules.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "ztable_fixture.h"
#include "support/breaking_progress.h"

#include "platform/db_errors.h"

#include <climits>

namespace dz::test {
namespace {

using Msgs = std::vector<int>;

const QString kTable = QStringLiteral("Zlecenia.DB");

// Each highlight is kept twice: as a bit of the number "@P" and as a character of the text "@PS".
// "IdeK" holds the "@I" of a master row and has its own index, so that the same table can serve as
// master and detail.
TableDef OrdersTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("Opis"), FieldType::Memo, 0, false},
      {QStringLiteral("IdeK"), FieldType::Long, 0, false},
      {QStringLiteral("@F6"), FieldType::Long, 0, false},
      {QStringLiteral("@F7"), FieldType::Long, 0, false},
      {QStringLiteral("@P"), FieldType::Long, 0, false},
      {QStringLiteral("@PS"), FieldType::Alpha, 40, false},
  };
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true},
               {QStringLiteral("wg IdeK"), {QStringLiteral("IdeK")}, false, false, false, false}};
  return t;
}

class HighlightTest : public ZTableTest {
protected:
  // The base SetUp has to run first: it creates the DANE.1 folder that the table goes into, and it
  // resets the program variables, which would undo the progress setting made here.
  void SetUp() override {
    ZTableTest::SetUp();
    ResetProgress();
    Vars().ProgressEnabled = true;
    FolderDatabase(Folder("DANE.1")).createTable(OrdersTable());
  }
  void TearDown() override {
    ResetProgress();
    ZTableTest::TearDown();
  }
  Database &Db() { return FolderDatabase(Folder("DANE.1")); }
  // Rows stored directly: name, "@P", "@PS" (null when empty), the master's "@I".
  void Store(const QString &name, qint64 p = 0, const QString &ps = {}, int master = 0) {
    // Plain SQL goes round the table class, so a test chooses the exact mask and text, even a
    // short text such as "01", and no window message is sent. "@I" numbers the rows in the order
    // they are stored, which the master and detail test relies on.
    Db().exec(QStringLiteral(
                  "INSERT INTO \"Zlecenia.DB\" (\"Nazwa\", \"@P\", \"@PS\", \"IdeK\") VALUES (?, ?, ?, ?)"),
              {name, p, ps.isEmpty() ? QVariant() : QVariant(ps), master});
  }
  void StoreMany(int n, const QString &prefix = QStringLiteral("W")) {
    // One transaction spans all the inserts, so a few hundred rows cost a single commit.
    Database::Transaction tx(Db());
    for (int i = 0; i < n; ++i)
      Store(prefix + QString::number(i));
    tx.commit();
  }
  // Asks the database and not the cursor, so the checks see what was really written. The row is
  // looked up by name, so names have to be unique within a test.
  qint64 P(const QString &name) {
    return Db()
        .scalar(QStringLiteral("SELECT \"@P\" FROM \"Zlecenia.DB\" WHERE \"Nazwa\" = ?"), {name})
        .toLongLong();
  }
  QString PS(const QString &name) {
    return Db()
        .scalar(QStringLiteral("SELECT \"@PS\" FROM \"Zlecenia.DB\" WHERE \"Nazwa\" = ?"), {name})
        .toString();
  }
  int Count() { return Db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Zlecenia.DB\"")).toInt(); }
  // The owner is attached after the open, so the messages of opening never reach its list.
  void Open(ZTable &t, RecordingOwner *owner = nullptr) {
    t.setName(QStringLiteral("ZlecT"));
    t.setTableName(kTable);
    t.EnsureOpen();
    t.OwnerWindow = owner;
  }
  // The full-length form of "@PS": user u has the character at index u - 1, so users 1 and 5 give
  // "10001" followed by zeros. User numbers must lie between 1 and kHighlightCharsLength.
  static QString Chars(std::initializer_list<int> users) {
    QString s(kHighlightCharsLength, QLatin1Char('0'));
    for (int u : users)
      s[u - 1] = QLatin1Char('1');
    return s;
  }
};

TEST(HighlightRulesTest, BitsCharactersAndUsersWithoutABit) {
  struct Bit {
    int user;
    int64_t bit;
  };
  // User n has the bit 1 << (n - 1), so user 5 gets 16. User 32 gets the negative INT32_MIN and
  // not a positive 2147483648, because the mask is kept as a signed 32-bit number.
  for (const Bit &c : {Bit{1, 1}, Bit{5, 16}, Bit{31, 0x40000000}, Bit{32, INT32_MIN}})
    EXPECT_EQ(HighlightBit(c.user), c.bit) << c.user;
  for (int user : {0, -1, 33, 63}) {
    EXPECT_FALSE(HasHighlightBit(user));
    // A mask of -1 has all bits set, so the false answer can only come from the user number being
    // out of range.
    EXPECT_FALSE(HighlightBitSet(-1, user));
    try {
      HighlightBit(user);
      ADD_FAILURE() << "user " << user << " got a bit";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), HighlightUserRefusal());
    }
  }
  // User 32's bit is the sign of the stored 32-bit mask.
  EXPECT_TRUE(HighlightBitSet(INT32_MIN | 1, 32));
  // This mask holds two bits, the lowest and the sign, while INT32_MAX below holds all of them but
  // the sign.
  EXPECT_TRUE(HighlightBitSet(INT32_MIN | 1, 1));
  EXPECT_FALSE(HighlightBitSet(INT32_MAX, 32));

  struct Chars {
    QString before;
    int user;
    bool on;
    QString after;
  };
  const QString zeros(33, QLatin1Char('0'));
  // A short text is filled with zeros to 33 characters, even when the user's character is switched
  // off. A text already longer, as the last one with 40, keeps its length and changes in one place
  // only.
  const Chars cases[] = {
      {QStringLiteral("1"), 5, true, QStringLiteral("100010000000000000000000000000000")},
      {QString(), 1, false, zeros},
      {QStringLiteral("111"), 2, false, QStringLiteral("101") + QString(30, QLatin1Char('0'))},
      {QString(), 32, true, QString(31, QLatin1Char('0')) + QStringLiteral("10")},
      {QString(40, QLatin1Char('1')), 3, false, QStringLiteral("110") + QString(37, QLatin1Char('1'))},
  };
  for (const Chars &c : cases)
    EXPECT_EQ(WithUserHighlightChar(c.before, c.user, c.on), c.after)
        << c.before.toStdString() << " " << c.user;
}

TEST(HighlightRulesTest, RightsMarkerFitsTheTable) {
  struct Case {
    QString filter;
    bool hasI, hasF7, hasP;
    QString text;
    bool hideAll;
  };
  // Identifiers are positive, so "[@I]<0" is the marker for showing no row. Without "@I" it moves
  // to "@F7", then to "@P", then to no text. From "@P" on hideAll is needed too, since user 32's
  // highlight makes that mask negative and the text would then match rows. An ordinary filter is
  // only trimmed.
  const Case cases[] = {
      {QStringLiteral("[@I]<0"), true, true, true, QStringLiteral("[@I]<0"), false},
      {QStringLiteral("[@I]<0"), false, true, true, QStringLiteral("[@F7]<0"), false},
      {QStringLiteral("[@I]<0"), false, false, true, QStringLiteral("[@P]<0"), true},
      {QStringLiteral("[@I]<0"), false, false, false, QString(), true},
      {QStringLiteral(" [Nazwa] = 'A' "), false, false, false, QStringLiteral("[Nazwa] = 'A'"), false},
      {QString(), false, false, false, QString(), false},
  };
  for (const Case &c : cases) {
    const RightsCondition r = MakeRightsCondition(c.filter, c.hasI, c.hasF7, c.hasP);
    EXPECT_EQ(r.text, c.text) << c.filter.toStdString();
    EXPECT_EQ(r.hideAll, c.hideAll) << c.filter.toStdString();
  }
}

TEST_F(HighlightTest, ToggleWritesOnlyTheUsersBitWithoutAnEdit) {
  // User 1's highlight is there beforehand, so 1 | 16 = 17 shows that user 5's bit is added to the
  // mask and does not replace it. The one-character text also has to be lengthened.
  Store(QStringLiteral("A"), 1, QStringLiteral("1"));
  ZTable t;
  RecordingOwner owner;
  Open(t, &owner);
  SetCurrentUserNo(5);
  EXPECT_FALSE(t.IsHighlighted());
  t.ToggleHighlight();
  EXPECT_EQ(P(QStringLiteral("A")), 17);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({1, 5}));
  EXPECT_TRUE(t.IsHighlighted());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_TRUE(t.fieldByName(QStringLiteral("@F6")).isNull()); // no edit stamp
  EXPECT_EQ(owner.Take(), (Msgs{UM_HIGHLIGHTCHANGED}));

  t.ToggleHighlight();
  EXPECT_EQ(P(QStringLiteral("A")), 1);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({1}));
  EXPECT_FALSE(t.IsHighlighted());
}

TEST_F(HighlightTest, TwoConnectionsTogglingTheSameRowKeepBothBits) {
  Store(QStringLiteral("A"));
  ZTable first;
  Open(first);
  // A separate connection to the same folder, so the second table shares no cursor or row buffer
  // with the first.
  Database second(Folder("DANE.1"), false);
  ZTable other(&second);
  other.setTableName(kTable);
  other.EnsureOpen();
  // Both cursors have read the row with no highlight at all.
  SetCurrentUserNo(1);
  first.ToggleHighlight();
  SetCurrentUserNo(2);
  // This cursor still holds mask 0. Writing 0 | 2 from it would wipe out user 1's bit, so the
  // expected 3 proves that the change is applied to the stored value.
  other.ToggleHighlight();
  EXPECT_EQ(P(QStringLiteral("A")), 3);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({1, 2}));
  SetCurrentUserNo(1);
  // The other way round: the first cursor has not read user 2's change, yet switching bit 1 off
  // must turn 3 into 2 and not into 0.
  first.ToggleHighlight();
  EXPECT_EQ(P(QStringLiteral("A")), 2);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({2}));
}

TEST_F(HighlightTest, UserThirtyTwoOwnsTheSignBitAndUserThirtyThreeIsRefused) {
  Store(QStringLiteral("A"), 4, QStringLiteral("001"));
  ZTable t;
  RecordingOwner owner;
  Open(t, &owner);
  SetCurrentUserNo(32);
  t.ToggleHighlight();
  // The sign bit is added to user 3's bit 4. The stored number reads back as a negative 64-bit
  // value, hence the widening of INT32_MIN before the comparison.
  EXPECT_EQ(P(QStringLiteral("A")), int64_t{INT32_MIN} | 4);
  EXPECT_TRUE(t.IsHighlighted());
  SetCurrentUserNo(3);
  EXPECT_TRUE(t.IsHighlighted());
  // User 3 clears bit 4 and leaves only the sign bit, so user 32's highlight survives another
  // user's pass.
  t.UnhighlightAll();
  EXPECT_EQ(P(QStringLiteral("A")), int64_t{INT32_MIN});
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({32}));
  // Empties the list, so that the check at the end covers only what user 33's refused calls might
  // send.
  owner.Take();

  SetCurrentUserNo(33);
  EXPECT_FALSE(t.IsHighlighted());
  // Asking about a highlight just answers false for a user without a bit, while both ways of
  // setting one throw. The checks after the loop show that they do so before any write or message.
  for (auto op : {&ZTable::ToggleHighlight, &ZTable::HighlightAll}) {
    try {
      (t.*op)();
      ADD_FAILURE() << "user 33 highlighted";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), HighlightUserRefusal());
    }
  }
  EXPECT_EQ(P(QStringLiteral("A")), int64_t{INT32_MIN});
  EXPECT_EQ(owner.Take(), Msgs{});
}

TEST_F(HighlightTest, PassesOverTheViewLeaveOtherUsersAndOtherRowsAlone) {
  // Mask and text agree in these rows: the lowest bit belongs to the first character, so 0b101
  // goes with "101" for users 1 and 3.
  Store(QStringLiteral("A"), 0b111, QStringLiteral("111"));
  Store(QStringLiteral("B"), 0b101, QStringLiteral("101"));
  Store(QStringLiteral("C"), 0);
  Store(QStringLiteral("X"), 0b010, QStringLiteral("010"));
  ZTable t;
  RecordingOwner owner;
  Open(t, &owner);
  t.SetFilter(QStringLiteral("[Nazwa] <> 'X'"));
  SetCurrentUserNo(2);
  // Setting the filter may send messages of its own; they are dropped so that the next check sees
  // only those of the pass.
  owner.Take();

  t.UnhighlightAll();
  EXPECT_EQ(P(QStringLiteral("A")), 0b101);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({1, 3}));
  EXPECT_EQ(P(QStringLiteral("B")), 0b101);
  EXPECT_EQ(PS(QStringLiteral("B")), QStringLiteral("101")); // not touched: the bit was clear
  EXPECT_EQ(P(QStringLiteral("X")), 0b010);                  // outside the view
  // The whole pass sends one pair of messages in this order, not one for each row.
  EXPECT_EQ(owner.Take(), (Msgs{UM_HIGHLIGHTSQL, UM_HIGHLIGHTCHANGED}));

  // User 2's bit is clear in all three rows of the view, so inverting sets it in each: 0b101
  // becomes 0b111 and 0 becomes 0b010.
  t.InvertHighlights();
  EXPECT_EQ(P(QStringLiteral("A")), 0b111);
  EXPECT_EQ(P(QStringLiteral("B")), 0b111);
  EXPECT_EQ(P(QStringLiteral("C")), 0b010);
  EXPECT_EQ(PS(QStringLiteral("C")), Chars({2}));

  SetCurrentUserNo(1);
  // A and B already carry user 1's bit and stay as they are; only C changes, from 0b010 to 0b011.
  t.HighlightAll();
  EXPECT_EQ(P(QStringLiteral("B")), 0b111);
  EXPECT_EQ(P(QStringLiteral("C")), 0b011);
  EXPECT_EQ(P(QStringLiteral("X")), 0b010);

  // The highlighted-only view of user 3 holds A and B only; inverting it touches nothing else.
  SetCurrentUserNo(3);
  t.HighlightedOnly = true;
  t.SetFilter(QStringLiteral("*"));
  EXPECT_EQ(t.recordCount(), 2);
  t.InvertHighlights();
  EXPECT_EQ(P(QStringLiteral("A")), 0b011);
  EXPECT_EQ(P(QStringLiteral("B")), 0b011);
  EXPECT_EQ(P(QStringLiteral("C")), 0b011);
  // Each row inverted here loses the very bit that kept it in the view, so the view ends empty. C
  // stays at 0b011: had the pass gone beyond the view, it would have gained user 3's bit.
  EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(HighlightTest, DetailPassCoversTheMastersRowsOnly) {
  Store(QStringLiteral("M1"));
  Store(QStringLiteral("M2"));
  Store(QStringLiteral("d1"), 0, {}, 1);
  Store(QStringLiteral("d2"), 0, {}, 1);
  Store(QStringLiteral("d3"), 0, {}, 2);
  ZTable master;
  Open(master);
  ZTable detail;
  detail.setIndexName(QStringLiteral("wg IdeK"));
  // The master is already open on M1, whose "@I" is 1, so the detail shows d1 and d2. M1 and M2
  // have 0 in "IdeK" and belong to no master.
  detail.setMasterSource(&master, QStringLiteral("@I"), QStringLiteral("IdeK"));
  RecordingOwner owner;
  Open(detail, &owner);
  ASSERT_EQ(detail.recordCount(), 2);
  detail.HighlightAll();
  EXPECT_EQ(P(QStringLiteral("d1")), 1);
  EXPECT_EQ(P(QStringLiteral("d2")), 1);
  EXPECT_EQ(P(QStringLiteral("d3")), 0);
  // The pass must hand the table back as it found it: not silent, its controls enabled and its
  // owner still attached.
  EXPECT_FALSE(detail.Silent());
  EXPECT_EQ(detail.DisableDepth(), 0);
  EXPECT_EQ(detail.OwnerWindow, &owner);
}

TEST_F(HighlightTest, ABreakRollsTheWholePassBack) {
  StoreMany(250);
  ZTable t;
  Open(t);
  {
    // The scripted answer and the breaking progress window live only in this block, so the second
    // pass below runs undisturbed over all 250 rows.
    ScriptedUser user;
    user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
    BreakingUi ui(100);
    t.HighlightAll();
    EXPECT_EQ(ui.windows, 1);
  }
  // The break comes after the pass has begun, so a count of zero means that rows already changed
  // were rolled back too.
  EXPECT_EQ(Db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Zlecenia.DB\" WHERE \"@P\" <> 0")).toInt(), 0);
  t.HighlightAll();
  EXPECT_EQ(Db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Zlecenia.DB\" WHERE \"@P\" = 1")).toInt(),
            250);
}

TEST_F(HighlightTest, TogglingAnInsertedOrEditedRow) {
  Store(QStringLiteral("A"), 2, QStringLiteral("01"));
  ZTable t;
  Open(t);
  t.insert();
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("N"));
  // The new row is not in the database yet, so the highlight waits in the row's own fields and is
  // stored by the post.
  t.ToggleHighlight();
  EXPECT_TRUE(t.IsHighlighted());
  EXPECT_EQ(t.fieldByName(QStringLiteral("@PS")).asString(), Chars({1}));
  t.post();
  EXPECT_EQ(P(QStringLiteral("N")), 1);

  // During an edit the highlight goes to the stored row at once and the post does not undo it.
  t.locate(QStringLiteral("Nazwa"), QStringLiteral("A"));
  t.edit();
  t.ToggleHighlight();
  EXPECT_TRUE(t.IsHighlighted());
  // Read before the post: the stored mask is already 2 | 1 = 3 while the edit is still open.
  EXPECT_EQ(P(QStringLiteral("A")), 3);
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("A2"));
  t.post();
  EXPECT_EQ(P(QStringLiteral("A2")), 3);
  EXPECT_EQ(PS(QStringLiteral("A2")), Chars({1, 2}));
}

TEST_F(HighlightTest, DeleteHighlightedAsksThreeTimesAndCountsInPolish) {
  struct Case {
    int highlighted;
    std::vector<int> answers;
    QString info; // empty: nothing deleted, no information
  };
  // The first three cases refuse at the first, second and third question in turn. The others
  // accept everything with 1, 3 and 5 rows, one count for each Polish plural form of the noun.
  const Case cases[] = {
      {2, {IdNo}, {}},
      {2, {IdYes, IdNo}, {}},
      {2, {IdYes, IdYes, IdNo}, {}},
      {1, {IdYes, IdYes, IdYes}, QStringLiteral("OK. Usunięto 1 pozycję")},
      {3, {IdYes, IdYes, IdYes}, QStringLiteral("OK. Usunięto 3 pozycje")},
      {5, {IdYes, IdYes, IdYes}, QStringLiteral("OK. Usunięto 5 pozycji")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info.toStdString() + " answers " + std::to_string(c.answers.size()));
    Db().exec(QStringLiteral("DELETE FROM \"Zlecenia.DB\""));
    // These rows are highlighted by user 2 as well, which must not keep them from being deleted by
    // user 1.
    for (int i = 0; i < c.highlighted; ++i)
      Store(QStringLiteral("H%1").arg(i), 1 | 2);
    Store(QStringLiteral("Other"), 2); // highlighted by user 2 only
    Store(QStringLiteral("None"));
    ZTable t;
    RecordingOwner owner;
    Open(t, &owner);
    // The cursor is put on a row that no case deletes, so the last check can demand that it comes
    // back there after both a refusal and a delete.
    t.locate(QStringLiteral("Nazwa"), QStringLiteral("None"));
    owner.Take();
    {
      ScriptedUser user;
      for (int a : c.answers)
        user.Answer(a, QStringLiteral("Kontynuować?"));
      t.DeleteHighlighted();
      ASSERT_GE(user.shown().size(), c.answers.size());
      // The second button of a yes/no question is No, so pressing Enter without reading deletes
      // nothing.
      for (size_t i = 0; i < c.answers.size(); ++i)
        EXPECT_EQ(user.shown()[i].request.buttons, MbYesNo + MbDefButton2);
      if (!c.info.isEmpty()) {
        ASSERT_EQ(user.shown().size(), 4u);
        EXPECT_EQ(user.shown()[3].request.text, c.info);
      }
    }
    // With 3 highlighted rows 5 are stored; a completed delete leaves "Other" and "None", a
    // refused one leaves all 5.
    EXPECT_EQ(Count(), c.info.isEmpty() ? c.highlighted + 2 : 2);
    const Msgs expected =
        c.info.isEmpty() ? Msgs{UM_HIGHLIGHTCHANGED} : Msgs{UM_DELETEDHIGHLIGHTED, UM_HIGHLIGHTCHANGED};
    const Msgs got = owner.Take();
    // Only the end of the list is compared, because messages sent on the way may come before it.
    // The std::min keeps the range valid when fewer messages arrived than expected; the comparison
    // then fails in the normal way.
    EXPECT_EQ(Msgs(got.end() - std::min(got.size(), expected.size()), got.end()), expected);
    // Whatever the operation switches over while it works has to be put back, whether it was
    // refused or carried out.
    EXPECT_FALSE(t.HighlightedOnly);
    EXPECT_FALSE(t.filtered());
    EXPECT_TRUE(t.BeforeDeleteConfirmation);
    EXPECT_EQ(Name(t), QStringLiteral("None"));
  }
}

TEST_F(HighlightTest, AMassDeleteIsAllOrNothing) {
  for (int i = 0; i < 30; ++i)
    Store(QStringLiteral("H%1").arg(i), 1);
  // The current user is 1, so this makes H3 another user's row. It matters only in the second
  // half, once the rights are switched on.
  Db().exec(QStringLiteral("UPDATE \"Zlecenia.DB\" SET \"@F7\" = 2 WHERE \"Nazwa\" = 'H3'"));
  ZTable t;
  Open(t);
  ScriptedUser user;

  // A Break after some rows undoes every delete and reports nothing.
  {
    BreakingUi ui(10);
    // Three answers confirm the delete and the fourth confirms the break.
    user.Answer(IdYes).Answer(IdYes).Answer(IdYes).Answer(IdYes, QStringLiteral("Przerwać operację?"));
    t.DeleteHighlighted();
    EXPECT_EQ(ui.windows, 1);
  }
  EXPECT_EQ(Count(), 30);
  EXPECT_EQ(user.count(MsgKind::Info), 0);

  // A refused row (another user's, without the right) ends the pass with its message, nothing deleted.
  t.CanDeleteOthers = false;
  // With the rights active, H3 is refused. Other rows may have been deleted before it is reached,
  // and the unchanged count of 30 shows that they come back.
  t.RightsActive = true;
  user.Answer(IdYes).Answer(IdYes).Answer(IdYes);
  try {
    t.DeleteHighlighted();
    ADD_FAILURE() << "refused row deleted";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Nie masz praw do usuwania pozycji utworzonej")))
        << e.what();
  }
  EXPECT_EQ(Count(), 30);
  // The refusal leaves by an exception, so these three checks prove that the highlighted-only view
  // and the disabled controls are undone on that way out too.
  EXPECT_EQ(t.recordCount(), 30);
  EXPECT_FALSE(t.filtered());
  EXPECT_EQ(t.DisableDepth(), 0);
}

TEST_F(HighlightTest, FilterStackMarkers) {
  Store(QStringLiteral("A"), 1);
  Store(QStringLiteral("B"), 0);
  Store(QStringLiteral("C"), 1);
  ZTable t;
  Open(t);
  // The flag stays on through all the steps, yet it hides rows only while a filter is active, so
  // unfiltered steps show all 3 rows.
  t.HighlightedOnly = true;
  struct Step {
    const char *what;
    std::function<void()> act;
    QString filter;
    bool filtered;
    int rows;
  };
  // The steps build on each other, so their order must be kept. "*" and "(*)" turn filtering on
  // without any text, which leaves the highlighted A and C. An empty text over such a base shows
  // all 3 rows, and popping it returns to 2. Popping once more keeps the base. The base text for B
  // then gives 0 rows, because B is not highlighted.
  const std::vector<Step> steps = {
      {"text", [&] { t.SetFilter(QStringLiteral("[Nazwa] <> 'C'")); }, QStringLiteral("[Nazwa] <> 'C'"), true,
       1},
      {"pop", [&] { t.RestoreFilter(); }, QString(), false, 3},
      {"star keeps the text", [&] { t.SetFilter(QStringLiteral("*")); }, QString(), true, 2},
      {"pop of star", [&] { t.RestoreFilter(); }, QString(), false, 3},
      {"base (*)", [&] { t.SetBaseFilter(QStringLiteral("(*)"), true); }, QString(), true, 2},
      {"empty text", [&] { t.SetFilter(QString()); }, QString(), false, 3},
      {"pop to base", [&] { t.RestoreFilter(); }, QString(), true, 2},
      {"pop beyond the stack", [&] { t.RestoreFilter(); }, QString(), true, 2},
      {"base text", [&] { t.SetBaseFilter(QStringLiteral("[Nazwa] = 'B'"), false); },
       QStringLiteral("[Nazwa] = 'B'"), true, 0},
      {"base empty", [&] { t.SetBaseFilter(QString(), false); }, QString(), false, 3},
  };
  for (const Step &s : steps) {
    s.act();
    EXPECT_EQ(t.filter(), s.filter) << s.what;
    EXPECT_EQ(t.filtered(), s.filtered) << s.what;
    EXPECT_EQ(t.recordCount(), s.rows) << s.what;
  }
}

TEST_F(HighlightTest, RowsHiddenByRightsStayHidden) {
  Store(QStringLiteral("A"));
  Store(QStringLiteral("B"));
  ZTable t;
  Open(t);
  t.BaseFilter = QStringLiteral("[Nazwa] <> 'Z'");
  t.RightsFilter = QStringLiteral("[Nazwa] = 'A'");
  t.ApplyRightsFilter();
  // Each part gets its own brackets, so an OR inside one of them could not loosen the other.
  EXPECT_EQ(t.filter(), QStringLiteral("([Nazwa] <> 'Z') AND ([Nazwa] = 'A')"));
  EXPECT_EQ(t.FilterDepth(), 1);
  EXPECT_EQ(t.recordCount(), 1);
  t.RestoreFilter();
  EXPECT_EQ(t.recordCount(), 1);
  t.SetBaseFilter(QString(), false);
  // The table counts as unfiltered and still shows one row, because the rights condition is held
  // apart from the filter the user can remove. The locate below shows that a search cannot reach a
  // hidden row either.
  EXPECT_FALSE(t.filtered());
  EXPECT_EQ(t.recordCount(), 1);
  EXPECT_FALSE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
  t.close();
  t.EnsureOpen();
  EXPECT_EQ(t.recordCount(), 1);

  // New rights (another user's) take over at the next change of the filter.
  t.RightsFilter.clear();
  // Clearing the rights text does nothing by itself in this test; this call brings the new rights
  // into force, and both rows appear.
  t.SetBaseFilter(QString(), true);
  EXPECT_EQ(t.recordCount(), 2);

  // A filter the parser refuses shows no row and applying it tells why.
  t.RightsFilter = QStringLiteral("[Brak pola] = 1");
  try {
    t.ApplyRightsFilter();
    ADD_FAILURE() << "bad rights filter accepted";
  } catch (const DbError &) {
  }
  EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(HighlightTest, NoRowMarkerHidesEveryRowOfAnyTable) {
  struct Case {
    const char *table;
    QString column;
    qint64 value; // user 32's highlight for "@P": a negative mask
  };
  // Neither table has "@I", so the marker falls back to the column given. In the first, 1 and 0
  // are both not below zero and the text alone is enough. In the second, row 'a' has a negative
  // mask that "[@P]<0" would match, so all rows must be hidden in another way.
  const Case cases[] = {{"Autorzy.DB", QStringLiteral("@F7"), 1},
                        {"Podswietl.DB", QStringLiteral("@P"), INT32_MIN}};
  for (const Case &c : cases) {
    TableDef def;
    def.name = QString::fromLatin1(c.table);
    def.fields = {{QStringLiteral("Nazwa"), FieldType::Alpha, 20, false},
                  {c.column, FieldType::Long, 0, false}};
    Db().createTable(def);
    Db().exec(QStringLiteral("INSERT INTO %1 VALUES ('a', ?), ('b', 0)").arg(QuoteIdentifier(def.name)),
              {c.value});
    ZTable t;
    t.setTableName(def.name);
    t.EnsureOpen();
    ASSERT_EQ(t.recordCount(), 2) << c.table;
    t.RightsFilter = QStringLiteral("[@I]<0");
    t.ApplyRightsFilter();
    EXPECT_EQ(t.recordCount(), 0) << c.table;
    t.RestoreFilter();
    EXPECT_EQ(t.recordCount(), 0) << c.table;
  }
}

TEST_F(HighlightTest, FindContainingInTextAndMemoFields) {
  Store(QStringLiteral("Żółw zielony"));
  Store(QStringLiteral("Kot"));
  Db().exec(QStringLiteral("UPDATE \"Zlecenia.DB\" SET \"Opis\" = ? WHERE \"Nazwa\" = 'Kot'"),
            {QStringLiteral("pierwsza linia\r\ndruga")});
  Store(QStringLiteral("Pies"));
  ZTable t;
  RecordingOwner owner;
  Open(t, &owner);
  // The search starts from the last row, yet the first case has to find the first one, so it
  // cannot be limited to the rows below the cursor.
  t.last();
  struct Case {
    QString field, text;
    bool found;
    QString at;
  };
  // The order matters: the second case leaves the cursor on "Kot", and each failed search after it
  // must leave it there. Case is ignored for Polish letters too, and a line break in a memo
  // matches a single space. An empty text, a numeric field and an unknown field find nothing and
  // raise no error.
  const Case cases[] = {
      {QStringLiteral("Nazwa"), QStringLiteral("ŻÓŁW"), true, QStringLiteral("Żółw zielony")},
      {QStringLiteral("Opis"), QStringLiteral("LINIA DRUGA"), true, QStringLiteral("Kot")},
      {QStringLiteral("Nazwa"), QStringLiteral("słoń"), false, QStringLiteral("Kot")},
      {QStringLiteral("Nazwa"), QString(), false, QStringLiteral("Kot")},
      {QStringLiteral("@P"), QStringLiteral("0"), false, QStringLiteral("Kot")},
      {QStringLiteral("Brak"), QStringLiteral("a"), false, QStringLiteral("Kot")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(t.FindContaining(c.field, c.text), c.found) << c.text.toStdString();
    EXPECT_EQ(Name(t), c.at) << c.text.toStdString();
  }
  EXPECT_EQ(t.DisableDepth(), 0);
  EXPECT_EQ(t.OwnerWindow, &owner);
}

TEST_F(HighlightTest, TableWithoutHighlightColumns) {
  // The contractors table has neither "@P" nor "@PS", so there is nowhere to store a highlight.
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
  ZTable k;
  RecordingOwner owner;
  Prepare(k, &owner);
  EXPECT_FALSE(k.IsHighlighted());
  // A single toggle does nothing and sends nothing, while the pass over all rows still reports a
  // change, though without UM_HIGHLIGHTSQL.
  k.ToggleHighlight();
  EXPECT_EQ(owner.Take(), Msgs{});
  k.HighlightAll();
  EXPECT_EQ(owner.Take(), (Msgs{UM_HIGHLIGHTCHANGED}));
  // Without "@P" the highlighted-only view hides no row.
  k.HighlightedOnly = true;
  k.SetFilter(QStringLiteral("*"));
  EXPECT_EQ(k.recordCount(), 1);
}

TEST_F(HighlightTest, HighlightedOnlyViewIsPartOfTheViewsSql) {
  // User 1's bit is in A and C, user 2's in B and C, and D has none, so each user's highlighted
  // view holds two rows.
  Store(QStringLiteral("A"), 0b01);
  Store(QStringLiteral("B"), 0b10);
  Store(QStringLiteral("C"), 0b11);
  Store(QStringLiteral("D"), 0);
  ZTable t;
  Open(t);
  t.HighlightedOnly = true;
  EXPECT_EQ(t.recordCount(), 4) << "acts only while filtered";
  t.SetFilter(QStringLiteral("*"));
  EXPECT_EQ(t.recordCount(), 2);
  // Counted and paged by the engine: no row is handed to a record filter.
  EXPECT_TRUE(t.viewSql().complete);
  Dataset::ViewPosition at;
  ASSERT_TRUE(t.countWithin(1000, at));
  EXPECT_EQ(at.count, 2);
  // The text and the highlight condition both apply: A is excluded by name, B and D lack user 1's
  // bit, and C remains.
  t.SetFilter(QStringLiteral("[Nazwa] <> 'A'"));
  ASSERT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("C"));
  // A second cursor sees the same rows.
  Dataset second(t.database());
  // The second cursor is a plain Dataset that knows nothing of highlights, so the condition has to
  // travel with the copied settings.
  second.copySettingsFrom(t);
  second.open();
  EXPECT_EQ(second.recordCount(), 1);
  t.RestoreFilter();
  // The flag is read again at the next refresh, and a user's own bit decides.
  t.HighlightedOnly = false;
  // After the pop the "*" filter is still active, so switching the flag off and refreshing is
  // enough to bring back all 4 rows.
  t.refresh();
  EXPECT_EQ(t.recordCount(), 4);
  SetCurrentUserNo(2);
  t.HighlightedOnly = true;
  t.refresh();
  EXPECT_EQ(t.recordCount(), 2);
  t.last();
  // User 2 sees B and C. The last row tells them apart from user 1's A and C only together with
  // the count, since C ends both views.
  EXPECT_EQ(t.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("C"));
}

TEST_F(HighlightTest, RowsHighlightedByKeyKeepOtherUsersAndStopWhereAsked) {
  Store(QStringLiteral("A"), 0b100, QStringLiteral("001"));
  Store(QStringLiteral("B"), 0b110, QStringLiteral("011"));
  Store(QStringLiteral("C"), 0b010, QStringLiteral("01"));
  ZTable t;
  Open(t);
  SetCurrentUserNo(2);
  auto row = [&](const QString &name) {
    return Db().scalar(QStringLiteral("SELECT rowid FROM \"Zlecenia.DB\" WHERE \"Nazwa\" = ?"), {name}).toLongLong();
  };
  // User 2 is to gain a highlight on A and lose it on B and C. Rows are addressed by key, so the
  // table's cursor need not visit them.
  const std::vector<ZTable::RowHighlight> rows = {
      {row(QStringLiteral("A")), true}, {row(QStringLiteral("B")), false}, {row(QStringLiteral("C")), false}};
  int steps = 0;
  // Stopped after two rows: those two stay changed, the third is left.
  EXPECT_EQ(t.SetRowsHighlight(rows, 1, [&] { return ++steps < 2; }), 2);
  // Bits of user 3 are left alone: 0b100 gains 0b010 in A, and 0b110 loses it in B.
  EXPECT_EQ(P(QStringLiteral("A")), 0b110);
  EXPECT_EQ(PS(QStringLiteral("A")), Chars({2, 3}));
  EXPECT_EQ(P(QStringLiteral("B")), 0b100);
  EXPECT_EQ(P(QStringLiteral("C")), 0b010);
  // The whole list is given again. The result counts the rows gone through and not those changed,
  // so it is 3 although A and B already stand as asked.
  EXPECT_EQ(t.SetRowsHighlight(rows, 2), 3);
  EXPECT_EQ(P(QStringLiteral("C")), 0);
  EXPECT_EQ(PS(QStringLiteral("C")), Chars({}));
  // Again: nothing to change.
  EXPECT_EQ(t.SetRowsHighlight(rows, 10), 3);
  EXPECT_EQ(P(QStringLiteral("A")), 0b110);
  EXPECT_EQ(P(QStringLiteral("B")), 0b100);
}

} // namespace
} // namespace dz::test
