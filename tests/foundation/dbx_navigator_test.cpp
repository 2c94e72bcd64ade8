// The record navigator bar over a small real table: enabled states in browse, edit, empty and
// inactive datasets; jumps, mark and goto; the delete question; the owner's veto and held button;
// visible and enabled sets, layout and hints.
#include "foundation/ui/dbx_navigator.h"
#include "platform/db_database.h"
#include "support/scripted_user.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace dz {
namespace {

NavButtonSet Set(std::initializer_list<TNavigateBtnX> buttons) {
  NavButtonSet s = 0;
  for (auto b : buttons)
    s |= NavBit(b);
  return s;
}

class NavigatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true, QStringLiteral("Jan"));
    TableDef t;
    t.name = QStringLiteral("Pozycje.DB");
    t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                {QStringLiteral("Nazwa"), FieldType::Alpha, 20, false}};
    t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
    db->createTable(t);
    ds = std::make_unique<Dataset>(db.get());
    ds->setTableName(t.name);
    ds->open();
    Database::Transaction tr(*db);
    for (int i = 1; i <= 30; ++i) {
      ds->insert();
      ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Pozycja %1").arg(i));
      ds->post();
    }
    tr.commit();
    ds->first();
    nav = std::make_unique<TDBXNavigator>(nullptr);
    nav->setDataSource(ds.get());
    nav->show();
  }
  void TearDown() override { nav.reset(); }
  int id() { return ds->fieldByName(QStringLiteral("@I")).asInteger(); }
  void click(TNavigateBtnX b) { nav->button(b)->click(); }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> ds;
  std::unique_ptr<TDBXNavigator> nav;
};

TEST_F(NavigatorTest, EnabledStatesFollowTheDataset) {
  EXPECT_EQ(nav->enabledButtons(),
            Set({nbxNext, nbxFF, nbxLast, nbxInsert, nbxDelete, nbxEdit, nbxRefresh, nbxMark}));
  click(nbxNext);
  EXPECT_EQ(id(), 2);
  EXPECT_EQ(nav->enabledButtons(), kAllNavButtons & ~Set({nbxPost, nbxCancel, nbxGoto}));
  click(nbxLast);
  EXPECT_EQ(id(), 30);
  EXPECT_FALSE(nav->button(nbxNext)->isEnabled());
  EXPECT_FALSE(nav->button(nbxFF)->isEnabled());
  EXPECT_TRUE(nav->button(nbxRW)->isEnabled());

  // Editing, started elsewhere.
  ds->edit();
  EXPECT_EQ(nav->enabledButtons() & Set({nbxEdit, nbxPost, nbxCancel, nbxMark}), Set({nbxPost, nbxCancel}));
  click(nbxCancel);
  EXPECT_EQ(ds->state(), DatasetState::Browse);
  EXPECT_TRUE(nav->button(nbxEdit)->isEnabled());

  // Read-only, disabled bar, inactive dataset.
  ds->close();
  EXPECT_EQ(nav->enabledButtons(), 0);
  ds->setReadOnly(true);
  ds->open();
  EXPECT_EQ(nav->enabledButtons() & Set({nbxInsert, nbxDelete, nbxEdit, nbxRefresh}), 0);
  nav->setEnabled(false);
  nav->setEnabled(true);
  EXPECT_TRUE(nav->button(nbxNext)->isEnabled());
  nav->setDataSource(nullptr);
  EXPECT_EQ(nav->enabledButtons(), 0);
  click(nbxNext); // nothing happens without a dataset
}

TEST_F(NavigatorTest, EmptyTable) {
  Database::Transaction tr(*db);
  while (!ds->isEmpty()) {
    ds->first();
    ds->remove();
  }
  tr.commit();
  ds->refresh();
  EXPECT_EQ(nav->enabledButtons(), Set({nbxInsert, nbxEdit, nbxRefresh, nbxMark}));
  click(nbxInsert);
  EXPECT_EQ(ds->state(), DatasetState::Insert);
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Nowa"));
  click(nbxPost);
  EXPECT_EQ(ds->recordCount(), 1);
}

TEST_F(NavigatorTest, JumpsMarkAndGoto) {
  nav->setJump(50);
  click(nbxFF); // 50 on a list of 30: the last
  EXPECT_EQ(id(), 30);
  nav->setJump(10);
  click(nbxRW);
  EXPECT_EQ(id(), 20);
  EXPECT_EQ(nav->button(nbxRW)->toolTip(), QStringLiteral("10 pozycji do tylu"));

  EXPECT_FALSE(nav->button(nbxGoto)->isEnabled()); // before any mark
  click(nbxMark);
  EXPECT_TRUE(nav->button(nbxGoto)->isEnabled());
  click(nbxFirst);
  click(nbxNext);
  EXPECT_EQ(id(), 2);
  click(nbxGoto);
  EXPECT_EQ(id(), 20);
}

