// The user as a test script: records every box shown (with the beep before it) and answers the
// questions from a queue. A question with no answer queued, or one whose text does not hold what
// the queued answer expects, is reported through the failure function and answered with the safe
// "no" (Cancel when the set has it, else No); answers left unused are reported at destruction.
// tests/support/scripted_user.h wires the failure function to the test framework.
#pragma once

#include "foundation/messages.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace dz {

class ScriptedMessages : public UserMessages {
public:
  struct Shown {
    MessageRequest request;
    int answer = IdOk;
    bool beeped = false; // a beep came right before this box
  };
  using FailFunction = std::function<void(const QString &)>;

  // Without a failure function a script fault ends the program with a fatal message.
  explicit ScriptedMessages(FailFunction fail = {});
  ~ScriptedMessages() override;

  // Queues the answer to the next question; with textContains, that question must contain it.
  ScriptedMessages &Answer(int id, const QString &textContains = {});

  int Show(const MessageRequest &request) override;
  void Beep() override;

  const std::vector<Shown> &shown() const { return shown_; }
  // The texts of the boxes shown, in order.
  QStringList texts() const;
  // Boxes of one kind shown.
  int count(MsgKind kind) const;
  int beeps() const { return beeps_; }
  int pendingAnswers() const { return int(answers_.size()); }
  void Clear();

private:
  struct Queued {
    int id;
    QString textContains;
  };
  void Fail(const QString &message) const;

  FailFunction fail_;
  std::deque<Queued> answers_;
  std::vector<Shown> shown_;
  int beeps_ = 0;
  bool beepPending_ = false;
};

} // namespace dz
