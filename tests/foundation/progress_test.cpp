// The progress protocol without a screen: thresholds, nesting, bar and times, the Break flag.
#include "foundation/progress.h"

#include "foundation/progvars.h"
#include "support/scripted_user.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Records what a window would show; a test may click Break from inside a step.
class RecordingView : public ProgressView {
public:
  explicit RecordingView(TProgress &p) : progress(p) {}
  void ShowRun(const QString &c, const QString &m, bool b) override {
    caption = c;
    message = m;
    breakEnabled = b;
    shown = true;
  }
  void SetMessage(const QString &m) override { message = m; }
  void SetBar(int p) override {
    bar = p;
    ++barUpdates;
  }
  void SetPercent(const QString &t) override { percent = t; }
  void SetRemaining(const QString &t) override { remaining = t; }
  void SetElapsed(const QString &t) override { elapsed = t; }
  void ProcessPendingEvents() override {
    // Events are counted only once a click has been armed, because the first condition fails while
    // clickBreakAtEvent is 0. The click happens inside the running step, so RequestBreak is
    // entered from within it.
    if (clickBreakAtEvent > 0 && ++events == clickBreakAtEvent)
      progress.RequestBreak();
  }
  void ProcessOwnEvent() override {}
  void HideWindow() override { shown = false; }

  TProgress &progress;
  QString caption, message, percent, remaining, elapsed;
  bool breakEnabled = false, shown = false;
  // The bar starts at -1 to tell a bar never set from one set to 0.
  int bar = -1, barUpdates = 0, events = 0, clickBreakAtEvent = 0;
};

class RecordingUi : public ProgressUi {
public:
  // The caller owns the view; the pointer kept here is for inspection and is valid only while that
  // run is open. Levels 1 and 2 are the ones the tests read.
  std::unique_ptr<ProgressView> CreateView(TProgress &p, int level) override {
    auto view = std::make_unique<RecordingView>(p);
    views[level] = view.get();
    return view;
  }
  // The cursor is modelled as a plain name, so the answer follows from the last set or restore
  // call.
  bool CursorIsDefault() override { return cursor == "default"; }
  void SetBusyCursor(Cursor c) override { cursor = c == Cursor::AppStart ? "appstart" : "hourglass"; }
  void RestoreDefaultCursor() override { cursor = "default"; }

  RecordingView *views[3] = {nullptr, nullptr, nullptr};
  std::string cursor = "default";
};

class ProgressTest : public ::testing::Test {
protected:
  // State left by an earlier test is cleared before the recording interface is installed.
  void SetUp() override {
    ResetProgramVars();
    ResetProgress();
    Vars().ProgressEnabled = true;
    previous_ = SetProgressUi(&ui);
    // Time stands still unless a test assigns to now, which makes the remaining time exact.
    SetProgressClock([this] { return now; });
  }
  // Open runs are dropped while the recording interface is still installed. The clock must be
  // cleared because its function holds a pointer to this fixture.
  void TearDown() override {
    ResetProgress();
    SetProgressUi(previous_);
    SetProgressClock({});
  }
  RecordingUi ui;
  int64_t now = 0;
  ProgressUi *previous_ = nullptr;
};

TEST_F(ProgressTest, ThresholdDecidesBetweenWindowAndHourglass) {
  struct Case {
    int64_t threshold, total;
    bool window;
    const char *cursor;
  } cases[] = {{100, 99, false, "hourglass"}, {100, 100, true, "appstart"}, {0, 0, true, "appstart"}};
  // A total equal to the threshold already opens the window; below it the run has just the
  // hourglass. With 100 as the threshold, 99 gives no window and 100 gives one.
  for (const Case &c : cases) {
    ProgressBegin(c.threshold, c.total, QStringLiteral("Wydruk"), false, QStringLiteral("Generowanie"));
    EXPECT_EQ(Progress() != nullptr, c.window) << c.total;
    EXPECT_EQ(ui.cursor, c.cursor);
    if (c.window) {
      // The dots are added to the message given at the start, while a message passed to a step is
      // shown as it is.
      EXPECT_EQ(ui.views[1]->message, QStringLiteral("Generowanie . . ."));
      EXPECT_EQ(ui.views[1]->caption, QStringLiteral("Wydruk"));
      EXPECT_EQ(ui.views[1]->bar, 0);
    }
    // In the hourglass case there is no progress object, and the step and the end must still work.
    ProgressStep();
    ProgressEnd();
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_EQ(ui.cursor, "default");
    EXPECT_EQ(Vars().ProgressDepth, 0);
  }
}

