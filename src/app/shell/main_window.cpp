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
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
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
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/editing_panels.h"
#include "app/i18n/translated_message.h"
#include "app/shell/app_icons.h"
#include "app/view/image_view.h"
#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"
#include "core/shell/view_rules.h"
#include "core/util/binary_stream.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/version.h"

namespace vantrel::app {
namespace {

constexpr int kDesignedClientWidth = 1295;
constexpr int kDesignedClientHeight = 800;
constexpr int kLeftWidth = 329;
constexpr int kRightWidth = 269;
constexpr int kBottomHeight = 120;
constexpr int kToolbarHeight = 40;
constexpr int kHintDurationMs = 7000;

QColor FromTColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToTColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// The zoom filter menu: index = stored "zoomfilter" = resampling filter number. Only "None" is
// translated.
constexpr const char* kZoomFilterCaptions[19] = {
    "None", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos 3", "Mitchell",
    "Nearest Neighbor", "Linear", "Fast Linear", "Bilinear", "Bicubic", "Project BW",
    "Project WB", "Nearest Neighbor (WIC)", "Bicubic (WIC)", "Bilinear (WIC)", "Fant (WIC)",
    "High Quality Bicubic (WIC)"};

constexpr const char* kSortItems[6] = {"None", "File Name", "File Extension", "File Size",
                                       "Date of Creation", "Date of Modification"};

// The maker's web site; VANTREL_UPDATE_URL points the program at another server.
QString SiteBase() {
  const QByteArray env = qgetenv("VANTREL_UPDATE_URL");
  QString base = env.isEmpty() ? QStringLiteral("https://vantrel.example") : QString::fromUtf8(env);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

// Hints stay visible for seven seconds.
void ApplyHintDuration(QWidget* root) {
  root->setToolTipDuration(kHintDurationMs);
  for (QWidget* w : root->findChildren<QWidget*>()) w->setToolTipDuration(kHintDurationMs);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : MainWindow(DefaultShellPaths(), parent) {}

MainWindow::MainWindow(const ShellPaths& paths, QWidget* parent)
    : QMainWindow(parent), paths_(paths) {
  FormCreate();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  timerUpdate_.stop();
  timerRAWReload_.stop();
}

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
  fBackgroundColor_Normal_ = FromTColor(0x00242220);
  fBackgroundColor_FullScreen_ = FromTColor(0x00000000);

  panels_ = std::make_unique<PanelHeadings>();

  BuildActions();
  BuildMenus();
  BuildLayout();
  // The chain produces the pixels of the view's bitmap and tells the view when they change; the
  // view's tag asks for the reduced fast preview of large photos.
  chain_ = std::make_unique<TIEImageEffectsList>(&imageView_->Bitmap());
  chain_->SetView({ImageView::kFastPreviewTag, [this] { imageView_->ImageChanged(); }, {}});
  resize(kDesignedClientWidth, kDesignedClientHeight + menuBar()->sizeHint().height());

  // Schedulers: preview 15..250 ms, RAW development 120..2000 ms.
  auto clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  timerUpdate_.setInterval(1);
  timerRAWReload_.setInterval(1);
  previewTimer_ = std::make_unique<SchedulerTimer>(&timerUpdate_);
  rawTimer_ = std::make_unique<SchedulerTimer>(&timerRAWReload_);
  previewScheduler_ = std::make_unique<ThrottledScheduler>(15, 250, *previewTimer_, clock, [this] {
    imageView_->Update();
    imageIsLoadedAndUpdated_ = true;
  });
  rawScheduler_ = std::make_unique<ThrottledScheduler>(120, 2000, *rawTimer_, clock, [this] {
    ReloadRAW();
    imageIsLoadedAndUpdated_ = true;
  });
  connect(&timerUpdate_, &QTimer::timeout, this, [this] { RunGuarded([this] { previewScheduler_->Tick(); }); });
  connect(&timerRAWReload_, &QTimer::timeout, this, [this] { RunGuarded([this] { rawScheduler_->Tick(); }); });

  firstRun_ = !LoadSettingsFromRegistry();
  Action("ActionAlwaysOnTop")->setChecked(fStayOnTop_);
  for (QAction* a : zoomFilterGroup_->actions()) a->setChecked(a->data().toInt() == fZoomFilter_);

  UpdateLanguageMenu();
  TranslateInterface();
  ApplyHintDuration(this);
  if (fStayOnTop_) {
    // Changing the window's flags makes Qt place it anew; keep the stored rectangle.
    const QRect placed = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setGeometry(placed);
  }
  CreateFolders();

  imageView_->SetTag(ImageView::kFastPreviewTag);
  imageView_->SetBackgroundColor(fBackgroundColor_Normal_);
  imageView_->SetZoomFilter(fZoomFilter_);
  imageView_->SetMouseTool(ImageView::MouseTool::Scroll);
  imageView_->SetUpdateHook([this] {
    if (chain_->Enabled()) chain_->Update(false);
  });
  ioParams_.SetEnableAdjustOrientation(true);

  panels_->CollapseAll();
  UpdateThumbnailSize();
  if (firstRun_) {
    // Centred at the designed size, then maximized; leaving the maximized state comes back here.
    if (const QScreen* screen = QApplication::primaryScreen()) {
      QRect r = geometry();
      r.moveCenter(screen->availableGeometry().center());
      setGeometry(r);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  qApp->installEventFilter(this);
}

void MainWindow::BuildActions() {
  struct Def {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Def defs[] = {
      {"ActionExportAllToFolder", "Export Marked Photos", "Ctrl+Alt+E"},
      {"ActionSelectScanner", "Select Scanner", nullptr},
      {"ActionAcquire", "Acquire", nullptr},
      {"ActionPrinterSetup", "Printer Setup", nullptr},
      {"ActionPrinterPreview", "Printer Preview", nullptr},
      {"ActionExit", "Exit", "Alt+F4"},
      {"ActionRotate0", "Rotate", nullptr},
      {"ActionTurnNone", "None", nullptr},
      {"ActionTurnLeft", "Rotate Left", nullptr},
      {"ActionTurnRight", "Rotate Right", nullptr},
      {"ActionCrop", "Crop", nullptr},
      {"ActionShowChannels", "Show Channels", nullptr},
      {"ActionHistogram", "Show Histogram", nullptr},
      {"ActionGeneralEXIFIPTCInfo", "General/EXIF/IPTC Info", nullptr},
      {"ActionZoomToFit", "Zoom to Fit", "Ctrl+F"},
      {"ActionFullScreen", "Full Screen", "F11"},
      {"ActionZoomFilter", "Zoom Filter", nullptr},
      {"ActionAlwaysOnTop", "Always on Top", nullptr},
      {"ActionLanguage0", "Language", nullptr},
      {"ActionAddLanguage", "Add Language...", nullptr},
      {"ActionCheckForUpdates", "Check Updates", nullptr},
      {"ActionContactUs", "Contact Us", nullptr},
      {"ActionVisitWebsite", "Visit Website", nullptr},
      {"ActionAbout", "About...", nullptr},
      {"ActionSetAsWallpaper", "Set As Wallpaper", nullptr},
  };
  for (const Def& d : defs) {
    auto* a = new QAction(QString::fromLatin1(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    if (d.shortcut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
      a->setShortcutContext(Qt::ApplicationShortcut);
      // A shortcut only fires through a visible widget that holds its action; the menu bar is
      // hidden in full screen, the window itself never is.
      addAction(a);
    }
  }
  Action("ActionSelectScanner")->setVisible(false);
  Action("ActionAcquire")->setVisible(false);
  Action("ActionAlwaysOnTop")->setCheckable(true);

  rotateGroup_ = new QActionGroup(this);
  for (const char* n : {"ActionTurnNone", "ActionTurnLeft", "ActionTurnRight"}) {
    Action(n)->setCheckable(true);
    rotateGroup_->addAction(Action(n));
  }
  Action("ActionTurnNone")->setChecked(true);

  zoomFilterGroup_ = new QActionGroup(this);
  for (int i = 0; i < 19; ++i) {
    auto* a = new QAction(QString::fromLatin1(kZoomFilterCaptions[i]), this);
    a->setObjectName(QStringLiteral("ActionZoomFilter_%1").arg(i));
    a->setCheckable(true);
    a->setData(i);
    zoomFilterGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SetZoomFilter(i); });
  }
  Action("ActionZoomFilter_0")->setObjectName(QStringLiteral("ActionZoomFilter_None"));

  connect(Action("ActionExit"), &QAction::triggered, this, &QWidget::close);
  connect(Action("ActionExportAllToFolder"), &QAction::triggered, this, [this] {
    if (thumbs_->Count() > 0 && hooks_.exportMarked) RunGuarded(hooks_.exportMarked);
  });
  connect(Action("ActionPrinterSetup"), &QAction::triggered, this, &MainWindow::PrinterSetup);
  connect(Action("ActionPrinterPreview"), &QAction::triggered, this, &MainWindow::PrinterPreview);
  connect(Action("ActionTurnNone"), &QAction::triggered, this, [this] { QuarterTurnButton(nullptr, 0); });
  connect(Action("ActionTurnLeft"), &QAction::triggered, this, [this] { QuarterTurnButton(Button("btTurnLeft"), -1); });
  connect(Action("ActionTurnRight"), &QAction::triggered, this, [this] { QuarterTurnButton(Button("btTurnRight"), 1); });
  connect(Action("ActionCrop"), &QAction::triggered, this, [this] {
    if (thumbs_->Count() == 0) return;
    Button("btCrop")->setChecked(true);
    RunGuarded([this] { panels_->Crop(); });
  });
  connect(Action("ActionShowChannels"), &QAction::triggered, this, [this] { if (hooks_.showChannels) RunGuarded(hooks_.showChannels); });
  connect(Action("ActionHistogram"), &QAction::triggered, this, [this] { if (hooks_.showHistogram) RunGuarded(hooks_.showHistogram); });
  connect(Action("ActionGeneralEXIFIPTCInfo"), &QAction::triggered, this, [this] { if (hooks_.showImageInfo) RunGuarded(hooks_.showImageInfo); });
  connect(Action("ActionZoomToFit"), &QAction::triggered, this, [this] {
    imageView_->Fit();
    UpdateStatus();
  });
  connect(Action("ActionFullScreen"), &QAction::triggered, this, [this] { SetFullScreen(!fullScreen_); });
  connect(Action("ActionAlwaysOnTop"), &QAction::triggered, this, [this] {
    SetStayOnTop(!fStayOnTop_);
    SaveSettingsInRegistry();
  });
  connect(Action("ActionAddLanguage"), &QAction::triggered, this, &MainWindow::AddLanguageClick);
  connect(Action("ActionCheckForUpdates"), &QAction::triggered, this, [this] { if (hooks_.checkForUpdates) RunGuarded(hooks_.checkForUpdates); });
  connect(Action("ActionContactUs"), &QAction::triggered, this, [this] { QDesktopServices::openUrl(QUrl(SiteUrl(QStringLiteral("support.html")))); });
  connect(Action("ActionVisitWebsite"), &QAction::triggered, this, [this] { QDesktopServices::openUrl(QUrl(SiteUrl(QString()))); });
  connect(Action("ActionAbout"), &QAction::triggered, this, &MainWindow::ShowAbout);
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenuBar"));
  bar->installEventFilter(this);
  menuFile_ = bar->addMenu(QStringLiteral("File"));
  menuFile_->addAction(Action("ActionExportAllToFolder"));
  menuFile_->addSeparator();
  menuFile_->addAction(Action("ActionSelectScanner"));
  menuFile_->addAction(Action("ActionAcquire"));
  menuFile_->addSeparator();
  menuFile_->addAction(Action("ActionPrinterSetup"));
  menuFile_->addAction(Action("ActionPrinterPreview"));
  menuFile_->addSeparator();
  menuFile_->addAction(Action("ActionExit"));

  menuImage_ = bar->addMenu(QStringLiteral("Image"));
  menuRotate_ = new QMenu(QStringLiteral("Rotate"), this);
  menuRotate_->addAction(Action("ActionTurnNone"));
  menuRotate_->addAction(Action("ActionTurnLeft"));
  menuRotate_->addAction(Action("ActionTurnRight"));
  Action("ActionRotate0")->setMenu(menuRotate_);
  menuImage_->addAction(Action("ActionRotate0"));
  menuImage_->addAction(Action("ActionCrop"));
  menuImage_->addSeparator();
  menuImage_->addAction(Action("ActionShowChannels"));
  menuImage_->addAction(Action("ActionHistogram"));
  menuImage_->addSeparator();
  menuImage_->addAction(Action("ActionGeneralEXIFIPTCInfo"));

  menuView_ = bar->addMenu(QStringLiteral("View"));
  menuView_->addAction(Action("ActionZoomToFit"));
  menuView_->addAction(Action("ActionFullScreen"));
  menuView_->addSeparator();
  menuZoomFilter_ = new QMenu(QStringLiteral("Zoom Filter"), this);
  for (QAction* a : zoomFilterGroup_->actions()) menuZoomFilter_->addAction(a);
  Action("ActionZoomFilter")->setMenu(menuZoomFilter_);
  menuView_->addAction(Action("ActionZoomFilter"));
  menuView_->addSeparator();
  menuView_->addAction(Action("ActionAlwaysOnTop"));
  menuView_->addSeparator();
  menuLanguage_ = new QMenu(QStringLiteral("Language"), this);
  Action("ActionLanguage0")->setMenu(menuLanguage_);
  menuView_->addAction(Action("ActionLanguage0"));

  menuHelp_ = bar->addMenu(QStringLiteral("Help"));
  menuHelp_->addSeparator();
  menuHelp_->addAction(Action("ActionCheckForUpdates"));
  menuHelp_->addSeparator();
  menuHelp_->addAction(Action("ActionContactUs"));
  menuHelp_->addAction(Action("ActionVisitWebsite"));
  menuHelp_->addSeparator();
  menuHelp_->addSeparator();
  menuHelp_->addAction(Action("ActionAbout"));
  // Qt folds repeated separators; the look stays that of one line.
  menuHelp_->setSeparatorsCollapsible(false);
}

void MainWindow::BuildToolbar(QWidget* toolbar) {
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  auto button = [&](const char* name, const char* hint, ToolIcon icon, bool checkable) {
    auto* b = new QToolButton(toolbar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setIcon(ToolbarIcon(icon));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    b->setFixedSize(32, 32);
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
  QToolButton* prev = button("btPrevious_", "Previous Image", ToolIcon::Previous, false);
  QToolButton* next = button("btNext_", "Next Image", ToolIcon::Next, false);
  separator();
  QToolButton* mark = button("SpeedButton5_", "Mark/Unmark [Space]", ToolIcon::Mark, true);
  QToolButton* markAll = button("SpeedButton6_", "Mark/Unmark All", ToolIcon::MarkAll, true);
  separator();
  QToolButton* scroll = button("SpeedButton4_", "Scroll", ToolIcon::Scroll, true);
  QToolButton* zoom = button("SpeedButton3_", "Zoom", ToolIcon::Zoom, true);
  edZoom_ = new QLineEdit(QStringLiteral("100%"), toolbar);
  edZoom_->setObjectName(QStringLiteral("EdZoomPrepare"));
  edZoom_->setFixedWidth(64);
  edZoom_->setAlignment(Qt::AlignCenter);
  edZoom_->setStyleSheet(QStringLiteral("QLineEdit { background: #363636; color: #F3F3F3; border: none; padding: 3px; }"));
  row->addWidget(edZoom_);
  row->addStretch(1);
  QToolButton* left = button("btTurnLeft", "Rotate Left", ToolIcon::TurnLeft, true);
  QToolButton* right = button("btTurnRight", "Rotate Right", ToolIcon::TurnRight, true);
  QToolButton* crop = button("btCrop", "Crop...", ToolIcon::Crop, true);
  separator();
  QToolButton* ae1 = button("btAutoEnhance1", "", ToolIcon::AutoEnhance1, true);
  QToolButton* ae2 = button("btAutoEnhance2", "", ToolIcon::AutoEnhance2, true);
  QToolButton* ae3 = button("btAutoEnhance3", "", ToolIcon::AutoEnhance3, true);

  // Mouse tools: one radio group, the scroll tool pressed at start.
  auto* tools = new QButtonGroup(toolbar);
  tools->setExclusive(true);
  tools->addButton(scroll);
  tools->addButton(zoom);
  tools->addButton(crop);
  scroll->setChecked(true);

  connect(prev, &QToolButton::clicked, this, &MainWindow::PreviousImage);
  connect(next, &QToolButton::clicked, this, &MainWindow::NextImage);
  connect(mark, &QToolButton::clicked, this, [this] { MarkSelected(false); });
  connect(markAll, &QToolButton::clicked, this, &MainWindow::MarkAll);
  connect(scroll, &QToolButton::clicked, this, &MainWindow::ScrollTool);
  connect(zoom, &QToolButton::clicked, this, &MainWindow::ZoomTool);
  connect(crop, &QToolButton::clicked, this, [this] {
    if (thumbs_->Count() == 0) return;
    RunGuarded([this] { panels_->Crop(); });
  });
  connect(left, &QToolButton::clicked, this, [this, left] { QuarterTurnButton(left, -1); });
  connect(right, &QToolButton::clicked, this, [this, right] { QuarterTurnButton(right, 1); });
  // Auto-enhance: a group that may be all up.
  const QList<QToolButton*> enhance = {ae1, ae2, ae3};
  for (int i = 0; i < 3; ++i) {
    connect(enhance[i], &QToolButton::clicked, this, [this, enhance, i](bool pressed) {
      for (int j = 0; j < 3; ++j)
        if (j != i) enhance[j]->setChecked(false);
      RunGuarded([this, i, pressed] { panels_->AutoEnhance(i + 1, pressed); });
    });
  }
  connect(edZoom_, &QLineEdit::returnPressed, this, [this] { ApplyZoomBoxText(); });
}

void MainWindow::BuildLayout() {
  auto* root = new QWidget(this);
  auto* rootLayout = new QVBoxLayout(root);
  rootLayout->setContentsMargins(0, 7, 0, 0);  // the 7-pixel spacer under the title
  rootLayout->setSpacing(0);

  // Left panel: path box, folder tree, sort and filter boxes.
  leftPanel_ = new QWidget;
  leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
  auto* left = new QVBoxLayout(leftPanel_);
  left->setContentsMargins(4, 0, 0, 4);
  left->setSpacing(4);
  edPath_ = new QLineEdit;
  edPath_->setObjectName(QStringLiteral("edPath_"));
  edPath_->setReadOnly(true);
  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setRootPath(QStringLiteral("/"));
  folderTree_ = new QTreeView;
  folderTree_->setObjectName(QStringLiteral("IEFolderTree1"));
  folderTree_->setModel(folderModel_);
  for (int c = 1; c < folderModel_->columnCount(); ++c) folderTree_->hideColumn(c);
  folderTree_->header()->hide();
  folderTree_->setIndentation(23);
  folderTree_->setAnimated(false);
  folderTree_->viewport()->installEventFilter(this);
  lblSort_ = new QLabel(QStringLiteral("Sort:"));
  cmbSort_ = new QComboBox;
  cmbSort_->setObjectName(QStringLiteral("cmbSort"));
  for (const char* s : kSortItems) cmbSort_->addItem(QString::fromLatin1(s));
  lblFilter_ = new QLabel(QStringLiteral("Filter:"));
  filterBox_ = new QComboBox;
  filterBox_->setObjectName(QStringLiteral("FilterComboBox1"));
  auto* boxes = new QGridLayout;
  boxes->addWidget(lblSort_, 0, 0);
  boxes->addWidget(cmbSort_, 0, 1);
  boxes->addWidget(lblFilter_, 1, 0);
  boxes->addWidget(filterBox_, 1, 1);
  boxes->setColumnStretch(1, 1);
  left->addWidget(edPath_);
  left->addWidget(folderTree_, 1);
  left->addLayout(boxes);

  // Centre: toolbar over the image view.
  centre_ = new QWidget;
  auto* centre = new QVBoxLayout(centre_);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->setSpacing(0);
  toolbar_ = new QWidget;
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->setFixedHeight(kToolbarHeight);
  BuildToolbar(toolbar_);
  imageView_ = new ImageView;
  imageView_->setObjectName(QStringLiteral("ImagePackView1"));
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
  hsplit_->addWidget(leftPanel_);
  hsplit_->addWidget(centre_);
  hsplit_->addWidget(rightColumn_);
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
  thumbs_ = new ThumbnailModel(this);
  strip_ = new ThumbnailStrip(thumbs_);
  auto* status = new QWidget;
  status->setFixedHeight(25);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(4, 0, 4, 0);
  lblInfo_ = new QLabel;
  lblInfo_->setObjectName(QStringLiteral("lblImageInfo"));
  lblMarked_ = new QLabel;
  lblMarked_->setObjectName(QStringLiteral("lblMarked"));
  progress_ = new QProgressBar;
  progress_->setFixedWidth(200);
  progress_->setMaximumHeight(16);
  progress_->hide();
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"));
  btnCancel_->hide();
  statusRow->addWidget(lblInfo_, 1);
  statusRow->addWidget(lblMarked_);
  statusRow->addWidget(progress_);
  statusRow->addWidget(btnCancel_);
  bottom->addWidget(strip_, 1);
  bottom->addWidget(status);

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
  connect(hsplit_, &QSplitter::splitterMoved, this, [this] {
    leftWidth_ = hsplit_->sizes().value(0);
    rightWidth_ = hsplit_->sizes().value(2);
  });

  ConnectBrowser();
  connect(imageView_, &ImageView::zoomChanged, this,
          [this](double z) { edZoom_->setText(QString::fromStdString(FormatZoomBoxText(z))); });
  // The splitter above the strip stores the open photo's edits when it is moved.
  connect(vsplit_, &QSplitter::splitterMoved, this, [this] {
    bottomHeight_ = vsplit_->sizes().value(1);
    RunGuarded([this] { SaveNonDestructiveEdits(); });
  });
}

void MainWindow::ConnectBrowser() {
  connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) OnFolderChosen(folderModel_->filePath(current));
          });
  connect(strip_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnStripCurrentChanged(current.isValid() ? current.row() : -1); });
  connect(thumbs_, &ThumbnailModel::contentChanged, this, [this] {
    strip_->EmptyLabel()->setVisible(thumbs_->Count() == 0);
  });
  connect(thumbs_, &ThumbnailModel::marksChanged, this, &MainWindow::UpdateStatus);
  connect(cmbSort_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!skipChanges_) ApplySort(i);
  });
  connect(filterBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!skipChanges_) ApplyFilter(i);
  });
  strip_->installEventFilter(this);
  strip_->viewport()->installEventFilter(this);
}