TEST_F(NavigatorTest, DeleteQuestionAndOnClick) {
  std::vector<TNavigateBtnX> clicks;
  nav->OnClick = [&](TDBXNavigator *, TNavigateBtnX b) { clicks.push_back(b); };
  {
    ScriptedUser user;
    user.Answer(IdCancel, QStringLiteral("Usunąć pozycję?"));
    click(nbxDelete);
    EXPECT_EQ(user.shown().at(0).request.buttons, MbOkCancel);
  }
  EXPECT_EQ(ds->recordCount(), 30);
  EXPECT_EQ(clicks, std::vector<TNavigateBtnX>{nbxDelete}); // OnClick runs all the same
  {
    ScriptedUser user;
    user.Answer(IdOk);
    click(nbxDelete);
  }
  EXPECT_EQ(ds->recordCount(), 29);
  nav->ConfirmDelete = false;
  {
    ScriptedUser user; // no question at all
    click(nbxDelete);
  }
  EXPECT_EQ(ds->recordCount(), 28);
}

TEST_F(NavigatorTest, BeforeActionStopsOrHolds) {
  bool stop = true, hold = false;
  std::vector<TNavigateBtnX> seen;
  nav->BeforeAction = [&](TDBXNavigator *, TNavigateBtnX b, bool &stopAction, bool &holdButton) {
    seen.push_back(b);
    stopAction = stop;
    holdButton = hold;
  };
  click(nbxNext);
  EXPECT_EQ(id(), 1); // vetoed
  EXPECT_EQ(seen, std::vector<TNavigateBtnX>{nbxNext});

  // The list window takes over Insert and keeps its button down while its own page is open.
  nav->HoldButton(nbxInsert);
  EXPECT_TRUE(nav->button(nbxInsert)->isChecked());
  hold = true;
  click(nbxInsert);
  EXPECT_TRUE(nav->button(nbxInsert)->isChecked());
  EXPECT_EQ(ds->state(), DatasetState::Browse);
  hold = false;
  click(nbxInsert);
  EXPECT_FALSE(nav->button(nbxInsert)->isChecked());
  nav->HoldButton(nbxDelete);
  nav->ReleaseButtons();
  EXPECT_FALSE(nav->button(nbxDelete)->isChecked());
}

TEST_F(NavigatorTest, VisibleAndEnabledSetsLayoutAndKeys) {
  EXPECT_EQ(nav->size(), QSize(280, 25)); // 241 is less than 14 buttons of 20
  nav->SetVisibleButtons(Set({nbxInsert, nbxDelete}));
  nav->resize(46, 25);
  EXPECT_EQ(nav->width(), 46);
  EXPECT_EQ(nav->button(nbxInsert)->geometry(), QRect(0, 0, 23, 25));
  EXPECT_EQ(nav->button(nbxDelete)->geometry(), QRect(23, 0, 23, 25));
  EXPECT_FALSE(nav->button(nbxFirst)->isVisibleTo(nav.get()));

  nav->SetEnabledButtons(0);
  EXPECT_EQ(nav->enabledButtons(), 0);
  ds->next(); // a data change sets the states again
  EXPECT_TRUE(nav->button(nbxInsert)->isEnabled());

  // Hints: the defaults, custom lines over them, the defaults given back empty the custom list.
  EXPECT_EQ(nav->button(nbxMark)->toolTip(), QStringLiteral("Zaznacz pozycję"));
  QStringList custom(14);
  custom[nbxInsert] = QStringLiteral("Nowy przelew");
  nav->setHints(custom);
  EXPECT_EQ(nav->button(nbxInsert)->toolTip(), QStringLiteral("Nowy przelew"));
  EXPECT_EQ(nav->button(nbxDelete)->toolTip(), QStringLiteral("Usuń"));
  nav->setHints(NavigatorDefaultHints());
  EXPECT_TRUE(nav->Hints().isEmpty());

  // Keyboard: Right moves the focus to the next visible button, Space clicks it.
  nav->SetVisibleButtons(Set({nbxPrior, nbxNext, nbxLast}));
  nav->BeforeAction = nullptr;
  QTest::mouseClick(nav->button(nbxPrior), Qt::LeftButton);
  EXPECT_EQ(nav->focusedButton(), nbxPrior);
  QTest::keyClick(nav.get(), Qt::Key_Right);
  QTest::keyClick(nav.get(), Qt::Key_Right);
  QTest::keyClick(nav.get(), Qt::Key_Right); // not past the last
  EXPECT_EQ(nav->focusedButton(), nbxLast);
  QTest::keyClick(nav.get(), Qt::Key_Space);
  EXPECT_EQ(id(), 30);
}

} // namespace
} // namespace dz
