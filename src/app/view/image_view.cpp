/*
 * Shows a TIEBitmap in a scroll area at a zoom factor, with scroll bars, a selection and mouse
 * tools. Only the visible part is painted: it is zoomed with RenderZoomed, converted by the
 * display transform, and cached until the generation, size, rect, filter or transform changes.
 * generation_ is bumped whenever the pixels may have changed, which empties the cache. Any zoom,
 * scroll or filter change sets moving_ and restarts a 150 ms single-shot timer; until it fires the
 * cheaper kFastLinear filter is drawn, then the chosen filter. A fitted photo (fitted_) is fitted
 * again when the view area or the bitmap's size changes, while a zoom the user chose is kept.
 */
#include "app/view/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/adapters/core_adapters.h"
#include "app/icons/app_icons.h"

namespace vantrel::app {
namespace {

// Zoom limits as factors, so 1 % to 6400 %.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 64.0;
constexpr int kFastLinear = 9;
constexpr int kSettleMs = 150;

void DrawChessboard(QPainter& p, const QRect& r) {
  constexpr int kCell = 8;
  p.fillRect(r, QColor(0xFF, 0xFF, 0xFF));
  // Each start is rounded down to a multiple of kCell even for negative coordinates, so cells line
  // up with the viewport origin whatever rect is exposed: top -3 gives (-3 + 8) % 8 = 5 and a
  // start of -8, and top 13 gives a start of 8.
  for (int y = r.top() - (r.top() % kCell + kCell) % kCell; y <= r.bottom(); y += kCell)
    for (int x = r.left() - (r.left() % kCell + kCell) % kCell; x <= r.right(); x += kCell)
      if (((x / kCell) + (y / kCell)) % 2) p.fillRect(QRect(x, y, kCell, kCell).intersected(r), QColor(0xCC, 0xCC, 0xCC));
}

}  // namespace

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // The bars are shown by UpdateScrollBars, only while the drawn photo is larger than the view.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets mouseMoveEvent arrive with no button held, which the select tool uses for its hover
  // cursor.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  settleTimer_.setSingleShot(true);
  settleTimer_.setInterval(kSettleMs);
  // When the motion settles, the view repaints with the chosen filter in place of the fast one.
  connect(&settleTimer_, &QTimer::timeout, this, [this] {
    moving_ = false;
    viewport()->update();
  });
}

// A new bitmap drops the selection and the crop frame. With autoFit_ it is fitted; otherwise it
// keeps the current zoom.
void ImageView::SetBitmap(TIEBitmap&& bitmap) {
  bitmap_ = std::move(bitmap);
  selection_ = QRect();
  frame_.Clear();
  ++generation_;
  if (autoFit_) {
    Fit();
  } else {
    UpdateScrollBars();
    viewport()->update();
  }
  emit imageChanged();
}

void ImageView::ClearImage() {
  bitmap_.Clear();
  display_.reset();
  selection_ = QRect();
  frame_.Clear();
  ++generation_;
  UpdateScrollBars();
  viewport()->update();
  emit imageChanged();
}

// For pixels changed in place; bumping generation_ makes the next paint read them again instead of
// using the cache.
void ImageView::ImageChanged() {
  ++generation_;
  const QSize size(bitmap_.Width(), bitmap_.Height());
  // For example, a photo fitted at 4000x3000 whose chain swaps in a 1000x750 preview is fitted
  // again, while an edit that keeps the size keeps both the zoom and the scroll position.
  if (fitted_ && !bitmap_.Empty() && size != fittedBitmap_) {
    // The chain swapped in pixels of another size (its reduced fast preview of a large photo, a
    // crop, a quarter turn): a fitted photo is fitted again rather than drawn at a zoom worked
    // out for the old size.
    Fit();
  } else {
    UpdateScrollBars();
    viewport()->update();
  }
  emit imageChanged();
}

// The hook runs before the view reads the bitmap's size again.
void ImageView::Update() {
  if (updateHook_) updateHook_();
  ImageChanged();
}

QSize ImageView::ScaledSize() const {
  if (bitmap_.Empty()) return {0, 0};
  // Each side is at least 1 pixel: a 40 pixel wide photo at zoom 0.01 rounds to 0, which becomes
  // 1.
  return {std::max(1, static_cast<int>(std::lround(bitmap_.Width() * zoom_))),
          std::max(1, static_cast<int>(std::lround(bitmap_.Height() * zoom_)))};
}

// The frame is off, so this is the whole widget, including the room any scroll bar takes.
QSize ImageView::AreaSize() const { return contentsRect().size(); }

