#include "app/browser/desktop_thumbnails.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/shell/desktop_thumbnail_rules.h"

namespace vantrel::app {
namespace {

constexpr int kNormal = 128;
constexpr int kLarge = 256;

struct PhotoFacts {
  std::string uri;
  int64_t mtime = 0;
  uint64_t size = 0;
};

bool Facts(const QString& path, PhotoFacts& facts) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  facts.uri = ThumbnailUriForPath(fi.absoluteFilePath().toStdString());
  facts.mtime = fi.lastModified().toSecsSinceEpoch();
  facts.size = static_cast<uint64_t>(fi.size());
  return true;
}

// The cache's folders are private to the user.
bool MakePrivateFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return true;
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return true;
}

}  // namespace

DesktopThumbnailCache::DesktopThumbnailCache(QString root) : root_(std::move(root)) {}

QString DesktopThumbnailCache::DefaultRoot() {
  // GenericCacheLocation follows $XDG_CACHE_HOME, else ~/.cache.
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

QString DesktopThumbnailCache::FileFor(const QString& path, const char* kind) const {
  const std::string uri = ThumbnailUriForPath(QFileInfo(path).absoluteFilePath().toStdString());
  return root_ + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') +
         QString::fromStdString(ThumbnailCacheFileName(uri));
}

QImage DesktopThumbnailCache::Read(const QString& path, int side) const {
  PhotoFacts facts;
  if (root_.isEmpty() || !Facts(path, facts)) return {};
  for (const char* kind : {"large", "normal"}) {
    if (kind == std::string_view("normal") && side > kNormal) break;
    const QString file = FileFor(path, kind);
    if (!QFileInfo::exists(file)) continue;
    QImageReader reader(file, "png");
    // Another program's file: a thumbnail is at most `kLarge` a side, and a header claiming more
    // is not one (a few bytes could ask for a picture of hundreds of megabytes, padded out).
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLarge || size.height() > kLarge) continue;
    const QImage image = reader.read();
    if (image.isNull()) continue;  // damaged: it is replaced when this photo's thumbnail is made
    if (!ThumbnailIsCurrent(image.text(QStringLiteral("Thumb::URI")).toStdString(),
                            image.text(QStringLiteral("Thumb::MTime")).toStdString(),
                            image.text(QStringLiteral("Thumb::Size")).toStdString(), facts.uri, facts.mtime,
                            facts.size))
      continue;  // stale: made before the photo last changed
    return image;
  }
  return {};
}

bool DesktopThumbnailCache::Write(const QString& path, const QImage& image) const {
  PhotoFacts facts;
  if (root_.isEmpty() || image.isNull() || !Facts(path, facts)) return false;
  bool wrote = false;
  for (const auto& [kind, side] : {std::pair<const char*, int>{"large", kLarge}, {"normal", kNormal}}) {
    QImage thumb = image.width() > side || image.height() > side
                       ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    thumb.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(facts.uri));
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(facts.mtime));
    thumb.setText(QStringLiteral("Thumb::Size"), QString::number(facts.size));
    thumb.setText(QStringLiteral("Software"), QStringLiteral("Vantrel"));
    const QString file = FileFor(path, kind);
    if (!MakePrivateFolder(QFileInfo(file).absolutePath())) continue;
    QSaveFile out(file);  // a temporary file in the same folder, renamed over the old one
    if (!out.open(QIODevice::WriteOnly)) continue;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!thumb.save(&out, "png") || !out.commit()) continue;
    wrote = true;
  }
  return wrote;
}

}  // namespace vantrel::app
