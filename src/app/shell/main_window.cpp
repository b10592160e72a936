/*
 * Composes the program's main window: the command table's menus and toolbar, the folder browser,
 * the image view, the adjustment column, the thumbnail strip with its status line, and an
 * EditSession for the open photo. When the browser picks a photo, OnPhotoChosen stores the edits
 * of the one being left. LoadPhotoIntoView then reads the file once (a RAW preview, a prefetched
 * result or a full load), NewImagePackViewImageLoaded starts the session, panels and history, and
 * the next photos are prefetched. The window answers the CommandHandlers that Commands::Connect
 * wires up, running most of them through RunGuarded, which turns exceptions into an error box or a
 * line on standard error. Panel sizes live in three fields that are reapplied to the splitters on
 * every resize; settings are read once at creation and written on close and on each stay-on-top
 * toggle.
 */
#include "app/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <QDateTime>
#include <cstdio>

#include "app/adapters/core_adapters.h"
#include "app/browser/recent_folders.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/adjustment_column.h"
#include "app/editing/edit_session.h"
#include "app/editing/edited_thumbnails.h"
#include "app/editing/editing_panels.h"
#include "app/i18n/translated_message.h"
#include "app/icons/app_icons.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/about_libraries.h"
#include "app/shell/actions.h"
#include "app/shell/drop_opener.h"
#include "app/shell/photo_keys.h"
#include "app/shell/printing.h"
#include "app/shell/settings.h"
#include "app/shell/termination_signals.h"
#include "app/shell/window_keys.h"
#include "app/shell/status_line.h"
#include "app/view/image_view.h"
#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"
#include "core/io/image_io.h"
#include "core/shell/view_rules.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/version.h"

