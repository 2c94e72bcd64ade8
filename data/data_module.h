// What every data module of the program is as a whole: an owner of datasets ("components") that
// the rest of the program reaches by module, and a member of the run's list of modules, so that
// program-wide passes (closing the tables of one folder, installing the highlight filter) can walk
// every table of every module.
#pragma once

#include "platform/db_dataset.h"

#include <vector>

namespace dz {

class DataModule {
public:
  DataModule();
  virtual ~DataModule();
  DataModule(const DataModule &) = delete;
  DataModule &operator=(const DataModule &) = delete;

  // The module's datasets in the order they were added (its window description's order).
  const std::vector<Dataset *> &Components() const { return components_; }

protected:
  // Adds a dataset the module owns (a member) to its component list.
  void AddComponent(Dataset &dataset) { components_.push_back(&dataset); }

private:
  std::vector<Dataset *> components_;
};

// The data modules alive now, in the order they were created.
const std::vector<DataModule *> &DataModules();

} // namespace dz
