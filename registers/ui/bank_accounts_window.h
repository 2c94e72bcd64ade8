// TBankAccountsF: the bank accounts of the current firm, "RACHUNKI BANKOWE - <firm>", over the
// central data module's BANKACC.DB, a detail of the firms table. A list with a record page; the
// grid's menu makes the current account the firm's default one, and the "Bank" combo chooses its
// bank in the banks register.
#pragma once

#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

namespace dz {

class TDM;
class ZDBCheckBox;
class ZDBEdit;
class ZDBLookupComboBox;

class TBankAccountsF : public TLPRForm {
  Q_OBJECT
public:
  explicit TBankAccountsF(TDM &dm, QWidget *parent = nullptr);

  ZDBEdit *NazwaEdit = nullptr;
  ZDBCheckBox *DomyslnyCheck = nullptr;
  ZDBEdit *LkEdit = nullptr;
  ZDBEdit *KontoEdit = nullptr;
  ZDBLookupComboBox *BankCombo = nullptr;
  ZDBEdit *NrKlientaEdit = nullptr;
  QAction *Ustawjakodomylny1 = nullptr;

  // CaptionBase "RACHUNKI BANKOWE - " and the firm's name, the caption with the highlighted suffix.
  virtual void UpdateCaption();
  void Ustawjakodomylny1Click();
  // The bank lookup of the "Bank" combo.
  void _3KartotekaClick(int key, int &chooseResult, int currentId);

  void FormShow() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  TDM &dm_;
  // The page's controls with the account's fields they show.
  FieldBindings fields_;
};

// A bank accounts window over the program's central data module, owned by the application.
TBankAccountsF *NewBankAccountsWindow();

} // namespace dz
