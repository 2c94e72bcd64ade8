// The parameter dialog, its narrow part's options, the coordinate editors and the first-print notice,
// offscreen over a temporary BIN folder, with the modal windows answered in turn: OK saves and
// switches the notice off, a pattern without "N" stores nothing, "&Anuluj" keeps the file, the
// default parameters go at once, the show rules on the widgets, and the notice's check box.
#include "foundation/codepage.h"
#include "foundation/help.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "printing/print_config.h"
#include "printing/ui/coords_dialogs.h"
#include "printing/ui/narrow_ops_dialog.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_ops_dialog.h"
#include "support/file_helpers.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace dz::test {
namespace {

const QString kVeririv = QStringLiteral("Veririv");

// Each test starts from an empty temporary main folder, so a configuration is at its built-in
// defaults unless the test first puts a program.ini there. The settings are declared before the
// dialog built on them, and the scripted user stands in for the message boxes.
class PrintOpsDialogTest : public ::testing::Test {
protected:
  // The BIN folder and MainDir come before OpenUserFiles, since the user's file is looked for
  // under them. User number 2 is what makes User() below name user2.ini; change one and the other
  // must follow.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    SetCurrentUserNo(2);
    settings.OpenUserFiles(2);
    dialog = std::make_unique<TPrintOpsF>(settings);
    // The flag is read when the dialog asks, not here, so a test may change fullBooks after SetUp
    // and before opening the window.
    dialog->FirmKeepsFullBooks = [this] { return fullBooks; };
  }
  // The dialog goes first because it was built on these settings, then the user files are closed,
  // and the program variables are reset last so that the next test does not inherit MainDir.
  void TearDown() override {
    dialog.reset();
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  QString Program() const { return QDir(db.path()).filePath(QStringLiteral("BIN/program.ini")); }
  QString User() const { return QDir(db.path()).filePath(QStringLiteral("BIN/user2.ini")); }
  // A new IniFile for each call, so the checks see what is on disk at that moment, also from
  // inside a modal step.
  IniDocument Read(const QString &path) const { return IniFile(path).Read(); }

  ScriptedUser user;
  QTemporaryDir db;
  Settings settings;
  std::unique_ptr<TPrintOpsF> dialog;
  bool fullBooks = false;
};

// Loads form kind 1, whose choices are written to the Przelew_PIT section although Load was given
// the Veririv name. The notice's switch goes to the other file, the user's, and does keep the
// Veririv name.
TEST_F(PrintOpsDialogTest, OkSavesTheChoicesAndSwitchesTheNoticeOff) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(1, kVeririv, false);
  // The script has to be filled before EditConfig: that call blocks in the modal window until the
  // step has closed it, so nothing after it could still act on the controls.
  ModalScript script;
  script.Then("dz::TPrintOpsF", [](QWidget *w) {
    auto *d = qobject_cast<TPrintOpsF *>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Parametry wydruku PODATKI");
    EXPECT_TRUE(d->RachunekZUS.box->isHidden());
    d->TypWydruku->setCurrentIndex(1);
    // Item 2 of this group travels through RodzajNadruku to "_7", and print type 1 above turns
    // PelnyTypWydruku off, which is stored as "_9" = 0.
    d->Uklad.SetItemIndex(2);
    d->Print[0]->setChecked(false);
    d->OkBtn->click();
  });
  EXPECT_EQ(dialog->EditConfig(1, cfg), QDialog::Accepted);
  EXPECT_FALSE(cfg.PelnyTypWydruku);
  EXPECT_EQ(cfg.RodzajNadruku, 2);
  const IniDocument saved = Read(Program());
  EXPECT_EQ(saved.Value("Przelew_PIT", "_9"), "0");
  EXPECT_EQ(saved.Value("Przelew_PIT", "_7"), "2");
  EXPECT_EQ(saved.Value("Przelew_PIT", "_65"), "0");
  EXPECT_FALSE(saved.SectionExists(kVeririv));
  EXPECT_EQ(Read(User()).Value(kVeririv, "ShowPrintConfigMessage"), "0");
  // The editors lived only for the call.
  EXPECT_EQ(dialog->CoordsEditor(0), nullptr);
}

