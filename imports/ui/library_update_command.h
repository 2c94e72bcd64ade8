// The command of a register window that runs a library update from the maker's service: an action
// with the refresh icon and its text as the tip, the window's first extra button running it too,
// and its place first in the grid's menu with a separator after it. While any download runs the
// action and the button are off; the button then comes back as it was.
#pragma once

#include "foundation/downloader.h"

#include <QString>
#include <functional>
#include <memory>

class QAction;

namespace dz {

class TLForm;

class LibraryUpdateCommand {
public:
  // `buttonAlwaysEnabled`: the button is on also on an empty list and while a row is edited.
  LibraryUpdateCommand(TLForm &window, const QString &actionName, const QString &text,
                       bool buttonAlwaysEnabled, std::function<void()> run);
  LibraryUpdateCommand(const LibraryUpdateCommand &) = delete;
  LibraryUpdateCommand &operator=(const LibraryUpdateCommand &) = delete;

  QAction *Action() const { return action_; }
  // The separator after the action in the grid's menu.
  QAction *Separator() const { return separator_; }

private:
  QAction *action_ = nullptr;
  QAction *separator_ = nullptr;
  std::unique_ptr<DownloadWatch> watch_;
  bool buttonWasEnabled_ = false;
};

} // namespace dz