void MainWindow::CreateFolders() {
  const QString samples = paths_.SamplesFolder();
  if (!QFileInfo(samples).isDir() && !QDir().mkpath(samples)) {
    TranslatedMessageDlg(this, Tr("Unable to create directory for Samples:") + QLatin1Char('\n') + samples,
                         MsgType::Error, QMessageBox::Ok);
  }
  if (!QFileInfo(samples).isDir()) return;
  const QString colors = paths_.ColorsFolder();
  if (!QFileInfo(colors).isDir() && QDir().mkpath(colors)) {
    const QString pal = QDir(colors).filePath(QStringLiteral("Custom.pal"));
    QFile file(pal);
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
  QMainWindow::showEvent(event);
  ApplyPanelSizes();
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void MainWindow::FormShow() {
  UpdateStatus();
  // Filter box: every readable type, the first entry ("All graphics") selected.
  skipChanges_ = true;
  filterBox_->clear();
  for (const FileTypeFilterEntry& f : ReadableFileFilters()) filterBox_->addItem(f.caption, f.patterns);
  filterBox_->setCurrentIndex(0);
  skipChanges_ = false;
  thumbs_->SetMask(filterBox_->currentData().toString());
  strip_->PlaceEmptyLabel(width());
  if (!startPath_.isEmpty()) {
    const QString path = startPath_;
    startPath_.clear();
    OpenPath(path);
  }
  if (currentFolder_.isEmpty()) {
    const QString start = !fOpenFile_RecentFolder_.isEmpty() && QFileInfo(fOpenFile_RecentFolder_).isDir()
                              ? fOpenFile_RecentFolder_
                              : paths_.pictures;
    OpenFolder(start);
  }
}

// ---- settings --------------------------------------------------------------------------------

bool MainWindow::LoadSettingsFromRegistry() {
  static const char* const kNames[] = {
      "window_x", "window_y", "window_w", "window_h", "window_m", "background_normal",
      "background_fullscreen", "zoomfilter", "CurrentLanguage", "SaveFile_RecentExtension",
      "SaveFile_RecentFolder", "OpenFile_RecentFolder", "StayOnTop", "OpenDialog_LeftWidth",
      "OpenDialog_RightWidth", "OpenDialog_GridHeight", "OpenDialog_Sorting"};
  if (!QFileInfo::exists(paths_.settingsFile)) return false;
  QSettings s(paths_.settingsFile, QSettings::IniFormat);
  bool any = false;
  for (const char* n : kNames) any = any || s.contains(QString::fromLatin1(n));
  if (!any) return false;
  auto has = [&](const char* n) { return s.contains(QString::fromLatin1(n)); };
  auto integer = [&](const char* n) { return s.value(QString::fromLatin1(n)).toInt(); };
  auto text = [&](const char* n) { return s.value(QString::fromLatin1(n)).toString(); };
  QRect g = geometry();
  if (has("window_x")) g.moveLeft(integer("window_x"));
  if (has("window_y")) g.moveTop(integer("window_y"));
  if (has("window_w")) g.setWidth(std::max(200, integer("window_w")));
  if (has("window_h")) g.setHeight(std::max(150, integer("window_h")));
  setGeometry(g);
  if (has("window_m")) {
    if (integer("window_m") == 1)
      setWindowState(windowState() | Qt::WindowMaximized);
    else
      setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  }
  if (has("background_normal")) fBackgroundColor_Normal_ = FromTColor(static_cast<uint32_t>(integer("background_normal")));
  if (has("background_fullscreen"))
    fBackgroundColor_FullScreen_ = FromTColor(static_cast<uint32_t>(integer("background_fullscreen")));
  if (has("zoomfilter")) fZoomFilter_ = integer("zoomfilter");
  if (has("CurrentLanguage")) GlobalTranslation().SetCurrentCode(text("CurrentLanguage").toStdString());
  if (has("SaveFile_RecentExtension")) fSaveFile_RecentExtension_ = text("SaveFile_RecentExtension");
  if (has("SaveFile_RecentFolder")) fSaveFile_RecentFolder_ = text("SaveFile_RecentFolder");
  if (has("OpenFile_RecentFolder")) fOpenFile_RecentFolder_ = text("OpenFile_RecentFolder");
  if (has("StayOnTop")) fStayOnTop_ = integer("StayOnTop") == 1;
  if (has("OpenDialog_LeftWidth")) SetLeftPanelWidth(integer("OpenDialog_LeftWidth"));
  // "OpenDialog_RightWidth" is written but the right column keeps its designed width.
  if (has("OpenDialog_GridHeight")) SetBottomPanelHeight(integer("OpenDialog_GridHeight"));
  if (has("OpenDialog_Sorting")) {
    const int sort = integer("OpenDialog_Sorting");
    if (sort >= 0 && sort < cmbSort_->count()) {
      skipChanges_ = true;
      cmbSort_->setCurrentIndex(sort);
      skipChanges_ = false;
    }
    thumbs_->SetSortIndex(sort);
  }
  return true;
}

void MainWindow::SaveSettingsInRegistry() {
  QDir().mkpath(QFileInfo(paths_.settingsFile).absolutePath());
  QSettings s(paths_.settingsFile, QSettings::IniFormat);
  const bool maximized = isMaximized() || (fullScreen_ && prevMaximized_);
  // The normal rectangle, also while maximized or in full screen.
  const QRect g = fullScreen_ ? prevRect_ : (maximized ? normalGeometry() : geometry());
  s.setValue(QStringLiteral("window_x"), g.x());
  s.setValue(QStringLiteral("window_y"), g.y());
  s.setValue(QStringLiteral("window_w"), g.width());
  s.setValue(QStringLiteral("window_h"), g.height());
  s.setValue(QStringLiteral("window_m"), maximized ? 1 : 0);
  s.setValue(QStringLiteral("background_normal"), static_cast<int>(ToTColor(fBackgroundColor_Normal_)));
  s.setValue(QStringLiteral("background_fullscreen"), static_cast<int>(ToTColor(fBackgroundColor_FullScreen_)));
  s.setValue(QStringLiteral("zoomfilter"), fZoomFilter_);
  s.setValue(QStringLiteral("CurrentLanguage"), QString::fromStdString(GlobalTranslation().CurrentCode()));
  s.setValue(QStringLiteral("SaveFile_RecentExtension"), fSaveFile_RecentExtension_);
  s.setValue(QStringLiteral("SaveFile_RecentFolder"), fSaveFile_RecentFolder_);
  s.setValue(QStringLiteral("OpenFile_RecentFolder"), fOpenFile_RecentFolder_);
  s.setValue(QStringLiteral("StayOnTop"), fStayOnTop_ ? 1 : 0);
  s.setValue(QStringLiteral("OpenDialog_LeftWidth"), LeftPanelWidth());
  s.setValue(QStringLiteral("OpenDialog_RightWidth"), RightPanelWidth());
  s.setValue(QStringLiteral("OpenDialog_GridHeight"), BottomPanelHeight());
  s.setValue(QStringLiteral("OpenDialog_Sorting"), cmbSort_->currentIndex());
  s.sync();  // errors are swallowed: nothing is reported
}

int MainWindow::LeftPanelWidth() const { return leftWidth_; }
int MainWindow::RightPanelWidth() const { return rightWidth_; }
int MainWindow::BottomPanelHeight() const { return bottomHeight_; }

void MainWindow::SetLeftPanelWidth(int w) {
  leftWidth_ = std::max(0, w);
  ApplyPanelSizes();
  folderModel_->setRootPath(folderModel_->rootPath());  // the tree is refreshed
}

void MainWindow::SetBottomPanelHeight(int h) {
  bottomHeight_ = std::max(0, h);
  ApplyPanelSizes();
  UpdateThumbnailSize();
}

void MainWindow::ApplyPanelSizes() {
  if (fullScreen_) return;
  const int width = std::max(hsplit_->width(), leftWidth_ + rightWidth_ + 100);
  const int height = std::max(vsplit_->height(), bottomHeight_ + 100);
  const int handles = 2 * hsplit_->handleWidth();
  hsplit_->setSizes({leftWidth_, std::max(50, width - leftWidth_ - rightWidth_ - handles), rightWidth_});
  vsplit_->setSizes({std::max(50, height - bottomHeight_ - vsplit_->handleWidth()), bottomHeight_});
}

// ---- close -----------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing is never refused; a failing save is shown and the window still closes.
  RunGuarded([this] { SaveNonDestructiveEdits(); });
  SaveSettingsInRegistry();
  CleanAppTempFolder();
  timerUpdate_.stop();
  timerRAWReload_.stop();
  event->accept();
}

// ---- schedulers ------------------------------------------------------------------------------

void MainWindow::RequestPreviewUpdate(bool immediate) { previewScheduler_->Request(immediate); }
void MainWindow::RequestRAWReload(bool immediate) { rawScheduler_->Request(immediate); }

void MainWindow::RunGuarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    // The default error display: the message of the failure, translated.
    ShowError(this, QString::fromUtf8(e.what()));
  }
}

