// The main program started in this process, offscreen, on a temporary database folder: the order
// in which its instances come to life, the one first idle, the failure paths and the clean end.
#include "program_environment.h"

#include "app/global_instances.h"
#include "foundation/cond_messages.h"
#include "platform/error.h"
#include "shell/database_root.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/transfer_main_window.h"
#include "support/scripted_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include "support/patience.h"

namespace {

using namespace dz;

// Conditional messages as the user answers them: every one shown is recorded and acknowledged.
class RecordedCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int) override {
    shown.push_back({number, text});
    return {1, false};
  }
  std::vector<std::pair<int, QString>> shown;
};

class ProgramStart : public test::ProgramEnvironment {
protected:
  // What the run showed of itself.
  QStringList created;
  int firstIdles = 0;
  bool mainShown = false;
  QString workDir, privateDir, caption;
  bool allGlobalsAtFirstIdle = false;
  bool splashIsBackground = false;
  bool endBySignal = false;
  RecordedCondWindow condWindow;

  void SetUp() override {
    ProgramEnvironment::SetUp();
    // A ready database: the start logs ADMIN on without any question.
    QDir().mkpath(db);
    CreateNewDatabase(db, SeedDir());
    CloseFolderDatabases();
  }

  // The program's own instance list, watched; `replace` swaps the creator of one instance.
  std::vector<GlobalInstance> Watched(const QString &replaceName = {},
                                      std::function<QObject *()> replace = {}) {
    std::vector<GlobalInstance> list = DezozoreInstances();
    for (GlobalInstance &g : list) {
      auto create = g.name == replaceName ? replace : g.create;
      const QString name = g.name;
      g.create = [this, create, name]() -> QObject * {
        created << name;
        QObject *made = create();
        if (name == "PMainF") {
          workDir = Vars().WorkDir;
          privateDir = EnginePrivateDir();
          QObject::connect(PMainF, &TMainF::FirstIdleCompleted, [this] { OnFirstIdle(); });
          PMainF->installEventFilter(new ShowWatch(&mainShown, PMainF));
          PMainF->SetCondMessageWindow(&condWindow);
        }
        return made;
      };
    }
    return list;
  }

  void OnFirstIdle() {
    ++firstIdles;
    caption = PMainF->windowTitle();
    allGlobalsAtFirstIdle =
        PMainF && RDM && PrnRangeF && DM && KDM && PrzDM && RTFForm && BrowseF && dtmWaluty;
    splashIsBackground = SplashF && SplashF->IsBackground;
    // Let a few more idle moments pass before the user, or the system, ends the program.
    QTimer::singleShot(50, PMainF, [this] {
      if (endBySignal)
        ::raise(SIGTERM);
      else
        PMainF->close();
    });
  }

  int Run(const QStringList &args, const std::vector<GlobalInstance> &list) {
    QTimer guard;
    FailIfRunHangs(guard);
    return RunProgram(args, list);
  }

  void ExpectFoldersRemoved() {
    EXPECT_FALSE(workDir.isEmpty());
    EXPECT_FALSE(privateDir.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workDir)) << qPrintable(workDir);
    EXPECT_FALSE(QFileInfo::exists(privateDir)) << qPrintable(privateDir);
    EXPECT_TRUE(EnginePrivateDir().isEmpty());
    EXPECT_EQ(PMainF, nullptr);
    EXPECT_EQ(SplashF, nullptr);
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(dtmWaluty, nullptr);
  }

  struct ShowWatch : QObject {
    ShowWatch(bool *flag, QObject *parent) : QObject(parent), flag_(flag) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Show)
        *flag_ = true;
      return false;
    }
    bool *flag_;
  };
};

TEST_F(ProgramStart, StartsCreatesInOrderRunsFirstIdleOnceAndEndsClean) {
  ScriptedUser user;
  const int rc = Run({"/DB:" + db}, Watched());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(created, QStringList({"PMainF", "RDM", "PrnRangeF", "DM", "KDM", "PrzDM", "RTFForm", "BrowseF",
                                  "dtmWaluty"}));
  EXPECT_EQ(firstIdles, 1);
  EXPECT_TRUE(mainShown);
  EXPECT_TRUE(allGlobalsAtFirstIdle);
  EXPECT_TRUE(splashIsBackground);
  // "/DB:" also counts as a "/D" switch, which the central data module's creation clears again.
  EXPECT_EQ(caption, "RIzuvodiz w.4.01");
  EXPECT_FALSE(Vars().DiagnosticsOn);
  EXPECT_EQ(QDir(Vars().MainDir), QDir(db));
  EXPECT_TRUE(QRegularExpression("^[A-X]{3}[0-9]{4}$").match(Vars().ConnectionId).hasMatch());
  EXPECT_EQ(QCoreApplication::applicationName(), "RIzuvodiz");
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  // The working folder lay in this run's TMPDIR and was the program's own.
  EXPECT_TRUE(workDir.startsWith(QDir::toNativeSeparators(root.filePath("tmp")))) << qPrintable(workDir);
  ExpectFoldersRemoved();
}

