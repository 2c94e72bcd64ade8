// Shared by the fuzz targets of the DOS conversions: a database root with one firm whose
// contractors and banks are prepared once (rows a deletion must keep among them), the converter's
// data modules over it, a fresh source folder for each input, and the checks after a run: a
// committed set holds sound rows and is then put back to the prepared state; a refused one left
// every table exactly as prepared.
#pragma once

#include "converter/converter_run.h"
#include "converter/dos_conversion.h"
#include "converter/dos_files.h"
#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "platform/db_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace dz::fuzz {

class ConversionRoot {
public:
  ConversionRoot() {
    if (!root_.isValid())
      std::abort();
    ResetProgramVars();
    ProgramVars &v = Vars();
    v.MainDir = root_.path();
    v.OpenRetryPauseMs = 1;
    PrepareDatabaseFolder(root_.path(), QString::fromUtf8(DZ_FUZZ_SEED_DIR));
    Database &bin = FolderDatabase(JoinPath(root_.path(), QStringLiteral("BIN")));
    bin.exec(QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES "
                            "(1, 'A', 'DANE.1', 1)"));
    QDir(root_.path()).mkdir(QStringLiteral("DANE.1"));
    v.FirmDir = JoinPath(root_.path(), QStringLiteral("DANE.1"));
    v.FirmNo = 1;
    { Database made(v.FirmDir, true); }
    Database &firm = FolderDatabase(v.FirmDir);
    CreateMissingTables(firm, TableFolder::Firm);
    // Contractors with short names the records may repeat, one named by a transfer and one with an
    // address row; banks of which one holds a firm's account.
    firm.exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (1, 'ACME'), (2, 'NN1'), "
                             "(3, 'Firma 1'), (4, 'ACMEdbl 1')"));
    firm.exec(
        QStringLiteral("INSERT INTO \"KONTRADR.DB\" (\"@IKontr\", \"Dane\") VALUES (2, 'x'), (4, 'y')"));
    firm.exec(QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"@IOdbiorca\", \"@Kontrahent\") VALUES (4, 1)"));
    bin.exec(QStringLiteral("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('PKO BP O/Kraków', "
                            "'10201026-'), ('Bank firmy', '20202020-'), ('Bank wolny', '30303030-')"));
    bin.exec(QStringLiteral("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"@IBank\") SELECT 1, \"@I\" FROM "
                            "\"BANK.DB\" WHERE \"Nazwa\" = 'Bank firmy'"));
    modules_ = std::make_unique<ConverterModules>();
    // Opening the bank library runs its refresh once, before the state is taken.
    modules_->Dm().BankT.EnsureOpen();
    modules_->Kdm().KontrT.EnsureOpen();
    Database &db = Db();
    contractors_ = Qualified(QStringLiteral("KONTRAH.DB"));
    addresses_ = Qualified(QStringLiteral("KONTRADR.DB"));
    banks_ = Qualified(QStringLiteral("BANK.DB"));
    for (const auto &[table, kept] : Tables())
      db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2").arg(kept, table));
    source_ = JoinPath(root_.path(), QStringLiteral("dos"));
  }

  T_KDM &Kdm() { return modules_->Kdm(); }
  Database &Db() { return *modules_->Kdm().KontrT.database(); }

  // An empty source folder for the next input.
  const QString &Source() {
    QDir(source_).removeRecursively();
    if (!QDir().mkpath(source_))
      std::abort();
    return source_;
  }
  void Write(const QString &name, const QByteArray &bytes) {
    QFile f(JoinPath(source_, name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      std::abort();
    f.write(bytes);
  }

  qint64 Count(const QString &table) {
    return Db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
  }
  qint64 ContractorCount() { return Count(contractors_); }
  qint64 MaxBankId() {
    return Db().scalar(QStringLiteral("SELECT COALESCE(MAX(\"@I\"), 0) FROM ") + banks_).toLongLong();
  }

  // Each table holds exactly its prepared rows, and the table objects are back at rest.
  bool Unchanged() {
    Database &db = Db();
    for (const auto &[table, kept] : Tables()) {
      const QString differ =
          QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2)) + "
                         "(SELECT COUNT(*) FROM (SELECT * FROM %2 EXCEPT SELECT * FROM %1)) + "
                         "ABS((SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %2))")
              .arg(table, kept);
      if (db.scalar(differ).toLongLong() != 0)
        return false;
    }
    return Kdm().KontrT.state() == DatasetState::Browse;
  }

  // The rows of a committed set: short names unique, every bank a contractor names exists, and no
  // bank the run added shares its number with another row.
  bool Sound(qint64 banksBefore) {
    Database &db = Db();
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE \"Skrot\" <> '' GROUP BY "
                                 "\"Skrot\" HAVING COUNT(*) > 1)")
                      .arg(contractors_))
            .toLongLong() != 0)
      return false;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 K WHERE K.\"@IB\" > 0 AND NOT EXISTS (SELECT 1 "
                                 "FROM %2 B WHERE B.\"@I\" = K.\"@IB\")")
                      .arg(contractors_, banks_))
            .toLongLong() != 0)
      return false;
    return db.scalar(
                 QStringLiteral("SELECT COUNT(*) FROM %1 N WHERE N.\"@I\" > ? AND N.\"Nr banku\" <> '' AND "
                                "EXISTS (SELECT 1 FROM %1 O WHERE O.\"Nr banku\" = N.\"Nr banku\" AND "
                                "O.\"@I\" <> N.\"@I\")")
                     .arg(banks_),
                 {banksBefore})
               .toLongLong() == 0;
  }

  // Back to the prepared rows after a committed set.
  void Restore() {
    Database &db = Db();
    {
      Database::Transaction tr(db);
      for (const auto &[table, kept] : Tables()) {
        db.exec(QStringLiteral("DELETE FROM ") + table);
        db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, kept));
      }
      tr.commit();
    }
    Kdm().KontrT.refresh();
    modules_->Dm().BankT.refresh();
  }

