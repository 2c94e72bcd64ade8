// The table rights window "PRAWA DOSTĘPU" of one group: the rights-module rows (TBRIGHTS.DB) of the
// group current in the groups window, one per table that carries rights. The rows are made by the
// rights module alone, so the window offers no insert and no delete; a row's rights to insert, edit
// and delete (own and other users' rows) and its browsing right are changed on the record page.
#pragma once

#include "lists/ui/lprform.h"

class QLabel;

namespace dz {

class TRDM;
class ZDBCheckBox;
class ZDBEdit;
class ZDBRadioGroup;

class TfrmRights : public TLPRForm {
  Q_OBJECT
public:
  explicit TfrmRights(TRDM &rdm, QWidget *parent = nullptr);

  ZDBCheckBox *chkF7 = nullptr;  // "Wprowadzanie rekordów"
  ZDBCheckBox *chkF6 = nullptr;  // "Poprawianie rekordów"
  ZDBCheckBox *chkF8 = nullptr;  // "Usuwanie rekordów"
  ZDBCheckBox *chkF6A = nullptr; // "Poprawianie cudzych rekordów"
  ZDBCheckBox *chkF8A = nullptr; // "Usuwanie cudzych rekordów"
  ZDBRadioGroup *rgF = nullptr;  // "Przeglądanie" on F, three ways (hidden here)
  QLabel *lblFiltr = nullptr;    // "Filtr przeglądania"
  ZDBEdit *FiltrEdit = nullptr;
  ZDBRadioGroup *rgFF = nullptr; // "Przeglądanie" on FF, two ways

  // The filter is shown exactly for a row restricted by it; the boxes for other users' rows are
  // enabled by their own boxes.
  void SourceDataChange();
  void FilterVisibility();
  // The rows are made automatically: an insert asked for is refused.
  void F7BtnClick() override;

protected:
  void BeforeShow() override;
  void AfterShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  void RefuseInsert();
  TRDM &rdm_;
};

} // namespace dz