// ---- status and commands ---------------------------------------------------------------------

void MainWindow::UpdateStatus() {
  const int n = thumbs_->Count();
  const bool photos = n > 0;
  for (const char* b : {"btPrevious_", "btNext_", "SpeedButton5_", "SpeedButton6_", "btTurnLeft",
                        "btTurnRight", "btCrop", "SpeedButton3_", "SpeedButton4_"})
    Button(b)->setEnabled(photos);
  rightColumn_->setEnabled(photos && imageView_->HasImage());
  for (const char* a : {"ActionRotate0", "ActionCrop", "ActionGeneralEXIFIPTCInfo",
                        "ActionExportAllToFolder", "ActionShowChannels", "ActionHistogram"})
    Action(a)->setEnabled(photos);
  menuRotate_->setEnabled(photos);
  if (photos && imageView_->HasImage() && !lastInfo_.isEmpty())
    lblInfo_->setText(QStringLiteral("  ") + Tr("Size:") + QLatin1Char(' ') + lastInfo_);
  else
    lblInfo_->setText(photos ? QStringLiteral("  ") + Tr("Size:") + QLatin1Char(' ') : QString());
  const int marked = thumbs_->MarkedCount();
  QString text = Tr("Marked: %s from %s");
  const int first = text.indexOf(QStringLiteral("%s"));
  if (first >= 0) text.replace(first, 2, QString::number(marked));
  const int second = text.indexOf(QStringLiteral("%s"));
  if (second >= 0) text.replace(second, 2, QString::number(n));
  lblMarked_->setText(text);
  Button("SpeedButton6_")->setChecked(marked == n);
  const int row = strip_->SelectedRow();
  Button("SpeedButton5_")->setChecked(row >= 0 && thumbs_->IsMarked(row));
  PostRelayout();
}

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

