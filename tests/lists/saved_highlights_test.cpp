// The users' saved highlight sets: the memo of a set, a set saved from the rows a window's table
// offers and applied to them again, the overwrite question and the author's suffix, two users'
// bits side by side, a Break of a long apply, and the definitions of a window listed and located.
#include "data/tdm_fixture.h"

#include "foundation/highlight_rules.h"
#include "foundation/progress.h"
#include "lists/saved_highlights.h"

namespace dz::test {
namespace {

const QString kList = QStringLiteral("Lista.DB");
const QString kWindow = QStringLiteral("TestF");

TableDef ListTable() {
  TableDef t;
  t.name = kList;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("@PS"), FieldType::Alpha, 40, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

// Breaks the progress window at its n-th look at the window's events.
class BreakingUi : public ProgressUi {
  // The view draws nothing and just counts the calls of ProcessPendingEvents. The count belongs to
  // the view, so each progress window opened under one BreakingUi starts again from zero.
  class View : public ProgressView {
  public:
    View(TProgress &p, int at) : p_(p), at_(at) {}
    void ShowRun(const QString &, const QString &, bool) override {}
    void SetMessage(const QString &) override {}
    void SetBar(int) override {}
    void SetPercent(const QString &) override {}
    void SetRemaining(const QString &) override {}
    void SetElapsed(const QString &) override {}
    void ProcessPendingEvents() override {
      // Equality makes the request once per view: after the n-th look the count has moved on, so a
      // question answered with No would not be raised again.
      if (++seen_ == at_)
        p_.RequestBreak();
    }
    void ProcessOwnEvent() override {}
    void HideWindow() override {}

  private:
    TProgress &p_;
    int at_, seen_ = 0;
  };

public:
  // Constructing the object installs it as the progress UI and keeps the one it replaces, which
  // the destructor puts back. Tests therefore hold it in a block of its own, so that the
  // replacement ends with the block.
  explicit BreakingUi(int at) : at_(at), previous_(SetProgressUi(this)) {}
  ~BreakingUi() override { SetProgressUi(previous_); }
  std::unique_ptr<ProgressView> CreateView(TProgress &p, int) override { return std::make_unique<View>(p, at_); }
  bool CursorIsDefault() override { return true; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}

private:
  int at_;
  ProgressUi *previous_;
};

class SavedHighlightsTest : public TdmTest {
protected:
  // The order matters: the database must exist before the table is created, and the table before t
  // opens it. The tests write to the table directly through List() and look at the same rows
  // through t.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    ResetProgress();
    Vars().ProgressEnabled = true;
    Db(QStringLiteral("BIN")).createTable(ListTable());
    // The table is new, so the rows get "@I" 1 to 50, and the tests name rows by these numbers.
    Add(50);
    Dm().DefPodswT.EnsureOpen();
    t.Bin = true;
    t.setName(QStringLiteral("ListaT"));
    t.setTableName(kList);
    t.EnsureOpen();
  }
  void TearDown() override {
    t.close();
    ResetProgress();
    TdmTest::TearDown();
  }
  Database &List() { return Db(QStringLiteral("BIN")); }
  void Add(int n) {
    Database::Transaction tx(List());
    // Numbering goes on from the row count, so Add(950) after the first Add(50) makes W51 to
    // W1000. This holds as long as no test deletes rows. The single transaction spares a commit
    // for each row.
    const int from = List().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Lista.DB\"")).toInt();
    for (int i = from + 1; i <= from + n; ++i)
      List().exec(QStringLiteral("INSERT INTO \"Lista.DB\" (\"Nazwa\", \"@P\") VALUES (?, 0)"),
                  {QStringLiteral("W%1").arg(i)});
    tx.commit();
  }
  // Sets exactly these rows' bit of the user, as stored.
  void Mark(int userNo, std::vector<int> ids) {
    const qint64 bit = HighlightBit(userNo);
    // The mask takes this user's bit from every row first and leaves the other bits alone. After
    // Mark(1, {1, 2}) and Mark(2, {2, 3}) row 2 carries both users' bits.
    List().exec(QStringLiteral("UPDATE \"Lista.DB\" SET \"@P\" = \"@P\" & ?"), {~bit});
    for (int id : ids)
      List().exec(QStringLiteral("UPDATE \"Lista.DB\" SET \"@P\" = \"@P\" | ? WHERE \"@I\" = ?"), {bit, id});
  }
  // The rows carrying the user's bit.
  std::vector<int> Marked(int userNo) {
    std::vector<int> out;
    // The bits are read from the database and not through t, so neither t's filter nor its current
    // row affects the answer. The ascending order lets the tests compare with plain lists.
    Statement st = List().prepare(QStringLiteral("SELECT \"@I\" FROM \"Lista.DB\" WHERE (\"@P\" & ?) <> 0 ORDER BY 1"));
    st.bind(1, QVariant::fromValue<qint64>(HighlightBit(userNo)));
    while (st.step())
      out.push_back(st.column(0).toInt());
    return out;
  }
  QStringList Stored(const char *column) {
    QStringList out;
    Statement st = Db(QStringLiteral("BIN")).prepare(
        QStringLiteral("SELECT \"%1\" FROM \"DEFPODSW.DB\" ORDER BY \"@I\"").arg(QString::fromUtf8(column)));
    // The memo column comes back as bytes and the other columns as text. Rows come in the order of
    // "@I", so the last entry is the definition added last.
    while (st.step())
      out << (st.column(0).typeId() == QMetaType::QByteArray ? QString::fromLatin1(st.column(0).toByteArray())
                                                             : st.column(0).toString());
    return out;
  }
  ZTable &Defs() { return Dm().DefPodswT; }
  QString MemoOf(const QString &name) {
    // Locating moves the definitions table to the row whose memo is read next. EXPECT is used
    // because GoogleTest's ASSERT cannot return from a function with a result.
    EXPECT_TRUE(LocateDefinition(Defs(), kWindow, name, false, Vars().UserNo));
    return QString::fromLatin1(Defs().fieldByName(QStringLiteral("@Memo")).asBytes());
  }
  ZTable t;
};