TEST_F(ProgressTest, BeforeTheMainWindowOnlyCounts) {
  Vars().ProgressEnabled = false;
  ProgressBegin(1, 10, QStringLiteral("x"), false, QStringLiteral("y"));
  // Depth is counted even with progress disabled, so each begin stays matched with its end.
  EXPECT_EQ(Vars().ProgressDepth, 1);
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_EQ(ui.cursor, "default");
  ProgressEnd();
  EXPECT_EQ(Vars().ProgressDepth, 0);
  ProgressEnd(); // an unmatched end does not go below zero
  EXPECT_EQ(Vars().ProgressDepth, 0);
}

TEST_F(ProgressTest, StepsMoveBarPercentAndRemainingTime) {
  ProgressBegin(1, 200, QStringLiteral("Konwersja"), false, QStringLiteral("Banki"));
  // The reference is valid until ProgressEnd closes the run.
  RecordingView &view = *ui.views[1];
  now = 1000;
  ProgressStep();
  ProgressStep();
  EXPECT_EQ(view.bar, 1);
  EXPECT_EQ(view.percent, QStringLiteral("1%"));
  EXPECT_FALSE(Progress()->RemainingShown()); // two of 200 items: too early to guess
  ProgressStep(QStringLiteral("Bank 3"));
  EXPECT_EQ(view.bar, 2); // 1.5 rounds to the even neighbour
  // The third step brings the run to 1,5%, and from there an estimate is shown.
  EXPECT_TRUE(Progress()->RemainingShown());
  EXPECT_EQ(view.remaining, QStringLiteral("0:49")); // 98 x 1000 ms / 2
  EXPECT_EQ(view.message, QStringLiteral("Bank 3"));
  // 197 more steps after the first three reach the total of 200.
  for (int i = 3; i < 200; ++i)
    ProgressStep();
  EXPECT_EQ(view.bar, 100);
  EXPECT_EQ(view.percent, QStringLiteral("100%"));
  // 0 to 100 are 101 positions, so 200 steps may not cause 200 repaints.
  EXPECT_LE(view.barUpdates, 101); // repainted only when the rounded position moves
  ProgressEnd();
}

TEST_F(ProgressTest, SetPositionCountsBytes) {
  ProgressBegin(1, 1000000, QStringLiteral("Kopiowanie"), false, QStringLiteral("Kopiowanie"));
  // Sets an absolute amount, unlike a step, which adds one: 250000 of 1000000 is 25%.
  Progress()->SetPosition(250000);
  EXPECT_EQ(ui.views[1]->bar, 25);
  EXPECT_EQ(ui.views[1]->percent, QStringLiteral("25%"));
  ProgressEnd();
}

TEST_F(ProgressTest, NestedRunsUseTheSecondWindowAndNoThird) {
  ProgressBegin(1, 10, QStringLiteral("Zewnętrzny"), false, QStringLiteral("a"));
  ProgressBegin(5, 10, QStringLiteral("Wewnętrzny"), false, QStringLiteral("b"));
  ASSERT_NE(Progress2(), nullptr);
  EXPECT_EQ(ui.views[2]->caption, QStringLiteral("Wewnętrzny"));
  // A step goes to the innermost run, so the outer bar stays at 0.
  ProgressStep();
  EXPECT_EQ(ui.views[2]->bar, 10);
  EXPECT_EQ(ui.views[1]->bar, 0);
  // A third level raises the depth but opens no window, and its steps must not move the bars of
  // the two runs around it.
  ProgressBegin(1, 10, QStringLiteral("Trzeci"), false, QStringLiteral("c"));
  EXPECT_EQ(Vars().ProgressDepth, 3);
  ProgressStep();
  EXPECT_EQ(ui.views[2]->bar, 10);
  EXPECT_EQ(ui.views[1]->bar, 0);
  ProgressEnd();
  // The first end closes the third level and this one the inner window, after which steps reach
  // the outer run again.
  ProgressEnd();
  EXPECT_EQ(Progress2(), nullptr);
  ASSERT_NE(Progress(), nullptr);
  ProgressStep();
  EXPECT_EQ(ui.views[1]->bar, 10);
  ProgressEnd();
  EXPECT_EQ(Vars().ProgressDepth, 0);
  EXPECT_EQ(ui.cursor, "default");
}

