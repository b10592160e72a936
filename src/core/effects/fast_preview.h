#pragma once
// The fast preview: a view whose tag is kFastPreviewMarker gets the chain's result computed on a
// reduced copy of a large photo. One definition for the chain, the window's view and the CLI.
#include <cstdint>

namespace vantrel {

// Tag of a view that wants the fast preview ("NDEF" read as a little-endian int32).
constexpr uint32_t kFastPreviewMarker = 0x4E444546;
// The fast preview holds at most this many pixels and this many pixels on a side.
constexpr double kFastPreviewMaxPixels = 2000000.0;
constexpr int kFastPreviewMaxSide = 1600;

}  // namespace vantrel
