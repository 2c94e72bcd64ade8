// Changes of the highlighted transfers (offscreen, scripted answers): the payer account reaches only
// the firm's own highlighted rows of the working period, the date change counts only the rows whose
// date differs and walks every highlighted row once even when the new date takes them out of the
// period, a date in the closed period is refused before anything changes, a row locked by another
// process ends the run with the rows before it changed and no count, a break keeps what was done,
// and the list comes back as it was. Also the date dialog and the payer rule.
#include "data/przdm_fixture.h"

#include "data/transfer_accounts.h"
#include "foundation/dates.h"
#include "foundation/ui/date_edits.h"
#include "registers/transfer_bulk_rules.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/change_date_dialog.h"
#include "registers/ui/transfer_window.h"
#include "support/breaking_progress.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"
#include "transfer_row_lock.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace dz::test {
namespace {

TEST(TransferBulkRules, ThePayerIsTheFirmByTheShortNameOnZusRowsAndByBothLinesOnOthers) {
  const OwnFirmNames firm{u("Zakład Ślusarski"), u("ul. Łąkowa 1"), u("ŚLUSARZ")};
  struct Case {
    bool zus;
    const char *payer1, *payer2;
    bool own;
  } cases[] = {
      {false, "zakład ślusarski", "UL. ŁĄKOWA 1", true}, // Polish upper-casing on both sides
      {false, "Zakład Ślusarski", "ul. Łąkowa 2", false},
      {false, "ŚLUSARZ", "", false}, // the short name counts on a ZUS row only
      {true, "ślusarz", "anything", true},
      {true, "Zakład Ślusarski", "ul. Łąkowa 1", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PayerIsOwnFirm(c.zus, u(c.payer1), u(c.payer2), firm), c.own) << c.payer1 << " / " << c.payer2;
}

class TransferBulkChangesTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Vars().ClosingDate = QDate();
    // March 2011 is the working period; the firm's short name is "Firma".
    own1 = Row("2011-03-10", kFirmName1, u("ul. Długa 5"), false, 1);
    foreign = Row("2011-03-11", u("Obcy Zleceniodawca"), QString(), false, 1);
    ownZus = Row("2011-03-12", u("firma"), QString(), true, 1);
    notHighlighted = Row("2011-03-13", kFirmName1, u("ul. Długa 5"), false, 0);
    otherUsers = Row("2011-03-14", kFirmName1, u("ul. Długa 5"), false, 2);
    outside = Row("2011-02-20", kFirmName1, u("ul. Długa 5"), false, 1);
  }
  void TearDown() override {
    window.reset();
    Vars().ClosingDate = QDate();
    PrzdmTest::TearDown();
  }
  // A transfer stored as it stands, with the payer's account of the firm's default one; `highlight`
  // is the "@P" bits (1: the current user).
  int Row(const char *date, const QString &payer1, const QString &payer2, bool zus, int highlight) {
    Database &firm = Db(QStringLiteral("DANE.1"));
    firm.exec(
        u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
          "\"Nazwa odbiorcy 1\", \"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", \"ZLk\", "
          "\"Nr rachunku zleceniodawcy\", \"Zus\", \"@P\") VALUES (?, 'P', ?, 1000, 'PLN', 'Odbiorca', ?, ?, "
          "'94', '10901522 0000 0000 5225 5177', ?, ?)"),
        {qint64(zus ? 2 : 0), u(date), payer1, payer2, qint64(zus), qint64(highlight)});
    return firm.scalar(u("SELECT MAX(\"@I\") FROM \"NPrzelew.DB\"")).toInt();
  }
  TPrzelewF &W() {
    if (!window) {
      window = std::make_unique<TPrzelewF>(Przdm(), settings);
      window->resize(900, 600);
      window->ShowModeless();
    }
    return *window;
  }
  ZTable &T() { return Przdm().NPrzelewT; }
  QString Stored(int id, const char *field) {
    return Firm(u("SELECT \"%1\" FROM \"NPrzelew.DB\" WHERE \"@I\" = ?").arg(u(field)), {id}).toString();
  }
  QDate DateOf(int id) { return QDate::fromString(Stored(id, "Data").left(10), Qt::ISODate); }
  // The identifiers of the rows the list shows, in order, and the current one.
  std::vector<int> Shown() {
    const QByteArray at = T().bookmark();
    std::vector<int> ids;
    for (T().first(); !T().eof(); T().next())
      ids.push_back(T().CurrentId());
    T().gotoBookmark(at);
    return ids;
  }
  // The list's state the runs must give back.
  struct ListState {
    QString index;
    bool filtered, highlightedOnly, silentPost;
    int disableDepth;
    bool operator==(const ListState &) const = default;
  };
  ListState State() {
    return {T().indexName(), T().filtered(), T().HighlightedOnly, T().SilentPost(), T().DisableDepth()};
  }
  // "Zmień datę" answered Yes (and then `then`) and given the date in the dialog.
  void ChangeDate(const QDate &date, std::pair<int, const char *> then = {0, nullptr}) {
    user.Answer(IdYes, u("Zmienić datę wszystkim podświetlonym pozycjom?"));
    if (then.second != nullptr)
      user.Answer(then.first, u(then.second));
    ModalScript script;
    script.Then("dz::TChangeDateF", [date](QWidget *w) {
      auto *d = static_cast<TChangeDateF *>(w);
      d->NewDate->setDate(date);
      d->OKBtn->click();
    });
    W().Zmiedat1Click();
  }
  QStringList Infos() {
    QStringList out;
    for (const auto &s : user.shown())
      if (s.request.kind == MsgKind::Info)
        out << s.request.text;
    return out;
  }

  static inline const QString kFirmName1 =
      u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści");
  ScriptedUser user;
  std::unique_ptr<TPrzelewF> window;
  int own1 = 0, foreign = 0, ownZus = 0, notHighlighted = 0, otherUsers = 0, outside = 0;
};

