// The main window's about box: made with the window, shown modally from "Po&moc".
#include "shell/ui/main_window.h"

#include "foundation/progvars.h"
#include "shell/environment.h"
#include "shell/ui/about_box.h"

#include <QCoreApplication>

namespace dz {

void TMainF::CreateAboutBox() {
  AboutF = new TAboutF([this] { return MakerWebPage(); }, this);
  ConnectItem(miOProgramie, [this] { miOProgramieClick(); });
  SetItemEnabled(miOProgramie, true);
}

void TMainF::miOProgramieClick() {
  AboutF->ProgramFile = QCoreApplication::applicationFilePath();
  AboutF->ManualFile = Vars().MainDir.isEmpty()
                           ? QString()
                           : ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("chm"));
  AboutF->exec();
}

} // namespace dz
