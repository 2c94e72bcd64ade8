// The table class: the messages its owning window receives, vetoes, confirmations, rights, the
// detach stack, silence, placement and opening with retries, and mass deletes.
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "ztable_fixture.h"

#include "support/statement_log.h"

#include "platform/db_errors.h"

namespace dz::test {
namespace {

using Msgs = std::vector<int>;

// One owner and one table go through a row's whole life. Take hands over only the messages sent
// since the previous Take, so each comparison covers just the calls above it, and the order inside
// each list matters as much as its contents.
TEST_F(ZTableTest, MessageSequencesOfTheDatasetEvents) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}});
  RecordingOwner owner;
  ZTable t;
  t.setTableName(QStringLiteral("Kontrah.DB"));
  t.OwnerWindow = &owner;

  EXPECT_TRUE(t.EnsureOpen());
  EXPECT_EQ(owner.Take(), (Msgs{UM_AFTEROPEN, UM_AFTERSCROLL}));

  // A move sends a before and after pair, while the opening above sent UM_AFTERSCROLL without
  // UM_BEFORESCROLL.
  t.next();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFORESCROLL, UM_AFTERSCROLL}));

  // UM_BEFOREINSERT comes ahead of UM_BEFORESCROLL, so the owner can refuse the insert before the
  // cursor leaves its row.
  t.insert();
  EXPECT_EQ(owner.Take(),
            (Msgs{UM_BEFOREINSERT, UM_BEFORESCROLL, UM_NEWRECORD, UM_AFTERINSERT, UM_AFTERSCROLL}));
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Gamma"));
  t.post();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFOREPOST, UM_AFTERPOST}));

  t.edit();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFOREEDIT, UM_AFTEREDIT}));
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Delta"));
  t.post();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFOREPOST, UM_AFTERPOST}));

  t.edit();
  // Drops the messages of the edit so that the next check sees the cancel alone. Cancelling an
  // edit stays on the same row and sends no scroll pair.
  owner.Take();
  t.cancel();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFORECANCEL, UM_AFTERCANCEL}));

  // Cancelling an insert goes back to the row that was current before it.
  t.first();
  const int firstId = t.CurrentId();
  owner.Take();
  t.insert();
  owner.Take();
  t.cancel();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFORECANCEL, UM_AFTERCANCEL, UM_BEFORESCROLL, UM_AFTERSCROLL}));
  EXPECT_EQ(t.CurrentId(), firstId);

  // The delete moves the cursor to another row, and its scroll pair is interleaved:
  // UM_BEFORESCROLL is sent before UM_AFTERDELETE and UM_AFTERSCROLL after it.
  t.remove();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFOREDELETE, UM_BEFORESCROLL, UM_AFTERDELETE, UM_AFTERSCROLL}));

  t.close();
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFORECLOSE, UM_AFTERCLOSE}));
  // Alfa was deleted, and the inserted Gamma was renamed by the later edit, so Beta and Delta
  // remain.
  EXPECT_EQ(Names("DANE.1"), (QStringList{QStringLiteral("Beta"), QStringLiteral("Delta")}));
}

// The table as it stands on disk and under the cursor.
struct Snapshot {
  QStringList names;
  int currentId;
  DatasetState state;
  // The defaulted comparison covers the three fields together, so a stray write, a moved cursor or
  // a changed state is enough to make two snapshots differ.
  bool operator==(const Snapshot &) const = default;
};