TEST_F(ProgramStart, SystemEndRequestClosesLikeTheUser) {
  ScriptedUser user;
  endBySignal = true;
  EXPECT_EQ(Run({"/DB:" + db}, Watched()), 0);
  EXPECT_EQ(firstIdles, 1);
  ExpectFoldersRemoved();
  // Outside a run the signal's own handling is back.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ProgramStart, FailureWhileCreatingInstancesShowsOneMessageAndEndsWithoutShowTimeStart) {
  ScriptedUser user;
  const int rc = Run({"/DB:" + db}, Watched("DM", []() -> QObject * {
                       throw Error(QStringLiteral("Nie można utworzyć modułu danych"));
                     }));
  EXPECT_NE(rc, 0);
  EXPECT_EQ(created, QStringList({"PMainF", "RDM", "PrnRangeF", "DM"}));
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Error);
  EXPECT_TRUE(
      user.texts()[0].startsWith("Błąd uruchomienia programu:\r\n\r\n(Nie można utworzyć modułu danych)\r\n"))
      << qPrintable(user.texts()[0]);
  EXPECT_FALSE(mainShown);
  EXPECT_EQ(firstIdles, 0);
  EXPECT_TRUE(Vars().MainDir.isEmpty()); // the database folder was never looked at
  ExpectFoldersRemoved();
}

TEST_F(ProgramStart, ShowTimeFailureReportsAndEndsWithoutFirstIdle) {
  ScriptedUser user;
  disk.freeBytes = int64_t(5) << 20; // 5 MB free, 10 MB needed
  const int rc = Run({"/DB:" + db}, Watched());
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(mainShown);
  EXPECT_EQ(firstIdles, 0);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].startsWith("Błąd uruchomienia programu: \r\nZa mało miejsca na dysku"))
      << qPrintable(user.texts()[0]);
  EXPECT_TRUE(Vars().MainDir.isEmpty()); // the start stopped before the database folder
  ExpectFoldersRemoved();
}

TEST_F(ProgramStart, UnknownFreeSpaceOnlyWarns) {
  ScriptedUser user;
  disk.freeBytes = std::nullopt;
  EXPECT_EQ(Run({"/DB:" + db}, Watched()), 0);
  EXPECT_EQ(firstIdles, 1);
  EXPECT_TRUE(user.texts().isEmpty());
  // Once for the program's folder, once for the database's.
  ASSERT_EQ(condWindow.shown.size(), 2u);
  EXPECT_EQ(condWindow.shown[0].first, 14);
  EXPECT_EQ(condWindow.shown[1].first, 14);
  EXPECT_TRUE(condWindow.shown[0].second.startsWith("Nie można określić ilości wolnego miejsca w katalogu"))
      << qPrintable(condWindow.shown[0].second);
  ExpectFoldersRemoved();
}

TEST_F(ProgramStart, ServiceModeRefusedEndsBeforeTheDatabase) {
  if (QFileInfo::exists("/intromsg.out"))
    GTEST_SKIP() << "the marker file silences the question on this machine";
  ScriptedUser user;
  user.Answer(IdNo, "TRYBIE SERWISOWYM");
  const int rc = Run({"/SERVICE_MODE", "/DB:" + db}, Watched());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(firstIdles, 0);
  EXPECT_FALSE(mainShown);
  EXPECT_TRUE(Vars().MainDir.isEmpty());
  EXPECT_TRUE(Vars().ServiceMode); // the switch was read; the refusal ended the run
  EXPECT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNo | MbDefButton2);
  ExpectFoldersRemoved();
}

TEST_F(ProgramStart, PasswordGivenOnTheCommandLineIsRefused) {
  ScriptedUser user;
  const int rc = Run({"/U:ADMIN", "/H:tajne", "/DB:" + db}, Watched());
  EXPECT_NE(rc, 0);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].contains("Nie można odczytać pliku z hasłem"));
  EXPECT_FALSE(user.texts()[0].contains("tajne"));
  EXPECT_EQ(firstIdles, 0);
}

TEST_F(ProgramStart, PasswordFromOwnerOnlyFile) {
  ScriptedUser user;
  EXPECT_EQ(Run({"/U:ADMIN", "/H:" + PasswordFile("Sekret1"), "/DB:" + db}, Watched()), 0);
  EXPECT_EQ(Vars().CmdLineUser, "ADMIN");
  EXPECT_EQ(Vars().CmdLinePassword, "Sekret1");
  EXPECT_EQ(firstIdles, 1);
}

} // namespace
