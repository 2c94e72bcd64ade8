// The contractors register over the contractors module of a test firm: a contractor whose full data
// is typed first takes its short name and name lines from it (values typed before stay), a bank
// chosen through the lookup, the e-mail and web actions as a table of stored texts and what the
// desktop is given (or the refusal), and the guarded delete of an address that documents use.
#include "data/przdm_fixture.h"

#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/filter_rules.h"
#include "lists/list_hooks.h"
#include "lists/ui/list_print_hooks.h"
#include "registers/contractor_rules.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/contractor_window.h"
#include "support/window_checks.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "support/patience.h"

namespace dz::test {
namespace {

class ContractorWindowTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    DM = &Dm();
    Kdm().KontrT.BeforePostConfirmation = false;
  }
  void TearDown() override {
    ListHooks() = {};
    if (DM == &Dm())
      DM = nullptr;
    PrzdmTest::TearDown();
  }
  QVariant Stored(const char *skrot, const char *field) {
    return Firm(u("SELECT \"%1\" FROM \"KONTRAH.DB\" WHERE \"Skrot\" = ?").arg(u(field)), {u(skrot)});
  }
  // The memo's text typed and the memo left.
  static void TypeMemo(ZDBMemo *memo, const QString &text, QWidget *next) {
    memo->setFocus();
    memo->setPlainText(text);
    next->setFocus();
    memo->commitPending();
  }
};