// Runs one action per case with the owner refusing a single message, then compares the table with
// a snapshot taken just before. The refusal reaches the caller as Abort.
TEST_F(ZTableTest, AVetoAtEachBeforeMessageLeavesTheTableUnchanged) {
  struct Case {
    const char *what;
    int veto;
    // Left empty when the action starts from browsing. The post and cancel cases need it to open
    // an edit or insert with unsaved text first.
    std::function<void(ZTable &)> prepare;
    std::function<void(ZTable &)> act;
  } cases[] = {
      {"insert", UM_BEFOREINSERT, {}, [](ZTable &t) { t.insert(); }},
      {"edit", UM_BEFOREEDIT, {}, [](ZTable &t) { t.edit(); }},
      {"post of an edit", UM_BEFOREPOST,
       [](ZTable &t) {
         t.edit();
         t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmiana"));
       },
       [](ZTable &t) { t.post(); }},
      {"post of an insert", UM_BEFOREPOST,
       [](ZTable &t) {
         t.insert();
         t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Nowy"));
       },
       [](ZTable &t) { t.post(); }},
      {"cancel", UM_BEFORECANCEL,
       [](ZTable &t) {
         t.edit();
         t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmiana"));
       },
       [](ZTable &t) { t.cancel(); }},
      {"delete", UM_BEFOREDELETE, {}, [](ZTable &t) { t.remove(); }},
      {"scroll", UM_BEFORESCROLL, {}, [](ZTable &t) { t.next(); }},
      {"last", UM_BEFORESCROLL, {}, [](ZTable &t) { t.last(); }},
  };
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}, {QStringLiteral("Gamma"), 1}});
  // The cases share the same three rows without adding them again, which works only because no
  // vetoed action may change what is stored.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RecordingOwner owner;
    ZTable t;
    Prepare(t, &owner);
    if (c.prepare)
      c.prepare(t);
    // Name reads the row under the cursor, so after an edit it gives the unsaved "Zmiana" while
    // Names still lists the stored rows. Both are compared, since a veto must not lose typed text
    // either.
    const QString shown = Name(t);
    const Snapshot before{Names("DANE.1"), t.CurrentId(), t.state()};
    owner.vetoAt = c.veto;
    EXPECT_THROW(c.act(t), Abort);
    EXPECT_EQ((Snapshot{Names("DANE.1"), t.CurrentId(), t.state()}), before);
    EXPECT_EQ(Name(t), shown);
    // The refused message must be the last one sent: nothing of the action may go on after the
    // veto.
    EXPECT_EQ(owner.messages.back(), c.veto);
    // The veto has to be lifted first, or in the "cancel" case the cleanup below would itself be
    // refused and its Abort would end the test.
    owner.vetoAt = 0;
    t.cancel();
  }
}

TEST_F(ZTableTest, SilentTableSendsNothingAndLeavingSilenceFiresOneAfterScroll) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}});
  // The result must be the same with AfterScrollWithRefresh on or off.
  for (bool withRefresh : {false, true}) {
    SCOPED_TRACE(withRefresh);
    RecordingOwner owner;
    ZTable t;
    Prepare(t, &owner);
    t.AfterScrollWithRefresh = withRefresh;
    // The general switch also turns on the finer SilentEdit and SilentPost flags and stops the
    // calculated fields.
    t.SetSilent(true);
    EXPECT_TRUE(t.SilentEdit());
    EXPECT_TRUE(t.SilentPost());
    EXPECT_FALSE(t.CalcFieldsOn());
    // Silence holds back messages, not work: the edit, the move and the insert of "Cicho" really
    // happen.
    t.edit();
    t.post();
    t.next();
    t.insert();
    t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Cicho"));
    t.post();
    EXPECT_TRUE(owner.messages.empty());
    // However much happened meanwhile, the owner gets a single UM_AFTERSCROLL, enough to catch up
    // with the row that is now current.
    t.SetSilent(false);
    EXPECT_EQ(owner.Take(), (Msgs{UM_AFTERSCROLL}));
    EXPECT_TRUE(t.CalcFieldsOn());
    // Removes the "Cicho" row, so the second pass starts from Alfa and Beta again.
    t.last();
    t.remove();
    owner.Take();
  }
}

TEST_F(ZTableTest, GuardsPutSilenceAndAttachmentBackOnAnException) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
  RecordingOwner owner;
  ZTable t;
  Prepare(t, &owner);
  // Set before the guards are made, so that SilentPost is on while Silent is off. A guard that
  // merely called SetSilent(false) at the end would lose this.
  t.SetSilentPost(true);
  try {
    ZTable::DisableGuard detached(t, 1);
    ZTable::SilentGuard quiet(t);
    ZTable::IndexGuard index(t, QStringLiteral("wg Nazwy"));
    EXPECT_EQ(t.OwnerWindow, nullptr);
    // Leaving the block destroys the guards in reverse order: index first, then silence, then the
    // attachment.
    throw Error(QStringLiteral("przerwa"));
  } catch (const Error &) {
  }
  EXPECT_EQ(t.OwnerWindow, &owner);
  EXPECT_EQ(t.DisableDepth(), 0);
  EXPECT_FALSE(t.Silent());
  EXPECT_TRUE(t.SilentPost()); // the finer flag comes back as it was, not as SetSilent leaves it
  EXPECT_EQ(t.indexName(), QString());
  // Silence ends while the window is still detached, so it adds no message of its own. The one
  // UM_AFTERSCROLL comes with the reattachment, after UM_ENABLELIST.
  EXPECT_EQ(owner.Take(), (Msgs{UM_DISABLELIST, UM_ENABLELIST, UM_AFTERSCROLL}));
}

