#pragma once
// The image view: shows the bitmap of the open photo zoomed, fitted and panned, draws the zoomed
// image through the zoom filter on the visible region only (fast linear while the view moves, the
// chosen filter once it is still), a chessboard behind transparent areas, and a rectangular
// selection that can keep an aspect ratio. It owns the displayed bitmap; whoever changes the
// pixels (the effects chain) tells it through ImageChanged().
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/crop/crop_frame.h"
#include "core/effects/fast_preview.h"
#include "core/image/bitmap.h"

namespace vantrel {
class DisplayTransform;
}

namespace vantrel::app {

class ImageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class MouseTool { None, Scroll, Zoom, Select };

  explicit ImageView(QWidget* parent = nullptr);

  TIEBitmap& Bitmap() { return bitmap_; }
  const TIEBitmap& Bitmap() const { return bitmap_; }
  // Takes a new image (fits it when AutoFit is on) and forgets the selection.
  void SetBitmap(TIEBitmap&& bitmap);
  void ClearImage();
  bool HasImage() const { return !bitmap_.Empty(); }

  // Owner notification: the bitmap's pixels (or size) changed; repaint.
  void ImageChanged();
  // The view's own update: first lets the attached chain bring the pixels up to date, then
  // repaints. The hook is the chain's Update(false).
  void Update();
  void SetUpdateHook(std::function<void()> hook) { updateHook_ = std::move(hook); }

  // The conversion of the photo's colours to the screen's (sRGB) for drawing; null draws the
  // pixels as they are. Set with each photo from its embedded profile.
  void SetDisplayTransform(std::shared_ptr<const DisplayTransform> transform);
  const DisplayTransform* GetDisplayTransform() const { return display_.get(); }

  uint32_t Tag() const { return tag_; }
  void SetTag(uint32_t tag) { tag_ = tag; }
  bool IsFastPreviewView() const { return tag_ == kFastPreviewMarker; }

  // Zoom in percent (100 = one image pixel per screen pixel).
  double Zoom() const { return zoom_ * 100.0; }
  void SetZoom(double percent);
  // Zooms keeping the image point under `viewportPos` in place.
  void ZoomAround(double percent, QPointF viewportPos);
  // Fits the image into the view; images smaller than the view stay at 100 %.
  void Fit();
  void SetAutoFit(bool on) { autoFit_ = on; }
  // The photo is shown fitted (the last zoom came from Fit); it is fitted again when the view
  // changes size.
  bool IsFitted() const { return fitted_; }

  // Which scroll bars a photo drawn `drawn` pixels large needs in a view whose whole area
  // (bars included) is `area`, with bars `barExtent` pixels thick.
  struct BarsNeeded {
    bool horizontal = false;
    bool vertical = false;
  };
  static BarsNeeded BarsFor(QSize drawn, QSize area, int barExtent);

  // Zoom filter index 0..18; the chosen filter is drawn once the view has been still for a moment.
  int ZoomFilter() const { return zoomFilter_; }
  void SetZoomFilter(int index);
  // The filter the last paint used (9, fast linear, while moving).
  int LastDrawnFilter() const { return lastDrawnFilter_; }
  // Ends the moving phase at once (tests; a paint follows).
  void SettleNow();

  QColor BackgroundColor() const { return background_; }
  void SetBackgroundColor(const QColor& colour);

  MouseTool Tool() const { return tool_; }
  void SetMouseTool(MouseTool tool);

  // Selection in image pixels; empty when none.
  QRect Selection() const { return selection_; }
  bool HasSelection() const { return !selection_.isEmpty(); }
  void SetSelection(const QRect& rect);
  void ClearSelection();
  // Width / height the selection keeps while drawn, moved or resized; 0 for free.
  void SetSelectionAspect(double ratio) { frame_.SetAspect(ratio); }
  double SelectionAspect() const { return frame_.Aspect(); }
  // The selection tool's frame is being dragged (the thirds grid shows).
  bool SelectionDragging() const { return frame_.Dragging(); }

  // Geometry helpers (viewport coordinates).
  QRectF ImageRectInViewport() const;
  QPointF ViewportToImage(QPointF p) const;

  // Renders what the viewport shows (for the print preview and tests).
  QImage RenderVisible();

 signals:
  void zoomChanged(double percent);
  void selectionChanged();
  void imageChanged();
  void painted();  // a paint of the viewport finished (speed measurements)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QSize ScaledSize() const;
  QSize AreaSize() const;  // the view without its frame: the viewport plus any bars
  void UpdateScrollBars();
  double HandleTolerance() const;  // the handles' grip, in image pixels
  void StartMoving();
  void PaintImage(QPainter& painter, const QRect& exposed);

  TIEBitmap bitmap_;
  uint64_t generation_ = 0;
  uint32_t tag_ = 0;
  double zoom_ = 1.0;
  bool autoFit_ = true;
  bool fitted_ = false;
  QSize fittedArea_;
  QSize fittedBitmap_;
  bool updatingBars_ = false;
  int zoomFilter_ = 9;
  int lastDrawnFilter_ = -1;
  bool moving_ = false;
  QTimer settleTimer_;
  QColor background_{0x20, 0x22, 0x24};
  MouseTool tool_ = MouseTool::Scroll;
  QRect selection_;
  CropFrame frame_;
  bool dragging_ = false;
  QPoint dragStart_;
  QPoint scrollStart_;
  std::function<void()> updateHook_;
  std::shared_ptr<const DisplayTransform> display_;

  // The last rendered piece, reused while nothing that affects it changed.
  struct Cache {
    uint64_t generation = ~0ULL;
    QSize full;
    QRect rect;
    int filter = -1;
    const DisplayTransform* display = nullptr;
    QImage image;
  } cache_;

};

}  // namespace vantrel::app
