// A step that runs when the scope ends, whatever way: the end of a run that must also come after a
// failure (a mark cleared, a setting put back).
#pragma once

#include <functional>
#include <utility>

namespace dz {

class AtScopeExit {
public:
  explicit AtScopeExit(std::function<void()> f) : f_(std::move(f)) {}
  ~AtScopeExit() { f_(); }
  AtScopeExit(const AtScopeExit &) = delete;
  AtScopeExit &operator=(const AtScopeExit &) = delete;

private:
  std::function<void()> f_;
};

} // namespace dz