TEST_F(ZTableTest, DetachStackOfTwentyLevels) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}, {QStringLiteral("Gamma"), 1}});
  RecordingOwner owner;
  ZTable t;
  Prepare(t, &owner);
  // Moves to Beta, a row that neither first() nor last() reaches, so the position check at the end
  // cannot pass by chance.
  t.next();
  const int id = t.CurrentId();
  owner.Take();

  t.DisableLFormKeepPos();
  EXPECT_EQ(owner.Take(), (Msgs{UM_DISABLELIST}));
  t.last();
  t.first();
  EXPECT_TRUE(owner.messages.empty()); // detached: the window does not follow the table
  // Counts from 1 because DisableLFormKeepPos already took a level: 1 + 19 = 20, the limit.
  for (int i = 1; i < ZTable::kMaxDisableDepth; ++i)
    t.DisableLFormOnly();
  EXPECT_EQ(t.DisableDepth(), 20);
  try {
    // The level beyond the limit is refused with an error and not counted, so the depth stays at
    // 20 and the Enable calls below still balance.
    t.DisableLFormOnly();
    ADD_FAILURE() << "21st level accepted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("KontrT(Kontrah.DB): Przekroczony zakres DisableLForm"));
  }
  EXPECT_EQ(t.DisableDepth(), 20);
  // Nineteen calls take the depth from 20 to 1. The last level is left for EnableLFormKeepPos, the
  // partner of the call that opened the stack.
  for (int i = 1; i < ZTable::kMaxDisableDepth; ++i)
    t.EnableLFormOnly();
  EXPECT_TRUE(owner.messages.empty()); // the inner levels saved no window
  // Closing the outermost level gives the window back and returns the cursor to Beta, although
  // first() had left it on Alfa.
  t.EnableLFormKeepPos();
  EXPECT_EQ(owner.Take(), (Msgs{UM_ENABLELIST, UM_AFTERSCROLL}));
  EXPECT_EQ(t.CurrentId(), id);
  EXPECT_EQ(t.OwnerWindow, &owner);
  t.EnableLFormOnly(); // without a matching DisableLForm: nothing
  EXPECT_TRUE(owner.messages.empty());
  EXPECT_EQ(t.DisableDepth(), 0);
}

TEST_F(ZTableTest, FilteredDetachAndTheFilterStack) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 2}, {QStringLiteral("Gamma"), 1}});
  ZTable t;
  Prepare(t);
  // Detaching this way also puts a filter on the filter stack. Only Beta has 2 in "@F7", hence one
  // record and a depth of 1, and the matching Enable call takes the filter off again.
  t.DisableLFormFiltered(QStringLiteral("[@F7] = 2"));
  EXPECT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.FilterDepth(), 1);
  t.EnableLFormFiltered();
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_FALSE(t.filtered());

  // Fills the filter stack to its limit with the same condition, which Alfa and Gamma meet.
  for (int i = 0; i < ZTable::kMaxFilterDepth; ++i)
    t.SetFilter(QStringLiteral("[@F7] = 1"));
  try {
    t.SetFilter(QStringLiteral("*"));
    ADD_FAILURE() << "21st filter accepted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Przekroczony zakres SetFilter"));
  }
  // The refused "*" changed nothing: the earlier filters still hold and show two of the three
  // rows.
  EXPECT_EQ(t.recordCount(), 2);
  // Setting an empty base filter here clears the whole stack at once, with no need to undo the
  // levels one by one.
  t.SetBaseFilter(QString(), true);
  EXPECT_EQ(t.FilterDepth(), 0);
  EXPECT_EQ(t.recordCount(), 3);
}