void MainWindow::SetFullScreen(bool enable) {
  if (enable == fullScreen_) return;
  if (enable) {
    prevMaximized_ = isMaximized();
    prevRect_ = prevMaximized_ ? normalGeometry() : geometry();
    for (QWidget* w : {leftPanel_, toolbar_, static_cast<QWidget*>(rightColumn_), bottomPanel_}) w->hide();
    menuBar()->hide();
    centralWidget()->layout()->setContentsMargins(0, 0, 0, 0);
    fullScreen_ = true;
    imageView_->SetBackgroundColor(fBackgroundColor_FullScreen_);
    showFullScreen();
  } else {
    for (QWidget* w : {leftPanel_, toolbar_, static_cast<QWidget*>(rightColumn_), bottomPanel_}) w->show();
    menuBar()->show();
    centralWidget()->layout()->setContentsMargins(0, 7, 0, 0);
    fullScreen_ = false;
    imageView_->SetBackgroundColor(fBackgroundColor_Normal_);
    if (prevMaximized_) {
      showMaximized();
    } else {
      showNormal();
      setGeometry(prevRect_);
    }
    ApplyPanelSizes();
  }
  imageView_->Fit();
}

void MainWindow::SetStayOnTop(bool on) {
  fStayOnTop_ = on;
  Action("ActionAlwaysOnTop")->setChecked(on);
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();  // changing window flags hides the window
}