ImageView::BarsNeeded ImageView::BarsFor(QSize drawn, QSize area, int barExtent) {
  // Decided from the whole area, never from the viewport the bars leave: the decision then
  // cannot flip when a bar it brings takes room, so showing a bar never calls for hiding it.
  BarsNeeded need{drawn.width() > area.width(), drawn.height() > area.height()};
  // Worked example with an 800x600 area and 17 pixel bars: a 1000x590 drawing needs the horizontal
  // bar, which leaves 583 rows, so the vertical bar is needed as well. A 790x700 drawing needs the
  // vertical bar, which leaves 783 columns, so it gets both bars.
  if (need.horizontal && !need.vertical) need.vertical = drawn.height() > area.height() - barExtent;
  if (need.vertical && !need.horizontal) need.horizontal = drawn.width() > area.width() - barExtent;
  return need;
}

void ImageView::UpdateScrollBars() {
  const QSize full = ScaledSize();
  // Changing a policy lays the viewport out again; while this flag is set, resizeEvent ignores
  // that resize and this block cannot be entered twice.
  if (!updatingBars_) {
    updatingBars_ = true;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const BarsNeeded need = BarsFor(full, AreaSize(), extent);
    const Qt::ScrollBarPolicy h = need.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy v = need.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != h) setHorizontalScrollBarPolicy(h);
    if (verticalScrollBarPolicy() != v) setVerticalScrollBarPolicy(v);
    updatingBars_ = false;
  }
  // Ranges use the viewport left after the policies took effect: a 1000 pixel drawing in a 783
  // pixel viewport scrolls from 0 to 217.
  const QSize vp = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, full.width() - vp.width()));
  verticalScrollBar()->setRange(0, std::max(0, full.height() - vp.height()));
  horizontalScrollBar()->setPageStep(vp.width());
  verticalScrollBar()->setPageStep(vp.height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

QRectF ImageView::ImageRectInViewport() const {
  const QSize full = ScaledSize();
  const QSize vp = viewport()->size();
  // A smaller axis is centred by integer division (viewport 800, drawing 301, offset 249); a
  // larger one is shifted by its bar's value.
  const double x = full.width() < vp.width() ? (vp.width() - full.width()) / 2
                                              : -horizontalScrollBar()->value();
  const double y = full.height() < vp.height() ? (vp.height() - full.height()) / 2
                                                : -verticalScrollBar()->value();
  return {x, y, static_cast<double>(full.width()), static_cast<double>(full.height())};
}

QPointF ImageView::ViewportToImage(QPointF p) const {
  const QRectF r = ImageRectInViewport();
  // Inverse of the placement: an image coordinate is the viewport point minus the photo's offset,
  // divided by the zoom.
  return {(p.x() - r.x()) / zoom_, (p.y() - r.y()) / zoom_};
}

void ImageView::SetZoom(double percent) {
  ZoomAround(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void ImageView::ZoomAround(double percent, QPointF pos) {
  // Percent becomes a factor (100 gives 1.0), then it is clamped.
  const double z = std::clamp(percent / 100.0, kMinZoom, kMaxZoom);
  fitted_ = false;
  // Read with the old zoom and offset, before either changes.
  const QPointF imagePoint = ViewportToImage(pos);
  zoom_ = z;
  UpdateScrollBars();
  // Keep the image point under `pos`.
  const QSize full = ScaledSize();
  // Only a scrolling axis is moved; a smaller axis is centred and ignores pos. For example, image
  // x 500 at zoom 2 under pos.x 300 gives a value of 700, which setValue then limits to the bar's
  // range.
  if (full.width() > viewport()->width())
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(imagePoint.x() * zoom_ - pos.x())));
  if (full.height() > viewport()->height())
    verticalScrollBar()->setValue(static_cast<int>(std::lround(imagePoint.y() * zoom_ - pos.y())));
  StartMoving();
  viewport()->update();
  emit zoomChanged(Zoom());
}

void ImageView::Fit() {
  if (bitmap_.Empty()) {
    UpdateScrollBars();
    viewport()->update();
    return;
  }
  // A fitted photo needs no bars, so it fits the whole area.
  const QSize vp = AreaSize();
  // Never enlarges past 100 %: a 400x300 photo in 800x600 stays at 1.0, and a 4000x3000 photo gets
  // min(0.2, 0.2) = 0.2.
  const double z = std::min({1.0, static_cast<double>(vp.width()) / bitmap_.Width(),
                             static_cast<double>(vp.height()) / bitmap_.Height()});
  zoom_ = std::clamp(z, kMinZoom, kMaxZoom);
  fitted_ = true;
  // resizeEvent and ImageChanged fit again only when one of these recorded sizes changes.
  fittedArea_ = vp;
  fittedBitmap_ = QSize(bitmap_.Width(), bitmap_.Height());
  UpdateScrollBars();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  StartMoving();
  viewport()->update();
  emit zoomChanged(Zoom());
}

void ImageView::SetDisplayTransform(std::shared_ptr<const DisplayTransform> transform) {
  display_ = std::move(transform);
  viewport()->update();
}

void ImageView::SetZoomFilter(int index) {
  zoomFilter_ = index;
  StartMoving();
  viewport()->update();
}

// Ends the fast-filter period at once instead of waiting for the timer.
void ImageView::SettleNow() {
  settleTimer_.stop();
  moving_ = false;
  viewport()->update();
}

void ImageView::StartMoving() {
  moving_ = true;
  settleTimer_.start();
}

void ImageView::SetBackgroundColor(const QColor& colour) {
  background_ = colour;
  viewport()->update();
}

void ImageView::SetMouseTool(MouseTool tool) {
  tool_ = tool;
  switch (tool) {
    case MouseTool::Scroll: viewport()->setCursor(Qt::OpenHandCursor); break;
    case MouseTool::Zoom: viewport()->setCursor(ZoomInCursor()); break;
    case MouseTool::Select: viewport()->setCursor(Qt::CrossCursor); break;
    case MouseTool::None: viewport()->setCursor(Qt::ArrowCursor); break;
  }
}

void ImageView::SetSelection(const QRect& rect) {
  // Bounds are set from the current bitmap before the rect, and selection_ is read back from
  // frame_, so it holds whatever frame_ keeps within those bounds.
  frame_.SetBounds(bitmap_.Width(), bitmap_.Height());
  frame_.SetRect(rect);
  selection_ = frame_.Rect();
  viewport()->update();
  emit selectionChanged();
}

void ImageView::ClearSelection() {
  frame_.Clear();
  // The frame is always cleared, but the repaint and the signal happen only when there was a
  // selection.
  if (selection_.isEmpty()) return;
  selection_ = QRect();
  viewport()->update();
  emit selectionChanged();
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (updatingBars_) return;  // the viewport making room for a bar, not a new size of the view
  // A fitted photo stays fitted when the view changes size (full screen on and off, splitters,
  // the window itself); a photo the user zoomed keeps its zoom.
  if (fitted_ && !bitmap_.Empty() && AreaSize() != fittedArea_)
    Fit();
  else
    UpdateScrollBars();
}

void ImageView::scrollContentsBy(int, int) {
  StartMoving();
  viewport()->update();
}

void ImageView::wheelEvent(QWheelEvent* event) {
  if (bitmap_.Empty()) return;
  // Deltas come in eighths of a degree, 120 for one notch; a smaller delta, as some touchpads
  // send, gives 0 steps and is dropped. Two notches zoom by 1.25² = 1.5625, and one notch back
  // zooms by 0.8.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  // Rolling the wheel away from the user enlarges, centred on the mouse.
  const double factor = std::pow(1.25, steps);
  ZoomAround(Zoom() * factor, event->position());
  event->accept();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  if (bitmap_.Empty()) return;
  setFocus();
  switch (tool_) {
    case MouseTool::Scroll:
      if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = event->pos();
        scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
      }
      break;
    case MouseTool::Zoom:
      // The right button zooms out by 0.8, the inverse of 1.25; any other button zooms in.
      ZoomAround(Zoom() * (event->button() == Qt::RightButton ? 0.8 : 1.25), event->position());
      break;
    case MouseTool::Select:
      if (event->button() == Qt::LeftButton) {
        // A handle resizes, the inside moves, elsewhere a new frame is drawn.
        dragging_ = true;
        frame_.SetBounds(bitmap_.Width(), bitmap_.Height());
        frame_.Press(ViewportToImage(event->position()), HandleTolerance());
        selection_ = frame_.Rect();
        viewport()->update();
        emit selectionChanged();
      }
      break;
    case MouseTool::None:
      break;
  }
}

