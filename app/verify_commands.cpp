/*
 * Fills the main window's verification slot with a function that runs the dialog modally and
 * returns true only when it was accepted. The host is made at installation, the dialog at the
 * first call and then reused. RemoveVerifyCommands must run while the main window still exists.
 */
#include "app/verify_commands.h"

#include "app/archive_commands.h"
#include "foundation/cond_messages.h"
#include "maintenance/ui/verify_window.h"
#include "shell/ui/main_window.h"

#include <memory>

namespace dz {

namespace {

// The main window as the run's host; the verification slot already holds sole use.
class VerifyHost : public MainWindowArchiveHost {
public:
  VerifyHost(TMainF &main, TDM &dm) : MainWindowArchiveHost(main, dm), main_(main) {}
  void SaveAndCloseListWindows() override {
    MainWindowArchiveHost::SaveAndCloseListWindows();
    main_.CloseAllWindows();
  }

private:
  TMainF &main_;
};

// Declared before the window that works through it, so at program exit the window is destroyed
// first.
std::unique_ptr<VerifyHost> g_host;
std::unique_ptr<TVerifyDbF> g_window;

} // namespace

void InstallVerifyCommands(TMainF &main, TDM &dm) {
  g_host = std::make_unique<VerifyHost>(main, dm);
  main.VerifyDbWindow = [&main]() -> bool {
    if (!g_window) {
      g_window = std::make_unique<TVerifyDbF>(*g_host, &main);
      g_window->ShowTableMessage = [&main](const QString &text) {
        main.ShowCondMessage(15, text, CondStorageProgram, CondWarning);
      };
      g_window->ReenableTableMessage = [&main] { main.ReenableCondMessage(15, CondStorageProgram); };
    }
    return g_window->exec() == QDialog::Accepted;
  };
}

void RemoveVerifyCommands(TMainF &main) {
  // The slot is emptied first so that it cannot reach a freed dialog; the dialog goes before its
  // host.
  main.VerifyDbWindow = nullptr;
  g_window.reset();
  g_host.reset();
}

} // namespace dz