void MainWindow::SetZoomFilter(int index) {
  for (QAction* a : zoomFilterGroup_->actions()) a->setChecked(a->data().toInt() == index);
  fZoomFilter_ = index;
  imageView_->SetZoomFilter(index);
}

bool MainWindow::ApplyZoomBoxText() {
  const std::optional<int> value = ParseZoomBoxText(edZoom_->text().toStdString());
  if (!value) return false;
  imageView_->SetZoom(*value);
  edZoom_->setText(QStringLiteral("%1%").arg(*value));
  imageView_->setFocus();
  return true;
}

void MainWindow::ScrollTool() {
  if (thumbs_->Count() == 0) return;
  imageView_->SetMouseTool(ImageView::MouseTool::Scroll);
  if (imageView_->HasSelection()) imageView_->ClearSelection();
}

void MainWindow::ZoomTool() {
  if (thumbs_->Count() == 0) return;
  imageView_->SetMouseTool(ImageView::MouseTool::Zoom);
  if (imageView_->HasSelection()) imageView_->ClearSelection();
}

void MainWindow::QuarterTurnButton(QToolButton* pressed, int turn) {
  QToolButton* left = Button("btTurnLeft");
  QToolButton* right = Button("btTurnRight");
  if (!pressed) {
    left->setChecked(false);
    right->setChecked(false);
  } else if (sender() && sender()->inherits("QAction")) {
    pressed->setChecked(true);
  }
  if (pressed == left && left->isChecked()) right->setChecked(false);
  if (pressed == right && right->isChecked()) left->setChecked(false);
  const int state = left->isChecked() ? -1 : (right->isChecked() ? 1 : 0);
  Action(state < 0 ? "ActionTurnLeft" : (state > 0 ? "ActionTurnRight" : "ActionTurnNone"))->setChecked(true);
  (void)turn;
  RunGuarded([this, state] { panels_->QuarterTurn(state); });
}