// Six viewport pixels in image pixels: 12 at zoom 0.5, 3 at zoom 2.
double ImageView::HandleTolerance() const { return 6.0 / zoom_; }

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    if (tool_ == MouseTool::Select && !bitmap_.Empty())
      viewport()->setCursor(CropFrame::CursorFor(frame_.HitTest(ViewportToImage(event->position()), HandleTolerance())));
    return;
  }
  if (tool_ == MouseTool::Scroll) {
    // Measured from the press, not step by step; the value moves against the drag, so a drag of 50
    // pixels to the right lowers it by 50 and the photo follows the mouse.
    const QPoint d = event->pos() - dragStart_;
    horizontalScrollBar()->setValue(scrollStart_.x() - d.x());
    verticalScrollBar()->setValue(scrollStart_.y() - d.y());
  } else if (tool_ == MouseTool::Select) {
    frame_.MoveTo(ViewportToImage(event->position()));
    selection_ = frame_.Rect();
    viewport()->update();
    emit selectionChanged();
  }
}

void ImageView::mouseReleaseEvent(QMouseEvent*) {
  if (dragging_ && tool_ == MouseTool::Scroll) viewport()->setCursor(Qt::OpenHandCursor);
  if (dragging_ && tool_ == MouseTool::Select) {
    frame_.Release();
    viewport()->update();  // the thirds grid goes
  }
  dragging_ = false;
}

