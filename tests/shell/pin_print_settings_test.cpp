// "Wydruki igłowe - tryb znakowy": the user's "Wydruki" keys with their defaults, a round trip of
// every key through the window, the driver list from PINDRIV.DB and a stored driver it no longer has.
#include "data/database_folder.h"
#include "foundation/folder_databases.h"
#include "foundation/help.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "documents/pin_print_settings.h"
#include "shell/ui/pin_print_settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// Each test runs as user 2 on a fresh temporary database folder. The tests work the window through
// its controls and then look at the stored keys through the same Settings object the window was
// given.
class PinPrintSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The reset comes first because the lines below fill in the same program variables.
    ResetProgramVars();
    PrepareDatabaseFolder(root.path(), {});
    Vars().MainDir = root.path();
    Vars().UserNo = 2;
    settings.OpenUserFiles(2);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the databases are closed while
    // their folder still exists.
    CloseFolderDatabases();
    ResetProgramVars();
  }
  // Gives "-" for a key that is not in the file, which keeps a key never written apart from one
  // stored with an empty value.
  QString Key(const char *key) {
    return settings.UserIni()->ReadString(QStringLiteral("Wydruki"), QString::fromLatin1(key),
                                          QStringLiteral("-"));
  }

  QTemporaryDir root;
  Settings settings;
};

TEST_F(PinPrintSettingsTest, AUserWithoutKeysSeesTheDefaults) {
  TfrmIglowo w(settings);
  // This window is never shown, so its show handler is called by hand to load the controls; the
  // tests that use exec() do not call it.
  w.FormShow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wydruki igłowe - tryb znakowy"));
  EXPECT_EQ(w.Ustawienia->title(), QStringLiteral(" Ustawienia "));
  EXPECT_EQ(w.PinPrtWidth->value(), 150);
  EXPECT_EQ(w.PinPrtHeight->value(), 56);
  EXPECT_EQ(w.cmbStandard->currentText(), QStringLiteral("EPSON"));
  EXPECT_EQ(w.LMargin->value(), 0);
  EXPECT_EQ(w.cmbStronaKodowa->currentText(), QStringLiteral("Latin2"));
  EXPECT_EQ(w.WysuwKoncowy->value(), 0);
  EXPECT_TRUE(w.cbxFillPage->isChecked());
  EXPECT_TRUE(w.cbxPoziomeLinie->isChecked());
  EXPECT_FALSE(w.cbxNieStronicuj->isChecked());
  // The driver names of the table, its built-in rows written when it was empty.
  QStringList drivers;
  for (int i = 0; i < w.cmbStandard->count(); ++i)
    drivers << w.cmbStandard->itemText(i);
  EXPECT_EQ(drivers, QStringList({"EPSON", "IBM"}));
  EXPECT_EQ(w.cmbStronaKodowa->count(), 3);
  EXPECT_EQ(w.cmbStronaKodowa->itemText(2), QStringLiteral("Bez polskich liter"));
  // The driver register comes with the document printing; until then its button is off.
  EXPECT_FALSE(w.btnPinDrivers->isEnabled());
  EXPECT_EQ(ReadPinPrintSettings(settings), PinPrintSettings());
}

TEST_F(PinPrintSettingsTest, OkStoresEveryKeyAndTheWindowReadsThemBack) {
  {
    TfrmIglowo w(settings);
    // The zero timer fires only once exec() runs its event loop, so the changes are made in the
    // open window and the click on OK ends exec().
    QTimer::singleShot(0, &w, [&w] {
      w.PinPrtWidth->setValue(136);
      w.PinPrtHeight->setValue(72);
      w.cmbStandard->setCurrentText(QStringLiteral("IBM"));
      w.LMargin->setValue(3);
      // The code page is stored as the index of the list entry, so entry 1 is expected back as
      // "1".
      w.cmbStronaKodowa->setCurrentIndex(1);
      w.WysuwKoncowy->setValue(5);
      w.cbxFillPage->setChecked(false);
      w.cbxPoziomeLinie->setChecked(false);
      w.cbxNieStronicuj->setChecked(true);
      w.OKBtn->click();
    });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
  }
  const std::pair<const char *, const char *> stored[] = {
      {"PinPrtWidth", "136"}, {"PinPrtHeight", "72"}, {"PinPrtStandardDrv", "IBM"}, {"LMargin", "3"},
      {"CodePage", "1"},      {"WysuwKoncowy", "5"},  {"DopelniajDoStr", "0"},      {"PoziomeLinie", "0"},
  };
  for (const auto &[key, value] : stored)
    EXPECT_EQ(Key(key), QString::fromLatin1(value)) << key;
  // cbxNieStronicuj was ticked too, but it has no key: the eight keys above are the whole section,
  // and the next window shows the box unticked again.
  EXPECT_EQ(settings.UserIni()->Read().Keys(QStringLiteral("Wydruki")).size(), 8) << "nothing else is stored";

  TfrmIglowo again(settings);
  again.FormShow();
  EXPECT_EQ(again.PinPrtWidth->value(), 136);
  EXPECT_EQ(again.PinPrtHeight->value(), 72);
  EXPECT_EQ(again.cmbStandard->currentText(), QStringLiteral("IBM"));
  EXPECT_EQ(again.LMargin->value(), 3);
  EXPECT_EQ(again.cmbStronaKodowa->currentIndex(), 1);
  EXPECT_EQ(again.WysuwKoncowy->value(), 5);
  EXPECT_FALSE(again.cbxFillPage->isChecked());
  EXPECT_FALSE(again.cbxPoziomeLinie->isChecked());
  EXPECT_FALSE(again.cbxNieStronicuj->isChecked());
}

TEST_F(PinPrintSettingsTest, AStoredDriverNoLongerInTheTableIsNotChosenAndOkStoresNone) {
  settings.WriteUserString(QStringLiteral("Wydruki"), QStringLiteral("PinPrtStandardDrv"), 1,
                           QStringLiteral("OKI"));
  TfrmIglowo w(settings);
  QTimer::singleShot(0, &w, [&w] {
    // The table has EPSON and IBM but no OKI, so nothing is selected instead of falling back to
    // the first entry.
    EXPECT_EQ(w.cmbStandard->currentIndex(), -1);
    EXPECT_EQ(w.cmbStandard->currentText(), QString());
    w.OKBtn->click();
  });
  EXPECT_EQ(w.exec(), QDialog::Accepted);
  // An empty text and not "-": OK wrote the key and replaced "OKI".
  EXPECT_EQ(Key("PinPrtStandardDrv"), QString());
}

TEST_F(PinPrintSettingsTest, EscapeStoresNothingAndF1OpensItsTopic) {
  QList<int> contexts;
  // The hook writes to a local list, so the old hook is put back before the test ends.
  const HelpHook old = SetHelpHook([&contexts](int, int context) {
    contexts << context;
    return true;
  });
  TfrmIglowo w(settings);
  QTimer::singleShot(0, &w, [&w] {
    w.PinPrtWidth->setValue(99);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers at once, so F1 is handled while the window is still open and Escape then
    // closes it.
    QCoreApplication::sendEvent(&w, &f1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &esc);
  });
  EXPECT_EQ(w.exec(), QDialog::Rejected);
  EXPECT_EQ(contexts, QList<int>({105}));
  // The width was changed to 99 in the window, yet "-" shows that no key was written.
  EXPECT_EQ(Key("PinPrtWidth"), QStringLiteral("-"));
  SetHelpHook(old);
}

} // namespace