QString MainWindow::SiteUrl(const QString& page) const {
  return SiteBase() + QLatin1Char('/') + page;
}

void MainWindow::ShowAbout() {
  const QString title = QString::fromLatin1(kApplicationTitle);
  const QString text =
      title + QLatin1Char('\n') + QStringLiteral("Version: ") + QString::fromLatin1(kVersion) +
      QStringLiteral("\n\n") +
      QStringLiteral("This program is provided as it is, for your own photos, without warranty of any kind.\n") +
      QStringLiteral("Website: ") + SiteBase() + QStringLiteral("\n\n") +
      QStringLiteral("This program is protected by copyright law and international treaties.\n"
                     "Unauthorised reproduction or distribution of this program, or any portion of it,\n"
                     "may result in civil and criminal penalties.\n\n") +
      QStringLiteral("Copyright (c) %1 the Vantrel authors. All rights reserved.").arg(QDate::currentDate().year());
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::PrinterSetup() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.exec();  // the result is not used
}

QImage MainWindow::ViewImageForPrinting() const {
  const TIEBitmap& b = imageView_->Bitmap();
  return b.Empty() ? QImage() : BitmapToQImage(b);
}

void MainWindow::PrintViewImage(QPrinter* printer) const {
  const QImage image = ViewImageForPrinting();
  if (image.isNull()) return;
  QPainter painter(printer);
  const QRect page = painter.viewport();
  const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRect(page.x() + (page.width() - size.width()) / 2,
                          page.y() + (page.height() - size.height()) / 2, size.width(), size.height()),
                    image);
}

void MainWindow::PrinterPreview() {
  QPrinter printer;
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, &MainWindow::PrintViewImage);
  preview.exec();
}

// ---- window events ---------------------------------------------------------------------------

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ApplyPanelSizes();
  if (strip_) strip_->PlaceEmptyLabel(width());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == menuBar()) {
    auto* bar = menuBar();
    if (type == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (!bar->actionAt(me->position().toPoint()) && !isMinimized()) {
        if (isMaximized()) showNormal(); else showMaximized();
        return true;
      }
    } else if (type == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton && !bar->actionAt(me->position().toPoint()) && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
      }
    }
    return false;
  }
  if (watched == folderTree_->viewport() && type == QEvent::MouseButtonRelease) {
    strip_->setFocus();
    return false;
  }
  if (type == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
      !static_cast<QKeyEvent*>(event)->isAutoRepeat())
    spaceDown_ = false;
  if ((watched == strip_ || watched == strip_->viewport()) &&
      (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease)) {
    QTimer::singleShot(0, this, &MainWindow::UpdateStatus);
    return false;
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    // A key the focused control ignores travels on to its parents; act on its first stop only.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this && widget != focus) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && ke->key() == Qt::Key_Space && !ke->isAutoRepeat() &&
        ke->modifiers() == Qt::NoModifier) {
      // The window sees Space first; the focused control still gets it.
      // The same press can reach the filter twice (an item view passes it on); act once per
      // press, until its release.
      if (spaceDown_) return false;
      spaceDown_ = true;
      MarkSelected(true);
      return false;

    }
    if (type == QEvent::KeyPress && imageView_->HasSelection() &&
        (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && widget != edZoom_) {
      RunGuarded([this] {
        if (!panels_->ApplySelection()) imageView_->ClearSelection();
      });
      return true;
    }
    if (type == QEvent::KeyPress && ke->key() == Qt::Key_Escape && imageView_->HasSelection()) {
      RunGuarded([this] {
        if (!panels_->CancelSelection()) imageView_->ClearSelection();
      });
      return true;
    }
    if (type == QEvent::KeyRelease && ke->key() == Qt::Key_Escape && fullScreen_ && !ke->isAutoRepeat()) {
      SetFullScreen(false);
      return true;
    }
  }
  return false;
}

// ---- browser ---------------------------------------------------------------------------------

void MainWindow::UpdateThumbnailSize() {
  if (strip_) strip_->UpdateThumbnailSize();
}

void MainWindow::OpenFolder(const QString& folder, const QString& selectFile) {
  const QString clean = QDir::cleanPath(folder);
  if (currentFolder_ != clean) {
    // The tree's current folder changes below; its handler must open `selectFile`, not the
    // folder's first photo.
    pendingSelectFile_ = selectFile;
  }
  const QModelIndex index = folderModel_->index(folder);
  if (index.isValid()) {
    folderTree_->setCurrentIndex(index);  // runs OnFolderChosen
    folderTree_->scrollTo(index);
    folderTree_->expand(index);
  }
  if (currentFolder_ != clean) OnFolderChosen(folder);
  pendingSelectFile_.clear();
  if (!selectFile.isEmpty() && strip_->SelectedRow() != RowOfFile(selectFile)) {
    const int row = RowOfFile(selectFile);
    if (row >= 0) strip_->SelectRow(row);
  }
}

int MainWindow::RowOfFile(const QString& file) const {
  const QFileInfo fi(file);
  for (int row = 0; row < thumbs_->Count(); ++row)
    if (QFileInfo(thumbs_->PathAt(row)) == fi) return row;
  return -1;
}

void MainWindow::OpenPath(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isDir()) {
    OpenFolder(fi.absoluteFilePath());
    return;
  }
  if (!fi.exists()) return;
  OpenFolder(fi.absolutePath(), fi.absoluteFilePath());
}

void MainWindow::OnFolderChosen(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  if (clean == currentFolder_ || changingFolder_) return;
  changingFolder_ = true;
  RunGuarded([this] { SaveNonDestructiveEdits(); });
  currentFolder_ = clean;
  edPath_->setText(QDir::toNativeSeparators(clean));
  fOpenFile_RecentFolder_ = edPath_->text();
  ForgetOpenPhoto();
  if (timing_) {
    folderStart_ = QDateTime::currentMSecsSinceEpoch();
    thumbsReported_ = 0;
  }
  thumbs_->SetFolder(clean);
  changingFolder_ = false;
  // The strip's folder changed.
  if (thumbs_->Count() == 0) strCaptionAdd_CardPrepare_.clear();
  UpdateStatus();
  RefreshTitle();
  if (thumbs_->Count() > 0) {
    // The folder's first photo, or the file the command line named.
    const int wanted = pendingSelectFile_.isEmpty() ? 0 : RowOfFile(pendingSelectFile_);
    pendingSelectFile_.clear();
    strip_->SelectRow(wanted >= 0 ? wanted : 0);
  }
}

void MainWindow::ForgetOpenPhoto() {
  previewScheduler_->Cancel();
  rawScheduler_->Cancel();
  chain_->IE_Reset(true);
  imageView_->ClearImage();
  currentFileMD5Hash_.clear();
  currentFileIsRAW_ = false;
  rawSettingsChanged_ = false;
  theFileName_.clear();
  lastInfo_.clear();
}

void MainWindow::ApplySort(int index) {
  thumbs_->SetSortIndex(index);
  strip_->selectionModel()->clearCurrentIndex();
  if (thumbs_->Count() > 0) strip_->SelectRow(0);
  UpdateStatus();
}

void MainWindow::ApplyFilter(int index) {
  // The list is read anew, so the open photo is being left: store its edits first (listing
  // anew changes the selection without telling the strip's selection handlers).
  RunGuarded([this] { SaveNonDestructiveEdits(); });
  thumbs_->SetMask(filterBox_->itemData(index).toString());
  if (thumbs_->Count() == 0) {
    strCaptionAdd_CardPrepare_.clear();
    ForgetOpenPhoto();
    RefreshTitle();
  } else {
    strip_->SelectRow(0);
  }
  UpdateStatus();
}

