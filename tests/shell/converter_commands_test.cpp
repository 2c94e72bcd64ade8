// The main window's commands under sole use: the DOS converter started as a program with its
// arguments and waited for, the conversion pages and the verification inside their frames, and
// the service desk's sending and receiving with the work after a reception.
#include "quiet_logon_users.h"

#include "data/tdm_fixture.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "lists/layout_storage.h"
#include "platform/error.h"
#include "shell/exclusive_use.h"
#include "shell/startup.h"
#include "shell/ui/transfer_main_window.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace dz;

// Answers the main window's questions about the data with fixed values: one firm, number 1, with
// data in DANE.1, rights granted and no forced logout. So neither missing rights nor an empty firm
// keeps a command disabled.
class TestStartData : public StartData {
public:
  std::vector<std::pair<int, QString>> Firms() override { return {{1, QStringLiteral("Firma")}}; }
  int InsertDefaultFirm() override { return 1; }
  QString FirmFolder(int) override { return QStringLiteral("DANE.1"); }
  QString FirmName(int) override { return QStringLiteral("Firma"); }
  bool FirmHasData(int) override { return true; }
  void PrepareFirmFolder(int) override {}
  UserGroupInfo GroupOf(int) override { return {}; }
  void LoadTableRights() override {}
  void CloseAllTables() override {}
  bool GroupRight(const QString &) override { return true; }
  bool CheckForcedLogout() override { return false; }
};

// Only the test's own session works.
class OwnSession : public test::QuietLogonUsers {
public:
  std::vector<UserSession> Sessions() override {
    // The connection id is read at the call, so it matches whatever the fixture has put in Vars()
    // by then and the session counts as the test's own.
    return {{1, QStringLiteral("ADMIN"), true, false, Vars().ConnectionId}};
  }
};

// The main window with the steps around a conversion recorded in place of their work.
class TestPMainF : public TPMainF {
public:
  using TPMainF::UpdateRightsMenus;
  // One list in order of calls; the tests' own hooks can add to it too, which shows where they ran
  // between the overridden steps.
  QStringList calls;
  void BeforeConversion() override { calls << "BeforeConversion"; }
  void AfterConversion() override { calls << "AfterConversion"; }
  void LoadTemplates() override { calls << "LoadTemplates"; }
  void FreeTemplates() override { calls << "FreeTemplates"; }
  void ReleaseUpgradeTables() override { calls << "ReleaseUpgradeTables"; }
  int keys = 0;
  void FormKeyDown(QKeyEvent *event) override {
    // Counted before the key is passed on, so a count of 0 means the key never reached this
    // handler.
    ++keys;
    TPMainF::FormKeyDown(event);
  }

protected:
  void OpenDatabase(int mode, int logonKind) override {
    // Both numbers are recorded, since the tests tell the reopening after a conversion, "2 0",
    // from the one after a reception, "2 3".
    calls << QStringLiteral("OpenDatabase %1 %2").arg(mode).arg(logonKind);
  }
  void MarkUserLoggedOff() override { calls << "MarkUserLoggedOff"; }
};

class ConverterCommands : public test::TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    main = std::make_unique<TestPMainF>();
    Vars().MainDir = root.path();
    Vars().FirmDir = Path("DANE.1");
    Vars().ConnectionId = QStringLiteral("ABC1234");
    SetCurrentUserNo(1);
    main->settings().OpenUserFiles(1);
    // The window is given the addresses of the fixture's members, so it must be gone before they
    // are.
    main->SetStartData(&users, &data);
    DM = &Dm();
    // The flag belongs to the process and a failed conversion sets it, so it is cleared on both
    // sides of a test.
    ClearApplicationTerminating();
  }
  void TearDown() override {
    SetInternetProbe({});
    ClearApplicationTerminating();
    main->settings().CloseUserFiles();
    // The window goes first, while the start data, the session list and the tables behind DM still
    // exist.
    main.reset();
    DM = nullptr;
    TdmTest::TearDown();
  }
  // Reads the mark from the file with a fresh IniFile at each call, as a separate program would
  // see it: "Tak" while sole use is held, "Nie" once it is given back.
  QString Mark() {
    return IniFile(ResolvePathNoCase(Path("BIN"), "program.ini"))
        .ReadString("Ogólne", "DisableAnyLogins", "");
  }
  // Whether another copy of the program would be let in now.
  static bool OtherCopyMayLogOn() {
    // Has settings and a lock object of its own, sharing nothing with the main window, so the
    // answer rests on what the database folder shows. An Error from the check means the other copy
    // is turned away.
    Settings otherSettings;
    ExclusiveUse other(otherSettings);
    try {
      other.CheckDatabaseLock(0);
      return true;
    } catch (const Error &) {
      return false;
    }
  }
  // The menus do not follow the hooks by themselves: after a test sets or changes one to enable a
  // command, this has to run before the command is triggered.
  void Refresh() { main->UpdateRightsMenus(); }

  OwnSession users;
  TestStartData data;
  std::unique_ptr<TestPMainF> main;
};