// Follows the three confirmation flags through the possible answers. What matters after each
// answer is the state the table is left in, because a refusal throws Abort whether the changes
// were kept or dropped.
TEST_F(ZTableTest, ConfirmationsAnsweredByTheUser) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
  ScriptedUser user;
  RecordingOwner owner;
  ZTable t;
  Prepare(t, &owner);
  auto setName = [&](const char *n) {
    t.fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(n));
  };

  t.BeforeEditConfirmation = true;
  // Refusing the question stops the edit before it starts, so the table stays in Browse.
  user.Answer(IdNo, QStringLiteral("Rozpoczynasz poprawę pozycji w oknie KONTRAHENCI. Na pewno?"));
  EXPECT_THROW(t.edit(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  user.Answer(IdYes, QStringLiteral("Rozpoczynasz poprawę"));
  t.edit();
  // Switched off so that the later edits in this test ask nothing of their own.
  t.BeforeEditConfirmation = false;

  t.BeforePostConfirmation = true;
  t.BeforeCancelConfirmation = true;
  setName("Zmiana");
  // Cancel means "go on editing": the post is given up, but the edit stays open with "Zmiana"
  // still in the field.
  user.Answer(IdCancel, QStringLiteral("Wprowadzić zmiany w oknie KONTRAHENCI?"));
  EXPECT_THROW(t.post(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Edit);
  EXPECT_EQ(Name(t), QStringLiteral("Zmiana"));

  // No drops the changes without asking "Zrezygnować ze zmian".
  user.Answer(IdNo, QStringLiteral("Wprowadzić zmiany w oknie KONTRAHENCI?"));
  owner.Take();
  // No also ends in Abort, yet this time the edit is gone and the row shows "Alfa" again. A caller
  // that catches Abort has to look at the state to tell the two answers apart.
  EXPECT_THROW(t.post(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Name(t), QStringLiteral("Alfa"));
  // Skipping the second question applies to that one cancel only; the flag must be on afterwards,
  // as the next cancel relies on it.
  EXPECT_TRUE(t.BeforeCancelConfirmation);
  // No UM_BEFOREPOST appears, so the question is asked before the owner hears of a post.
  EXPECT_EQ(owner.Take(), (Msgs{UM_BEFORECANCEL, UM_AFTERCANCEL}));

  t.edit();
  setName("Zmiana");
  // Here No refers to giving up the changes, so the edit continues and can still be posted below.
  user.Answer(IdNo, QStringLiteral("Zrezygnować ze zmian w oknie KONTRAHENCI?"));
  EXPECT_THROW(t.cancel(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Edit);
  user.Answer(IdYes, QStringLiteral("Wprowadzić zmiany w oknie KONTRAHENCI?"));
  t.post();
  EXPECT_EQ(Names("DANE.1"), QStringList{QStringLiteral("Zmiana")});

  t.insert();
  setName("Nowy");
  // An insert has its own wording for both questions. IdCancel refuses the cancel just as IdNo did
  // for the edit.
  user.Answer(IdCancel, QStringLiteral("Zrezygnować z nowej pozycji w oknie KONTRAHENCI?"));
  EXPECT_THROW(t.cancel(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Insert);
  user.Answer(IdYes, QStringLiteral("Zatwierdzić nową pozycję w oknie KONTRAHENCI?"));
  t.post();

  // Without a display name the window part is left out.
  t.SetOutTableName(QString());
  t.edit();
  user.Answer(IdYes, QStringLiteral("Wprowadzić zmiany?"));
  t.post();
  // Compares the complete question, which shows that nothing about a window follows it.
  EXPECT_EQ(user.texts().back(), QStringLiteral("Wprowadzić zmiany?"));
}

// The only row was made by user 2, so it counts as someone else's. Each case takes away one right,
// shows that the action still works while rights are inactive, then expects the refusal.
TEST_F(ZTableTest, RightsRefusalTexts) {
  AddRows("DANE.1", {{QStringLiteral("Cudzy"), 2}});
  struct Case {
    const char *what;
    // Pointer to the ZTable flag to switch off, so that one loop body serves the different rights.
    bool ZTable::*right;
    std::function<void(ZTable &)> act;
    QString text;
    bool box; // shown in an error box, then the silent abort
  } cases[] = {
      {"insert", &ZTable::CanInsert, [](ZTable &t) { t.insert(); },
       QStringLiteral("Nie masz praw do tworzenia nowych pozycji (KONTRAHENCI)"), false},
      {"edit", &ZTable::CanEdit, [](ZTable &t) { t.edit(); },
       QStringLiteral("Nie masz praw do poprawiania (KONTRAHENCI)"), false},
      {"delete", &ZTable::CanDelete, [](ZTable &t) { t.remove(); },
       QStringLiteral("Nie masz praw do usuwania (KONTRAHENCI)"), false},
      {"edit others", &ZTable::CanEditOthers, [](ZTable &t) { t.edit(); },
       QStringLiteral(
           "Nie masz praw do poprawiania pozycji utworzonej przez innego użytkownika (KONTRAHENCI)"),
       true},
      {"delete others", &ZTable::CanDeleteOthers, [](ZTable &t) { t.remove(); },
       QStringLiteral("Nie masz praw do usuwania pozycji utworzonej przez innego użytkownika (KONTRAHENCI)"),
       false},
      {"delete all", &ZTable::CanDelete, [](ZTable &t) { t.DeleteAllRecords(); },
       QStringLiteral("Nie masz praw do usuwania (KONTRAHENCI)"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedUser user;
    ZTable t;
    Prepare(t);
    t.*c.right = false;
    // Off while the window is not the active one.
    t.RightsActive = false;
    // With RightsActive off the action goes through although the right is missing. This run really
    // changes the table and has to be undone below.
    c.act(t);
    // Ends the insert or edit that the action opened.
    t.cancel();
    // The delete cases have emptied the table, so the row is added again and the open table
    // refreshed to see it. Without it the second run would have no row to be refused on.
    if (t.isEmpty()) {
      AddRows("DANE.1", {{QStringLiteral("Cudzy"), 2}});
      t.refresh();
    }
    t.RightsActive = true;
    if (c.box) {
      EXPECT_THROW(c.act(t), Abort);
      // Must stop the test when it fails, because the next lines read element 0.
      ASSERT_EQ(user.shown().size(), 1u);
      EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Error);
      EXPECT_EQ(user.shown()[0].request.caption, QStringLiteral("Błąd"));
      EXPECT_EQ(user.shown()[0].request.text, c.text);
    } else {
      try {
        c.act(t);
        ADD_FAILURE() << "not refused";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), c.text);
      }
      // In these cases the text travels in the exception and the table shows no box of its own.
      EXPECT_TRUE(user.shown().empty());
    }
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(Names("DANE.1"), QStringList{QStringLiteral("Cudzy")});
  }
}

TEST_F(ZTableTest, RightsOnOthersRowsSpareOwnAndUnsignedRows) {
  // An author number of 0 means the row is unsigned, and such a row is not treated as another
  // user's.
  AddRows("DANE.1", {{QStringLiteral("Mój"), 1}, {QStringLiteral("Bez autora"), 0}});
  ZTable t;
  Prepare(t);
  t.CanEditOthers = t.CanDeleteOthers = false;
  t.RightsActive = true;
  for (int i = 0; i < 2; ++i) {
    t.edit();
    t.fieldByName(QStringLiteral("Miejscowość")).setString(QStringLiteral("Wola"));
    t.post();
    t.next();
  }
  t.first();
  // After a delete the cursor stands on the remaining row, so two calls without a move remove
  // both.
  t.remove();
  t.remove();
  EXPECT_TRUE(t.isEmpty());
}

TEST_F(ZTableTest, RightsHoldKeepsRightsWhileTheWindowLosesTheFocus) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
  ZTable t;
  Prepare(t);
  t.CanDelete = false;
  t.RightsActive = true;
  {
    // Taken while rights apply, the hold keeps them in force even though RightsActive goes off
    // inside the block.
    ZTable::RightsHold hold(t);
    t.RightsActive = false; // a progress window took the focus
    EXPECT_THROW(t.remove(), Error);
  }
  // Once the hold is gone, the flag that was switched off meanwhile counts again.
  EXPECT_FALSE(t.RightsApply());
  {
    ZTable::RightsHold hold(t); // made while rights did not apply: holds nothing
    EXPECT_FALSE(t.RightsApply());
  }
}

TEST_F(ZTableTest, StampsAndCalculatedColumns) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}});
  // Differs from the author number 1 of the stored rows, so a new stamp can be told from an old
  // one.
  SetCurrentUserNo(3);
  ZTable t;
  Prepare(t);
  EXPECT_TRUE(t.LpAdded());
  EXPECT_TRUE(t.DopiskiAdded());
  EXPECT_TRUE(t.HasI() && t.IIsInteger() && t.HasF7() && t.HasF6DataCzas());
  EXPECT_FALSE(t.HasJ() || t.HasP() || t.HasUC());
  EXPECT_EQ(t.IdIndexName(), QString()); // the primary index is the one on "@I"
  QList<int> lp;
  for (t.first(); !t.eof(); t.next())
    lp << t.fieldByName(QStringLiteral("Lp")).asInteger();
  EXPECT_EQ(lp, (QList<int>{1, 2}));
  EXPECT_TRUE(t.fieldByName(QStringLiteral("Dopiski")).isNull());

  // One second of slack allows for a stamp kept without milliseconds: at 12:00:05.700 it could
  // read 12:00:05.000, which is still later than 12:00:04.700.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  t.insert();
  // The author stamp is there as soon as the insert starts, before the post.
  EXPECT_EQ(t.fieldByName(QStringLiteral("@F7")).asInteger(), 3);
  EXPECT_GE(t.fieldByName(QStringLiteral("@F7DataCzas")).asDateTime(), before);
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Gamma"));
  t.post();
  // Posting a new row leaves "@F6" empty; that stamp belongs to edits.
  EXPECT_TRUE(t.fieldByName(QStringLiteral("@F6")).isNull());
  t.first();
  t.edit();
  // Nothing was changed in the row, yet the post stamps "@F6" with user 3, while the author in
  // "@F7" stays 1.
  t.post();
  EXPECT_EQ(t.fieldByName(QStringLiteral("@F6")).asInteger(), 3);
  EXPECT_GE(t.fieldByName(QStringLiteral("@F6DataCzas")).asDateTime(), before);
  EXPECT_EQ(t.fieldByName(QStringLiteral("@F7")).asInteger(), 1);

  // Reopened, the table does not add its columns twice.
  t.close();
  t.EnsureOpen();
  // The nine include the added "Lp" and "Dopiski"; adding them again would give eleven.
  EXPECT_EQ(t.fieldCount(), 9);
}

