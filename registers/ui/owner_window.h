// TOwnerF: the owners of the current firm, "WŁAŚCICIELE", over the central data module's Owners.DB,
// a detail of the firms table. A list with a record page: the name and kind above the tabs
// "Dane personalne", "Adresy" (the registered, residence and correspondence addresses),
// "Ubezpieczenia" and "Podatki". The residence and the correspondence address can be "as" another
// one: the choice copies that address and locks the tab's fields until another choice is clicked.
#pragma once

#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

class QPushButton;
class QTabWidget;

namespace dz {

class TDM;
class ZDBComboBox;
class ZDBEdit;
class ZDBLookupComboBox;
class ZDBRadioGroup;

class TOwnerF : public TLPRForm {
  Q_OBJECT
public:
  explicit TOwnerF(TDM &dm, QWidget *parent = nullptr);

  ZDBEdit *NazwiskoEdit = nullptr;
  ZDBEdit *ImieEdit = nullptr;
  ZDBComboBox *RodzajCombo = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsDanePersonalne = nullptr, *tsAdresy = nullptr, *tsUbezpieczenia = nullptr, *tsPodatki = nullptr;
  QTabWidget *AdresyControl = nullptr;
  QWidget *tsZameldowania = nullptr, *tsZamieszkania = nullptr, *tsKorespondencji = nullptr;
  ZDBRadioGroup *DBRadioGroup4 = nullptr; // "@ZOps"
  ZDBRadioGroup *DBRadioGroup5 = nullptr; // "@KOps"
  QPushButton *KartaZasilkowaBtn = nullptr;
  ZDBLookupComboBox *UrzadCombo = nullptr;

  // Options 0-4 of both radio groups: 0 and 1 the residence, 2-4 the correspondence.
  void ApplyAddressOption(int option);
  // The tab's own data controls read-only in light grey without tab stop (lock), or editable; its
  // lookups never show their library button; its plain buttons off while locked.
  void LockAddressPage(QWidget *tab, bool lock);
  void DBRadioGroup4Click();
  void DBRadioGroup5Click();
  void ZDBLookupComboBox1KartotekaClick(int key, int &chooseResult, int currentId);

  void FormShow() override;

protected:
  void BeforeShow() override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  void SourceDataChange();
  QWidget *AddressTab(const QString &prefix);

  TDM &dm_;
  // Controls bound once the table is known: the field each shows.
  // The page's controls with the owner's fields they show.
  FieldBindings fields_;
};

// The tax offices ordered by name for a lookup being entered (the index "Nazwa urzędu skarbowego").
void TaxOfficesByName(TDM &dm);

} // namespace dz