void ImageView::PaintImage(QPainter& painter, const QRect& exposed) {
  const QRectF imageRect = ImageRectInViewport();
  // The part to draw is where the photo's rect, the exposed area and the viewport overlap.
  const QRect visible = imageRect.toAlignedRect().intersected(exposed).intersected(viewport()->rect());
  if (visible.isEmpty()) return;
  const QSize full = ScaledSize();
  // The visible part in target (zoomed image) coordinates.
  const QRect targetRect = visible.translated(-imageRect.topLeft().toPoint());
  int filter = moving_ ? kFastLinear : zoomFilter_;
  // A filter index out of range falls back to the fast filter.
  if (filter < 0 || filter > 18) filter = kFastLinear;
  if (full == QSize(bitmap_.Width(), bitmap_.Height())) filter = 0;  // 100 %: a plain copy
  // Any change of key rebuilds the part, so each scroll step renders anew.
  if (cache_.generation != generation_ || cache_.full != full || cache_.rect != targetRect ||
      cache_.filter != filter || cache_.display != display_.get()) {
    TIEBitmap part;
    // zoomFilter_ may itself be 0 at another zoom, so the size is checked again; only at 100 % is
    // a crop enough.
    if (filter == 0 && full == QSize(bitmap_.Width(), bitmap_.Height())) {
      part = bitmap_.Crop(targetRect.x(), targetRect.y(), targetRect.width(), targetRect.height());
    } else {
      RenderZoomed(bitmap_, full.width(), full.height(), targetRect, filter, part);
    }
    QImage drawn = BitmapToQImage(part);
    // Only the pixels drawn are converted to the screen's colours, after zooming: the cost
    // follows the view's size, not the photo's.
    ApplyDisplayTransform(display_.get(), drawn);
    cache_ = {generation_, full, targetRect, filter, display_.get(), std::move(drawn)};
  }
  // Records the filter actually used, on a cache hit too.
  lastDrawnFilter_ = filter;
  // The chessboard shows under transparent pixels, only within the visible part.
  if (cache_.image.hasAlphaChannel()) DrawChessboard(painter, visible);
  painter.drawImage(visible.topLeft(), cache_.image);
}

void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The background fills first, so the margins around a centred photo keep its colour.
  painter.fillRect(viewport()->rect(), background_);
  if (bitmap_.Empty()) {
    painter.end();
    emit painted();
    return;
  }
  PaintImage(painter, event->rect());
  // With the select tool the frame paints itself; otherwise a white solid line under a black
  // dashed one outlines the selection, so it shows on light and dark pixels.
  if (!selection_.isEmpty() && tool_ == MouseTool::Select) {
    frame_.Paint(painter, ImageRectInViewport(), zoom_);
  } else if (!selection_.isEmpty()) {
    const QRectF r = ImageRectInViewport();
    // Image coordinates are scaled by the zoom and shifted by the photo's offset in the viewport.
    const QRectF sel(r.x() + selection_.x() * zoom_, r.y() + selection_.y() * zoom_,
                     selection_.width() * zoom_, selection_.height() * zoom_);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.drawRect(sel);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(sel);
  }
  painter.end();
  emit painted();
}

QImage ImageView::RenderVisible() {
  // RGB32 has no alpha, and no selection is drawn, so the result is the background and the photo
  // alone.
  QImage image(viewport()->size(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), background_);
  if (!bitmap_.Empty()) PaintImage(painter, image.rect());
  return image;
}

}  // namespace vantrel::app
