#pragma once
// The curve editor of the "Color Curve" panel over the TIEColorCurve model: the current
// channel's curve on a 256 x 256 grid with the photo's histogram behind it. A press on a point
// picks it and drags it; a press elsewhere adds a point there; a right click on a point (or Del
// with a point picked) deletes it. The model's refusals (a 33rd point, the end points) beep.
#include <QWidget>
#include <functional>

#include "core/info/histogram.h"
#include "core/proc/color_curve.h"

namespace vantrel::app {

class CurveEditor : public QWidget {
  Q_OBJECT
 public:
  explicit CurveEditor(QWidget* parent = nullptr);

  TIEColorCurve& Curve() { return curve_; }
  const TIEColorCurve& Curve() const { return curve_; }
  void SetHistogram(const HistogramCounts& h);
  int SelectedPoint() const { return selected_; }
  QSize sizeHint() const override { return {200, 200}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w; }

  // Model point <-> widget position.
  QPointF ToWidget(CurvePoint p) const;
  CurvePoint ToModel(QPointF at) const;

 signals:
  // The curve changed (any edit, reset or read), as the model's OnChange.
  void curveChanged();
  // A drag, an addition or a deletion ended.
  void editFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF Area() const;
  int PointAt(QPointF at) const;

  TIEColorCurve curve_;
  HistogramCounts histogram_;
  int selected_ = -1;
  bool dragging_ = false;
};

}  // namespace vantrel::app
