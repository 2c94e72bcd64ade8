// The firms window over a test firm: editing the firm's row on the record page enables its OK
// button (the post), as soon as the first character is typed into a field.
#include "data/przdm_fixture.h"

#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/list_hooks.h"
#include "lists/ui/firm_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace dz::test {
namespace {

class FirmWindowTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    DM = &Dm();
    Dm().FirmT.BeforePostConfirmation = false;
  }
  void TearDown() override {
    ListHooks() = {};
    if (DM == &Dm())
      DM = nullptr;
    PrzdmTest::TearDown();
  }
};

TEST_F(FirmWindowTest, TypingIntoTheFirmEnablesItsPost) {
  TFirmF w(Dm());
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(w.LGrid, Qt::Key_Return);
  ASSERT_EQ(w.ActivePage(), w.Pozycja);
  EXPECT_FALSE(w.OKBtn->isEnabled());
  w.NazwaEdit->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(w.NazwaEdit, "PHU NOWA");
  EXPECT_EQ(Dm().FirmT.state(), DatasetState::Edit);
  EXPECT_TRUE(w.OKBtn->isEnabled());
  EXPECT_TRUE(w.AnulujBtn->isEnabled());
  w.OKBtn->click();
  EXPECT_EQ(Dm().FirmT.state(), DatasetState::Browse) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(
      Db(QStringLiteral("BIN")).scalar(u("SELECT \"Nazwa\" FROM \"FIRM.DB\" WHERE \"@I\" = 1")).toString(),
      u("PHU NOWA"));
  w.close();
}

} // namespace
} // namespace dz::test
