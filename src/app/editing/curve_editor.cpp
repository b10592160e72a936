/*
 * Paints and edits a TIEColorCurve. Area() is a square centred across the widget with a 4-pixel
 * top margin. ToWidget and ToModel map the model's 0..255 range onto it, with y counted upward.
 * paintEvent draws the shown channel's histogram, a quarter grid, the channel's 256-entry table as
 * the curve, and the control points as 7-pixel squares. A press picks, adds or deletes a point; a
 * move drags the picked point through MoveCurvePoint, whose OnChange repaints; a release emits
 * editFinished. Exceptions the model throws on press or delete turn into a beep.
 */
#include "app/editing/curve_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>

namespace vantrel::app {
namespace {
// PointAt tests a square box of this half-size in both axes, not a circle.
constexpr double kPick = 6.0;  // pixels around a point that pick it

// The shown channel's counts (grey behind the all-channels curve) as a filled shape.
void PaintBackdrop(QPainter& painter, const QRectF& area, const std::array<uint64_t, 256>& counts, QColor colour) {
  // Starting at 1 keeps the division below defined when every count is zero.
  uint64_t top = 1;
  for (uint64_t c : counts) top = std::max(top, c);
  QPainterPath path;
  path.moveTo(area.left(), area.bottom());
  for (int i = 0; i < 256; ++i) {
    // Square root: the tall peaks of a photo would flatten everything else.
    const double v = std::sqrt(static_cast<double>(counts[static_cast<size_t>(i)]) / static_cast<double>(top));
    path.lineTo(area.left() + area.width() * i / 255.0, area.bottom() - v * area.height());
  }
  path.lineTo(area.right(), area.bottom());
  path.closeSubpath();
  // Low alpha so the backdrop reads as a faint shape under the grid and curve.
  colour.setAlpha(60);
  painter.fillPath(path, colour);
}
}  // namespace

CurveEditor::CurveEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("IEColorCurve1"));
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(160, 160);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Every model change, including each drag step, repaints and emits curveChanged; editFinished is
  // emitted separately by the mouse and key handlers.
  curve_.OnChange = [this] {
    update();
    emit curveChanged();
  };
}

void CurveEditor::SetHistogram(const HistogramCounts& h) {
  histogram_ = h;
  update();
}

QRectF CurveEditor::Area() const {
  // Example: a 200 x 160 widget gives side 152, left (200 - 152) / 2 = 24 and top 4.
  const double side = std::min(width(), height()) - 8.0;
  return QRectF((width() - side) / 2.0, 4.0, side, side);
}

QPointF CurveEditor::ToWidget(CurvePoint p) const {
  const QRectF a = Area();
  return {a.left() + a.width() * p.x / 255.0, a.bottom() - a.height() * p.y / 255.0};
}

CurvePoint CurveEditor::ToModel(QPointF at) const {
  const QRectF a = Area();
  // Rounded, then clamped, so a press or drag outside the square lands on its nearest edge value.
  const int x = static_cast<int>(std::lround((at.x() - a.left()) / a.width() * 255.0));
  const int y = static_cast<int>(std::lround((a.bottom() - at.y()) / a.height() * 255.0));
  return {std::clamp(x, 0, 255), std::clamp(y, 0, 255)};
}

int CurveEditor::PointAt(QPointF at) const {
  // The first point in the model's order that is within reach wins when boxes overlap.
  for (int i = 0; i < curve_.GetCurvePointCount(); ++i) {
    const QPointF p = ToWidget(curve_.GetCurvePoint(i));
    if (std::abs(p.x() - at.x()) <= kPick && std::abs(p.y() - at.y()) <= kPick) return i;
  }
  return -1;
}

void CurveEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF a = Area();
  p.fillRect(a, QColor(0x1C, 0x1C, 0x1C));
  const TIECurveChannel channel = curve_.Channel();
  // A zero pixel count means no histogram has been set, and the backdrop is skipped.
  if (histogram_.pixels > 0) {
    const auto& counts = channel == ieccRed ? histogram_.red : channel == ieccGreen ? histogram_.green
                       : channel == ieccBlue ? histogram_.blue : histogram_.grey;
    PaintBackdrop(p, a, counts, channel == ieccRed ? QColor(235, 60, 60) : channel == ieccGreen ? QColor(60, 200, 60)
                              : channel == ieccBlue ? QColor(70, 110, 255) : QColor(200, 200, 200));
  }
  p.setPen(QColor(0x48, 0x48, 0x48));
  // i = 1..3 gives the lines at a quarter, half and three quarters of each side.
  for (int i = 1; i < 4; ++i) {
    p.drawLine(QPointF(a.left() + a.width() * i / 4, a.top()), QPointF(a.left() + a.width() * i / 4, a.bottom()));
    p.drawLine(QPointF(a.left(), a.top() + a.height() * i / 4), QPointF(a.right(), a.top() + a.height() * i / 4));
  }
  p.drawRect(a);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor line = channel == ieccRed ? QColor(235, 80, 80) : channel == ieccGreen ? QColor(80, 210, 80)
                    : channel == ieccBlue ? QColor(90, 130, 255) : QColor(0xF0, 0xF0, 0xF0);
  // The line follows the channel's computed table rather than joining the control points, so it
  // shows the curve the table applies.
  const ByteTable& table = curve_.Table(channel);
  QPainterPath path;
  for (int i = 0; i < 256; ++i) {
    const QPointF q = ToWidget({i, table[static_cast<size_t>(i)]});
    if (i == 0) path.moveTo(q); else path.lineTo(q);
  }
  p.setPen(QPen(line, 1.5));
  p.drawPath(path);
  for (int i = 0; i < curve_.GetCurvePointCount(); ++i) {
    const QPointF q = ToWidget(curve_.GetCurvePoint(i));
    p.setBrush(i == selected_ ? line : QColor(0x1C, 0x1C, 0x1C));
    p.drawRect(QRectF(q.x() - 3.5, q.y() - 3.5, 7, 7));
  }
}

void CurveEditor::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const int hit = PointAt(at);
  try {
    // A right click on empty space does nothing; a deletion clears the pick because the indices of
    // the remaining points may shift.
    if (event->button() == Qt::RightButton) {
      if (hit >= 0) {
        curve_.DeleteCurvePoint(hit);
        selected_ = -1;
        emit editFinished();
      }
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (hit >= 0) {
      selected_ = hit;
    } else {
      const CurvePoint m = ToModel(at);
      // The new point's index becomes the pick, so the same press can drag it at once.
      selected_ = curve_.AddCurvePoint(m.x, m.y);
    }
    // Reached only when picking or adding succeeded; after a beep dragging stays false and moves
    // are ignored.
    dragging_ = true;
    update();
  } catch (const std::exception&) {
    QApplication::beep();  // a refused edit: nothing changed
  }
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
  // Moves count only between a successful press and its release.
  if (!dragging_ || selected_ < 0) return;
  const CurvePoint m = ToModel(event->position());
  curve_.MoveCurvePoint(selected_, m.x, m.y);
}

void CurveEditor::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_) return;
  dragging_ = false;
  // Emitted once per press that picked or added a point, even when the mouse never moved.
  emit editFinished();
}

void CurveEditor::keyPressEvent(QKeyEvent* event) {
  // Only Delete or Backspace with a point picked is handled here; every other key goes to QWidget.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected_ >= 0) {
    try {
      curve_.DeleteCurvePoint(selected_);
      selected_ = -1;
      emit editFinished();
    } catch (const std::exception&) {
      QApplication::beep();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vantrel::app
