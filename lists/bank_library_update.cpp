/*
 * Downloads the bank library and merges it into the bank table. Run asks for consent and reports
 * success, while Update does the work in a fixed order: fetch and parse the file, find the unused
 * banks, ask about changed names, then delete, rename and add. The answers are collected in
 * `rename`, which runs parallel to `entries`, so the transaction does not wait for those
 * questions.
 */
#include "lists/bank_library_update.h"

#include "data/dictionary_rules.h"
#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/downloader.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "lists/library_update.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QHash>

namespace dz {

namespace {

const QString kFile = QStringLiteral("banki.csv");
const QString kBankNumber = QStringLiteral("Nr banku");
const QString kName = QStringLiteral("Nazwa");

// An id of 0 marks a bank that comes from the file and has no row in the table yet.
struct StoredBank {
  qint64 id = 0;
  QString name;
};

} // namespace

// Blank lines are skipped, but one invalid bank number throws with its line, so the caller gets
// the whole list or nothing.
std::vector<BankLibraryEntry> ParseBankLibrary(const std::vector<LibraryLine> &lines) {
  std::vector<BankLibraryEntry> entries;
  for (const LibraryLine &l : lines) {
    if (l.text.trimmed().isEmpty())
      continue;
    QString rest = l.text;
    HttpDownloader::NextField(rest); // the first field means nothing here
    BankLibraryEntry e;
    e.line = l.number;
    e.number = HttpDownloader::NextField(rest);
    // Everything after the second field is the name; it is not split any further.
    e.name = rest;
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

BankLibraryUpdate::BankLibraryUpdate(TDM &dm) : dm_(dm) {
  // Called by Run only after the user has agreed, so the downloader is not fetched before that.
  Downloader = []() -> HttpDownloader & { return SharedDownloader(); };
}

void BankLibraryUpdate::Run() {
  if (ConfirmMsg(QStringLiteral("Czy chcesz zaktualizować bibliotekę banków?"), MbYesNo) != IdYes)
    return;
  HttpDownloader &downloader = Downloader();
  if (Update(downloader))
    InfoMsg(QStringLiteral("Poprawnie odczytano bibliotekę banków."));
}

// Returns false when the download fails or leaves no file; later failures throw. The table's rows
// are changed only in the transaction at the end.
bool BankLibraryUpdate::Update(HttpDownloader &downloader) {
  ProgressRun run(1, 20, QStringLiteral("Import biblioteki banków"), false,
                  QStringLiteral("Łączenie z internetem - proszę czekać..."));
  HourglassCursor hourglass;
  const QString file = JoinPath(Vars().WorkDir, kFile);
  if (!downloader.DownloadFile(LibraryFileUrl(dm_.settings(), kFile), file, false))
    return false;
  if (!QFileInfo::exists(file)) {
    WarningMsg(QStringLiteral("Brak pliku BANKI.CSV w podanej lokalizacji."));
    return false;
  }
  ProgressStep();
  ZTable &banks = dm_.BankT;
  banks.EnsureOpen();
  ZTable::SilentGuard silent(banks);
  ZTable::DisableGuard detached(banks, 1);
  banks.refresh();

  // The whole file first: a line that would be refused stops the update before anything changes.
  const std::vector<LibraryLine> lines = ReadLibraryFile(file);
  const std::vector<BankLibraryEntry> entries = ParseBankLibrary(lines);

  ProgressStep(QStringLiteral("Wyszukiwanie nieużywanych banków - proszę czekać..."));
  Database &db = *banks.database();
  QList<qint64> unused;
  {
    HourglassCursor searching;
    unused = UnusedRows(db, banks.tableName(), CommonBankUsers(),
                        IdsUsedInFolders(dm_.FirmFolders(), ContractorBankReference()));
  }
  // Every update asks again about every bank whose stored name differs from the library.
  dm_.shell().ReenableCondMessage(507, CondStorageUser);

  // The questions, against the banks that stay after the purge and the ones the file adds.
  QHash<QString, StoredBank> stored;
  {
    // Banks about to be deleted are left out. If the file lists one of them, it counts as new: no
    // question is asked, and the last loop adds it again under the library's name.
    const QSet<qint64> going(unused.begin(), unused.end());
    Statement st = db.prepare(QStringLiteral("SELECT \"@I\", %1, %2 FROM main.%3")
                                  .arg(QuoteIdentifier(kBankNumber), QuoteIdentifier(kName),
                                       QuoteIdentifier(db.resolveTable(banks.tableName())->name)));
    while (st.step())
      if (!going.contains(st.column(0).toLongLong()))
        stored.insert(st.column(1).toString(), {st.column(0).toLongLong(), st.column(2).toString()});
  }
  const int nameSize = banks.fieldByName(kName).size();
  // Names are compared as the column can hold them. With a size of 30, a library name of 35
  // characters would otherwise differ from its stored form at every update and be asked about
  // again. A size of 0 means no limit.
  auto fitted = [nameSize](const QString &name) { return nameSize > 0 ? name.left(nameSize) : name; };
  std::vector<bool> rename(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const BankLibraryEntry &e = entries[i];
    auto found = stored.find(e.number);
    if (found == stored.end()) {
      // Recorded so that a second line with the same number is compared with this name and not
      // taken for another new bank.
      stored.insert(e.number, {0, fitted(e.name)});
      continue;
    }
    if (found->name == fitted(e.name))
      continue;
    if (dm_.shell().ShowCondMessage(507, BankRenameQuestion(e.number, e.name, found->name), CondStorageUser,
                                    CondQuestion) == IdYes) {
      rename[i] = true;
      // A later line with the same number is then compared with the accepted name, not with the
      // replaced one.
      found->name = fitted(e.name);
    }
  }

  // The purge and every change in one transaction: a failure or a Break leaves the table as it was.
  {
    Database::Transaction tx(db);
    try {
      DeleteUnusedRows(db, banks.tableName(), CommonBankUsers(), unused);
      // The rows were deleted through the database and not through this dataset, which must be
      // read again before locate() searches it.
      banks.refresh();
      for (int i = 0; i < 3; ++i)
        ProgressStep();
      ProgressStep(QStringLiteral("Aktualizowanie biblioteki banków"));
      const int every = LibraryStepEvery(int(lines.size()));
      int sinceStep = 0;
      for (size_t i = 0; i < entries.size(); ++i) {
        const BankLibraryEntry &e = entries[i];
        if (banks.locate(kBankNumber, e.number)) {
          // The second test avoids a needless write when the row already has the name, for
          // instance after a repeated line.
          if (rename[i] && banks.fieldByName(kName).asString() != fitted(e.name)) {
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
        if (++sinceStep >= every) {
          sinceStep = 0;
          ProgressStep();
        }
        // Checked after the row is posted, so a Break falls between entries and not in the middle
        // of an edit.
        CheckLibraryBreak();
      }
      tx.commit();
    } catch (...) {
      // A failure between append() or edit and the post leaves a half-filled record; it is dropped
      // before the exception goes on to the caller.
      if (banks.state() != DatasetState::Browse)
        banks.cancel();
      throw;
    }
  }
  return true;
}

} // namespace dz
