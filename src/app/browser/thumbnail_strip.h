#pragma once
// The one-row thumbnail strip: square thumbnails with a check box (shown on hover, and always
// when marked), several thumbnails selectable, and the "There are no photos here" label.
#include <QLabel>
#include <QListView>

namespace vantrel::app {

class ThumbnailModel;

class ThumbnailStrip : public QListView {
  Q_OBJECT
 public:
  explicit ThumbnailStrip(ThumbnailModel* model, QWidget* parent = nullptr);

  ThumbnailModel* Model() const { return model_; }
  int SelectedRow() const;  // the current thumbnail, -1 when none
  void SelectRow(int row);  // makes `row` the only selected and current thumbnail
  QList<int> SelectedRows() const;

  // Recomputes the thumbnail size from the strip's height and display scale; lays the row out
  // again only when the size changed.
  void UpdateThumbnailSize();
  // The thumbnail side a strip `stripHeight` pixels high shows (its scroll bar's height is kept
  // free whether the bar shows or not).
  int ThumbnailSizeForHeight(int stripHeight) const;
  // The square thumbnail inside the item rectangle `item` (the item also holds the gap after it).
  static QRect SquareOf(const QRect& item, int size);
  // How many times the row was laid out for a new thumbnail size (tests).
  int LayoutPasses() const { return layoutPasses_; }
  QLabel* EmptyLabel() const { return emptyLabel_; }
  // Centres the empty label: horizontally on the window's client width, vertically on the strip.
  void PlaceEmptyLabel(int windowClientWidth);

 signals:
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void ReportVisibleRange();
  int ScrollBarReserve() const;

  ThumbnailModel* model_;
  QLabel* emptyLabel_;
  int windowClientWidth_ = 0;
  bool inLayout_ = false;
  int layoutPasses_ = 0;
};

}  // namespace vantrel::app
