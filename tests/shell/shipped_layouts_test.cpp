// The default window layouts the program ships: made as the build makes them (every list window
// opened once on a new database), they reach a new database from the seed, and "Domyślne
// konfiguracje okien" applies them to the user's own files before he ever opened a window.
#include "program_environment.h"

#include "app/default_layout_windows.h"
#include "app/global_instances.h"
#include "foundation/cond_messages.h"
#include "foundation/ini_file.h"
#include "lists/layout_storage.h"
#include "shell/default_layouts.h"
#include "shell/ui/default_layouts_dialog.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/transfer_main_window.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include "support/patience.h"

namespace {

using namespace dz;

class AcknowledgedCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int, const QString &, int) override { return {1, false}; }
};

class ShippedLayouts : public test::ProgramEnvironment {
protected:
  void SetUp() override {
    ProgramEnvironment::SetUp();
    ScreenMetricsProvider() = [] { return ScreenMetrics{1024, 768, true}; };
  }
  void TearDown() override {
    ScreenMetricsProvider() = nullptr;
    ProgramEnvironment::TearDown();
  }

  // The program on a folder that holds no database yet: it is made, ADMIN logs on, atIdle runs at
  // the first idle moment and the program ends.
  int RunOnNewDatabase(const QString &folder, std::function<void()> atIdle) {
    QTimer guard;
    FailIfRunHangs(guard);
    const auto list = InstancesWatching(
        [atIdle] {
          atIdle();
          QTimer::singleShot(0, PMainF, [] { PMainF->close(); });
        },
        [this](TPMainF &main) { main.SetCondMessageWindow(&cond_); });
    return RunProgram({QStringLiteral("/DB:") + folder}, list);
  }

  // The source seed with the files of the screen in its BIN, as the build lays it out.
  QString SeedWith(const QString &madeBin) {
    const QString seed = root.filePath("seed");
    QDirIterator it(SeedDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString to = QDir(seed).filePath(QDir(SeedDir()).relativeFilePath(file));
      QDir().mkpath(QFileInfo(to).absolutePath());
      QFile::copy(file, to);
    }
    for (const LayoutSet set : {LayoutSet::Kind1, LayoutSet::Kind2, LayoutSet::Query}) {
      const QString name = DefaultLayoutSetFile(set, CurrentScreenMetrics());
      EXPECT_TRUE(QFile::copy(madeBin + "/" + name, seed + "/BIN/" + name)) << qPrintable(name);
    }
    return seed;
  }

private:
  AcknowledgedCondWindow cond_;
};

TEST_F(ShippedLayouts, MadeByTheListWindowsCopiedIntoANewDatabaseAndAppliedFromTheMenu) {
  ScriptedUser user;
  // The build's run.
  QStringList failed = {QStringLiteral("nie uruchomiono")};
  user.Answer(IdYes, QStringLiteral("Utworzyć"));
  ASSERT_EQ(RunOnNewDatabase(root.filePath("wzorzec"), [&] { failed = WriteListWindowDefaults(); }), 0);
  EXPECT_TRUE(failed.isEmpty()) << qPrintable(failed.join(", "));
  const QString seed = SeedWith(root.filePath("wzorzec/BIN"));
  const IniDocument kind1 = IniFile(seed + "/BIN/1024x768.ini").Read();
  const IniDocument kind2 = IniFile(seed + "/BIN/1024x762.ini").Read();
  for (const char *section : {"Veririv", "Kontrahent", "Firmy", "User", "Owner"})
    EXPECT_GT(kind1.Value(section, "CCount").value_or("0").toInt(), 0) << section;
  for (const char *section :
       {"Bank", "UrzSkarb", "Tresc", "BankAccounts", "Grupy użytkowników", "Prawa dostępu"})
    EXPECT_GT(kind2.Value(QString::fromUtf8(section), "CCount").value_or("0").toInt(), 0) << section;
  EXPECT_EQ(kind1.Value("PMainF", "Left"), QStringLiteral("0"));
  EXPECT_EQ(IniFile(seed + "/BIN/1024xQ.ini").Read().Value("PMainF", "Top"), QStringLiteral("0"));

  // A new user on a new database made from that seed: "Wszystko" before any list window opened.
  qputenv("DZ_SEED_DIR", seed.toLocal8Bit());
  user.Clear();
  user.Answer(IdYes, QStringLiteral("Utworzyć"));
  int userNo = 0;
  ASSERT_EQ(RunOnNewDatabase(db,
                             [&] {
                               userNo = Vars().UserNo;
                               EXPECT_TRUE(QFileInfo::exists(db + "/BIN/1024x768.ini"));
                               PMainF->RunDefaultsDialog = [](TfrmDefaults &dialog) {
                                 dialog.SetItemIndex(2);
                                 return int(QDialog::Accepted);
                               };
                               PMainF->miDomyslneKonfiguracje->trigger();
                             }),
            0);
  EXPECT_FALSE(user.texts().join("\n").contains(QStringLiteral("Brak plików")))
      << qPrintable(user.texts().join("\n"));
  ASSERT_GT(userNo, 0);
  const IniDocument own1 = IniFile(db + QStringLiteral("/BIN/user%1.ini").arg(userNo)).Read();
  const IniDocument own2 = IniFile(db + QStringLiteral("/BIN/user%1_2.ini").arg(userNo)).Read();
  for (const char *section : {"Veririv", "Kontrahent"}) {
    EXPECT_EQ(own1.Value(section, "CCount"), kind1.Value(section, "CCount")) << section;
    EXPECT_EQ(own1.Value(section, "FN1"), kind1.Value(section, "FN1")) << section;
  }
  EXPECT_EQ(own2.Value("Bank", "CW1"), kind2.Value("Bank", "CW1"));
}

} // namespace
