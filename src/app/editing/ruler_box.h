#pragma once
// A horizontal ruler with grips (the levels rulers, the hue-range ruler): a scale from `min` to
// `max` and N triangular grips the user drags. Like the other controls it reports every change
// of a grip's position, also one made by the program; a grip set to where it already is reports
// nothing.
#include <QWidget>
#include <vector>

namespace vantrel::app {

class RulerBox : public QWidget {
  Q_OBJECT
 public:
  RulerBox(int gripCount, double min, double max, QWidget* parent = nullptr);

  int GripCount() const { return static_cast<int>(grips_.size()); }
  double GripPosition(int grip) const { return grips_.at(static_cast<size_t>(grip)); }
  // Moves a grip (kept within min..max) and emits gripMoved when the position changed.
  void SetGripPosition(int grip, double position);
  void SetGripColor(int grip, const QColor& color);
  QSize sizeHint() const override;

 signals:
  void gripMoved(int grip);
  void dragFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double ToValue(double x) const;
  double ToX(double value) const;

  double min_, max_;
  std::vector<double> grips_;
  std::vector<QColor> colors_;
  int dragging_ = -1;
};

}  // namespace vantrel::app
