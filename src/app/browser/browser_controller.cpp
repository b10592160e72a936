/*
 * Builds the browser's folder panel and wires the folder tree, places bar, recent folders,
 * thumbnail model and strip and the sort and filter boxes into the controller's signals. Every
 * route to a folder (tree, places, recent menu, OpenPath) goes through OpenFolder, which moves the
 * tree's current index and lets OnFolderChosen list the folder through the thumbnail model and
 * select a row; the strip's selection then comes out as photoChosen. folder_, changingFolder_,
 * pendingSelectFile_ and treeTarget_ carry state between these handlers. leavingPhoto is emitted
 * before any step, folder change or refilter that moves the selection, so the open photo's edits
 * are stored first.
 */
#include "app/browser/browser_controller.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/browser/filter_box.h"
#include "app/browser/places_bar.h"
#include "app/browser/recent_folders.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/i18n/translated_message.h"

namespace vantrel::app {
namespace {

// The position in this list is the sort index passed to ThumbnailModel::SetSortIndex; Translate
// refills the box in the same order, so a stored index keeps its meaning in any language.
constexpr const char* kSortItems[7] = {"None", "File Name", "File Extension", "File Size",
                                       "Date of Creation", "Date of Modification", "Date Taken"};

}  // namespace

// BuildPanel must run before the connections below, which reach folderModel_, folderTree_,
// sortBox_ and filterBox_; the strip is made on thumbs_, so the model comes first.
BrowserController::BrowserController(const QString& settingsFile, const QString& pictures, QWidget* parent)
    : QObject(parent) {
  recent_ = std::make_unique<RecentFolders>(settingsFile);
  recentMenu_ = new RecentFoldersMenu(recent_.get(), [this](const QString& f) { OpenFolder(f); }, parent);
  BuildPanel(pictures);
  thumbs_ = new ThumbnailModel(parent);
  strip_ = new ThumbnailStrip(thumbs_);
  // The strip may be made as low as the stored height asks; its thumbnails keep their minimum.
  strip_->setMinimumHeight(10);

  // Each folder the model finishes loading can shift the rows above the target, so the tree
  // scrolls to it again until eventFilter clears treeTarget_.
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (treeTarget_.isEmpty()) return;
    const QModelIndex index = folderModel_->index(treeTarget_);
    if (index.isValid()) folderTree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  });
  // Fires for the user's clicks and also for OpenFolder's setCurrentIndex, so both paths reach
  // OnFolderChosen.
  connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) OnFolderChosen(folderModel_->filePath(current));
          });
  // A cleared current index (as ApplySort does) comes out as photoChosen(-1).
  connect(strip_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { emit photoChosen(current.isValid() ? current.row() : -1); });
  connect(thumbs_, &ThumbnailModel::contentChanged, this,
          [this] { strip_->EmptyLabel()->setVisible(thumbs_->Count() == 0); });
  connect(thumbs_, &ThumbnailModel::marksChanged, this, &BrowserController::statusChanged);
  connect(sortBox_, &QComboBox::currentIndexChanged, this, &BrowserController::ApplySort);
  connect(filterBox_, &QComboBox::currentIndexChanged, this, &BrowserController::ApplyFilter);
  // Mouse presses and wheel turns arrive at the viewports and key presses at the widgets, so each
  // pair is watched.
  folderTree_->installEventFilter(this);
  folderTree_->viewport()->installEventFilter(this);
  strip_->installEventFilter(this);
  strip_->viewport()->installEventFilter(this);
}

BrowserController::~BrowserController() = default;

void BrowserController::BuildPanel(const QString& pictures) {
  panel_ = new QWidget;
  panel_->setObjectName(QStringLiteral("LeftPanel"));
  auto* left = new QVBoxLayout(panel_);
  left->setContentsMargins(4, 0, 0, 4);
  left->setSpacing(4);
  pathBox_ = new QLineEdit;
  pathBox_->setObjectName(QStringLiteral("edPath_"));
  pathBox_->setReadOnly(true);
  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // Rooted at "/" so that any folder on the machine can be given an index by OpenFolder.
  folderModel_->setRootPath(QStringLiteral("/"));
  folderTree_ = new QTreeView;
  folderTree_->setObjectName(QStringLiteral("IEFolderTree1"));
  folderTree_->setModel(folderModel_);
  // Only the name column stays; the model's other columns are hidden.
  for (int c = 1; c < folderModel_->columnCount(); ++c) folderTree_->hideColumn(c);
  folderTree_->header()->hide();
  folderTree_->setIndentation(23);
  folderTree_->setAnimated(false);
  sortLabel_ = new QLabel(QStringLiteral("Sort:"));
  sortBox_ = new QComboBox;
  sortBox_->setObjectName(QStringLiteral("cmbSort"));
  for (const char* s : kSortItems) sortBox_->addItem(QString::fromLatin1(s));
  filterLabel_ = new QLabel(QStringLiteral("Filter:"));
  filterBox_ = new FilterBox;
  auto* boxes = new QGridLayout;
  boxes->addWidget(sortLabel_, 0, 0);
  boxes->addWidget(sortBox_, 0, 1);
  boxes->addWidget(filterLabel_, 1, 0);
  boxes->addWidget(filterBox_, 1, 1);
  boxes->setColumnStretch(1, 1);
  left->addWidget(pathBox_);
  places_ = new PlacesBar(QDir::homePath(), pictures, [this](const QString& f) { OpenFolder(f); });
  left->addWidget(places_);
  left->addWidget(folderTree_, 1);
  left->addLayout(boxes);
}

