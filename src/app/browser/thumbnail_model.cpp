/*
 * Lists the files of one folder as photo rows (videos and names failing the mask dropped, then
 * sorted), keeps a mark per row, and decodes thumbnails on a thread pool when data() is asked for
 * a missing one. A shared atomic generation counter goes up on every listing and in the
 * destructor. Background jobs capture its value when queued and drop their result once it has
 * moved on, so old work never lands in new rows. Results return through queued invokeMethod calls,
 * so cache_, inFlight_ and items_ change only on the model's thread. When sorting by date taken,
 * unknown dates are read on a second, single-thread pool, and the rows are reordered as a layout
 * change when those dates arrive.
 */
#include "app/browser/thumbnail_model.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRunnable>

#include "app/adapters/core_adapters.h"
#include "core/shell/date_taken.h"
#include "app/browser/desktop_thumbnails.h"

namespace vantrel::app {
namespace {

// Decoded thumbnails are kept at this side whatever the strip's height, so resizing the strip
// rescales cached images instead of decoding again.
constexpr int kDecodeSide = 256;
// Rows further than this from the visible ones are not decoded (they are asked for again when
// they come into view).
constexpr int kPrefetchRows = 24;

}  // namespace

ThumbnailModel::ThumbnailModel(QObject* parent)
    : QAbstractListModel(parent), desktopCache_(std::make_shared<DesktopThumbnailCache>()) {
  // The window stays responsive on two cores: one decoder thread per core minus the GUI's share.
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
  placeholder_ = QPixmap(8, 8);
  placeholder_.fill(QColor(0x3A, 0x37, 0x33));
  // Dates are read one file after another beside the thumbnail decoders: a few small reads
  // each, so one thread keeps up with any folder.
  datePool_.setMaxThreadCount(1);
}

ThumbnailModel::~ThumbnailModel() {
  // The generation goes up first, so running jobs stop or drop their results. waitForDone then
  // blocks until no worker still uses the model's members.
  generation_->fetch_add(1);
  pool_.clear();
  pool_.waitForDone();
  datePool_.clear();
  datePool_.waitForDone();
}

void ThumbnailModel::SetFolder(const QString& folder) {
  folder_ = folder;
  Relist();
}

void ThumbnailModel::SetMask(const QString& mask) {
  mask_ = mask;
  Relist();
}

void ThumbnailModel::SetSortIndex(int sortIndex) {
  sortIndex_ = sortIndex;
  // An out-of-range index is stored but nothing is relisted; Relist later treats it as sort key 0.
  if (sortIndex < 0 || sortIndex >= kPhotoSortKeyCount) return;  // order left as it is
  // Marks are saved by path because Relist empties items_. A marked photo that moves from row 3 to
  // row 0 keeps its mark.
  QHash<QString, bool> marked;
  for (const Item& it : items_)
    if (it.marked) marked.insert(it.path, true);
  Relist();  // lists again in folder order and sorts by the new key
  if (marked.isEmpty()) return;
  for (Item& it : items_) it.marked = marked.contains(it.path);
  if (!items_.empty()) emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
  emit marksChanged();
}

void ThumbnailModel::Relist() {
  // The reset starts before anything is cleared, so views never read a half-emptied items_.
  beginResetModel();
  generation_->fetch_add(1);
  // clear() removes only jobs that have not started; started ones see the new generation and drop
  // their result.
  pool_.clear();
  // Emptied so the new rows can ask for their thumbnails without waiting for old results.
  inFlight_.clear();
  items_.clear();
  rowOfPath_.clear();
  std::vector<PhotoEntry> entries;
  std::vector<DateJob> undated;
  datesPending_ = false;
  if (!folder_.isEmpty()) {
    const QDir dir(folder_);
    // The directory's order is not used; SortPhotos decides it.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Unsorted);
    const std::string mask = mask_.toStdString();
    for (const QFileInfo& fi : files) {
      const std::string name = fi.fileName().toStdString();
      if (IsVideoFileName(name) || !MatchesFileMask(name, mask)) continue;
      PhotoEntry e;
      e.name = name;
      e.size = static_cast<uint64_t>(fi.size());
      const QDateTime born = fi.birthTime();
      e.modified = fi.lastModified().toMSecsSinceEpoch();
      // Where the file system gives no birth time, the metadata change time stands in for the
      // creation time.
      e.created = born.isValid() ? born.toMSecsSinceEpoch() : fi.metadataChangeTime().toMSecsSinceEpoch();
      // Only when sorting by date taken. A cached date is used if it is still valid; otherwise the
      // file is queued for the background read.
      if (sortIndex_ == static_cast<int>(PhotoSortKey::DateTaken) && !FillDateTaken(fi.filePath(), e))
        undated.push_back({fi.filePath(), e.modified, e.size, 0});
      entries.push_back(std::move(e));
    }
    // An index outside the box keeps the folder's order, which is name order here.
    SortPhotos(entries, sortIndex_ >= 0 && sortIndex_ < kPhotoSortKeyCount ? sortIndex_ : 0);
    for (PhotoEntry& e : entries) {
      Item it;
      // Full paths key rowOfPath_, the cache and inFlight_.
      it.path = dir.filePath(QString::fromStdString(e.name));
      it.entry = std::move(e);
      rowOfPath_.insert(it.path, static_cast<int>(items_.size()));
      items_.push_back(std::move(it));
    }
  }
  endResetModel();
  // Started after the reset, so views already hold the new rows when the dates arrive.
  if (!undated.empty()) ReadDatesInBackground(std::move(undated));
  emit contentChanged();
}

bool ThumbnailModel::FillDateTaken(const QString& path, PhotoEntry& entry) const {
  const auto it = dates_.constFind(path);
  // A cached date counts only while the file's modification time and size are unchanged, so an
  // edited file is read again.
  if (it == dates_.constEnd() || it->modified != entry.modified || it->size != entry.size) return false;
  entry.taken = it->taken;
  return true;
}

void ThumbnailModel::ReadDatesInBackground(std::vector<DateJob> jobs) {
  datesPending_ = true;
  const quint64 generation = generation_->load();
  // The counter is shared by pointer, so the job compares against the live value while holding its
  // own copy of the start value.
  auto currentGeneration = generation_;
  auto* self = this;
  datePool_.start([self, generation, currentGeneration, jobs = std::move(jobs)]() mutable {
    for (DateJob& job : jobs) {
      if (currentGeneration->load() != generation) break;  // listed again: what was read still counts
      // A file with no readable date gets 0.
      job.taken = ReadDateTaken(job.path.toStdString()).value_or(0);
    }
    // Sent back to the model's thread; the jobs are copied into the call.
    QMetaObject::invokeMethod(
        self, [self, generation, jobs] { self->OnDatesRead(generation, jobs); }, Qt::QueuedConnection);
  });
}

void ThumbnailModel::OnDatesRead(quint64 generation, const std::vector<DateJob>& jobs) {
  for (const DateJob& job : jobs) dates_.insert(job.path, job);
  // For an older listing the dates are kept in dates_, but the rows are not reordered.
  if (generation != generation_->load()) return;
  datesPending_ = false;
  SortRowsAgain();
  emit datesRead();
}

// Puts the listed photos in the order of the sort key again after their dates arrived, as a
// layout change: marks, thumbnails and the selection stay with their photos.
void ThumbnailModel::SortRowsAgain() {
  // Entries are copied with refreshed dates and sorted apart from items_. oldRow maps each file
  // name, unique within one folder, to its current row.
  std::vector<PhotoEntry> entries;
  entries.reserve(items_.size());
  QHash<QString, size_t> oldRow;
  for (size_t i = 0; i < items_.size(); ++i) {
    FillDateTaken(items_[i].path, items_[i].entry);
    entries.push_back(items_[i].entry);
    oldRow.insert(QString::fromStdString(items_[i].entry.name), i);
  }
  SortPhotos(entries, sortIndex_);
  // Persistent indexes are read and changed only between the two layout signals, as the model
  // protocol requires.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  QStringList fromPaths;
  // Their paths are taken while the rows are still in the old order.
  for (const QModelIndex& i : from) fromPaths << PathAt(i.row());
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // For old rows a=0, b=1, c=2 and the sorted order c, a, b, the new rows take the old rows 2, 0,
  // 1.
  for (const PhotoEntry& e : entries) sorted.push_back(std::move(items_[oldRow.value(QString::fromStdString(e.name))]));
  items_ = std::move(sorted);
  rowOfPath_.clear();
  for (size_t i = 0; i < items_.size(); ++i) rowOfPath_.insert(items_[i].path, static_cast<int>(i));
  QModelIndexList to;
  for (const QString& path : fromPaths) {
    const int row = rowOfPath_.value(path, -1);
    // A path that is no longer listed becomes an invalid index.
    to << (row >= 0 ? index(row, 0) : QModelIndex());
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ThumbnailModel::PathAt(int row) const {
  // An out-of-range row gives an empty string, not an error.
  return row >= 0 && row < Count() ? items_[static_cast<size_t>(row)].path : QString();
}
QString ThumbnailModel::NameAt(int row) const {
  return row >= 0 && row < Count() ? QString::fromStdString(items_[static_cast<size_t>(row)].entry.name)
                                   : QString();
}
bool ThumbnailModel::IsMarked(int row) const {
  return row >= 0 && row < Count() && items_[static_cast<size_t>(row)].marked;
}

void ThumbnailModel::SetMarked(int row, bool marked) {
  // No signals are sent when the mark already has that state.
  if (row < 0 || row >= Count() || items_[static_cast<size_t>(row)].marked == marked) return;
  items_[static_cast<size_t>(row)].marked = marked;
  const QModelIndex i = index(row);
  emit dataChanged(i, i, {Qt::CheckStateRole});
  emit marksChanged();
}

void ThumbnailModel::SetAllMarked(bool marked) {
  for (Item& it : items_) it.marked = marked;
  if (!items_.empty()) emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
  // Sent even when the list is empty or nothing changed.
  emit marksChanged();
}

int ThumbnailModel::MarkedCount() const {
  int n = 0;
  for (const Item& it : items_) n += it.marked ? 1 : 0;
  return n;
}

QStringList ThumbnailModel::MarkedPaths() const {
  QStringList list;
  for (const Item& it : items_)
    if (it.marked) list << it.path;
  return list;
}

void ThumbnailModel::SetThumbnailSize(int size) {
  if (size == thumbSize_) return;
  thumbSize_ = size;
  // Cached images stay at kDecodeSide; only the views are told to draw and measure again.
  if (!items_.empty()) emit dataChanged(index(0), index(Count() - 1), {Qt::DecorationRole, Qt::SizeHintRole});
}

void ThumbnailModel::SetVisibleRange(int first, int last) {
  // These atomics are shared with queued jobs, which read them when they start to decide whether
  // their row is still near the view.
  const bool moved = first != visibleFirst_->load() || last != visibleLast_->load();
  visibleFirst_->store(first);
  visibleLast_->store(last);
  if (moved) {
    // Work queued for rows that scrolled away is dropped; visible rows ask again when painted.
    pool_.clear();
    inFlight_.clear();
  }
}

bool ThumbnailModel::HasThumbnail(int row) const {
  return row >= 0 && row < Count() && cache_.contains(CacheKey(items_[static_cast<size_t>(row)].path));
}

// A null pointer makes new requests skip the desktop cache. Jobs already queued keep the pointer
// they captured.
void ThumbnailModel::SetDesktopCacheRoot(const QString& root) {
  desktopCache_ = root.isEmpty() ? nullptr : std::make_shared<DesktopThumbnailCache>(root);
}

QString ThumbnailModel::CacheKey(const QString& path) const { return path; }

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

Qt::ItemFlags ThumbnailModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Item& it = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::ToolTipRole:
      return QString::fromStdString(it.entry.name);
    case Qt::CheckStateRole:
      return it.marked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      // On a miss, the cell gets no image (the strip draws dots) and a decode is queued;
      // dataChanged on that row brings the image later.
      if (const QImage* image = cache_.object(CacheKey(it.path))) return *image;
      Request(index.row());
      return {};
    }
    default:
      return {};
  }
}