TEST_F(ConverterCommands, DosConverterMissingSaysWhereAndGivesSoleUseBack) {
  main->ConverterProgramFile = Path("program/migrat");
  Refresh();
  // A missing converter does not disable the command; it is reported when the command runs.
  ASSERT_TRUE(main->miKonwersjaDos->isEnabled());
  main->miKonwersjaDos->trigger();
  ASSERT_FALSE(user.texts().isEmpty());
  EXPECT_EQ(user.texts().back(), "Brak zbioru " + Path("program/migrat"));
  // The templates are freed before the program file is found missing, so they have to be loaded
  // again on this path too.
  EXPECT_EQ(main->calls, QStringList({"FreeTemplates", "LoadTemplates"}));
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_TRUE(OtherCopyMayLogOn());
}

// A stand-in converter records its arguments and waits for the test's word: meanwhile the tables
// are closed, sole use is marked and held, nobody else logs on and the window takes no key and
// stays open; once the converter ends, the templates come back and sole use is given up.
TEST_F(ConverterCommands, DosConverterGetsItsSwitchesAndHoldsSoleUseUntilItEnds) {
  QDir().mkpath(Path("program dir"));
  const QString program = Path("program dir/migrat");
  const QString args = Path("argumenty.txt");
  const QString go = Path("koniec");
  // The script writes its arguments to a .tmp file and renames it, so the timer below never reads
  // a half-written list. It then sleeps in a loop until the file "koniec" exists, which the test
  // creates when its checks are done.
  test::Put(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.toLocal8Bit() + ".tmp'\nmv '" +
                         args.toLocal8Bit() + ".tmp' '" + args.toLocal8Bit() + "'\nwhile [ ! -e '" +
                         go.toLocal8Bit() + "' ]; do sleep 0.05; done\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  main->ConverterProgramFile = program;
  // Opened on purpose, so that finding it closed during the conversion proves something.
  Dm().BankT.EnsureOpen();
  // A database folder whose name holds blanks, quotes and a switch.
  Vars().MainDir = Path("baza \"z\" /S:WINDOWS");
  QDir().mkpath(Vars().MainDir + "/BIN");
  // The mark is written to the program.ini of the current database folder, so the new folder needs
  // one. Mark() reads the fixture's first folder, which is why this test opens the file itself.
  QFile::copy(ResolvePathNoCase(Path("BIN"), "program.ini"), Vars().MainDir + "/BIN/program.ini");
  Vars().FirmDir = Vars().MainDir + "/DANE.1";
  Refresh();

  bool checked = false;
  QTimer during;
  // The trigger below does not return until the converter ends, so the checks run from a timer
  // while it waits. They do nothing until the argument file appears, and run once.
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!QFileInfo::exists(args) || checked)
      return;
    checked = true;
    QFile f(args);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The script prints one argument per line, so the folder with its blanks, quotes and
    // "/S:WINDOWS" must arrive whole on the /M: line and not be split into further switches.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"/M:" + Vars().MainDir, "/D:" + Vars().FirmDir, "/V:4.01", "/P:RIzuvodiz",
                           "/S:DOS", "/N:"}));
    EXPECT_FALSE(Dm().BankT.isOpen());
    EXPECT_EQ(IniFile(Vars().MainDir + "/BIN/program.ini").ReadString("Ogólne", "DisableAnyLogins", ""),
              "Tak");
    EXPECT_FALSE(OtherCopyMayLogOn());
    EXPECT_TRUE(main->ConverterWaiting);
    QTest::keyClick(main.get(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(main->keys, 0);
    // Closing is refused while the converter works; the window must outlive the wait it is in.
    EXPECT_FALSE(main->close());
    // Releases the script's loop, and with it the trigger that is waiting.
    test::Put(go, "");
  });
  during.start(20);
  main->miKonwersjaDos->trigger();
  during.stop();
  EXPECT_TRUE(checked);
  EXPECT_EQ(main->calls, QStringList({"FreeTemplates", "LoadTemplates"}));
  EXPECT_EQ(IniFile(Vars().MainDir + "/BIN/program.ini").ReadString("Ogólne", "DisableAnyLogins", ""), "Nie");
  EXPECT_TRUE(OtherCopyMayLogOn());
  EXPECT_FALSE(main->ConverterWaiting);
  QTest::keyClick(main.get(), Qt::Key_Q, Qt::AltModifier);
  EXPECT_GT(main->keys, 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join('|'));
}

