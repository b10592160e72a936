#pragma once
// Bringing exported pixels into sRGB (lcms2). An exported file carries no colour profile
// unless asked to, so its pixels must already be in the colour space every viewer assumes for
// an untagged file: an Adobe RGB photo written as it is would look about a quarter less
// saturated everywhere.
#include <cstdint>
#include <span>
#include <vector>

#include "core/image/bitmap.h"
#include "core/params/io_params.h"

namespace vantrel {

// The bytes of an sRGB profile (lcms2's built-in one, v4 matrix-shaper).
const std::vector<uint8_t>& SrgbProfileBytes();

// True when the profile describes sRGB closely enough that converting would only add rounding:
// the same primaries (XYZ colorants within 0.002) and the same tone curves (within 0.2 % at
// a few points). Also true for an empty or unreadable profile (nothing to convert from).
bool IsSrgbEquivalentProfile(std::span<const uint8_t> profile);

// The profile of the colour space LibRaw develops a camera RAW file in when its output colour
// space (RAW_OutputColorSpace) is not sRGB (Adobe RGB, wide gamut, ProPhoto, XYZ), with the
// development's own tone curve (a power of RAW_Gamma); empty for sRGB and for the camera's raw
// space, which has no meaningful profile.
std::vector<uint8_t> RawOutputSpaceProfile(const TIOParams& params);

// Converts a BGR24 bitmap (or an RGB48 one, at 16 bits) from `profile` to sRGB (relative
// colorimetric, the alpha plane left as it is). Returns false and leaves the bitmap alone when
// there is nothing to do: the profile is empty, sRGB-equivalent, not an RGB profile, or the
// bitmap is neither BGR24 nor RGB48. Throws vantrel::Error
// when lcms2 cannot read a profile it was asked to convert from.
bool ConvertBitmapToSrgb(TIEBitmap& bitmap, std::span<const uint8_t> profile);

// True when `loaded` describes pixels LibRaw developed (not an embedded preview).
bool IsRawDevelopment(const TIOParams& loaded);

// The export's colour step, after the edits and before writing: a camera RAW development in
// another output space than sRGB is brought to sRGB primaries keeping the development's tone
// curve (as if LibRaw had developed to sRGB); any other photo is converted from its embedded
// profile by ConvertBitmapToSrgb. Returns whether the pixels changed.
bool ConvertExportedPixelsToSrgb(TIEBitmap& bitmap, const TIOParams& loaded);

}  // namespace vantrel
