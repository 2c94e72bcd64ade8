// The contractors register "KONTRAHENCI" over KONTRAH.DB of the contractors data module: TKontrF, the
// generic window (the full data "Dane" above the tabs "Nazwa do przelewu", "Telefony", "Uwagi",
// "Inne"), and TPrzKontrF, this program's, which keeps the generic controls out of sight and shows
// the tabs "&Nazwa", "&Bank", "&Kontakt", "&Uwagi", "&Inne". The name lines of a new contractor follow
// its full data, both bank combos choose in the banks register, the e-mail and web actions hand only
// a plain address or a web page to the desktop, and with the address history on the history panel
// walks KONTRADR.DB and refuses to delete an address that documents still use.
#pragma once

#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

#include <QUrl>
#include <functional>

class QTabWidget;
class QLabel;

namespace dz {

class T_KDM;
class ZDBComboBox;
class ZDBEdit;
class ZDBLookupComboBox;
class ZDBMemo;

class TKontrF : public TLPRForm {
  Q_OBJECT
public:
  explicit TKontrF(T_KDM &kdm, QWidget *parent = nullptr);

  // ---- the generic record page
  ZDBEdit *SkrotEdit = nullptr;
  ZDBMemo *DaneMemo = nullptr; // named "Dane": the history shows its rows in it
  ZDBEdit *OsobaEdit = nullptr;
  QLabel *SkrotLabel = nullptr, *DaneLabel = nullptr, *OsobaLabel = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsPrzelew = nullptr, *tsTelefony = nullptr, *tsUwagi = nullptr, *tsInne = nullptr, *tsFK = nullptr;
  ZDBEdit *PSkrotEdit = nullptr, *NipEdit = nullptr, *Nazwa1Edit = nullptr, *Nazwa2Edit = nullptr;
  ZDBLookupComboBox *BankCombo = nullptr;
  QLabel *BankLabel = nullptr, *KontoLabel = nullptr;
  ZDBEdit *KontoEdit = nullptr, *LkEdit = nullptr;
  ZDBEdit *TelEdits[4] = {}; // "Tel1" … "Tel4" (shown as "Fax")
  ZDBEdit *EmailEdit = nullptr, *WwwEdit = nullptr;
  QToolButton *EmailBtn = nullptr, *WwwBtn = nullptr;
  ZDBMemo *UwagiMemo = nullptr;
  ZDBMemo *KorespMemo = nullptr; // "Dane do korespondencji"
  ZDBComboBox *WojCombo = nullptr;
  ZDBEdit *KodEdit = nullptr;
  ZDBEdit *FKEdits[4] = {};
  QAction *actEmail = nullptr, *actWWW = nullptr; // the grid menu's miEmail and miWww
  QAction *MulticashPKOSA1 = nullptr;
  QAction *miKoperty = nullptr, *miNaklejki = nullptr, *miPelneDaneKontrahenta = nullptr, *miPismo = nullptr;

  // How an address is handed to the desktop (QDesktopServices by default; tests record it).
  std::function<bool(const QUrl &)> OpenAddress;

  void actEmailExecute();
  void actWWWExecute();
  // The bank lookup of both bank combos.
  void BankComboKartotekaClick(int key, int &chooseResult, int currentId);
  // Empty here; a descendant follows the shown address.
  virtual void AddressHistoryScrolled() {}
  // Writes the texts still waiting in the record page's edits and memos into their fields.
  void CommitPendingEdits();

  void FormShow() override;
  void BtnDelClick() override;
  void HistoryRowDeleted() override;
  void UpdateHistoryButtons() override;
  void PrintMenuPopup() override;

protected:
  void BeforeShow() override;
  bool FormCloseQuery() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  void GridMenuAboutToShow();
  T_KDM &kdm_;
  // The page's controls with the contractor's fields they show.
  FieldBindings fields_;

public:
  // "Pełne dane &kontrahenta" made ready as the print menu opens: the card's template variants, or
  // the card of the current contractor as the item's click; disabled without the hooks
  // (contractor_card_item.cpp).
  void PrepareContractorCard();
};

class TPrzKontrF : public TKontrF {
  Q_OBJECT
public:
  explicit TPrzKontrF(T_KDM &kdm, QWidget *parent = nullptr);

  QWidget *tsBank = nullptr;
  ZDBLookupComboBox *cmbBank = nullptr;

  void FormShow() override;
  void PozycjaKeyDown(int key, KeyMods mods) override;

protected:
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Enter on the last field of a tab: the next tab.
  void NextTab();
};

// The main window's contractors register while it exists (installed by the program); the transfer
// register's recipient lookups borrow it and never free it.
std::function<TPrzKontrF *()> &SharedContractorWindow();

} // namespace dz