TEST_F(ProgressTest, BreakAskedAndAnswered) {
  ScriptedUser user;
  ProgressBegin(1, 100, QStringLiteral("Import"), false, QStringLiteral("Import"));
  user.Answer(IdNo, QStringLiteral("Przerwać operację?"));
  // Refusing the question leaves the run going, with its window still shown.
  EXPECT_FALSE(Progress()->RequestBreak());
  EXPECT_FALSE(Progress()->BreakRequested);
  EXPECT_FALSE(ProgressBreakRequested());
  EXPECT_TRUE(ui.views[1]->shown);

  // Arms a click for the third event from now. Each step handles events once, so the loop below
  // ends after three steps.
  ui.views[1]->clickBreakAtEvent = ui.views[1]->events + 3;
  user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
  int steps = 0;
  // The limit of 100 keeps the test from looping forever if the break is lost.
  while (!ProgressBreakRequested() && steps < 100) {
    ++steps;
    ProgressStep();
  }
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(Progress()->BreakRequested);
  // Agreeing hides the window at once, but the progress object stays until ProgressEnd, so the
  // flag can still be read.
  EXPECT_FALSE(ui.views[1]->shown);
  ProgressEnd();
  EXPECT_FALSE(ProgressBreakRequested());
}

TEST_F(ProgressTest, NoBreakRunCannotBeStopped) {
  ScriptedUser user; // any question would fail the test
  // The true argument forbids breaking: the button is disabled, and RequestBreak returns false
  // without asking.
  ProgressBegin(1, 10, QStringLiteral("Konwersja"), true, QStringLiteral("Konwersja"));
  EXPECT_FALSE(ui.views[1]->breakEnabled);
  EXPECT_FALSE(Progress()->RequestBreak());
  EXPECT_FALSE(ProgressBreakRequested());
  ProgressEnd();
}

TEST_F(ProgressTest, BreakInTheInnerWindowStopsTheOuterRun) {
  ScriptedUser user;
  ProgressBegin(1, 10, QStringLiteral("Zewnętrzny"), false, QStringLiteral("a"));
  ProgressBegin(1, 10, QStringLiteral("Wewnętrzny"), false, QStringLiteral("b"));
  user.Answer(IdYes, QStringLiteral("Przerwać"));
  EXPECT_TRUE(Progress2()->RequestBreak());
  // The flag is set on the outer run as well, and it must survive the end of the inner one.
  // Otherwise the outer loop would carry on after the user had stopped the work.
  EXPECT_TRUE(Progress()->BreakRequested);
  EXPECT_TRUE(ProgressBreakRequested());
  ProgressEnd();
  EXPECT_TRUE(ProgressBreakRequested());
  ProgressEnd();
}

TEST_F(ProgressTest, StartupStatusGoesToSplashOrToTheOpeningRun) {
  QStringList splash;
  bool splashVisible = true;
  // The hook returns whether it took the text. On false the status becomes the message of the open
  // run and counts as one step, hence 10 for one of ten.
  SetStartupStatusHook([&](const QString &t) {
    if (splashVisible)
      splash << t;
    return splashVisible;
  });
  ProgressBegin(1, 10, QStringLiteral("Otwieranie bazy danych"), true, QStringLiteral("Otwieranie"));
  ShowStartupStatus(QStringLiteral("Banki"));
  EXPECT_EQ(splash, QStringList{QStringLiteral("Banki")});
  EXPECT_EQ(ui.views[1]->bar, 0);
  splashVisible = false;
  ShowStartupStatus(QStringLiteral("Firmy"));
  EXPECT_EQ(ui.views[1]->message, QStringLiteral("Firmy"));
  EXPECT_EQ(ui.views[1]->bar, 10);
  ProgressEnd();
  // The hook refers to local variables of this test and is not cleared by TearDown, so it has to
  // be removed here.
  SetStartupStatusHook({});
}

} // namespace
} // namespace dz