TEST_F(TransferBulkChangesTest, TheHighlightsSubmenuEndsWithTheTwoChangesAndASeparator) {
  const QList<QAction *> items = W().miPodswietlenia->menu()->actions();
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items[items.size() - 4]->text(), u("Odczytaj podświetlenia z definicji"));
  EXPECT_EQ(items[items.size() - 3], W().Zmienrrachunkuzleceniodawcy1);
  EXPECT_EQ(W().Zmienrrachunkuzleceniodawcy1->text(), u("Zmień nr rachunku zleceniodawcy"));
  EXPECT_EQ(items[items.size() - 2]->text(), u("Zmień datę"));
  EXPECT_TRUE(items.last()->isSeparator());
}

TEST_F(TransferBulkChangesTest, ThePayerAccountGoesToTheFirmsOwnHighlightedRowsOfThePeriodOnly) {
  TPrzelewF &w = W();
  ASSERT_TRUE(T().locate(QStringLiteral("@I"), foreign));
  const std::vector<int> before = Shown();
  const ListState state = State();
  ASSERT_EQ(before.size(), 5u); // the period's rows in the order "Wg daty"

  // No, then no account chosen: nothing happens and nothing is said.
  user.Answer(IdNo, u("Zmienić numer rachunku zleceniodawcy wszystkim podświetlonym pozycjom?"));
  w.Zmienrrachunkuzleceniodawcy1Click();
  user.Answer(IdYes, u("Zmienić numer rachunku zleceniodawcy"));
  {
    ModalScript script;
    script.Then("dz::TBankAccountsF", [](QWidget *a) { a->close(); });
    w.Zmienrrachunkuzleceniodawcy1Click();
  }
  EXPECT_TRUE(Infos().isEmpty());
  EXPECT_EQ(Stored(own1, "ZLk"), "94");

  const QString chosen = u("11 1020 1026 0000 1102 0012 3456");
  user.Answer(IdYes, u("Zmienić numer rachunku zleceniodawcy"));
  {
    ModalScript script;
    script.Then("dz::TBankAccountsF", [](QWidget *a) {
      auto *accounts = static_cast<TBankAccountsF *>(a);
      ASSERT_TRUE(accounts->Table()->locate(QStringLiteral("Nazwa"), QStringLiteral("Pomocniczy")));
      accounts->ZamknijBtnClick();
    });
    w.Zmienrrachunkuzleceniodawcy1Click();
  }
  EXPECT_EQ(Infos(), QStringList{u("OK. Zmieniono 2 pozycje")});
  const OrdererAccountParts expected = SplitOrdererAccount(chosen, Vars().OrdererAccountLength);
  for (int id : {own1, ownZus}) {
    EXPECT_EQ(Stored(id, "ZLk"), expected.zlk) << id;
    EXPECT_EQ(Stored(id, "Nr rachunku zleceniodawcy"), expected.account) << id;
  }
  for (int id : {foreign, notHighlighted, otherUsers, outside}) {
    EXPECT_EQ(Stored(id, "ZLk"), "94") << id;
    EXPECT_EQ(Stored(id, "Nr rachunku zleceniodawcy"), "10901522 0000 0000 5225 5177") << id;
  }
  // The same rows in the same order, at the same row, the list's state as it was.
  EXPECT_EQ(State(), state);
  EXPECT_EQ(T().CurrentId(), foreign);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(w.LGrid->gridModel()->rowCount(), 5);
}