// A refused OK must leave the window open and write to neither file; the same window is then left
// by Cancel. One bad pattern is enough, since the other is not touched.
TEST_F(PrintOpsDialogTest, APatternWithoutNStoresNothingAndCancelAlwaysCloses) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, false);
  ModalScript script;
  script.Then("dz::TPrintOpsF", [this](QWidget *w) {
    auto *d = static_cast<TPrintOpsF *>(w);
    // Changed only to be lost: Odcien is still 1 at the end, which shows that neither the refused
    // OK nor Cancel copied the controls back.
    d->rgOdcien.SetItemIndex(3);
    d->FormatMaszynowy->clear();
    // The error message is answered by the scripted user, so the click returns here with the
    // dialog still running and the checks below can look at it.
    d->OkBtn->click();
    // Still open, on the tab of the patterns, with nothing saved.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->PageControl->currentWidget(), d->Common);
    EXPECT_FALSE(QFile::exists(Program()));
    EXPECT_FALSE(Read(User()).ValueExists(kVeririv, "ShowPrintConfigMessage"));
    d->CancelBtn->click();
  });
  EXPECT_EQ(dialog->EditConfig(0, cfg), QDialog::Rejected);
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(user.shown()[0].request.text,
            "W polach 'Format kwoty' na zakładce 'Ogólne' musi występować litera 'N'");
  EXPECT_EQ(user.shown()[0].request.caption, "Błąd");
  EXPECT_EQ(cfg.Odcien, 1);
  // The default pattern, 5 characters and 56 dashes, 61 in all. The cleared edit field has not
  // reached the configuration.
  EXPECT_EQ(cfg.FormatMaszynowy, "**N**" + QString(56, QLatin1Char('-')));
  EXPECT_FALSE(QFile::exists(Program()));
}

TEST_F(PrintOpsDialogTest, CancelLeavesConfigurationAndFileAsTheyWere) {
  Put(Program(), ToCp1250("[Veririv]\r\n_73=2\r\n_9=0\r\n"));
  // Taken as raw bytes before Load, so a rewrite by loading, editing or closing would show up,
  // even one that changed just the layout of the file.
  const QByteArray before = Get(Program());
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, false);
  ModalScript script;
  script.Then("dz::TPrintOpsF", [](QWidget *w) {
    auto *d = static_cast<TPrintOpsF *>(w);
    // The overprint tab is the one shown for a stored overprint.
    EXPECT_EQ(d->PageControl->currentWidget(), d->Nadruk);
    EXPECT_FALSE(d->PageControl->isTabVisible(d->PageControl->indexOf(d->PelnyWydruk)));
    // Changing the print type swaps the tabs and also brings the matching one to the front; the
    // user is not left on a page that has just been hidden.
    d->TypWydruku->setCurrentIndex(0);
    EXPECT_EQ(d->PageControl->currentWidget(), d->PelnyWydruk);
    d->rgOdcien.SetItemIndex(0);
    // Closing the window by its frame must end like the Cancel button, with Rejected and nothing
    // copied: Odcien stays at the stored 2, not the 0 chosen above.
    d->close();
  });
  EXPECT_EQ(dialog->EditConfig(0, cfg), QDialog::Rejected);
  EXPECT_EQ(cfg.Odcien, 2);
  EXPECT_FALSE(cfg.PelnyTypWydruku);
  EXPECT_EQ(Get(Program()), before);
}

// Restoring the defaults is not part of the OK and Cancel bargain: once confirmed, the stored
// parameters leave the file at once and a later Cancel does not bring them back.
TEST_F(PrintOpsDialogTest, DefaultParametersGoAtOnceEvenWhenCancelled) {
  // UserCanChange shares the section with the parameters but must survive, so the restore cannot
  // simply drop the whole section.
  Put(Program(), ToCp1250("[Veririv]\r\n_73=2\r\n_9=0\r\nUserCanChange=1\r\n"));
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, false);
  // The answers are used in order: No for the first click on the button, with the question's text
  // checked, and Yes for the second.
  user.Answer(IdNo, "Na pewno przywrócić domyślne ustawienia wszystkich parametrów wydruku?");
  user.Answer(IdYes);
  ModalScript script;
  script.Then("dz::TPrintOpsF", [this](QWidget *w) {
    auto *d = static_cast<TPrintOpsF *>(w);
    d->DefaultBtn->click(); // refused
    EXPECT_EQ(Read(Program()).Value(kVeririv, "_73"), "2");
    d->DefaultBtn->click();
    EXPECT_FALSE(Read(Program()).ValueExists(kVeririv, "_73"));
    EXPECT_EQ(Read(Program()).Value(kVeririv, "UserCanChange"), "1");
    // The controls show the built-in defaults.
    EXPECT_EQ(d->rgOdcien.ItemIndex(), 1);
    EXPECT_EQ(d->TypWydruku->currentIndex(), 0);
    EXPECT_TRUE(d->isVisible());
    d->CancelBtn->click();
  });
  dialog->EditConfig(0, cfg);
  EXPECT_FALSE(Read(Program()).ValueExists(kVeririv, "_9"));
  // The configuration was loaded with 2 from "_73"; after the restore it holds the built-in 1
  // although the dialog was cancelled.
  EXPECT_EQ(cfg.Odcien, 1);
}

