/*
 * Builds a MessageRequest for each kind of message and sends it through one internal Show, which
 * beeps if the kind calls for it and then passes the request to the installed UserMessages.
 * Warnings and questions must first pass the enabled hook; errors and information boxes do not ask
 * it. The installed pointer and the two hooks are shared state read anew at each message, so a
 * change takes effect from the next box. ButtonsOf supplies the answer when no implementation is
 * installed.
 */
#include "foundation/messages.h"

#include "foundation/progvars.h"
#include "foundation/user_log.h"

namespace dz {

namespace {

// Not owned: nothing here deletes it, so whoever installs an implementation keeps it alive until
// another one is set.
UserMessages *g_messages = nullptr;
MessageKindHook g_beepHook;
MessageKindHook g_enabledHook;

bool BeepsFor(MsgKind kind) {
  // A set hook decides alone; the sound switches are then not read.
  if (g_beepHook)
    return g_beepHook(kind);
  const ProgramVars &v = Vars();
  switch (kind) {
  case MsgKind::Error:
  case MsgKind::DetailError:
    return v.SoundOnError;
  case MsgKind::Warning:
    return v.SoundOnWarning;
  case MsgKind::Info:
    return v.SoundOnInfo;
  case MsgKind::Confirm:
    return v.SoundOnConfirm;
  }
  return false;
}

bool Enabled(MsgKind kind) {
  return !g_enabledHook || g_enabledHook(kind);
}

// The beep comes first because the box blocks until it is closed.
int Show(const MessageRequest &request) {
  if (BeepsFor(request.kind) && g_messages)
    g_messages->Beep();
  if (g_messages)
    return g_messages->Show(request);
  const ButtonSet set = ButtonsOf(request);
  return set.ids[size_t(set.defaultIndex)];
}

} // namespace

ButtonSet ButtonsOf(const MessageRequest &request) {
  ButtonSet set;
  if (request.kind != MsgKind::Confirm) {
    set.ids = {IdOk};
    return set;
  }
  // The set number sits in the low four bits, below the icon and default flags: MbYesNo +
  // MbDefButton2 is 260, and 260 & 15 gives 4.
  switch (request.buttons & 0x0F) {
  case MbOkCancel:
    set.ids = {IdOk, IdCancel};
    break;
  case MbYesNoCancel:
    set.ids = {IdYes, IdNo, IdCancel};
    break;
  case MbYesNo:
    set.ids = {IdYes, IdNo};
    break;
  default:
    set.ids = {IdOk};
    break;
  }
  // A default beyond the last button falls back to the first, as the system's box does.
  const int wanted = (request.buttons & MbDefButton3) ? 2 : (request.buttons & MbDefButton2) ? 1 : 0;
  // MbYesNo with MbDefButton3 wants index 2, but there are only two buttons, so the default
  // becomes 0.
  set.defaultIndex = wanted < int(set.ids.size()) ? wanted : 0;
  return set;
}

UserMessages *SetUserMessages(UserMessages *messages) {
  UserMessages *previous = g_messages;
  g_messages = messages;
  return previous;
}

UserMessages *CurrentUserMessages() {
  return g_messages;
}

void SetMessageBeepHook(MessageKindHook hook) {
  g_beepHook = std::move(hook);
}
void SetMessageEnabledHook(MessageKindHook hook) {
  g_enabledHook = std::move(hook);
}

void ErrorMsg(const QString &message, bool log, const QString &caption) {
  MessageRequest r;
  r.kind = MsgKind::Error;
  r.text = message;
  r.caption = caption;
  Show(r);
  // Logged after Show has returned, and also when no box could be shown.
  if (log)
    LogErrorMsg(message);
}

void WarningMsg(const QString &message, const QString &caption) {
  if (!Enabled(MsgKind::Warning))
    return;
  MessageRequest r;
  r.kind = MsgKind::Warning;
  r.text = message;
  r.caption = caption.isEmpty() ? QStringLiteral("Uwaga") : caption;
  Show(r);
}

void InfoMsg(const QString &message, const QString &caption) {
  MessageRequest r;
  r.kind = MsgKind::Info;
  r.text = message;
  r.caption = caption.isEmpty() ? QStringLiteral("Informacja") : caption;
  Show(r);
}

int ConfirmMsg(const QString &message, int buttons) {
  MessageRequest r;
  r.kind = MsgKind::Confirm;
  r.text = message;
  r.caption = QStringLiteral("Potwierdzenie");
  r.buttons = buttons;
  if (!Enabled(MsgKind::Confirm)) {
    // This takes the first button, not the default: MbYesNo + MbDefButton2 gives IdYes here, while
    // Show without an implementation would give IdNo.
    const ButtonSet set = ButtonsOf(r);
    return set.ids.front(); // Yes, or OK for an OK/Cancel set
  }
  return Show(r);
}

void DetailErrorMsg(const QString &message, const QString &details, bool warning) {
  MessageRequest r;
  r.kind = MsgKind::DetailError;
  r.text = message;
  r.details = details;
  r.warning = warning;
  r.caption = warning ? QStringLiteral("Ostrzeżenie") : QStringLiteral("Błąd");
  Show(r);
}

void ShowNoRecordMessage() {
  InfoMsg(QStringLiteral("Brak pozycji"));
}

} // namespace dz
