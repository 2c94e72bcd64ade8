/*
 * Tests the four sound switches along their whole path: from the user's ini section to the program
 * variables at logon, through the check boxes of the window, and back to both when the window is
 * accepted. The fixture gives each test an empty user ini in a temporary folder, so a test starts
 * with no key stored. Message functions then show whether a saved switch really decides about the
 * beep.
 */
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/sound_settings.h"
#include "shell/ui/sound_settings_window.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;

namespace {

class SoundSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    // BIN and MainDir have to be in place before the user's files are opened under them.
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    settings.OpenUserFiles(1);
  }
  void TearDown() override { ResetProgramVars(); }
  // A missing key reads as "-", which tells "never written" apart from a stored "0" or "1".
  QString Key(const char *key) const {
    return settings.UserIni()->ReadString(QStringLiteral("Dźwięki"), QString::fromUtf8(key),
                                          QStringLiteral("-"));
  }

  // Declared before the settings, so it is destroyed after them and the folder outlives its user.
  QTemporaryDir db;
  Settings settings;
};

void Press(QWidget *w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

} // namespace

TEST_F(SoundSettingsTest, MissingKeysAreOffAtLogonAndCheckedInTheWindow) {
  // Only two keys are stored; Information and Confirmation stay missing, so logon reads them as
  // off while the window shows them checked.
  settings.UserIni()->WriteString(QStringLiteral("Dźwięki"), QStringLiteral("Warning"), QStringLiteral("0"));
  settings.UserIni()->WriteString(QStringLiteral("Dźwięki"), QStringLiteral("Error"), QStringLiteral("1"));
  LoadSoundSwitches(settings);
  EXPECT_TRUE(Vars().SoundOnError);
  EXPECT_FALSE(Vars().SoundOnWarning);
  EXPECT_FALSE(Vars().SoundOnInfo);
  EXPECT_FALSE(Vars().SoundOnConfirm);

  TSoundCfgF w(settings);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dźwięki"));
  w.FormShow();
  EXPECT_TRUE(w.Error->isChecked());
  EXPECT_FALSE(w.Warning->isChecked());
  EXPECT_TRUE(w.Information->isChecked());
  EXPECT_TRUE(w.Confirmation->isChecked());
  EXPECT_EQ(w.OKBtn->toolTip(), QStringLiteral("Zatwierdź wprowadzone zmiany"));
  EXPECT_EQ(w.CancelBtn->toolTip(), QStringLiteral("Anuluj wprowadzone zmiany"));
  EXPECT_TRUE(w.OKBtn->isDefault());
}

TEST_F(SoundSettingsTest, OkSavesAndTheBoxesBeepAtOnce) {
  TSoundCfgF w(settings);
  // Queued before exec(), which blocks; the lambda runs inside the dialog's own event loop.
  QTimer::singleShot(0, [&w] {
    w.Error->setChecked(false);
    w.Warning->setChecked(true);
    w.Information->setChecked(false);
    w.Confirmation->setChecked(true);
    w.OKBtn->click();
  });
  EXPECT_EQ(w.exec(), QDialog::Accepted);
  EXPECT_EQ(Key("Error"), QStringLiteral("0"));
  EXPECT_EQ(Key("Warning"), QStringLiteral("1"));
  EXPECT_EQ(Key("Information"), QStringLiteral("0"));
  EXPECT_EQ(Key("Confirmation"), QStringLiteral("1"));

  ScriptedUser user;
  // Only the confirmation needs an answer prepared.
  user.Answer(IdYes);
  InfoMsg(QStringLiteral("i"));
  WarningMsg(QStringLiteral("w"));
  ConfirmMsg(QStringLiteral("c?"), MbYesNo);
  ASSERT_EQ(user.shown().size(), 3u);
  EXPECT_FALSE(user.shown()[0].beeped);
  EXPECT_TRUE(user.shown()[1].beeped);
  EXPECT_TRUE(user.shown()[2].beeped);
}

TEST_F(SoundSettingsTest, EscapeDiscardsAndPageDownSaves) {
  {
    TSoundCfgF w(settings);
    QTimer::singleShot(0, [&w] {
      w.Error->setChecked(false);
      Press(w.Error, Qt::Key_Escape);
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(Key("Error"), QStringLiteral("-"));
    EXPECT_FALSE(Vars().SoundOnError);
  }
  {
    TSoundCfgF w(settings);
    QTimer::singleShot(0, [&w] {
      w.Information->setChecked(false);
      Press(w.Confirmation, Qt::Key_PageDown);
    });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(Key("Information"), QStringLiteral("0"));
    // The escaped window stored nothing, so Error was still missing, came up checked here and is
    // saved as "1" untouched.
    EXPECT_EQ(Key("Error"), QStringLiteral("1"));
    EXPECT_TRUE(Vars().SoundOnError);
    EXPECT_FALSE(Vars().SoundOnInfo);
  }
}
