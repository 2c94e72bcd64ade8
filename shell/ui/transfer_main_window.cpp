#include "shell/ui/transfer_main_window.h"

namespace dz {

TPMainF *PMainF = nullptr;

TPMainF::TPMainF(QWidget *parent) : TMainF(parent) {
  setObjectName(QStringLiteral("PMainF"));
}

} // namespace dz
