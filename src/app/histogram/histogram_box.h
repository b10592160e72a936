#pragma once
// Our histogram control: draws the counts of one kind (grey, red, green and blue together, one
// colour channel, or hue) as bars, lines or filled lines, the tallest bin reaching the top.
#include <QWidget>

#include "core/info/histogram.h"

namespace vantrel::app {

class HistogramBox : public QWidget {
  Q_OBJECT
 public:
  // In the order of the window's "Channel:" list.
  enum class Kind { Grey, All, Red, Green, Blue, Hue };
  // In the order of the window's "Style:" list; Combined draws filled lines.
  enum class Style { Bars, Lines, Combined };

  explicit HistogramBox(QWidget* parent = nullptr);

  void SetCounts(const HistogramCounts& counts);
  const HistogramCounts& Counts() const { return counts_; }
  void SetKind(Kind kind);
  Kind GetKind() const { return kind_; }
  void SetStyle(Style style);
  Style GetStyle() const { return style_; }

  QSize sizeHint() const override { return {287, 119}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HistogramCounts counts_;
  Kind kind_ = Kind::Grey;
  Style style_ = Style::Combined;
};

}  // namespace vantrel::app
