#pragma once
// The main window: folder tree and browser boxes on the left, the toolbar and image view in the
// centre, the adjustment panels on the right, the thumbnail strip and status line at the bottom.
// It only wires: the open photo, its chain and the two throttled refresh schedulers live in the
// EditSession (app/editing), the commands in the table of app/shell/actions, the settings file
// in app/shell/settings, printing in app/shell/printing and the timing probe in its own file.
#include <QActionGroup>
#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/editing/edit_session.h"
#include "app/shell/actions.h"
#include "app/shell/app_paths.h"
#include "app/shell/status_line.h"
#include "core/effects/effects_list.h"
#include "core/params/io_params.h"
#include "core/shell/throttled_scheduler.h"
#include "core/util/file_io.h"

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPrinter;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QTreeView;

namespace vantrel::app {

class EditingPanels;
class ImageView;
class PhotoPrefetch;
class PlacesBar;
class RecentFolders;
class RecentFoldersMenu;
class ThumbnailModel;
class ThumbnailStrip;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Work that other parts of the program attach to commands of this window.
  struct Hooks {
    std::function<void()> exportMarked;   // Ctrl+Alt+E
    std::function<void()> showChannels;
    std::function<void()> showHistogram;
    std::function<void()> showImageInfo;
    std::function<void()> checkForUpdates;
  };

  explicit MainWindow(const ShellPaths& paths, QWidget* parent = nullptr);
  explicit MainWindow(QWidget* parent = nullptr);  // the user's own paths
  ~MainWindow() override;

  Hooks& hooks() { return hooks_; }
  // Replaces the right column's contents (the editing panels plug in here).
  void SetEditingPanels(std::unique_ptr<EditingPanels> panels);
  EditingPanels* Panels() const { return panels_.get(); }
  // The open photo: chain, parameter set, key, RAW flags, schedulers, the panels' guard.
  EditSession& Session() { return *session_; }
  const EditSession& Session() const { return *session_; }

  // Settings.
  bool LoadSettingsFromRegistry();
  void SaveSettingsInRegistry();
  bool FirstRun() const { return firstRun_; }

  // Commands and status.
  void UpdateStatus();
  void SetFullScreen(bool enable);
  bool IsFullScreenMode() const { return fullScreen_; }
  void SetStayOnTop(bool on);
  void SetZoomFilter(int index);
  bool ApplyZoomBoxText();  // Enter in the zoom box
  // Printing: the view's image, fitted and centred on the printable area of each page.
  QImage ViewImageForPrinting() const;
  void PrintViewImage(QPrinter* printer) const;

  // Browser.
  // Shows `folder` in the strip and opens its first photo, or `selectFile` when it is there.
  void OpenFolder(const QString& folder, const QString& selectFile = QString());
  // Opens a folder or a photo's folder (selecting the photo): the command-line argument.
  void OpenPath(const QString& path);
  // The command-line argument: opened at first show in place of the remembered folder.
  void SetStartPath(const QString& path) { startPath_ = path; }
  void PreviousImage();
  void NextImage();
  // Opens the photo of `row` (Home, End), storing the open photo's edits first.
  void StepToImage(int row);
  void MarkSelected(bool toggleButton);
  void MarkAll();
  void ApplySort(int index);
  void ApplyFilter(int index);
  void UpdateThumbnailSize();

  // Opening photos and the edit store.
  // Ctrl+Shift+V: the copied edits onto every marked photo (through the store, with a count in
  // the status line), or onto the open photo when none is marked.
  void PasteEdits();
  void NewImagePackViewImageLoaded(const QString& path);
  // Which rows are read ahead once a photo is open: by default the next one in the strip; an
  // export stepping through the marked photos names the next marked ones.
  void SetPrefetchOrder(std::function<std::vector<int>(int row)> next) {
    prefetchOrder_ = std::move(next);
  }
  const PhotoPrefetch& Prefetch() const { return *prefetch_; }
  PhotoPrefetch& Prefetch() { return *prefetch_; }

  // Translation.
  void TranslateInterface();
  void UpdateLanguageMenu();
  void ChooseLanguage(int index);

