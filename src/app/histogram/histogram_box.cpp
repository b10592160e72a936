/*
 * Paints a histogram from stored HistogramCounts. SetCounts, SetKind and SetStyle each store their
 * value and schedule a repaint. paintEvent picks the series for the kind, scales every bin against
 * the tallest bin of all picked series, and draws bars, a line, or a line over a filled area.
 */
#include "app/histogram/histogram_box.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <span>
#include <vector>

namespace vantrel::app {

namespace {

// One curve to draw: its bins and its colour. An invalid colour means each bin is coloured by its
// own index taken as a hue.
struct Series {
  std::span<const uint64_t> bins;
  QColor colour;
};

}  // namespace

HistogramBox::HistogramBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HistogramBox1"));
  // paintEvent fills the whole rect before anything else, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void HistogramBox::SetCounts(const HistogramCounts& counts) {
  counts_ = counts;
  update();
}

void HistogramBox::SetKind(Kind kind) {
  kind_ = kind;
  update();
}

void HistogramBox::SetStyle(Style style) {
  style_ = style;
  update();
}

void HistogramBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // A 2-pixel margin on each side keeps the top of the tallest bin and the line's pen inside the
  // widget.
  const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
  std::vector<Series> series;
  switch (kind_) {
    case Kind::Grey: series.push_back({counts_.grey, palette().color(QPalette::ButtonText)}); break;
    case Kind::All:
      series.push_back({counts_.red, QColor(230, 40, 40)});
      series.push_back({counts_.green, QColor(40, 200, 40)});
      series.push_back({counts_.blue, QColor(50, 90, 240)});
      break;
    case Kind::Red: series.push_back({counts_.red, QColor(230, 40, 40)}); break;
    case Kind::Green: series.push_back({counts_.green, QColor(40, 200, 40)}); break;
    case Kind::Blue: series.push_back({counts_.blue, QColor(50, 90, 240)}); break;
    case Kind::Hue: series.push_back({counts_.hue, QColor()}); break;  // each bin in its own hue
  }
  // One maximum is shared by all series, so in the All kind the three channels share a scale. For
  // example, a red peak of 500 and a blue peak of 250 draw blue at half the height of red.
  uint64_t tallest = 0;
  for (const Series& s : series) tallest = std::max(tallest, *std::max_element(s.bins.begin(), s.bins.end()));
  // With no counts at all, only the background is shown.
  if (tallest == 0 || area.width() <= 0 || area.height() <= 0) return;

  // Bars are axis-aligned rectangles and stay sharp without antialiasing, while lines are
  // smoothed.
  p.setRenderHint(QPainter::Antialiasing, style_ != Style::Bars);
  for (const Series& s : series) {
    const int n = static_cast<int>(s.bins.size());
    const double binWidth = area.width() / n;
    auto top = [&](int i) {
      // Heights rise from area.bottom(). With the 119-pixel box the area is 115 high, so a bin of
      // half the tallest tops out 57.5 above the bottom.
      return area.bottom() - area.height() * static_cast<double>(s.bins[static_cast<size_t>(i)]) / static_cast<double>(tallest);
    };
    auto colourOf = [&](int i) { return s.colour.isValid() ? s.colour : QColor::fromHsv(i, 220, 220); };
    const bool several = series.size() > 1;
    if (style_ == Style::Bars) {
      for (int i = 0; i < n; ++i) {
        QColor c = colourOf(i);
        // Overlapping channel bars are made translucent so that each one stays visible.
        if (several) c.setAlpha(150);
        const double x0 = area.left() + i * binWidth;
        p.fillRect(QRectF(x0, top(i), std::max(1.0, binWidth), area.bottom() - top(i)), c);
      }
      continue;
    }
    QPainterPath line;
    for (int i = 0; i < n; ++i) {
      // Points sit at bin centres, so the line begins half a bin in from the left edge.
      const QPointF pt(area.left() + (i + 0.5) * binWidth, top(i));
      if (i == 0)
        line.moveTo(pt);
      else
        line.lineTo(pt);
    }
    if (style_ == Style::Combined) {
      QPainterPath fill = line;
      // Drops from the last point to the baseline and back under the first point, closing the area
      // under the curve.
      fill.lineTo(area.left() + (n - 0.5) * binWidth, area.bottom());
      fill.lineTo(area.left() + 0.5 * binWidth, area.bottom());
      fill.closeSubpath();
      if (s.colour.isValid()) {
        QColor c = s.colour;
        c.setAlpha(several ? 90 : 140);
        p.fillPath(fill, c);
      } else {
        QLinearGradient g(area.topLeft(), area.topRight());
        // Seven stops at 0, 60, … 300 degrees and 359 (360 is clamped) spread the hue wheel across
        // the width for the hue fill.
        for (int h = 0; h <= 6; ++h) g.setColorAt(h / 6.0, QColor::fromHsv(std::min(359, h * 60), 220, 220, 160));
        p.fillPath(fill, g);
      }
    }
    // The outline is drawn last so it lies over the fill. The hue series has no colour of its own,
    // so it uses the button text colour.
    p.setPen(QPen(s.colour.isValid() ? s.colour : palette().color(QPalette::ButtonText), 1.2));
    p.drawPath(line);
  }
}

}  // namespace vantrel::app