// "Lp" costs a count of the rows before the current one: made only when something reads it, never
// for a jump to the end or a post that nobody reads it after.
TEST_F(ZTableTest, TheRowNumberIsCountedOnlyWhenRead) {
  std::vector<std::pair<QString, int>> rows;
  for (int i = 1; i <= 150; ++i)
    rows.emplace_back(QStringLiteral("Firma %1").arg(i, 3, 10, QLatin1Char('0')), 1);
  AddRows("DANE.1", rows);
  ZTable t;
  Prepare(t);
  // The reference is kept through the moves below, and its value follows whichever row is current
  // when it is read.
  Field &lp = t.fieldByName(QStringLiteral("Lp"));
  // Started after Prepare, so statements made while opening are not counted.
  StatementLog log(t.database()->handle());
  t.last();
  t.insert();
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Firma 151"));
  t.post();
  // last() stands on row 150, the insert adds row 151, and this steps back to 150, the number
  // expected below.
  t.prior();
  EXPECT_EQ(log.Count(QStringLiteral("COUNT(")), 0) << log.Take().join(QLatin1Char('\n')).toStdString();
  // Read, it is the row's number as before, for the row that is current when read.
  EXPECT_EQ(lp.asInteger(), 150);
  EXPECT_EQ(lp.asInteger(), 150);
  t.next();
  EXPECT_EQ(lp.asInteger(), 151);
  t.first();
  EXPECT_EQ(lp.asInteger(), 1);
  // Silent, the row's calculated fields are not computed: no number.
  {
    ZTable::SilentGuard silent(t);
    t.last();
    EXPECT_TRUE(lp.isNull());
  }
}

