// The main window's default window layouts: the file of each settings kind chosen by the screen,
// open only between a list window's OpenDefaultLayouts and CloseDefaultLayouts, and the hooks
// through which the list windows reach these files and the user's own.
#include "shell/ui/main_window.h"

#include "foundation/progvars.h"
#include "lists/layout_storage.h"

#include <QDir>

namespace dz {

void TMainF::OpenDefaultLayouts(int kind) {
  if ((kind != 1 && kind != 2) || defaultLayouts_[kind - 1] || Vars().MainDir.isEmpty())
    return;
  const QString name = DefaultLayoutFileName(kind, CurrentScreenMetrics());
  defaultLayouts_[kind - 1] =
      std::make_unique<IniFile>(QDir(Vars().MainDir).filePath(QStringLiteral("BIN/") + name));
}

IniFile *TMainF::DefaultLayouts(int kind) const {
  return kind == 1 || kind == 2 ? defaultLayouts_[kind - 1].get() : nullptr;
}

void TMainF::CloseDefaultLayouts(int kind) {
  if (kind == 1 || kind == 2)
    defaultLayouts_[kind - 1].reset();
}

void TMainF::InstallLayoutHooks() {
  LayoutFileHooks &h = LayoutFiles();
  h.userFile = [this](int kind) -> IniFile * {
    return kind == 1 ? settings().UserIni() : kind == 2 ? settings().UserIni2() : nullptr;
  };
  h.openDefaultLayouts = [this](int kind) { OpenDefaultLayouts(kind); };
  h.defaultLayouts = [this](int kind) { return DefaultLayouts(kind); };
  h.closeDefaultLayouts = [this](int kind) { CloseDefaultLayouts(kind); };
}

void TMainF::RemoveLayoutHooks() {
  LayoutFiles() = {};
}

} // namespace dz
