/*
 * Goes through a list of window makers, and makes, shows, closes and destroys one window before
 * turning to the next, noting the sections of those that failed to open. Then it adds the main
 * window's place to two layout files. The data modules and the main window are reached through
 * global pointers, which must be set beforehand.
 */
#include "app/default_layout_windows.h"

#include "app/global_instances.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "lists/layout_storage.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/group_rights_window.h"
#include "registers/ui/owner_window.h"
#include "registers/ui/table_rights_window.h"
#include "registers/ui/tax_office_window.h"
#include "registers/ui/title_library_window.h"
#include "registers/ui/transfer_window.h"
#include "shell/default_layouts.h"
#include "shell/ui/transfer_main_window.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

namespace dz {

namespace {

// The list windows a user of the program can open, each made as its command makes it.
std::vector<std::function<TLForm *()>> ListWindowMakers() {
  // The globals are dereferenced only when a maker is called, without a null test. Only the users'
  // window can come back null, when its factory is unset or gives none.
  return {
      [] { return new TPrzelewF(*PrzDM, PMainF->settings()); },
      [] { return new TPrzKontrF(*KDM); },
      [] { return new TUrzSkarbF(*DM); },
      [] { return new TBankF(*DM); },
      [] { return new TTrescF(*PrzDM); },
      [] { return new TFirmF(*DM); },
      [] { return PMainF->UsersWindowFactory ? PMainF->UsersWindowFactory() : nullptr; },
      [] { return new TOwnerF(*DM); },
      [] { return new TBankAccountsF(*DM); },
      [] { return new TfrmGrpRights(*RDM); },
      [] { return new TfrmRights(*RDM); },
  };
}

void WriteMainWindowPlace(LayoutSet set) {
  const QString file = DefaultLayoutSetPath(Vars().MainDir, set, CurrentScreenMetrics());
  IniFile(file).Update([](IniDocument &doc) {
    const QString section = PMainF->objectName();
    // An existing section is left as it is, even without Left or Top, so a repeated run changes
    // nothing here.
    if (!doc.SectionExists(section)) {
      doc.SetValue(section, QStringLiteral("Left"), QStringLiteral("0"));
      doc.SetValue(section, QStringLiteral("Top"), QStringLiteral("0"));
    }
  });
}

} // namespace

QStringList WriteListWindowDefaults() {
  QStringList failed;
  for (const auto &make : ListWindowMakers()) {
    std::unique_ptr<TLForm> window(make());
    // A window that was not made is skipped and not reported as failed.
    if (!window)
      continue;
    window->ShowModeless();
    // Lets the events queued by the show run before the failure flag is read.
    QCoreApplication::processEvents();
    if (window->OpeningFailed())
      failed << window->IniSection;
    // Failed windows are closed too. Pending events run once more while the window still exists,
    // since it is destroyed at the end of this pass.
    window->close();
    QCoreApplication::processEvents();
  }
  WriteMainWindowPlace(LayoutSet::Kind1);
  WriteMainWindowPlace(LayoutSet::Query);
  return failed;
}

} // namespace dz
