// TPMainF: this program's main window over the framework TMainF. Its menus, registers and the
// reference relations of the delete checks are added by the parts of the shell that own them.
#pragma once

#include "shell/ui/main_window.h"

namespace dz {

class TPMainF : public TMainF {
  Q_OBJECT
public:
  explicit TPMainF(QWidget *parent = nullptr);

  // The closing date of the user who logs on: his own, moved up to today less his group's lag when
  // the group may not manage it.
  void SetCurrentUser(int userNo) override;

protected:
  void RegisterReferences() override {}
  // A database without its program.ini gets the default one.
  void BeforeSessionOpen() override;
};

// The program's main window.
extern TPMainF *PMainF;

} // namespace dz
