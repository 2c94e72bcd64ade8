// The main window's side of the list windows: the users window opened from the "Użytkownicy"
// buttons, the firms register from the "Firmy" buttons and the logo, the user groups window and
// the password dialog, the desktop calculator, and the hooks through which a list window reaches
// this window (lists/list_hooks.h).
#include "shell/ui/firm_boxes.h"
#include "shell/ui/main_window.h"

#include "data/rdm.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/shared_query.h"
#include "lists/list_hooks.h"
#include "lists/ui/lform.h"
#include "platform/detached_program.h"
#include "registers/ui/group_rights_window.h"
#include "shell/startup.h"
#include "shell/window_settings.h"

#include <QDialog>

#include <QDialog>
#include <memory>

namespace dz {

// Joins the main window and its list windows in both directions. Outwards, a click takes a window
// from its factory, runs it modally and then reloads what that window may have changed here; with
// the factory unset the click does nothing. Inwards, InstallListHooks fills a shared table with
// callbacks that hold a pointer to this window, so RemoveListHooks has to clear them before the
// window goes.
void TMainF::tlbUserClick() {
  if (!UsersWindowFactory || CheckForcedLogout())
    return;
  TLForm *window = UsersWindowFactory();
  if (window == nullptr)
    return;
  window->ShowModalOnce();
  // Filling clears both boxes and their selection, so the current user has to be selected again
  // afterwards.
  FillUserCombo();
  SelectUserInCombo();
}

void TMainF::FirmaBoxDblClick() {
  // A true answer from CheckForcedLogout ends the click before any window is built.
  if (!FirmsWindowFactory || CheckForcedLogout())
    return;
  TLForm *window = FirmsWindowFactory();
  if (window == nullptr)
    return;
  window->ShowModalOnce();
  // The register puts the firms back on the current firm when it closes; its name may have changed.
  RefreshFirmBoxes(*this);
  ShowFirmLogo();
}

void TMainF::miGrupyUzytkownikowClick() {
  if (RDM == nullptr)
    return;
  ZTable &groups = RDM->RightsT;
  groups.EnsureOpen();
  // The id is taken before the window opens, because the window works on the same data module and
  // may leave the table on another row.
  const int current = groups.CurrentId();
  TLForm *window = new TfrmGrpRights(*RDM);
  TLForm::ShowModalAndNil(window);
  groups.RefreshAndLocate(QStringLiteral("@I"), {current});
}

void TMainF::miHasloClick() {
  if (!PasswordDialogFactory)
    return;
  // The factory hands over ownership; the dialog is deleted on every way out, also when exec
  // throws, and a null result is simply not shown.
  std::unique_ptr<QDialog> dialog(PasswordDialogFactory());
  if (dialog)
    dialog->exec();
}

QStringList TMainF::CalculatorPrograms() {
  // The order is the order of preference: where gnome-calculator does not start, kcalc is tried
  // next, and an error appears only when none starts.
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
  h.lastDeactivatedForm = [this] { return LastDeactivatedForm; };
  h.showFirmLogo = [this](const QByteArray &logo) { ShowFirmLogoPicture(logo); };
  h.checkForcedLogout = [this] { return CheckForcedLogout(); };
  h.readUserBool = [this](const QString &section, const QString &key, int kind, bool def) {
    // A preference that cannot be read must not stop a list window, so the caller's default stands
    // in. The string hooks below have no such net: their errors reach the caller.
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
    // The session is marked as ended before the shutdown begins, while the user number and the
    // database folder are still set.
    MarkUserLoggedOff();
    TerminateApplication();
  };
  // Layout hooks live in a table of their own, with their own pair of install and remove methods.
  InstallLayoutHooks();
  h.readUserString = [this](const QString &section, const QString &key, int kind, const QString &def) {
    return settings().ReadUserString(section, key, kind, def);
  };
  h.writeUserString = [this](const QString &section, const QString &key, int kind, const QString &value) {
    settings().WriteUserString(section, key, kind, value);
  };
  // The user number is read when the hook runs, so the settings cleared are those of the user
  // logged on at that moment.
  h.clearWindowSettings = [this](const QString &section) { ClearWindowSettings(section, Vars().UserNo); };
  h.selectDates = [this] { return SelectDates() == QDialog::Accepted ? 1 : 0; };
  h.groupRight = [this](const QString &column) { return GroupRight(column); };
  // Looks at the command on each call, so one assigned after the hooks were installed is noticed.
  h.archiveAvailable = [this] { return bool(ArchiveCommand); };
}

void TMainF::ClearWindowSettings(const QString &section, int userNo) {
  dz::ClearWindowSettings(settings(), section, userNo);
}

// Clears the fields one by one, so a new hook in InstallListHooks needs its line here too; a
// forgotten one would keep pointing at a destroyed window.
void TMainF::RemoveListHooks() {
  ListWindowHooks &h = ListHooks();
  h.runCalculator = nullptr;
  h.callHelp = nullptr;
  h.closeSharedQuery = nullptr;
  h.setLastDeactivatedForm = nullptr;
  h.lastDeactivatedForm = nullptr;
  h.showFirmLogo = nullptr;
  h.checkForcedLogout = nullptr;
  h.readUserBool = nullptr;
  h.showCondMessage = nullptr;
  h.terminateProgram = nullptr;
  RemoveLayoutHooks();
  h.readUserString = nullptr;
  h.writeUserString = nullptr;
  h.clearWindowSettings = nullptr;
  h.selectDates = nullptr;
  h.groupRight = nullptr;
  h.archiveAvailable = nullptr;
}

} // namespace dz
