// Window places of real widgets offscreen, where a shown window gets a frame around it: a window
// placed again before the window manager has framed it (a page change as it opens) keeps the place
// first asked for, and one moved after it was framed keeps its frame's corner through new sizes.
// Offscreen a window's frame is known as soon as it is made; under X11 with a window manager the
// first shows the frame coming late.
#include "foundation/ui/control_helpers.h"

#include "support/patience.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace dz {
namespace {

// A shown window, so that a frame has been seen before the window under test is framed.
struct FramedNeighbour {
  QWidget w;
  FramedNeighbour() {
    w.resize(200, 100);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, test::kPatienceMs));
  }
};

TEST(WindowPlaceUi, AWindowPlacedAgainBeforeItIsFramedKeepsThePlaceAskedFor) {
  FramedNeighbour neighbour;
  const QMargins frame = ExpectedFrameMargins(&neighbour.w);
  if (frame.isNull())
    GTEST_SKIP() << "the platform draws no frame";
  QWidget w;
  w.resize(400, 300);
  w.winId(); // made, not yet shown: its frame is not known
  const QPoint asked(120, 140);
  PlaceWindow(&w, asked);
  // What a page change does while the window opens: size and place it where it stands.
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(WindowPlace(&w), asked) << "placement " << again;
    w.resize(420 + again, 300);
    PlaceWindow(&w, WindowPlace(&w));
  }
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, test::kPatienceMs));
  QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), asked, test::kPatienceMs);
  EXPECT_EQ(WindowPlace(&w), asked);
}

TEST(WindowPlaceUi, AFramedWindowMovedThenResizedKeepsItsFrameCorner) {
  QWidget w;
  w.resize(400, 300);
  PlaceWindow(&w, QPoint(50, 60));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, test::kPatienceMs));
  QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), QPoint(50, 60), test::kPatienceMs);
  // The user moves it; each page change then sizes it and places it where it stands.
  const QMargins m = ExpectedFrameMargins(&w);
  w.windowHandle()->setPosition(QPoint(100, 70) + QPoint(m.left(), m.top()));
  QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), QPoint(100, 70), test::kPatienceMs);
  for (const QSize size : {QSize(500, 400), QSize(300, 200), QSize(500, 400)}) {
    w.resize(size);
    PlaceWindow(&w, WindowPlace(&w));
    QApplication::processEvents();
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(100, 70)) << size.width() << "x" << size.height();
  }
}

} // namespace
} // namespace dz
