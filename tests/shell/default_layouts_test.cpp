// The main window's default-layout files: the file of each kind chosen by the screen, opened once
// until closed, and the hooks through which the list windows reach these and the user's files.
#include "foundation/progvars.h"
#include "lists/layout_storage.h"
#include "shell/ui/main_window.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

class LayoutsWindow : public TMainF {
public:
  void RegisterReferences() override {}
};

TEST(DefaultLayouts, OpenedByScreenAndKindUntilClosed) {
  ResetProgramVars();
  QTemporaryDir root;
  ASSERT_TRUE(QDir().mkpath(root.filePath("BIN")));
  ScreenMetrics screen{1280, 1024, false};
  ScreenMetricsProvider() = [&screen] { return screen; };
  {
    LayoutsWindow w;
    Vars().MainDir = root.path(); // the window's creation clears it
    EXPECT_EQ(w.DefaultLayouts(1), nullptr);
    w.OpenDefaultLayouts(1);
    w.OpenDefaultLayouts(2);
    w.OpenDefaultLayouts(3);
    ASSERT_NE(w.DefaultLayouts(1), nullptr);
    ASSERT_NE(w.DefaultLayouts(2), nullptr);
    EXPECT_EQ(w.DefaultLayouts(3), nullptr);
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).fileName(), QStringLiteral("1024B768.ini"));
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(2)->FileName()).fileName(), QStringLiteral("1024B762.ini"));
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).absolutePath(),
              QDir(root.filePath("BIN")).absolutePath());
    // Open stays open on the file it had, whatever the screen does meanwhile.
    IniFile *first = w.DefaultLayouts(1);
    screen = {800, 600, true};
    w.OpenDefaultLayouts(1);
    EXPECT_EQ(w.DefaultLayouts(1), first);
    w.CloseDefaultLayouts(1);
    EXPECT_EQ(w.DefaultLayouts(1), nullptr);
    w.OpenDefaultLayouts(1);
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).fileName(), QStringLiteral("800x600.ini"));

    // The list windows' hooks: the same files, and the user's files of each kind.
    ASSERT_TRUE(LayoutFiles().defaultLayouts);
    EXPECT_EQ(LayoutFiles().defaultLayouts(1), w.DefaultLayouts(1));
    LayoutFiles().closeDefaultLayouts(2);
    EXPECT_EQ(w.DefaultLayouts(2), nullptr);
    EXPECT_EQ(LayoutFiles().userFile(1), nullptr) << "no user logged on";
    w.settings().OpenUserFiles(3);
    EXPECT_EQ(LayoutFiles().userFile(1), w.settings().UserIni());
    EXPECT_EQ(LayoutFiles().userFile(2), w.settings().UserIni2());
    EXPECT_EQ(LayoutFiles().userFile(3), nullptr);
  }
  EXPECT_FALSE(LayoutFiles().userFile) << "the hooks go with the window";
  ScreenMetricsProvider() = nullptr;
  ResetProgramVars();
}

} // namespace
