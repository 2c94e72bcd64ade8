// The progress windows offscreen: what they show while a loop steps, the nested window, and Break
// asked, refused and confirmed the way a user does it, from inside the running loop.
#include "foundation/ui/progress_window.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Every test starts from reset program variables with no run open and with ui_ installed as the
// progress UI, so the runs get real offscreen windows.
class ProgressWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ResetProgress();
    Vars().ProgressEnabled = true;
    // The UI installed before is kept for TearDown. Since ui_ dies with the fixture, leaving it
    // installed would leave a dangling pointer behind.
    previous_ = SetProgressUi(&ui_);
  }
  void TearDown() override {
    // The reset comes before the switch back, so a run that a failed assertion left open is
    // cleared while its own UI is still installed.
    ResetProgress();
    SetProgressUi(previous_);
  }
  // Null stands both for no run and for a view of another type, so one ASSERT_NE in a test covers
  // both.
  static ProgressWindow *Window(TProgress *p) {
    return p ? dynamic_cast<ProgressWindow *>(p->View()) : nullptr;
  }

  // The loop of an import: one step per item, ends itself when Break was confirmed.
  static int RunImport(int items, const std::function<void(int)> &onItem = {}) {
    // The run lasts as long as this object, so both returns below end it without a ProgressEnd
    // call.
    ProgressRun run(1, items, QStringLiteral("Import"), false, QStringLiteral("Import banków"));
    for (int i = 0; i < items; ++i) {
      // The callback runs before the step, so input it queues for item i can be handled by the
      // step of that same item.
      if (onItem)
        onItem(i);
      ProgressStep();
      if (ProgressBreakRequested()) {
        InfoMsg(QStringLiteral("Import przerwany przez użytkownika"));
        // The interrupted item is counted: a break seen at i = 20 returns 21.
        return i + 1;
      }
    }
    return items;
  }

  QtProgressUi ui_;
  ProgressUi *previous_ = nullptr;
};

TEST_F(ProgressWindowTest, ShowsTheRunAndKeepsOtherWindowsOut) {
  QWidget other;
  other.show();
  ProgressBegin(10, 200, QStringLiteral("Import"), false, QStringLiteral("Import banków"));
  ProgressWindow *w = Window(Progress());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Import"));
  EXPECT_EQ(w->Msg->text(), QStringLiteral("Import banków . . ."));
  EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(QApplication::activeModalWidget(), w);
  EXPECT_FALSE(w->lblCzas->isVisible());
  EXPECT_TRUE(w->BreakBtn->isEnabled());
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  // 100 steps of 200 make 50%. Only step 50 carries a text, and the label still shows it at the
  // end, so an empty text must leave the last one standing.
  for (int i = 0; i < 100; ++i)
    ProgressStep(i == 50 ? QStringLiteral("Bank PKO") : QString());
  EXPECT_EQ(w->ProgressBar->value(), 50);
  EXPECT_EQ(w->lblProc->text(), QStringLiteral("50%"));
  EXPECT_EQ(w->Msg->text(), QStringLiteral("Bank PKO"));
  EXPECT_TRUE(w->lblPozostalo->isVisible());
  EXPECT_TRUE(w->lblCzas->isVisible());

  // A begin inside an open run makes the nested run, reached through Progress2(). The next step
  // then counts for the inner run: 1 of 4 is 25%.
  ProgressBegin(1, 4, QStringLiteral("Banki"), false, QStringLiteral("Oddziały"));
  ProgressWindow *inner = Window(Progress2());
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->isVisible());
  EXPECT_LT(inner->width(), w->width());
  ProgressStep();
  EXPECT_EQ(inner->ProgressBar->value(), 25);
  // Runs end from the inside out: the first call closes the nested window, the second the main
  // one, and only after that must the wait cursor and the modal window be gone.
  ProgressEnd();
  EXPECT_EQ(Progress2(), nullptr);
  ProgressEnd();
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressWindowTest, BreakAskedRefusedThenConfirmed) {
  // The scripted answers are used in the order given, so the refusal has to be queued before the
  // confirmation.
  ScriptedUser user;
  // Escape is refused: the run goes on with the flag clear.
  user.Answer(IdNo, QStringLiteral("Przerwać operację?"));
  // The Break button is confirmed: the loop ends itself with its message.
  user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
  const int done = RunImport(300, [](int i) {
    ProgressWindow *w = dynamic_cast<ProgressWindow *>(Progress()->View());
    // The zero timer leaves the key to the event loop, so it arrives while the run is stepping, as
    // a real key press would. With w as context the call is dropped if the window goes first.
    if (i == 10)
      QTimer::singleShot(0, w, [w] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &escape);
      });
    if (i == 20) {
      EXPECT_TRUE(w->isVisible());
      // Ten items later the refused question must have left no trace, or the loop would have ended
      // before the click.
      EXPECT_FALSE(Progress()->BreakRequested);
      QTimer::singleShot(0, w->BreakBtn, &QPushButton::click);
    }
  });
  EXPECT_EQ(done, 21);
  // Both questions and the closing message of the loop pass through the scripted user, in this
  // order.
  EXPECT_EQ(user.texts(),
            (QStringList{QStringLiteral("Przerwać operację?"), QStringLiteral("Przerwać operację?"),
                         QStringLiteral("Import przerwany przez użytkownika")}));
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_EQ(Vars().ProgressDepth, 0);
}

TEST_F(ProgressWindowTest, InnerBreakStopsTheOuterLoop) {
  ScriptedUser user;
  user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
  int outer = 0;
  {
    ProgressRun run(1, 5, QStringLiteral("Konwersja"), false, QStringLiteral("Tabele"));
    // The request must outlive the inner run that received it. The click comes in the pass with
    // outer = 1, the increment makes it 2, and the condition then ends the loop.
    for (; outer < 5 && !ProgressBreakRequested(); ++outer) {
      ProgressStep();
      ProgressRun inner(1, 10, QStringLiteral("Tabela"), false, QStringLiteral("Rekordy"));
      for (int i = 0; i < 10 && !ProgressBreakRequested(); ++i) {
        // The second table's fourth record queues the click, so the first table has already run to
        // its end undisturbed.
        if (outer == 1 && i == 3) {
          ProgressWindow *w = dynamic_cast<ProgressWindow *>(Progress2()->View());
          QTimer::singleShot(0, w->BreakBtn, &QPushButton::click);
        }
        ProgressStep();
      }
    }
  }
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(ProgressWindowTest, NoBreakRunIgnoresEnterEscapeAndBreak) {
  ScriptedUser user; // a question would fail the test
  ProgressRun run(1, 10, QStringLiteral("Konwersja danych do aktualnej wersji"), true,
                  QStringLiteral("Konwersja"));
  ProgressWindow *w = Window(Progress());
  ASSERT_NE(w, nullptr);
  // The true passed to the run above is what rules out a break; the other tests pass false and can
  // break.
  EXPECT_FALSE(w->BreakBtn->isEnabled());
  for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }
  // Closing the window is a third way out beside the two keys. The step after it gives the run a
  // chance to react before the checks.
  w->close();
  ProgressStep();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(ProgressBreakRequested());
  EXPECT_TRUE(user.shown().empty());
}

} // namespace
} // namespace dz
