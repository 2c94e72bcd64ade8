// A database root of a test, made from the schema catalogue, with the central data module over it:
// the program-wide variables point at it, the main window's services are a test double whose
// conditional messages go through the real CondMessages with a scripted window.
#pragma once

#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/db_database.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace dz::test {

inline QString SourceSeedDir() {
  QString tests = qEnvironmentVariable("DZ_TEST_DATA");
  if (tests.isEmpty())
    tests = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
  return QDir(tests + QStringLiteral("/../../data/seed")).absolutePath();
}

// Records every conditional message shown; the messages of these tests are all warnings.
class RecordingCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int kind) override {
    shown.push_back({number, kind, text});
    return {1, false};
  }
  struct Shown {
    int number, kind;
    QString text;
  };
  std::vector<Shown> shown;
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (const auto &s : shown)
      out.push_back(s.number);
    return out;
  }
};

class TestShell : public TDMShell {
public:
  TestShell(Settings &settings, const QString &ownIni) : cond(settings, window, ownIni) {}
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override {
    return cond.ShowCondMessage(number, text, storage, kind);
  }
  void ReenableCondMessage(int number, int storage) override { cond.ReenableCondMessage(number, storage); }
  bool SetBusy(bool b) override {
    busyCalls.push_back(b);
    const bool old = busy;
    busy = b;
    return old;
  }
  bool DatabaseDialogVisible() const override { return dialogVisible; }
  QString ProgramFolder() const override { return programFolder; }
  bool CheckBinProgramVersion() override { return !ending; }
  void InstallHelpFile() override { ++helpInstalls; }

  RecordingCondWindow window;
  CondMessages cond;
  bool busy = false;
  std::vector<bool> busyCalls;
  bool dialogVisible = false;
  QString programFolder = QStringLiteral("/opt/dezozore/bin");
  bool ending = false;
  int helpInstalls = 0;
};

// A table of the catalogue as an older version made it: without the named columns.
inline TableDef OlderTable(const QString &name, const QStringList &missing) {
  const CatalogueTable *t = FindCatalogueTable(name);
  EXPECT_NE(t, nullptr) << name.toStdString();
  TableDef def = t->def;
  std::erase_if(def.fields, [&](const FieldDef &f) { return missing.contains(f.name); });
  std::erase_if(def.indexes, [&](const IndexDef &ix) {
    for (const QString &f : ix.fields)
      if (missing.contains(f))
        return true;
    return false;
  });
  return def;
}

class TdmTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(root.isValid());
    qputenv("DZ_SEED_DIR", SourceSeedDir().toUtf8());
    Vars().MainDir = root.path();
    Vars().UserName = QStringLiteral("ADMIN");
    SetCurrentUserNo(1);
    Vars().OpenRetryPauseMs = 1;
    settings.OpenUserFiles(1);
    settings.SetFirmSection(QStringLiteral("Firma_1"));
  }
  void TearDown() override {
    templates.clear();
    dm.reset();
    shell.reset();
    settings.CloseUserFiles();
    CloseFolderDatabases();
    ResetProgramVars();
  }

  QString Path(const QString &relative) const { return JoinPath(root.path(), relative); }
  // A complete database from the catalogue.
  void MakeDatabase() { PrepareDatabaseFolder(root.path(), SourceSeedDir()); }
  TDM &Dm() {
    if (!shell)
      shell = std::make_unique<TestShell>(settings, Path(QStringLiteral("own.ini")));
    if (!dm)
      dm = std::make_unique<TDM>(settings, *shell);
    return *dm;
  }
  Database &Db(const QString &relative) { return FolderDatabase(Path(relative)); }
  // The live folders through the run's connections; the templates (below DB) through a connection
  // of the test that sees only their own tables.
  Database &Tdb(const QString &relative) {
    if (!relative.startsWith(QLatin1String("DB")))
      return Db(relative);
    auto &slot = templates[relative];
    if (!slot)
      slot = std::make_unique<Database>(Path(relative), false);
    return *slot;
  }
  QStringList Columns(const QString &relative, const QString &table) {
    QStringList out;
    for (const FieldDef &f : Tdb(relative).tableDef(table).fields)
      out << f.name;
    return out;
  }
  void Exec(const QString &relative, const QString &sql, const QVariantList &params = {}) {
    Tdb(relative).exec(sql, params);
  }
  QVariant Scalar(const QString &relative, const QString &sql) { return Tdb(relative).scalar(sql); }

  ScriptedUser user;
  QTemporaryDir root;
  Settings settings;
  std::unique_ptr<TestShell> shell;
  std::unique_ptr<TDM> dm;
  std::map<QString, std::unique_ptr<Database>> templates;
};

} // namespace dz::test