bool BrowserController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The user took the tree over: it no longer scrolls to the folder opened last.
  if ((watched == folderTree_->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::Wheel)) ||
      (watched == folderTree_ && type == QEvent::KeyPress))
    treeTarget_.clear();
  // A folder clicked in the tree: the keys go on to the strip.
  if (watched == folderTree_->viewport() && type == QEvent::MouseButtonRelease) strip_->setFocus();
  // A click or a key in the strip may have moved the selection or the marks.
  if ((watched == strip_ || watched == strip_->viewport()) &&
      (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease))
    QTimer::singleShot(0, this, &BrowserController::statusChanged);
  // Only watches: each event still goes on to its widget. The strip's status update is queued with
  // singleShot(0) so it runs after the strip has handled the release.
  return false;
}

// ---- folders ---------------------------------------------------------------------------------

void BrowserController::OpenFolder(const QString& folder, const QString& selectFile) {
  // Compared cleaned, so "a/b/" and "a/b" count as the folder already open.
  const QString clean = QDir::cleanPath(folder);
  if (folder_ != clean) {
    // The tree's current folder changes below; its handler must open `selectFile`, not the
    // folder's first photo.
    pendingSelectFile_ = selectFile;
  }
  const QModelIndex index = folderModel_->index(folder);
  if (index.isValid()) {
    folderTree_->setCurrentIndex(index);  // runs OnFolderChosen
    folderTree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    folderTree_->expand(index);
    // The tree lists folders in the background; the rows above this one are not all there yet.
    // Scroll again as each folder arrives, until the user takes over the tree.
    treeTarget_ = folder;
  }
  // Covers a folder the tree has no index for, or a current index that did not change; when
  // setCurrentIndex has already listed the folder, folder_ equals clean and this call returns at
  // once.
  if (folder_ != clean) OnFolderChosen(folder);
  // Cleared so that a later tree click opens the new folder's first photo, not a stale file.
  pendingSelectFile_.clear();
  // The folder was already open: only the named file's row is selected, and nothing happens when
  // the file is not listed.
  if (!selectFile.isEmpty() && strip_->SelectedRow() != RowOfFile(selectFile)) {
    const int row = RowOfFile(selectFile);
    if (row >= 0) strip_->SelectRow(row);
  }
}

// A folder is opened as is; a missing path is ignored; an existing file opens its folder with that
// file selected.
void BrowserController::OpenPath(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isDir()) {
    OpenFolder(fi.absoluteFilePath());
    return;
  }
  if (!fi.exists()) return;
  OpenFolder(fi.absolutePath(), fi.absoluteFilePath());
}

// A linear search comparing each listed path with QFileInfo equality; -1 when the file is not
// listed.
int BrowserController::RowOfFile(const QString& file) const {
  const QFileInfo fi(file);
  for (int row = 0; row < thumbs_->Count(); ++row)
    if (QFileInfo(thumbs_->PathAt(row)) == fi) return row;
  return -1;
}

void BrowserController::OnFolderChosen(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  // changingFolder_ stops a nested call while this one is listing, for example from a handler of
  // the signals below.
  if (clean == folder_ || changingFolder_) return;
  changingFolder_ = true;
  // Emitted before folder_ changes, so the edits are stored for the photo still open.
  emit leavingPhoto();
  folder_ = clean;
  pathBox_->setText(QDir::toNativeSeparators(clean));
  recent_->Add(clean);
  emit folderChosen(clean);
  thumbs_->SetFolder(clean);
  changingFolder_ = false;
  // Emitted only after the guard is down, so its handlers may open another folder.
  if (thumbs_->Count() == 0) emit listEmptied();
  emit statusChanged();
  if (thumbs_->Count() > 0) {
    // The folder's first photo, or the file the command line named.
    const int wanted = pendingSelectFile_.isEmpty() ? 0 : RowOfFile(pendingSelectFile_);
    pendingSelectFile_.clear();
    strip_->SelectRow(wanted >= 0 ? wanted : 0);
  }
}

