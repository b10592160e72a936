#pragma once
// The one place where the desktop program reaches the decoding and resampling of the core.
//
// Everything the windows need from the codec layer and the resampler goes through these few
// functions, so the rest of the program does not care which module serves them.
#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "core/image/bitmap.h"

namespace vantrel::app {

// A photo decoded for the image view: upright by its EXIF orientation.
struct LoadedPhoto {
  TIEBitmap bitmap;
  int originalWidth = 0;   // size as stored in the file
  int originalHeight = 0;
  int bitsPerSample = 8;
  int samplesPerPixel = 3;
};

// Decodes the whole photo. Throws vantrel::Error ("This image could not be loaded.") on failure.
void LoadPhoto(const std::string& path, LoadedPhoto& photo);

// A small upright decode for the thumbnail strip, its longer side at most `maxSide` (JPEG decodes
// at a reduced DCT scale). Safe on any thread. A null image when the file cannot be read.
QImage LoadThumbnail(const QString& path, int maxSide);

// The file-type filters of the "Filter:" box: caption and "*.jpg;*.jpeg" style mask; the first
// entry names every readable type.
struct FileTypeFilterEntry {
  QString caption;
  QString patterns;
};
std::vector<FileTypeFilterEntry> ReadableFileFilters();

// Draws part of a zoomed image: `target` becomes the pixels of `rect` (target coordinates) of
// `source` scaled to fullWidth x fullHeight with zoom filter `filter` (0..18). BGR24 in and out.
void RenderZoomed(const TIEBitmap& source, int fullWidth, int fullHeight, const QRect& rect,
                  int filter, TIEBitmap& target);

// The one-line status description of the open photo ("4000 x 3000 pixels, 16M Colors (24 bit)").
QString ImageInfoText(const LoadedPhoto& photo);

}  // namespace vantrel::app