TEST_F(TransferBulkChangesTest, TheDateChangeWalksEveryHighlightedRowOnceAndCountsOnlyChangedDates) {
  W();
  ASSERT_TRUE(T().locate(QStringLiteral("@I"), notHighlighted));
  const ListState state = State();

  // A date out of the period takes each row out of the view as it changes: none is skipped.
  ChangeDate(QDate(2011, 4, 2));
  EXPECT_EQ(Infos(), QStringList{u("OK. Zmieniono 3 pozycje")});
  for (int id : {own1, foreign, ownZus})
    EXPECT_EQ(DateOf(id), QDate(2011, 4, 2)) << id;
  EXPECT_EQ(DateOf(notHighlighted), QDate(2011, 3, 13));
  EXPECT_EQ(DateOf(otherUsers), QDate(2011, 3, 14));
  EXPECT_EQ(DateOf(outside), QDate(2011, 2, 20));
  EXPECT_EQ(State(), state);
  EXPECT_EQ(T().CurrentId(), notHighlighted);
  EXPECT_EQ(Shown(), (std::vector<int>{notHighlighted, otherUsers}));

  // The highlighted rows left the period: the one outside it was never among them.
  user.Clear();
  ChangeDate(QDate(2011, 3, 20));
  EXPECT_EQ(Infos(), QStringList{u("OK. Zmieniono 0 pozycji")});
  EXPECT_EQ(DateOf(outside), QDate(2011, 2, 20));

  // Rows that already have the date are not counted.
  T().ToggleHighlight();
  Db(QStringLiteral("DANE.1"))
      .exec(u("UPDATE \"NPrzelew.DB\" SET \"@P\" = 3 WHERE \"@I\" = ?"), {otherUsers});
  Db(QStringLiteral("DANE.1"))
      .exec(u("UPDATE \"NPrzelew.DB\" SET \"Data\" = '2011-03-20' WHERE \"@I\" = ?"), {otherUsers});
  user.Clear();
  ChangeDate(QDate(2011, 3, 20));
  EXPECT_EQ(Infos(), QStringList{u("OK. Zmieniono 1 pozycję")});
  EXPECT_EQ(DateOf(notHighlighted), QDate(2011, 3, 20));
  EXPECT_EQ(State(), state);
  EXPECT_EQ(T().CurrentId(), notHighlighted);
}

TEST_F(TransferBulkChangesTest, ADateInTheClosedPeriodIsRefusedBeforeAnyRowChanges) {
  Vars().ClosingDate = QDate(2011, 3, 9);
  W();
  ChangeDate(QDate(2011, 3, 9));
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(user.texts().last().contains(u("Nie możesz zatwierdzić tej pozycji")));
  EXPECT_TRUE(Infos().isEmpty());
  for (int id : {own1, foreign, ownZus})
    EXPECT_NE(DateOf(id), QDate(2011, 3, 9)) << id;

  // The day after the closing date is open.
  user.Clear();
  ChangeDate(QDate(2011, 3, 10));
  EXPECT_EQ(Infos(), QStringList{u("OK. Zmieniono 2 pozycje")});
  EXPECT_EQ(DateOf(ownZus), QDate(2011, 3, 10));
}

TEST_F(TransferBulkChangesTest, ARowLockedByAnotherProcessEndsTheRunWithTheEarlierRowsChangedAndNoCount) {
  W();
  ASSERT_TRUE(T().locate(QStringLiteral("@I"), otherUsers));
  const ListState state = State();
  RowLockHolder other(Path("DANE.1"), foreign);
  ChangeDate(QDate(2011, 3, 25), {IdNo, "Ponowić próbę?"});
  EXPECT_EQ(user.pendingAnswers(), 0);
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(Infos().isEmpty());
  EXPECT_EQ(DateOf(own1), QDate(2011, 3, 25)); // before the locked row in the list's order
  EXPECT_EQ(DateOf(foreign), QDate(2011, 3, 11));
  EXPECT_EQ(DateOf(ownZus), QDate(2011, 3, 12));
  EXPECT_EQ(T().state(), DatasetState::Browse);
  EXPECT_EQ(State(), state);
  EXPECT_EQ(T().CurrentId(), otherUsers);
  EXPECT_EQ(Shown(), (std::vector<int>{foreign, ownZus, notHighlighted, otherUsers, own1}));
}

TEST_F(TransferBulkChangesTest, ABreakKeepsTheRowsChangedSoFarAndCountsThem) {
  // Enough rows for the progress window.
  for (int day = 1; day <= 12; ++day)
    Row(QStringLiteral("2011-03-%1").arg(day, 2, 10, QLatin1Char('0')).toUtf8().constData(), kFirmName1,
        u("ul. Długa 5"), false, 1);
  W();
  Vars().ProgressEnabled = true;
  BreakingUi breaking(4);
  ChangeDate(QDate(2011, 3, 31), {IdYes, "Przerwać operację?"});
  EXPECT_EQ(breaking.windows, 1);
  const int changed =
      Firm(u("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Data\" LIKE '2011-03-31%'")).toInt();
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, 15);
  EXPECT_EQ(Infos(), QStringList{ChangedRowsText(changed)});
}

TEST_F(TransferBulkChangesTest, TheDateDialogOpensOnTheWorkingDateAndRefusesAnEmptyDate) {
  Vars().mainCurDate = QDate(2011, 3, 15);
  // Over the register, whose keys the date edit must not reach.
  TChangeDateF dialog(&W());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Zmiana daty");
  EXPECT_EQ(dialog.NewDate->date(), QDate(2011, 3, 15));
  dialog.NewDate->clear();
  dialog.OKBtn->click();
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(dialog.isVisible());
  dialog.NewDate->setDate(QDate(2011, 4, 1));
  QTest::keyClick(dialog.NewDate, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  QTest::keyClick(dialog.NewDate, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace dz::test
