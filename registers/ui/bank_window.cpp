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

  const QString text = QStringLiteral("Pobierz aktualną listę banków z internetu");
  OdczytBankow = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), text, this);
  OdczytBankow->setObjectName(QStringLiteral("OdczytBankow"));
  OdczytBankow->setToolTip(text);
  auto run = [this] { Guarded(this, [this] { OdczytBankowExecute(); }); };
  connect(OdczytBankow, &QAction::triggered, this, run);
  // The first extra button: off on an empty list and while a row is edited (the tool bar's rule).
  Tools.extraUsed[0] = true;
  QToolButton *add1 = ExtraButtons[0];
  add1->setIcon(OdczytBankow->icon());
  add1->setToolTip(text);
  connect(add1, &QToolButton::clicked, this, run);
  downloadWatch_ = std::make_unique<DownloadWatch>([this, add1](bool running) {
    OdczytBankow->setEnabled(!running);
    if (running) {
      buttonWasEnabled_ = add1->isEnabled();
      add1->setEnabled(false);
    } else {
      add1->setEnabled(buttonWasEnabled_);
    }
  });

  QAction *first = GridPopupMenu->actions().value(0);
  GridPopupMenu->insertAction(first, OdczytBankow);
  miOdczytBankowBreak = GridPopupMenu->insertSeparator(first);
  miOdczytBankowBreak->setObjectName(QStringLiteral("miOdczytBankowBreak"));

  // The MultiCash file comes from the text-export dialog of the reports, through the hook the
  // program installs.
  QMenu *exports = miEksport->menu();
  exports->addSeparator();
  MulticashPKOSA1 = exports->addAction(QStringLiteral("Multicash PKO SA"));
  MulticashPKOSA1->setObjectName(QStringLiteral("MulticashPKOSA1"));
  MulticashPKOSA1->setEnabled(bool(PrintHooks().multiCashExport));
  connect(exports, &QMenu::aboutToShow, this,
          [this] { MulticashPKOSA1->setEnabled(bool(PrintHooks().multiCashExport)); });
  connect(MulticashPKOSA1, &QAction::triggered, this, [this] {
    Guarded(this, [this] {
      if (PrintHooks().multiCashExport)
        PrintHooks().multiCashExport(*this, 2);
    });
  });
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