void MainWindow::PreviousImage() {
  if (thumbs_->Count() == 0) return;
  const int row = strip_->SelectedRow();
  if (row > 0) {
    RunGuarded([this] { SaveNonDestructiveEdits(); });
    strip_->SelectRow(row - 1);
  }
  UpdateStatus();
}

void MainWindow::NextImage() {
  if (thumbs_->Count() == 0) return;
  const int row = strip_->SelectedRow();
  if (row < thumbs_->Count() - 1) {
    RunGuarded([this] { SaveNonDestructiveEdits(); });
    strip_->SelectRow(row + 1);
  }
  UpdateStatus();
}

void MainWindow::MarkSelected(bool toggleButton) {
  QToolButton* button = Button("SpeedButton5_");
  if (toggleButton) button->setChecked(!button->isChecked());
  if (thumbs_->Count() == 0 || strip_->SelectedRow() < 0) return;
  const bool state = button->isChecked();
  for (int row : strip_->SelectedRows()) thumbs_->SetMarked(row, state);
  strip_->viewport()->update();
  UpdateStatus();
}

void MainWindow::MarkAll() {
  if (thumbs_->Count() == 0 || strip_->SelectedRow() < 0) return;
  thumbs_->SetAllMarked(Button("SpeedButton6_")->isChecked());
  UpdateStatus();
}

void MainWindow::OnStripCurrentChanged(int row) {
  // About to show another photo: store the edits of the one being left.
  RunGuarded([this] { SaveNonDestructiveEdits(); });
  if (imageView_->HasSelection()) {
    imageView_->ClearSelection();
    imageView_->SetMouseTool(ImageView::MouseTool::None);
    Button("SpeedButton4_")->setChecked(true);
    ScrollTool();
  }
  if (row < 0) return;
  LoadPhotoIntoView(thumbs_->PathAt(row));
}

// ---- opening photos --------------------------------------------------------------------------

void MainWindow::LoadPhotoIntoView(const QString& path) {
  if (timing_) openStart_ = QDateTime::currentMSecsSinceEpoch();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    TIEBitmap bitmap;
    LoadPhoto(path.toStdString(), bitmap, ioParams_);
    imageView_->SetBitmap(std::move(bitmap));
    // A new image resets the chain: records gone, original bitmap freed, chain off.
    chain_->IE_Reset(true);
    lastInfo_ = QString::fromStdString(ioParams_.ImageInfoStr());
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    chain_->IE_Reset(true);
    imageView_->ClearImage();
    lastInfo_.clear();
    currentFileMD5Hash_.clear();
    theFileName_.clear();
    strCaptionAdd_CardPrepare_ = QFileInfo(path).fileName() + QStringLiteral(" - ");
    RefreshTitle();
    ShowError(this, QString::fromUtf8(e.what()));
    UpdateStatus();
    return;
  }
  QApplication::restoreOverrideCursor();
  NewImagePackViewImageLoaded(path);
}

bool MainWindow::AnyEffectEnabled() const {
  return imageView_->HasImage() && vantrel::AnyEffectEnabled(chain_.get());
}

void MainWindow::ResetRAWParams() { vantrel::ResetRAWParams(ioParams_); }

void MainWindow::NewImagePackViewImageLoaded(const QString& path) {
  if (skipLoadingEvent_) return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  struct CursorGuard {
    ~CursorGuard() { QApplication::restoreOverrideCursor(); }
  } guard;  // restored also when a step fails
  RunGuarded([&] {
    rightColumn_->setEnabled(true);
    rawSettingsChanged_ = false;
    theFileName_ = path;
    currentFileMD5Hash_ = QString::fromStdString(ComputeFileMD5(path.toStdString()));
    currentFileIsRAW_ = IsRawFile(path.toStdString());
    // RAW options back to their reset values, then the photo's own from KEY.nder; the chain
    // from KEY.ndeg, or switched off.
    const EditStore store(paths_.EditStoreFolder().toStdString());
    LoadNonDestructiveEdits(store, currentFileMD5Hash_.toStdString(), currentFileIsRAW_, ioParams_, *chain_);
    panels_->ShowRAWPanel(currentFileIsRAW_);
    previewScheduler_->Cancel();
    rawScheduler_->Cancel();
    skipChanges_ = true;
    try {
      panels_->ShowRAWParams();
    } catch (...) {
      skipChanges_ = false;
      throw;
    }
    skipChanges_ = false;
    panels_->FillPanelsFromEffectsChain();
    panels_->SyncEffectsChain();
    if (currentFileIsRAW_) rawScheduler_->Tick();
    chain_->Update(true);
    imageView_->ImageChanged();
    imageIsLoadedAndUpdated_ = true;
    strCaptionAdd_CardPrepare_ = QFileInfo(path).fileName() + QStringLiteral(" - ");
    RefreshTitle();
    UpdateStatus();
  });
}

void MainWindow::ReloadRAW() {
  if (theFileName_.isEmpty()) return;
  std::vector<uint8_t> saved;
  const bool keep = chain_->Enabled();
  if (keep) {
    BinaryWriter writer;
    chain_->SaveToStream(writer);
    saved = writer.TakeData();
  }
  TIEBitmap bitmap;
  bool aborted = false;
  skipLoadingEvent_ = true;
  try {
    LoadFromFileRAW(theFileName_.toStdString(), bitmap, ioParams_);
  } catch (const std::exception&) {
    aborted = true;
  }
  skipLoadingEvent_ = false;
  if (!aborted) {
    imageView_->SetBitmap(std::move(bitmap));
    chain_->IE_Reset(true);
  }
  if (keep) {
    chain_->SetEnabled(true);
    BinaryReader reader(saved);
    chain_->LoadFromStream(reader, false);
    panels_->SyncEffectsChain();
  }
  if (aborted) {
    throw Error(CameraRawEngine() == TIECameraRawEngine::WIC
                    ? Translate("This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.")
                    : Translate("This image could not be loaded."));
  }
}

void MainWindow::SaveNonDestructiveEdits() {
  const EditStore store(paths_.EditStoreFolder().toStdString());
  const SaveEditsResult result = vantrel::SaveNonDestructiveEdits(
      store, currentFileMD5Hash_.toStdString(), imageView_->HasImage(), chain_.get(), currentFileIsRAW_,
      rawSettingsChanged_, ioParams_);
  if (result.clearRawSettingsChanged) rawSettingsChanged_ = false;
}

// ---- translation -----------------------------------------------------------------------------

void MainWindow::UpdateLanguageMenu() {
  menuLanguage_->clear();
  delete languageGroup_;
  languageGroup_ = new QActionGroup(this);
  const TranslationTable& table = GlobalTranslation();
  for (int i = 0; i < table.LanguageCount(); ++i) {
    auto* a = menuLanguage_->addAction(QString::fromStdString(table.LanguageName(i)));
    a->setCheckable(true);
    a->setData(i);
    a->setChecked(i == table.CurrentIndex());
    languageGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { ChooseLanguage(i); });
  }
  menuLanguage_->addSeparator();
  QAction* add = Action("ActionAddLanguage");
  add->setText(Tr("Add Language..."));
  menuLanguage_->addAction(add);
}

