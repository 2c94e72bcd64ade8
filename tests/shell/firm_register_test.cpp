// The firms register and the owners register in the running program: a new user's firm filled for
// transfers, given an account and a logo, a second firm made and then chosen; the firm buttons by
// the group's right; a firm deleted (and kept whole when one of its rows is refused); the window's
// edge cases (empty table, owners button, full name, unreadable picture, the record page the
// transfer entry opens) and the owners' address options.
#include "main_window_fixture.h"

#include "foundation/account_numbers.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/db_radio_group.h"
#include "foundation/ui/dbx_navigator.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/owner_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The control is left, as a Tab or a click elsewhere leaves it.
void Leave(QWidget *w) {
  // The event is delivered directly and handled before sendEvent returns, so the caller can check
  // the effect on the next line. The real keyboard focus does not move.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

// Text typed into an edit or a memo, Polish letters too (the test library's key clicks take only
// plain ASCII).
void Type(QWidget *w, const QString &text) {
  // Inserts at the cursor and does not replace the whole text, so callers clear the field first
  // where old text may be present. Other kinds of widget are passed over silently.
  if (auto *line = qobject_cast<QLineEdit *>(w))
    line->insert(text);
  else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
    memo->insertPlainText(text);
}

// The picture for a person to look at, when asked for.
void Picture(QWidget *w, const char *name) {
  // Does nothing unless DZ_SCREENSHOT_DIR names a folder. The result of saving is not looked at,
  // so a missing folder does not fail a test.
  if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
    w->grab().save(pictures + "/" + name);
}

// Runs the main window over a new database. The tests do their steps in the function given to Run,
// gather results in local variables and check most of them once Run has returned; modal windows
// are handled by functions queued in modalAnswers beforehand.
class FirmRegister : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  QVariant FirmField(int firm, const QString &field) {
    // Reads with SQL and not through the window's dataset, so a change not yet posted is not seen.
    // The column name has to be part of the statement, since SQLite can bind values but no names.
    // A deleted firm gives a null value.
    return Bin().scalar("SELECT \"" + field + "\" FROM \"FIRM.DB\" WHERE \"@I\" = ?", {firm});
  }
  int Rows(const char *table, int firm) {
    // Counts the rows that belong to one firm in a table of the shared database; the delete test
    // uses it to see what went and what stayed.
    return Bin()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"@IFirma\" = ?").arg(U(table)), {firm})
        .toInt();
  }
  // The firms window of the program, shown modeless for the scenario's own steps.
  TFirmF *OpenFirms() {
    // The window belongs to the caller, who closes it and, in most tests, deletes it too.
    TFirmF *f = NewFirmWindow();
    f->ShowModeless();
    return f;
  }
};

