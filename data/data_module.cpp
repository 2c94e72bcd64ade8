/*
 * Keeps the list of live data modules and gives member tables their common settings. Constructing
 * a module appends it to the list and destroying it takes it out, so a loop over the list must not
 * create or destroy modules.
 */
#include "data/data_module.h"

#include "foundation/ztable.h"

#include <algorithm>

namespace dz {

namespace {

// Built on first use, so a module constructed during static initialization elsewhere still finds a
// list.
std::vector<DataModule *> &Registry() {
  static std::vector<DataModule *> modules;
  return modules;
}

} // namespace

DataModule::DataModule(TableHome home) : home_(home) {
  Registry().push_back(this);
}

DataModule::~DataModule() {
  auto &modules = Registry();
  modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
}

// Call once per table: AddComponent does not look for duplicates.
void DataModule::SetUpTable(ZTable &t, const char *component, const char *file, const char *outName) {
  t.setName(QString::fromUtf8(component));
  t.setTableName(QString::fromUtf8(file));
  t.SetOutTableName(QString::fromUtf8(outName));
  t.Bin = home_ == TableHome::Bin;
  t.BeforeDeleteConfirmation = true;
  t.BeforePostConfirmation = false;
  t.BeforeEditConfirmation = false;
  t.BeforeCancelConfirmation = false;
  t.RefreshEnabled = true;
  t.AfterScrollWithRefresh = false;
  AddComponent(t);
}

const std::vector<DataModule *> &DataModules() {
  return Registry();
}

} // namespace dz
