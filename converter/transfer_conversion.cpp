// The conversion of the DOS transfer program 6.2: the contractors of main2.dbx with their banks.
#include "converter/dos_conversion.h"
#include "converter/dos_files.h"
#include "data/kdm.h"
#include "data/tdm.h"
#include "foundation/bulk_insert.h"
#include "platform/db_database.h"

#include <QScopedValueRollback>
#include <optional>

namespace dz {

namespace {

const QString kVersionError = QStringLiteral("Błąd rozpoznania wersji danych");

// The part of a name line before its first CR.
QString BeforeCr(const QString &text) {
  const qsizetype cr = text.indexOf(QLatin1Char('\r'));
  return cr < 0 ? text : text.left(cr);
}

// A name line as one line: every CR a blank, every LF dropped.
QString OneLine(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('\r'), QLatin1Char(' '));
  out.remove(QLatin1Char('\n'));
  return out;
}

// A bank name: each CR with the character after it one blank.
QString BankName(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\r')) {
      out += QLatin1Char(' ');
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The account up to and including its first "-"; empty without one.
QString BankNumber(const QString &account) {
  const qsizetype dash = account.indexOf(QLatin1Char('-'));
  return dash < 0 ? QString() : account.left(dash + 1);
}

} // namespace

ConversionOutcome ConvertTransferProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                         const ConversionHost &host) {
  switch (TransferDataVersion(folder)) {
  case DosVersion::Missing:
    throw ConversionError(kVersionError);
  case DosVersion::Wrong:
    throw ConversionError(kVersionError +
                          QStringLiteral("\r\nMigrater potrafi przenieść tylko dane z programu\r\n"
                                         "Glimor Veririv dla Dos wersja 6.2"));
  case DosVersion::Accepted:
    break;
  }
  ContractorTarget contractors(kdm);
  if (!contractors.Prepare(host, options.contractors))
    return {};
  BankTarget banks(kdm);
  if (!banks.Prepare(host, options.banks))
    return {};

  const DosRecordFile file(folder, DosMain2Record::kFile, DosMain2Record::kSize);
  if (host.Label)
    host.Label(0, QStringLiteral("Kontrahenci (%1)").arg(file.Count()));
  QList<int> parts;
  if (options.contractors)
    parts << 0;
  if (options.banks)
    parts << 1;
  RecordProgress progress(host, file.Count(), parts);

  ConversionOutcome outcome;
  // Both tables in one transaction of the firm's connection, which sees BANK.DB as "bin".
  Database::Transaction set(contractors.Db());
  try {
    outcome.kept = contractors.DeleteAsked();
    // The new rows' identifiers in one draw of the counter file, not a locked, synced write a row.
    BulkIdBlock ids(contractors.Table(), options.contractors ? RowCount(file.Count()) : 0);
    outcome.kept += banks.Begin();
    // Every new contractor takes defaults from the firm's row, which nobody changes while the
    // converter has the data to itself: read once for the run.
    TDM::FirmRowHold firm;
    ZTable &t = contractors.Table();
    // A failure takes back the whole run: no row needs a savepoint of its own.
    struct CallerTransaction {
      ZTable &t;
      bool was = t.postsInCallerTransaction();
      ~CallerTransaction() { t.setPostsInCallerTransaction(was); }
    } inRun{t};
    t.setPostsInCallerTransaction(true);
    // The rows go in as a bulk: no calculated fields between them, the view left where it stood
    // until the end. A table with its own order places each row by the one before: row by row.
    std::optional<BulkInsert> bulk;
    if (options.contractors && !t.HasJ())
      bulk.emplace(t);
    for (int64_t i = 0; i < file.Count(); ++i) {
      progress.Before(i);
      const DosMain2Record r = DosMain2Record::Decode(file.Read(i));
      qint64 bank = 0;
      if (options.banks)
        bank = banks.FindOrInsert(BankName(r.bankName), BankNumber(r.account));
      if (options.contractors) {
        contractors.Insert();
        contractors.SetText(QStringLiteral("Skrot"), BeforeCr(r.name1));
        {
          // The account as stored: the module's bank-of-account rule stays out of it.
          Field &account = t.fieldByName(QStringLiteral("BankKonto"));
          const QScopedValueRollback ruleOff(account.onChange, {});
          contractors.SetText(QStringLiteral("BankKonto"), r.account);
        }
        contractors.SetMemo(QStringLiteral("Dane"), {r.name1, r.name2});
        contractors.SetText(QStringLiteral("Nazwa 1"), OneLine(r.name1));
        contractors.SetText(QStringLiteral("Nazwa 2"), OneLine(r.name2));
        {
          const QScopedValueRollback changing(kdm.BankAccountChanging, true);
          t.fieldByName(QStringLiteral("@IB")).setValue(bank);
        }
        contractors.Post(RecordPlace(file.FileName(), i + 1));
      }
      progress.After();
    }
    progress.Finish();
    set.commit();
    if (bulk) {
      bulk->finish();
      bulk.reset();
      // The view shows the new rows; a failure here leaves it stale, never the data.
      try {
        t.refresh();
      } catch (const std::exception &) {
      }
    }
  } catch (...) {
    contractors.Discard();
    banks.End();
    throw;
  }
  banks.End();
  outcome.done = true;
  return outcome;
}

} // namespace dz
