/*
 * Shows three tabbed name/value grids (General, EXIF and IPTC) for the photo that `source_`
 * describes. ShowInfo runs a full Fill and brings the window up. After that, each imageChanged
 * from the view restarts a single-shot timer while the window is visible, and the timer's Follow
 * refills the grids quietly. Every fill ends in SetRows, which writes a grid and refits the value
 * columns. The event filter repeats that fit whenever a grid is resized.
 */
#include "app/info/image_info_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/i18n/translated_message.h"
#include "app/view/image_view.h"
#include "core/params/io_params.h"

namespace vantrel::app {

namespace {

QTableWidget* MakeGrid(QWidget* parent) {
  // Two columns: the name column starts at 200 pixels and FitValueColumns sizes the value column.
  auto* grid = new QTableWidget(0, 2, parent);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setMinimumSectionSize(18);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setColumnWidth(0, 200);
  grid->setShowGrid(true);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->setWordWrap(false);
  return grid;
}

}  // namespace

ImageInfoWindow::ImageInfoWindow(Source source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      source_(std::move(source)) {
  setObjectName(QStringLiteral("ImageInfoForm"));
  QFont f(QStringLiteral("Segoe UI"));
  f.setPointSize(9);
  setFont(f);
  resize(616, 424);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("PageControl1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  // Page 0 holds only its grid, page 1 adds the EXIF check box above its grid, and page 2 adds the
  // IPTC mode combo, so grids_ indexes match the tab order.
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget(tabs_);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    if (i == 1) {
      chkExif_ = new QCheckBox(page);
      chkExif_->setObjectName(QStringLiteral("chkEnableEXIF"));
      pageLayout->addWidget(chkExif_);
    } else if (i == 2) {
      cmbIptcMode_ = new QComboBox(page);
      cmbIptcMode_->setObjectName(QStringLiteral("cmbIPTCMode"));
      // Two empty items whose texts Fill sets: index 0 is the Photoshop view and index 1 the raw
      // view.
      cmbIptcMode_->addItem(QString());
      cmbIptcMode_->addItem(QString());
      pageLayout->addWidget(cmbIptcMode_);
    }
    grids_[i] = MakeGrid(page);
    grids_[i]->installEventFilter(this);  // the value column follows the grid's width
    pageLayout->addWidget(grids_[i]);
    tabs_->addTab(page, QString());
  }
  grids_[0]->setObjectName(QStringLiteral("GeneralGrid"));
  grids_[1]->setObjectName(QStringLiteral("EXIFGrid"));
  grids_[2]->setObjectName(QStringLiteral("IPTCGrid"));
  // clicked fires only on user clicks, not on the setChecked in FillExif, so filling does not feed
  // back into this handler.
  connect(chkExif_, &QCheckBox::clicked, this, [this](bool on) { ExifGrid()->setEnabled(on); });
  // activated fires only for a user's choice, so the setCurrentIndex(0) in Fill does not start a
  // second IPTC fill.
  connect(cmbIptcMode_, &QComboBox::activated, this, [this](int) { FillIptc(); });

  followTimer_.setSingleShot(true);
  followTimer_.setInterval(kFollowDelayMs);
  connect(&followTimer_, &QTimer::timeout, this, &ImageInfoWindow::Follow);
  if (source_.view)
    connect(source_.view, &ImageView::imageChanged, this, [this] {
      // A hidden window ignores changes. A burst of changes keeps restarting the timer, so Follow
      // runs once, kFollowDelayMs after the last change.
      if (isVisible()) followTimer_.start();
    });
}

void ImageInfoWindow::ShowInfo() {
  Fill();
  if (!isVisible()) {
    if (QWidget* p = parentWidget()) {
      // The window is centred on its parent only when first shown; an open window stays where the
      // user put it.
      move(p->geometry().center() - rect().center());
    }
    show();
  }
  raise();
  activateWindow();
}

void ImageInfoWindow::Fill() {
  // Titles and labels are set on every fill, so a language change shows on the next ShowInfo.
  setWindowTitle(Tr("General/EXIF/IPTC Info"));
  tabs_->setTabText(0, Tr("General"));
  tabs_->setTabText(1, QStringLiteral("EXIF"));
  tabs_->setTabText(2, QStringLiteral("IPTC"));
  chkExif_->setText(Tr("Enable EXIF information tags"));
  FillExif();
  FillGeneral();
  cmbIptcMode_->setItemText(0, Tr("Show Photoshop IPTC Fields"));
  cmbIptcMode_->setItemText(1, Tr("Show Raw IPTC Fields"));
  // A full fill always starts in the Photoshop view, unlike Follow, which keeps the user's choice.
  cmbIptcMode_->setCurrentIndex(0);
  FillIptc();
  // Remembered so that Follow can tell a new photo from a refresh of the same one.
  shownPath_ = source_.path();
}

// While open: the same fill, keeping the chosen IPTC mode. Errors (the file went away) leave
// the General tab empty instead of interrupting the user with a message for a window they
// are only looking at.
void ImageInfoWindow::Follow() {
  if (!isVisible()) return;
  try {
    FillExif();
    FillGeneral();
    if (source_.path() != shownPath_) FillIptc();  // keeps the user's edits of the same photo
    shownPath_ = source_.path();
  } catch (const std::exception&) {
    // A failure in FillExif leaves the EXIF grid as it was, and the General grid is emptied in
    // either case.
    SetRows(GeneralGrid(), {}, false);
  }
}

void ImageInfoWindow::SetRows(QTableWidget* grid, const std::vector<InfoRow>& rows, bool editable) {
  grid->clearContents();
  // Header labels are set on every call, so they follow the current language.
  grid->setHorizontalHeaderLabels({Tr("Name"), Tr("Value")});
  // Always at least one row under the header, empty when there is nothing to show.
  grid->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
  for (int r = 0; r < grid->rowCount(); ++r) {
    // Rows past the data get a default InfoRow, whose label and value are empty strings.
    const InfoRow row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : InfoRow{};
    auto* name = new QTableWidgetItem(QString::fromStdString(row.label));
    // Name cells are only enabled, so they can be neither selected nor edited.
    name->setFlags(Qt::ItemIsEnabled);
    name->setBackground(palette().color(QPalette::Button));
    auto* value = new QTableWidgetItem(QString::fromStdString(row.value));
    // The blank placeholder row is never editable, even on an editable grid.
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable && r < static_cast<int>(rows.size()) ? Qt::ItemIsEditable : Qt::NoItemFlags));
    grid->setItem(r, 0, name);
    grid->setItem(r, 1, value);
  }
  // Edit triggers are set on every call, so a grid refilled read-only does not keep the triggers
  // of an earlier editable fill.
  grid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  FitValueColumns();
}