void MainWindow::ChooseLanguage(int index) {
  GlobalTranslation().SetCurrentIndex(index);
  for (QAction* a : languageGroup_->actions()) a->setChecked(a->data().toInt() == index);
  TranslateInterface();
}

void MainWindow::TranslateInterface() {
  SetPackLanguageFromCode(GlobalTranslation().CurrentCode());
  menuFile_->setTitle(Tr("File"));
  menuImage_->setTitle(Tr("Image"));
  menuView_->setTitle(Tr("View"));
  menuHelp_->setTitle(Tr("Help"));
  const QString dots = QStringLiteral("...");
  auto caption = [this](const char* action, const QString& text) { Action(action)->setText(text); };
  caption("ActionSetAsWallpaper", Tr("Set As Wallpaper"));
  caption("ActionSelectScanner", Tr("Select Scanner") + dots);
  caption("ActionAcquire", Tr("Acquire") + dots);
  caption("ActionPrinterSetup", Tr("Printer Setup") + dots);
  caption("ActionPrinterPreview", Tr("Printer Preview") + dots);
  caption("ActionExit", Tr("Exit"));
  caption("ActionTurnRight", Tr("Rotate Right"));
  caption("ActionTurnLeft", Tr("Rotate Left"));
  caption("ActionShowChannels", Tr("Show Channels") + dots);
  caption("ActionHistogram", Tr("Show Histogram") + dots);
  caption("ActionGeneralEXIFIPTCInfo", Tr("General/EXIF/IPTC Info"));
  caption("ActionExportAllToFolder", Tr("Export Marked Photos") + dots);
  caption("ActionZoomToFit", Tr("Zoom to Fit"));
  caption("ActionFullScreen", Tr("Full Screen"));
  caption("ActionZoomFilter_None", Tr("None"));
  caption("ActionZoomFilter", Tr("Zoom Filter"));
  menuZoomFilter_->setTitle(Tr("Zoom Filter"));
  caption("ActionAlwaysOnTop", Tr("Always on Top"));
  caption("ActionAddLanguage", Tr("Add Language..."));
  caption("ActionCheckForUpdates", Tr("Check Updates"));
  caption("ActionContactUs", Tr("Contact Us"));
  caption("ActionVisitWebsite", Tr("Visit Website"));
  caption("ActionAbout", Tr("About..."));
  caption("ActionLanguage0", Tr("Language"));
  menuLanguage_->setTitle(Tr("Language"));
  strip_->EmptyLabel()->setText(Tr("There are no photos here"));
  strip_->PlaceEmptyLabel(width());
  Button("btPrevious_")->setToolTip(Tr("Previous Image"));
  Button("btNext_")->setToolTip(Tr("Next Image"));
  Button("SpeedButton5_")->setToolTip(Tr("Mark/Unmark [Space]"));
  Button("SpeedButton6_")->setToolTip(Tr("Mark/Unmark All"));
  Button("btTurnLeft")->setToolTip(Tr("Rotate Left"));
  Button("btTurnRight")->setToolTip(Tr("Rotate Right"));
  caption("ActionTurnRight", Tr("Rotate Right"));
  caption("ActionTurnLeft", Tr("Rotate Left"));
  caption("ActionTurnNone", Tr("None"));
  caption("ActionRotate0", Tr("Rotate"));
  menuRotate_->setTitle(Tr("Rotate"));
  caption("ActionCrop", Tr("Crop") + dots);
  Button("btCrop")->setToolTip(Tr("Crop") + dots);
  Button("SpeedButton3_")->setToolTip(Tr("Zoom"));
  Button("SpeedButton4_")->setToolTip(Tr("Scroll"));
  lblFilter_->setText(Tr("Filter:"));
  const int sort = cmbSort_->currentIndex();
  const bool skip = skipChanges_;
  skipChanges_ = true;  // refilling the box is not a user's choice
  cmbSort_->clear();
  for (const char* s : kSortItems) cmbSort_->addItem(Tr(s));
  lblSort_->setText(Tr("Sort:"));
  auto pack = [](const char* key) { return QString::fromStdString(PackMessage(key)); };
  Button("btAutoEnhance1")->setToolTip(pack("Auto-Enhance") + QStringLiteral(" (") + pack("General") + QLatin1Char(')'));
  Button("btAutoEnhance2")->setToolTip(pack("Auto-Enhance") + QStringLiteral(" (") + pack("Tone Mapping") + QLatin1Char(')'));
  Button("btAutoEnhance3")->setToolTip(pack("Auto-Enhance") + QStringLiteral(" (") + pack("White Balance") + QLatin1Char(')'));
  cmbSort_->setCurrentIndex(sort >= 0 ? sort : 0);
  skipChanges_ = skip;
  btnCancel_->setText(Tr("Cancel"));
  panels_->TranslateTexts();
  UpdateStatus();
}

void MainWindow::AddLanguageClick() {
  const QString title = QString::fromLatin1(kApplicationTitle);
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

void MainWindow::EnableTimingProbe(qint64 started) {
  timing_ = true;
  timingStart_ = started;
  auto report = [](const char* what, qint64 ms, const QString& detail = {}) {
    fprintf(stderr, "timing %s %lld %s\n", what, static_cast<long long>(ms), qPrintable(detail));
    fflush(stderr);
  };
  connect(imageView_, &ImageView::painted, this, [this, report] {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!firstPaintReported_) {
      firstPaintReported_ = true;
      report("first-paint", now - timingStart_);
    }
    if (openStart_ && imageView_->HasImage()) {
      report("open-to-fitted-preview", now - openStart_, theFileName_);
      openStart_ = 0;
    }
    if (selectStart_ && imageView_->HasImage() && theFileName_ == selectTarget_) {
      report("select-to-fitted-preview", now - selectStart_, theFileName_);
      selectStart_ = 0;
    }
  });
  // VANTREL_TIMING_SELECT=N: N times, a second apart and starting 1.5 s after the start, a click
  // on the next thumbnail of the strip, timed from the mouse press to the painted preview.
  const int clicks = qEnvironmentVariableIntValue("VANTREL_TIMING_SELECT");
  for (int i = 0; i < clicks; ++i) {
    QTimer::singleShot(1500 + 1000 * i, this, [this] {
      const int count = thumbs_->Count();
      if (count < 2) return;
      const int row = (std::max(0, strip_->SelectedRow()) + 1) % count;
      const QModelIndex index = thumbs_->index(row);
      strip_->scrollTo(index);
      const QPoint at = strip_->visualRect(index).center();
      selectTarget_ = thumbs_->PathAt(row);
      selectStart_ = QDateTime::currentMSecsSinceEpoch();
      QMouseEvent press(QEvent::MouseButtonPress, at, strip_->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QMouseEvent release(QEvent::MouseButtonRelease, at, strip_->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(strip_->viewport(), &press);
      QApplication::sendEvent(strip_->viewport(), &release);
    });
  }
  connect(thumbs_, &ThumbnailModel::thumbnailReady, this, [this, report] {
    ++thumbsReported_;
    if (folderStart_ && (thumbsReported_ == 1 || thumbsReported_ == 8)) {
      report(thumbsReported_ == 1 ? "first-thumbnail" : "eighth-thumbnail",
             QDateTime::currentMSecsSinceEpoch() - folderStart_, QString::number(thumbs_->Count()));
    }
  });
}

void MainWindow::SetEditingPanels(std::unique_ptr<EditingPanels> panels) {
  if (!panels) return;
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
