// Window places against a window system that, like X11 under a window manager, takes a made but
// not yet shown window's position as its client area's and adds a title bar above it: a window
// stored and restored again and again keeps its frame's place, never creeping up by the title's
// height, and always comes back whole within the screen's free area.
#include "foundation/window_place.h"

#include <gtest/gtest.h>

namespace {

using namespace dz;

const QRect kScreen(0, 0, 1280, 1024);
const QMargins kTitleFrame(1, 20, 1, 1);

// Where the window system puts a window's frame when it is moved to the target.
QPoint FrameAfterMove(QPoint target, const FrameKnowledge &k) {
  if (!k.made || k.frameKnown)
    return target;
  return target - QPoint(kTitleFrame.left(), kTitleFrame.top());
}

TEST(WindowPlace, AStoredPlaceComesBackUnchangedOverFiveRestarts) {
  struct Case {
    const char *name;
    FrameKnowledge window;
  } cases[] = {
      {"not made yet", {false, false, kTitleFrame}},
      {"made, frame seen on another window", {true, false, kTitleFrame}},
      {"shown, frame known", {true, true, kTitleFrame}},
  };
  const QSize client(600, 400);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QPoint stored(100, 150);
    for (int start = 0; start < 5; ++start) {
      const QPoint frame = FrameAfterMove(MoveTargetForFrame(stored, client, c.window, kScreen), c.window);
      EXPECT_EQ(frame, QPoint(100, 150)) << "start " << start;
      stored = frame; // what the close writes
    }
  }
}

// A window system that, unlike the model above, takes a made window's position as its frame's (a
// window manager honouring the north-west gravity): the frame stands a title bar lower than asked,
// and the correction once it is framed brings it back, so no restart moves it.
TEST(WindowPlace, AWindowFramedElsewhereIsBroughtBackToItsPlace) {
  const QSize client(688, 344);
  const FrameKnowledge made{true, false, kTitleFrame};
  QPoint stored(1, 118);
  for (int start = 0; start < 5; ++start) {
    const QPoint target = MoveTargetForFrame(stored, client, made, kScreen);
    QRect frame(target, client.grownBy(kTitleFrame)); // taken as the frame's corner
    if (const std::optional<QPoint> corrected = ClientPlaceAfterFraming(stored, frame, kTitleFrame, kScreen))
      frame.moveTopLeft(*corrected - QPoint(kTitleFrame.left(), kTitleFrame.top()));
    EXPECT_EQ(frame.topLeft(), QPoint(1, 118)) << "start " << start;
    stored = frame.topLeft();
  }
  // A frame where it was asked to be is left alone.
  EXPECT_EQ(
      ClientPlaceAfterFraming({1, 118}, QRect({1, 118}, client.grownBy(kTitleFrame)), kTitleFrame, kScreen),
      std::nullopt);
}

TEST(WindowPlace, AWindowComesBackWholeOnTheScreen) {
  const QSize client(600, 400);
  const QSize frame = client.grownBy(kTitleFrame);
  struct Case {
    QPoint stored, expected;
  } cases[] = {
      {{0, 0}, {0, 0}},                                             // the frame's title on the screen
      {{-40, -20}, {0, 0}},                                         // above and left of the screen
      {{1000, 900}, {1280 - frame.width(), 1024 - frame.height()}}, // partly beyond the bottom right
      {{5000, 5000}, {1280 - frame.width(), 1024 - frame.height()}},
  };
  const FrameKnowledge made{true, false, kTitleFrame};
  for (const Case &c : cases) {
    const QPoint placed = FrameAfterMove(MoveTargetForFrame(c.stored, client, made, kScreen), made);
    EXPECT_EQ(placed, c.expected) << c.stored.x() << "," << c.stored.y();
    EXPECT_TRUE(kScreen.contains(QRect(placed, frame)));
  }
  // A window larger than the screen keeps its title bar and left edge on it.
  EXPECT_EQ(FramePlaceWithin({300, 200}, {2000, 1500}, kScreen), QPoint(0, 0));
}

// A window as large as the screen, or stored on a larger one, is made smaller so that its frame
// fits the free area; one that fits keeps its size, and none goes below its minimum.
TEST(WindowPlace, AWindowTooLargeForTheScreenWithItsFrameIsMadeToFit) {
  struct Case {
    QRect area;
    QSize client, minimum, expected;
  } cases[] = {
      {QRect(0, 0, 1024, 768), QSize(760, 768), {}, QSize(760, 747)},
      {QRect(0, 0, 1024, 768), QSize(1280, 1000), {}, QSize(1022, 747)},
      {QRect(0, 0, 1024, 768), QSize(760, 520), {}, QSize(760, 520)},
      {QRect(0, 0, 1280, 1024), QSize(760, 1024), {}, QSize(760, 1003)},
      {QRect(0, 0, 1280, 1024), QSize(1000, 1003), {}, QSize(1000, 1003)},
      {QRect(0, 0, 1024, 768), QSize(600, 900), QSize(0, 800), QSize(600, 800)},
  };
  for (const Case &c : cases) {
    const QSize fitted = ClientSizeWithin(c.client, kTitleFrame, c.area, c.minimum);
    EXPECT_EQ(fitted, c.expected) << c.client.width() << "x" << c.client.height() << " on " << c.area.width()
                                  << "x" << c.area.height();
    if (!c.minimum.isValid())
      EXPECT_TRUE(c.area.contains(QRect(c.area.topLeft(), fitted.grownBy(kTitleFrame))));
  }
}

} // namespace