TEST(HighlightMemoTest, MemoListsTheRowsBetweenCommas) {
  // An empty set is written as one comma, so every number in a memo has a comma on both sides, the
  // first and the last included.
  EXPECT_EQ(HighlightMemo({}), QStringLiteral(","));
  EXPECT_EQ(HighlightMemo({12, 15, 40}), QStringLiteral(",12,15,40,"));
  const struct {
    const char *memo;
    QSet<qint64> ids;
  } cases[] = {
      {",12,15,40,", {12, 15, 40}},
      {",", {}},
      {"", {}},
      {"12,15,", {15}},       // "," + 12 + "," does not occur
      {",012,x,7", {}},       // neither 12 nor 7 between two commas
      {",,5,,-3,", {5, -3}},
  };
  // A number counts when its plain decimal text stands between two commas. In ",,5,,-3," the empty
  // parts are skipped and the negative number is accepted.
  for (const auto &c : cases)
    EXPECT_EQ(MemoIds(QString::fromLatin1(c.memo)), c.ids) << c.memo;
}

TEST_F(SavedHighlightsTest, SavedSetIsHighlightedAgainExactly) {
  Mark(1, {12, 15, 40});
  ASSERT_TRUE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Zaległe")));
  EXPECT_EQ(Stored("Nazwa"), QStringList{QStringLiteral("Zaległe (ADMIN)")});
  EXPECT_EQ(Stored("FormName"), QStringList{kWindow});
  EXPECT_EQ(Stored("UserId"), QStringList{QStringLiteral("1")});
  EXPECT_EQ(Stored("@Memo"), QStringList{QStringLiteral(",12,15,40,")});

  // Going from {1, 2, 15} to {12, 15, 40} clears rows 1 and 2 and sets 12 and 40. Row 15 is
  // already right and is not counted, which gives the 4 changes expected below.
  Mark(1, {1, 2, 15});
  t.first();
  EXPECT_EQ(ApplyHighlightMemo(t, MemoOf(QStringLiteral("Zaległe (ADMIN)")), QStringLiteral("Zaległe")), 4);
  EXPECT_EQ(Marked(1), (std::vector<int>{12, 15, 40}));
  EXPECT_EQ(t.CurrentId(), 1) << "the table stays on its row";
}

