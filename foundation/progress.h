// Long loops report through one protocol: ProgressBegin before the loop, ProgressStep once per
// item, ProgressEnd after it. A run whose total reaches the caller's threshold gets a progress
// window with a bar, the percentage, the remaining time and a Break button; a shorter run only
// gets the busy cursor. Runs nest: the second level has its own, narrower window, deeper levels
// only count. The counting, the nesting and the break flag live here; the window is a view
// installed by the user interface (foundation/ui/progress_window.h), so all of it runs headless.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace dz {

class TProgress;

// What a progress window shows. The logic calls these only when the shown value changes.
class ProgressView {
public:
  virtual ~ProgressView() = default;
  virtual void ShowRun(const QString &caption, const QString &message, bool breakEnabled) = 0;
  virtual void SetMessage(const QString &message) = 0;
  virtual void SetBar(int position) = 0;
  virtual void SetPercent(const QString &text) = 0;
  // The first call also shows "Pozostało czasu:".
  virtual void SetRemaining(const QString &text) = 0;
  virtual void SetElapsed(const QString &text) = 0;
  // Lets pending window messages run: this is where a Break click is noticed.
  virtual void ProcessPendingEvents() = 0;
  // Lets at most one pending message of the window itself run.
  virtual void ProcessOwnEvent() = 0;
  virtual void HideWindow() = 0;
};

// What the protocol needs from the user interface besides the window: its creation and the
// screen cursor. Without an installed one everything still counts, nothing is shown.
class ProgressUi {
public:
  enum class Cursor { Hourglass, AppStart };
  virtual ~ProgressUi() = default;
  // level 1 or 2; the view stays owned by the progress object.
  virtual std::unique_ptr<ProgressView> CreateView(TProgress &progress, int level) = 0;
  virtual bool CursorIsDefault() = 0;
  virtual void SetBusyCursor(Cursor cursor) = 0;
  virtual void RestoreDefaultCursor() = 0;
};

// Installs the user interface of the protocol; returns the previous one (nullptr: none).
ProgressUi *SetProgressUi(ProgressUi *ui);

// The hourglass (or the arrow with the small hourglass) for a scope, set only over the default cursor.
class HourglassCursor {
public:
  explicit HourglassCursor(ProgressUi::Cursor cursor = ProgressUi::Cursor::Hourglass);
  ~HourglassCursor();
  HourglassCursor(const HourglassCursor &) = delete;
  HourglassCursor &operator=(const HourglassCursor &) = delete;

private:
  ProgressUi *ui_;
};

// The window's logic. Level 1 is the first-level window (TProgress), level 2 the narrower
// second-level one; both behave alike.
class TProgress {
public:
  static constexpr int kBarMax = 100;

  explicit TProgress(int level);
  ~TProgress();
  TProgress(const TProgress &) = delete;
  TProgress &operator=(const TProgress &) = delete;

  // Set by a confirmed Break; loops test it (or ProgressBreakRequested()) after each step.
  bool BreakRequested = false;

  void Start(int64_t total, const QString &caption, bool noBreak, const QString &message);
  void Step(const QString &message);
  // Moves the bar to step ratio x n: for routines that count bytes or files themselves.
  void SetPosition(int64_t n);
  void ShowTimes();
  void Finish();

  // The window's close query (Break button, Enter, Escape): with Break enabled asks
  // "Przerwać operację?"; Yes sets the flag and hides the window, the answer No or a disabled
  // Break keeps it open and clears the flag. Returns whether the window may close.
  bool RequestBreak();

  int Level() const { return level_; }
  int Position() const { return position_; }
  bool BreakEnabled() const { return breakEnabled_; }
  const QString &Message() const { return message_; }
  const QString &Caption() const { return caption_; }
  const QString &PercentText() const { return percentText_; }
  const QString &RemainingText() const { return remainingText_; }
  const QString &ElapsedText() const { return elapsedText_; }
  bool RemainingShown() const { return remainingShown_; }
  bool Hidden() const { return hidden_; }
  ProgressView *View() const { return view_.get(); }
  void SetView(std::unique_ptr<ProgressView> view);

private:
  void MoveTo(double accumulated);
  static QString FormatDuration(int64_t ms);

  int level_;
  std::unique_ptr<ProgressView> view_;
  double stepRatio_ = 0;
  double accumulated_ = 0;
  int position_ = 0;
  int64_t startMs_ = 0;
  QString caption_;
  QString message_;
  QString percentText_ = QStringLiteral("0%");
  QString remainingText_;
  QString elapsedText_ = QStringLiteral("0:00");
  bool remainingShown_ = false;
  bool breakEnabled_ = true;
  bool hidden_ = false;
};

// The first-level window (nullptr when none), and the second-level one.
TProgress *Progress();
TProgress *Progress2();

void ProgressBegin(int64_t threshold, int64_t total, const QString &caption, bool noBreak,
                   const QString &message);
void ProgressStep(const QString &message = {});
void ProgressEnd();

// Whether the user confirmed Break in the current run, at either level: a break confirmed in
// the second-level window stops the outer run as well.
bool ProgressBreakRequested();

// The window of the innermost run, when that run has one (nullptr otherwise).
TProgress *CurrentProgress();
// Lets the pending events of the innermost run's window run without a step (a Break click is
// noticed there); false when that run has no window shown.
bool ProgressPump();

// Ends the run on leaving a scope, also by an exception.
class ProgressRun {
public:
  ProgressRun(int64_t threshold, int64_t total, const QString &caption, bool noBreak,
              const QString &message) {
    ProgressBegin(threshold, total, caption, noBreak, message);
  }
  ~ProgressRun() { ProgressEnd(); }
  ProgressRun(const ProgressRun &) = delete;
  ProgressRun &operator=(const ProgressRun &) = delete;
};

// The start-up status text shown while tables open. The splash window installs the hook that
// takes the text while it is visible in its start-up role (returns true when it did).
using StartupStatusHook = std::function<bool(const QString &text)>;
void SetStartupStatusHook(StartupStatusHook hook);
void ShowStartupStatus(const QString &text);

// The clock of the remaining-time estimate, in milliseconds; tests replace it.
using ProgressClock = std::function<int64_t()>;
void SetProgressClock(ProgressClock clock);

// Back to the idle state: windows freed, counters 0 (the main window's creation and tests).
void ResetProgress();

} // namespace dz
