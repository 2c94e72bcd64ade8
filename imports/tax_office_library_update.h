// The update of the tax offices register URZSKARB.DB from the library "uskarb.csv" of the maker's
// service (TUrzSkarbF.UpdateLibrary), in the frame of the bank library update: the file is fetched
// into the work folder, read and checked whole (a header line, then one office a line of at least
// 20 ";"-separated fields), the offices nothing uses are found, the user answers conditional
// messages 507 (an office found by its code) and 508 (found by its short name), and then the purge
// and every change are written in one transaction.
#pragma once

#include "imports/library_update.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

// Splits at ",": the part up to and including each "," trimmed, then the trimmed rest (also empty).
QStringList SplitCommaList(const QString &text);

// The telephone field cut into the direct numbers and the switchboard ones (marked "(centrala)",
// listed from the last to the first), and the fax field; each text one entry a line, CR LF after
// every line.
struct TaxOfficePhones {
  QString direct;      // "Bezpośredni"
  QString switchboard; // "Centrala"
};
TaxOfficePhones SplitTaxOfficePhones(const QString &field);
QString FaxLines(const QString &field);

// One office of the library: the values it gives to the register's columns.
struct TaxOfficeLibraryEntry {
  int line = 0;
  QString name, name1, name2, areaCode, cit, vat, pit, other, code;
  TaxOfficePhones phones;
  QString fax;
};

// Cuts and checks the lines of "uskarb.csv" after its header; a line of fewer than 20 fields,
// without a short name or with an account that fails the account check raises naming the line.
std::vector<TaxOfficeLibraryEntry> ParseTaxOfficeLibrary(const std::vector<LibraryLine> &lines);

// The texts of messages 507 and 508.
QString TaxOfficeByCodeQuestion(const QString &storedName, const QString &code);
QString TaxOfficeByNameQuestion(const QString &libraryName);

class TaxOfficeLibraryUpdate : public LibraryUpdate {
public:
  explicit TaxOfficeLibraryUpdate(TDM &dm);
  ~TaxOfficeLibraryUpdate() override;

protected:
  size_t Parse(const std::vector<LibraryLine> &lines) override;
  void Ask(Database &db, const QSet<qint64> &going) override;
  void Write(size_t i) override;

private:
  struct Action;
  std::vector<TaxOfficeLibraryEntry> entries_;
  std::vector<Action> actions_;
  std::vector<qint64> added_; // the office each entry added or updated
};

} // namespace dz