TEST_F(PrintOpsDialogTest, ShowRulesOnTheWidgets) {
  for (bool books : {false, true}) {
    // The first pass ends with OK, which saves. Without removing the file the second pass would
    // load those choices instead of the defaults that its checks start from.
    QFile::remove(Program());
    TPrintPrzelCfg cfg(settings);
    cfg.Load(2, kVeririv, false);
    // KontoZ is on in both passes. When the firm keeps no full books its box is hidden, and OK
    // must still hand the value back unchanged.
    cfg.KontoZ = true;
    cfg.PrintO = false;
    fullBooks = books;
    ModalScript script;
    script.Then("dz::TPrintOpsF", [books](QWidget *w) {
      auto *d = static_cast<TPrintOpsF *>(w);
      EXPECT_EQ(d->windowTitle(), "Parametry wydruku ZUS");
      // Tab "Nadruk" is hidden for a full print: what its own rules show counts.
      EXPECT_FALSE(d->RachunekZUS.box->isHidden());
      // isVisibleTo takes the parents up to the dialog into account, which suits the tab in front.
      // The overprint page is hidden at this point, so isVisibleTo would be false there for both
      // values of books; isHidden looks at the widget's own flag alone.
      EXPECT_EQ(d->WydrukKontoBox->isVisibleTo(d), books);
      EXPECT_EQ(d->NadrukKontoBox->isHidden(), !books);
      // The payee's part is off: its letter and date are hidden.
      EXPECT_FALSE(d->Litery[1]->isVisibleTo(d));
      EXPECT_FALSE(d->DateParts[1]->isVisibleTo(d));
      EXPECT_TRUE(d->Litery[0]->isVisibleTo(d));
      d->ABCDBox->setChecked(false);
      EXPECT_FALSE(d->LiteryBox->isVisibleTo(d));
      // The margin depends on the layout of the full print: disabled at item 0, enabled at item 1.
      EXPECT_FALSE(d->spinMargines->isEnabled());
      d->PUklad.SetItemIndex(1);
      EXPECT_TRUE(d->spinMargines->isEnabled());
      // From here the overprint page is the visible one, so isVisibleTo can be used on its widgets
      // too.
      d->TypWydruku->setCurrentIndex(1);
      d->Uklad.SetItemIndex(1);
      EXPECT_TRUE(d->Panels[1]->isVisibleTo(d));
      EXPECT_FALSE(d->Panels[0]->isVisibleTo(d));
      EXPECT_FALSE(d->NarrowBtn->isVisibleTo(d));
      d->Uklad.SetItemIndex(2);
      EXPECT_TRUE(d->NarrowBtn->isVisibleTo(d));
      EXPECT_TRUE(d->CoordsBtn->isVisibleTo(d));
      // Switching off a printed part hides its date box, the same rule as for the parts of the
      // full print above.
      d->Print[2]->setChecked(false);
      EXPECT_FALSE(d->Date[2]->isVisibleTo(d));
      d->OkBtn->click();
    });
    dialog->EditConfig(2, cfg);
    // Hidden or not, the stored "Konto" values pass through.
    EXPECT_TRUE(cfg.KontoZ);
  }
}

