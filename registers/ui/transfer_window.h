// The transfer register "PRZELEWY" over the transfers module's NPrzelew.DB for the working period,
// and its record page "Pozycja" in the layout of the row's kind: the ordinary, the tax, and the
// older and newer ZUS panel, swapped in the group box whenever the current row changes. The grid
// paints rows with wrong check digits red and shows the kind's icon; the record page switches a
// row between transfer order and cash payment form and shows the check digits and bank names of
// the account numbers in the hints while they are typed.
//
// TNPrzelewF is the generic register, TPrzelewF this program's, the one the main window makes once
// and keeps for the run. It opens the payroll import, the printouts, the print parameters and the
// bank exports itself; the print dialog and the windows above it come through TransferRegisterHooks,
// and an entry whose hook is missing stays disabled.
#pragma once

#include "data/przdm.h"
#include "lists/ui/lprform.h"
#include "platform/db_database.h"
#include "printing/print_config.h"
#include "registers/transfer_entry_rules.h"
#include "registers/transfer_register_rules.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QPoint;
class QStackedWidget;

namespace dz {

class Settings;
class T_PrzDM;
class TPrnRangeF;
class ZDBCheckBox;
class ZDBComboBox;
class ZDBDate;
class ZDBEdit;
class TransferEntryFilter;

// The register's print configuration of the row's kind, as the register sees it: it reads what its
// record page shows and hands the whole object to the printouts.
class TransferPrintConfig {
public:
  virtual ~TransferPrintConfig() = default;
  // The parameters of kind 0 ordinary, 1 tax or 2 ZUS over the base section "Veririv"; the user's
  // own values count only with `perUser`.
  virtual void Load(int kind, bool perUser) = 0;
  // Whether a Load has run (before it every parameter is zero).
  virtual bool Loaded() const = 0;
  // "SlownieWSkrocie": the amount in words in digit syllables.
  virtual bool AmountInWordsShort() const = 0;
  // "PelnyTypWydruku" (the whole form on blank paper) and "RodzajNadruku" (the layout number): the
  // two that choose the printer family.
  virtual bool FullPrint() const = 0;
  virtual int Layout() const = 0;
  // Stores the parameters as they are now.
  virtual void Save() = 0;
};

// The program's configuration: TPrintPrzelCfg of the printouts.
class TransferPrintCfg : public TransferPrintConfig {
public:
  explicit TransferPrintCfg(Settings &settings) : Cfg(settings) {}
  void Load(int kind, bool perUser) override { Cfg.Load(kind, TPrintPrzelCfg::kBaseSection, perUser); }
  bool Loaded() const override { return !Cfg.Section().isEmpty(); }
  bool AmountInWordsShort() const override { return Cfg.SlownieWSkrocie; }
  bool FullPrint() const override { return Cfg.PelnyTypWydruku; }
  int Layout() const override { return Cfg.RodzajNadruku; }
  void Save() override { Cfg.Save(); }

  TPrintPrzelCfg Cfg;
};

// What the layers above give the transfer register: the windows that live above it.
struct TransferRegisterHooks {
  // The main window's contractor register while it exists.
  std::function<TLForm *()> sharedContractorWindow;
  // A new contractor register for the lookups, owned by the application.
  std::function<TLForm *()> newContractorWindow;
  // The program's one print dialog "WYDRUK", shown before every transfer printout, the collective
  // order and the control list. Unset or none: they print nothing.
  std::function<TPrnRangeF *()> printDialog;
  // The main window's footer of the list printouts (kinds 0 and 2). Unset: no footer lines.
  std::function<QString(int kind)> printFooter;
  // The main window's tax offices register while it exists.
  std::function<TLForm *()> sharedTaxOfficeWindow;
};
TransferRegisterHooks &TransferHooks();

// The controls every panel has: the W/P buttons, the payer's account with its check digits and its
// own-account button, the amount in words in their place on a cash payment form, and the labels
// that change with the form.
struct TransferPanelControls {
  TransferPanel kind = TransferPanel::Ordinary;
  QWidget *panel = nullptr;
  QToolButton *WBtn = nullptr, *PBtn = nullptr;
  ZDBEdit *KwotaEdit = nullptr;
  QLabel *ZLkLabel = nullptr;   // "l.k." before the payer's check digits
  QLabel *PayerLabel = nullptr; // the long label above the payer's account
  ZDBEdit *ZLkEdit = nullptr;
  ZDBEdit *OrdererEdit = nullptr;
  QToolButton *OrdererOwnBtn = nullptr; // payer from the firm's own accounts (not on the newer ZUS)
  QLineEdit *SlownieEdit = nullptr;     // the amount in words
  ZDBEdit *Nazwa1Zlec = nullptr, *Nazwa2Zlec = nullptr;
  QWidget *focusControl = nullptr;
};

class TNPrzelewF : public TLPRForm, public DatasetObserver {
  Q_OBJECT
public:
  TNPrzelewF(T_PrzDM &przdm, Settings &settings, QWidget *parent = nullptr);
  ~TNPrzelewF() override;

