// The firms register "FIRMY" over the central data module's FIRM.DB: T_FirmF holds the behaviour
// (the tabs of a firm's data, the full name filling the transfer name lines, the owners and bank
// accounts windows opened from it, the tax-office lookup, the logo), TFirmF is the program's own
// window: it opens on "&Dane do przelewów" and moves between the tabs from the keyboard. The main
// window shows it modally and chooses the current firm in it; the transfer entry opens it on its
// record page when the firm's data for transfers are missing.
#pragma once

#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"
#include "registers/ui/bank_accounts_window.h"

#include <QPointer>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace dz {

class TDM;
class ZDBCheckBox;
class ZDBComboBox;
class ZDBDate;
class ZDBEdit;
class ZDBLookupComboBox;
class ZDBMemo;

class T_FirmF : public TLPRForm {
  Q_OBJECT
public:
  explicit T_FirmF(TDM &dm, QWidget *parent = nullptr);
  ~T_FirmF() override;

  ZDBEdit *NazwaEdit = nullptr; // "&Skrócona nazwa firmy"
  ZDBEdit *GrupaEdit = nullptr;
  QLabel *LogoLabel = nullptr;
  QLabel *LogoImage = nullptr;
  QMenu *LogoMenu = nullptr;
  QAction *Zmie1 = nullptr, *Usu1 = nullptr, *miSave = nullptr; // "Wczytaj", "Usuń", "Zapisz"
  QTabWidget *PageControl1 = nullptr;
  QWidget *tsDane = nullptr, *tsPrzelewy = nullptr, *tsAdres = nullptr, *tsInne = nullptr,
          *tsNotatki = nullptr;
  ZDBMemo *LongName = nullptr;
  ZDBComboBox *RodzajPodatnikaCombo = nullptr; // "&Rodzaj podatnika"
  ZDBComboBox *KsiegowoscCombo = nullptr;      // "Rozliczenia"
  ZDBCheckBox *EnableVatCheck = nullptr;       // "Płatnik &Vat"
  QPushButton *OwnerBtn = nullptr;             // "Właściciele firmy"
  ZDBCheckBox *ZpchrCheck = nullptr;           // "Zakład pracy chronionej"
  QLabel *NrDecyzjiLabel = nullptr, *DataDecyzjiLabel = nullptr;
  ZDBEdit *NrDecyzjiEdit = nullptr;
  ZDBDate *DataDecyzjiEdit = nullptr;
  ZDBEdit *Nazwa1 = nullptr, *Nazwa2 = nullptr;
  QLabel *PrzMiejscowoscLabel = nullptr;
  ZDBEdit *PrzMiejscowosc = nullptr; // "&Miejscowość" of "&Dane do przelewów"
  QToolButton *PrzBankAccountsBtn = nullptr;
  ZDBLookupComboBox *KrajCombo = nullptr;
  ZDBLookupComboBox *UrzadCombo = nullptr;

  // The picture dialogs (tests give their own): the chosen file, empty when cancelled.
  std::function<QString(const QString &filter)> OpenPictureFile;
  std::function<QString()> SavePictureFile;

  // Writes what the edits still hold as typed into their fields.
  void CommitTyping();
  void UpdateOwnerButton();
  void OwnerBtnClick();
  void PrzBankAccountsBtnClick();
  void ZDBLookupComboBox1KartotekaClick(int key, int &chooseResult, int currentId);
  void LogoImageClick();
  void LoadLogo();
  void SaveLogo();
  void Usu1Click();
  // The bank accounts window opened from here (none: not made or freed).
  TBankAccountsF *BankAccountsWindow() const { return bankAccounts_; }

  void FormShow() override;
  void FormClose() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Every data change of the firms table (field null: another record or a refresh).
  void SourceDataChange(Field *field);
  void ZPCHRChanged();
  void UpdateLogoBox();

  TDM &dm_;
  // The page's controls with the firm's fields they show.
  FieldBindings fields_;
  QPointer<TBankAccountsF> bankAccounts_;

private:
  class Watcher;
  std::unique_ptr<Watcher> watcher_;
};

class TFirmF : public T_FirmF {
  Q_OBJECT
public:
  explicit TFirmF(TDM &dm, QWidget *parent = nullptr);
  void PageControl1Change();
  void FormShow() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// A firms window over the program's central data module (none without it).
TFirmF *NewFirmWindow();

} // namespace dz
