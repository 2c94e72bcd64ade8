// The contractors register and the title library reached through the program's main window:
// "&Kontrahenci" opens KONTRAHENCI modeless (the window the transfer lookups borrow), a contractor
// whose full data comes first takes its names from it, its bank chosen in the banks register, the
// e-mail and web actions on stored texts, the guarded history delete with the address history on,
// and the library of every group shown modally.
#include "main_window_fixture.h"

#include "data/kdm.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "registers/contractor_rules.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/title_library_window.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Makes the database and remembers its folder before a test calls Run, so the main window finds
// them at its start. The tests act inside the lambda given to Run, copy what they see into locals
// and check those after it returns.
class ContractorsRegister : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // Presses the main window's button and then asks it for the register it opened. Gives null when
  // there is no such window or it is of another type, so callers check the pointer before using
  // it.
  TPrzKontrF *Open() {
    PMainF->KontrahenciBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci);
    return list ? qobject_cast<TPrzKontrF *>(list->Widget()) : nullptr;
  }
};

TEST_F(ContractorsRegister, KontrahenciOpensTheSharedRegisterWhereAContractorIsEntered) {
  ScriptedUser user;
  qint64 bank = 0;
  // Queued before the run because the banks register is modal and will block its caller. The bank
  // number is captured by reference: it is still 0 here and is filled in once the row exists.
  modalAnswers.push_back([&](QWidget *w) {
    auto *b = qobject_cast<TBankF *>(w);
    if (b == nullptr || !b->ChooseMode()) {
      ADD_FAILURE() << "the banks register choosing was expected";
      // An unexpected window is closed as well as reported, otherwise its modal loop would keep
      // the test waiting.
      w->close();
      return;
    }
    b->Table()->locate(QStringLiteral("@I"), bank);
    QTest::keyClick(b->LGrid, Qt::Key_Return, Qt::AltModifier);
  });
  QString caption;
  bool enabled = false, modeless = false, shared = false, pressed = false;
  QStringList stored;
  QStringList actions;
  Run({}, [&] {
    Database bin = Bin();
    bin.exec(
        "INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES ('Bank Probny', '99990001', 0)");
    // The row's number is given by the database, so it is read back through the bank number just
    // inserted.
    bank = bin.scalar("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '99990001'").toLongLong();
    enabled = PMainF->KontrahenciBtn->isEnabled() && PMainF->miOknaKontrahenci->isEnabled();
    TPrzKontrF *w = Open();
    // Inside a lambda ASSERT_NE leaves the lambda and not the test, so the checks after Run still
    // see the starting values of the locals.
    ASSERT_NE(w, nullptr);
    caption = w->windowTitle();
    modeless = w->isVisible() && !w->isModal();
    // The shared accessor holds a function that may be unset, so it is tested before being called.
    // What it returns must be this very window, not a second one.
    shared = SharedContractorWindow() && SharedContractorWindow()() == w;
    pressed = PMainF->KontrahenciBtn->isChecked();
    QTest::keyClick(w->LGrid, Qt::Key_Insert);
    // The full data first (its memo lies out of sight in this window): the names follow it.
    w->DaneMemo->setPlainText(U("Zakład Usługowy\nul. Polna 3"));
    // Hands the typed text on to the field at once, so the names are filled in before the bank is
    // chosen and the row is confirmed.
    w->DaneMemo->commitPending();
    w->PageControl->setCurrentWidget(w->tsBank);
    // Opens the banks register modally; the handler queued above picks the row there, and the call
    // comes back with the bank chosen.
    w->cmbBank->CallLibrary(0);
    if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
      w->grab().save(pictures + "/contractors.png");
    // The reply is prepared before the click, because the question appears while the click is
    // being handled.
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie KONTRAHENCI?"));
    w->OKBtn->click();
    // The stored texts the actions hand over, or refuse.
    w->OpenAddress = [&](const QUrl &url) {
      // Records the address in place of opening it, and answers true as if a program had taken it.
      actions << url.toString();
      return true;
    };
    ZTable &t = *w->Table();
    t.locate("Skrot", U("Zakład Usługowy"));
    // The first pair must reach OpenAddress. The second, a mail text with an added "&cc=" part and
    // a web text with a file address, must end in a message instead, so four triggers give two
    // recorded actions.
    for (const auto &[mail, www] : {std::pair{"biuro@zaklad.pl", "www.zaklad.pl"},
                                    std::pair{"biuro@zaklad.pl&cc=x@y.pl", "file:///etc/passwd"}}) {
      EditWithRetry(t);
      t.fieldByName("E-mail").setString(QString::fromLatin1(mail));
      t.fieldByName("Www").setString(QString::fromLatin1(www));
      user.Answer(IdYes, U("Wprowadzić zmiany w oknie KONTRAHENCI?"));
      try {
        t.post();
      } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
        // A refused post leaves the row in editing, so it is dropped before the next pair is
        // tried.
        t.cancel();
      }
      w->actEmail->trigger();
      w->actWWW->trigger();
    }
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  {
    // Reads the table through a connection of its own after the run, so the check sees what was
    // stored and not what the window held.
    Database firm(db + "/DANE.1", false);
    Statement st = firm.prepare(U("SELECT \"Skrot\", \"Nazwa 1\", \"Nazwa 2\", \"@IB\" FROM \"KONTRAH.DB\""));
    if (st.step())
      for (int c = 0; c < 4; ++c)
        stored << st.column(c).toString();
  }
  EXPECT_TRUE(enabled);
  EXPECT_EQ(caption, "KONTRAHENCI");
  EXPECT_TRUE(modeless);
  EXPECT_TRUE(shared);
  EXPECT_TRUE(pressed);
  // The first line of the full data became both the short name and "Nazwa 1", the second line
  // "Nazwa 2", and the last column is the number of the bank picked in the register.
  EXPECT_EQ(stored, QStringList({U("Zakład Usługowy"), U("Zakład Usługowy"), U("ul. Polna 3"),
                                 QString::number(bank)}))
      << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(actions, QStringList({"mailto:biuro@zaklad.pl", "http://www.zaklad.pl"}));
  EXPECT_EQ(user.texts().filter(U("Nieokreślony")),
            QStringList({U("Nieokreślony lub nieprawidłowy adres e-mail"),
                         U("Nieokreślony lub nieprawidłowy adres www")}));
}

TEST_F(ContractorsRegister, TheShortNameCopiedIntoTheFirstNameLineIsReplacedByTyping) {
  ScriptedUser user;
  QString skrotFocus, nazwaFocus, typed, stored;
  Run({}, [&] {
    TPrzKontrF *w = Open();
    ASSERT_NE(w, nullptr);
    // Without an active window QApplication::focusWidget() is null and the keys below would have
    // no target.
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QTest::keyClick(w->LGrid, Qt::Key_Insert);
    auto focus = [] {
      return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    skrotFocus = focus();
    // As a bookkeeper types: the short name, Enter, no NIP, Enter, then the name.
    QTest::keyClicks(QApplication::focusWidget(), "RECZNY");
    // The first Enter leaves the short name, the second passes the empty NIP.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    nazwaFocus = focus();
    QTest::keyClicks(QApplication::focusWidget(), "Reczny Kontrahent");
    // Were the copied short name kept, this text would hold RECZNY together with the typed name.
    typed = w->Nazwa1Edit->text();
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie KONTRAHENCI?"));
    w->OKBtn->click();
    stored = KDM->KontrT.fieldByName("Nazwa 1").asString();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(skrotFocus, "PSkrotEdit");
  EXPECT_EQ(nazwaFocus, "Nazwa1Edit");
  EXPECT_EQ(typed, "Reczny Kontrahent");
  EXPECT_EQ(stored, "Reczny Kontrahent") << qPrintable(user.texts().join("\n"));
}

TEST_F(ContractorsRegister, AnAddressTwoDocumentsUseStaysInTheHistory) {
  ScriptedUser user;
  QString message, details;
  int rows = 0;
  Run({}, [&] {
    PMainF->AddressHistoryOn = true;
    ZTable &t = KDM->KontrT;
    t.EnsureOpen();
    const bool confirm = t.BeforePostConfirmation;
    // Turns the confirmation off so that the two posts below need no reply for it, and puts the
    // earlier setting back before the register opens.
    t.BeforePostConfirmation = false;
    t.insert();
    t.fieldByName("Skrot").setString("Adresat");
    t.fieldByName("Dane").setString("Stary adres");
    t.post();
    // Changing "Dane" on a stored contractor raises this question; the yes keeps the old address
    // as a history row.
    user.Answer(IdYes, U("Czy chcesz zapamiętać poprzedni adres"));
    t.edit();
    t.fieldByName("Dane").setString("Nowy adres");
    t.post();
    t.BeforePostConfirmation = confirm;
    const int id = t.fieldByName("@I").asInteger();
    Database &firm = *t.database();
    // Sets the use count directly, with no documents made. The same 2 must come back in the
    // details of the refusal.
    firm.exec("UPDATE \"KONTRADR.DB\" SET \"@UC\" = 2 WHERE \"Dane\" = 'Stary adres'");
    TPrzKontrF *w = Open();
    ASSERT_NE(w, nullptr);
    t.locate("@I", id);
    w->SetActivePage(w->Pozycja);
    w->MySetFocus();
    w->BtnUp->click();
    // Drops the earlier messages, so the last one shown after the click belongs to the deletion.
    user.Clear();
    w->BtnDel->click();
    if (!user.shown().empty()) {
      message = user.shown().back().request.text;
      details = user.shown().back().request.details;
    }
    rows = firm.scalar("SELECT COUNT(*) FROM \"KONTRADR.DB\" WHERE \"@IKontr\" = ?", {id}).toInt();
    t.cancel();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(message, U("Tego adresu nie można usunąć."));
  EXPECT_EQ(details, AddressInUseDetails(2));
  EXPECT_TRUE(details.contains(U("(łączna liczba dokumentów: 2)")));
  // Both the old and the new address are still there: the refusal removed neither.
  EXPECT_EQ(rows, 2);
}

TEST_F(ContractorsRegister, TheLibraryOfEveryGroupOpensModally) {
  ScriptedUser user;
  // Starts at -1, so the 0 expected later can come only from the handler having seen the window.
  int owner = -1;
  QString caption;
  modalAnswers.push_back([&](QWidget *w) {
    auto *l = qobject_cast<TTrescF *>(w);
    if (l == nullptr) {
      ADD_FAILURE() << "the library was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    owner = l->OwnerCode;
    caption = l->windowTitle();
    l->close();
  });
  Run({}, [&] { PMainF->TresciClick(); });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(caption, "BIBLIOTEKA");
}

} // namespace