  // State shared with other parts.
  ImageView* View() const { return imageView_; }
  ThumbnailModel* Thumbnails() const { return thumbs_; }
  ThumbnailStrip* Strip() const { return strip_; }
  QAction* Action(const char* name) const;
  QToolButton* Button(const char* name) const;
  QAction* Action(Cmd id) const;
  QToolButton* Button(Cmd id) const;
  QComboBox* SortBox() const { return cmbSort_; }
  QComboBox* FilterBox() const { return filterBox_; }
  QLineEdit* ZoomBox() const { return edZoom_; }
  QLineEdit* PathBox() const { return edPath_; }
  StatusLine* Status() const { return status_; }
  RecentFolders* Recent() const { return recentFolders_.get(); }
  QMenu* RecentMenu() const;
  QMenu* LanguageMenu() const { return commands_->LanguageMenu(); }
  QWidget* RightColumn() const;
  const ShellPaths& Paths() const { return paths_; }
  int ZoomFilterIndex() const { return fZoomFilter_; }
  bool StayOnTop() const { return fStayOnTop_; }
  QString RecentExtension() const { return fSaveFile_RecentExtension_; }
  void SetRecentExtension(const QString& e) { fSaveFile_RecentExtension_ = e; }
  QString RecentSaveFolder() const { return fSaveFile_RecentFolder_; }
  void SetRecentSaveFolder(const QString& f) { fSaveFile_RecentFolder_ = f; }
  QColor BackgroundNormal() const { return fBackgroundColor_Normal_; }
  QColor BackgroundFullScreen() const { return fBackgroundColor_FullScreen_; }
  int LeftPanelWidth() const;
  int RightPanelWidth() const;
  int BottomPanelHeight() const;
  void SetLeftPanelWidth(int w);
  void SetBottomPanelHeight(int h);
  // The window title: the open photo's name and " - ", then "Vantrel 1.0".
  QString TitleText() const;
  // SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl+C) end the program as closing the
  // window does: a running export is cancelled, the open photo's edits stored and the settings
  // written - a failure then goes to standard error, as no one may be there to answer a box -
  // and the event loop ends.
  void CloseOnTerminationSignals();

 signals:
  // A photo of the strip starts opening in the view (the measurements of bench/ start here).
  void photoOpening(const QString& path);
  // The browser turned to another folder; its thumbnails are being made.
  void folderChosen(const QString& folder);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void ConnectActions();
  void BuildLayout();
  void BuildToolbar(QWidget* toolbar);
  void CreateFolders();
  void ConnectBrowser();
  void RelayoutRightPanel();
  void PostRelayout();
  void RefreshTitle();
  void OnStripCurrentChanged(int row);
  void OnFolderChosen(const QString& folder);
  void LoadPhotoIntoView(const QString& path);
  // No photo is open any more (the folder or the filter changed): view, chain and key cleared.
  void ForgetOpenPhoto();
  int RowOfFile(const QString& file) const;
  void ScrollTool();
  void ZoomTool();
 public:
  // The common end of a crop selection (ENTER, ESC, another photo).
  void EndCropMode();
 private:
  void QuarterTurnButton(QToolButton* pressed, int turn);
  void ShowAbout();
  void AddLanguageClick();
  void RunGuarded(const std::function<void()>& work);
  QString SiteUrl(const QString& page) const;

  ShellPaths paths_;
  Hooks hooks_;
  std::unique_ptr<Commands> commands_;
  EditSession* session_ = nullptr;  // child of the window
  std::unique_ptr<EditingPanels> panels_;

  // Settings-backed fields.
  bool fStayOnTop_ = false;
  int fZoomFilter_ = 9;
  QColor fBackgroundColor_Normal_;
  QColor fBackgroundColor_FullScreen_;
  QString fSaveFile_RecentExtension_ = QStringLiteral(".jpg");
  QString fSaveFile_RecentFolder_;
  QString fOpenFile_RecentFolder_;
  bool firstRun_ = false;
  bool shownOnce_ = false;

  // Open photo.
  QString strCaptionAdd_CardPrepare_;
  bool changingFolder_ = false;
  QString startPath_;
  QString pendingSelectFile_;
  QString treeTarget_;  // the folder the tree keeps scrolling into view while it lists

  // View modes.
  bool fullScreen_ = false;
  bool prevMaximized_ = false;
  QRect prevRect_;

  // Widgets.
  QSplitter* vsplit_ = nullptr;
  QSplitter* hsplit_ = nullptr;
  QWidget* leftPanel_ = nullptr;
  QWidget* centre_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QScrollArea* rightColumn_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  QLineEdit* edPath_ = nullptr;
  QTreeView* folderTree_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  QComboBox* cmbSort_ = nullptr;
  QComboBox* filterBox_ = nullptr;  // a FilterBox
  std::unique_ptr<RecentFolders> recentFolders_;
  RecentFoldersMenu* menuRecent_ = nullptr;
  PlacesBar* places_ = nullptr;
  QLabel* lblSort_ = nullptr;
  QLabel* lblFilter_ = nullptr;
  ImageView* imageView_ = nullptr;
  ThumbnailModel* thumbs_ = nullptr;
  ThumbnailStrip* strip_ = nullptr;
  QLineEdit* edZoom_ = nullptr;
  StatusLine* status_ = nullptr;
  bool errorsToStandardError_ = false;  // closing on a signal: no box waits for an answer
  QActionGroup* languageGroup_ = nullptr;
  QString currentFolder_;
  QString lastInfo_;  // the open photo's one-line description
  std::unique_ptr<PhotoPrefetch> prefetch_;
  std::function<std::vector<int>(int row)> prefetchOrder_;
  std::optional<PhotoKeys> openedKeys_;  // the keys that came with the pixels of the photo opening
  std::shared_ptr<const MappedFile> openedFile_;  // a RAW photo's one read: preview, keys, developments
  void PrefetchAfter(const QString& path);
  // Panel sizes: the centre takes every change of the window's size.
  int leftWidth_ = 329;
  int rightWidth_ = 269;
  int bottomHeight_ = 120;
  void ApplyPanelSizes();
  bool spaceDown_ = false;
};

}  // namespace vantrel::app
