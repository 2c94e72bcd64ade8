// Modal windows of a test answered in turn by a running timer, so that a window shown with exec()
// can be worked while the code under test waits for it.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace dz::test {

// Answers the modal windows in turn: each action waits for a modal window of its class; an action
// marked `again` may take the window the one before it took (shown again after a nested one).
class ModalScript {
public:
  ModalScript() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget *w = QApplication::activeModalWidget();
      if (w == nullptr || actions_.empty() || busy_)
        return;
      Step &step = actions_.front();
      if (!w->inherits(step.className) || (w == last_ && !step.again))
        return;
      last_ = w;
      auto action = step.action;
      actions_.pop_front();
      busy_ = true;
      QTimer::singleShot(0, w, [this, w, action] {
        busy_ = false;
        action(w);
      });
    });
    timer_.start(5);
  }
  ~ModalScript() { EXPECT_TRUE(actions_.empty()) << actions_.size() << " modal windows never came"; }
  void Then(const char *className, std::function<void(QWidget *)> action, bool again = false) {
    actions_.push_back({className, std::move(action), again});
  }

private:
  struct Step {
    const char *className;
    std::function<void(QWidget *)> action;
    bool again;
  };
  QTimer timer_;
  std::deque<Step> actions_;
  QPointer<QWidget> last_;
  bool busy_ = false;
};

} // namespace dz::test
