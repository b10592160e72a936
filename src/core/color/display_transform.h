#pragma once
// Colour-managed viewing: a photo that carries an ICC profile is drawn converted from that
// profile to sRGB, the colour space a desktop screen is assumed to show. Only what is drawn is
// converted (the view's visible region, a fitted preview, a thumbnail); the photo's own pixels,
// which the effects chain edits and the export writes, stay as decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vantrel {

class DisplayTransform {
 public:
  // Pixel layouts the transform serves; in BGRA32 the fourth byte (alpha or padding) is kept.
  enum class Layout { BGR24, BGRA32 };

  ~DisplayTransform();
  DisplayTransform(const DisplayTransform&) = delete;
  DisplayTransform& operator=(const DisplayTransform&) = delete;

  // Converts `height` rows of `width` pixels in place, rows `stride` bytes apart. Rows are
  // split over the worker pool; the result does not depend on the split.
  void Apply(uint8_t* pixels, int width, int height, std::ptrdiff_t stride, Layout layout) const;

 private:
  friend std::shared_ptr<const DisplayTransform> DisplayTransformFor(std::span<const uint8_t>);
  DisplayTransform() = default;
  void* bgr_ = nullptr;   // cmsHTRANSFORM
  void* bgra_ = nullptr;  // cmsHTRANSFORM
};

// The conversion from `profile` to sRGB, shared: built once per distinct profile and kept in a
// small cache, so each photo with the same profile reuses it. Null when there is nothing to
// convert: no profile, a damaged one, one that is not an RGB profile, or one that already
// describes sRGB (same primaries, white and tone curves).
std::shared_ptr<const DisplayTransform> DisplayTransformFor(std::span<const uint8_t> profile);

// Distinct profiles whose transform was built so far (tests: the cache works).
int DisplayTransformsBuilt();

}  // namespace vantrel
