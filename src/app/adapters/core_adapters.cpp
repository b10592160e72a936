// Stand-in until the codec layer and the resampler of the core are on main: photos and thumbnails
// decode through QImageReader, the zoomed view scales through QImage. Replace the bodies below by
// calls to core/io and core/resample; nothing else in the program changes.
#include "app/adapters/core_adapters.h"

#include <QImageReader>
#include <QStringList>
#include <cstring>

#include "core/i18n/pack_messages.h"
#include "core/util/error.h"

namespace vantrel::app {
namespace {

void QImageToBitmap(const QImage& source, TIEBitmap& bitmap) {
  const bool alpha = source.hasAlphaChannel();
  const QImage rgb = source.convertToFormat(QImage::Format_BGR888);
  bitmap.Allocate(rgb.width(), rgb.height(), PixelFormat::BGR24);
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), bitmap.RowBytes());
  if (alpha) {
    const QImage a = source.convertToFormat(QImage::Format_ARGB32);
    bitmap.AddAlpha();
    for (int y = 0; y < a.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      uint8_t* out = bitmap.AlphaLine(y);
      for (int x = 0; x < a.width(); ++x) out[x] = static_cast<uint8_t>(qAlpha(row[x]));
    }
  }
}

QImage BitmapView(const TIEBitmap& bitmap) {
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
}

}  // namespace

void LoadPhoto(const std::string& path, LoadedPhoto& photo) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  QImage image = reader.read();
  if (image.isNull()) throw Error("This image could not be loaded.");
  QImageToBitmap(image, photo.bitmap);
  photo.originalWidth = stored.isValid() ? stored.width() : image.width();
  photo.originalHeight = stored.isValid() ? stored.height() : image.height();
  photo.samplesPerPixel = image.hasAlphaChannel() ? 4 : (image.isGrayscale() ? 1 : 3);
  photo.bitsPerSample = image.depth() >= 48 ? 16 : 8;
}

QImage LoadThumbnail(const QString& path, int maxSide) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
    // The JPEG reader turns a scaled size into a reduced DCT decode.
    reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.width() > maxSide || image.height() > maxSide)
    image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

std::vector<FileTypeFilterEntry> ReadableFileFilters() {
  struct Type {
    const char* caption;
    const char* patterns;
    const char* qtFormat;
  };
  static constexpr Type kTypes[] = {
      {"JPEG Bitmap", "*.jpg;*.jpeg;*.jpe;*.jfif", "jpeg"},
      {"PNG", "*.png", "png"},
      {"TIFF Bitmap", "*.tif;*.tiff", "tiff"},
      {"CompuServe Bitmap", "*.gif", "gif"},
      {"Windows Bitmap", "*.bmp;*.dib", "bmp"},
      {"Portable Network Map", "*.pbm;*.pgm;*.ppm", "ppm"},
      {"Google WebP", "*.webp", "webp"},
      {"Windows Icon", "*.ico", "ico"},
  };
  const QList<QByteArray> supported = QImageReader::supportedImageFormats();
  std::vector<FileTypeFilterEntry> list;
  QStringList all;
  for (const Type& t : kTypes) {
    if (!supported.contains(QByteArray(t.qtFormat))) continue;
    const QString patterns = QString::fromLatin1(t.patterns);
    list.push_back({QStringLiteral("%1 (%2)").arg(QString::fromLatin1(t.caption), patterns), patterns});
    all << patterns;
  }
  const QString allPatterns = all.join(QLatin1Char(';'));
  list.insert(list.begin(), {QStringLiteral("All graphics (%1)").arg(allPatterns), allPatterns});
  return list;
}

void RenderZoomed(const TIEBitmap& source, int fullWidth, int fullHeight, const QRect& rect,
                  int filter, TIEBitmap& target) {
  const QRect clipped = rect.intersected(QRect(0, 0, fullWidth, fullHeight));
  if (clipped.isEmpty() || source.Empty()) {
    target.Clear();
    return;
  }
  // Source area that maps onto the rectangle, with a pixel of margin for the filter.
  const double sx = static_cast<double>(source.Width()) / fullWidth;
  const double sy = static_cast<double>(source.Height()) / fullHeight;
  const QRect srcRect = QRect(static_cast<int>(clipped.x() * sx), static_cast<int>(clipped.y() * sy),
                              static_cast<int>(clipped.width() * sx) + 2,
                              static_cast<int>(clipped.height() * sy) + 2)
                            .intersected(QRect(0, 0, source.Width(), source.Height()));
  const QImage part = BitmapView(source).copy(srcRect);
  const QSize scaledSize(static_cast<int>(srcRect.width() / sx + 0.5),
                         static_cast<int>(srcRect.height() / sy + 0.5));
  const QImage scaled = part.scaled(scaledSize, Qt::IgnoreAspectRatio,
                                    filter == 0 || filter == 7 || filter == 14
                                        ? Qt::FastTransformation
                                        : Qt::SmoothTransformation);
  const int ox = clipped.x() - static_cast<int>(srcRect.x() / sx + 0.5);
  const int oy = clipped.y() - static_cast<int>(srcRect.y() / sy + 0.5);
  const QImage cut = scaled.copy(ox, oy, clipped.width(), clipped.height());
  QImageToBitmap(cut, target);
}

QString ImageInfoText(const LoadedPhoto& photo) {
  QStringList parts;
  if (photo.originalWidth > 0 && photo.originalHeight > 0)
    parts << QStringLiteral("%1 x %2 %3")
                 .arg(photo.originalWidth)
                 .arg(photo.originalHeight)
                 .arg(QString::fromStdString(PackMessage("pixels")));
  const int bits = photo.samplesPerPixel * photo.bitsPerSample;
  QString colours;
  if (photo.samplesPerPixel == 3 && photo.bitsPerSample == 16) {
    colours = QStringLiteral("48 bit %1").arg(QString::fromStdString(PackMessage("Colors")));
  } else {
    const unsigned long long count =
        (bits >= 24 || (photo.samplesPerPixel == 4 && photo.bitsPerSample == 8))
            ? 16777216ULL
            : (1ULL << (bits % 32));
    if (count == 16777216ULL && CurrentPackLanguage() == PackLanguage::English)
      colours = QStringLiteral("16M");
    else
      colours = QLocale().toString(count);
    colours += QLatin1Char(' ') + QString::fromStdString(PackMessage("Colors"));
  }
  parts << QStringLiteral("%1 (%2 %3)").arg(colours).arg(bits).arg(QString::fromStdString(PackMessage("bit")));
  return parts.join(QStringLiteral(", "));
}

}  // namespace vantrel::app