  // ---- fields of the register
  int NewKind = 0;
  bool SearchLib = true;
  bool SuppressDataChange = false;
  QPointer<TLForm> ContractorWindow;
  std::unique_ptr<TransferPrintConfig> PrintCfg;

  // ---- the record page
  QStackedWidget *PanelStack = nullptr; // the panel of the row's kind; the others wait hidden in it
  std::array<TransferPanelControls, 4> Panels{};
  QWidget *ZwyklyPanel = nullptr, *PodatkiPanel = nullptr, *ZusPanel = nullptr, *Zus1Panel = nullptr;
  QLabel *DataLabel = nullptr;
  ZDBDate *DataEdit = nullptr;
  ZDBCheckBox *WyeksportowanyCheck = nullptr;
  // Ordinary panel.
  ZDBEdit *ZwNazwaOdb1 = nullptr, *ZwNazwaOdb2 = nullptr, *ZwLkEdit = nullptr, *ZwNrBankuEdit = nullptr,
          *ZwNrRachOdbEdit = nullptr, *ZwWalutaEdit = nullptr, *ZwTytul1 = nullptr, *ZwTytul2 = nullptr;
  QToolButton *ZwOdbiorcaBtn = nullptr, *ZwOdbOwnBtn = nullptr, *ZwZleceniodawcaBtn = nullptr,
              *ZwTytulBtn = nullptr;
  // Tax panel.
  ZDBEdit *PoNazwaOdb1 = nullptr, *PoNazwaOdb2 = nullptr, *PoLkEdit = nullptr, *PoNrBankuEdit = nullptr,
          *PoNrRachOdbEdit = nullptr, *PoNipEdit = nullptr, *PoRokEdit = nullptr, *PoNrOkresuEdit = nullptr,
          *PoTytul1 = nullptr, *PoTytul2 = nullptr;
  QLabel *PoRodzajRachLabel = nullptr;
  ZDBComboBox *PoRodzajRachCombo = nullptr, *PoTypIdentCombo = nullptr, *PoTypOkresuCombo = nullptr;
  QToolButton *PoUrzadBtn = nullptr, *PoZleceniodawcaBtn = nullptr, *PoSymbolBtn = nullptr,
              *PoIdentyfikacjaBtn = nullptr;
  // Older ZUS panel.
  ZDBEdit *ZuLkEdit = nullptr, *ZuNipEdit = nullptr, *ZuIdUzupEdit = nullptr, *ZuDeklaracjaEdit = nullptr,
          *ZuNrDeklEdit = nullptr;
  QLabel *ZuPrefixLabel = nullptr;
  ZDBComboBox *ZuNrRachCombo = nullptr, *ZuTypIdUzupCombo = nullptr, *ZuTypWplatyCombo = nullptr;
  QToolButton *ZuZleceniodawcaBtn = nullptr;
  // Newer ZUS panel.
  QComboBox *Zu1RodzajSkladkiCombo = nullptr; // "Nr rachunku ZUS" shown by its names
  ZDBEdit *Zu1NrRachBankowyEdit = nullptr, *Zu1NipEdit = nullptr, *Zu1IdUzupEdit = nullptr,
          *Zu1NrDeklEdit = nullptr, *Zu1DeklaracjaEdit = nullptr, *Zu1Tytul2 = nullptr;
  ZDBComboBox *Zu1TypIdUzupCombo = nullptr, *Zu1TypWplatyCombo = nullptr;
  QToolButton *Zu1ZleceniodawcaBtn = nullptr;