TEST_F(ConverterCommands, DosConverterThatCannotStartShowsTheCode) {
  const QString program = Path("migrat");
  // The file is there, so the message about a missing one does not apply. It is the start itself
  // that fails, and its code goes into the text.
  test::Put(program, "nie program");
  main->ConverterProgramFile = program;
  Refresh();
  main->miKonwersjaDos->trigger();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().back(), "Błąd wykonania \"" + program + "\". Kod: 13");
  EXPECT_EQ(Mark(), "Nie");
}

TEST_F(ConverterCommands, ConversionPagesInTheirFrame) {
  Refresh();
  // With no wizard set there is nothing to run, so the command stays disabled; after the hook is
  // set and the menus refreshed it becomes available.
  EXPECT_FALSE(main->miKonwersja->isEnabled());

  QString switches;
  QString markDuring;
  main->MigratWizard = [&](const QString &s) {
    switches = s;
    // The mark is sampled inside the wizard, since it is back to "Nie" by the time the trigger
    // returns.
    markDuring = Mark();
    main->calls << "RunMigratWizard";
    return true;
  };
  Refresh();
  ASSERT_TRUE(main->miKonwersja->isEnabled());
  main->miKonwersja->trigger();
  // The pages get their switches as one string, so the values are put in quotes, unlike the DOS
  // converter, which receives a list of separate arguments.
  EXPECT_EQ(switches, "/M:\"" + Vars().MainDir + "\" /D:\"" + Vars().FirmDir +
                          "\" /V:4.01 /P:\"RIzuvodiz\" /S:\"WINDOWS\" /N:\"\"");
  EXPECT_EQ(markDuring, "Tak");
  // The order matters: the upgrade tables are released before the database is reopened, the
  // program's own follow-up works on the reopened data, and the templates come back last.
  EXPECT_EQ(main->calls,
            QStringList({"FreeTemplates", "BeforeConversion", "RunMigratWizard", "ReleaseUpgradeTables",
                         "OpenDatabase 2 0", "AfterConversion", "LoadTemplates"}));
  EXPECT_EQ(user.texts(), QStringList({"Konwersja danych zakończona."}));
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_FALSE(main->StartFailed);

  // Given up in the pages: nothing more, sole use given back.
  main->calls.clear();
  main->MigratWizard = [](const QString &) { return false; };
  main->miKonwersja->trigger();
  // A false from the pages skips the release, the reopening and the follow-up, but the templates
  // freed at the start are loaded again.
  EXPECT_EQ(main->calls, QStringList({"FreeTemplates", "BeforeConversion", "LoadTemplates"}));
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_FALSE(ApplicationTerminating());
}

TEST_F(ConverterCommands, FailedConversionEndsTheProgram) {
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit a hook returning bool.
  main->MigratWizard = [](const QString &) -> bool {
    throw Error(QStringLiteral("Uszkodzony plik FIRM.DB"));
  };
  Refresh();
  main->miKonwersja->trigger();
  EXPECT_EQ(user.texts(),
            QStringList({"Błąd konwersji danych (Uszkodzony plik FIRM.DB).\r\nProgram zostanie zamknięty."}));
  EXPECT_TRUE(main->calls.contains("MarkUserLoggedOff"));
  // The failure skips AfterConversion but not the cleaning up: templates are loaded, the user is
  // marked as logged off and sole use is given back although the program is about to end.
  EXPECT_TRUE(main->calls.contains("LoadTemplates"));
  EXPECT_FALSE(main->calls.contains("AfterConversion"));
  EXPECT_TRUE(main->StartFailed);
  EXPECT_TRUE(ApplicationTerminating());
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_TRUE(OtherCopyMayLogOn());
}

