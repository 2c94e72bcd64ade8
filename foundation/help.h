// The program's help as every window reaches it: F1 of a window, dialog or list window calls
// CallHelp with its help context. The main window installs the hook that opens the help; below the
// shell nothing knows how that is done.
#pragma once

#include <functional>

namespace dz {

// Help commands (the dialogs pass HelpContext with their context number).
enum HelpCommand : int { HelpContents = 0, HelpContext = 1 };

// Opens the help for the command and context; returns whether it was opened.
using HelpHook = std::function<bool(int command, int context)>;

// Installs the hook (an empty one removes it); returns the previous one.
HelpHook SetHelpHook(HelpHook hook);

// Runs the installed hook; false when none is installed. What the hook raises reaches the caller.
bool CallHelp(int command, int context);

} // namespace dz
