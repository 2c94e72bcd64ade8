// Clearing a window's parameters: the layout keys stay, every other key of the window's section
// goes, in the current user's open file or in another user's own file.
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/window_settings.h"
#include "support/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// User 1 is made the current user and has the open files, so a test can tell clearing through the
// open file from clearing another user's file.
class WindowSettingsTest : public ::testing::Test {
protected:
  QTemporaryDir root;
  Settings settings;

  void SetUp() override {
    ResetProgramVars();
    QDir().mkpath(root.filePath("BIN"));
    Vars().MainDir = root.path();
    SetCurrentUserNo(1);
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // A missing file reads as empty, which equals neither of the two expected texts below.
  static QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// IndexName stands in both sections, so a clearing that ignored section borders would show in
// [Inne].
const QByteArray kSection = "[Okno]\r\nCW5=40\r\nCFS5=8\r\nLeft=10\r\nShowH=1\r\nCCount=3\r\nFN1=Nazwa\r\n"
                            "CR2=0\r\nIndexName=wg Nazwy\r\nSField=Nazwa\r\nFiltr=1\r\n"
                            "[Inne]\r\nIndexName=Alfabet\r\n";
// The same text less IndexName, SField and Filtr of [Okno]. The order of the remaining keys and
// the line ends must stay as they were.
const QByteArray kCleared = "[Okno]\r\nCW5=40\r\nCFS5=8\r\nLeft=10\r\nShowH=1\r\nCCount=3\r\nFN1=Nazwa\r\n"
                            "CR2=0\r\n[Inne]\r\nIndexName=Alfabet\r\n";

TEST_F(WindowSettingsTest, LayoutKeysStayAndParametersGo) {
  test::Put(root.filePath("BIN/user1.ini"), kSection);
  ClearWindowSettings(settings, QStringLiteral("Okno"), 1);
  // Read straight from the disk while the settings are still open, so the clearing has to reach
  // the file at once and not when the files are closed.
  EXPECT_EQ(Read(root.filePath("BIN/user1.ini")), kCleared);
  // Another user's own file, not the current user's.
  test::Put(root.filePath("BIN/user1.ini"), kSection);
  test::Put(root.filePath("BIN/user4.ini"), kSection);
  ClearWindowSettings(settings, QStringLiteral("Okno"), 4);
  EXPECT_EQ(Read(root.filePath("BIN/user4.ini")), kCleared);
  EXPECT_EQ(Read(root.filePath("BIN/user1.ini")), kSection);
}

TEST_F(WindowSettingsTest, LayoutKeysByNameAndPrefix) {
  // Names such as Left or CCount count whole; the numbered ones count by prefix, so CW3 here and
  // CW5 in the section above are both layout keys.
  for (const char *k : {"CCount", "Left", "Top", "Width", "Height", "TWidth", "ShowSysC", "ShowH", "FN1",
                        "TC2", "CW3", "CA4", "CC5", "CFN6", "CFS7", "CFT8", "CFC9", "CBS1", "CR2"})
    EXPECT_TRUE(IsWindowLayoutKey(QString::fromLatin1(k))) << k;
  // Letter case matters, as "left" and "cw5" show, and a whole name with something added, as in
  // "LeftX", is no layout key.
  for (const char *k : {"IndexName", "SField", "left", "cw5", "Filtr", "LeftX", "Okres"})
    EXPECT_FALSE(IsWindowLayoutKey(QString::fromLatin1(k))) << k;
}

} // namespace
