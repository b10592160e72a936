#pragma once
// The resampling filters. The number of each filter is its stored value (the registry value of
// the zoom filter keeps it), so the order never changes.
#include <optional>
#include <string_view>

namespace vantrel {

enum TResampleFilter : int {
  rfNone = 0,            // nearest source pixel, no filtering (every pixel format)
  rfTriangle = 1,        // kernel, support 1
  rfHermite = 2,         // kernel, support 1
  rfBell = 3,            // kernel, support 1.5
  rfBSpline = 4,         // kernel, support 2
  rfLanczos3 = 5,        // kernel, support 3
  rfMitchell = 6,        // kernel, support 2
  rfNearest = 7,         // kernel (box), support 1
  rfLinear = 8,          // kernel, support 1
  rfFastLinear = 9,      // box means / linear interpolation; the view's default and the preview's
  rfBilinear = 10,       // interpolating path (8/16-bit gray, 24/32/48-bit RGB)
  rfBicubic = 11,        // interpolating path, cubic convolution a = -1
  rfProjectBW = 12,      // black-on-white projection to 1 bit
  rfProjectWB = 13,      // white-on-black projection to 1 bit
  rfWICNearestNeighbor = 14,  // scaler: nearest neighbour
  rfWICLinear = 15,           // scaler: linear
  rfWICCubic = 16,            // scaler: cubic (Catmull-Rom)
  rfWICFant = 17,             // scaler: Fant (area average)
  rfWICCubicHQ = 18,          // scaler: high-quality cubic; the export's filter and the default
};

inline constexpr int kResampleFilterCount = 19;

// Identifier as written in code ("rfLanczos3").
const char* ResampleFilterName(TResampleFilter filter);
// Zoom-filter menu caption ("Lanczos 3"); translate it before showing it.
const char* ResampleFilterCaption(TResampleFilter filter);
// Name on the command line ("lanczos3").
const char* ResampleFilterCliName(TResampleFilter filter);

// Stored value -> filter; nothing for values outside 0..18.
std::optional<TResampleFilter> ResampleFilterFromValue(int value);
// Command-line name (case-insensitive) or index "0".."18" -> filter.
std::optional<TResampleFilter> ParseResampleFilter(std::string_view text);

// Kernel filters 1..8 of the two-pass resampler; scaler filters 14..18.
constexpr bool IsKernelFilter(TResampleFilter f) { return f >= rfTriangle && f <= rfLinear; }
constexpr bool IsScalerFilter(TResampleFilter f) {
  return f >= rfWICNearestNeighbor && f <= rfWICCubicHQ;
}

// The process-wide default filter, used where rfBilinear/rfBicubic cannot serve a pixel format.
// Starts as rfWICCubicHQ. Thread-safe.
TResampleFilter DefaultResampleFilter();
void SetDefaultResampleFilter(TResampleFilter filter);

}  // namespace vantrel
