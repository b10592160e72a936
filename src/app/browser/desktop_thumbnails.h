#pragma once
// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails): the strip reads a photo's
// thumbnail from it when one is there and current, and writes the ones it makes, so file
// managers and Vantrel each reuse the other's work. Safe on any thread.
#include <QImage>
#include <QString>

namespace vantrel::app {

class DesktopThumbnailCache {
 public:
  // `root` holds the "normal" and "large" folders; by default $XDG_CACHE_HOME/thumbnails
  // (~/.cache/thumbnails).
  explicit DesktopThumbnailCache(QString root = DefaultRoot());
  static QString DefaultRoot();

  // The cached thumbnail of the photo at `path` when one exists, reads as a PNG and still
  // describes the photo (same URI, modification time and size); a null image otherwise. The
  // large one (256) comes first; the normal one (128) serves when `side` asks for no more.
  QImage Read(const QString& path, int side) const;
  // Stores `image` (the photo's thumbnail, at most 256 on its longer side) as the photo's large
  // thumbnail and, scaled, its normal one. Each file is written whole under a temporary name and
  // then renamed, so a reader never sees half a file; a damaged file is simply replaced.
  // Returns false when nothing could be written (a read-only cache is not an error).
  bool Write(const QString& path, const QImage& image) const;

  // Where the thumbnail of `path` in the folder `kind` ("normal", "large") lives.
  QString FileFor(const QString& path, const char* kind) const;

 private:
  QString root_;
};

}  // namespace vantrel::app
