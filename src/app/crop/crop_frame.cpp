/*
 * Implements the crop frame's geometry and drawing in image pixels. frame_ holds the frame as a
 * floating-point rectangle clipped to bounds_, so SetBounds has to come before SetRect or Press.
 * Press uses the hit test to choose a new frame, a move or a resize, and it stores the anchor, the
 * grab point and the starting frame. Each MoveTo then computes frame_ again from those values and
 * the pointer, never from the previous move. New frames and corner resizes go through Anchored and
 * edge resizes through EdgeResized; both keep a positive aspect_. Rect rounds the frame to whole
 * pixels, and Paint maps that result through the zoom onto the view.
 */
#include "app/crop/crop_frame.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vantrel::app {
namespace {

// Smallest width or height, in image pixels, that an edge drag can shrink the frame to.
constexpr double kMinSide = 2.0;
// Side of a drawn handle square, in screen pixels.
constexpr int kHandlePx = 8;

}  // namespace

QRect CropFrame::Rect() const {
  if (frame_.isEmpty()) return {};
  const int x = static_cast<int>(std::lround(frame_.left())), y = static_cast<int>(std::lround(frame_.top()));
  const int r = static_cast<int>(std::lround(frame_.right())), b = static_cast<int>(std::lround(frame_.bottom()));
  // Edges are rounded separately, so left 10.4 and right 20.6 give x 10 and width 11; each side is
  // at least 1, and the result is clipped to the picture.
  return QRect(x, y, std::max(1, r - x), std::max(1, b - y)).intersected(bounds_.toRect());
}

void CropFrame::SetRect(const QRect& rect) {
  // An empty rectangle clears the frame; any drag in progress is cancelled, so a following MoveTo
  // does nothing.
  frame_ = rect.isEmpty() ? QRectF() : QRectF(rect).intersected(bounds_);
  drag_ = Drag::None;
}

CropFrame::Handle CropFrame::HitTest(QPointF p, double tol) const {
  if (frame_.isEmpty()) return Handle::None;
  // Near means within tol of an edge's line; inX and inY require the point to lie between the
  // other axis's ends, widened by tol, so an edge is grabbed only along the frame.
  const bool nearL = std::abs(p.x() - frame_.left()) <= tol, nearR = std::abs(p.x() - frame_.right()) <= tol;
  const bool nearT = std::abs(p.y() - frame_.top()) <= tol, nearB = std::abs(p.y() - frame_.bottom()) <= tol;
  const bool inX = p.x() >= frame_.left() - tol && p.x() <= frame_.right() + tol;
  const bool inY = p.y() >= frame_.top() - tol && p.y() <= frame_.bottom() + tol;
  // Corners are tested before edges and edges before the inside, so a point near two edges grabs
  // their corner.
  if (nearL && nearT) return Handle::TopLeft;
  if (nearR && nearT) return Handle::TopRight;
  if (nearL && nearB) return Handle::BottomLeft;
  if (nearR && nearB) return Handle::BottomRight;
  if (nearL && inY) return Handle::Left;
  if (nearR && inY) return Handle::Right;
  if (nearT && inX) return Handle::Top;
  if (nearB && inX) return Handle::Bottom;
  if (frame_.contains(p)) return Handle::Inside;
  return Handle::None;
}

Qt::CursorShape CropFrame::CursorFor(Handle h) {
  switch (h) {
    case Handle::Inside: return Qt::SizeAllCursor;
    case Handle::Left: case Handle::Right: return Qt::SizeHorCursor;
    case Handle::Top: case Handle::Bottom: return Qt::SizeVerCursor;
    case Handle::TopLeft: case Handle::BottomRight: return Qt::SizeFDiagCursor;
    case Handle::TopRight: case Handle::BottomLeft: return Qt::SizeBDiagCursor;
    case Handle::None: break;
  }
  // Handle::None means outside the frame: the cursor is a crosshair for drawing a new frame.
  return Qt::CrossCursor;
}