TEST_F(SavedHighlightsTest, EmptySetUnhighlightsOnlyTheRowsTheWindowOffers) {
  ASSERT_TRUE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Nic")));
  EXPECT_EQ(Stored("@Memo"), QStringList{QStringLiteral(",")});
  Mark(1, {3, 30, 45});
  // The filter offers rows 3 and 30, which lose their highlight, while row 45 lies outside it and
  // keeps its own.
  t.SetFilter(QStringLiteral("[@I] < 40"));
  ApplyHighlightMemo(t, QStringLiteral(","), QStringLiteral("Nic"));
  EXPECT_EQ(Marked(1), std::vector<int>{45});
}

TEST_F(SavedHighlightsTest, SetFollowsTheWindowsViewAndItsHighlightedOnlyView) {
  Mark(1, {5, 10, 20});
  t.SetFilter(QStringLiteral("[@I] > 6"));
  EXPECT_EQ(CollectHighlightMemo(t, {}), QStringLiteral(",10,20,"));
  // The flag is set before the filter call. "*" leaves the condition above in force: of the
  // highlighted rows 5, 10 and 20 the view now shows 10 and 20, hence the count of 2.
  t.HighlightedOnly = true;
  t.SetFilter(QStringLiteral("*"));
  ASSERT_EQ(t.recordCount(), 2);
  // Applied in the highlighted-only view: rows outside it are not offered, so they keep their state.
  ApplyHighlightMemo(t, QStringLiteral(",5,10,"), {});
  // Row 10 stays highlighted, 20 loses its bit, and 5 is still marked because it was outside the
  // view, not because the memo names it. The view is then left with row 10 alone.
  EXPECT_EQ(Marked(1), (std::vector<int>{5, 10}));
  EXPECT_EQ(t.recordCount(), 1);
  t.HighlightedOnly = false;
}

TEST_F(SavedHighlightsTest, AuthorsSuffixOnceAndOverwriteOnlyOnYes) {
  Mark(1, {1});
  ASSERT_TRUE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Raz (ADMIN)")));
  EXPECT_EQ(Stored("Nazwa"), QStringList{QStringLiteral("Raz (ADMIN)")});

  // The same name typed with or without the suffix is the same definition.
  Mark(1, {2});
  // Row 2 is marked instead of row 1 before the question, so an overwrite would show in the memo.
  // The answer has to be queued before the call that asks.
  user.Answer(IdNo, QStringLiteral("Definicja o podanej nazwie już istnieje. Nadpisać?"));
  EXPECT_FALSE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Raz")));
  EXPECT_EQ(Stored("@Memo"), QStringList{QStringLiteral(",1,")});
  user.Answer(IdYes, QStringLiteral("Nadpisać?"));
  EXPECT_TRUE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Raz (ADMIN)")));
  EXPECT_EQ(Stored("@Memo"), QStringList{QStringLiteral(",2,")});
  EXPECT_EQ(Stored("Nazwa").size(), 1);

  // Another window, or another user, has a definition of its own under the same name.
  EXPECT_TRUE(SaveHighlightDefinition(Defs(), t, QStringLiteral("InneF"), QStringLiteral("Raz")));
  // The name supplies the suffix and the number supplies the UserId and the bit, so both have to
  // change. User 2 has highlighted nothing, which is why the last memo is a single comma.
  Vars().UserName = QStringLiteral("JAN");
  SetCurrentUserNo(2);
  EXPECT_TRUE(SaveHighlightDefinition(Defs(), t, kWindow, QStringLiteral("Raz")));
  EXPECT_EQ(Stored("Nazwa"), (QStringList{"Raz (ADMIN)", "Raz (ADMIN)", "Raz (JAN)"}));
  EXPECT_EQ(Stored("@Memo").last(), QStringLiteral(","));
}

