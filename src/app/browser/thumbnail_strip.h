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

  // Recomputes the thumbnail size from the strip's height and display scale.
  void UpdateThumbnailSize();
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

  ThumbnailModel* model_;
  QLabel* emptyLabel_;
  int windowClientWidth_ = 0;
};

}  // namespace vantrel::app