TEST_F(ContractorWindowTest, TheFullDataTypedFirstGivesTheNamesAndKeepsWhatWasTyped) {
  TKontrF w(Kdm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  EXPECT_EQ(w.windowTitle(), "KONTRAHENCI");
  EXPECT_FALSE(w.PageControl->isTabVisible(w.PageControl->indexOf(w.tsFK)));
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ASSERT_EQ(Kontr().state(), DatasetState::Insert);
  TypeMemo(w.DaneMemo, u("Hurtownia Zdrój\nul. Krótka 1\n\n00-950 Warszawa\n"), w.NipEdit);
  EXPECT_EQ(w.PSkrotEdit->text(), u("Hurtownia Zdrój"));
  EXPECT_EQ(w.Nazwa1Edit->text(), u("Hurtownia Zdrój"));
  EXPECT_EQ(w.Nazwa2Edit->text(), u("ul. Krótka 1"));
  w.OKBtn->click();
  EXPECT_EQ(Kontr().state(), DatasetState::Browse) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(Stored("Hurtownia Zdrój", "Nazwa 2").toString(), u("ul. Krótka 1"));
  // The blank line is dropped and the last one trimmed before the post.
  EXPECT_EQ(Stored("Hurtownia Zdrój", "Dane").toString(),
            u("Hurtownia Zdrój\r\nul. Krótka 1\r\n00-950 Warszawa"));

  // The name typed before the full data stays; the short name still follows the data.
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  w.Nazwa1Edit->setFocus();
  QTest::keyClicks(w.Nazwa1Edit, u("Moja nazwa"));
  TypeMemo(w.DaneMemo, u("Piekarnia\nul. Długa 2"), w.NipEdit);
  EXPECT_EQ(w.Nazwa1Edit->text(), u("Moja nazwa"));
  EXPECT_EQ(w.Nazwa2Edit->text(), u(""));
  EXPECT_EQ(w.PSkrotEdit->text(), u("Piekarnia"));
  w.OKBtn->click();
  EXPECT_EQ(Stored("Piekarnia", "Nazwa 1").toString(), u("Moja nazwa"));

  // A short name typed whole becomes the data and the name of a new contractor.
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  w.PSkrotEdit->setFocus();
  QTest::keyClicks(w.PSkrotEdit, u("Kwiaciarnia"));
  w.NipEdit->setFocus();
  EXPECT_EQ(w.Nazwa1Edit->text(), u("Kwiaciarnia"));
  w.OKBtn->click();
  EXPECT_EQ(Stored("Kwiaciarnia", "Dane").toString(), u("Kwiaciarnia"));

  // Posted from the navigator while the edit still holds the text: nothing typed is lost.
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  w.PSkrotEdit->setFocus();
  QTest::keyClicks(w.PSkrotEdit, u("Apteka"));
  w.Navigator->BtnClick(nbxPost);
  EXPECT_EQ(Stored("Apteka", "Dane").toString(), u("Apteka")) << qPrintable(user.texts().join("\n"));
  w.close();
}

// A new contractor starts at its short name whatever tab was looked at last: typed as a bookkeeper
// types (text, Enter, text), each text lands in its own field.
TEST_F(ContractorWindowTest, ANewContractorStartsAtTheShortNameAfterAnotherTabWasShown) {
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  QTest::keyClicks(QApplication::focusWidget(), "Pierwszy");
  w.OKBtn->click();
  ASSERT_EQ(Kontr().state(), DatasetState::Browse) << qPrintable(user.texts().join("\n"));

  // The contractor opened, its bank looked at, back to the list.
  QTest::keyClick(w.LGrid, Qt::Key_Return);
  ASSERT_EQ(w.ActivePage(), w.Pozycja);
  w.PageControl->setCurrentWidget(w.tsBank);
  w.PozycjaKeyDown(Qt::Key_Escape, KeyMods{});
  ASSERT_EQ(w.ActivePage(), w.Lista);

  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ASSERT_EQ(Kontr().state(), DatasetState::Insert);
  EXPECT_EQ(w.PageControl->currentWidget(), w.tsPrzelew);
  EXPECT_EQ(QApplication::focusWidget(), w.PSkrotEdit);
  QTest::keyClicks(QApplication::focusWidget(), "Drugi");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClicks(QApplication::focusWidget(), "1234563218");
  EXPECT_EQ(w.PSkrotEdit->text(), "Drugi");
  EXPECT_EQ(w.NipEdit->text(), "1234563218");
  Kontr().cancel();
  w.close();
}

// The short name typed first is copied into the name line; a click into that line selects the copy,
// so that the name typed replaces it. A line the user typed keeps the caret where the click put it.
TEST_F(ContractorWindowTest, ANameCopiedFromTheShortNameIsReplacedByTyping) {
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ASSERT_EQ(QApplication::focusWidget(), w.PSkrotEdit);
  QTest::keyClicks(w.PSkrotEdit, "RECZNY");
  QTest::keyClick(w.PSkrotEdit, Qt::Key_Return);
  ASSERT_EQ(w.Nazwa1Edit->text(), "RECZNY");
  const QPoint end(w.Nazwa1Edit->width() - 4, w.Nazwa1Edit->height() / 2);
  QTest::mouseClick(w.Nazwa1Edit, Qt::LeftButton, {}, end);
  ASSERT_EQ(QApplication::focusWidget(), w.Nazwa1Edit);
  EXPECT_EQ(w.Nazwa1Edit->selectedText(), "RECZNY");
  QTest::keyClicks(w.Nazwa1Edit, "Reczny Kontrahent");
  EXPECT_EQ(w.Nazwa1Edit->text(), "Reczny Kontrahent");

  w.NipEdit->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(w.Nazwa1Edit, Qt::LeftButton, {}, end);
  EXPECT_EQ(w.Nazwa1Edit->selectedText(), "");
  QTest::keyClicks(w.Nazwa1Edit, " SA");
  EXPECT_EQ(w.Nazwa1Edit->text(), "Reczny Kontrahent SA");
  Kontr().cancel();
  w.close();
}

TEST_F(ContractorWindowTest, TheBankComesFromTheBanksRegisterChoosing) {
  const qint64 bank =
      Db(u("BIN")).scalar(u("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '10901522'")).toLongLong();
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  EXPECT_EQ(w.PageControl->tabText(1), "&Bank");
  EXPECT_EQ(w.PageControl->currentWidget(), w.tsPrzelew);
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  EXPECT_EQ(QApplication::focusWidget(), w.PSkrotEdit);
  QTest::keyClicks(w.PSkrotEdit, u("Odbiorca"));
  bool chooser = false;
  QTimer::singleShot(0, [&] {
    auto *b = qobject_cast<TBankF *>(QApplication::activeModalWidget());
    chooser = b != nullptr && b->ChooseMode();
    if (b == nullptr)
      return;
    b->Table()->locate(u("@I"), bank);
    QTest::keyClick(b->LGrid, Qt::Key_Return, Qt::AltModifier);
  });
  w.PageControl->setCurrentWidget(w.tsBank);
  w.cmbBank->CallLibrary(0);
  EXPECT_TRUE(chooser);
  EXPECT_EQ(Kontr().fieldByName(u("@IB")).asInt64(), bank);
  EXPECT_EQ(Kontr().fieldByName(u("BankNazwa")).asString(), u("Bank Zachodni"));
  EXPECT_TRUE(w.LkEdit->isReadOnly());
  w.OKBtn->click();
  EXPECT_EQ(Stored("Odbiorca", "@IB").toLongLong(), bank) << qPrintable(user.texts().join("\n"));
  w.close();
}

TEST_F(ContractorWindowTest, MailAndWebActionsOpenOnlyPlainAddresses) {
  TPrzKontrF w(Kdm());
  QList<QUrl> opened;
  w.OpenAddress = [&](const QUrl &url) {
    opened << url;
    return true;
  };
  w.ShowModeless();
  const QString noMail = u("Nieokreślony lub nieprawidłowy adres e-mail");
  const QString noWeb = u("Nieokreślony lub nieprawidłowy adres www");
  const struct {
    const char *field;
    const char *stored;
    QString result; // the address opened, or the message shown
  } cases[] = {
      {"E-mail", "biuro@firma.pl", "mailto:biuro@firma.pl"},
      {"E-mail", "biuro@firma.pl?attach=/etc/passwd", noMail},
      {"E-mail", "", noMail},
      {"Www", "http://www.firma.pl", "http://www.firma.pl"},
      {"Www", "www.firma.pl", "http://www.firma.pl"},
      {"Www", "file:///home", noWeb},
      {"Www", "biuro@firma.pl", noWeb},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    Insert({{"Skrot", QStringLiteral("K%1").arg(++n)}, {c.field, u(c.stored)}});
    opened.clear();
    user.Clear();
    (QString::fromLatin1(c.field) == "Www" ? w.actWWW : w.actEmail)->trigger();
    if (c.result.contains(':') && !c.result.startsWith(u("Nieokreślony"))) {
      ASSERT_EQ(opened.size(), 1);
      EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), c.result);
      EXPECT_TRUE(user.texts().isEmpty());
    } else {
      EXPECT_TRUE(opened.isEmpty());
      EXPECT_EQ(user.texts().join("|"), c.result);
    }
  }
  // The grid's menu offers each action only for a text that may hold an address.
  Insert({{"Skrot", u("Menu")}, {"E-mail", u("brak")}, {"Www", u("www.x.pl")}});
  w.GridPopupMenu->popup(QPoint(0, 0));
  EXPECT_FALSE(w.actEmail->isEnabled());
  EXPECT_TRUE(w.actWWW->isEnabled());
  w.GridPopupMenu->hide();
  for (QAction *a : {w.miKoperty, w.miNaklejki, w.miPelneDaneKontrahenta})
    EXPECT_FALSE(a->isEnabled());
  // Each with its Alt letter, none twice in the menu.
  for (QAction *a : {w.miKoperty, w.miNaklejki})
    EXPECT_FALSE(AltLetter(a->text()).isEmpty()) << a->text().toStdString();
  for (const QString &fault : MenuKeyFaults(w.PrintMenu->actions(), QStringLiteral("Wydruki")))
    EXPECT_FALSE(fault.contains(QStringLiteral("twice"))) << fault.toStdString();

  // The card prints through the program's hooks: its item is prepared as document 800 each time
  // the print menu opens and prints the window's current contractor.
  std::vector<int> prepared;
  int cards = 0;
  PrintHooks().fillTemplateMenu = [&](QAction *item, int number, std::function<void()> print) {
    prepared.push_back(number);
    item->disconnect();
    QObject::connect(item, &QAction::triggered, item, print);
  };
  PrintHooks().contractorCard = [&](TLForm &shown) {
    EXPECT_EQ(&shown, &w);
    ++cards;
  };
  w.PrintMenuPopup();
  w.PrintMenuPopup();
  EXPECT_TRUE(w.miPelneDaneKontrahenta->isEnabled());
  EXPECT_EQ(prepared, (std::vector<int>{800, 800}));
  w.miPelneDaneKontrahenta->trigger();
  EXPECT_EQ(cards, 1);
  PrintHooks().fillTemplateMenu = nullptr;
  PrintHooks().contractorCard = nullptr;
  w.close();
}

