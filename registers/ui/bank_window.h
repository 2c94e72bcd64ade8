// TBankF: the banks register "BANKI" over the central data module's BANK.DB, a plain list whose
// rows are edited in the grid. Its first extra button and the first item of the grid's menu run the
// update from the bank library of the maker's service; the bank lookups of the other registers
// choose in it (ChooseBank).
#pragma once

#include "imports/ui/library_update_command.h"
#include "lists/ui/lform.h"

#include <functional>

namespace dz {

class HttpDownloader;
class TDM;

class TBankF : public TLForm {
  Q_OBJECT
public:
  explicit TBankF(TDM &dm, QWidget *parent = nullptr);

  QAction *OdczytBankow = nullptr;        // "Pobierz aktualną listę banków z internetu"
  QAction *miOdczytBankowBreak = nullptr; // the separator after it in the grid's menu
  QAction *MulticashPKOSA1 = nullptr;     // "Eksport danych" -> "Multicash PKO SA"
  // The downloader of the update; the program's shared one when not set.
  std::function<HttpDownloader &()> Downloader;

  void OdczytBankowExecute();

protected:
  void BeforeShow() override;

private:
  TDM &dm_;
  std::unique_ptr<LibraryUpdateCommand> update_;
};

// The bank lookup of the registers: the main window's bank register, when it is visible, is closed,
// chooses and is shown again; otherwise a register is made for the choice and freed after it.
// Returns the chosen bank's "@I" (0: none).
int ChooseBank(int key, int startId);
// The main window's own bank register while it exists (installed by the program).
std::function<TBankF *()> &SharedBankWindow();

} // namespace dz
