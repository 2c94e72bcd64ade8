/*
 * Keeps one shared set of hooks and looks up the help hook when called.
 */
#include "lists/list_hooks.h"

namespace dz {

ListWindowHooks &ListHooks() {
  static ListWindowHooks hooks;
  return hooks;
}

std::function<void()> ListHelp(int helpContext) {
  return [helpContext] {
    if (ListHooks().callHelp)
      ListHooks().callHelp(helpContext);
  };
}

} // namespace dz
