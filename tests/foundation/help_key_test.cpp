// The dialogs' help key: only F1 without modifiers asks for the topic and is used up; a help that
// fails is reported in the error box and never reaches the dialog's event loop.
#include "foundation/help.h"
#include "foundation/ui/help_key.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QDialog>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// The keypad flag does not count as a modifier, so F1 with it still asks for help, while Shift or
// Ctrl leaves the key to others.
TEST(HelpKey, OnlyPlainF1AsksForTheTopic) {
  struct Case {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    bool help;
  } cases[] = {{"F1", Qt::Key_F1, Qt::NoModifier, true},
               {"F1 on the keypad's side", Qt::Key_F1, Qt::KeypadModifier, true},
               {"Shift+F1", Qt::Key_F1, Qt::ShiftModifier, false},
               {"Ctrl+F1", Qt::Key_F1, Qt::ControlModifier, false},
               {"F2", Qt::Key_F2, Qt::NoModifier, false}};
  QDialog dialog;
  for (const Case &c : cases) {
    int asked = 0;
    QKeyEvent key(QEvent::KeyPress, c.key, c.mods);
    // Qt creates key events already accepted. Without this line the check for acceptance would
    // pass in the F1 rows even if HelpKey did nothing to the event.
    key.ignore();
    EXPECT_EQ(HelpKey(&key, &dialog, [&] { ++asked; }), c.help) << c.name;
    EXPECT_EQ(asked, c.help ? 1 : 0) << c.name;
    EXPECT_EQ(key.isAccepted(), c.help) << c.name;
  }
}

TEST(HelpKey, TheContextReachesTheProgramsHelp) {
  std::vector<std::pair<int, int>> calls;
  const HelpHook old = SetHelpHook([&](int command, int context) {
    calls.emplace_back(command, context);
    return true;
  });
  QDialog dialog;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  EXPECT_TRUE(HelpKey(&key, &dialog, 40500));
  // The hook holds a reference to the local `calls`, so it is taken out before the ASSERT, which
  // can leave the test early.
  SetHelpHook(old);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(int(HelpContext), 40500));
}

TEST(HelpKey, AFailingHelpIsReportedNotThrown) {
  ScriptedUser user;
  QDialog dialog;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  bool handled = false;
  EXPECT_NO_THROW(handled = HelpKey(&key, &dialog, [] { throw Error(QStringLiteral("Brak pliku pomocy")); }));
  // The key counts as used up even though the help failed; otherwise it would be passed on as if
  // nobody had dealt with it.
  EXPECT_TRUE(handled);
  ASSERT_EQ(user.texts().size(), 1u);
  EXPECT_TRUE(user.texts()[0].contains(QStringLiteral("Brak pliku pomocy"))) << user.texts()[0].toStdString();
  // A silent abort stays silent.
  EXPECT_NO_THROW(HelpKey(&key, &dialog, [] { throw Abort(); }));
  EXPECT_EQ(user.texts().size(), 1u);
}

} // namespace