TEST_F(FirmRegister, ANewUserFillsTheFirmAddsAnAccountAndALogoThenChoosesASecondFirm) {
  ScriptedUser user;
  // A real picture file, because the test later compares its bytes with the stored logo.
  const QString png = root.filePath("logo.png");
  QImage logo(60, 20, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  ASSERT_TRUE(logo.save(png));
  QString caption, accountsCaption, shortName;
  bool onTransferTab = false, mainLogoShown = false, secondFolder = false;
  int shownFirm = 0, accountsBefore = 0;
  // Handles the window opened by tlbFirmaBis. It runs while that click is still waiting for the
  // modal window, so it must close the window in the end, and what it learns goes into the
  // variables captured by reference.
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TFirmF *>(w);
    // The wrong window is reported and closed; left open, it would keep the modal call from
    // returning.
    if (f == nullptr) {
      ADD_FAILURE() << "the firms register was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    caption = f->windowTitle();
    onTransferTab = f->PageControl1->currentWidget() == f->tsPrzelewy;
    shownFirm = f->Table()->fieldByName("@I").asInteger();
    // Read before anything is typed. The accounts window must show this short name in its title,
    // and the edits below change "Nazwa 1", not "Nazwa".
    shortName = f->Table()->fieldByName("Nazwa").asString();
    f->F6BtnClick();
    f->Nazwa1->clear();
    Type(f->Nazwa1, U("FIRMA TESTOWA SPÓŁKA Z O.O."));
    f->Nazwa2->clear();
    Type(f->Nazwa2, U("ul. Długa 1, 00-001 Warszawa"));
    f->PrzMiejscowosc->clear();
    QTest::keyClicks(f->PrzMiejscowosc, "Warszawa");
    Picture(f, "firm_transfer_data.png");
    user.Answer(IdYes); // the post confirmation of the firms
    // The question is asked and answered inside click(), which is why the answer is queued before
    // it.
    f->OKBtn->click();

    // An account through "&Rachunki bankowe".
    f->PrzBankAccountsBtn->click();
    TBankAccountsF *a = f->BankAccountsWindow();
    if (a == nullptr || !a->isVisible()) {
      ADD_FAILURE() << "the accounts window did not open";
    } else {
      accountsCaption = a->windowTitle();
      // Counted just before the insert, so the check is for one account more and does not depend
      // on how many the new database holds.
      accountsBefore = Rows("BANKACC.DB", 1);
      QTest::keyClick(a->LGrid, Qt::Key_Insert);
      Type(a->NazwaEdit, U("Rachunek bieżący"));
      // The 24 digits that follow the check digits. NrbCheckDigits computes the two in front,
      // which gives a full number of 26 digits that agrees with its check digits.
      const QString digits = "101000392223000000000065";
      QTest::keyClicks(a->KontoEdit, NrbCheckDigits(digits, 0) + digits);
      a->OKBtn->click();

      a->close();
    }

    // A PNG logo: the main window shows it at once.
    f->OpenPictureFile = [png](const QString &) { return png; };
    f->LoadLogo();
    // Read before OK is clicked, so the main window has to show the logo without waiting for the
    // save.
    mainLogoShown = !PMainF->LogoImage->pixmap().isNull();
    user.Answer(IdYes);
    f->OKBtn->click();

    // A second firm.
    QTest::keyClick(f->LGrid, Qt::Key_Insert);
    QTest::keyClicks(f->NazwaEdit, "Druga firma");
    user.Answer(IdYes);
    f->OKBtn->click();
    // Looked up right after the new firm is saved and before it is chosen, so saving alone has to
    // create the folder.
    secondFolder = QFileInfo(db + "/DANE.2").isDir();
    // Ends the modal call; the click in Run returns and the next step can open the choosing
    // window.
    f->close();
  });
  // Handles the second window, opened by miWyborFirmy. ChooseMode tells it from the ordinary
  // register, which has the same class.
  modalAnswers.push_back([](QWidget *w) {
    auto *f = qobject_cast<TFirmF *>(w);
    if (f == nullptr || !f->ChooseMode()) {
      ADD_FAILURE() << "the firms register choosing was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    EXPECT_EQ(f->Table()->fieldByName("@I").asInteger(), 1); // started at the current firm
    ASSERT_TRUE(f->Table()->locate(QStringLiteral("Nazwa"), QStringLiteral("Druga firma")));
    // In choosing mode Return on the list takes the current row and ends the window, so the cursor
    // must stand on the second firm first.
    QTest::keyClick(f->LGrid, Qt::Key_Return);
  });
  bool buttonsOn = false;
  int firmNo = 0;
  QString firmDir;
  Run({}, [&] {
    buttonsOn = PMainF->tlbFirma->isEnabled() && PMainF->tlbFirmaBis->isEnabled();
    // Returns when the first queued function has closed its window. The order of these two calls
    // must match the order in which the functions were queued.
    PMainF->tlbFirmaBis->click();
    PMainF->miWyborFirmy->trigger();
    // Read after the choice has returned, when the program has moved to the chosen firm.
    firmNo = Vars().FirmNo;
    firmDir = Vars().FirmDir;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(buttonsOn);
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_EQ(caption, "FIRMY");
  EXPECT_TRUE(onTransferTab);
  EXPECT_EQ(shownFirm, 1);
  EXPECT_EQ(accountsCaption, "RACHUNKI BANKOWE - " + shortName);
  EXPECT_TRUE(mainLogoShown);
  EXPECT_TRUE(secondFolder);
  EXPECT_EQ(FirmField(1, "Nazwa 1").toString(), U("FIRMA TESTOWA SPÓŁKA Z O.O."));
  EXPECT_EQ(FirmField(1, "Miejscowosc").toString(), "Warszawa");
  // The stored logo must equal the file byte for byte, so the picture is kept as it came and is
  // not encoded again.
  EXPECT_EQ(FirmField(1, "Logo").toByteArray(), [&] {
    QFile file(png);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }());
  EXPECT_EQ(Rows("BANKACC.DB", 1), accountsBefore + 1);
  EXPECT_EQ(firmNo, 2);
  EXPECT_TRUE(firmDir.endsWith("DANE.2")) << qPrintable(firmDir);
  // An answer left over means that an expected question was not asked.
  EXPECT_EQ(user.pendingAnswers(), 0) << qPrintable(user.texts().join("\n"));
}

// The toolbar's firm boxes follow every change of the firms: a rename made in a firms window that
// was not opened from the toolbar, a firm another copy added (seen when the list opens), and a firm
// another copy deleted (chosen from the box: the message and the firm list, never an empty box).
TEST_F(FirmRegister, TheFirmBoxesFollowEveryChangeOfTheFirms) {
  ScriptedUser user;
  QStringList afterRename, whenOpened, afterVanished;
  QString shownAfterRename, shownAfterVanished;
  bool choiceOffered = false;
  int firmAfterVanished = 0;
  // Handles the firm list offered after the vanished firm is picked. It notes that the list is in
  // choosing mode and closes it without a choice, so the program has to stay with firm 1.
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TFirmF *>(w);
    choiceOffered = f != nullptr && f->ChooseMode();
    w->close();
  });
  auto items = [](QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
      out << box->itemText(i);
    return out;
  };
  Run({}, [&] {
    TFirmF *f = OpenFirms();
    EditWithRetry(*f->Table());
    f->Table()->fieldByName("Nazwa").setString(U("Nowa nazwa"));
    user.Answer(IdYes);
    f->OKBtn->click();
    f->close();
    // Lets events queued by the rename run before the boxes are read.
    QApplication::processEvents();
    // One box is checked by its items and the other by its shown text, so both toolbar boxes have
    // to follow the rename.
    afterRename = items(PMainF->FirmCombo);
    shownAfterRename = PMainF->FirmComboBis->currentText();

    // Written past the open program, as another copy would do it. The box can learn of it when its
    // list opens.
    AddFirm(2, U("Druga firma"));
    PMainF->FirmCombo->showPopup();
    whenOpened = items(PMainF->FirmCombo);
    PMainF->FirmCombo->hidePopup();

    Bin().exec(U("DELETE FROM \"FIRM.DB\" WHERE \"@I\" = 2"));
    // The box still lists the deleted firm, so the search finds it; the test needs this outdated
    // entry to pick.
    const int gone = PMainF->FirmCombo->findText(U("Druga firma"));
    PMainF->FirmCombo->setCurrentIndex(gone);
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so the signal is
    // sent by hand to run the handler.
    emit PMainF->FirmCombo->activated(gone);
    afterVanished = items(PMainF->FirmCombo);
    shownAfterVanished = PMainF->FirmCombo->currentText();
    firmAfterVanished = Vars().FirmNo;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(afterRename, QStringList{U("Nowa nazwa")});
  EXPECT_EQ(shownAfterRename, U("Nowa nazwa"));
  // The list is ordered by name and not by number: firm 2, "Druga firma", stands before firm 1.
  EXPECT_EQ(whenOpened, (QStringList{U("Druga firma"), U("Nowa nazwa")}));
  EXPECT_TRUE(user.texts().contains(U("Nieokreślona firma"))) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(choiceOffered);
  EXPECT_EQ(afterVanished, QStringList{U("Nowa nazwa")});
  EXPECT_EQ(shownAfterVanished, U("Nowa nazwa"));
  EXPECT_EQ(firmAfterVanished, 1);
}

TEST_F(FirmRegister, AGroupWithoutTheFirmsRightHasTheFirmButtonsOff) {
  // The group gets the single right GO_PZ and none for the firms, so the buttons have to be off
  // for its user.
  AddGroup(2, "Kasjerzy", {"GO_PZ"});
  AddUser(2, "JAN", "TAJNE1", 2);
  ScriptedUser user;
  LogOnAtStart("JAN", "TAJNE1");
  // Starts as true, so the test also fails when the steps in Run are not reached.
  bool anyOn = true;
  Run({}, [&] {
    anyOn = PMainF->tlbFirma->isEnabled() || PMainF->tlbFirmaBis->isEnabled() ||
            PMainF->miWyborFirmy->isEnabled();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_FALSE(anyOn);
}

TEST_F(FirmRegister, DeletingASecondFirmIsAllOrNothing) {
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  {
    // The connection lives just in this block and is closed before the program starts.
    Database bin = Bin();
    // Two accounts, one owner and one ADRMPD row give the counts 2, 1 and 1, which must come back
    // unchanged after the refused delete.
    bin.exec("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\") VALUES (2, 'A'), (2, 'B')");
    bin.exec(U("INSERT INTO \"Owners.DB\" (\"@IFirma\", \"@I\", \"Nazwisko\", \"Imię\") VALUES (2, 1, "
               "'Nowak', 'Jan')"));
    bin.exec("INSERT INTO \"ADRMPD.DB\" (\"@IFirma\", \"@I\") VALUES (2, 1)");
  }
  // The program works in firm 1, so the firm to be deleted is not the current one.
  StartInFirm(1, 1);
  ScriptedUser user;
  QStringList refusedCounts, deletedCounts;
  bool keptFolder = false, removedFolder = false, firmKept = false;
  Run({}, [&] {
    // The folder of the second firm exists once it was chosen; make it as the choice does.
    DM->FirmT.EnsureOpen();
    ASSERT_TRUE(DM->FirmT.locate("@I", 2));
    DM->PrepareFirmFolder(DM->FirmT);
    TFirmF *f = OpenFirms();
    ASSERT_TRUE(f->Table()->locate("@I", 2));
    // Another cursor edits the firm's owner: its row is refused after the accounts went.
    ZTable other;
    other.setTableName("Owners.DB");
    other.Bin = true;
    other.EnsureOpen();
    ASSERT_TRUE(other.locate("@IFirma;@I", QVariantList{2, 1}));
    // The edit stays open until cancel() below and holds the owner's row during the first attempt.
    other.edit();
    // The three questions of one delete, in the order they are asked. They are queued anew for
    // each attempt, since the first attempt uses up its own set.
    auto answers = [&] {
      user.Answer(IdYes);
      user.Answer(IdYes, U("Usuwasz firmę"));
      user.Answer(IdYes, U("Na pewno usunąć?"));
    };
    answers();
    try {
      f->F8BtnClick();
      ADD_FAILURE() << "the delete must be refused";
    } catch (const std::exception &) {
    }
    // The accounts are deleted before the refused owner row, so finding 2 of them again proves
    // that the whole delete was taken back.
    for (const char *t : {"BANKACC.DB", "Owners.DB", "ADRMPD.DB"})
      refusedCounts << QString::number(Rows(t, 2));
    firmKept = FirmField(2, "Nazwa").toString() == "Druga firma";
    keptFolder = QFileInfo(db + "/DANE.2").isDir();
    // Frees the row, so the second attempt meets no obstacle and can delete everything.
    other.cancel();
    other.close();
    // The refused attempt may have moved the cursor, and F8 deletes the current row, so the firm
    // is looked up again.
    ASSERT_TRUE(f->Table()->locate("@I", 2));
    answers();
    f->F8BtnClick();
    for (const char *t : {"BANKACC.DB", "Owners.DB", "ADRMPD.DB"})
      deletedCounts << QString::number(Rows(t, 2));
    // The folder goes with the rows, while after the refused attempt it had to be still there.
    removedFolder = !QFileInfo::exists(db + "/DANE.2");
    f->close();
    delete f;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(refusedCounts, QStringList({"2", "1", "1"}));
  EXPECT_TRUE(firmKept);
  EXPECT_TRUE(keptFolder);
  EXPECT_EQ(deletedCounts, QStringList({"0", "0", "0"}));
  EXPECT_TRUE(removedFolder);
  EXPECT_TRUE(FirmField(2, "Nazwa").isNull());
  EXPECT_EQ(user.pendingAnswers(), 0) << qPrintable(user.texts().join("\n"));
}

TEST_F(FirmRegister, TheWindowsEdgeCases) {
  ScriptedUser user;
  const QString text = root.filePath("nie_obraz.png");
  {
    // Named .png but holding plain text, so the refusal has to come from the content and not from
    // the extension.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("to nie jest obraz");
  }
  // Each flag starts with the value that fails its check below, so a step that is not reached
  // cannot pass unnoticed.
  bool ownersAfterLegal = true, ownersAfterPerson = false, namesFilled = false, namesKept = false;
  bool logoKept = false, messageShown = false, recordPage = false, freed = false, emptyOnRecordPage = false;
  // Waits for the window shown by ShowModalOnPageAndNil further down; the windows opened before it
  // are modeless and do not use it.
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TFirmF *>(w);
    if (f == nullptr) {
      ADD_FAILURE() << "the firms window was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    recordPage = f->ActivePage() == f->Pozycja && f->Table()->fieldByName("@I").asInteger() == 1;
    f->close();
  });
  Run({}, [&] {
    TFirmF *f = OpenFirms();
    // The owners button follows "&Rodzaj podatnika" when the field is left.
    f->F6BtnClick();
    f->PageControl1->setCurrentWidget(f->tsDane);
    f->RodzajPodatnikaCombo->setCurrentIndex(2);
    // Setting the index in code does not send activated, so it is sent by hand, as a choice from
    // the list would.
    emit f->RodzajPodatnikaCombo->activated(2);
    // Taken before the field is left, when the button must still be there. If it had vanished
    // already, the next assignment turns ownersAfterLegal true and the test fails.
    const bool beforeLeaving = f->OwnerBtn->isVisibleTo(f);
    Leave(f->RodzajPodatnikaCombo);
    ownersAfterLegal = f->OwnerBtn->isVisibleTo(f) || !beforeLeaving;
    // Index 0 brings the button back after index 2 has hidden it, so the change is shown to work
    // both ways.
    f->RodzajPodatnikaCombo->setCurrentIndex(0);
    emit f->RodzajPodatnikaCombo->activated(0);
    Leave(f->RodzajPodatnikaCombo);
    ownersAfterPerson = f->OwnerBtn->isVisibleTo(f);
    user.Answer(IdYes); // "Zrezygnować ...?" of the record page
    // The second question depends on the table's setting. An answer queued without need would be
    // left over and taken by a later question.
    if (f->Table()->BeforeCancelConfirmation)
      user.Answer(IdYes);
    f->AnulujBtn->click();

    // A picture that is no BMP or PNG: the message, the logo as it was.
    const QVariant before = f->Table()->fieldByName("Logo").value();
    f->OpenPictureFile = [text](const QString &) { return text; };
    f->Zmie1->trigger();
    // Compares the stored value and not the picture shown, so a refused file must leave the field
    // itself untouched.
    logoKept = f->Table()->fieldByName("Logo").value() == before;
    messageShown = user.texts().join("\n").contains(U("nie zawiera obrazu BMP ani PNG"));

    // The full name typed first fills both name lines; lines typed before stay.
    QTest::keyClick(f->LGrid, Qt::Key_Insert);
    f->PageControl1->setCurrentWidget(f->tsDane);
    Type(f->LongName, U("TRZECIA SPÓŁKA"));
    // Return starts a second line in the full name. The first line goes to "Nazwa 1" and the
    // second to "Nazwa 2", and the full name is stored with \r\n between them.
    QTest::keyClick(f->LongName, Qt::Key_Return);
    Type(f->LongName, U("ul. Krótka 2"));
    Leave(f->LongName);
    QTest::keyClicks(f->NazwaEdit, "Trzecia");
    Leave(f->NazwaEdit);
    namesFilled = f->Table()->fieldByName("Nazwa 1").asString() == U("TRZECIA SPÓŁKA") &&
                  f->Table()->fieldByName("Nazwa 2").asString() == U("ul. Krótka 2") &&
                  f->Table()->fieldByName("NazwaPelna").asString() == U("TRZECIA SPÓŁKA\r\nul. Krótka 2");
    f->Table()->fieldByName("Nazwa 1").setString(U("WŁASNA"));
    // Left empty on purpose for the next check: once "Nazwa 1" holds its own text, leaving the
    // full name must not fill "Nazwa 2" either.
    f->Table()->fieldByName("Nazwa 2").setString("");
    QTest::keyClicks(f->LongName, " II");
    Leave(f->LongName);
    namesKept = f->Table()->fieldByName("Nazwa 1").asString() == U("WŁASNA") &&
                f->Table()->fieldByName("Nazwa 2").asString().isEmpty();
    if (f->Table()->BeforeCancelConfirmation)
      user.Answer(IdYes);
    // Drops the third firm, so it does not reach the table that is copied and emptied below.
    f->Table()->cancel();
    f->close();
    delete f;

    // The transfer entry's call: the record page on the current firm, the window freed after.
    TLPRForm *window = NewFirmWindow();
    // Takes the pointer by reference and sets it to null once the window is gone, which is what
    // freed checks. The window itself is examined by the function queued at the start of the test.
    TLPRForm::ShowModalOnPageAndNil(window, 1);
    freed = window == nullptr;

    // An empty firms table opens on the record page.
    DM->FirmT.close();
    // Keeps the firms aside while the table is emptied, so the program can finish its run with its
    // firm in place. The dataset is closed beforehand and does not go on showing the deleted rows.
    Bin().exec("CREATE TABLE firm_copy AS SELECT * FROM \"FIRM.DB\"");
    Bin().exec("DELETE FROM \"FIRM.DB\"");
    TFirmF *empty = OpenFirms();
    emptyOnRecordPage = empty->ActivePage() == empty->Pozycja;
    empty->close();
    delete empty;
    // The window opened the shared dataset again on the empty table; it is closed once more so
    // that the reopening below reads the restored rows.
    DM->FirmT.close();
    // Copies by column position, which fits because firm_copy was made from this same table with
    // all its columns in order.
    Bin().exec("INSERT INTO \"FIRM.DB\" SELECT * FROM firm_copy");
    Bin().exec("DROP TABLE firm_copy");
    DM->FirmT.EnsureOpen();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_FALSE(ownersAfterLegal);
  EXPECT_TRUE(ownersAfterPerson);
  EXPECT_TRUE(logoKept);
  EXPECT_TRUE(messageShown) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(namesFilled);
  EXPECT_TRUE(namesKept);
  EXPECT_TRUE(recordPage);
  EXPECT_TRUE(freed);
  EXPECT_TRUE(emptyOnRecordPage);
}

// While a firm or a contractor is edited the record page saves with OK, and no button the
// edit greys out wears a picture of saving: the print button once showed a floppy disk.
TEST_F(FirmRegister, TheEditedRecordIsSavedWithOkAndNoGreyButtonLooksLikeSaving) {
  ScriptedUser user;
  const QStyle *style = QApplication::style();
  // Drawn at 16 by 16, the size used for the buttons below, since images of different sizes would
  // not compare equal.
  const QImage floppy = style->standardIcon(QStyle::SP_DriveFDIcon).pixmap(16, 16).toImage();
  const QImage save = style->standardIcon(QStyle::SP_DialogSaveButton).pixmap(16, 16).toImage();
  QStringList lookLikeSaving;
  // Looks at tool buttons at any depth of the toolbar, but judges just those that are visible and
  // greyed out. The icon is taken in its normal state, not as the greyed one on screen, so it can
  // equal the reference pictures. Buttons without an icon are passed over.
  auto greySaves = [&](TLForm *w, const QString &what) {
    for (QToolButton *b : w->ToolBar->findChildren<QToolButton *>()) {
      const QImage shown = b->icon().pixmap(16, 16).toImage();
      if (b->isVisible() && !b->isEnabled() && !shown.isNull() && (shown == floppy || shown == save))
        lookLikeSaving << what + ": " + b->toolTip();
    }
  };
  bool okWhileEditing = false, postedFirm = false;
  QString name;
  Run({}, [&] {
    TFirmF *f = OpenFirms();
    f->F6BtnClick();
    f->PageControl1->setCurrentWidget(f->tsDane);
    f->NazwaEdit->setFocus();
    f->NazwaEdit->selectAll();
    QTest::keyClicks(f->NazwaEdit, "Zmieniona");
    greySaves(f, QStringLiteral("FIRMY"));
    // Taken while the edit is still open, because clicking OK ends it.
    okWhileEditing = f->TableEditing() && f->OKBtn->isVisible() && f->OKBtn->isEnabled();
    if (f->Table()->BeforePostConfirmation)
      user.Answer(IdYes);
    f->OKBtn->click();
    postedFirm = !f->TableEditing();
    // Read from the table itself, so the typed name must have been saved and not just shown.
    name = FirmField(1, QStringLiteral("Nazwa")).toString();
    // Reached when the save did not go through: the edit is dropped so that closing the window is
    // not held up by it, while postedFirm already records the failure.
    if (f->TableEditing()) {
      if (f->Table()->BeforeCancelConfirmation)
        user.Answer(IdYes);
      f->Table()->cancel();
    }
    f->close();
    delete f;

    PMainF->KontrahenciBtn->trigger();
    if (ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci)) {
      auto *k = qobject_cast<TLPRForm *>(list->Widget());
      // A new record puts the contractors window into editing, the state in which its buttons are
      // greyed.
      k->Table()->insert();
      greySaves(k, QStringLiteral("KONTRAHENCI"));
      // Gives the new contractor up, so nothing is saved and the window closes without an open
      // edit.
      k->Table()->cancel();
      k->close();
    }
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(lookLikeSaving.isEmpty()) << lookLikeSaving.join("\n").toStdString();
  EXPECT_TRUE(okWhileEditing);
  EXPECT_TRUE(postedFirm);
  EXPECT_EQ(name, QStringLiteral("Zmieniona"));
}

TEST_F(FirmRegister, TheOwnersAddressOptionsCopyAndLock) {
  ScriptedUser user;
  // The three marks of a locked address field: it refuses typing, has a grey ground and is left
  // out when Tab moves on.
  struct Seen {
    bool locked = false, grey = false, noTab = false;
  };
  auto seen = [](TOwnerF &o, QWidget *tab, const QString &prefix) {
    // The edits are found by object name, which is the field name with its prefix: "Z " on the
    // residence tab and "K " on the correspondence tab, while the registered address has none.
    auto *e = tab->findChild<ZDBEdit *>(prefix + U("Miejscowość"));
    Seen s;
    // A missing edit gives three times false, which fails the checks that expect a locked field.
    if (e == nullptr)
      return s;
    s.locked = e->isReadOnly();
    s.grey = e->palette().color(QPalette::Base) == QColor(223, 223, 223);
    // TabFocus is one bit of the focus policy, so the field may still take the focus by a click
    // and count as left out of the Tab order.
    s.noTab = (e->focusPolicy() & Qt::TabFocus) == 0;
    (void)o;
    return s;
  };
  Seen residenceAsRegistered, residenceOther, correspondenceAsResidence, afterMove;
  QString copiedZ, keptZ, copiedK, copiedKRegistered;
  bool newOnPersonal = false, libraryHidden = false;
  Run({}, [&] {
    DM->FirmT.EnsureOpen();
    auto *o = new TOwnerF(*DM);
    o->ShowModeless();
    // Both tab controls are moved away from their first pages, so the jump back on Insert can be
    // seen.
    o->PageControl->setCurrentWidget(o->tsAdresy);
    o->AdresyControl->setCurrentWidget(o->tsKorespondencji);
    QTest::keyClick(o->LGrid, Qt::Key_Insert);
    newOnPersonal = o->PageControl->currentWidget() == o->tsDanePersonalne &&
                    o->AdresyControl->currentWidget() == o->tsZameldowania;
    QTest::keyClicks(o->NazwiskoEdit, "Kowalski");
    QTest::keyClicks(o->ImieEdit, "Jan");
    ZTable &t = *o->Table();
    // Just the registered address is filled in; the residence and correspondence fields have to
    // get their values from the options clicked below.
    t.fieldByName(U("Miejscowość")).setString(U("Kraków"));
    t.fieldByName("Ulica").setString(U("Floriańska"));
    // 0: the residence as registered.
    o->DBRadioGroup4->button(0)->click();
    copiedZ = t.fieldByName(U("Z Miejscowość")).asString();
    residenceAsRegistered = seen(*o, o->tsZamieszkania, "Z ");
    // The lookup for the country has to lose its Kartoteka setting along with the lock on the
    // edits.
    libraryHidden = !o->tsZamieszkania->findChild<ZDBLookupComboBox *>("Z Kraj")->Kartoteka;
    o->PageControl->setCurrentWidget(o->tsAdresy);
    o->AdresyControl->setCurrentWidget(o->tsZamieszkania);
    Picture(o, "owner_addresses.png");
    // 1: another residence keeps the copy, editable.
    o->DBRadioGroup4->button(1)->click();
    residenceOther = seen(*o, o->tsZamieszkania, "Z ");
    // A town other than Kraków makes the two addresses differ, so the next copy shows which of
    // them it was taken from.
    t.fieldByName(U("Z Miejscowość")).setString(U("Wieliczka"));
    keptZ = t.fieldByName(U("Z Miejscowość")).asString();
    // 3: the correspondence as the residence, not the registered address.
    o->DBRadioGroup5->button(1)->click();
    // Wieliczka here means the residence was the source; Kraków would mean the registered address.
    copiedK = t.fieldByName(U("K Miejscowość")).asString();
    correspondenceAsResidence = seen(*o, o->tsKorespondencji, "K ");
    // 2: as registered.
    o->DBRadioGroup5->button(0)->click();
    // Changing the option copies again and replaces the Wieliczka copied a moment ago.
    copiedKRegistered = t.fieldByName(U("K Miejscowość")).asString();
    o->OKBtn->click();
    // Another owner: the tabs stay as they were.
    QTest::keyClick(o->LGrid, Qt::Key_Insert);
    QTest::keyClicks(o->NazwiskoEdit, "Nowak");
    QTest::keyClicks(o->ImieEdit, "Anna");
    o->OKBtn->click();
    // No address option was clicked for the second owner, yet her correspondence fields have to be
    // locked after the save.
    afterMove = seen(*o, o->tsKorespondencji, "K ");
    o->close();
    delete o;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(newOnPersonal);
  EXPECT_EQ(copiedZ, U("Kraków"));
  EXPECT_TRUE(residenceAsRegistered.locked && residenceAsRegistered.grey && residenceAsRegistered.noTab);
  EXPECT_TRUE(libraryHidden);
  EXPECT_FALSE(residenceOther.locked || residenceOther.grey || residenceOther.noTab);
  EXPECT_EQ(keptZ, U("Wieliczka"));
  EXPECT_EQ(copiedK, U("Wieliczka"));
  EXPECT_TRUE(correspondenceAsResidence.locked && correspondenceAsResidence.grey);
  EXPECT_EQ(copiedKRegistered, U("Kraków"));
  EXPECT_TRUE(afterMove.locked);
  // Kowalski is looked up by name in the table, as the window has moved on to Nowak. The value
  // must be the one from the last option clicked before his record was saved.
  EXPECT_EQ(Bin()
                .scalar(U("SELECT \"K Miejscowość\" FROM \"Owners.DB\" WHERE \"Nazwisko\" = 'Kowalski'"))
                .toString(),
            U("Kraków"));
}

} // namespace