void CropFrame::Press(QPointF p, double tol) {
  // The press point is clamped into the picture, so anchors and grab points never lie outside it.
  p = QPointF(std::clamp(p.x(), bounds_.left(), bounds_.right()), std::clamp(p.y(), bounds_.top(), bounds_.bottom()));
  handle_ = HitTest(p, tol);
  // startFrame_ is saved before frame_ may be cleared; moves and edge resizes work from it.
  startFrame_ = frame_;
  // If the frame covers the whole picture, MoveTo would clamp any shift to zero, so a press inside
  // starts a new frame instead.
  const bool whole = frame_.isValid() && frame_.contains(bounds_);
  switch (handle_) {
    case Handle::None:
      drag_ = Drag::New;
      anchor_ = p;
      frame_ = QRectF();
      break;
    case Handle::Inside:
      if (whole) {
        drag_ = Drag::New;
        anchor_ = p;
        frame_ = QRectF();
      } else {
        drag_ = Drag::Move;
        grab_ = p;
      }
      break;
    // A corner drag fixes the opposite corner and then runs like a new frame drawn from it.
    case Handle::TopLeft: drag_ = Drag::Resize; anchor_ = frame_.bottomRight(); break;
    case Handle::TopRight: drag_ = Drag::Resize; anchor_ = frame_.bottomLeft(); break;
    case Handle::BottomLeft: drag_ = Drag::Resize; anchor_ = frame_.topRight(); break;
    case Handle::BottomRight: drag_ = Drag::Resize; anchor_ = frame_.topLeft(); break;
    // Edge drags need no anchor; EdgeResized works from startFrame_ and handle_.
    default: drag_ = Drag::Resize; break;  // an edge
  }
}

// The frame from a fixed corner to the pointer, keeping the aspect and the picture's bounds.
QRectF CropFrame::Anchored(QPointF a, QPointF p) const {
  // Signed extents from the anchor to the pointer; they are negative when the drag goes left or
  // up.
  double w = p.x() - a.x(), h = p.y() - a.y();
  // A zero extent on the following axis takes the positive direction, so a purely horizontal drag
  // grows the frame downward.
  if (aspect_ > 0) {
    // The longer drag direction decides, the other follows.
    if (std::abs(w) / aspect_ > std::abs(h))
      h = std::copysign(std::abs(w) / aspect_, h == 0 ? 1.0 : h);
    else
      w = std::copysign(std::abs(h) * aspect_, w == 0 ? 1.0 : w);
  }
  // Room from the anchor to the picture's edge in the drag direction, on each axis.
  const double availW = w >= 0 ? bounds_.right() - a.x() : a.x() - bounds_.left();
  const double availH = h >= 0 ? bounds_.bottom() - a.y() : a.y() - bounds_.top();
  if (aspect_ > 0) {
    // With an aspect, both sides shrink by the same factor: aspect 2, anchor (0,0), w 300 and h
    // 150 in a picture 200 wide give f = 200/300, so the frame is 200 x 100.
    double f = 1.0;
    if (std::abs(w) > availW) f = std::min(f, availW / std::abs(w));
    if (std::abs(h) > availH) f = std::min(f, availH / std::abs(h));
    w *= f;
    h *= f;
  } else {
    // With a free aspect, each side is clipped on its own.
    w = std::copysign(std::min(std::abs(w), availW), w);
    h = std::copysign(std::min(std::abs(h), availH), h);
  }
  // normalized() turns negative extents into a rectangle with the anchor on its right or bottom.
  return QRectF(a, QSizeF(w, h)).normalized();
}

// An edge dragged: the opposite edge stays; with an aspect the other side follows about the
// frame's centre line.
QRectF CropFrame::EdgeResized(QPointF p) const {
  QRectF r = startFrame_;
  const bool horizontal = handle_ == Handle::Left || handle_ == Handle::Right;
  if (horizontal) {
    const double fixed = handle_ == Handle::Left ? r.right() : r.left();
    // The pointer is clamped to the picture; the width is signed and negative when the moving edge
    // lies left of the fixed one.
    double w = std::clamp(p.x(), bounds_.left(), bounds_.right()) - fixed;
    // Below kMinSide, the width snaps to 2 pixels on the handle's own side (left of the fixed edge
    // for Left), even if the pointer crossed over.
    if (std::abs(w) < kMinSide) w = std::copysign(kMinSide, handle_ == Handle::Left ? -1.0 : 1.0);
    double h = r.height();
    const double cy = r.center().y();
    if (aspect_ > 0) {
      // The height follows the width and is centred on the starting centre line. maxH is twice the
      // distance to the nearer picture edge: with cy 50 in a picture 100 high and aspect 1, w 120
      // gives h 120, which is capped to 100, and w is pulled back to 100.
      h = std::abs(w) / aspect_;
      const double maxH = 2 * std::min(cy - bounds_.top(), bounds_.bottom() - cy);
      if (h > maxH) {
        h = maxH;
        w = std::copysign(h * aspect_, w);
      }
    }
    return QRectF(QPointF(fixed, cy - h / 2), QSizeF(w, h)).normalized();
  }
  // A top or bottom edge takes the same steps with the axes swapped; the width follows about the
  // vertical centre line.
  const double fixed = handle_ == Handle::Top ? r.bottom() : r.top();
  double h = std::clamp(p.y(), bounds_.top(), bounds_.bottom()) - fixed;
  if (std::abs(h) < kMinSide) h = std::copysign(kMinSide, handle_ == Handle::Top ? -1.0 : 1.0);
  double w = r.width();
  const double cx = r.center().x();
  if (aspect_ > 0) {
    w = std::abs(h) * aspect_;
    const double maxW = 2 * std::min(cx - bounds_.left(), bounds_.right() - cx);
    if (w > maxW) {
      w = maxW;
      h = std::copysign(w / aspect_, h);
    }
  }
  return QRectF(QPointF(cx - w / 2, fixed), QSizeF(w, h)).normalized();
}

