#pragma once
// The crop frame over the image view, as photo editors draw it: the picture outside the frame
// dimmed, a border with eight handles, and the rule-of-thirds grid while the frame is dragged.
// The frame can be drawn anew, moved by its inside and resized by its handles before ENTER; an
// aspect ratio (width / height, 0 for free) holds through every drag, and the frame never leaves
// the picture. Coordinates are image pixels; the view converts with its zoom.
#include <QCursor>
#include <QPointF>
#include <QRect>
#include <QRectF>

class QPainter;

namespace vantrel::app {

class CropFrame {
 public:
  enum class Handle { None, Inside, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

  // The picture the frame lives on (0, 0, width, height).
  void SetBounds(int width, int height) { bounds_ = QRectF(0, 0, width, height); }
  void SetAspect(double ratio) { aspect_ = ratio; }
  double Aspect() const { return aspect_; }

  // The frame as whole pixels (empty when none).
  QRect Rect() const;
  void SetRect(const QRect& rect);
  void Clear() { frame_ = QRectF(); }
  bool Dragging() const { return drag_ != Drag::None; }

  // What a press at `p` would grab; `tolerance` is the handle size in image pixels.
  Handle HitTest(QPointF p, double tolerance) const;
  static Qt::CursorShape CursorFor(Handle h);

  // Mouse: a press grabs a handle or the inside, or starts a new frame; moves follow; a release
  // ends the drag. A whole-picture frame is drawn anew from a press inside it (moving it could do
  // nothing).
  void Press(QPointF p, double tolerance);
  void MoveTo(QPointF p);
  void Release() { drag_ = Drag::None; }

  // Draws dimming, border, handles and (while dragging) the thirds grid. `image` is the picture's
  // rectangle in the painter's coordinates, `zoom` screen pixels per image pixel.
  void Paint(QPainter& painter, const QRectF& image, double zoom) const;

 private:
  enum class Drag { None, New, Move, Resize };
  QRectF Anchored(QPointF anchor, QPointF p) const;
  QRectF EdgeResized(QPointF p) const;

  QRectF bounds_;
  QRectF frame_;
  double aspect_ = 0;
  Drag drag_ = Drag::None;
  Handle handle_ = Handle::None;
  QPointF anchor_;      // the fixed corner of a new frame or a corner resize
  QPointF grab_;        // where a move started
  QRectF startFrame_;   // the frame when the drag started
};

}  // namespace vantrel::app