  // ---- actions
  QAction *ExportAction = nullptr;                  // "Eksport do systemów bankowych" (Add2Btn)
  QAction *ImportAction = nullptr;                  // "Import z programu glimorPłace" (Add1Btn)
  std::array<QPushButton *, 3> PrintParamButtons{}; // "Z&wykły", "&Podatki", "&ZUS"

  // ---- printing and export (transfer_actions.cpp)
  QAction *miPrzelew_Wplata = nullptr;            // "Polecenie przelewu" / "Wpłata gotówkowa"
  QAction *miZbiorczepolecenieprzelewu = nullptr; // "Z&biorcze polecenie przelewu"
  QMenu *ppmExport = nullptr;                     // the systems, "Lista kontrolna", "Wyzeruj znacznik"
  QAction *miListaKontrolna = nullptr;
  QAction *miWyzerujZnacznik = nullptr;
  // The forms of the printer families and the control list, made on first use.
  std::array<QPointer<QObject>, kTransferPrintFamilies> PrintForms{};
  QPointer<QObject> KontroForm;
  // Pops the export menu at a point and returns the chosen item (none: null); tests give their own.
  std::function<QAction *(QMenu &menu, const QPoint &at)> PopExportMenu;
  void PrintMenuPopup() override;
  void miPrzelew_WplataClick();
  void miZbiorczepolecenieprzelewuClick();
  // "Z&wykły", "&Podatki", "&ZUS" of "Parametry wydruków".
  void PrintParamsClick(int kind);
  void actExpBankExecute();
  // Where the export menu pops: below Add2Btn, never left of the screen.
  QPoint ExportMenuPoint() const;
  void ExportEntryClick(int system);
  void ListaKontrolnaClick();
  void WyzerujZnacznikClick();

  // ---- virtual operations of the register
  virtual TLForm *CreateKontrForm() { return nullptr; }
  virtual void LoadPrintCfg();
  virtual void AfterBulkChange() {}
  virtual void SetWP(const QString &value);
  virtual void PrintOwnerDataSet() {}

  // ---- the record page
  void ArrangeForKind(int kind);
  // The panel in the group box now.
  TransferPanel ShownPanel() const { return shownPanel_; }
  void SourceDataChange(Field *field);
  void WBtnClick();
  void PBtnClick();
  // The hints of the messages 0x424 … 0x427.
  void RecipientAccountHints(); // 0x424: ordinary panel
  void ZusAccountHints();       // 0x425: older ZUS panel
  void OrdererAccountHints();   // 0x426: all panels
  void TaxAccountHints();       // 0x427: tax panel
  // The actions' states by the right "NA_EI" and the rows.
  void UpdateActions();
  // The firm's current names from FIRMY ("Nazwa 1", "Nazwa 2", "Nazwa").
  struct FirmNames {
    QString name1, name2, shortName;
  };
  virtual FirmNames CurrentFirmNames() const;

  // ---- list-window operations
  void FillIndexCombo() override;
  void RefreshPeriod() override;
  void LoadPeriod() override;
  void SavePeriod() override;
  void BeforeCallStatus() override;
  void AfterCallStatus() override;
  void FormShow() override;
  void FormClose() override;

  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;

