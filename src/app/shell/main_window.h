#pragma once
// The main window: folder tree and browser boxes on the left, the toolbar and image view in the
// centre, the adjustment panels on the right, the thumbnail strip and status line at the bottom.
// It only composes: the browser (app/browser/browser_controller), the view modes
// (app/view/view_modes), the open photo with its chain and schedulers (EditSession,
// app/editing), the status line (status_line), the commands (actions), the settings file
// (settings) and printing (printing) are parts of their own; the window builds them, places
// their widgets and connects what one says to what another does.
#include <QActionGroup>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/browser/browser_controller.h"
#include "app/editing/edit_session.h"
#include "app/shell/actions.h"
#include "app/shell/app_paths.h"
#include "app/shell/status_line.h"
#include "app/shell/window_hooks.h"
#include "app/view/view_modes.h"
#include "core/util/file_io.h"

class QAction;
class QPrinter;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolButton;

namespace vantrel::app {

class EditingPanels;
class ImageView;
class PhotoPrefetch;
class WindowKeys;

class MainWindow : public QMainWindow, private CommandHandlers {
  Q_OBJECT
 public:
  // Work that other parts of the program attach to commands of this window.
  using Hooks = WindowHooks;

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
  // The folder, the strip and its marks.
  BrowserController& Browser() const { return *browser_; }
  // Full screen, zoom, "Always on Top".
  ViewModes& Modes() const { return *modes_; }
  StatusLine* Status() const { return status_; }
  ImageView* View() const { return imageView_; }

  // Settings.
  void SaveSettingsInRegistry();
  bool FirstRun() const { return firstRun_; }

  // The command-line argument: opened at first show in place of the remembered folder.
  void SetStartPath(const QString& path) { startPath_ = path; }
  // The status line, the commands' enabled states and the marks' buttons brought up to date.
  void UpdateStatus();

  // Which rows are read ahead once a photo is open: by default the next one in the strip; an
  // export stepping through the marked photos names the next marked ones.
  void SetPrefetchOrder(std::function<std::vector<int>(int row)> next) {
    prefetchOrder_ = std::move(next);
  }
  const PhotoPrefetch& Prefetch() const { return *prefetch_; }
  PhotoPrefetch& Prefetch() { return *prefetch_; }

  // Printing: the view's image, fitted and centred on the printable area of each page.
  QImage ViewImageForPrinting() const;
  void PrintViewImage(QPrinter* printer) const;

