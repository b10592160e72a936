#pragma once
// The "Histogram" window: the histogram of the photo in the main view for a chosen channel and
// style. It stays open beside the photo and follows it: every change of the view's image
// (a new photo, each preview refresh of an edit) counts the pixels again. Large images are
// counted on a worker thread from a copy, so the window never waits for them.
#include <QDialog>
#include <QPointer>

#include "core/info/histogram.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vantrel::app {

class HistogramBox;
class ImageView;

class HistogramWindow : public QDialog {
  Q_OBJECT
 public:
  // Images up to this many pixels are counted at once on the window's thread.
  static constexpr int64_t kCountInPlaceMaxPixels = 1'000'000;

  // Reads (and follows) `view`'s image. Starts with "RGB (Gray)" and "Combined".
  explicit HistogramWindow(ImageView* view, QWidget* parent = nullptr);
  ~HistogramWindow() override;

  // Counts the view's image again (at once for a small image, else on a worker).
  void RefreshFromView();
  // A count is running on a worker thread.
  bool Counting() const { return counting_; }
  // Counts finished so far (tests wait for it).
  int CountsDone() const { return countsDone_; }

  HistogramBox* Box() const { return box_; }
  QComboBox* ChannelBox() const { return cmbChannel_; }
  QComboBox* StyleBox() const { return cmbStyle_; }
  QPushButton* CloseButton() const { return btnClose_; }
  void TranslateTexts();

 signals:
  void countsChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Apply(const HistogramCounts& counts);
  void StartWorker();

  QPointer<ImageView> view_;
  HistogramBox* box_ = nullptr;
  QLabel* lblChannel_ = nullptr;
  QLabel* lblStyle_ = nullptr;
  QComboBox* cmbChannel_ = nullptr;
  QComboBox* cmbStyle_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  bool counting_ = false;
  bool pending_ = false;
  int countsDone_ = 0;
};

}  // namespace vantrel::app
