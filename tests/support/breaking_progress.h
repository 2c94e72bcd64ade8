// A progress window for the tests that takes the Break click at its n-th look at the window's events
// (never with 0); installed for its scope.
#pragma once

#include "foundation/progress.h"

#include <memory>

namespace dz {

class BreakingView : public ProgressView {
public:
  BreakingView(TProgress &p, int at) : progress_(p), at_(at) {}
  void ShowRun(const QString &, const QString &m, bool) override { message = m; }
  void SetMessage(const QString &) override {}
  void SetBar(int) override {}
  void SetPercent(const QString &) override {}
  void SetRemaining(const QString &) override {}
  void SetElapsed(const QString &) override {}
  void ProcessPendingEvents() override {
    if (at_ > 0 && ++events_ == at_)
      progress_.RequestBreak();
  }
  void ProcessOwnEvent() override {}
  void HideWindow() override {}
  QString message;

private:
  TProgress &progress_;
  int at_;
  int events_ = 0;
};

class BreakingUi : public ProgressUi {
public:
  explicit BreakingUi(int at) : at_(at) { previous_ = SetProgressUi(this); }
  ~BreakingUi() override {
    ResetProgress();
    SetProgressUi(previous_);
  }
  std::unique_ptr<ProgressView> CreateView(TProgress &p, int) override {
    ++windows;
    return std::make_unique<BreakingView>(p, at_);
  }
  bool CursorIsDefault() override { return true; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}
  int windows = 0; // progress windows opened

private:
  int at_;
  ProgressUi *previous_ = nullptr;
};

} // namespace dz
