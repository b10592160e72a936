/*
 * Implements the grip ruler. grips_ holds the grip values; ToX and ToValue map between values and
 * pixels inside kMargin on each side, and paintEvent draws the scale and the grips from them. A
 * left press picks the nearest grip and moves it to the click, mouse moves drag it, and the
 * release emits dragFinished once for that press.
 */
#include "app/editing/ruler_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vantrel::app {
namespace {
constexpr int kMargin = 6;  // half a grip: the end grips stay inside the widget
}

// Every grip starts at `min`, so a later SetGripPosition to `min` reports nothing.
RulerBox::RulerBox(int gripCount, double min, double max, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), grips_(static_cast<size_t>(gripCount), min),
      colors_(static_cast<size_t>(gripCount), QColor(0xE0, 0xE0, 0xE0)) {
  setMinimumHeight(18);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RulerBox::sizeHint() const { return {200, 18}; }

void RulerBox::SetGripColor(int grip, const QColor& color) {
  colors_.at(static_cast<size_t>(grip)) = color;
  update();
}

void RulerBox::SetGripPosition(int grip, double position) {
  position = std::clamp(position, min_, max_);
  double& g = grips_.at(static_cast<size_t>(grip));
  if (g == position) return;
  g = position;
  update();
  emit gripMoved(grip);
}

// Worked example: a width of 212 and a range of 0..255 give a span of 200 pixels, so the value
// 127.5 maps to x 106. The span is at least 1 on very narrow widgets.
double RulerBox::ToX(double value) const {
  const double span = std::max(1.0, static_cast<double>(width() - 2 * kMargin));
  return kMargin + (value - min_) / (max_ - min_) * span;
}

// The inverse of ToX, clamped, so a drag past either end pins the grip at min or max.
double RulerBox::ToValue(double x) const {
  const double span = std::max(1.0, static_cast<double>(width() - 2 * kMargin));
  return std::clamp(min_ + (x - kMargin) / span * (max_ - min_), min_, max_);
}

void RulerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawLine(QPointF(kMargin, 3), QPointF(width() - kMargin, 3));
  // Eleven ticks at tenths of the range; the two ends and the middle are drawn longer.
  for (int i = 0; i <= 10; ++i) {
    const double x = ToX(min_ + (max_ - min_) * i / 10.0);
    p.drawLine(QPointF(x, 1), QPointF(x, i % 5 == 0 ? 6 : 4));
  }
  for (size_t i = 0; i < grips_.size(); ++i) {
    const double x = ToX(grips_[i]);
    QPainterPath path;
    path.moveTo(x, 5);
    path.lineTo(x - 5.5, height() - 1);
    path.lineTo(x + 5.5, height() - 1);
    path.closeSubpath();
    p.fillPath(path, colors_[i]);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawPath(path);
  }
}

void RulerBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || grips_.empty()) return;
  const double x = event->position().x();
  // The nearest grip; of grips on one spot the last one (it is drawn on top).
  int best = 0;
  double bestDistance = 1e9;
  for (size_t i = 0; i < grips_.size(); ++i) {
    const double d = std::abs(ToX(grips_[i]) - x);
    if (d <= bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  // The press already moves the grip to the click and emits gripMoved, before any drag.
  dragging_ = best;
  SetGripPosition(best, ToValue(x));
}

void RulerBox::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ >= 0) SetGripPosition(dragging_, ToValue(event->position().x()));
}

void RulerBox::mouseReleaseEvent(QMouseEvent*) {
  if (dragging_ < 0) return;
  dragging_ = -1;
  emit dragFinished();
}

}  // namespace vantrel::app
