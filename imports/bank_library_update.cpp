/*
 * Brings the banks register up to date from the lines of a bank library, in steps driven by the
 * base class. Parse turns the lines into entries_ and has to come first, as it also sizes rename_
 * to match. Ask compares the entries with the stored banks and marks in rename_ those the user
 * wants renamed, and Write then stores one entry by its index.
 */
#include "imports/bank_library_update.h"

#include "data/dictionary_rules.h"
#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/downloader.h"
#include "foundation/messages.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QHash>

namespace dz {

namespace {

const QString kFile = QStringLiteral("banki.csv");
const QString kBankNumber = QStringLiteral("Nr banku");
const QString kName = QStringLiteral("Nazwa");

struct StoredBank {
  qint64 id = 0;
  QString name;
};

} // namespace

std::vector<BankLibraryEntry> ParseBankLibrary(const std::vector<LibraryLine> &lines) {
  std::vector<BankLibraryEntry> entries;
  for (const LibraryLine &l : lines) {
    if (l.text.trimmed().isEmpty())
      continue;
    QString rest = l.text;
    HttpDownloader::NextField(rest); // the first field means nothing here
    BankLibraryEntry e;
    e.line = l.number;
    // NextField takes a field off the front of rest, so what remains after the second call is the
    // name, with whatever separators it holds.
    e.number = HttpDownloader::NextField(rest);
    e.name = rest;
    // The first refused number ends the parse, so no partial list is returned.
    if (!IsValidBankNumber(e.number))
      throw Error(LibraryLineMessage(BankNumberMessage(), kFile, l));
    entries.push_back(std::move(e));
  }
  return entries;
}

QString BankRenameQuestion(const QString &number, const QString &libraryName, const QString &storedName) {
  const QChar q = QLatin1Char('"');
  return QStringLiteral("Bank ") + q + libraryName + q + QStringLiteral(" o numerze ") + number +
         QStringLiteral(" jest używany pod nazwą ") + q + storedName + q +
         QStringLiteral(", użyć nowej nazwy?");
}

BankLibraryUpdate::BankLibraryUpdate(TDM &dm)
    : LibraryUpdate(dm, dm.BankT,
                    {kFile, QStringLiteral("Czy chcesz zaktualizować bibliotekę banków?"),
                     QStringLiteral("Import biblioteki banków"),
                     QStringLiteral("Wyszukiwanie nieużywanych banków - proszę czekać..."),
                     QStringLiteral("Aktualizowanie biblioteki banków"),
                     QStringLiteral("Poprawnie odczytano bibliotekę banków."), CommonBankUsers(),
                     ContractorBankReference()}) {}

size_t BankLibraryUpdate::Parse(const std::vector<LibraryLine> &lines) {
  entries_ = ParseBankLibrary(lines);
  rename_.assign(entries_.size(), false);
  return entries_.size();
}

// Cuts a library name to the width of the stored column, so that a longer one does not count as
// changed at each update. With size 30, a name of 34 characters is compared by its first 30; size
// 0 leaves it whole.
QString BankLibraryUpdate::Fitted(const QString &name) const {
  const int size = table_.fieldByName(kName).size();
  return size > 0 ? name.left(size) : name;
}

void BankLibraryUpdate::Ask(Database &db, const QSet<qint64> &going) {
  QHash<QString, StoredBank> stored;
  {
    Statement st = db.prepare(QStringLiteral("SELECT \"@I\", %1, %2 FROM main.%3")
                                  .arg(QuoteIdentifier(kBankNumber), QuoteIdentifier(kName),
                                       QuoteIdentifier(db.resolveTable(table_.tableName())->name)));
    // Banks about to be purged are left out, so no question is asked about a name that is going
    // away.
    while (st.step())
      if (!going.contains(st.column(0).toLongLong()))
        stored.insert(st.column(1).toString(), {st.column(0).toLongLong(), st.column(2).toString()});
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    const BankLibraryEntry &e = entries_[i];
    auto found = stored.find(e.number);
    if (found == stored.end()) {
      // A new bank is remembered as well, so a second line with its number is compared with this
      // one.
      stored.insert(e.number, {0, Fitted(e.name)});
      continue;
    }
    if (found->name == Fitted(e.name))
      continue;
    if (dm_.shell().ShowCondMessage(507, BankRenameQuestion(e.number, e.name, found->name), CondStorageUser,
                                    CondQuestion) == IdYes) {
      rename_[i] = true;
      // Later lines with the same number are compared with the accepted name: stored A and two
      // lines B raise one question if the answer is yes.
      found->name = Fitted(e.name);
    }
  }
}

void BankLibraryUpdate::Write(size_t i) {
  const BankLibraryEntry &e = entries_[i];
  ZTable &banks = table_;
  // Looked up afresh for each entry, so a bank that an earlier line added is found here and not
  // appended twice.
  if (banks.locate(kBankNumber, e.number)) {
    if (rename_[i] && banks.fieldByName(kName).asString() != Fitted(e.name)) {
      EditWithRetry(banks);
      banks.fieldByName(kName).setString(e.name);
      PostChecked(banks);
    }
  } else {
    banks.append();
    banks.fieldByName(kBankNumber).setString(e.number);
    banks.fieldByName(kName).setString(e.name);
    PostChecked(banks);
  }
}

} // namespace dz