void CropFrame::MoveTo(QPointF p) {
  switch (drag_) {
    // Moves with no drag in progress, such as hovering, change nothing.
    case Drag::None:
      return;
    case Drag::New:
    case Drag::Resize:
      // Only the four edge handles use EdgeResized; corner resizes and new frames use Anchored
      // from anchor_.
      if (drag_ == Drag::Resize && handle_ != Handle::TopLeft && handle_ != Handle::TopRight &&
          handle_ != Handle::BottomLeft && handle_ != Handle::BottomRight) {
        frame_ = EdgeResized(p);
      } else {
        frame_ = Anchored(anchor_, p);
      }
      break;
    case Drag::Move: {
      // The offset from the grab point is clamped so the starting frame stays inside: with the
      // frame's left at 10 and the pointer moved 30 to the left, dx = max(-30, -10) = -10.
      const double dx = std::clamp(p.x() - grab_.x(), bounds_.left() - startFrame_.left(),
                                   bounds_.right() - startFrame_.right());
      const double dy = std::clamp(p.y() - grab_.y(), bounds_.top() - startFrame_.top(),
                                   bounds_.bottom() - startFrame_.bottom());
      // Translating startFrame_, not frame_, keeps every move absolute, so clamping on one step
      // does not add drift to later ones.
      frame_ = startFrame_.translated(dx, dy);
      break;
    }
  }
}

void CropFrame::Paint(QPainter& painter, const QRectF& image, double zoom) const {
  if (frame_.isEmpty()) return;
  // Drawing comes from the rounded Rect, so the screen shows the pixels a crop would take: x 10 at
  // zoom 0.5 with the image's left at 100 draws at 105.
  const QRect whole = Rect();
  const QRectF f(image.x() + whole.x() * zoom, image.y() + whole.y() * zoom, whole.width() * zoom,
                 whole.height() * zoom);
  painter.save();
  // Dim the picture outside the frame: above, below, left and right of it.
  const QColor dim(0, 0, 0, 150);
  // Full-width bands above and below the frame, then frame-height bands left and right of it, so
  // no area is dimmed twice.
  painter.fillRect(QRectF(image.left(), image.top(), image.width(), f.top() - image.top()), dim);
  painter.fillRect(QRectF(image.left(), f.bottom(), image.width(), image.bottom() - f.bottom()), dim);
  painter.fillRect(QRectF(image.left(), f.top(), f.left() - image.left(), f.height()), dim);
  painter.fillRect(QRectF(f.right(), f.top(), image.right() - f.right(), f.height()), dim);
  // Two lines on each axis, at 1/3 and 2/3 of the frame.
  if (Dragging()) {
    painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
    for (int i = 1; i <= 2; ++i) {
      const double x = f.left() + f.width() * i / 3.0, y = f.top() + f.height() * i / 3.0;
      painter.drawLine(QPointF(x, f.top()), QPointF(x, f.bottom()));
      painter.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
    }
  }
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(Qt::NoBrush);
  // Shrunk by one pixel so the 1-pixel border stays within f's right and bottom edges.
  painter.drawRect(f.adjusted(0, 0, -1, -1));
  // Handles: the corners and the middles of the sides.
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.setBrush(Qt::white);
  const double xs[3] = {f.left(), f.center().x(), f.right()};
  const double ys[3] = {f.top(), f.center().y(), f.bottom()};
  // The i == 1, j == 1 combination, the frame's centre, is skipped, which leaves eight squares.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1)
        painter.drawRect(QRectF(xs[i] - kHandlePx / 2.0, ys[j] - kHandlePx / 2.0, kHandlePx, kHandlePx));
  // restore() gives the caller back its pen and brush.
  painter.restore();
}

}  // namespace vantrel::app