  // ---- entering a transfer (transfer_entry.cpp)
  QMenu *ppmInsert = nullptr; // "&1. Zwykły", "&2. Podatki", "&3. ZUS"
  // Pops the insert menu at a point and returns the chosen item (none: null); tests give their own.
  std::function<QAction *(QMenu &menu, const QPoint &at)> PopInsertMenu;
  // The insert menu below the navigator's Insert button, then the chosen kind's insert.
  void InsertFromMenu();
  // Inserts a row of the kind (0 ordinary, 1 tax, 2 ZUS).
  void InsertKind(int kind);
  // Before an insert: false when the user went to enter the firm's missing data (the insert is withdrawn).
  virtual bool FirmDataCheck();
  virtual TLPRForm *CreateFirmForm();
  virtual TLPRForm *CreateBankAccountsForm();
  virtual TLForm *CreateTaxOfficeForm();
  // A new row takes its kind's defaults from the transfers module and the panel of its kind.
  void NewRecordDefaults();
  void PozycjaKeyDown(int key, KeyMods mods) override;
  OwnAccountButtons VisibleOwnAccountButtons() const;
  void RunLookup(TransferLookup lookup);
  void NazwaOdbiorcyBtnClick();
  void NazwaZleceniodawcyBtnClick();
  void NrBankuOdbBtnClick();
  void NrBankuZlecBtnClick();
  void UrzSkarbBtnClick();
  void TytulemBtnClick();
  void SymbolBtnClick();
  void IdentyfikacjaBtnClick();

  // ---- changes of the highlighted transfers (transfer_bulk_changes.cpp), in "Podświetlenia"
  QAction *Zmienrrachunkuzleceniodawcy1 = nullptr; // "Zmień nr rachunku zleceniodawcy"
  QAction *Zmiedat1 = nullptr;                     // "Zmień datę"
  void Zmienrrachunkuzleceniodawcy1Click();
  void Zmiedat1Click();

protected:
  void BeforeShow() override;
  void FormActivate() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  void keyPressEvent(QKeyEvent *event) override;
  void SetCaptions();
  // The panel of a focused control; null outside every panel.
  const TransferPanelControls *PanelOf(const QWidget *control) const;

  T_PrzDM &przdm_;
  Settings &settings_;

private:
  void BuildPanels();
  void BuildPrintAndExport();
  void FreePrintForms();
  void BuildOrdinaryPanel(TransferPanelControls &c);
  void BuildTaxPanel(TransferPanelControls &c);
  void BuildOldZusPanel(TransferPanelControls &c);
  void BuildNewZusPanel(TransferPanelControls &c);
  void BindControls(ZTable &t);
  void SyncZusKindCombo();
  void ZusKindChosen(int index);
  void PaintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                 bool selectedCell) const;
  // The bank's name by its number, kept until BANK.DB changes.
  void SetUpEntry();
  bool LookupStarts() const;
  // Puts the row into edit for a lookup's choice; false when the user gave up a locked row.
  bool EditForLookup();
  // Focuses a lookup's next control (its text selected) and keeps it as the control an activation
  // of the window comes back to until the user moves on.
  void FocusIfShown(QWidget *control);
  void TakeLookupFocus();
  int ContractorStart(const QString &nameField);
  int ChooseContractor(int startId);
  int ChooseOwnAccount(int startId);
  int ChooseTaxOffice(int startId);
  void SetUpBulkChanges();
  QPointer<QWidget> lookupFocus_;
  QMetaObject::Connection focusWatch_;
  bool activating_ = false;
  // The change over the highlighted rows, then the count; an error is reported instead.
  void RunBulkChange(const QString &caption, const std::function<bool(ZTable &)> &wanted,
                     const std::function<void(ZTable &)> &change);

  TransferEntryFilter *entryFilter_ = nullptr;

  TransferPanel shownPanel_ = TransferPanel::Ordinary;
  bool arranged_ = false;
  bool bound_ = false;
  bool syncingZusKind_ = false;
  int wordsKind_ = -1; // the kind PrintCfg was loaded for

  // The firm's names as last read, with the change stamp of its database then: read again only once
  // that database changed (here or in another program copy), the firm or the folder changed.
  struct ChangeStamp {
    Database::ChangeStamp database;
    int firmNo = 0;
    bool operator==(const ChangeStamp &) const = default;
  };
  mutable std::optional<std::pair<ChangeStamp, FirmNames>> firmNames_;
};

class TPrzelewF : public TNPrzelewF {
  Q_OBJECT
public:
  TPrzelewF(T_PrzDM &przdm, Settings &settings, QWidget *parent = nullptr);
  TLForm *CreateKontrForm() override;
};

// The three kind icons (16 × 16: ordinary, tax, ZUS), shared with the insert menu.
const QList<QIcon> &TransferKindImages();

} // namespace dz
