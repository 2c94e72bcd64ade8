// Window places: the frame's corner and the client's, one computation for every window.
#include "foundation/window_place.h"

#include <algorithm>

namespace dz {

QPoint FramePlaceWithin(QPoint frameTopLeft, QSize frameSize, const QRect &area) {
  // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 1919, a frame 800 wide
  // asked to stand at 1500 goes to 1920 - 800 = 1120. The max comes last, so a frame wider than
  // the area starts at its left edge.
  frameTopLeft.setX(std::max(area.left(), std::min(frameTopLeft.x(), area.right() + 1 - frameSize.width())));
  frameTopLeft.setY(std::max(area.top(), std::min(frameTopLeft.y(), area.bottom() + 1 - frameSize.height())));
  return frameTopLeft;
}

QSize ClientSizeWithin(QSize clientSize, const QMargins &frame, const QRect &area, QSize minimum) {
  const int width = area.width() - frame.left() - frame.right();
  const int height = area.height() - frame.top() - frame.bottom();
  // The minimum is applied last and wins over the area: 600 wanted, 300 available and a minimum of
  // 400 give 400, so the frame can still overhang.
  return {std::max(std::min(clientSize.width(), width), minimum.width()),
          std::max(std::min(clientSize.height(), height), minimum.height())};
}

QPoint MoveTargetForFrame(QPoint frameTopLeft, QSize clientSize, const FrameKnowledge &window,
                          const QRect &area) {
  const QPoint frame = FramePlaceWithin(frameTopLeft, clientSize.grownBy(window.margins), area);
  if (!window.made || window.frameKnown)
    return frame;
  return frame + QPoint(window.margins.left(), window.margins.top());
}

std::optional<QPoint> ClientPlaceAfterFraming(QPoint frameTopLeft, const QRect &frame,
                                              const QMargins &margins, const QRect &area) {
  const QPoint wanted = FramePlaceWithin(frameTopLeft, frame.size(), area);
  if (frame.topLeft() == wanted)
    return std::nullopt;
  return wanted + QPoint(margins.left(), margins.top());
}

} // namespace dz
