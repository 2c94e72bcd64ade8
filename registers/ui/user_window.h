// TUserF: the users window "UŻYTKOWNICY", the register of user accounts over the central data
// module's USERS.DB with the users module's rules. From it an administrator also asks another
// program copy to end its session ("O&dłącz") and clears the marks of users who are no longer
// there ("Sprawdź czy na pewno podłączeni"). The password edit never shows a stored password: a
// typed one becomes the user's verifier and an emptied one means no password.
#pragma once

#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace dz {

class TDM;
class UserAccounts;
class ZDBEdit;
class ZDBLookupComboBox;
class ZDBCheckBox;

class TUserF : public TLPRForm {
  Q_OBJECT
public:
  TUserF(TDM &dm, UserAccounts &accounts, QWidget *parent = nullptr);
  ~TUserF() override;

  ZDBEdit *NazwaEdit = nullptr;
  QLineEdit *HasloEdit = nullptr;
  ZDBEdit *ImieEdit = nullptr;
  ZDBEdit *NazwiskoEdit = nullptr;
  ZDBLookupComboBox *cmbRights = nullptr;
  ZDBCheckBox *chkInUse = nullptr;
  ZDBCheckBox *chkForceEnd = nullptr;
  ZDBCheckBox *chkPassChange = nullptr;
  QPushButton *DisconnectBtn = nullptr;
  QWidget *SymbolEdit = nullptr, *MiejscowoscEdit = nullptr, *CrmEdit = nullptr;
  QList<QWidget *> HiddenOnShow; // "Symbol", "Miejscowość", "CRM" with their labels
  QAction *miCheckLoggedUsers = nullptr;
  QTimer *Timer = nullptr;

  void DisconnectBtnClick();
  void TimerTimer();
  void miCheckLoggedUsersClick();
  void SourceDataChange();
  // The group choice: for users above 1.
  void GroupChoiceByRow();

  void FormShow() override;
  void FormClose() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  void ShowPassword();

  TDM &dm_;
  // The page's controls with the user's fields they show.
  FieldBindings fields_;
  UserAccounts &accounts_;
  bool passwordTyped_ = false;
  bool showingPassword_ = false;
};

} // namespace dz
