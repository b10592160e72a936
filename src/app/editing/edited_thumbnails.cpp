/*
 * Renders a photo's strip thumbnail with its stored edits and marks it as edited.
 * EditedThumbnailHook returns a closure that captures only the store folder. For each image it
 * checks the folder for any .ndeg file, takes the photo's MD5 key, reads the stored chain, and
 * passes the image on only when the chain has an enabled record. RenderEditedThumbnail works on a
 * local copy of the chain: it scales the enabled crop margins to the thumbnail, goes from QImage
 * to a BGR24 bitmap and back around ApplyEffects, then paints the badge.
 */
#include "app/editing/edited_thumbnails.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/adapters/core_adapters.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"

namespace vantrel::app {
namespace {

// Each 4-byte RGB32 pixel gives its first three bytes to a 3-byte BGR24 pixel, and the alpha byte
// is dropped; the size carries over unchanged.
TIEBitmap ToBitmap(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  TIEBitmap bitmap(image.width(), image.height(), PixelFormat::BGR24);
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* in = image.constScanLine(y);  // B, G, R, A in memory
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < image.width(); ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
  }
  return bitmap;
}

void DrawEditedMark(QImage& image) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The badge radius is 7% of the shorter side, never under 5 px. For a 160x120 thumbnail r is
  // 8.4, so the badge is 16.8 px wide and ends 0.6r (about 5 px) from the right and bottom edges.
  const double r = std::max(5.0, std::min(image.width(), image.height()) * 0.07);
  const QRectF badge(image.width() - 2.6 * r, image.height() - 2.6 * r, 2 * r, 2 * r);
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), std::max(1.0, r / 5)));
  p.setBrush(QColor(0xF2, 0xB1, 0x34));
  p.drawEllipse(badge);
  // A pencil stroke across the badge.
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), std::max(1.0, r / 3), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(badge.center() + QPointF(-r / 2, r / 2), badge.center() + QPointF(r / 2, -r / 2));
}

}  // namespace

QImage RenderEditedThumbnail(const QImage& thumbnail, const TIEImageEffectsList& stored, int fullLongSide) {
  TIEImageEffectsList chain;
  chain.Assign(stored);
  // Thumbnail long side over full long side: a 160x120 thumbnail of a 4000x3000 photo gives 0.04,
  // so a left crop of 500 becomes lround(20) = 20. A fullLongSide of 0 or less gives 0.
  const double scale = fullLongSide > 0 ? static_cast<double>(std::max(thumbnail.width(), thumbnail.height())) / fullLongSide : 0.0;
  for (int i = 0; i < chain.Count(); ++i) {
    TIEImageEffect& e = chain.Items(i);
    // Only enabled crop records are touched; disabled ones and the other operations pass through
    // as stored.
    if (e.Operation != peCrop || !e.Enabled) continue;
    if (scale <= 0) {
      e.Enabled = false;  // margins of an unknown size are left out rather than guessed
      continue;
    }
    e.Crop_Left = static_cast<int32_t>(std::lround(e.Crop_Left * scale));
    e.Crop_Top = static_cast<int32_t>(std::lround(e.Crop_Top * scale));
    e.Crop_Right = static_cast<int32_t>(std::lround(e.Crop_Right * scale));
    e.Crop_Bottom = static_cast<int32_t>(std::lround(e.Crop_Bottom * scale));
  }
  TIEBitmap bitmap = ToBitmap(thumbnail);
  ApplyEffects(bitmap, chain);
  QImage result = BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
  DrawEditedMark(result);
  return result;
}

std::function<void(const QString&, QImage&)> EditedThumbnailHook(const QString& editStoreFolder) {
  return [editStoreFolder](const QString& path, QImage& image) {
    if (image.isNull()) return;
    // Most folders hold no edited photo: no digest is taken while the store is empty.
    if (QDir(editStoreFolder).entryList({QStringLiteral("*.ndeg")}, QDir::Files).isEmpty()) return;
    try {
      const std::string key = ComputeFileMD5(path.toStdString());
      // A photo whose digest comes back empty has no key to look up and keeps its plain thumbnail.
      if (key.empty()) return;
      const EditStore store(editStoreFolder.toStdString());
      const StoredEdits stored = ReadStoredEdits(store, key, false);
      if (!stored.chain) return;
      TIEImageEffectsList chain;
      BinaryReader reader(*stored.chain);
      chain.LoadFromStream(reader, false);
      // A stored chain with every record switched off leaves the thumbnail plain and without the
      // mark.
      if (!AnyEffectEnabled(&chain)) return;
      // QImageReader gives the photo's full size; when that size is invalid, 0 is passed and the
      // crop is left out.
      const QSize full = QImageReader(path).size();
      image = RenderEditedThumbnail(image, chain, full.isValid() ? std::max(full.width(), full.height()) : 0);
    } catch (const std::exception&) {
      // A damaged store file: the photo keeps its plain thumbnail (opening it shows the error).
    }
  };
}

}  // namespace vantrel::app