  // The commands, by their object names or ids.
  QAction* Action(const char* name) const;
  QToolButton* Button(const char* name) const;
  QAction* Action(Cmd id) const;
  QToolButton* Button(Cmd id) const;
  QMenu* LanguageMenu() const { return commands_->LanguageMenu(); }
  QWidget* RightColumn() const;
  const ShellPaths& Paths() const { return paths_; }
  // The export's remembered output folder and extension (".jpg", with its point).
  QString RecentExtension() const { return fSaveFile_RecentExtension_; }
  void SetRecentExtension(const QString& e) { fSaveFile_RecentExtension_ = e; }
  QString RecentSaveFolder() const { return fSaveFile_RecentFolder_; }
  void SetRecentSaveFolder(const QString& f) { fSaveFile_RecentFolder_ = f; }
  int LeftPanelWidth() const;
  int RightPanelWidth() const;
  int BottomPanelHeight() const;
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
  void ConnectBrowser();
  void CreateFolders();
  bool LoadSettingsFromRegistry();
  void SetLeftPanelWidth(int w);
  void RelayoutRightPanel();
  void PostRelayout();
  void RefreshTitle();
  void OnPhotoChosen(int row);
  void OnFolderChosen(const QString& folder);
  void LoadPhotoIntoView(const QString& path);
  void NewImagePackViewImageLoaded(const QString& path);
  void PrefetchAfter(const QString& path);
  // What the commands of the table do (CommandHandlers).
  void ExportMarked() override;
  void SetUpPrinter() override;
  void PreviewPrint() override;
  void Exit() override;
  void TurnNone() override;
  void TurnLeft() override;
  void TurnRight() override;
  void TurnLeftButton() override;
  void TurnRightButton() override;
  void CropFromMenu() override;
  void CropButton() override;
  void ShowChannels() override;
  void ShowHistogram() override;
  void ShowImageInfo() override;
  void Undo() override;
  void Redo() override;
  void CopyEdits() override;
  void PasteEdits() override;
  void ZoomToFit() override;
  void ToggleFullScreen() override;
  void ToggleStayOnTop() override;
  void CheckForUpdates() override;
  void ContactUs() override;
  void VisitWebsite() override;
  void PreviousPhoto() override;
  void NextPhoto() override;
  void MarkButton() override;
  void AutoEnhanceGeneral() override;
  void AutoEnhanceToneMapping() override;
  void AutoEnhanceWhiteBalance() override;
  void AutoEnhance(Cmd pressed);
  // Ctrl+Shift+V: the copied edits onto every marked photo (through the store, with a count in
  // the status line), or onto the open photo when none is marked.
  void PasteCopiedEdits();
  // No photo is open any more (the folder or the filter changed): view, chain and key cleared.
  void ForgetOpenPhoto();
  // Space, the "Mark/Unmark" button: the button's state toggled (Space) and given to the
  // selected photos; "Mark/Unmark All".
  void MarkSelected(bool toggleButton);
  void MarkAll() override;
  void ChooseScrollTool() override;
  void ChooseZoomTool() override;
  // The common end of a crop selection (ENTER, ESC, another photo).
  void EndCropMode();
  // The quarter turn of `pressed` (nullptr: none); from the menu the button goes down.
  void QuarterTurn(QToolButton* pressed, bool fromMenu);
  void ShowAbout() override;
  void ExplainAddingALanguage() override;
  void TranslateInterface();
  void UpdateLanguageMenu();
  void ChooseLanguage(int index);
  void ApplyPanelSizes();
  void RunGuarded(const std::function<void()>& work);
  QString SiteUrl(const QString& page) const;

  ShellPaths paths_;
  Hooks hooks_;
  std::unique_ptr<Commands> commands_;
  EditSession* session_ = nullptr;  // child of the window
  std::unique_ptr<EditingPanels> panels_;
  BrowserController* browser_ = nullptr;  // child of the window
  ViewModes* modes_ = nullptr;            // child of the window

  // Settings-backed fields.
  QString fSaveFile_RecentExtension_ = QStringLiteral(".jpg");
  QString fSaveFile_RecentFolder_;
  QString fOpenFile_RecentFolder_;
  bool firstRun_ = false;
  bool shownOnce_ = false;

  // Open photo.
  QString strCaptionAdd_CardPrepare_;  // "NAME - " of the open photo, or nothing
  QString startPath_;

  // Widgets.
  QSplitter* vsplit_ = nullptr;
  QSplitter* hsplit_ = nullptr;
  QWidget* centre_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QScrollArea* rightColumn_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  ImageView* imageView_ = nullptr;
  StatusLine* status_ = nullptr;
  bool errorsToStandardError_ = false;  // closing on a signal: no box waits for an answer
  QActionGroup* languageGroup_ = nullptr;
  QString lastInfo_;  // the open photo's one-line description
  std::unique_ptr<PhotoPrefetch> prefetch_;
  std::function<std::vector<int>(int row)> prefetchOrder_;
  std::optional<PhotoKeys> openedKeys_;  // the keys that came with the pixels of the photo opening
  std::shared_ptr<const MappedFile> openedFile_;  // a RAW photo's one read: preview, keys, developments
  // Panel sizes: the centre takes every change of the window's size.
  int leftWidth_ = 329;
  int rightWidth_ = 269;
  int bottomHeight_ = 120;
  WindowKeys* keys_ = nullptr;  // child of the window
};

}  // namespace vantrel::app
