#pragma once
// The photo browser: the folder panel on the left (path box, places, folder tree, "Sort:" and
// "Filter:"), the thumbnail strip with its marks, and File > Recent Folders. It knows no window
// and no open photo: it says when the photo on the screen is about to be left, which folder was
// chosen, which photo of the strip was chosen and when the status line is out of date, and the
// window that composes it answers.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/adapters/core_adapters.h"
#include "app/browser/filter_box.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;
class QWidget;

namespace vantrel::app {

class PlacesBar;
class RecentFolders;
class RecentFoldersMenu;
class ThumbnailModel;
class ThumbnailStrip;

class BrowserController : public QObject {
  Q_OBJECT
 public:
  // `settingsFile` keeps the recent folders; `pictures` is the place "Pictures". The widgets are
  // made here and placed by the window (FolderPanel, Strip); `parent` owns the models.
  BrowserController(const QString& settingsFile, const QString& pictures, QWidget* parent);
  ~BrowserController() override;

  QWidget* FolderPanel() const { return panel_; }
  ThumbnailModel* Thumbnails() const { return thumbs_; }
  ThumbnailStrip* Strip() const { return strip_; }
  QComboBox* SortBox() const { return sortBox_; }
  FilterBox* Filters() const { return filterBox_; }
  QLineEdit* PathBox() const { return pathBox_; }
  RecentFolders* Recent() const { return recent_.get(); }
  RecentFoldersMenu* RecentMenu() const { return recentMenu_; }
  QString Folder() const { return folder_; }

  // Shows `folder` in the strip and opens its first photo, or `selectFile` when it is there.
  void OpenFolder(const QString& folder, const QString& selectFile = QString());
  // A folder, or a photo's folder with the photo selected (the command line, a drop).
  void OpenPath(const QString& path);
  void PreviousPhoto();
  void NextPhoto();
  // Opens the photo of `row` (Home, End).
  void StepToPhoto(int row);
  // The photos selected in the strip marked (or unmarked); every photo at once.
  void MarkSelected(bool marked);
  void MarkAll(bool marked);
  bool HasSelectedPhoto() const;
  bool SelectedPhotoMarked() const;
  int RowOfFile(const QString& file) const;

  // The filter's entries, the first ("All graphics") chosen and applied (at the first show).
  void ShowFilters(const std::vector<FileTypeFilterEntry>& filters);
  // The stored sort order put back (settings); the one chosen now.
  void RestoreSort(int index);
  int SortIndex() const;
  // The folder tree read again (its panel was resized from the settings).
  void RefreshTree();
  // Texts in the pack's language; the empty strip's label centred on `windowWidth`.
  void Translate(int windowWidth);

 signals:
  // The photo on the screen is about to be left: its edits are to be stored now.
  void leavingPhoto();
  // Another folder is about to be listed (its path, clean); the open photo is gone with it.
  void folderChosen(const QString& folder);
  // The folder or the filter left no photo to show.
  void listEmptied();
  // The strip's current photo changed (-1: none).
  void photoChosen(int row);
  // What the status line shows (marks, the current photo, the count) may have changed.
  void statusChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPanel(const QString& pictures);
  void OnFolderChosen(const QString& folder);
  void ApplySort(int index);
  void ApplyFilter(int index);

  std::unique_ptr<RecentFolders> recent_;
  RecentFoldersMenu* recentMenu_ = nullptr;
  QWidget* panel_ = nullptr;
  QLineEdit* pathBox_ = nullptr;
  PlacesBar* places_ = nullptr;
  QTreeView* folderTree_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  QLabel* sortLabel_ = nullptr;
  QComboBox* sortBox_ = nullptr;
  QLabel* filterLabel_ = nullptr;
  FilterBox* filterBox_ = nullptr;
  ThumbnailModel* thumbs_ = nullptr;
  ThumbnailStrip* strip_ = nullptr;

  QString folder_;
  bool changingFolder_ = false;
  QString pendingSelectFile_;
  QString treeTarget_;  // the folder the tree keeps scrolling into view while it lists
};

}  // namespace vantrel::app
