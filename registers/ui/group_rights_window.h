// The user groups window "GRUPY UŻYTKOWNIKÓW" over the rights module's RIGHTS.DB: a list of the
// groups with a record page of the group's name, its kind of rights ("Nadzór", the derivation
// button), the windows it may open and its supervision rights, and the button that opens the table
// rights of the group ("Zaawansowane"). T_frmGrpRights is the window the group structure shares;
// TfrmGrpRights adds this program's windows, the data-access level, the closing right and the
// automatic closing date, which the administrators' group alone shows and changes.
#pragma once

#include "lists/ui/lprform.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace dz {

class TRDM;
class ZDBCheckBox;
class ZDBEdit;
class ZDBRadioGroup;

class T_frmGrpRights : public TLPRForm {
  Q_OBJECT
public:
  explicit T_frmGrpRights(TRDM &rdm, QWidget *parent = nullptr);

  ZDBEdit *NazwaEdit = nullptr;
  QGroupBox *RodzajPrawBox = nullptr; // "Rodzaj praw"
  ZDBCheckBox *chkNadzor = nullptr;   // NAD
  QPushButton *UstawPrawaBtn = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsGlowneOkna = nullptr; // "Główne okna"
  QWidget *tsNadzor = nullptr;     // "Nadzór"
  ZDBCheckBox *chkParametry = nullptr, *chkArchiwizacja = nullptr, *chkEksport = nullptr,
              *chkNarzedzia = nullptr, *chkGrupy = nullptr;
  QPushButton *ZaawansowaneBtn = nullptr;

  void ZaawansowaneBtnClick();
  void UstawPrawaBtnClick();
  void MainPageChange() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  // A record page control bound to a Boolean field of the group.
  ZDBCheckBox *GroupBox(QWidget *page, const QString &caption, const char *field, int x, int y);
  // Binds the record page's controls once the table is known.
  virtual void BindControls();

  TRDM &rdm_;
  QList<QPair<ZDBCheckBox *, QString>> boxes_;
};

class TfrmGrpRights : public T_frmGrpRights {
  Q_OBJECT
public:
  explicit TfrmGrpRights(TRDM &rdm, QWidget *parent = nullptr);

  ZDBRadioGroup *rgDostep = nullptr; // "Dostęp do danych" on PRZELEWY
  ZDBCheckBox *chkPrzelewy = nullptr, *chkKontrahenci = nullptr, *chkUrzedy = nullptr, *chkBanki = nullptr,
              *chkFirmy = nullptr;
  ZDBCheckBox *chkZamykanie = nullptr;
  QLabel *lblAutoData = nullptr; // "Auto. data zamkn."
  QSpinBox *seAutoData = nullptr;

  // The spin edit and its label are for the administrators' group only.
  void SourceDataChange();
  // A new value of the spin edit is stored at once, silently.
  void seAutoDataChange(int value);

protected:
  void AfterShow() override;
  void BindControls() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  // The spin edit shows the group's value.
  void LoadAutoData();
  bool loading_ = false;
};

} // namespace dz
