#pragma once
// Geometry of the editing chain: mirror, quarter turns, the three-shear rotation, rotation with
// the automatic crop of a straightened photo, lens distortion, crop with added borders and the
// centred canvas resize. Pure functions over a bitmap; each may give the bitmap a new size.
//
// Shared rules: every operation works on BGR24 (other formats are converted first); an alpha
// plane moves with the pixels (added borders and the background of a rotation are opaque, the
// black outside a lens correction transparent). Positive angles turn the picture
// counter-clockwise. Empty bitmaps are left alone.
#include "core/image/algorithm_modes.h"
#include "core/image/bitmap.h"
#include "core/image/colors.h"

namespace vantrel {

// Horizontal reverses every row (left-right); vertical reverses the order of the rows.
void Mirror(TIEBitmap& bitmap, bool horizontal);

// Exact quarter turns: W x H becomes H x W. Counter-clockwise puts source (x, y) at
// (y, W - 1 - x); clockwise at (H - 1 - y, x).
void QuarterTurnCounterClockwise(TIEBitmap& bitmap);
void QuarterTurnClockwise(TIEBitmap& bitmap);
// The same turns from one bitmap into another, which spares the caller a copy of a source it
// must keep. `target` is reallocated (its buffer reused when large enough). False, with nothing
// done, unless `source` is a non-empty BGR24 bitmap other than `target`.
bool QuarterTurnInto(const TIEBitmap& source, TIEBitmap& target, bool counterClockwise);

// The quarter turns (1 = counter-clockwise, 3 = clockwise, 2 = half turn, 0 = none) that Rotate
// does for `angle` when that is all it does; -1 when the angle leaves a residual for the shears
// or is not a number.
int ExactQuarterTurns(double angle);

// Rotate_Angle, Rotate_Antialias, Rotate_BackgroundColor. The angle is used to a thousandth of
// a degree; quarter turns bring it into -45..45, three shears with 4096 fixed-point weights do
// the rest. Every anti-alias mode is served by the shear rotation. A non-finite angle does
// nothing.
void Rotate(TIEBitmap& bitmap, double angle, TIEAntialiasMode antialias, TColor background);

// Size of the shear rotation's result (W3 x H3) for a residual angle |degrees| <= 45, or the
// input size when it quantises to 0.
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize ShearRotatedSize(int width, int height, double degrees);

// Rotate_Angle, Rotate_Antialias, rate (1.3 from the chain; read by no size rule here),
// Rotate_CropAlgorithm. Rotates on black, then cuts the largest centred rectangle with the
// photo's own proportions (iecaAngledPhoto; iecaSkewedDocument is served the same way).
void RotateAndCrop(TIEBitmap& bitmap, double angle, TIEAntialiasMode antialias, double rate,
                   TIECropAlgorithm algorithm);
// The iecaAngledPhoto target size for a W x H photo turned by `angle` degrees.
PixelSize AngledPhotoCropSize(int width, int height, double angle);

// Lens distortion, EfValue1 (intensity, -100..100) and EfValue2 (scale, 0..100): the radial
// polynomial m = k r^3 + 1 - k with k = intensity / 1000, black outside the source, then a
// centred cut to (100 - scale) percent of each side (nothing is cut when that is 0).
void LensDistortion(TIEBitmap& bitmap, int intensity, int scale);

// Crop_Left, Crop_Top, Crop_Right, Crop_Bottom, Crop_BackgroundColor. Positive margins cut
// (margins that meet or overlap leave the image uncut), negative ones add borders of `background`.
void CropAndExtend(TIEBitmap& bitmap, int left, int top, int right, int bottom, TColor background);

// Keeps the centre: (old - new) div 2 pixels are cut or added on the left and top, the rest on
// the right and bottom. Added pixels take `fill` (alpha 255).
void ResizeCanvasCentered(TIEBitmap& bitmap, int newWidth, int newHeight, TColor fill);

}  // namespace vantrel