TEST_F(ContractorWindowTest, AnAddressDocumentsUseIsNotDeletedFromTheHistory) {
  kshell.historyOn = true;
  Insert({{"Skrot", u("Adresat")}, {"Dane", u("Stary adres")}});
  user.Answer(IdYes, u("Czy chcesz zapamiętać poprzedni adres"));
  Edit({{"Dane", u("Nowy adres")}});
  const int id = Kontr().fieldByName(u("@I")).asInteger();
  Database &firm = Db(u("DANE.1"));
  firm.exec(u("UPDATE \"KONTRADR.DB\" SET \"@UC\" = 2 WHERE \"@IKontr\" = ? AND \"Dane\" = 'Stary adres'"),
            {id});
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  Kontr().locate(u("@I"), id);
  w.SetActivePage(w.Pozycja);
  w.MySetFocus();
  ASSERT_TRUE(w.H_Panel->isVisibleTo(&w));
  EXPECT_TRUE(w.BtnUp->toolTip().startsWith(u("Ten adres obowiązuje od "))) << qPrintable(w.BtnUp->toolTip());
  w.BtnUp->click();
  EXPECT_TRUE(w.HistoryMode);
  EXPECT_EQ(w.DaneMemo->toPlainText(), u("Stary adres"));
  user.Clear();
  w.BtnDel->click();
  ASSERT_EQ(user.shown().size(), 1u) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(user.shown()[0].request.text, AddressInUseMessage());
  EXPECT_EQ(user.shown()[0].request.details, AddressInUseDetails(2));
  EXPECT_EQ(Firm(u("SELECT COUNT(*) FROM \"KONTRADR.DB\" WHERE \"@IKontr\" = ?"), {id}).toInt(), 2);
  // An unused address goes after the question; the contractor's data follows the shown row.
  firm.exec(u("UPDATE \"KONTRADR.DB\" SET \"@UC\" = 0 WHERE \"@IKontr\" = ?"), {id});
  Kontr().cancel();
  w.BtnCenter->click();
  user.Answer(IdYes, u("Usunąć tę pozycję z historii zmian?"));
  w.BtnDel->click();
  EXPECT_EQ(Firm(u("SELECT COUNT(*) FROM \"KONTRADR.DB\" WHERE \"@IKontr\" = ?"), {id}).toInt(), 1);
  EXPECT_EQ(Kontr().fieldByName(u("Dane")).asString(), u("Stary adres"));
  Kontr().cancel();
  w.close();
}

