// A database root for the record identifier, own order, use count and copy buffer tests: a bank
// table in BIN and an account table in each of two firm folders, with "@I" drawn from counter files.
#pragma once

#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/references.h"
#include "foundation/zbuffer.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {

inline TableDef BanksTable() {
  TableDef t;
  t.name = QStringLiteral("Bank.DB");
  t.fields = {
      {QStringLiteral("@I"), FieldType::Long, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("@UC"), FieldType::Long, 0, false},
  };
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

// "@IBank" and "@INad" hold the "@I" of a bank and of another account, "@J" the row's place in the
// user's own order. The index for that order is not listed, because the own order tests expect
// opening the table to add it.
inline TableDef AccountsTable() {
  TableDef t;
  t.name = QStringLiteral("Konta.DB");
  t.fields = {
      {QStringLiteral("@I"), FieldType::Long, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("@IBank"), FieldType::Long, 0, false},
      {QStringLiteral("@INad"), FieldType::Long, 0, false},
      {QStringLiteral("@J"), FieldType::Long, 0, false},
      {QStringLiteral("Opis"), FieldType::Memo, 0, false},
      {QStringLiteral("@UC"), FieldType::Long, 0, false},
      {QStringLiteral("@F7"), FieldType::Long, 0, false},
  };
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false},
  };
  return t;
}

// Builds a fresh root on disk for each test, with user 1 working in firm 1. Tests change rows
// through ZTable and check what is stored through Column.
class RecordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(root.isValid());
    QDir r(root.path());
    for (const char *f : {"BIN", "DANE.1", "DANE.2"}) {
      ASSERT_TRUE(r.mkdir(QString::fromLatin1(f)));
      // This connection lasts for one pass only; the tests later reach the folder through
      // FolderDatabase.
      Database db(r.filePath(QString::fromLatin1(f)), true);
      db.createTable(QLatin1String(f) == QLatin1String("BIN") ? BanksTable() : AccountsTable());
    }
    Vars().MainDir = root.path();
    Vars().FirmDir = r.filePath(QStringLiteral("DANE.1"));
    Vars().WorkDir = root.path();
    Vars().FirmNo = 1;
    Vars().UserName = QStringLiteral("ADMIN");
    SetCurrentUserNo(1);
    // The start value is 100 ms; a short pause keeps tests that meet a held file quick.
    Vars().OpenRetryPauseMs = 1;
    CreateTablesCurrentIde();
  }
  void TearDown() override {
    // The tables are freed before the databases are closed, and both happen before the root member
    // is destroyed and removes its folder.
    FreeConnectedTables();
    FreeTablesCurrentIde();
    CloseFolderDatabases();
    ResetProgramVars();
  }
  QString Folder(const char *name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }

  // Values of one column of a table over its rows in "@I" order, read without the table class.
  std::vector<qint64> Column(const char *folder, const char *table, const char *column,
                             const char *order = "@I") {
    // Reading through the folder's database shows the stored values, not what an open table has
    // fetched.
    Database &db = FolderDatabase(Folder(folder));
    // Names such as "@I" and "Konta.DB" are not valid bare SQL names, so they have to be quoted.
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM main.%2 ORDER BY %3")
                                  .arg(QuoteIdentifier(QString::fromUtf8(column)),
                                       QuoteIdentifier(QString::fromLatin1(table)),
                                       QuoteIdentifier(QString::fromUtf8(order))));
    std::vector<qint64> out;
    while (st.step())
      out.push_back(st.column(0).toLongLong());
    return out;
  }
  // Statements run here bypass ZTable, so they move neither the counter files nor the use counts.
  void Exec(const char *folder, const QString &sql, const QVariantList &params = {}) {
    FolderDatabase(Folder(folder)).exec(sql, params);
  }

  // Call this before opening the table: bin chooses between the common BIN folder and the current
  // firm's folder.
  static void Prepare(ZTable &t, const char *table, bool bin) {
    t.setName(QString::fromLatin1(table));
    t.setTableName(QString::fromLatin1(table));
    t.Bin = bin;
  }
  // Inserts one row through the table class and posts it; returns its "@I".
  static int Add(ZTable &t, const QString &name, int bank = 0) {
    // The identifier is already drawn here, before the post. If the post throws, the table stays
    // in the insert and the caller has to cancel it.
    t.insert();
    t.fieldByName(QStringLiteral("Nazwa")).setString(name);
    // With 0 the field is not assigned at all, which makes an account without a bank.
    if (bank)
      t.fieldByName(QStringLiteral("@IBank")).setInteger(bank);
    t.post();
    return t.fieldByName(QStringLiteral("@I")).asInteger();
  }

  ScriptedUser user;
  QTemporaryDir root;
};

} // namespace dz::test