TEST_F(SavedHighlightsTest, TwoUsersApplyingTheirSetsKeepEachOthersBits) {
  Mark(1, {1, 2});
  Mark(2, {2, 3});
  ZTable other; // the second user's copy of the program, on its own connection
  other.FolderFixed = true;
  Database second(Path(QStringLiteral("BIN")));
  other.setDatabase(&second);
  other.setTableName(kList);
  other.open();
  SetCurrentUserNo(1);
  // User 1 goes from {1, 2} to {1, 2, 4} and user 2 from {2, 3} to {2}. Row 2 is in both sets and
  // must come out with both bits.
  ApplyHighlightMemo(t, QStringLiteral(",1,2,4,"), {});
  SetCurrentUserNo(2);
  ApplyHighlightMemo(other, QStringLiteral(",2,"), {});
  EXPECT_EQ(Marked(1), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(Marked(2), std::vector<int>{2});
  // Locals are destroyed in reverse order, so the connection goes before the table that uses it.
  // The table is closed first for that reason.
  other.close();
}

TEST_F(SavedHighlightsTest, ABreakKeepsTheRowsAlreadyChanged) {
  Add(950);
  std::vector<int> all;
  for (int i = 1; i <= 1000; ++i)
    all.push_back(i);
  {
    user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
    BreakingUi ui(700);
    // No row is highlighted beforehand, so each change adds one marked row and the returned count
    // must equal the number of marked rows, even when the run stops early.
    const int changed = ApplyHighlightMemo(t, HighlightMemo(std::vector<qint64>(all.begin(), all.end())), {});
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 1000);
    EXPECT_EQ(static_cast<int>(Marked(1).size()), changed);
  }
  // A save's Break cuts the list short; it is still a list.
  {
    user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
    BreakingUi ui(300);
    // The memo is parsed back into numbers, so a list cut off in the middle of its form would lose
    // entries or give none. The result must be shorter than the set of rows still marked from the
    // block above.
    const QSet<qint64> saved = MemoIds(CollectHighlightMemo(t, QStringLiteral("Wszystkie")));
    EXPECT_GT(saved.size(), 0);
    EXPECT_LT(saved.size(), static_cast<qsizetype>(Marked(1).size()));
  }
}

TEST_F(SavedHighlightsTest, DefinitionsOfAWindowByUser) {
  for (const auto &[window, userId, name] :
       std::vector<std::tuple<QString, int, QString>>{{kWindow, 1, "A (ADMIN)"},
                                                      {kWindow, 2, "B (JAN)"},
                                                      {QStringLiteral("InneF"), 1, "C (ADMIN)"},
                                                      {kWindow, 1, "D (ADMIN)"}}) {
    Defs().append();
    Defs().fieldByName(QStringLiteral("FormName")).setString(window);
    Defs().fieldByName(QStringLiteral("UserId")).setInteger(userId);
    Defs().fieldByName(QStringLiteral("Nazwa")).setString(name);
    // For "B (JAN)" the section after the bracket is "JAN)", and chopping one character leaves
    // "JAN".
    Vars().UserName = name.section(QLatin1Char('('), 1).chopped(1); // the author's program posts it
    Defs().post();
  }
  EXPECT_EQ(DefinitionNames(Defs(), kWindow, false, 1), (QStringList{"A (ADMIN)", "D (ADMIN)"}));
  EXPECT_EQ(DefinitionNames(Defs(), kWindow, true, 1), (QStringList{"A (ADMIN)", "B (JAN)", "D (ADMIN)"}));
  EXPECT_TRUE(DefinitionNames(Defs(), QStringLiteral("PustyF"), true, 1).isEmpty());
  EXPECT_FALSE(LocateDefinition(Defs(), kWindow, QStringLiteral("B (JAN)"), false, 1));
  // The flag that widens the list to all users' definitions widens the search too. A hit moves the
  // table to the row, so the next line can read its author.
  ASSERT_TRUE(LocateDefinition(Defs(), kWindow, QStringLiteral("B (JAN)"), true, 1));
  EXPECT_EQ(Defs().fieldByName(QStringLiteral("UserId")).asInteger(), 2);
  EXPECT_FALSE(LocateDefinition(Defs(), kWindow, QStringLiteral("b (jan)"), true, 1)) << "exact";

  // User 2 may delete his own definition and user 3 may not. User 1 may without the admin flag,
  // and with the flag user 3 may as well.
  const struct {
    int author, user;
    bool admin, may;
  } rights[] = {{2, 2, false, true}, {2, 3, false, false}, {2, 1, false, true}, {2, 3, true, true}};
  for (const auto &r : rights)
    EXPECT_EQ(MayDeleteDefinition(r.author, r.user, r.admin), r.may) << r.author << " " << r.user;
}

} // namespace
} // namespace dz::test