private:
  QString Qualified(const QString &name) {
    const auto ref = Db().resolveTable(name);
    if (!ref)
      std::abort();
    return ref->schema + QLatin1Char('.') + QuoteIdentifier(ref->name);
  }
  std::vector<std::pair<QString, QString>> Tables() const {
    return {{contractors_, QStringLiteral("temp.dz_fuzz_kontrah")},
            {addresses_, QStringLiteral("temp.dz_fuzz_kontradr")},
            {banks_, QStringLiteral("temp.dz_fuzz_bank")}};
  }

  // In memory where the machine has it: every input commits and puts back its set.
  static QString RootTemplate() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/dz_fuzz_conversion-XXXXXX")
                                                     : QString();
  }
  QTemporaryDir root_{RootTemplate().isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/dz_fuzz_conversion-XXXXXX")
                          : RootTemplate()};
  std::unique_ptr<ConverterModules> modules_;
  QString contractors_, addresses_, banks_, source_;
};

// The application and the root, made at the first input and kept for the whole run.
inline ConversionRoot &Root() {
  static int argc = 1;
  static char name[] = "fuzz_conversion";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static ConversionRoot root;
  return root;
}

// The answer a pair of bits gives to a deletion question.
inline int Answer(unsigned bits) {
  switch (bits & 3) {
  case 1:
    return IdYes;
  case 2:
    return IdCancel;
  default:
    return IdNo;
  }
}

// Runs a conversion: a committed set must be sound and as `committed` expects (and is then put
// back); a cancelled question or a refusal with its text must leave every table as prepared;
// anything else escaping is a fault.
template <class Run, class Committed> void Check(ConversionRoot &root, Run run, Committed committed) {
  const qint64 banksBefore = root.MaxBankId();
  ConversionOutcome outcome;
  try {
    outcome = run();
  } catch (const ConversionError &e) {
    if (e.text().isEmpty() || !root.Unchanged())
      std::abort();
    return;
  } catch (const DosFileError &e) {
    if (e.text().isEmpty() || !root.Unchanged())
      std::abort();
    return;
  }
  if (!outcome.done) {
    if (!root.Unchanged())
      std::abort();
    return;
  }
  if (!root.Sound(banksBefore) || !committed(outcome))
    std::abort();
  root.Restore();
}

} // namespace dz::fuzz
