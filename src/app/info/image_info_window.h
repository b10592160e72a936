#pragma once
// The "General/EXIF/IPTC Info" window: file facts and image properties, the EXIF record and
// the IPTC list of the photo open in the main view, each on a tab of two-column grids. It is
// made once, refilled at every showing, and while it stays open it follows the open photo
// (a new photo or an edit of the view's image refills it a moment later).
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "core/info/image_info.h"

class QCheckBox;
class QComboBox;
class QTabWidget;
class QTableWidget;

namespace vantrel {
class TIOParams;
}

namespace vantrel::app {

class ImageView;

class ImageInfoWindow : public QDialog {
  Q_OBJECT
 public:
  // Where the window reads the open photo: its full path, its format-parameter set (with the
  // EXIF record and the IPTC list) and the view whose image it counts.
  struct Source {
    std::function<QString()> path;
    std::function<const TIOParams&()> params;
    ImageView* view = nullptr;
  };
  explicit ImageInfoWindow(Source source, QWidget* parent = nullptr);

  // Fills every tab (the IPTC list back to its first mode) and shows the window. A missing
  // file throws vantrel::Error out of here, for the caller's error display.
  void ShowInfo();
  // The show sequence without showing: captions, EXIF, General, IPTC in Photoshop mode.
  void Fill();

  QTabWidget* Tabs() const { return tabs_; }
  QTableWidget* GeneralGrid() const { return grids_[0]; }
  QTableWidget* ExifGrid() const { return grids_[1]; }
  QTableWidget* IptcGrid() const { return grids_[2]; }
  QCheckBox* ExifCheck() const { return chkExif_; }
  QComboBox* IptcModeBox() const { return cmbIptcMode_; }
  // Follows a change of the view's image while visible, after this many ms.
  static constexpr int kFollowDelayMs = 250;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillGeneral();
  void FillExif();
  void FillIptc();
  void Follow();
  void SetRows(QTableWidget* grid, const std::vector<InfoRow>& rows, bool editable);
  void FitValueColumns();

  Source source_;
  QTabWidget* tabs_ = nullptr;
  QTableWidget* grids_[3] = {nullptr, nullptr, nullptr};
  QCheckBox* chkExif_ = nullptr;
  QComboBox* cmbIptcMode_ = nullptr;
  QTimer followTimer_;
  QString shownPath_;
};

}  // namespace vantrel::app
