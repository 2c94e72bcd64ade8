#include "lists/list_hooks.h"

namespace dz {

ListWindowHooks &ListHooks() {
  static ListWindowHooks hooks;
  return hooks;
}

} // namespace dz
