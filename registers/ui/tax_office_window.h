// TUrzSkarbF: the tax offices register "URZĘDY SKARBOWE" over the central data module's
// URZSKARB.DB, a list with a record page in the tabs "&Adres", "&Telefony", "&Rachunki bankowe"
// (and the hidden "&FK"). Its first extra button and the first item of the grid's menu run the
// update from the tax-office library of the maker's service.
#pragma once

#include "imports/ui/library_update_command.h"
#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

#include <functional>

class QTabWidget;

namespace dz {

class HttpDownloader;
class TDM;
class ZDBEdit;
class ZDBRadioGroup;
class ZDBMemo;

class TUrzSkarbF : public TLPRForm {
  Q_OBJECT
public:
  explicit TUrzSkarbF(TDM &dm, QWidget *parent = nullptr);

  ZDBEdit *NazwaEdit = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsAdres = nullptr, *tsTelefony = nullptr, *tsRachunki = nullptr, *tsFK = nullptr;
  ZDBEdit *PrzNazwa1 = nullptr, *PrzNazwa2 = nullptr, *KodEdit = nullptr;
  ZDBEdit *KierunkowyEdit = nullptr;
  ZDBMemo *CentralaMemo = nullptr, *BezposredniMemo = nullptr, *WewMemo = nullptr, *FaxMemo = nullptr;
  ZDBEdit *AccountEdits[4] = {};    // "CIT", "VAT", "PIT", "INNE"
  ZDBEdit *CheckDigitEdits[4] = {}; // "LkCIT" …
  ZDBEdit *BankEdit = nullptr;      // "Bank", read-only
  ZDBRadioGroup *DomyslnyGroup = nullptr;
  ZDBEdit *KontoFKEdit = nullptr;
  QAction *OdczytUrzedow = nullptr;
  // The downloader of the update; the program's shared one when not set.
  std::function<HttpDownloader &()> Downloader;

  void OdczytUrzedowExecute();
  void PageControlChange();

  void FormShow() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  TDM &dm_;
  // The page's controls with the office's fields they show.
  FieldBindings fields_;
  std::unique_ptr<LibraryUpdateCommand> update_;
};

} // namespace dz