TEST_F(ZTableTest, PlainTableWithoutSystemColumns) {
  {
    // The inner block closes this connection before the table under test opens the same folder.
    Database db(Folder("DANE.1"), false);
    TableDef d;
    d.name = QStringLiteral("Proste.DB");
    d.fields = {{QStringLiteral("Lp"), FieldType::Long, 0, false},
                {QStringLiteral("Tekst"), FieldType::Alpha, 10, false}};
    db.createTable(d);
  }
  ZTable t;
  t.setTableName(QStringLiteral("Proste.DB"));
  // The rights on others' rows are off, but the table has no author column to judge by, so the
  // edit and the delete below must succeed.
  t.CanEditOthers = t.CanDeleteOthers = false;
  t.RightsActive = true;
  EXPECT_TRUE(t.EnsureOpen());
  // No display name was set here, so the table name in capitals stands in for it.
  EXPECT_EQ(t.OutTableName(), QStringLiteral("PROSTE.DB"));
  EXPECT_FALSE(t.LpAdded()); // the table has its own "Lp"
  EXPECT_TRUE(t.DopiskiAdded());
  EXPECT_EQ(t.IdIndexName(), QStringLiteral("???"));
  t.insert();
  t.fieldByName(QStringLiteral("Tekst")).setString(QStringLiteral("a"));
  t.post();
  t.edit();
  t.post();
  t.remove();
  EXPECT_TRUE(t.isEmpty());
  // The result is 0 rather than an error when there is no row and no "@I" column.
  EXPECT_EQ(t.CurrentId(), 0);
}

