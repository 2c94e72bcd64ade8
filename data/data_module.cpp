#include "data/data_module.h"

#include <algorithm>

namespace dz {

namespace {

std::vector<DataModule *> &Registry() {
  static std::vector<DataModule *> modules;
  return modules;
}

} // namespace

DataModule::DataModule() {
  Registry().push_back(this);
}

DataModule::~DataModule() {
  auto &modules = Registry();
  modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
}

const std::vector<DataModule *> &DataModules() {
  return Registry();
}

} // namespace dz
