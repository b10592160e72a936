#pragma once
// Thumbnails that show a photo's stored edits: the strip's decoded thumbnail is run through the
// chain of the photo's KEY.ndeg (on the thumbnail-sized image, on the strip's worker thread) and
// gets a small mark in its corner, so the user sees which photos were edited. Crop margins are
// pixels of the full-resolution photo and are scaled to the thumbnail.
#include <QImage>
#include <QString>
#include <functional>

namespace vantrel {
class TIEImageEffectsList;
}

namespace vantrel::app {

// Runs `chain` over `thumbnail` (a small decode of a photo whose longer side at full resolution
// is `fullLongSide` pixels; 0 when unknown, which leaves the crop out) and draws the edited mark.
QImage RenderEditedThumbnail(const QImage& thumbnail, const TIEImageEffectsList& chain, int fullLongSide);

// The strip's hook: for a photo with stored edits in `editStoreFolder`, replaces the image by its
// edited rendering. Safe on any thread; errors leave the plain thumbnail.
std::function<void(const QString& path, QImage& image)> EditedThumbnailHook(const QString& editStoreFolder);

}  // namespace vantrel::app
