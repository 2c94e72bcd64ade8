// The update of the banks register BANK.DB from the bank library "banki.csv" of the maker's
// service (OdczytBankowExecute): the file is fetched into the work folder, read and checked whole
// (every non-empty line: an ignored field, the bank number, the rest of the line the name), the
// banks nothing uses are found, the user answers conditional message 507 for each bank whose stored
// name differs, and then the purge, the renames and the new banks are written in one transaction.
#pragma once

#include "imports/library_update.h"

#include <QString>
#include <vector>

namespace dz {

// One bank of the library and the line it came from.
struct BankLibraryEntry {
  int line = 0;
  QString number;
  QString name;
};

// Cuts and checks the lines of "banki.csv"; a number the bank table's rule refuses raises
// "Nr banku musi się składać z ośmiu cyfr" naming the line. Empty lines are skipped.
std::vector<BankLibraryEntry> ParseBankLibrary(const std::vector<LibraryLine> &lines);

// The text of message 507 for a bank whose stored name differs from the library's.
QString BankRenameQuestion(const QString &number, const QString &libraryName, const QString &storedName);

class BankLibraryUpdate : public LibraryUpdate {
public:
  explicit BankLibraryUpdate(TDM &dm);

protected:
  size_t Parse(const std::vector<LibraryLine> &lines) override;
  void Ask(Database &db, const QSet<qint64> &going) override;
  void Write(size_t i) override;

private:
  QString Fitted(const QString &name) const;

  std::vector<BankLibraryEntry> entries_;
  std::vector<bool> rename_;
};

} // namespace dz
