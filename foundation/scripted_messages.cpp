/*
 * Plays the user: Show meets each Confirm request with the front of the answer queue, while other
 * kinds are recorded with IdOk and take no answer. Faults go to Fail, which may return, so Show
 * then still picks a button that declines. Answers must be queued before the asking code runs; the
 * destructor reports the leftovers.
 */
#include "foundation/scripted_messages.h"

#include <QtGlobal>
#include <algorithm>

namespace dz {

namespace {

// The answer that stops whatever asked: Cancel when offered, else No, else the only button.
int SafeAnswer(const MessageRequest &request) {
  const std::vector<int> ids = ButtonsOf(request).ids;
  // Cancel is looked for before No: a Yes/No/Cancel set gives Cancel, a Yes/No set gives No.
  for (int id : {int(IdCancel), int(IdNo)})
    if (std::find(ids.begin(), ids.end(), id) != ids.end())
      return id;
  return ids.empty() ? int(IdOk) : ids.front();
}

} // namespace

ScriptedMessages::ScriptedMessages(FailFunction fail) : fail_(std::move(fail)) {}

ScriptedMessages::~ScriptedMessages() {
  for (const Queued &q : answers_)
    Fail(QStringLiteral("Nie zadano oczekiwanego pytania (odpowiedź %1%2)")
             .arg(q.id)
             .arg(q.textContains.isEmpty() ? QString()
                                           : QStringLiteral(", tekst z \"%1\"").arg(q.textContains)));
}

ScriptedMessages &ScriptedMessages::Answer(int id, const QString &textContains) {
  answers_.push_back({id, textContains});
  return *this;
}

int ScriptedMessages::Show(const MessageRequest &request) {
  // The beep mark is copied and then cleared, so it counts for this box alone.
  Shown shown{request, IdOk, beepPending_};
  beepPending_ = false;
  if (request.kind == MsgKind::Confirm) {
    const std::vector<int> ids = ButtonsOf(request).ids;
    if (answers_.empty()) {
      Fail(QStringLiteral("Nieoczekiwane pytanie: ") + request.text);
      shown.answer = SafeAnswer(request);
    } else {
      // Taken off the queue before it is checked: a mismatched answer is used up, and the next
      // question meets the next one.
      const Queued q = answers_.front();
      answers_.pop_front();
      if (!q.textContains.isEmpty() && !request.text.contains(q.textContains)) {
        Fail(QStringLiteral("Pytanie \"%1\" nie zawiera \"%2\"").arg(request.text, q.textContains));
        shown.answer = SafeAnswer(request);
      } else if (std::find(ids.begin(), ids.end(), q.id) == ids.end()) {
        Fail(QStringLiteral("Pytanie \"%1\" nie ma przycisku %2").arg(request.text).arg(q.id));
        shown.answer = SafeAnswer(request);
      } else {
        shown.answer = q.id;
      }
    }
  }
  shown_.push_back(shown);
  return shown.answer;
}

void ScriptedMessages::Beep() {
  ++beeps_;
  beepPending_ = true;
}

QStringList ScriptedMessages::texts() const {
  QStringList result;
  for (const Shown &s : shown_)
    result << s.request.text;
  return result;
}

int ScriptedMessages::count(MsgKind kind) const {
  return int(
      std::count_if(shown_.begin(), shown_.end(), [kind](const Shown &s) { return s.request.kind == kind; }));
}

// Queued answers stay, and are still reported at destruction if unused.
void ScriptedMessages::Clear() {
  shown_.clear();
  beeps_ = 0;
  beepPending_ = false;
}

void ScriptedMessages::Fail(const QString &message) const {
  if (fail_)
    fail_(message);
  else
    qFatal("%s", qUtf8Printable(message));
}

} // namespace dz
