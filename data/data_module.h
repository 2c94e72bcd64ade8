// What every data module of the program is as a whole: an owner of datasets ("components") that
// the rest of the program reaches by module, and a member of the run's list of modules, so that
// program-wide passes (closing the tables of one folder, installing the highlight filter) can walk
// every table of every module.
#pragma once

#include "platform/db_dataset.h"

#include <functional>
#include <vector>

namespace dz {

class ZTable;

class DataModule {
public:
  // Where the module's tables lie: the common BIN folder or the current firm's folder.
  enum class TableHome { Firm, Bin };

  explicit DataModule(TableHome home = TableHome::Firm);
  virtual ~DataModule();
  DataModule(const DataModule &) = delete;
  DataModule &operator=(const DataModule &) = delete;

  // The module's datasets in the order they were added (its window description's order).
  const std::vector<Dataset *> &Components() const { return components_; }

protected:
  // Adds a dataset the module owns (a member) to its component list.
  void AddComponent(Dataset &dataset) { components_.push_back(&dataset); }
  // Names a member table (its component name, its file and the name its messages use), gives it
  // the modules' common settings (a delete is confirmed, other changes are not; it refreshes, a
  // scroll does not) and adds it to the components.
  void SetUpTable(ZTable &t, const char *component, const char *file, const char *outName);

private:
  TableHome home_;
  std::vector<Dataset *> components_;
};

// Binds a handler to a dataset event ahead of or after the one already bound, keeping both.
inline void PrependHandler(std::function<void(Dataset &)> &slot, std::function<void(Dataset &)> first) {
  auto previous = std::move(slot);
  slot = [first = std::move(first), previous = std::move(previous)](Dataset &ds) {
    first(ds);
    if (previous)
      previous(ds);
  };
}
inline void AppendHandler(std::function<void(Dataset &)> &slot, std::function<void(Dataset &)> last) {
  auto previous = std::move(slot);
  slot = [last = std::move(last), previous = std::move(previous)](Dataset &ds) {
    if (previous)
      previous(ds);
    last(ds);
  };
}

// The data modules alive now, in the order they were created.
const std::vector<DataModule *> &DataModules();

} // namespace dz
