#pragma once
// The colour channels of a photo as grey images, and the integer HSV the channels window and
// the histogram's hue share. Every function works on 24-bit RGB (other formats are converted
// first) and returns a new 24-bit image; the source is never changed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/image/bitmap.h"

namespace vantrel {

// Hue 0..359, saturation and value 0..99, computed with integers from the channels scaled to
// 0..99 (rounded, halves to even).
struct IntHsv {
  int h = 0;
  int s = 0;
  int v = 0;
  friend bool operator==(const IntHsv&, const IntHsv&) = default;
};
IntHsv IntegerHSV(uint8_t r, uint8_t g, uint8_t b);

// The grey level of one HSV component (0 hue, 1 saturation, 2 value; any other index is hue):
// component / range x 255 truncated, the range 359 for hue and 99 for the others.
uint8_t HSVComponentGrey(const IntHsv& hsv, int component);

// The RGB display: the colour image with the unchecked channel set to 0 when two are checked,
// the one checked channel as a grey image, the colour image unchanged for all or none.
TIEBitmap RGBChannelsImage(const TIEBitmap& source, bool red, bool green, bool blue);

// The HSV display: one component of every pixel as a grey image.
TIEBitmap HSVChannelImage(const TIEBitmap& source, int component);

// One pixel in CMYK, each component one byte in which 255 means no ink.
struct CmykBytes {
  uint8_t c = 255;
  uint8_t m = 255;
  uint8_t y = 255;
  uint8_t k = 255;
  friend bool operator==(const CmykBytes&, const CmykBytes&) = default;
};

// The conversion without colour management: K = max(R, G, B); C, M, Y = R, G, B x 255 / K.
CmykBytes CMYKWithoutProfile(uint8_t r, uint8_t g, uint8_t b);

// sRGB to a CMYK press profile through lcms2, 16 bits a channel (v x 257 in, 255 - (c >> 8)
// out), perceptual intent.
class CmykTransform {
 public:
  // nullptr when the profile cannot be read or is not an output CMYK profile.
  static std::unique_ptr<CmykTransform> FromProfileFile(const std::string& path);
  ~CmykTransform();
  CmykTransform(const CmykTransform&) = delete;
  CmykTransform& operator=(const CmykTransform&) = delete;
  // Converts n pixels (safe to call from several threads at once).
  void Convert(const TRGB* pixels, CmykBytes* out, int n) const;

 private:
  explicit CmykTransform(void* transform) : transform_(transform) {}
  void* transform_;
};

// Where Debian keeps Ghostscript's default CMYK press profile (package libgs-common).
std::string DefaultCMYKProfilePath();
// The transform to the default profile, made once; nullptr when the profile is missing.
const CmykTransform* DefaultCMYKTransform();

// The CMYK display: component 0 cyan, 1 magenta, 2 yellow, 3 black (others count as cyan),
// shown as its byte (255, no ink, is white). A null transform uses the formula without profile.
TIEBitmap CMYKChannelImage(const TIEBitmap& source, int component, const CmykTransform* transform);

}  // namespace vantrel