TEST_F(ZTableTest, PlacementFollowsTheFirmAndTheBinSetting) {
  AddRows("DANE.1", {{QStringLiteral("Pierwsza"), 1}});
  AddRows("DANE.2", {{QStringLiteral("Druga"), 1}});
  AddRows("BIN", {{QStringLiteral("Wspólna"), 1}});
  ZTable firm, common;
  Prepare(firm);
  // Set before opening, this sends the table to the BIN folder instead of the firm's.
  common.Bin = true;
  common.setTableName(QStringLiteral("Kontrah.DB"));
  EXPECT_TRUE(common.EnsureOpen());
  EXPECT_EQ(Name(common), QStringLiteral("Wspólna"));
  EXPECT_EQ(Name(firm), QStringLiteral("Pierwsza"));
  // EnsureOpen returns true only when it had to open something; here the table is already open in
  // the right folder.
  EXPECT_FALSE(firm.EnsureOpen());

  Vars().FirmDir = Folder("DANE.2");
  // The table is still open on DANE.1. EnsureOpen notices that the firm's folder has changed,
  // reopens it in DANE.2 and returns true.
  EXPECT_TRUE(firm.EnsureOpen());
  EXPECT_EQ(Name(firm), QStringLiteral("Druga"));
  EXPECT_EQ(firm.TableFolder(), Folder("DANE.2"));
  EXPECT_FALSE(firm.EnsureOpen());
  // A table in the common folder does not depend on FirmDir, so it stays as it was.
  EXPECT_FALSE(common.EnsureOpen());

  // A firm table closed before a firm change opens in the new folder.
  firm.close();
  Vars().FirmDir = Folder("DANE.1");
  // Plain open() works out the folder anew as well, not only EnsureOpen.
  firm.open();
  EXPECT_EQ(Name(firm), QStringLiteral("Pierwsza"));
}

TEST_F(ZTableTest, OpenFailuresAndRetries) {
  ZTable t;
  t.setTableName(QStringLiteral("Kontrah.DB"));
  const QString path =
      QDir::toNativeSeparators(Folder("DANE.1") + QStringLiteral("/") + Database::fileName()) +
      QStringLiteral(" (zbiór Kontrah.DB)");
  struct Case {
    const char *what;
    // How many attempts fail before one may succeed. With 3, calls 1 to 3 throw and call 4 opens;
    // 99 is beyond the ten attempts made, so the table never opens.
    int failures;
    QString message;
    int expectCalls;
    QString expectText; // empty: opens
  } cases[] = {
      {"busy then open", 3, QStringLiteral("Baza danych jest zajęta"), 4, {}},
      {"busy ten times", 99, QStringLiteral("Baza danych jest zajęta"), 10,
       QStringLiteral("Błąd otwarcia pliku: ") + path + QStringLiteral("\r\nBaza danych jest zajęta")},
      {"index out of date", 99, QStringLiteral("Index is out of date: Kontrah.PX"), 10,
       QStringLiteral("Błąd otwarcia pliku: ") + path +
           QStringLiteral("\r\nIndeks jest nieaktualny: Kontrah.PX")},
      {"other failure", 99, QStringLiteral("Coś innego"), 1,
       QStringLiteral("Błąd otwarcia pliku: ") + path + QStringLiteral("\r\nCoś innego")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    // Only the "Baza" message is thrown with the busy kind. "Index is out of date" has the same
    // General kind as "Coś innego" but is still tried ten times, so its text decides.
    const bool busy = c.message.startsWith(QStringLiteral("Baza"));
    // The handler runs once per attempt, which makes it both the counter and the source of the
    // failures.
    t.beforeOpen = [&](Dataset &) {
      if (++calls <= c.failures) {
        if (busy)
          throw DbError(DbErrorKind::DatabaseBusy, c.message);
        throw DbError(DbErrorKind::General, c.message);
      }
    };
    if (c.expectText.isEmpty()) {
      EXPECT_TRUE(t.EnsureOpen());
      t.close();
    } else {
      try {
        t.EnsureOpen();
        ADD_FAILURE() << "opened";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), c.expectText);
      }
      EXPECT_FALSE(t.isOpen());
    }
    EXPECT_EQ(calls, c.expectCalls);
  }
  // The handler refers to variables of the loop body that no longer exist, so it must be removed
  // before the table could call it again.
  t.beforeOpen = {};

  ZTable missing;
  missing.setTableName(QStringLiteral("Brak.DB"));
  try {
    missing.EnsureOpen();
    ADD_FAILURE() << "opened";
  } catch (const Error &e) {
    // The file named is the folder's database file, which exists; the table is named beside it.
    const QString file =
        QDir::toNativeSeparators(Folder("DANE.1") + QStringLiteral("/") + Database::fileName());
    EXPECT_TRUE(QFileInfo::exists(file));
    // The brackets keep the name as it was set, while the error below them gives it in capitals.
    EXPECT_EQ(e.text(), QStringLiteral("Błąd otwarcia pliku: ") + file +
                            QStringLiteral(" (zbiór Brak.DB)\r\nBrak zbioru: BRAK.DB"));
  }
}

