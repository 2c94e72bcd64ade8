// The progress protocol: nesting counters, the windows' logic and the break flag.
#include "foundation/progress.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"

#include <QDateTime>
#include <cmath>

namespace dz {

namespace {

// Not owned: the object must stay alive until another pointer, or null, is set. With null the
// levels still count and compute, but nothing is shown.
ProgressUi *g_ui = nullptr;
ProgressClock g_clock;
StartupStatusHook g_startupHook;

// What one nesting level holds between its begin and its end. The window exists only if the total
// reached the threshold; savedCursorDefault records that this level changed the cursor and so has
// to restore it.
struct LevelState {
  std::unique_ptr<TProgress> window;
  bool savedCursorDefault = false;
  QString caption;
};
LevelState g_level1;
LevelState g_level2;
int g_depth2 = 0;        // the second level's own counter
bool g_breakRun = false; // a break confirmed at either level of the current run

int64_t NowMs() {
  return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
}

// Bar positions round to the nearest integer, halves to the even one.
int RoundEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// A total below the threshold opens no window and shows only the hourglass. The cursor is touched
// only if it was the default one, so a busy cursor set by an outer level or by a caller stays in
// place.
void BeginLevel(LevelState &state, int level, int64_t threshold, int64_t total, const QString &caption,
                bool noBreak, const QString &message) {
  state.caption = caption;
  state.savedCursorDefault = g_ui ? g_ui->CursorIsDefault() : false;
  if (total >= threshold) {
    if (state.savedCursorDefault)
      g_ui->SetBusyCursor(ProgressUi::Cursor::AppStart);
    if (!state.window) {
      state.window = std::make_unique<TProgress>(level);
      if (g_ui)
        state.window->SetView(g_ui->CreateView(*state.window, level));
    }
    // Cleared before the start so that a break from an earlier run in a reused window doesn't stop
    // this one.
    state.window->BreakRequested = false;
    state.window->Start(total, caption, noBreak, message);
  } else if (state.savedCursorDefault) {
    g_ui->SetBusyCursor(ProgressUi::Cursor::Hourglass);
  }
}

// Finish hides the view before the window is destroyed. Clearing savedCursorDefault makes a second
// call harmless: it finds neither a window nor a cursor to restore.
void EndLevel(LevelState &state) {
  if (state.window) {
    state.window->Finish();
    state.window.reset();
  }
  if (state.savedCursorDefault && g_ui)
    g_ui->RestoreDefaultCursor();
  state.savedCursorDefault = false;
}

} // namespace

ProgressUi *SetProgressUi(ProgressUi *ui) {
  ProgressUi *previous = g_ui;
  g_ui = ui;
  return previous;
}

void SetProgressClock(ProgressClock clock) {
  g_clock = std::move(clock);
}

TProgress::TProgress(int level) : level_(level) {}
TProgress::~TProgress() = default;

void TProgress::SetView(std::unique_ptr<ProgressView> view) {
  view_ = std::move(view);
}

void TProgress::Start(int64_t total, const QString &caption, bool noBreak, const QString &message) {
  startMs_ = NowMs();
  message_ = message + QStringLiteral(" . . .");
  // Bar units per step. A total of 0 gives ratio 0, which avoids the division and keeps the bar at
  // its start.
  stepRatio_ = total == 0 ? 0.0 : double(kBarMax) / double(total);
  accumulated_ = 0;
  position_ = 0;
  caption_ = caption;
  breakEnabled_ = !noBreak;
  hidden_ = false;
  if (view_) {
    view_->ShowRun(caption_, message_, breakEnabled_);
    view_->SetBar(0);
  }
}

void TProgress::Step(const QString &message) {
  // Events are handled before the ratio check, so the window still reacts to the user when the
  // total is 0 and the bar can't move.
  if (view_)
    view_->ProcessPendingEvents();
  if (stepRatio_ == 0)
    return;
  if (!message.isEmpty() && message != message_) {
    message_ = message;
    if (view_)
      view_->SetMessage(message_);
  }
  MoveTo(accumulated_ + stepRatio_);
}

// Sets the absolute position n out of the total, replacing what earlier steps have accumulated;
// later steps go on from there.
void TProgress::SetPosition(int64_t n) {
  if (view_)
    view_->ProcessPendingEvents();
  MoveTo(stepRatio_ * double(n));
}

// The exact fraction is kept in accumulated_ and only the rounded values are compared. Many small
// steps therefore add up without rounding loss, and the view is redrawn only when the bar moves by
// a whole unit.
void TProgress::MoveTo(double accumulated) {
  const int old = RoundEven(accumulated_);
  accumulated_ = accumulated;
  const int now = RoundEven(accumulated_);
  if (now == old)
    return;
  position_ = now;
  if (view_)
    view_->SetBar(position_);
  ShowTimes();
  if (view_)
    view_->ProcessOwnEvent();
}

// Gives "h:mm:ss" from one hour up and "m:ss" below it: 3725000 ms is "1:02:05", 65000 ms is
// "1:05". Part seconds are cut off, and a negative time, as after the clock was set back, shows as
// "0:00".
QString TProgress::FormatDuration(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(0, ms / 1000);
  const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

void TProgress::ShowTimes() {
  const int64_t elapsed = NowMs() - startMs_;
  // The estimate waits until the bar has passed the length of two steps, as the first steps say
  // little about the speed. The condition also keeps position_ above 0 for the division below.
  if (position_ <= kBarMax && position_ > RoundEven(2 * stepRatio_)) {
    // Assumes the rest runs at the average speed so far: a quarter of the bar after 10 seconds
    // leaves three quarters, thus 30 seconds.
    const QString remaining = FormatDuration((kBarMax - position_) * elapsed / position_);
    if (!remainingShown_ || remaining != remainingText_) {
      remainingShown_ = true;
      remainingText_ = remaining;
      if (view_)
        view_->SetRemaining(remainingText_);
    }
    const QString total = FormatDuration(elapsed);
    if (total != elapsedText_) {
      elapsedText_ = total;
      if (view_)
        view_->SetElapsed(elapsedText_);
    }
  }
  if (position_ >= 1 && position_ <= kBarMax) {
    const QString percent = QString::number(position_) + QLatin1Char('%');
    if (percent != percentText_) {
      percentText_ = percent;
      if (view_)
        view_->SetPercent(percentText_);
    }
  }
}

void TProgress::Finish() {
  if (view_)
    view_->HideWindow();
  hidden_ = true;
}

// Returns true only if breaking is allowed and the user confirms it. The work itself isn't stopped
// here: the running operation has to ask ProgressBreakRequested and end by itself.
bool TProgress::RequestBreak() {
  if (!breakEnabled_ || ConfirmMsg(QStringLiteral("Przerwać operację?"), MbYesNo + MbIconQuestion) != IdYes) {
    BreakRequested = false;
    return false;
  }
  BreakRequested = true;
  g_breakRun = true;
  // A break in the inner window must also end the outer operation, so it is passed up to the first
  // level's window.
  if (level_ == 2 && g_level1.window)
    g_level1.window->BreakRequested = true;
  hidden_ = true;
  if (view_)
    view_->HideWindow();
  return true;
}

TProgress *Progress() {
  return g_level1.window.get();
}
TProgress *Progress2() {
  return g_level2.window.get();
}

void ProgressBegin(int64_t threshold, int64_t total, const QString &caption, bool noBreak,
                   const QString &message) {
  ProgramVars &vars = Vars();
  // Counted even while progress is switched off, so that each begin still pairs with its
  // ProgressEnd.
  ++vars.ProgressDepth;
  if (!vars.ProgressEnabled)
    return;
  if (vars.ProgressDepth == 1) {
    vars.ProgressCaption = caption;
    // Only the outermost begin clears the flag; a nested one must not erase a break already
    // confirmed in this run.
    g_breakRun = false;
    BeginLevel(g_level1, 1, threshold, total, caption, noBreak, message);
  } else if (vars.ProgressDepth == 2) {
    if (++g_depth2 == 1)
      BeginLevel(g_level2, 2, threshold, total, caption, noBreak, message);
  }
}

// Moves the window of the current depth only. Steps made deeper than the second level move
// nothing, so inner routines can report progress without disturbing the bars of their callers.
void ProgressStep(const QString &message) {
  const ProgramVars &vars = Vars();
  if (!vars.ProgressEnabled)
    return;
  if (vars.ProgressDepth == 1) {
    if (g_level1.window)
      g_level1.window->Step(message);
  } else if (vars.ProgressDepth == 2) {
    if (g_depth2 <= 1 && g_level2.window)
      g_level2.window->Step(message);
  }
}

void ProgressEnd() {
  ProgramVars &vars = Vars();
  if (vars.ProgressDepth <= 0)
    return; // an unmatched end must not drive the counter negative
  if (vars.ProgressEnabled) {
    if (vars.ProgressDepth == 1) {
      EndLevel(g_level1);
      // The break flag lasts only until the outermost end, so callers have to ask for it before
      // that call.
      g_breakRun = false;
    } else if (vars.ProgressDepth == 2) {
      if (g_depth2 == 1)
        EndLevel(g_level2);
      if (g_depth2 > 0)
        --g_depth2;
    }
  }
  --vars.ProgressDepth;
}

// The run flag is needed besides the window's own: a break can be confirmed at the second level
// while the first has no window because its total was below the threshold.
bool ProgressBreakRequested() {
  return g_breakRun || (g_level1.window && g_level1.window->BreakRequested);
}

TProgress *CurrentProgress() {
  const ProgramVars &vars = Vars();
  if (!vars.ProgressEnabled)
    return nullptr;
  if (vars.ProgressDepth == 1)
    return g_level1.window.get();
  if (vars.ProgressDepth == 2 && g_depth2 <= 1)
    return g_level2.window.get();
  return nullptr;
}

// Lets the window handle its events without moving the bar, for long work between steps. False
// means that there was no visible window to do it.
bool ProgressPump() {
  TProgress *p = CurrentProgress();
  if (p == nullptr || p->Hidden() || p->View() == nullptr)
    return false;
  p->View()->ProcessPendingEvents();
  return true;
}

void SetStartupStatusHook(StartupStatusHook hook) {
  g_startupHook = std::move(hook);
}

void ShowStartupStatus(const QString &text) {
  // A hook that returns true has shown the text itself. Otherwise the text becomes a step of the
  // first-level run, but only of the one with this caption, so that other runs aren't advanced by
  // it.
  if (g_startupHook && g_startupHook(text))
    return;
  if (g_level1.window && Vars().ProgressCaption == QStringLiteral("Otwieranie bazy danych"))
    ProgressStep(text);
}

void ResetProgress() {
  g_level1 = LevelState{};
  g_level2 = LevelState{};
  g_depth2 = 0;
  g_breakRun = false;
  Vars().ProgressDepth = 0;
}

HourglassCursor::HourglassCursor(ProgressUi::Cursor cursor) {
  // SetProgressUi returns the previous pointer, so setting null and putting the pointer back reads
  // the current one.
  ui_ = SetProgressUi(nullptr);
  SetProgressUi(ui_);
  if (ui_ && ui_->CursorIsDefault())
    ui_->SetBusyCursor(cursor);
  else
    ui_ = nullptr;
}

HourglassCursor::~HourglassCursor() {
  if (ui_)
    ui_->RestoreDefaultCursor();
}

} // namespace dz
