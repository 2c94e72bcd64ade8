#include "registers/ui/bank_window.h"

#include "data/tdm.h"
#include "foundation/ui/command_guards.h"
#include "imports/bank_library_update.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace dz {

TBankF::TBankF(TDM &dm, QWidget *parent) : TLForm(parent), dm_(dm) {
  setObjectName(QStringLiteral("BankF"));
  setWindowTitle(QStringLiteral("BANKI"));
  HelpContext = 40200;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  NeedsFirm = false;
  IniSection = QStringLiteral("Bank");
  SettingsKind = 2;
  CellEditing = true;
  SetGridColumns({{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 25},
                  {QStringLiteral("Nr banku"), QStringLiteral("Nr banku"), 13}});

  // The first extra button: off on an empty list and while a row is edited (the tool bar's rule).
  update_ = std::make_unique<LibraryUpdateCommand>(
      *this, QStringLiteral("OdczytBankow"), QStringLiteral("Pobierz aktualną listę banków z internetu"),
      false, [this] { OdczytBankowExecute(); });
  OdczytBankow = update_->Action();
  miOdczytBankowBreak = update_->Separator();
  miOdczytBankowBreak->setObjectName(QStringLiteral("miOdczytBankowBreak"));

  // The MultiCash file comes from the text-export dialog of the reports, through the hook the
  // program installs.
  MulticashPKOSA1 = AddMultiCashExport(*this, 2);
}

void TBankF::BeforeShow() {
  SetTable(&dm_.BankT);
  // The main window shows the register application-modal for browsing: it gets the browse's tools.
  if (!ChooseMode() && windowModality() == Qt::ApplicationModal && !modal_) {
    modal_ = true;
    ShowListTools();
  }
}

void TBankF::OdczytBankowExecute() {
  // Reached through a key while a download runs: that one ends first.
  if (RunningDownloads() > 0)
    return;
  BankLibraryUpdate update(dm_);
  if (Downloader)
    update.Downloader = Downloader;
  update.Run();
}

std::function<TBankF *()> &SharedBankWindow() {
  static std::function<TBankF *()> shared;
  return shared;
}

int ChooseBank(int key, int startId) {
  QWidget *caller = QApplication::activeWindow();
  TBankF *shared = SharedBankWindow() ? SharedBankWindow()() : nullptr;
  if (shared != nullptr && shared->isVisible()) {
    shared->close();
    const int chosen = shared->Choose(key, startId);
    shared->show();
    if (caller != nullptr)
      caller->activateWindow();
    return chosen;
  }
  if (DM == nullptr)
    return 0;
  TLForm *window = new TBankF(*DM);
  return TLForm::ChooseAndFree(window, key, startId);
}

} // namespace dz