TEST_F(PrintOpsDialogTest, CoordinateEditorAndNarrowOptionsReachTheConfiguration) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, false);
  // Set after Load so that the dialog opens on overprint layout 2, the one with a third left
  // coordinate and the narrow part's button.
  cfg.PelnyTypWydruku = false;
  cfg.RodzajNadruku = 2;
  ModalScript script;
  script.Then("dz::TPrintOpsF", [](QWidget *w) {
    auto *d = static_cast<TPrintOpsF *>(w);
    // Both calls block in their own modal window, so the next two steps run inside this one, in
    // this order. The last step, with true, returns to the parameter window that this step has
    // already handled.
    d->CoordsBtnClick();
    d->NarrowBtnClick();
  });
  script.Then("dz::TCoordsF", [](QWidget *e) {
    auto *editor = qobject_cast<TCoords3F *>(e);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Współrzędne formularza [mm]");
    EXPECT_FALSE(editor->DomyslneBtn->isVisible());
    const QPoint at = editor->Left3->pos();
    editor->Left3->setValue(80.2);
    EXPECT_TRUE(editor->DomyslneBtn->isVisible());
    // The spin moved with its column: from 74 mm (112 pixels at 0.66 mm a pixel) to 80.2 (122).
    EXPECT_EQ(editor->Left3->pos().x() - at.x(), 10);
    // One step is 0.1 mm, so the default 105 becomes 105.1 and is stored as 10510.
    editor->Top2->stepUp();
    EXPECT_DOUBLE_EQ(editor->Top2->value(), 105.1);
    editor->ZamknijBtn->click();
  });
  script.Then("dz::TNarrowOpsF", [](QWidget *n) {
    auto *narrow = static_cast<TNarrowOpsF *>(n);
    EXPECT_EQ(narrow->windowTitle(), "OPCJE WĄSKIEGO ODCINKA");
    EXPECT_FALSE(narrow->DomyslneBtn->isVisible());
    // The position can be edited only while its item is ticked, and this item is off by default.
    EXPECT_FALSE(narrow->Top[NarrowUwaga]->isEnabled());
    narrow->On[NarrowUwaga]->setChecked(true);
    EXPECT_TRUE(narrow->Top[NarrowUwaga]->isEnabled());
    narrow->UwagaEdit->setText(QStringLiteral("Płatne w terminie"));
    narrow->Top[NarrowKwota]->setValue(40.05);
    EXPECT_TRUE(narrow->DomyslneBtn->isVisible());
    narrow->ZamknijBtn->click();
  });
  script.Then(
      "dz::TPrintOpsF", [](QWidget *again) { static_cast<TPrintOpsF *>(again)->OkBtn->click(); }, true);
  dialog->EditConfig(0, cfg);
  EXPECT_EQ(cfg.Left3h3, 8020);
  EXPECT_EQ(cfg.Top2h3, 10510);
  // The first left was not touched: its default 9.5 mm comes through as 950.
  EXPECT_EQ(cfg.Left1h3, 950);
  EXPECT_TRUE(cfg.nrwUwagaOn);
  EXPECT_EQ(cfg.nrwUwaga, "Płatne w terminie");
  EXPECT_EQ(cfg.nrwKwotaTop, 40050);
  EXPECT_EQ(Read(Program()).Value(kVeririv, "_37"), "8020");
}

TEST_F(PrintOpsDialogTest, CoordinateEditorsAtTheirDefaults) {
  // The editors are shown without exec here, so no modal script is needed. Layout 2 alone has the
  // third left; for the others the pointer is null and must be tested before use.
  for (int layout = 0; layout < 3; ++layout) {
    TCoordsF editor(layout, nullptr);
    editor.show();
    EXPECT_EQ(editor.Values(), CoordsSpec(layout).defaults);
    EXPECT_FALSE(editor.DomyslneBtn->isVisible());
    EXPECT_EQ(editor.Left3 != nullptr, layout == 2);
    // 12.3 differs from the default first top in all three layouts (0, 84 and 0), so the button
    // for the defaults must appear each time.
    editor.Top1->setValue(12.3);
    EXPECT_TRUE(editor.DomyslneBtn->isVisible());
    editor.DomyslneBtn->click();
    EXPECT_EQ(editor.Values(), CoordsSpec(layout).defaults);
    EXPECT_FALSE(editor.DomyslneBtn->isVisible());
    // The lefts take at most three typed characters.
    QLineEdit *typed = editor.Left1->findChild<QLineEdit *>();
    ASSERT_NE(typed, nullptr);
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("12345"));
    EXPECT_EQ(typed->text(), "123");
  }
}

