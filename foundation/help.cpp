/*
 * Keeps one replaceable help callback for the whole process.
 */
#include "foundation/help.h"

#include <utility>

namespace dz {

namespace {
HelpHook &Hook() {
  static HelpHook hook;
  return hook;
}
} // namespace

HelpHook SetHelpHook(HelpHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

bool CallHelp(int command, int context) {
  // Copied, so a hook that installs another one stays alive while it runs.
  const HelpHook hook = Hook();
  return hook ? hook(command, context) : false;
}

} // namespace dz
