// The main window's side of the list windows: the users window opened from the "Użytkownicy"
// buttons, the desktop calculator, and the hooks through which a list window reaches this window
// (lists/list_hooks.h).
#include "shell/ui/main_window.h"

#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/shared_query.h"
#include "foundation/progvars.h"
#include "lists/list_hooks.h"
#include "lists/ui/lform.h"
#include "platform/detached_program.h"
#include "shell/startup.h"

namespace dz {

void TMainF::tlbUserClick() {
  if (!UsersWindowFactory || CheckForcedLogout())
    return;
  TLForm *window = UsersWindowFactory();
  if (window == nullptr)
    return;
  window->ShowModalOnce();
  FillUserCombo();
  SelectUserInCombo();
}

QStringList TMainF::CalculatorPrograms() {
  return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
          QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

void TMainF::RunCalculator() {
  if (StartFirstDetachedProgram(CalculatorPrograms()).isEmpty())
    ErrorMsg(QStringLiteral("Uruchomienie kalkulatora jest niemożliwe."));
}

void TMainF::InstallListHooks() {
  ListWindowHooks &h = ListHooks();
  h.runCalculator = [this] { RunCalculator(); };
  h.callHelp = [](int context) { dz::CallHelp(HelpContext, context); };
  h.closeSharedQuery = [this] { Query().Close(); };
  h.setLastDeactivatedForm = [this](const QString &name) { LastDeactivatedForm = name; };
  h.checkForcedLogout = [this] { return CheckForcedLogout(); };
  h.readUserBool = [this](const QString &section, const QString &key, int kind, bool def) {
    try {
      return settings().ReadUserBool(section, key, kind, def);
    } catch (const std::exception &) {
      return def;
    }
  };
  h.showCondMessage = [this](int number, const QString &text, int storage, int kind) {
    return ShowCondMessage(number, text, storage, kind);
  };
  h.terminateProgram = [this] {
    MarkUserLoggedOff();
    TerminateApplication();
  };
  h.groupRight = [this](const QString &column) { return GroupRight(column); };
}

void TMainF::RemoveListHooks() {
  ListWindowHooks &h = ListHooks();
  h.runCalculator = nullptr;
  h.callHelp = nullptr;
  h.closeSharedQuery = nullptr;
  h.setLastDeactivatedForm = nullptr;
  h.checkForcedLogout = nullptr;
  h.readUserBool = nullptr;
  h.showCondMessage = nullptr;
  h.terminateProgram = nullptr;
  h.groupRight = nullptr;
}

} // namespace dz