bool ThumbnailModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  // Only Qt::Checked marks the row; any other value, such as Qt::PartiallyChecked, unmarks it.
  SetMarked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

void ThumbnailModel::Request(int row) const {
  // The row must be valid; callers check this through data() or rowOfPath_.
  const QString path = items_[static_cast<size_t>(row)].path;
  // Repaints of a cell whose thumbnail is still pending queue nothing more.
  if (inFlight_.contains(path)) return;
  inFlight_.insert(path, true);
  const quint64 generation = generation_->load();
  auto currentGeneration = generation_;
  auto first = visibleFirst_;
  auto last = visibleLast_;
  auto* self = const_cast<ThumbnailModel*>(this);
  // Rows nearer the visible range start first.
  const int distance = row < first->load() ? first->load() - row : std::max(0, row - last->load());
  const std::shared_ptr<ThumbnailHook> hook = hook_;
  auto desktop = desktopCache_;
  // The hook, desktop cache and size are captured as they were when the job was queued.
  const int side = thumbSize_;
  pool_.start(
      [self, path, row, generation, currentGeneration, first, last, hook, desktop, side] {
        if (currentGeneration->load() != generation) return;
        // With rows 100..110 visible, only rows 76..134 are decoded. A row outside that range
        // clears its inFlight_ entry through the model's thread, so it can ask again when scrolled
        // to.
        if (row < first->load() - kPrefetchRows || row > last->load() + kPrefetchRows) {
          QMetaObject::invokeMethod(self, [self, path] { self->inFlight_.remove(path); },
                                    Qt::QueuedConnection);
          return;
        }
        // The desktop's shared cache first; a thumbnail made here goes back into it.
        QImage image = desktop ? desktop->Read(path, side) : QImage();
        if (image.isNull()) {
          // Decoded at kDecodeSide whatever the strip's size. The desktop cache is written before
          // the hook runs, so it holds the unedited decode.
          image = LoadThumbnail(path, kDecodeSide);
          if (!image.isNull() && desktop) desktop->Write(path, image);
        }
        if (image.isNull()) {
          // An icon for files that cannot be read.
          image = QImage(kDecodeSide / 2, kDecodeSide / 2, QImage::Format_RGB32);
          image.fill(QColor(0x55, 0x50, 0x4A));
          QPainter p(&image);
          p.setPen(QColor(0xC0, 0xC0, 0xC0));
          p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("?"));
        } else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
          image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
        }
        if (hook && *hook) (*hook)(path, image);
        // The image is copied into the queued call that carries it to the model's thread.
        QMetaObject::invokeMethod(
            self, [self, generation, path, image] { self->OnDecoded(generation, path, image); },
            Qt::QueuedConnection);
      },
      -distance);
}

void ThumbnailModel::Invalidate(const QString& path) {
  cache_.remove(CacheKey(path));
  const auto it = rowOfPath_.constFind(path);
  if (it != rowOfPath_.constEnd()) Request(*it);
}

void ThumbnailModel::OnDecoded(quint64 generation, const QString& path, const QImage& image) {
  // Removed even for a result from an older listing.
  inFlight_.remove(path);
  if (generation != generation_->load()) return;
  // Each image costs 1 against the cache's limit of 1000. An evicted image is decoded again when
  // its cell is next painted.
  cache_.insert(CacheKey(path), new QImage(image));
  ++decoded_;
  const auto it = rowOfPath_.constFind(path);
  // A path that is no longer listed is cached, but no row is told.
  if (it == rowOfPath_.constEnd()) return;
  const QModelIndex i = index(*it);
  emit dataChanged(i, i, {Qt::DecorationRole});
  emit thumbnailReady(*it);
}

}  // namespace vantrel::app