void BrowserController::RefreshTree() { folderModel_->setRootPath(folderModel_->rootPath()); }

// ---- sort and filter -------------------------------------------------------------------------

void BrowserController::ApplySort(int index) {
  // The current index is cleared first so that selecting row 0 counts as a change even when row 0
  // was current: the strip reports -1, then the first photo in the new order.
  thumbs_->SetSortIndex(index);
  strip_->selectionModel()->clearCurrentIndex();
  if (thumbs_->Count() > 0) strip_->SelectRow(0);
  emit statusChanged();
}

void BrowserController::ApplyFilter(int index) {
  // The list is read anew, so the open photo is being left: store its edits first (listing
  // anew changes the selection without telling the strip's selection handlers).
  emit leavingPhoto();
  // Each entry's item data is its mask, set by FilterBox::SetFilters.
  thumbs_->SetMask(filterBox_->itemData(index).toString());
  if (thumbs_->Count() == 0)
    emit listEmptied();
  else
    strip_->SelectRow(0);
  emit statusChanged();
}

// The box's signals are blocked, so ApplyFilter does not run (no leavingPhoto, no reselection);
// the first mask is given to the model directly.
void BrowserController::ShowFilters(const std::vector<FileTypeFilterEntry>& filters) {
  {
    const QSignalBlocker quiet(filterBox_);  // filling the box is not a user's choice
    filterBox_->SetFilters(filters);
    filterBox_->setCurrentIndex(0);
  }
  thumbs_->SetMask(filterBox_->currentData().toString());
}

// The box is set quietly so that ApplySort does not reselect row 0; the model gets the index in
// any case.
void BrowserController::RestoreSort(int index) {
  if (index >= 0 && index < sortBox_->count()) {
    const QSignalBlocker quiet(sortBox_);
    sortBox_->setCurrentIndex(index);
  }
  thumbs_->SetSortIndex(index);
}

int BrowserController::SortIndex() const { return sortBox_->currentIndex(); }

// ---- stepping and marks ----------------------------------------------------------------------

void BrowserController::PreviousPhoto() {
  // At row 0 nothing moves and leavingPhoto is not emitted, but the status is still refreshed.
  if (thumbs_->Count() == 0) return;
  const int row = strip_->SelectedRow();
  if (row > 0) {
    emit leavingPhoto();
    strip_->SelectRow(row - 1);
  }
  emit statusChanged();
}

void BrowserController::NextPhoto() {
  if (thumbs_->Count() == 0) return;
  const int row = strip_->SelectedRow();
  // With 5 photos and none selected (-1) this selects row 0; at row 4 it stops.
  if (row < thumbs_->Count() - 1) {
    emit leavingPhoto();
    strip_->SelectRow(row + 1);
  }
  emit statusChanged();
}

void BrowserController::StepToPhoto(int row) {
  if (thumbs_->Count() == 0) return;
  // Out-of-range rows and the row already selected leave the photo alone.
  if (row >= 0 && row < thumbs_->Count() && row != strip_->SelectedRow()) {
    emit leavingPhoto();
    strip_->SelectRow(row);
  }
  emit statusChanged();
}

bool BrowserController::HasSelectedPhoto() const { return thumbs_->Count() > 0 && strip_->SelectedRow() >= 0; }

bool BrowserController::SelectedPhotoMarked() const {
  const int row = strip_->SelectedRow();
  return row >= 0 && thumbs_->IsMarked(row);
}

void BrowserController::MarkSelected(bool marked) {
  if (!HasSelectedPhoto()) return;
  // Every selected row is marked, not only the current one; the viewport repaint shows the new
  // marks at once.
  for (int row : strip_->SelectedRows()) thumbs_->SetMarked(row, marked);
  strip_->viewport()->update();
  emit statusChanged();
}

void BrowserController::MarkAll(bool marked) {
  // Does nothing while no photo is selected, even when the folder has photos.
  if (!HasSelectedPhoto()) return;
  thumbs_->SetAllMarked(marked);
  emit statusChanged();
}

// ---- texts -----------------------------------------------------------------------------------

void BrowserController::Translate(int windowWidth) {
  places_->Translate();
  strip_->EmptyLabel()->setText(Tr("There are no photos here"));
  strip_->PlaceEmptyLabel(windowWidth);
  filterLabel_->setText(Tr("Filter:"));
  // Kept across the refill; -1 (an empty box) becomes 0.
  const int sort = sortBox_->currentIndex();
  {
    const QSignalBlocker quiet(sortBox_);  // refilling the box is not a user's choice
    sortBox_->clear();
    for (const char* s : kSortItems) sortBox_->addItem(Tr(s));
    sortLabel_->setText(Tr("Sort:"));
    sortBox_->setCurrentIndex(sort >= 0 ? sort : 0);
  }
}

}  // namespace vantrel::app