TEST_F(ContractorWindowTest, WithTheHistoryOffItsButtonsStayHidden) {
  Insert({{"Skrot", u("Bez historii")}, {"Dane", u("Adres")}});
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  w.OpenRecord();
  EXPECT_EQ(w.HistoryTable, nullptr);
  EXPECT_FALSE(w.H_Panel->isVisibleTo(&w));
  Kontr().cancel();
  w.close();
}

// "Uporządkowanie" offers the name orders beside the order of entry, and the grid follows the one
// chosen in Polish letter order.
TEST_F(ContractorWindowTest, TheRegisterOrdersByShortNameAndByName) {
  Insert({{"Skrot", u("Żuraw")}, {"Nazwa 1", u("Ąb")}});
  Insert({{"Skrot", u("łąka")}, {"Nazwa 1", u("Zet")}});
  Insert({{"Skrot", u("Azot")}, {"Nazwa 1", u("ćma")}});
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  QStringList offered;
  for (const OrderingItem &item : OrderingItems(Kontr()))
    offered << item.text;
  EXPECT_EQ(offered, (QStringList{u("Kolejność wprowadzania"), u("Nazwa kontrahenta"), u("Skrót nazwy")}));
  auto shown = [&](const char *order) {
    ApplyIndexName(Kontr(), u(order));
    QStringList rows;
    for (int r = 0; r < w.LGrid->model()->rowCount(); ++r)
      rows << w.LGrid->model()->index(r, 0).data().toString();
    return rows;
  };
  EXPECT_EQ(shown("Skrót nazwy"), (QStringList{u("Azot"), u("łąka"), u("Żuraw")}));
  EXPECT_EQ(shown("Nazwa kontrahenta"), (QStringList{u("Żuraw"), u("Azot"), u("łąka")}));
  EXPECT_EQ(shown("Kolejność wprowadzania"), (QStringList{u("Żuraw"), u("łąka"), u("Azot")}));
  w.close();
}

