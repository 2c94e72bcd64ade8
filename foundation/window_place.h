// Where a window stands. A window's place, stored or asked for, is always its frame's top-left
// corner (what "Left" and "Top" of a layout mean). The window system takes either the frame's or
// the client area's corner, depending on whether it knows the frame yet: a window not made yet
// takes the frame's; a made one takes the client's, which is the frame's moved by the frame's
// margins. Those margins are known only once a window is on screen, so a window made and not yet
// shown uses the margins seen on another window. Here is that arithmetic, in one place.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace dz {

// The frame's corner moved so that a frame of the size lies whole within the area (the area's
// top-left wins when the frame is larger than the area).
QPoint FramePlaceWithin(QPoint frameTopLeft, QSize frameSize, const QRect &area);

// The client size whose frame fits the area: a window stored or laid out for a larger screen, or as
// tall as the screen without its title bar, is made smaller (not below its minimum).
QSize ClientSizeWithin(QSize clientSize, const QMargins &frame, const QRect &area, QSize minimum = {});

// How a window stands towards the window system when it is placed.
struct FrameKnowledge {
  bool made = false;       // the native window exists
  bool frameKnown = false; // the window system has told its frame (the window was shown)
  QMargins margins;        // its frame; when not known, the frame seen on another window
};

// What a window is moved to so that its frame's corner stands at the place, whole within the
// area: the frame's corner itself when the window is not made yet or its frame is known (the
// window system then takes it as the frame's), else the client area's corner under the expected
// frame.
QPoint MoveTargetForFrame(QPoint frameTopLeft, QSize clientSize, const FrameKnowledge &window,
                          const QRect &area);

// Once the window manager has framed a window: the client area's corner that brings the frame to
// the place asked for (whole within the area), or none when the frame already stands there. The
// window system may have taken the position it was given as the frame's or as the client's: only
// what it did is measured.
std::optional<QPoint> ClientPlaceAfterFraming(QPoint frameTopLeft, const QRect &frame,
                                              const QMargins &margins, const QRect &area);

} // namespace dz