TEST_F(ConverterCommands, VerificationInItsFrame) {
  Refresh();
  EXPECT_FALSE(main->miWeryfikacja->isEnabled());
  QString markDuring;
  bool ok = true;
  main->VerifyDbWindow = [&] {
    markDuring = Mark();
    // Captured by reference, so the test changes the window's answer later by setting the
    // variable, without a new hook.
    return ok;
  };
  Refresh();
  ASSERT_TRUE(main->miWeryfikacja->isEnabled());

  // A sound database is not reopened; a broken one is after OK only.
  main->miWeryfikacja->trigger();
  EXPECT_EQ(markDuring, "Tak");
  EXPECT_TRUE(main->calls.isEmpty());
  // Marks the database as broken; from here the answer alone decides. The run with ok false leaves
  // the list empty, the one with ok true adds a single reopening.
  main->DatabaseBroken = true;
  ok = false;
  main->miWeryfikacja->trigger();
  EXPECT_TRUE(main->calls.isEmpty());
  ok = true;
  main->miWeryfikacja->trigger();
  EXPECT_EQ(main->calls, QStringList({"OpenDatabase 2 0"}));
  EXPECT_EQ(Mark(), "Nie");

  main->VerifyDbWindow = []() -> bool { throw Error(QStringLiteral("Weryfikacja bazy danych przerwana")); };
  main->miWeryfikacja->trigger();
  // The text of the error is shown as it stands, and the mark is taken back even though the window
  // ended by throwing.
  EXPECT_EQ(user.texts(), QStringList({"Weryfikacja bazy danych przerwana"}));
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_TRUE(OtherCopyMayLogOn());
}

TEST_F(ConverterCommands, ServiceDeskSendingInItsFrame) {
  main->SendDataWindow = [] { throw Error(QStringLiteral("Serwer nie odpowiada")); };
  Refresh();
  // With no internet the command stops at its own message and the throwing window is not reached;
  // the single text expected below shows that.
  SetInternetProbe([] { return false; });
  main->miWysylanie->trigger();
  EXPECT_EQ(user.texts(), QStringList({"Brak dostępu do internetu"}));

  SetInternetProbe([] { return true; });
  main->miWysylanie->trigger();
  // The user sees the general message about sending, not the text of the error the window threw.
  EXPECT_EQ(user.texts().back(), "Bład wysłania danych do serwisu");
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_TRUE(OtherCopyMayLogOn());
}

TEST_F(ConverterCommands, ServiceDeskReceptionRunsItsPlan) {
  SetInternetProbe([] { return true; });
  Refresh();
  EXPECT_FALSE(main->miPobieranie->isEnabled());
  QStringList steps;
  main->RecvDataWindow = [&] {
    steps << "okno " + Mark();
    // Describes a reception that brought a general archive and an encoded firm archive, with a
    // backup asked for before either is used.
    ReceivedFiles f;
    f.received = true;
    f.generalArchive = true;
    f.firmEncoded = true;
    f.archiveFirst = true;
    return f;
  };
  main->ArchiveToFileCommand = [&](int kind, const QString &folder) {
    steps << QStringLiteral("archiwum %1 %2").arg(kind).arg(folder);
  };
  main->RestoreArchiveFileCommand = [&](int kind, const QString &folder, const QString &ext) {
    steps << QStringLiteral("odtworzenie %1 %2 %3").arg(kind).arg(folder, ext);
    return true;
  };
  main->DecodeArchiveCommand = [&](int kind, const QString &folder) {
    steps << QStringLiteral("dekodowanie %1 %2").arg(kind).arg(folder);
    return true;
  };
  Refresh();
  ASSERT_TRUE(main->miPobieranie->isEnabled());
  main->miPobieranie->trigger();
  const QString bin = JoinPath(Vars().MainDir, "BIN");
  // Kind 1 goes with the BIN folder and kind 2 with the firm's folder. For both the present data
  // is archived before it is replaced: archive then restore for the general data, archive then
  // decode for the firm. The window itself already runs under the mark.
  EXPECT_EQ(steps, QStringList({"okno Tak", "archiwum 1 " + bin, "odtworzenie 1 " + bin + " .zpk",
                                "archiwum 2 " + Vars().FirmDir, "dekodowanie 2 " + Vars().FirmDir}));
  // The general data's templates are made again from the restored files before the reopening.
  EXPECT_EQ(main->calls, QStringList({"LoadTemplates", "OpenDatabase 2 3"}));
  EXPECT_TRUE(user.texts().isEmpty());
  EXPECT_EQ(Mark(), "Nie");

  // A failing step: the desk's error, sole use given back.
  main->RestoreArchiveFileCommand = [](int, const QString &, const QString &) -> bool {
    throw Error(QStringLiteral("Uszkodzone archiwum"));
  };
  main->miPobieranie->trigger();
  EXPECT_EQ(user.texts(), QStringList({"Bład pobrania danych z serwisu"}));
  EXPECT_EQ(Mark(), "Nie");
}

} // namespace

