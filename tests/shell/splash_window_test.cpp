// The start-up window in both of its roles, and the background settings dialog.
#include "foundation/progvars.h"
#include "shell/ui/background_settings_dialog.h"
#include "shell/ui/splash_window.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

void WritePicture(const QString &path, QColor color, QSize size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(size, QImage::Format_RGB32);
  img.fill(color);
  ASSERT_TRUE(img.save(path)) << qPrintable(path);
}

class SplashWindow : public ::testing::Test {
protected:
  QTemporaryDir db;
  void SetUp() override {
    ResetProgramVars();
    Vars().MainDir = db.path();
  }
  void TearDown() override { ResetProgramVars(); }
};

TEST_F(SplashWindow, StartupRoleShowsStatusAndNoMenu) {
  TSplashF splash;
  splash.show();
  EXPECT_TRUE(splash.VersionShown);
  EXPECT_TRUE(splash.Wersja->text().startsWith("Wersja: "));
  EXPECT_FALSE(splash.Picture().isNull()); // the start-up picture, ours when there is no Logo.bmp
  EXPECT_TRUE(splash.ShowStatus("Otwieranie tabel"));
  EXPECT_EQ(splash.Action->text(), "Otwieranie tabel");
  EXPECT_FALSE(splash.TloMenuPopup()); // no menu before it is the background
}

TEST_F(SplashWindow, BecomesBackgroundWithTheDatabasesStandardPicture) {
  WritePicture(db.filePath("BIN/TLO.bmp"), Qt::darkGreen, {40, 30});
  TSplashF splash;
  splash.show();
  splash.close();
  splash.BecomeBackground(db.filePath("brak"));
  EXPECT_TRUE(splash.IsBackground);
  EXPECT_FALSE(splash.Wersja->isVisible() || splash.Info->isVisible() || splash.AnimatedImage->isVisible());
  splash.show();
  splash.LoadBackground();
  EXPECT_EQ(splash.Picture().size(), QSize(40, 30));
  EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0); // no user: contrast at its default gives an opaque window
  EXPECT_FALSE(splash.ShowStatus("x"));          // the status line belongs to the start-up role

  ASSERT_TRUE(splash.TloMenuPopup());
  EXPECT_TRUE(splash.miTlo->isChecked());
  splash.TloClick(); // "Tło" was on: the background closes
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(splash.miTlo->isChecked());
  EXPECT_FALSE(splash.miUstawieniaTla->isEnabled());
  splash.TloClick();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_TRUE(splash.miTlo->isChecked());
  EXPECT_TRUE(splash.miUstawieniaTla->isEnabled());
}

TEST_F(SplashWindow, SettingsDialogAppliesContrastAndPicture) {
  TSplashF splash;
  splash.BecomeBackground(db.path());
  {
    ScriptedUser user;
    TfrmSetTlo dialog(&splash);
    dialog.Button2Click(); // no standard picture in the database
    ASSERT_EQ(user.texts(), QStringList({"Nie można odczytać tła standardowego"}));
    EXPECT_TRUE(dialog.PictureFile().isEmpty());
  }
  WritePicture(db.filePath("BIN/Tlo.png"), Qt::red, {20, 10});
  TfrmSetTlo dialog(&splash);
  dialog.FormShow();
  EXPECT_EQ(dialog.TrackBar->value(), 64);
  EXPECT_EQ(QDir(dialog.PictureFile()), QDir(db.filePath("BIN/Tlo.png")));
  dialog.TrackBar->setValue(32);
  dialog.OKBtnClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_NEAR(splash.windowOpacity(), 127 / 255.0, 0.01);
  EXPECT_EQ(splash.Picture().size(), QSize(20, 10));
}

} // namespace
