// Every message the program puts in front of the user goes through the five routines below: one look
// (fixed captions and icons), one place for the optional beep, one place where error boxes reach the
// user's log. The routines hand the box to the installed UserMessages implementation: the real
// dialogs (foundation/ui/message_boxes.h) in the program, ScriptedMessages in tests, so logic that
// asks "Czy usunąć?" is tested by answering it.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace dz {

// Button sets and results keep the numbers the program's callers have always passed and compared.
enum : int {
  MbOk = 0,
  MbOkCancel = 1,
  MbYesNoCancel = 3,
  MbYesNo = 4,
  MbIconQuestion = 32, // accepted and ignored: a question box always has the question icon
  MbDefButton2 = 256,
  MbDefButton3 = 512,
};
enum : int {
  IdOk = 1,
  IdCancel = 2,
  IdYes = 6,
  IdNo = 7,
};

enum class MsgKind { Error, Warning, Info, Confirm, DetailError };

// One box as the routines ask for it: caption already resolved, buttons as a button-set number.
struct MessageRequest {
  MsgKind kind = MsgKind::Info;
  QString text;
  QString caption;
  QString details;      // DetailError only: the expandable text
  bool warning = false; // DetailError only: warning caption and icon
  int buttons = MbOk;   // Confirm only: MbOkCancel, MbYesNo, MbYesNoCancel (+ MbDefButton2/3)
};

// The buttons a request shows, left to right, and the index of the default one.
struct ButtonSet {
  std::vector<int> ids;
  int defaultIndex = 0;
};
ButtonSet ButtonsOf(const MessageRequest &request);

// What shows the boxes. Show returns only after the user closed the box and gives the pressed
// button's id (IdOk for boxes with a single OK button).
class UserMessages {
public:
  virtual ~UserMessages() = default;
  virtual int Show(const MessageRequest &request) = 0;
  virtual void Beep() = 0;
};

// Installs the implementation the routines use (nullptr: none; boxes are then dropped, a question
// answers its default button). Returns the previous one.
UserMessages *SetUserMessages(UserMessages *messages);
UserMessages *CurrentUserMessages();

// Hooks filled by the settings. The beep hook tells whether a box of the kind beeps first; unset,
// the sound switches of the program-wide variables decide (SoundOnError also serves DetailError). The enabled
// hook tells whether warnings and questions are shown at all: a switched-off warning shows nothing, a
// switched-off question answers Yes (OK for OK/Cancel) without asking; unset, everything is shown.
using MessageKindHook = std::function<bool(MsgKind)>;
void SetMessageBeepHook(MessageKindHook hook);
void SetMessageEnabledHook(MessageKindHook hook);

// The five routines.
void ErrorMsg(const QString &message, bool log = true, const QString &caption = QStringLiteral("Błąd"));
void WarningMsg(const QString &message, const QString &caption = {});
void InfoMsg(const QString &message, const QString &caption = {});
int ConfirmMsg(const QString &message, int buttons);
void DetailErrorMsg(const QString &message, const QString &details, bool warning = false);

// The information box "Brak pozycji".
void ShowNoRecordMessage();

// Installs an implementation for the lifetime of a scope and puts the previous one back.
class ScopedUserMessages {
public:
  explicit ScopedUserMessages(UserMessages *messages) : previous_(SetUserMessages(messages)) {}
  ~ScopedUserMessages() { SetUserMessages(previous_); }
  ScopedUserMessages(const ScopedUserMessages &) = delete;
  ScopedUserMessages &operator=(const ScopedUserMessages &) = delete;

private:
  UserMessages *previous_;
};

} // namespace dz