TEST_F(ZTableTest, EditAndDeleteNeverFallOnANeighbourOfAVanishedRow) {
  AddRows("DANE.1", {{QStringLiteral("Beta"), 1}});
  for (auto act : {std::function<void(ZTable &)>([](ZTable &t) { t.edit(); }),
                   std::function<void(ZTable &)>([](ZTable &t) { t.remove(); })}) {
    // Added anew for each action, since the previous pass deleted it. Beta stays throughout as the
    // neighbour that must not be touched.
    AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
    ZTable t;
    Prepare(t);
    // Alfa was added after Beta, so only the order by name puts it first, with Beta as the next
    // row.
    t.setIndexName(QStringLiteral("wg Nazwy"));
    t.first();
    ASSERT_EQ(Name(t), QStringLiteral("Alfa"));
    {
      // A second connection deletes the row while the table still shows it as current, as another
      // user would.
      Database other(Folder("DANE.1"), false);
      other.exec(QStringLiteral("DELETE FROM \"Kontrah.DB\" WHERE \"Nazwa\" = 'Alfa'"));
    }
    try {
      act(t);
      ADD_FAILURE() << "acted on another row";
    } catch (const DbError &e) {
      EXPECT_EQ(e.text(), QStringLiteral("Pozycja została usunięta przez innego użytkownika (KONTRAHENCI)"));
    }
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(Names("DANE.1"), QStringList{QStringLiteral("Beta")});
  }
}

TEST_F(ZTableTest, DeleteAllRecords) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 2}, {QStringLiteral("Gamma"), 1}});
  RecordingOwner owner;
  ZTable t;
  Prepare(t, &owner);
  owner.Take();
  t.DeleteAllRecords();
  EXPECT_TRUE(t.isEmpty());
  EXPECT_TRUE(t.BeforeDeleteConfirmation);
  EXPECT_FALSE(t.SilentScroll());
  // Three rows went with one detach and attach pair and no delete or scroll messages for single
  // rows. No UM_AFTERSCROLL follows, as no row is left to show.
  EXPECT_EQ(owner.Take(), (Msgs{UM_DISABLELIST, UM_ENABLELIST}));
  EXPECT_TRUE(Names("DANE.1").isEmpty());

  // A closed table is opened for it and closed again; a missing one is left alone.
  AddRows("DANE.1", {{QStringLiteral("Delta"), 1}});
  t.close();
  t.DeleteAllRecords();
  EXPECT_FALSE(t.isOpen());
  EXPECT_TRUE(Names("DANE.1").isEmpty());
  ZTable missing;
  missing.setTableName(QStringLiteral("Brak.DB"));
  // Must return without an exception, although EnsureOpen throws for the same missing table.
  missing.DeleteAllRecords();
  EXPECT_FALSE(missing.isOpen());
}

} // namespace
} // namespace dz::test