void ImageInfoWindow::FillGeneral() {
  const std::string path = source_.path().toStdString();
  const TIOParams& params = source_.params();
  // A value of -1 means no image. With an image, colours are counted only inside the view's
  // selection rectangle.
  int64_t colours = -1;
  if (source_.view && source_.view->HasImage()) {
    const QRect s = source_.view->Selection();
    colours = CountDistinctColours(source_.view->Bitmap(), s.x(), s.y(), s.width(), s.height());
  }
  SetRows(GeneralGrid(), GeneralInfoRows(path, params, colours), false);
}

void ImageInfoWindow::FillExif() {
  const TIOParams& params = source_.params();
  SetRows(ExifGrid(), ExifInfoRows(source_.path().toStdString(), params), false);
  // setChecked does not emit clicked, so the grid's enabled state is set directly on the next
  // line.
  chkExif_->setChecked(params.EXIF_HasEXIFData);
  ExifGrid()->setEnabled(params.EXIF_HasEXIFData);
}

void ImageInfoWindow::FillIptc() {
  // The combo's current index picks the view: 0 for Photoshop fields and 1 for raw fields.
  const bool photoshop = cmbIptcMode_->currentIndex() == 0;
  const std::string path = source_.path().toStdString();
  const auto rows = IptcInfoRows(path, source_.params(), photoshop);
  // Photoshop fields of a JPEG or TIFF may be typed over (not kept anywhere).
  SetRows(IptcGrid(), rows, photoshop && !rows.empty());
}

void ImageInfoWindow::FitValueColumns() {
  for (QTableWidget* grid : grids_) {
    if (!grid) continue;
    // For example, a grid 600 wide with a 200-pixel name column gets a 350-pixel value column.
    const int w = grid->width() - grid->columnWidth(0) - 50;
    // A width of zero or less hides the value column, as a too narrow window leaves no room.
    grid->setColumnWidth(1, std::max(0, w));
  }
}

bool ImageInfoWindow::eventFilter(QObject* watched, QEvent* event) {
  // A resize of any one grid refits all three grids. The event is still passed on, so the grid
  // also handles it as usual.
  if (event->type() == QEvent::Resize) FitValueColumns();
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantrel::app
