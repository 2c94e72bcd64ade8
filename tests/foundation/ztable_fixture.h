// A database root of a test: BIN and two firm folders, each with its own database and a table of
// contractors with the system columns; the program-wide variables point at it.
#pragma once

#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {

inline TableDef ContractorsTable(const QString &name = QStringLiteral("Kontrah.DB")) {
  TableDef t;
  t.name = name;
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, true},
      {QStringLiteral("Miejscowość"), FieldType::Alpha, 30, false},
      {QStringLiteral("@F7"), FieldType::Long, 0, false},
      {QStringLiteral("@F7DataCzas"), FieldType::Timestamp, 0, false},
      {QStringLiteral("@F6"), FieldType::Long, 0, false},
      {QStringLiteral("@F6DataCzas"), FieldType::Timestamp, 0, false},
  };
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false},
  };
  return t;
}

// Every message the window received, and a veto at one of them.
class RecordingOwner : public TableOwner {
public:
  void TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) override {
    messages.push_back(message);
    if (message == vetoAt)
      table.AbortRequested = true;
  }
  std::vector<int> Take() {
    std::vector<int> out;
    out.swap(messages);
    return out;
  }
  std::vector<int> messages;
  int vetoAt = 0;
};

class ZTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(root.isValid());
    QDir r(root.path());
    for (const char *f : {"BIN", "DANE.1", "DANE.2"}) {
      ASSERT_TRUE(r.mkdir(QString::fromLatin1(f)));
      Database db(r.filePath(QString::fromLatin1(f)), true);
      db.createTable(ContractorsTable());
    }
    Vars().MainDir = root.path();
    Vars().FirmDir = r.filePath(QStringLiteral("DANE.1"));
    Vars().FirmNo = 1;
    Vars().UserName = QStringLiteral("ADMIN");
    SetCurrentUserNo(1);
    Vars().OpenRetryPauseMs = 1;
  }
  void TearDown() override {
    CloseFolderDatabases();
    ResetProgramVars();
  }
  QString Folder(const char *name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }

  // Rows added without any of the table class's work.
  void AddRows(const char *folder, const std::vector<std::pair<QString, int>> &rows) {
    Dataset ds(&FolderDatabase(Folder(folder)));
    ds.setTableName(QStringLiteral("Kontrah.DB"));
    ds.open();
    for (const auto &[name, author] : rows) {
      ds.insert();
      ds.fieldByName(QStringLiteral("Nazwa")).setString(name);
      ds.fieldByName(QStringLiteral("@F7")).setInteger(author);
      ds.post();
    }
  }
  QStringList Names(const char *folder) {
    Dataset ds(&FolderDatabase(Folder(folder)));
    ds.setTableName(QStringLiteral("Kontrah.DB"));
    ds.open();
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
      out << ds.fieldByName(QStringLiteral("Nazwa")).asString();
    return out;
  }
  // A firm table named as the windows show it, open, on its first row.
  void Prepare(ZTable &t, RecordingOwner *owner = nullptr) {
    t.setName(QStringLiteral("KontrT"));
    t.setTableName(QStringLiteral("Kontrah.DB"));
    t.SetOutTableName(QStringLiteral("Kontrahenci"));
    t.EnsureOpen();
    t.OwnerWindow = owner;
  }
  static QString Name(ZTable &t) { return t.fieldByName(QStringLiteral("Nazwa")).asString(); }

  QTemporaryDir root;
};

} // namespace dz::test
