// The main window's system parameters and monitors: "&Parametry systemu" (this program's
// "&Środowisko") and what of it acts at once on the window and its list windows, "Monitor bazy
// danych" and "&Monitor pamięci" with the memory record the window's timer keeps fresh while the
// memory monitor is shown.
#include "shell/ui/main_window.h"

#include "foundation/cond_messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "lists/ui/list_window.h"
#include "shell/ui/memory_window.h"
#include "shell/ui/system_params_window.h"
#include "shell/ui/table_monitor_window.h"

#include <QAction>

namespace dz {

void TMainF::CreateParamsCommands() {
  ConnectItem(miParametry, [this] { miParametrySystemuClick(); });
  ConnectItem(miMonitorBazy, [this] { Monitorbazydanych1Click(); });
  ConnectItem(miMonitorPamieci, [this] { Informacjesystemowe1Click(); });
  // Reached through "&Narzędzia", which the rights enable.
  SetItemEnabled(miMonitorBazy, true);
  SetItemEnabled(miMonitorPamieci, true);
}

void TMainF::ApplyEnterKey(bool enterMoves) {
  for (ListWindow *window : ListWindows())
    window->SetEnterMode(enterMoves);
}

void TMainF::miParametrySystemuClick() {
  ParamSysHost host;
  host.applyEnterKey = [this](bool enterMoves) { ApplyEnterKey(enterMoves); };
  host.updateCaption = [this] { UpdateCaption(); };
  host.reenableMessages = [this] {
    CondMessages(settings(), *condWindow_, ProgramOwnIniPath()).ReenableAll();
  };
  host.eInvoices = data_ != nullptr && Vars().FirmNo > 0 && data_->FirmEInvoices(Vars().FirmNo);
  TParamSysF dialog(settings(), std::move(host), this);
  if (RunParamSysDialog)
    RunParamSysDialog(dialog);
  else
    dialog.exec();
}

void TMainF::Monitorbazydanych1Click() {
  bool fresh = false;
  if (frmTblMon == nullptr) {
    frmTblMon = new TfrmTblMon(this);
    fresh = true;
  }
  frmTblMon->show();
  // Its panels size it as it shows: placed once its size is known, whole on the screen.
  if (fresh)
    CentreOnWindow(frmTblMon, this);
  frmTblMon->raise();
}

void TMainF::Informacjesystemowe1Click() {
  bool fresh = false;
  if (frmMemory == nullptr) {
    frmMemory = new TfrmMemory(MemoryState, Timer, this);
    fresh = true;
  }
  RefreshMemoryStatus();
  frmMemory->show();
  if (fresh)
    CentreOnWindow(frmMemory, this);
  frmMemory->raise();
}

} // namespace dz