namespace {

using namespace dz;

// The program's own steps after a conversion: the print advice back on, the main toolbar back,
// and the report definitions read for their conversion only for data up to 3.30.
TEST_F(ConverterCommands, AfterConversionOfOldAndNewData) {
  for (const char *version : {"4.01", "3.30"}) {
    SCOPED_TRACE(version);
    // The setting, the hidden toolbar and the closed table are put in their opposite states for
    // both versions, so the results of the first round cannot pass for those of the second.
    main->settings().WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, true);
    main->tlbMain->hide();
    Dm().ZestawT.close();
    main->ConvertedDataVersion = QString::fromUtf8(version);
    // The qualified name goes past the recording override of TestPMainF and runs the program's own
    // step.
    main->TPMainF::AfterConversion();
    // The default given here is true, so a false has to come from a stored value.
    EXPECT_FALSE(main->settings().ReadUserBool("Veririv", "ShowPrintConfigMessage", 1, true));
    EXPECT_FALSE(main->tlbMain->isHidden());
    // The border version 3.30 still counts as old data and opens the table; 4.01 leaves it closed.
    EXPECT_EQ(Dm().ZestawT.isOpen(), QByteArray(version) == "3.30");
  }
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join('|'));
}

// Restored data whose BIN has no default layouts: the program's own come in before they are
// applied; a file the data brought stays as it was.
TEST_F(ConverterCommands, AfterRestoreTheShippedLayoutsAreAddedAndApplied) {
  // Fixes the screen the layouts are chosen for, so the result does not depend on the machine. The
  // provider is global and is reset after the call.
  ScreenMetricsProvider() = [] { return ScreenMetrics{800, 600, true}; };
  const QString seed = Path("seed");
  ASSERT_TRUE(QDir().mkpath(seed + "/BIN"));
  for (const char *name : {"1024x768", "1024B768", "800x600", "800B600", "1024x762", "1024B762", "800x602",
                           "800B602", "1024xQ", "1024BQ", "800xQ", "800BQ"})
    test::Put(seed + "/BIN/" + name + ".ini", "[TBankF]\r\nLeft=7\r\n");
  // The file the data already has differs in both section and value, 9 against 7, so it shows
  // which of the two was used.
  test::Put(Path("BIN/800x602.ini"), "[TDwaF]\r\nLeft=9\r\n");
  const QByteArray oldSeed = qgetenv("DZ_SEED_DIR");
  // Points the program at the test's own layouts for the length of the call; the earlier value is
  // put back right after it.
  qputenv("DZ_SEED_DIR", seed.toLocal8Bit());
  main->TPMainF::AfterRestore();
  qputenv("DZ_SEED_DIR", oldSeed);
  ScreenMetricsProvider() = nullptr;
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/1024B768.ini")));
  EXPECT_EQ(IniFile(Path("BIN/800x602.ini")).ReadInteger("TDwaF", "Left", 0), 9);
  EXPECT_EQ(main->settings().ReadUserInteger("TBankF", "Left", 1, 0), 7);
  EXPECT_EQ(main->settings().ReadUserInteger("TDwaF", "Left", 2, 0), 9);
  // The kept 800x602.ini has no TBankF section, so under number 2 the default 0 comes back. A 7
  // here would mean the shipped file had replaced it.
  EXPECT_EQ(main->settings().ReadUserInteger("TBankF", "Left", 2, 0), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join('|'));
}

} // namespace
