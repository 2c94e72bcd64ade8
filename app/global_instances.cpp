#include "app/global_instances.h"

#include "app/anonim_commands.h"
#include "app/archive_commands.h"
#include "app/list_export_hooks.h"
#include "app/pin_driver_hooks.h"
#include "app/preview_hooks.h"
#include "app/report_window_hooks.h"
#include "app/restore_commands.h"
#include "app/service_exchange_commands.h"
#include "app/session_data.h"
#include "app/template_hooks.h"
#include "app/transfer_register_hooks.h"
#include "app/verify_commands.h"
#include "app/zest_sql_hooks.h"
#include "data/firm_wiring.h"
#include "foundation/downloader.h"
#include "foundation/progvars.h"
#include "imports/ui/import_dbf_dialog.h"
#include "imports/ui/payroll_import_dialog.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/ui/pdf_file_dialog.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/password_dialog.h"
#include "registers/ui/tax_office_window.h"
#include "registers/ui/title_library_window.h"
#include "registers/ui/transfer_window.h"
#include "registers/ui/user_window.h"
#include "shell/ui/firm_boxes.h"
#include "shell/ui/transfer_main_window.h"

#include <QToolButton>
#include <memory>

namespace dz {

TPrnRangeF *PrnRangeF = nullptr;
TBrowseF *BrowseF = nullptr;
TdtmWaluty *dtmWaluty = nullptr;

namespace {

// The rights data module of the run, kept by the program entry's list.
class RdmHolder : public QObject {
public:
  RdmHolder() : rdm_(std::make_unique<TRDM>()) {
    setObjectName(QStringLiteral("RDM"));
    RDM = rdm_.get();
  }
  ~RdmHolder() override {
    if (RDM == rdm_.get())
      RDM = nullptr;
  }

private:
  std::unique_ptr<TRDM> rdm_;
};

// The banks register (shown modally for browsing, and the one the bank lookups borrow while it is
// visible) and the tax offices register of the main window.
void InstallRegisterFactories(TDM &dm) {
  PMainF->SetRegisterFactory(RegisterKind::Banki, [&dm]() -> ListWindow * {
    auto *w = new TBankF(dm);
    if (PMainF)
      w->setWindowIcon(PMainF->BankiBtn->icon());
    return w;
  });
  PMainF->SetRegisterFactory(RegisterKind::Urzedy, [&dm]() -> ListWindow * { return new TUrzSkarbF(dm); });
  SharedBankWindow() = []() -> TBankF * {
    ListWindow *w = PMainF ? PMainF->RegisterWindow(RegisterKind::Banki) : nullptr;
    return w ? qobject_cast<TBankF *>(w->Widget()) : nullptr;
  };
}

// Hears every change of the firms' rows that the program makes through its firm table (a firm
// added, renamed or deleted, wherever the firms window was opened) for the main window's boxes.
class FirmsWatch : public DatasetObserver {
public:
  explicit FirmsWatch(ZTable &table) : table_(table) { table_.addObserver(this); }
  ~FirmsWatch() override { table_.removeObserver(this); }
  void datasetEvent(Dataset &, DatasetEvent event, Field *) override {
    if (event == DatasetEvent::DataChanged && PMainF)
      RefreshFirmBoxesLater(*PMainF);
  }

private:
  ZTable &table_;
};

// The central data module of the run with the users' sessions, given to the main window for the
// opening of the database.
class DmHolder : public QObject {
public:
  DmHolder() {
    setObjectName(QStringLiteral("DM"));
    services_ = std::make_unique<MainWindowServices>(*PMainF);
    dm_ = std::make_unique<TDM>(PMainF->settings(), *services_);
    DM = dm_.get();
    firms_ = MakeFirmRules(*dm_);
    RDM->AddMissingColumns = [dm = dm_.get()](ZTable &t) { dm->AddMissingCatalogueFields(t); };
    InstallPinDriverHooks(*dm_);
    session_ = std::make_unique<SessionData>(*dm_, *RDM, *services_);
    firmsWatch_ = std::make_unique<FirmsWatch>(dm_->FirmT);
    // A copy told to end does not start a new firm first.
    firms_->hooks().checkForcedLogout = [s = session_.get()] {
      if (s->CheckForcedLogout())
        throw Abort();
    };
    // Emptying a firm's folder first records and closes the main window's list windows.
    firms_->hooks().saveAndCloseListWindows = [] {
      if (PMainF)
        PMainF->SaveAndCloseListWindows();
    };
    PMainF->SetStartData(session_.get(), session_.get());
    PMainF->UsersWindowFactory = [dm = dm_.get(), s = session_.get()]() -> TLForm * {
      return new TUserF(*dm, s->Accounts());
    };
    PMainF->PasswordDialogFactory = [s = session_.get()]() -> QDialog * {
      return new TfrmPass(s->Accounts());
    };
    // The firms register, with the icon of the main window's "Firmy" button.
    PMainF->FirmsWindowFactory = []() -> TLForm * {
      TFirmF *w = NewFirmWindow();
      if (w != nullptr && PMainF)
        w->setWindowIcon(PMainF->tlbFirma->icon());
      return w;
    };
    InstallRegisterFactories(*dm_);
    InstallImportHooks(*dm_);
    InstallListExports(*PMainF);
    InstallReportWindow(*PMainF, *dm_);
    InstallArchiveCommands(*PMainF, *dm_);
    InstallVerifyCommands(*PMainF, *dm_);
    InstallRestoreCommands(*PMainF, *dm_);
    InstallAnonimCommands(*PMainF, *dm_);
    InstallServiceExchangeCommands(*PMainF, *dm_);
  }
  ~DmHolder() override {
    RemovePinDriverHooks();
    if (PMainF) {
      RemoveRestoreCommands(*PMainF);
      RemoveAnonimCommands(*PMainF);
      RemoveServiceExchangeCommands(*PMainF);
      RemoveVerifyCommands(*PMainF);
      RemoveArchiveCommands(*PMainF);
      PMainF->SetStartData(nullptr, nullptr);
      PMainF->UsersWindowFactory = nullptr;
      PMainF->PasswordDialogFactory = nullptr;
      PMainF->FirmsWindowFactory = nullptr;
      // Their windows hold the module's tables: they go first.
      for (RegisterKind kind : {RegisterKind::Banki, RegisterKind::Urzedy}) {
        PMainF->SetRegisterFactory(kind, nullptr);
        if (ListWindow *w = PMainF->RegisterWindow(kind))
          delete w->Widget();
      }
    }
    SharedBankWindow() = nullptr;
    RemoveImportHooks();
    RemoveListExports();
    RemoveReportWindow();
    firms_->hooks().checkForcedLogout = nullptr;
    firms_->hooks().saveAndCloseListWindows = nullptr;
    firmsWatch_.reset();
    session_.reset();
    firms_.reset();
    if (DM == dm_.get())
      DM = nullptr;
  }

private:
  std::unique_ptr<MainWindowServices> services_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<FirmRules> firms_;
  std::unique_ptr<SessionData> session_;
  std::unique_ptr<FirmsWatch> firmsWatch_;
};

// What the contractors module takes from the main window: the address-history flag it read from
// its marker files and the firm's section of program.ini.
class MainWindowKdmShell : public KDMShell {
public:
  bool AddressHistoryOn() const override { return PMainF && PMainF->AddressHistoryOn; }
  QString FirmSection() const override {
    const QString section = PMainF ? PMainF->settings().FirmSection() : QString();
    return section.isEmpty() ? KDMShell::FirmSection() : section;
  }
};

// The contractors module of the run, made after the central one.
class KdmHolder : public QObject {
public:
  KdmHolder() {
    setObjectName(QStringLiteral("KDM"));
    kdm_ = std::make_unique<TKDM>(*DM, PMainF->settings(), shell_);
    KDM = kdm_.get();
    // The contractors register of the main window, the one the transfer lookups borrow (unless the
    // main window was given another maker when it was made).
    installed_ = !PMainF->HasRegisterFactory(RegisterKind::Kontrahenci);
    if (installed_)
      PMainF->SetRegisterFactory(RegisterKind::Kontrahenci, [kdm = kdm_.get()]() -> ListWindow * {
        auto *w = new TPrzKontrF(*kdm);
        if (PMainF)
          w->setWindowIcon(PMainF->KontrahenciBtn->icon());
        return w;
      });
    SharedContractorWindow() = []() -> TPrzKontrF * {
      ListWindow *w = PMainF ? PMainF->RegisterWindow(RegisterKind::Kontrahenci) : nullptr;
      return w ? qobject_cast<TPrzKontrF *>(w->Widget()) : nullptr;
    };
  }
  ~KdmHolder() override {
    SharedContractorWindow() = nullptr;
    if (PMainF && installed_) {
      PMainF->SetRegisterFactory(RegisterKind::Kontrahenci, nullptr);
      if (ListWindow *w = PMainF->RegisterWindow(RegisterKind::Kontrahenci))
        delete w->Widget();
    }
    if (KDM == kdm_.get())
      KDM = nullptr;
  }

private:
  MainWindowKdmShell shell_;
  std::unique_ptr<TKDM> kdm_;
  bool installed_ = false;
};

// What the transfers module takes from the main window: the renewal of everything that follows the
// working period, after its period question moved the period.
class MainWindowPrzDmShell : public PrzDMShell {
public:
  void WorkingDateChanged() override {
    if (PMainF)
      static_cast<TMainF *>(PMainF)->WorkingDateChanged();
  }
};

// The transfer register of the main window, made once and kept for the run.
void InstallTransferRegister(TPrzDM &przdm) {
  PMainF->SetRegisterFactory(RegisterKind::Przelewy, [&przdm]() -> ListWindow * {
    auto *w = new TPrzelewF(przdm, PMainF->settings());
    w->setWindowIcon(PMainF->PrzelewyBtn->icon());
    return w;
  });
}

// The payroll import from the main window's menu, which opens the transfers first (the transfer
// register opens it itself).
void InstallPayrollImport(TPrzDM &przdm) {
  PMainF->SetPayrollImport([&przdm] {
    przdm.NPrzelewT.EnsureOpen();
    RunPayrollImportDialog(przdm, PMainF->settings(), PMainF);
  });
}

// The transfers module of the run, made after the contractors' one.
class PrzDmHolder : public QObject {
public:
  PrzDmHolder() {
    setObjectName(QStringLiteral("PrzDM"));
    przdm_ = std::make_unique<TPrzDM>(*DM, *KDM, PMainF->settings(), shell_);
    PrzDM = przdm_.get();
    // The library with every group (TresciClick), shown modally for browsing.
    installed_ = !PMainF->HasRegisterFactory(RegisterKind::Tresci);
    if (installed_)
      PMainF->SetRegisterFactory(RegisterKind::Tresci,
                                 [przdm = przdm_.get()]() -> ListWindow * { return new TTrescF(*przdm); });
    InstallTransferRegister(*przdm_);
    TransferHooks().sharedContractorWindow = []() -> TLForm * {
      return SharedContractorWindow() ? SharedContractorWindow()() : nullptr;
    };
    // The transfer lookups' own contractors register, freed after its choice.
    TransferHooks().newContractorWindow = []() -> TLForm * { return KDM ? new TPrzKontrF(*KDM) : nullptr; };
    TransferHooks().sharedTaxOfficeWindow = []() -> TLForm * {
      ListWindow *w = PMainF ? PMainF->RegisterWindow(RegisterKind::Urzedy) : nullptr;
      return w ? qobject_cast<TLForm *>(w->Widget()) : nullptr;
    };
    InstallPayrollImport(*przdm_);
    InstallTransferRegisterHooks();
    InstallTemplateHooks(*DM, *KDM, *przdm_);
  }
  ~PrzDmHolder() override {
    RemoveTemplateHooks();
    RemoveTransferRegisterHooks();
    TransferHooks().sharedContractorWindow = nullptr;
    TransferHooks().newContractorWindow = nullptr;
    TransferHooks().sharedTaxOfficeWindow = nullptr;
    if (PMainF)
      PMainF->SetPayrollImport(nullptr);
    // The register holds the module's table: it goes first.
    if (PMainF) {
      PMainF->SetRegisterFactory(RegisterKind::Przelewy, nullptr);
      if (ListWindow *w = PMainF->RegisterWindow(RegisterKind::Przelewy))
        delete w->Widget();
    }
    if (PMainF && installed_) {
      PMainF->SetRegisterFactory(RegisterKind::Tresci, nullptr);
      if (ListWindow *w = PMainF->RegisterWindow(RegisterKind::Tresci))
        delete w->Widget();
    }
    if (PrzDM == przdm_.get())
      PrzDM = nullptr;
  }

private:
  MainWindowPrzDmShell shell_;
  std::unique_ptr<TPrzDM> przdm_;
  bool installed_ = false;
};

// The currencies module of the run: it tells the central data module where the home currency is,
// and the main window reads the home currency's values through it at the end of its start-up.
// The shared downloader, made by its first user, goes with it at the end of the run.
class WalutyHolder : public QObject {
public:
  WalutyHolder() : waluty_(std::make_unique<TdtmWaluty>(*DM)) {
    setObjectName(QStringLiteral("dtmWaluty"));
    dtmWaluty = waluty_.get();
    if (PMainF)
      PMainF->HomeCurrencyReader = [w = waluty_.get()] { w->ReadHomeCurrency(); };
  }
  ~WalutyHolder() override {
    if (PMainF)
      PMainF->HomeCurrencyReader = nullptr;
    if (dtmWaluty == waluty_.get())
      dtmWaluty = nullptr;
    waluty_.reset();
    FreeSharedDownloader();
  }

private:
  std::unique_ptr<TdtmWaluty> waluty_;
};

// The print dialog keeps its choices in the user's files of the main window's settings.
TPrnRangeF *NewPrnRangeF() {
  auto *dialog = new TPrnRangeF(PMainF->settings());
  PrnRangeF = dialog;
  QObject::connect(dialog, &QObject::destroyed, [dialog] {
    if (PrnRangeF == dialog)
      PrnRangeF = nullptr;
  });
  return dialog;
}

template <class T> GlobalInstance Make(const char *name, T *&global) {
  return {QString::fromLatin1(name), [&global] {
            global = new T;
            return static_cast<QObject *>(global);
          }};
}

} // namespace

std::vector<GlobalInstance> DezozoreInstances() {
  InstallZestSqlWindow();
  return {
      MainWindowInstance(),
      {QStringLiteral("RDM"), [] { return static_cast<QObject *>(new RdmHolder); }},
      {QStringLiteral("PrnRangeF"), [] { return static_cast<QObject *>(NewPrnRangeF()); }},
      {QStringLiteral("DM"), [] { return static_cast<QObject *>(new DmHolder); }},
      {QStringLiteral("KDM"), [] { return static_cast<QObject *>(new KdmHolder); }},
      {QStringLiteral("PrzDM"), [] { return static_cast<QObject *>(new PrzDmHolder); }},
      Make("RTFForm", RTFForm),
      {QStringLiteral("BrowseF"), [] { return NewBrowseF(); }},
      {QStringLiteral("dtmWaluty"), [] { return static_cast<QObject *>(new WalutyHolder); }},
  };
}

} // namespace dz