TEST_F(PrintOpsDialogTest, HelpOnF1) {
  std::vector<int> contexts;
  // The hook writes to a local vector by reference, so the previous hook is put back before the
  // test ends. Returning true reports the request as handled.
  const HelpHook previous = SetHelpHook([&](int, int context) {
    contexts.push_back(context);
    return true;
  });
  dialog->show();
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  SetHelpHook(previous);
  EXPECT_EQ(contexts, std::vector<int>{180600});
}

TEST_F(PrintOpsDialogTest, TheNoticeSwitchesItselfOffAndOpensTheParameters) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, true);
  TPrintOpsF *shared = TPrintOpsF::Instance(settings);
  ASSERT_EQ(shared, PrintOpsF());
  // The notice opens the shared dialog, not the fixture's. That one can outlive the test, so this
  // function captures nothing of the fixture.
  shared->FirmKeepsFullBooks = [] { return false; };
  // The unticked pass must come first: the ticked one switches the notice off in the user's file,
  // and the first expectation needs it still on.
  for (bool tick : {false, true}) {
    TPrintConfigMessageF notice(settings);
    ModalScript script;
    script.Then("dz::TPrintConfigMessageF", [](QWidget *w) {
      auto *n = static_cast<TPrintConfigMessageF *>(w);
      EXPECT_EQ(n->windowTitle(), "Konfiguracja wydruków");
      EXPECT_TRUE(n->Label1->text().contains("gotowym fomularzem"));
      // Opens the parameters inside this step; the third step then meets the notice again once
      // they are cancelled.
      n->ParametryBtn->click();
    });
    script.Then("dz::TPrintOpsF", [](QWidget *p) {
      auto *d = static_cast<TPrintOpsF *>(p);
      EXPECT_EQ(d->windowTitle(), "Parametry wydruku ZWYKŁY");
      d->CancelBtn->click();
    });
    script.Then(
        "dz::TPrintConfigMessageF",
        [tick](QWidget *again) {
          auto *n = static_cast<TPrintConfigMessageF *>(again);
          n->NiePokazujBox->setChecked(tick);
          n->close();
        },
        true);
    notice.Execute(cfg);
    EXPECT_EQ(settings.ReadUserBool(kVeririv, "ShowPrintConfigMessage", 1, true), !tick);
  }
}

TEST_F(PrintOpsDialogTest, TheNoticeDescribesThePrintoutChosenInTheParameters) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, true);
  // The shared dialog of an earlier test knows that test's settings.
  delete PrintOpsF();
  // Created anew for this test's settings, so the notice and the dialog it opens work on the same
  // files.
  TPrintOpsF *shared = TPrintOpsF::Instance(settings);
  shared->FirmKeepsFullBooks = [] { return false; };
  TPrintConfigMessageF notice(settings);
  QString before, after;
  ModalScript script;
  script.Then("dz::TPrintConfigMessageF", [&](QWidget *w) {
    auto *n = static_cast<TPrintConfigMessageF *>(w);
    // Copied before the click, because the label is rewritten once the parameters come back with
    // another print type.
    before = n->Label1->text();
    n->ParametryBtn->click();
  });
  script.Then("dz::TPrintOpsF", [](QWidget *p) {
    auto *d = static_cast<TPrintOpsF *>(p);
    d->TypWydruku->setCurrentIndex(1);
    d->OkBtn->click();
  });
  script.Then(
      "dz::TPrintConfigMessageF",
      [&](QWidget *again) {
        after = static_cast<TPrintConfigMessageF *>(again)->Label1->text();
        again->close();
      },
      true);
  // Returns after the last step has closed the notice, so both texts captured by reference are
  // filled by now.
  notice.Execute(cfg);
  EXPECT_FALSE(cfg.PelnyTypWydruku);
  EXPECT_TRUE(before.contains(QString::fromUtf8("na 2 czystych kartkach papieru"))) << before.toStdString();
  EXPECT_FALSE(after.contains(QString::fromUtf8("czystych kartkach"))) << after.toStdString();
  EXPECT_TRUE(after.contains(QString::fromUtf8("nadrukowana"))) << after.toStdString();
  EXPECT_TRUE(after.contains(QString::fromUtf8("z gotowym formularzem"))) << after.toStdString();
}

} // namespace
} // namespace dz::test
