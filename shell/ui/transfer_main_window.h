// TPMainF: this program's main window over the framework TMainF. Its menus, registers and the
// reference relations of the delete checks are added by the parts of the shell that own them.
#pragma once

#include "shell/ui/main_window.h"

namespace dz {

class TPMainF : public TMainF {
  Q_OBJECT
public:
  explicit TPMainF(QWidget *parent = nullptr);

protected:
  void RegisterReferences() override {}
};

// The program's main window.
extern TPMainF *PMainF;

} // namespace dz
