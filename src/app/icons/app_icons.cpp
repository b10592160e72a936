/*
 * Draws every picture with QPainter at run time. Draw renders one toolbar glyph on a 22-unit grid
 * at twice that size in pixels. ToolbarIcon pairs a light and a grey rendering as the normal and
 * disabled modes. AppLogo paints the logo on a 64-unit design grid scaled to any size, and AppIcon
 * gathers several AppLogo sizes into one icon. ZoomInCursor paints its lens twice, dark and then
 * white, to give it an outline.
 */
#include "app/icons/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <utility>

namespace vantrel::app {
namespace {

QPixmap Draw(ToolIcon icon, const QColor& colour) {
  // 44 pixels with the scale(2, 2) below gives the 22-unit grid, and the 1.6 pen ends up 3.2
  // pixels wide.
  QPixmap pm(44, 44);
  // Cleared first, since a new QPixmap's contents are undefined.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(2, 2);  // drawn on a 22-pixel grid
  QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case ToolIcon::Previous:
      p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(7, 11), QPointF(14, 18)}));
      break;
    case ToolIcon::Next:
      p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(15, 11), QPointF(8, 18)}));
      break;
    case ToolIcon::Mark:
      p.drawRoundedRect(QRectF(4, 4, 14, 14), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(10, 14), QPointF(15, 8)}));
      break;
    case ToolIcon::MarkAll:
      p.drawRoundedRect(QRectF(6, 6, 13, 13), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(3, 15), QPointF(3, 3), QPointF(15, 3)}));
      p.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(11.5, 15), QPointF(16, 9.5)}));
      break;
    case ToolIcon::Scroll: {
      p.drawLine(QPointF(11, 3), QPointF(11, 19));
      p.drawLine(QPointF(3, 11), QPointF(19, 11));
      p.drawPolyline(QPolygonF({QPointF(8, 6), QPointF(11, 3), QPointF(14, 6)}));
      p.drawPolyline(QPolygonF({QPointF(8, 16), QPointF(11, 19), QPointF(14, 16)}));
      p.drawPolyline(QPolygonF({QPointF(6, 8), QPointF(3, 11), QPointF(6, 14)}));
      p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(19, 11), QPointF(16, 14)}));
      break;
    }
    case ToolIcon::Zoom:
      p.drawEllipse(QPointF(9.5, 9.5), 6, 6);
      p.drawLine(QPointF(14, 14), QPointF(19, 19));
      p.drawLine(QPointF(7, 9.5), QPointF(12, 9.5));
      p.drawLine(QPointF(9.5, 7), QPointF(9.5, 12));
      break;
    case ToolIcon::TurnLeft:
    case ToolIcon::TurnRight: {
      // save/restore keeps the mirror from affecting anything drawn later with this painter.
      p.save();
      if (icon == ToolIcon::TurnRight) {
        // Mirrors x to 22 − x, so TurnRight is TurnLeft flipped left to right. For example, the
        // arrow head's point at x 3 lands at x 19.
        p.translate(22, 0);
        p.scale(-1, 1);
      }
      QPainterPath arc;
      arc.moveTo(6, 9);
      // Sweeps 250 degrees clockwise from the left of the circle, leaving a gap of 110 degrees.
      // arcTo first joins the current point (6, 9) to the start of the arc.
      arc.arcTo(QRectF(6, 5, 12, 12), 180, -250);
      p.drawPath(arc);
      p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(6, 9.5), QPointF(9.5, 6.5)}));
      p.restore();
      break;
    }
    case ToolIcon::Crop:
      p.drawPolyline(QPolygonF({QPointF(6, 2), QPointF(6, 16), QPointF(20, 16)}));
      p.drawPolyline(QPolygonF({QPointF(2, 6), QPointF(16, 6), QPointF(16, 20)}));
      break;
    case ToolIcon::AutoEnhance1:
    case ToolIcon::AutoEnhance2:
    case ToolIcon::AutoEnhance3: {
      p.drawLine(QPointF(4, 18), QPointF(14, 8));
      p.drawLine(QPointF(16, 3), QPointF(16, 7));
      p.drawLine(QPointF(14, 5), QPointF(18, 5));
      // The three enhance icons differ only in this digit: 1, 2 or 3.
      const int n = icon == ToolIcon::AutoEnhance1 ? 1 : (icon == ToolIcon::AutoEnhance2 ? 2 : 3);
      QFont f = p.font();
      f.setPixelSize(8);
      f.setBold(true);
      p.setFont(f);
      // The digit sits in the lower-right 9-unit square, clear of the wand line that ends at (14,
      // 8).
      p.drawText(QRectF(12, 12, 9, 9), Qt::AlignCenter, QString::number(n));
      break;
    }
  }
  return pm;
}

}  // namespace

QIcon ToolbarIcon(ToolIcon icon) {
  QIcon result;
  // QIcon chooses the pixmap by mode, so a disabled toolbar button shows the grey copy without
  // further code.
  result.addPixmap(Draw(icon, QColor(0xF3, 0xF3, 0xF3)), QIcon::Normal);
  result.addPixmap(Draw(icon, QColor(0x6B, 0x6B, 0x6B)), QIcon::Disabled);
  return result;
}

QImage AppLogo(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are in a 64-unit square. For example, size 16 scales by 0.25, so the tile's
  // 12-unit corner radius becomes 3 pixels.
  p.scale(size / 64.0, size / 64.0);
  // A rounded dark tile with an aperture-like "V" over a warm sunrise.
  QLinearGradient bg(0, 0, 0, 64);
  bg.setColorAt(0, QColor(0x3A, 0x3F, 0x47));
  bg.setColorAt(1, QColor(0x20, 0x22, 0x24));
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  QRadialGradient sun(32, 44, 22);
  sun.setColorAt(0, QColor(0xFF, 0xC8, 0x57));
  sun.setColorAt(1, QColor(0xE0, 0x6A, 0x2B));
  p.setBrush(sun);
  p.drawEllipse(QPointF(32, 44), 16, 16);
  p.setBrush(QColor(0x20, 0x22, 0x24));
  // A band in the tile's bottom colour covers the sun below y 46, so only the sun's upper part
  // shows above the band.
  p.drawRect(QRectF(6, 46, 52, 14));
  QPen pen(QColor(0xF3, 0xF3, 0xF3), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The "V" runs from near both top corners down to (32, 46), meeting the top edge of the band.
  p.drawPolyline(QPolygonF({QPointF(16, 14), QPointF(32, 46), QPointF(48, 14)}));
  return image;
}

QCursor ZoomInCursor() {
  // A white lens with a dark outline, so it shows on light and dark photos alike.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The dark 4-wide pass comes first and the white 2-wide pass is drawn over it, leaving a 1-pixel
  // dark edge on each side.
  for (const auto& [colour, width] : {std::pair{QColor(0x10, 0x10, 0x10), 4.0}, std::pair{QColor(Qt::white), 2.0}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    p.drawLine(QPointF(12, 8), QPointF(12, 16));
  }
  // Painting is ended before the pixmap is handed to QCursor.
  p.end();
  // The hot spot (12, 12) is the lens centre, so the clicked point is the one under the middle of
  // the lens.
  return QCursor(pm, 12, 12);
}

QIcon AppIcon() {
  QIcon icon;
  // Several sizes let the platform pick the nearest one rather than scale a single picture.
  for (int s : {16, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(AppLogo(s)));
  return icon;
}

}  // namespace vantrel::app
