#pragma once
// The thumbnail strip's model: the photos of one folder (filtered, videos left out, sorted), their
// marks, and thumbnails decoded in the background and kept in a cache.
#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/shell/browser_rules.h"

namespace vantrel::app {

class DesktopThumbnailCache;

class ThumbnailModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit ThumbnailModel(QObject* parent = nullptr);
  ~ThumbnailModel() override;

  // Lists `folder` again with the current mask and sort. Marks are forgotten.
  void SetFolder(const QString& folder);
  const QString& Folder() const { return folder_; }
  void SetMask(const QString& mask);
  void SetSortIndex(int sortIndex);
  int SortIndex() const { return sortIndex_; }
  void Refresh() { SetFolder(folder_); }

  int Count() const { return static_cast<int>(items_.size()); }
  QString PathAt(int row) const;
  QString NameAt(int row) const;
  bool IsMarked(int row) const;
  void SetMarked(int row, bool marked);
  void SetAllMarked(bool marked);
  int MarkedCount() const;
  QStringList MarkedPaths() const;

  // Square side of a thumbnail in device-independent pixels.
  void SetThumbnailSize(int size);
  int ThumbnailSize() const { return thumbSize_; }
  // Rows the strip shows now; decoding favours them and skips rows far away from them.
  void SetVisibleRange(int first, int last);
  // Thumbnails decoded so far (tests and the speed measurements).
  int DecodedCount() const { return decoded_; }
  // Runs on the worker thread over each decoded thumbnail before it is cached (the editor draws
  // a photo's stored edits into it).
  using ThumbnailHook = std::function<void(const QString& path, QImage& image)>;
  void SetThumbnailHook(ThumbnailHook hook) { hook_ = std::make_shared<ThumbnailHook>(std::move(hook)); }
  // Decodes the thumbnail of `path` again (its edits changed).
  void Invalidate(const QString& path);
  // Sorted by "Date Taken" while the dates of some photos are still being read: until then
  // those photos stand at their modification time.
  bool DatesPending() const { return datesPending_; }
  bool HasThumbnail(int row) const;
  // The desktop's shared thumbnail cache the model reads and writes ($XDG_CACHE_HOME/thumbnails
  // by default); an empty root turns it off.
  void SetDesktopCacheRoot(const QString& root);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void contentChanged();  // the folder was listed again (empty label, status)
  void marksChanged();
  void thumbnailReady(int row);
  // The dates taken of the listed photos were read and the strip put in their order (the
  // selection follows its photos).
  void datesRead();

 private:
  struct Item {
    PhotoEntry entry;
    QString path;
    bool marked = false;
  };
  void Relist();
  void Request(int row) const;
  void OnDecoded(quint64 generation, const QString& path, const QImage& image);
  QString CacheKey(const QString& path) const;
  struct DateJob {
    QString path;
    qint64 modified = 0;
    quint64 size = 0;
    qint64 taken = 0;
  };
  bool FillDateTaken(const QString& path, PhotoEntry& entry) const;
  void ReadDatesInBackground(std::vector<DateJob> jobs);
  void OnDatesRead(quint64 generation, const std::vector<DateJob>& jobs);
  void SortRowsAgain();

  QString folder_;
  QString mask_;
  int sortIndex_ = 0;
  int thumbSize_ = 96;
  std::vector<Item> items_;
  QHash<QString, int> rowOfPath_;
  mutable QCache<QString, QImage> cache_{1000};
  mutable QHash<QString, bool> inFlight_;
  mutable QThreadPool pool_;
  std::shared_ptr<std::atomic<quint64>> generation_ = std::make_shared<std::atomic<quint64>>(0);
  std::shared_ptr<std::atomic<int>> visibleFirst_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> visibleLast_ = std::make_shared<std::atomic<int>>(64);
  std::shared_ptr<DesktopThumbnailCache> desktopCache_;
  int decoded_ = 0;
  std::shared_ptr<ThumbnailHook> hook_;
  QPixmap placeholder_;
  // Dates taken read so far, valid while the file keeps its modification time and size.
  QHash<QString, DateJob> dates_;
  mutable QThreadPool datePool_;
  bool datesPending_ = false;
};

}  // namespace vantrel::app