// Tab from the last address line of a new contractor goes to OK and Anuluj, then round through the
// tabs and the fields of the shown tab; it never rests on the navigator or on anything unseen.
TEST_F(ContractorWindowTest, TabFromTheLastAddressLineStaysOnWhatIsShown) {
  TPrzKontrF w(Kdm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ASSERT_EQ(Kontr().state(), DatasetState::Insert);
  QWidget *tabs = w.PageControl->tabBar();
  auto walk = [&](QWidget *from, int presses) {
    from->setFocus(Qt::TabFocusReason);
    QStringList seen;
    for (int i = 0; i < presses; ++i) {
      QWidget *before = QApplication::focusWidget();
      QTest::keyClick(before, Qt::Key_Tab);
      QWidget *now = QApplication::focusWidget();
      EXPECT_NE(now, before) << "Tab " << i + 1 << " kept the focus on " << qPrintable(before->objectName());
      if (now == nullptr || now == before)
        break;
      EXPECT_TRUE(now->isVisible() && now->isEnabled() && now != w.Navigator &&
                  !w.Navigator->isAncestorOf(now))
          << "Tab " << i + 1 << " rests on " << now->metaObject()->className() << " "
          << qPrintable(now->objectName());
      seen << (now == tabs ? QStringLiteral("tabs") : now->objectName());
    }
    return seen;
  };
  EXPECT_EQ(walk(w.Nazwa2Edit, 12).join(QLatin1Char(' ')).toStdString(),
            "OKBtn AnulujBtn tabs PSkrotEdit NipEdit Nazwa1Edit Nazwa2Edit "
            "OKBtn AnulujBtn tabs PSkrotEdit NipEdit");

  // The bank tab: its account, its bank, then OK.
  w.PageControl->setCurrentWidget(w.tsBank);
  EXPECT_EQ(walk(w.KontoEdit, 4).join(QLatin1Char(' ')).toStdString(), "cmbBank OKBtn AnulujBtn tabs");

  // A stored contractor being changed: the same way, past the toolbar.
  w.PageControl->setCurrentWidget(w.tsPrzelew);
  w.PSkrotEdit->setFocus();
  QTest::keyClicks(w.PSkrotEdit, "Pierwszy");
  w.OKBtn->click();
  ASSERT_EQ(Kontr().state(), DatasetState::Browse) << qPrintable(user.texts().join("\n"));
  QTest::keyClick(w.LGrid, Qt::Key_Return);
  ASSERT_EQ(w.ActivePage(), w.Pozycja);
  w.Navigator->BtnClick(nbxEdit);
  ASSERT_EQ(Kontr().state(), DatasetState::Edit);
  EXPECT_EQ(walk(w.Nazwa2Edit, 4).join(QLatin1Char(' ')).toStdString(), "OKBtn AnulujBtn tabs PSkrotEdit");
  Kontr().cancel();
  w.close();
}

} // namespace
} // namespace dz::test
