// The main window's "&Parametry systemu", "Monitor bazy danych" and "&Monitor pamięci": the
// window from the menu with what acts at once on the open list windows, the memory monitor over a
// fixture /proc/meminfo refreshed by the main window's timer only while shown, the database
// monitor kept for the run, and the printout shades loaded whenever a user becomes current.
#include "foundation/ini_file.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"
#include "lists/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/memory_window.h"
#include "shell/ui/system_params_window.h"
#include "shell/ui/table_monitor_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;

namespace {

class ParamsWindow : public TMainF {
public:
  void RegisterReferences() override {}
};

// A list window as the main window finds it among the top-level widgets.
class FakeList : public QWidget, public ListWindow {
public:
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return nullptr; }
  bool ChooseMode() const override { return false; }
  bool Modal() const override { return false; }
  void ReloadSettingsOnShow() override {}
  void SetEnterMode(bool on) override { enterModes.push_back(on); }
  std::vector<bool> enterModes;
};

class ParamsFromMenu : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    savedXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ASSERT_TRUE(QDir().mkpath(root.filePath("BIN")));
  }
  void TearDown() override {
    SetHtmlPalette(DefaultShadePalette());
    ResetProgramVars();
    qputenv("XDG_CONFIG_HOME", savedXdg);
  }
  // The window's creation clears the database folder: logged on as user 1 afterwards.
  void LogOn(ParamsWindow &w) {
    Vars().MainDir = root.path();
    Vars().UserNo = 1;
    w.settings().OpenUserFiles(1);
    w.UpdateSettingsMenus();
  }
  QTemporaryDir root;
  QTemporaryDir config;
  QByteArray savedXdg;
};

TEST_F(ParamsFromMenu, TheWindowFromTheMenuActsOnTheOpenListWindows) {
  ParamsWindow w;
  LogOn(w);
  FakeList list;
  bool shown = false;
  w.RunParamSysDialog = [&](TParamSysF &dialog) {
    shown = true;
    EXPECT_EQ(dialog.windowTitle(), "Środowisko");
    dialog.FormShow();
    EXPECT_EQ(dialog.grpEnter->ItemIndex(), 1);
    dialog.grpEnter->SetItemIndex(0);
    dialog.chkDatabase->setChecked(true);
    dialog.OKBtnClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    return dialog.result();
  };
  ASSERT_TRUE(w.miParametry->isEnabled());
  w.miParametry->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(list.enterModes, std::vector<bool>{false});
  const IniFile program(root.filePath("BIN/program.ini"));
  EXPECT_EQ(program.ReadString("Zaawansowane", "Database", "-"), "1");
  EXPECT_EQ(IniFile(root.filePath("BIN/user1.ini")).ReadString("EnterKey", "Active", "-"), "0");
}

TEST_F(ParamsFromMenu, TheShadesOfTheNewUserAreLoaded) {
  ParamsWindow w;
  Vars().MainDir = root.path();
  IniFile(root.filePath("BIN/program.ini")).WriteString("Wydruki HTML", "DarkGrey", "#A0A0A0");
  SetHtmlPalette({"#000001", "#000002", "#000003", "#000004", "#000005"});
  // What SetCurrentUser does with the palette, without the rest of a logon.
  LoadHtmlPalette(w.settings());
  EXPECT_EQ(HtmlPalette()[0], "#ffffff");
  EXPECT_EQ(HtmlPalette()[3], "#A0A0A0");
  EXPECT_EQ(ShadeAttrs()[5], " bgcolor=#A0A0A0 ");
}

TEST_F(ParamsFromMenu, TheMemoryMonitorRunsTheMainTimerOnlyWhileShown) {
  ParamsWindow w;
  LogOn(w);
  const QString meminfo = root.filePath("meminfo");
  {
    QFile f(meminfo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
  }
  w.MemInfoFile = meminfo;
  EXPECT_FALSE(w.Timer->isActive());
  ASSERT_TRUE(w.miMonitorPamieci->isEnabled());
  w.miMonitorPamieci->trigger();
  ASSERT_NE(w.frmMemory, nullptr);
  TfrmMemory *monitor = w.frmMemory;
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_TRUE(w.Timer->isActive());
  EXPECT_EQ(w.Timer->interval(), 1000);
  EXPECT_EQ(monitor->Values[0]->text(), "8000000");
  EXPECT_EQ(monitor->Values[8]->text(), "25");

  // A tick of the timer reads the file again and shows it.
  {
    QFile f(meminfo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("MemTotal: 8000000 kB\nMemAvailable: 4000000 kB\n");
  }
  QMetaObject::invokeMethod(w.Timer, "timeout", Qt::DirectConnection);
  EXPECT_EQ(monitor->Values[1]->text(), "4000000");
  EXPECT_EQ(monitor->Values[8]->text(), "50");

  monitor->close();
  EXPECT_FALSE(w.Timer->isActive());
  // Made once: the menu shows the same window again.
  w.miMonitorPamieci->trigger();
  EXPECT_EQ(w.frmMemory, monitor);
  EXPECT_TRUE(w.Timer->isActive());
  monitor->close();
}

TEST_F(ParamsFromMenu, TheDatabaseMonitorIsMadeOnceAndRefreshesOnlyWhileShown) {
  ParamsWindow w;
  LogOn(w);
  ASSERT_TRUE(w.miMonitorBazy->isEnabled());
  w.miMonitorBazy->trigger();
  ASSERT_NE(w.frmTblMon, nullptr);
  TfrmTblMon *monitor = w.frmTblMon;
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_TRUE(monitor->Timer->isActive());
  EXPECT_TRUE(monitor->Panels[4]->text().startsWith("Szybkość LAN: "));
  EXPECT_FALSE(QFileInfo::exists(root.filePath("check.bin")));
  monitor->close();
  EXPECT_FALSE(monitor->isVisible());
  EXPECT_FALSE(monitor->Timer->isActive());
  w.miMonitorBazy->trigger();
  EXPECT_EQ(w.frmTblMon, monitor);
  monitor->close();
}

} // namespace