namespace vantrel::app {
namespace {

// The window's client size on a first run, before it is maximized; the menu bar's height is added
// to the height.
constexpr int kDesignedClientWidth = 1295;
constexpr int kDesignedClientHeight = 800;
// Starting panel sizes in pixels, used until stored settings replace them.
constexpr int kLeftWidth = 329;
constexpr int kRightWidth = 269;
constexpr int kBottomHeight = 120;
constexpr int kToolbarHeight = 40;
constexpr int kHintDurationMs = 7000;

// Hints stay visible for seven seconds.
void ApplyHintDuration(QWidget* root) {
  // The root and every widget that exists now get the duration. Widgets created later need another
  // call, which is why SetEditingPanels repeats it for the new column.
  root->setToolTipDuration(kHintDurationMs);
  for (QWidget* w : root->findChildren<QWidget*>()) w->setToolTipDuration(kHintDurationMs);
}

}  // namespace

// Delegates to the main constructor with this user's default paths.
MainWindow::MainWindow(QWidget* parent) : MainWindow(DefaultShellPaths(), parent) {}

MainWindow::MainWindow(const ShellPaths& paths, QWidget* parent)
    : QMainWindow(parent), paths_(paths) {
  FormCreate();
}

MainWindow::~MainWindow() {
  // The keys are deleted first so no key event reaches parts being destroyed, and then the
  // session's scheduled work is stopped.
  delete keys_;  // no key reaches a window being taken down
  session_->CancelSchedulers();
}

// Looks up a widget by object name at run time; the Cmd overloads further down read the command
// table's arrays instead.
QAction* MainWindow::Action(const char* name) const {
  return findChild<QAction*>(QString::fromLatin1(name));
}
QToolButton* MainWindow::Button(const char* name) const {
  return findChild<QToolButton*>(QString::fromLatin1(name));
}
QWidget* MainWindow::RightColumn() const { return rightColumn_; }

// ---- creation --------------------------------------------------------------------------------

void MainWindow::FormCreate() {
  setObjectName(QStringLiteral("MainForm"));
  setWindowIcon(AppIcon());
  panels_ = std::make_unique<PanelHeadings>();

  // The commands must exist before BuildLayout, because BuildToolbar asks them for the toolbar
  // buttons.
  commands_ = std::make_unique<Commands>(this);
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenuBar"));
  new MenuBarMover(this, bar);
  // BuildLayout creates the browser, the view modes and the toolbar. Everything below that uses
  // browser_, modes_ or a toolbar button must therefore come after it.
  commands_->BuildMenus(bar);
  BuildLayout();
  // The browser's recent-folders menu hangs under the Recent Folders action; this needs browser_,
  // which BuildLayout created.
  Action(Cmd::RecentFolders)->setMenu(browser_->RecentMenu());
  ConnectActions();
  // The open photo: the chain of the view's bitmap (with the fast-preview tag), the parameter
  // set, both schedulers (preview 15..250 ms, RAW development 120..2000 ms).
  session_ = new EditSession(imageView_, paths_.EditStoreFolder(), this);
  // Holds photos read ahead of time; PrefetchAfter fills it and LoadPhotoIntoView takes from it.
  prefetch_ = std::make_unique<PhotoPrefetch>();
  connect(session_, &EditSession::workFailed, this, [this](const QString& m) { ShowError(this, m); });
  // The right column: the adjustment panels, built from their declarations. They hold the session
  // and the toolbar's toggles of slots 0 and 1, never this window.
  ToolbarToggles toggles;
  // The toolbar buttons exist only after BuildToolbar, so the adjustment column is built here and
  // replaces the PanelHeadings made at the top.
  toggles.autoEnhance = {Button(Cmd::BtAutoEnhance1), Button(Cmd::BtAutoEnhance2), Button(Cmd::BtAutoEnhance3)};
  toggles.turnLeft = Button(Cmd::BtTurnLeft);
  toggles.turnRight = Button(Cmd::BtTurnRight);
  SetEditingPanels(std::make_unique<AdjustmentColumn>(*session_, toggles));
  // The strip shows each photo through its stored edits, and follows when they change.
  ThumbnailModel* thumbs = browser_->Thumbnails();
  // The hook and the invalidation read the same store folder as the session, so the strip's
  // thumbnails show each photo with its stored edits.
  thumbs->SetThumbnailHook(EditedThumbnailHook(paths_.EditStoreFolder()));
  connect(session_, &EditSession::storedEditsChanged, thumbs, &ThumbnailModel::Invalidate);
  ConnectBrowser();
  // A reload only needs the panels resynced. A restore (below) also refills them and asks for a
  // fresh preview.
  connect(session_, &EditSession::chainReloaded, this, [this] { panels_->SyncEffectsChain(); });
  connect(session_, &EditSession::rawDeveloped, this, [this] {
    lastInfo_ = QString::fromStdString(session_->IOParams().ImageInfoStr());
    UpdateStatus();
  });
  // Undo, redo and pastes replace the chain: the panels show it and the view follows.
  connect(session_, &EditSession::chainRestored, this, [this] {
    // The panels are filled from the restored chain first, then synced to it, and the forced
    // preview redraws the view.
    panels_->FillPanelsFromEffectsChain();
    panels_->SyncEffectsChain();
    session_->RequestPreviewUpdate(true);
  });
  // The height gets the menu bar's hint added, so the area below the menu keeps the designed 800
  // pixels.
  resize(kDesignedClientWidth, kDesignedClientHeight + menuBar()->sizeHint().height());

  // These backgrounds are the defaults: stored settings replace them, and any value missing from
  // the file falls back to them through value_or.
  modes_->SetBackgrounds(FromTColor(0x00242220), FromTColor(0x00000000));
  // No stored settings means a first run: the window is then centred and maximized below.
  firstRun_ = !LoadSettingsFromRegistry();
  // Applying the current filter again makes the view and the zoom filter menu match it, whether it
  // came from the settings or not.
  modes_->SetZoomFilter(modes_->ZoomFilter());  // the view and the menu follow the stored choice

  // The language menu is built before the interface is translated, because the stored language
  // code was set by LoadSettingsFromRegistry.
  UpdateLanguageMenu();
  TranslateInterface();
  ApplyHintDuration(this);
  CreateFolders();

  imageView_->SetTag(kFastPreviewMarker);
  imageView_->SetMouseTool(ImageView::MouseTool::Scroll);

  panels_->CollapseAll();
  browser_->Strip()->UpdateThumbnailSize();
  if (firstRun_) {
    // Centred at the designed size, then maximized; leaving the maximized state comes back here.
    if (const QScreen* screen = QApplication::primaryScreen()) {
      // Only the rectangle is centred; the maximized state set next is left again to this designed
      // size.
      QRect r = geometry();
      r.moveCenter(screen->availableGeometry().center());
      setGeometry(r);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  // Key handling is given as callbacks, so WindowKeys never needs this window's members; each
  // callback forwards to the browser, the view, the panels or the session.
  WindowKeys::Answers keys;
  keys.toggleMark = [this] { MarkSelected(true); };
  keys.step = [this](PhotoStep step) {
    switch (step) {
      case PhotoStep::None: break;
      case PhotoStep::Previous: browser_->PreviousPhoto(); break;
      case PhotoStep::Next: browser_->NextPhoto(); break;
      case PhotoStep::First: browser_->StepToPhoto(0); break;
      // Last steps to the final row, Count() - 1: with 12 photos that is row 11.
      case PhotoStep::Last: browser_->StepToPhoto(browser_->Thumbnails()->Count() - 1); break;
    }
  };
  keys.selecting = [this] { return imageView_->HasSelection(); };
  keys.cropWaiting = [this] { return panels_->CropWaiting(); };
  // When the panels take the selection, crop mode ends; otherwise only the view's selection
  // rectangle goes away.
  keys.applySelection = [this] {
    RunGuarded([this] {
      if (panels_->ApplySelection()) EndCropMode(); else imageView_->ClearSelection();
    });
  };
  keys.cancelSelection = [this] {
    RunGuarded([this] {
      if (panels_->CancelSelection()) EndCropMode(); else imageView_->ClearSelection();
    });
  };
  keys.fullScreen = [this] { return modes_->FullScreen(); };
  keys.leaveFullScreen = [this] { modes_->SetFullScreen(false); };
  keys.showOriginal = [this](bool shown) { session_->ShowOriginal(shown); };
  keys.zoomBox = modes_->ZoomBox();
  // Owned through keys_ and deleted first in the destructor.
  keys_ = new WindowKeys(this, std::move(keys));
  // A folder or photo dropped onto the window opens as the command-line argument does.
  new DropOpener(this, [this](const QString& path) { RunGuarded([&] { browser_->OpenPath(path); }); });
}

QAction* MainWindow::Action(Cmd id) const { return commands_->Action(id); }
QToolButton* MainWindow::Button(Cmd id) const { return commands_->Button(id); }

void MainWindow::ConnectActions() {
  // Every command of the table runs its handler (below); the zoom filters and the languages are
  // lists of their own.
  commands_->Connect(*this);
  // Each zoom filter action carries its filter index in its data, and triggering it passes that
  // index to the view modes.
  for (QAction* a : commands_->ZoomFilterGroup()->actions()) {
    const int i = a->data().toInt();
    connect(a, &QAction::triggered, modes_, [this, i] { modes_->SetZoomFilter(i); });
  }
}

// ---- the commands' handlers ------------------------------------------------------------------

void MainWindow::ExportMarked() {
  // Runs only when the folder shows photos and an export hook is set; otherwise the command does
  // nothing.
  if (browser_->Thumbnails()->Count() > 0 && hooks_.exportMarked) RunGuarded(hooks_.exportMarked);
}
void MainWindow::SetUpPrinter() { ShowPrinterSetup(this); }
void MainWindow::PreviewPrint() { ShowPrintPreview(this, [this] { return ViewImageForPrinting(); }); }
void MainWindow::Exit() { close(); }
// With no button, QuarterTurn raises both turn buttons, which selects the "none" turn.
void MainWindow::TurnNone() { QuarterTurn(nullptr, true); }
void MainWindow::TurnLeft() { QuarterTurn(Button(Cmd::BtTurnLeft), true); }
void MainWindow::TurnRight() { QuarterTurn(Button(Cmd::BtTurnRight), true); }
// The buttons pass fromMenu false because the click has already toggled the button; the menu
// variants above press it first.
void MainWindow::TurnLeftButton() { QuarterTurn(Button(Cmd::BtTurnLeft), false); }
void MainWindow::TurnRightButton() { QuarterTurn(Button(Cmd::BtTurnRight), false); }
void MainWindow::CropFromMenu() {
  if (browser_->Thumbnails()->Count() == 0) return;
  // Pressing the crop button through its exclusive group raises the scroll and zoom buttons, so
  // the toolbar shows the crop tool as the menu asked.
  Button(Cmd::BtCrop)->setChecked(true);
  RunGuarded([this] { panels_->Crop(); });
}
void MainWindow::CropButton() {
  if (browser_->Thumbnails()->Count() == 0) return;
  RunGuarded([this] { panels_->Crop(); });
}
void MainWindow::ShowChannels() { if (hooks_.showChannels) RunGuarded(hooks_.showChannels); }
void MainWindow::ShowHistogram() { if (hooks_.showHistogram) RunGuarded(hooks_.showHistogram); }
void MainWindow::ShowImageInfo() { if (hooks_.showImageInfo) RunGuarded(hooks_.showImageInfo); }
void MainWindow::Undo() { RunGuarded([this] { session_->Undo(); }); }
void MainWindow::Redo() { RunGuarded([this] { session_->Redo(); }); }
void MainWindow::CopyEdits() { session_->CopyEdits(); }
void MainWindow::PasteEdits() { RunGuarded([this] { PasteCopiedEdits(); }); }
void MainWindow::ZoomToFit() { modes_->ZoomToFit(); }
void MainWindow::ToggleFullScreen() { modes_->SetFullScreen(!modes_->FullScreen()); }
void MainWindow::ToggleStayOnTop() {
  modes_->SetStayOnTop(!modes_->StayOnTop());
  SaveSettingsInRegistry();
}
void MainWindow::CheckForUpdates() { if (hooks_.checkForUpdates) RunGuarded(hooks_.checkForUpdates); }
void MainWindow::ContactUs() { QDesktopServices::openUrl(QUrl(SiteUrl(QStringLiteral("support.html")))); }
void MainWindow::VisitWebsite() { QDesktopServices::openUrl(QUrl(SiteUrl(QString()))); }
void MainWindow::PreviousPhoto() { browser_->PreviousPhoto(); }
void MainWindow::NextPhoto() { browser_->NextPhoto(); }
void MainWindow::MarkButton() { MarkSelected(false); }
void MainWindow::AutoEnhanceGeneral() { AutoEnhance(Cmd::BtAutoEnhance1); }
void MainWindow::AutoEnhanceToneMapping() { AutoEnhance(Cmd::BtAutoEnhance2); }
void MainWindow::AutoEnhanceWhiteBalance() { AutoEnhance(Cmd::BtAutoEnhance3); }

void MainWindow::AutoEnhance(Cmd pressed) {
  // A group that may be all up: the other two go up.
  const Cmd group[3] = {Cmd::BtAutoEnhance1, Cmd::BtAutoEnhance2, Cmd::BtAutoEnhance3};
  // The method is the pressed button's position plus one: BtAutoEnhance2 gives 2. The other two
  // are raised, so at most one is down, and all may be up.
  int method = 0;
  for (int j = 0; j < 3; ++j) {
    if (group[j] == pressed)
      method = j + 1;
    else
      Button(group[j])->setChecked(false);
  }
  // The click has already toggled the pressed button, so clicking a button that was down gives
  // down false and turns the enhancement off.
  const bool down = Button(pressed)->isChecked();
  RunGuarded([this, method, down] { panels_->AutoEnhance(method, down); });
}

void MainWindow::BuildToolbar(QWidget* toolbar) {
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  // Each button comes from the command table, is parented to the toolbar and is added to the row
  // in the order called below.
  auto button = [&](Cmd id) {
    QToolButton* b = commands_->MakeButton(id, toolbar);
    row->addWidget(b);
    return b;
  };
  auto separator = [&] {
    auto* line = new QFrame(toolbar);
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #606060;"));
    line->setFixedWidth(9);
    row->addWidget(line);
  };
  button(Cmd::BtPrevious);
  button(Cmd::BtNext);
  separator();
  button(Cmd::BtMark);
  button(Cmd::BtMarkAll);
  separator();
  QToolButton* scroll = button(Cmd::BtScroll);
  QToolButton* zoom = button(Cmd::BtZoom);
  row->addWidget(modes_->MakeZoomBox(toolbar));
  row->addStretch(1);
  button(Cmd::BtTurnLeft);
  button(Cmd::BtTurnRight);
  QToolButton* crop = button(Cmd::BtCrop);
  separator();
  button(Cmd::BtAutoEnhance1);
  button(Cmd::BtAutoEnhance2);
  button(Cmd::BtAutoEnhance3);

  // Mouse tools: one radio group, the scroll tool pressed at start.
  auto* tools = new QButtonGroup(toolbar);
  // Scroll, zoom and crop form one exclusive group, so pressing one raises the others; the scroll
  // button starts pressed, matching the view's starting tool.
  tools->setExclusive(true);
  tools->addButton(scroll);
  tools->addButton(zoom);
  tools->addButton(crop);
  scroll->setChecked(true);
}

void MainWindow::BuildLayout() {
  // The layout nests a vertical splitter (upper area over the bottom panel) around a horizontal
  // one (folder panel, centre, right column).
  auto* root = new QWidget(this);
  auto* rootLayout = new QVBoxLayout(root);
  rootLayout->setContentsMargins(0, 7, 0, 0);  // the 7-pixel spacer under the title
  rootLayout->setSpacing(0);

  // Left panel: the browser's path box, places, folder tree, sort and filter boxes. The strip
  // goes into the bottom panel below.
  browser_ = new BrowserController(paths_.settingsFile, paths_.pictures, this);

  // Centre: toolbar over the image view.
  centre_ = new QWidget;
  auto* centre = new QVBoxLayout(centre_);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->setSpacing(0);
  toolbar_ = new QWidget;
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->setFixedHeight(kToolbarHeight);
  imageView_ = new ImageView;
  imageView_->setObjectName(QStringLiteral("ImagePackView1"));
  modes_ = new ViewModes(this, imageView_);
  BuildToolbar(toolbar_);
  centre->addWidget(toolbar_);
  centre->addWidget(imageView_, 1);

  // Right column: the adjustment panels, disabled until a photo opens.
  rightColumn_ = new QScrollArea;
  rightColumn_->setObjectName(QStringLiteral("RightColumn"));
  rightColumn_->setWidgetResizable(true);
  rightColumn_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rightColumn_->setWidget(panels_->Widget());
  rightColumn_->setEnabled(false);

  hsplit_ = new QSplitter(Qt::Horizontal);
  hsplit_->setHandleWidth(5);
  hsplit_->addWidget(browser_->FolderPanel());
  hsplit_->addWidget(centre_);
  hsplit_->addWidget(rightColumn_);
  // Only the centre takes extra width when the window grows; the side panels keep their sizes, and
  // the centre cannot be collapsed.
  hsplit_->setStretchFactor(0, 0);
  hsplit_->setStretchFactor(1, 1);
  hsplit_->setStretchFactor(2, 0);
  hsplit_->setCollapsible(1, false);

  // Bottom panel: the strip over the status line.
  bottomPanel_ = new QWidget;
  bottomPanel_->setObjectName(QStringLiteral("BottomPanel"));
  auto* bottom = new QVBoxLayout(bottomPanel_);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  status_ = new StatusLine;
  bottom->addWidget(browser_->Strip(), 1);
  bottom->addWidget(status_);

  // The upper area takes extra height and cannot be collapsed; the bottom panel keeps its stored
  // height.
  vsplit_ = new QSplitter(Qt::Vertical);
  vsplit_->setHandleWidth(10);
  vsplit_->addWidget(hsplit_);
  vsplit_->addWidget(bottomPanel_);
  vsplit_->setStretchFactor(0, 1);
  vsplit_->setStretchFactor(1, 0);
  vsplit_->setCollapsible(0, false);
  rootLayout->addWidget(vsplit_);
  setCentralWidget(root);

  leftWidth_ = kLeftWidth;
  rightWidth_ = kRightWidth;
  bottomHeight_ = kBottomHeight;
  ApplyPanelSizes();
  // A drag of a handle is recorded, so later resizes and the saved settings keep the width the
  // user chose.
  connect(hsplit_, &QSplitter::splitterMoved, this, [this] {
    leftWidth_ = hsplit_->sizes().value(0);
    rightWidth_ = hsplit_->sizes().value(2);
  });

  // The splitters' own resize events are watched; see eventFilter for why this matters.
  hsplit_->installEventFilter(this);
  vsplit_->installEventFilter(this);
  // These widgets are what full screen hides. fullScreenLeft then reapplies the panel sizes, since
  // ApplyPanelSizes does nothing while in full screen.
  modes_->SetChrome({browser_->FolderPanel(), toolbar_, rightColumn_, bottomPanel_});
  connect(modes_, &ViewModes::fullScreenLeft, this, &MainWindow::ApplyPanelSizes);
  connect(modes_, &ViewModes::zoomed, this, &MainWindow::UpdateStatus);
  connect(modes_, &ViewModes::stayOnTopChanged, this, [this](bool on) { Action(Cmd::AlwaysOnTop)->setChecked(on); });
  connect(modes_, &ViewModes::zoomFilterChanged, this, [this](int index) {
    for (QAction* a : commands_->ZoomFilterGroup()->actions()) a->setChecked(a->data().toInt() == index);
  });
  // The splitter above the strip stores the open photo's edits when it is moved.
  connect(vsplit_, &QSplitter::splitterMoved, this, [this] {
    bottomHeight_ = vsplit_->sizes().value(1);
    RunGuarded([this] { session_->SaveNonDestructiveEdits(); });
  });
}

void MainWindow::ConnectBrowser() {
  // The browser says what happens; the window answers with the open photo and the status line.
  connect(browser_, &BrowserController::leavingPhoto, this,
          [this] { RunGuarded([this] { session_->SaveNonDestructiveEdits(); }); });
  connect(browser_, &BrowserController::folderChosen, this, &MainWindow::OnFolderChosen);
  // An emptied list clears the title's file prefix and drops the open photo, its prefetched
  // neighbours and the status text.
  connect(browser_, &BrowserController::listEmptied, this, [this] {
    strCaptionAdd_CardPrepare_.clear();
    ForgetOpenPhoto();
    RefreshTitle();
  });
  connect(browser_, &BrowserController::photoChosen, this, &MainWindow::OnPhotoChosen);
  connect(browser_, &BrowserController::statusChanged, this, &MainWindow::UpdateStatus);
}

void MainWindow::CreateFolders() {
  const QString samples = paths_.SamplesFolder();
  // An error is reported only when the folder is missing and cannot be made.
  if (!QFileInfo(samples).isDir() && !QDir().mkpath(samples)) {
    TranslatedMessageDlg(this, Tr("Unable to create directory for Samples:") + QLatin1Char('\n') + samples,
                         MsgType::Error, QMessageBox::Ok);
  }
  // The colour and edit-store folders live inside the samples folder, so nothing more is attempted
  // without it.
  if (!QFileInfo(samples).isDir()) return;
  const QString colors = paths_.ColorsFolder();
  // The empty Custom.pal is written only when the colours folder did not exist and was just made;
  // an existing folder is left as it is.
  if (!QFileInfo(colors).isDir() && QDir().mkpath(colors)) {
    const QString pal = QDir(colors).filePath(QStringLiteral("Custom.pal"));
    QFile file(pal);
    // Opening for writing creates the empty file, and the QFile destructor closes it.
    if (!file.open(QIODevice::WriteOnly)) {
      // This message is shown as it is, untranslated.
      TranslatedMessageDlg(this, QStringLiteral("Failed to create file: %1").arg(pal), MsgType::Error,
                           QMessageBox::Ok);
    }
  }
  const QString store = paths_.EditStoreFolder();
  if (!QFileInfo(store).isDir() && !QDir().mkpath(store)) {
    TranslatedMessageDlg(this, Tr("Unable to create directory:") + QLatin1Char('\n') + store,
                         MsgType::Error, QMessageBox::Ok);
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  // The sizes are reapplied on every show, because the splitters only get their real size once the
  // window is on screen.
  QMainWindow::showEvent(event);
  ApplyPanelSizes();
  // FormShow runs only on the first show; later shows, such as after a minimize, skip it.
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void MainWindow::FormShow() {
  UpdateStatus();
  // Filter box: every readable type, the first entry ("All graphics") selected.
  browser_->ShowFilters(ReadableFileFilters());
  browser_->Strip()->PlaceEmptyLabel(width());
  // The start path is used once and cleared, so it cannot reopen on a later call.
  if (!startPath_.isEmpty()) {
    const QString path = startPath_;
    startPath_.clear();
    browser_->OpenPath(path);
  }
  // When no start path opened a folder, the last open folder is used if it still exists, otherwise
  // the pictures folder.
  if (browser_->Folder().isEmpty()) {
    const QString start = !fOpenFile_RecentFolder_.isEmpty() && QFileInfo(fOpenFile_RecentFolder_).isDir()
                              ? fOpenFile_RecentFolder_
                              : paths_.pictures;
    browser_->OpenFolder(start);
  }
  // The keys start on the strip, not in the read-only path box.
  browser_->Strip()->setFocus();
}

// ---- settings --------------------------------------------------------------------------------

bool MainWindow::LoadSettingsFromRegistry() {
  const std::optional<ShellSettings> stored = ReadShellSettings(paths_.settingsFile);
  // A missing settings file leaves every default in place and reports a first run to FormCreate.
  if (!stored) return false;
  const ShellSettings& v = *stored;
  QRect g = geometry();
  if (v.windowX) g.moveLeft(*v.windowX);
  if (v.windowY) g.moveTop(*v.windowY);
  // A stored size below 200 by 150 pixels is raised to that minimum, so a broken value cannot
  // shrink the window out of sight.
  if (v.windowW) g.setWidth(std::max(200, *v.windowW));
  if (v.windowH) g.setHeight(std::max(150, *v.windowH));
  setGeometry(g);
  // A stored false actively clears maximized, minimized and full screen; a missing value leaves
  // the state alone.
  if (v.maximized) {
    if (*v.maximized)
      setWindowState(windowState() | Qt::WindowMaximized);
    else
      setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  }
  // A stored background that is absent keeps the current one.
  modes_->SetBackgrounds(v.backgroundNormal.value_or(modes_->NormalBackground()),
                         v.backgroundFullScreen.value_or(modes_->FullScreenBackground()));
  if (v.zoomFilter) modes_->SetZoomFilter(*v.zoomFilter);
  // Only the code is set here; the language menu and the texts follow it later in FormCreate.
  if (v.language) GlobalTranslation().SetCurrentCode(v.language->toStdString());
  if (v.saveRecentExtension) fSaveFile_RecentExtension_ = *v.saveRecentExtension;
  if (v.saveRecentFolder) fSaveFile_RecentFolder_ = *v.saveRecentFolder;
  if (v.openRecentFolder) fOpenFile_RecentFolder_ = *v.openRecentFolder;
  if (v.stayOnTop) modes_->RestoreStayOnTop(*v.stayOnTop);
  if (v.leftWidth) SetLeftPanelWidth(*v.leftWidth);
  // "OpenDialog_RightWidth" is written but the right column keeps its designed width.
  if (v.gridHeight) SetBottomPanelHeight(*v.gridHeight);
  if (v.sorting) browser_->RestoreSort(*v.sorting);
  return true;
}

void MainWindow::SaveSettingsInRegistry() {
  const bool maximized = modes_->StoredMaximized();
  // The normal rectangle, also while maximized or in full screen.
  const QRect g = modes_->StoredRect();
  ShellSettings v;
  v.windowX = g.x();
  v.windowY = g.y();
  v.windowW = g.width();
  v.windowH = g.height();
  v.maximized = maximized;
  v.backgroundNormal = modes_->NormalBackground();
  v.backgroundFullScreen = modes_->FullScreenBackground();
  v.zoomFilter = modes_->ZoomFilter();
  v.language = QString::fromStdString(GlobalTranslation().CurrentCode());
  v.saveRecentExtension = fSaveFile_RecentExtension_;
  v.saveRecentFolder = fSaveFile_RecentFolder_;
  v.openRecentFolder = fOpenFile_RecentFolder_;
  v.stayOnTop = modes_->StayOnTop();
  v.leftWidth = LeftPanelWidth();
  v.rightWidth = RightPanelWidth();
  v.gridHeight = BottomPanelHeight();
  v.sorting = browser_->SortIndex();
  // Every field is filled, so each save writes a complete set, not only the changed values.
  WriteShellSettings(paths_.settingsFile, v);
}

int MainWindow::LeftPanelWidth() const { return leftWidth_; }
int MainWindow::RightPanelWidth() const { return rightWidth_; }
int MainWindow::BottomPanelHeight() const { return bottomHeight_; }

void MainWindow::SetLeftPanelWidth(int w) {
  // Negative widths are raised to 0. The folder tree is refreshed so it fits its new width.
  leftWidth_ = std::max(0, w);
  ApplyPanelSizes();
  browser_->RefreshTree();
}

void MainWindow::SetBottomPanelHeight(int h) {
  bottomHeight_ = std::max(0, h);
  ApplyPanelSizes();
  browser_->Strip()->UpdateThumbnailSize();
}

void MainWindow::ApplyPanelSizes() {
  // In full screen the chrome is hidden, and the stored sizes are left untouched until
  // fullScreenLeft calls this again.
  if (modes_->FullScreen()) return;
  // The width used is at least left + right + 100, so the centre keeps some room even when the
  // splitter is still narrow.
  const int width = std::max(hsplit_->width(), leftWidth_ + rightWidth_ + 100);
  const int height = std::max(vsplit_->height(), bottomHeight_ + 100);
  // For example, with a 1000-pixel splitter, 329 left, 269 right and two 5-pixel handles, the
  // centre gets 1000 - 329 - 269 - 10 = 392. Vertically, with a 600-pixel splitter, a 120-pixel
  // bottom and a 10-pixel handle, the upper area gets 470. Neither gets less than 50.
  const int handles = 2 * hsplit_->handleWidth();
  hsplit_->setSizes({leftWidth_, std::max(50, width - leftWidth_ - rightWidth_ - handles), rightWidth_});
  vsplit_->setSizes({std::max(50, height - bottomHeight_ - vsplit_->handleWidth()), bottomHeight_});
}

// ---- close -----------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing is never refused; a failing save is shown and the window still closes.
  RunGuarded([this] { session_->SaveNonDestructiveEdits(); });
  // This runs after the edits are stored, so the saved settings describe the window as it closes,
  // with the temporary folder and the schedulers cleared after.
  SaveSettingsInRegistry();
  CleanAppTempFolder();
  // The schedulers are cancelled only after the save, so the final save does not race with pending
  // preview or RAW work.
  session_->CancelSchedulers();
  event->accept();
}

void MainWindow::RunGuarded(const std::function<void()>& work) {
  // Only std::exception is caught; other thrown types pass on to the caller.
  try {
    work();
  } catch (const std::exception& e) {
    // After a termination signal, errors go to standard error, so no modal box can hold up the
    // quit.
    if (errorsToStandardError_) {
      std::fprintf(stderr, "vantrel: %s\n", e.what());
      return;
    }
    // The default error display: the message of the failure, translated.
    ShowError(this, QString::fromUtf8(e.what()));
  }
}

void MainWindow::CloseOnTerminationSignals() {
  auto* termination = new TerminationSignals(this);
  connect(termination, &TerminationSignals::requested, this, [this] {
    // The running export is asked to stop first. close then runs closeEvent, which saves edits and
    // settings, and quit ends the event loop.
    status_->RequestCancel();  // an export stops after its photo
    errorsToStandardError_ = true;
    close();
    QCoreApplication::quit();
  });
}

// ---- status and commands ---------------------------------------------------------------------

void MainWindow::UpdateStatus() {
  const ThumbnailModel* thumbs = browser_->Thumbnails();
  const int n = thumbs->Count();
  const bool photos = n > 0;
  commands_->UpdateEnabled(photos);
  // The adjustment column needs both photos in the list and an image in the view.
  rightColumn_->setEnabled(photos && imageView_->HasImage());
  if (photos && imageView_->HasImage() && !lastInfo_.isEmpty())
    // Built anew each time: its words follow the pack's language (TranslateInterface ends here).
    status_->ShowText(QStringLiteral("  ") + Tr("Size:") + QLatin1Char(' ') +
                      QString::fromStdString(session_->IOParams().ImageInfoStr()) +
                      (session_->CameraUnsupported()
                           ? QStringLiteral("  -  ") + Tr(kCameraJpegNote)
                           : QString()));
  else
    status_->ShowText(photos ? QStringLiteral("  ") + Tr("Size:") + QLatin1Char(' ') : QString());
  const int marked = thumbs->MarkedCount();
  status_->ShowMarked(marked, n);
  Button(Cmd::BtMarkAll)->setChecked(marked == n);
  Button(Cmd::BtMark)->setChecked(browser_->SelectedPhotoMarked());
  PostRelayout();
}

// The single-shot timer with zero delay runs the relayout after the current events are handled,
// once pending layout changes have taken effect.
void MainWindow::PostRelayout() { QTimer::singleShot(0, this, &MainWindow::RelayoutRightPanel); }

void MainWindow::RelayoutRightPanel() {
  panels_->Relayout();
  if (QWidget* w = rightColumn_->widget()) w->updateGeometry();
  rightColumn_->update();
}

QString MainWindow::TitleText() const {
  return strCaptionAdd_CardPrepare_ + QString::fromLatin1(kApplicationTitle) + QLatin1Char(' ') +
         QString::fromLatin1(kVersion);
}

void MainWindow::RefreshTitle() { setWindowTitle(TitleText()); }

void MainWindow::ChooseScrollTool() {
  // With no photos the tool is not changed and the selection stays.
  if (browser_->Thumbnails()->Count() == 0) return;
  imageView_->SetMouseTool(ImageView::MouseTool::Scroll);
  imageView_->viewport()->setToolTip(QString());  // the crop hint goes with the selection
  if (imageView_->HasSelection()) imageView_->ClearSelection();
}

void MainWindow::ChooseZoomTool() {
  if (browser_->Thumbnails()->Count() == 0) return;
  imageView_->SetMouseTool(ImageView::MouseTool::Zoom);
  imageView_->viewport()->setToolTip(QString());
  if (imageView_->HasSelection()) imageView_->ClearSelection();
}

void MainWindow::EndCropMode() {
  // Hints off, no mouse interaction, then the Scroll tool put down and its click run.
  imageView_->viewport()->setToolTip(QString());
  // The tool is set to None first. If the list is empty, ChooseScrollTool returns at once and the
  // view keeps no mouse tool.
  imageView_->SetMouseTool(ImageView::MouseTool::None);
  Button(Cmd::BtScroll)->setChecked(true);
  ChooseScrollTool();
}

void MainWindow::QuarterTurn(QToolButton* pressed, bool fromMenu) {
  QToolButton* left = Button(Cmd::BtTurnLeft);
  QToolButton* right = Button(Cmd::BtTurnRight);
  // No button means "no turn": both buttons go up. From a menu, the chosen button is pressed. From
  // a click, the button already has its new state.
  if (!pressed) {
    left->setChecked(false);
    right->setChecked(false);
  } else if (fromMenu) {
    pressed->setChecked(true);
  }
  // The two buttons exclude each other: whichever was just pressed raises the other.
  if (pressed == left && left->isChecked()) right->setChecked(false);
  if (pressed == right && right->isChecked()) left->setChecked(false);
  // The state is -1 for left, 1 for right and 0 for none. For example, choosing Turn Left from the
  // menu while Right is down presses Left, raises Right and gives -1.
  const int state = left->isChecked() ? -1 : (right->isChecked() ? 1 : 0);
  // The matching Rotate menu entry is checked, so the menu and the buttons show the same turn.
  Action(state < 0 ? Cmd::TurnLeft : (state > 0 ? Cmd::TurnRight : Cmd::TurnNone))->setChecked(true);
  RunGuarded([this, state] { panels_->QuarterTurn(state); });
}

// An empty page gives the base address followed by "/".
QString MainWindow::SiteUrl(const QString& page) const {
  // The site the update check asks: the environment, the setting, or the built-in address.
  return UpdateBaseUrl(paths_) + QLatin1Char('/') + page;
}

void MainWindow::ShowAbout() {
  const QString title = QString::fromLatin1(kApplicationTitle);
  const QString text =
      title + QLatin1Char('\n') + QStringLiteral("Version: ") + QString::fromLatin1(kVersion) +
      QStringLiteral("\n\n") +
      QStringLiteral("This program is provided as it is, for your own photos, without warranty of any kind.\n") +
      QStringLiteral("Website: ") + UpdateBaseUrl(paths_) + QStringLiteral("\n\n") +
      QStringLiteral("This program is protected by copyright law and international treaties.\n"
                     "Unauthorised reproduction or distribution of this program, or any portion of it,\n"
                     "may result in civil and criminal penalties.\n\n") +
      QStringLiteral("Copyright (c) %1 the Vantrel authors. All rights reserved.").arg(QDate::currentDate().year());
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("AboutBox"));
  // Under the program's own text: the libraries it is built on, with their licences.
  box.setInformativeText(LibrariesText());
  box.exec();
}

QImage MainWindow::ViewImageForPrinting() const {
  const TIEBitmap& b = imageView_->Bitmap();
  // An empty view bitmap gives a null QImage, which printing and preview receive as it is.
  return b.Empty() ? QImage() : BitmapToQImage(b);
}

void MainWindow::PrintViewImage(QPrinter* printer) const { PrintImage(printer, ViewImageForPrinting()); }

// ---- window events ---------------------------------------------------------------------------

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ApplyPanelSizes();
  if (browser_) browser_->Strip()->PlaceEmptyLabel(width());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning false afterwards lets the splitters handle their resize as usual.
  if ((watched == hsplit_ || watched == vsplit_) && event->type() == QEvent::Resize) {
    // The window's size reaches the splitters after the window's own resize event: keep the
    // panels at their stored sizes here, where the splitters' new size is known.
    ApplyPanelSizes();
  }
  return false;
}

// ---- browser ---------------------------------------------------------------------------------

void MainWindow::OnFolderChosen(const QString& folder) {
  // Stored with native separators; it is written to the settings on close and reopened by FormShow
  // on the next start.
  fOpenFile_RecentFolder_ = QDir::toNativeSeparators(folder);
  ForgetOpenPhoto();
}

void MainWindow::ForgetOpenPhoto() {
  session_->Forget();
  prefetch_->Drop();
  lastInfo_.clear();
}

void MainWindow::MarkSelected(bool toggleButton) {
  QToolButton* button = Button(Cmd::BtMark);
  // From a key the button is flipped here first; from a click its new state is already set. Either
  // way the browser follows the button.
  if (toggleButton) button->setChecked(!button->isChecked());
  browser_->MarkSelected(button->isChecked());
}

void MainWindow::MarkAll() { browser_->MarkAll(Button(Cmd::BtMarkAll)->isChecked()); }

void MainWindow::OnPhotoChosen(int row) {
  // About to show another photo: store the edits of the one being left.
  RunGuarded([this] { session_->SaveNonDestructiveEdits(); });
  // Any pending crop is cancelled and the Scroll tool restored before another photo replaces the
  // view's image.
  if (imageView_->HasSelection() || panels_->CropWaiting()) {
    panels_->CancelSelection();
    imageView_->ClearSelection();
    EndCropMode();
  }
  // A negative row means no photo is selected: the edits are saved but nothing new is loaded.
  if (row < 0) return;
  LoadPhotoIntoView(browser_->Thumbnails()->PathAt(row));
}

// ---- opening photos --------------------------------------------------------------------------

void MainWindow::LoadPhotoIntoView(const QString& path) {
  emit photoOpening(path);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Keys and file from an earlier open are dropped, so a failed read cannot hand them on to the
  // next photo.
  openedKeys_.reset();
  openedFile_.reset();
  try {
    TIEBitmap bitmap;
    // One read of the file: the pixels shown, the keys that find the photo's edits and, for a RAW
    // photo, every development come from the same bytes. A RAW photo shows its embedded preview
    // at once; its development follows on a worker, its keys are computed after the preview is
    // on the screen.
    bool cameraUnsupported = false;
    bool preview = false;
    // A RAW file is opened once and kept in openedFile_, so the preview, the full load and later
    // developments all read the same bytes.
    if (IsRawFile(path.toStdString())) {
      openedFile_ = OpenPhoto(path.toStdString());
      preview = LoadRawPreview(*openedFile_, bitmap, session_->IOParams(), cameraUnsupported);
      // When the camera preview cannot be read, the photo is developed in full at once.
      if (!preview) LoadPhoto(*openedFile_, bitmap, session_->IOParams());
    } else {
      TIOParams filled;
      PhotoKeys keys;
      // A prefetched photo brings its bitmap, parameters and keys, so the file is not read again;
      // otherwise the photo is loaded and the keys are computed in the same pass.
      if (prefetch_->Take(path.toStdString(), session_->IOParams(), bitmap, filled, keys)) {
        session_->IOParams().Assign(filled);
      } else {
        LoadPhotoWithKeys(path.toStdString(), bitmap, session_->IOParams(), keys);
      }
      openedKeys_ = std::move(keys);
    }
    // Development ahead of time starts only for a readable preview from a supported camera.
    const bool rawPreview = preview && !cameraUnsupported;
    if (rawPreview) session_->DevelopAhead(path, openedFile_);
    imageView_->SetDisplayTransform(DisplayTransformFor(session_->IOParams().InputICCProfile));
    imageView_->SetBitmap(std::move(bitmap));
    // A new image resets the chain: records gone, original bitmap freed, chain off.
    session_->Chain().IE_Reset(true);
    // The flag is read by UpdateStatus, which adds the camera note to the size text.
    session_->SetCameraUnsupported(cameraUnsupported);
    // The camera's preview is on the screen before the keys are read and the edits applied.
    if (rawPreview) imageView_->viewport()->repaint();
    lastInfo_ = QString::fromStdString(session_->IOParams().ImageInfoStr());
  } catch (const std::exception& e) {
    // On failure the cursor comes back, everything about the photo is dropped, the title names the
    // file that failed, and NewImagePackViewImageLoaded is not reached.
    QApplication::restoreOverrideCursor();
    openedKeys_.reset();
    openedFile_.reset();
    session_->Forget();
    lastInfo_.clear();
    strCaptionAdd_CardPrepare_ = QFileInfo(path).fileName() + QStringLiteral(" - ");
    RefreshTitle();
    ShowError(this, QString::fromUtf8(e.what()));
    UpdateStatus();
    return;
  }
  // Success: the cursor is restored before the second stage sets its own busy cursor.
  QApplication::restoreOverrideCursor();
  NewImagePackViewImageLoaded(path);
}

void MainWindow::NewImagePackViewImageLoaded(const QString& path) {
  // While the session asks to skip loading events, the second stage and the prefetch are not run.
  if (session_->SkipLoadingEvent()) return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The guard's destructor restores the cursor on every way out of this function, also after a
  // failed step.
  struct CursorGuard {
    ~CursorGuard() { QApplication::restoreOverrideCursor(); }
  } guard;  // restored also when a step fails
  RunGuarded([&] {
    rightColumn_->setEnabled(true);
    // Key, RAW flag, RAW options reset and restored from KEY.nder, chain from KEY.ndeg or off.
    session_->BeginPhoto(path, openedKeys_ ? &*openedKeys_ : nullptr, std::move(openedFile_));
    // BeginPhoto received the file by move and a pointer to the keys, so both are cleared now that
    // it has used them.
    openedKeys_.reset();
    openedFile_.reset();
    if (const QString problem = session_->TakeEditStoreProblem(); !problem.isEmpty()) ShowError(this, problem);
    panels_->ShowRAWPanel(session_->IsRAW());
    // Scheduled work is cancelled before the RAW parameters are shown, and the skip guard keeps
    // that display from starting new loading work.
    session_->CancelSchedulers();
    {
      EditSession::SkipGuard skip(*session_);
      panels_->ShowRAWParams();
    }
    panels_->FillPanelsFromEffectsChain();
    panels_->SyncEffectsChain();
    // What the photo opened with is what the store holds: only a change of the user's is saved.
    session_->MarkEditsSaved();
    // For a RAW photo one scheduler tick runs before the chain is updated.
    if (session_->IsRAW()) session_->RawScheduler().Tick();
    session_->Chain().Update(true);
    imageView_->ImageChanged();
    // The photo counts as loaded and updated only when the RAW developer is idle; otherwise
    // development is still under way.
    session_->SetImageIsLoadedAndUpdated(!session_->RawDeveloper()->Busy());
    session_->StartHistory();
    strCaptionAdd_CardPrepare_ = QFileInfo(path).fileName() + QStringLiteral(" - ");
    RefreshTitle();
    UpdateStatus();
  });
  // Runs outside the guarded block, so neighbours are prefetched even when a step above failed.
  PrefetchAfter(path);
}

void MainWindow::PrefetchAfter(const QString& path) {
  const ThumbnailModel* thumbs = browser_->Thumbnails();
  const int row = browser_->Strip()->SelectedRow();
  // The prefetch happens only if the selected row still shows this photo; if the user has moved
  // on, nothing is requested.
  if (row < 0 || row >= thumbs->Count() || thumbs->PathAt(row) != path) return;
  std::vector<std::string> paths;
  // Without a custom order only the next row is read ahead. Out-of-range rows and the current row
  // are dropped: on the last of 5 rows, row 4, the default {5} leaves an empty request.
  for (int next : prefetchOrder_ ? prefetchOrder_(row) : std::vector<int>{row + 1})
    if (next >= 0 && next < thumbs->Count() && next != row)
      paths.push_back(thumbs->PathAt(next).toStdString());
  prefetch_->Request(paths, session_->IOParams());
}

void MainWindow::PasteCopiedEdits() {
  // Nothing has been copied: paste does nothing.
  if (!session_->HasCopiedEdits()) return;
  const QStringList marked = browser_->Thumbnails()->MarkedPaths();
  // With no photos marked, the edits go onto the open photo only; otherwise they go onto every
  // marked photo, and the count is shown.
  if (marked.isEmpty()) {
    session_->PasteEditsHere();
    return;
  }
  const int count = session_->PasteEditsTo(marked);
  status_->ShowText(QStringLiteral("  ") + Tr("Edits pasted onto %s photos").replace(QStringLiteral("%s"), QString::number(count)));
}

// ---- translation -----------------------------------------------------------------------------

void MainWindow::UpdateLanguageMenu() {
  QMenu* menu = commands_->LanguageMenu();
  // clear removes all entries, including Add Language, so that action is added again after the
  // separator below.
  menu->clear();
  // The old group is deleted and rebuilt, so no stale language action stays in the exclusive
  // group.
  delete languageGroup_;
  languageGroup_ = new QActionGroup(this);
  const TranslationTable& table = GlobalTranslation();
  for (int i = 0; i < table.LanguageCount(); ++i) {
    auto* a = menu->addAction(QString::fromStdString(table.LanguageName(i)));
    a->setCheckable(true);
    // The action's data holds the language index, which ChooseLanguage uses to check the right
    // entry.
    a->setData(i);
    a->setChecked(i == table.CurrentIndex());
    languageGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { ChooseLanguage(i); });
  }
  menu->addSeparator();
  QAction* add = Action(Cmd::AddLanguage);
  add->setText(Tr("Add Language..."));
  menu->addAction(add);
}

void MainWindow::ChooseLanguage(int index) {
  // Only the current language changes here; it is written to the settings with the rest on close.
  GlobalTranslation().SetCurrentIndex(index);
  for (QAction* a : languageGroup_->actions()) a->setChecked(a->data().toInt() == index);
  TranslateInterface();
}

void MainWindow::TranslateInterface() {
  // The pack's language is set first, so the panels' texts and the status text built by
  // UpdateStatus at the end use it.
  SetPackLanguageFromCode(GlobalTranslation().CurrentCode());
  commands_->Translate();
  browser_->Translate(width());
  status_->Translate();
  panels_->TranslateTexts();
  UpdateStatus();
}

void MainWindow::ExplainAddingALanguage() {
  const QString title = QString::fromLatin1(kApplicationTitle);
  // Each sentence is translated on its own, and "%s" in the translated text is replaced by the
  // program title.
  const QString text =
      Tr("Do you want to help us to translate %s to your language?").replace(QStringLiteral("%s"), title) +
      QStringLiteral("\n\n") +
      Tr("Please find the file ~transl.dt in the installation folder. Open it with Notepad, and fill the empty lines with translated strings.") +
      QStringLiteral("\n\n") +
      Tr("Replace the line [NEW_LANGUAGE_NAME]  with the name of your language, for example: Italiano") +
      QStringLiteral("\n\n") +
      Tr("Replace the line [NEW_LANGUAGE_CODE]  with the two-character language code, for example: it") +
      QStringLiteral("\n") +
      Tr("The following language codes are currently supported: en (English), de (German), es (Spanish), it (Italian), fr (French), pt (Portuguese), nl (Dutch), tr (Turkish), pl (Polish), ar (Arabic), cn (Chinese), jp (Japanese), kr (Korean).") +
      QStringLiteral("\n\n") +
      Tr("Save the file as transl.dt by rewriting the existing file (UTF-8 encoding).") +
      QStringLiteral("\n\n") +
      Tr("Restart %s, and select newly added language in menu -> View -> Language.").replace(QStringLiteral("%s"), title) +
      QStringLiteral("\n\n") +
      Tr("Send us the transl.dt if you want to see your translation in the next version of the software.") +
      QStringLiteral("\n") + Tr("THANK YOU!");
  TranslatedMessageDlg(this, text, MsgType::Information, QMessageBox::Ok);
}

void MainWindow::SetEditingPanels(std::unique_ptr<EditingPanels> panels) {
  // A null pointer leaves the current panels in place.
  if (!panels) return;
  // The old widget is detached before the new one is set and deleted only afterwards, so the
  // scroll area always holds a live widget.
  QWidget* old = rightColumn_->takeWidget();
  panels_ = std::move(panels);
  rightColumn_->setWidget(panels_->Widget());
  delete old;
  panels_->TranslateTexts();
  panels_->CollapseAll();
  ApplyHintDuration(rightColumn_);
  PostRelayout();
}


}  // namespace vantrel::app
