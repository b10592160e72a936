#pragma once
// RGB <-> HSL in double precision: the one conversion the tone ranges, the hue-range adjustment
// and the automatic white balance share. H is a fraction of a full turn in [0, 1) (0 = red),
// S and L are in [0, 1].
//
// These are the reference: vector kernels that convert eight or sixteen pixels at once must
// perform exactly these double operations in exactly this order, so the bytes they produce are
// the same. Do not "simplify" an expression here (x / 255 is not x * (1 / 255.0) in IEEE
// arithmetic, and H / 6 is not H * (1 / 6.0)).
#include <cstdint>

#include "core/image/colors.h"
#include "core/util/rounding.h"

namespace vantrel {

struct HslPixel {
  double h = 0;
  double s = 0;
  double l = 0;
};

// r = R / 255 etc.; L = (max + min) / 2; grey (max = min) gives H = S = 0. A tie for the maximum
// is decided red first, then green, then blue. H is divided by 6 and wrapped once into [0, 1).
inline HslPixel RGB2HSL(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red / 255.0;
  const double g = green / 255.0;
  const double b = blue / 255.0;
  double mx = r, mn = r;
  if (g > mx) mx = g;
  if (b > mx) mx = b;
  if (g < mn) mn = g;
  if (b < mn) mn = b;
  HslPixel out;
  out.l = (mx + mn) / 2;
  if (mx == mn) return out;
  const double d = mx - mn;
  out.s = out.l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
  double h;
  if (r == mx) {
    h = (g - b) / d;
  } else if (g == mx) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  h = h / 6.0;
  if (h < 0) h += 1.0;
  out.h = h;
  return out;
}
inline HslPixel RGB2HSL(TRGB p) {
  return RGB2HSL(p.r, p.g, p.b);
}

namespace hsl_detail {

// One channel of HSL -> RGB; t is wrapped once (add 1 below 0, subtract 1 above 1).
inline double HueToChannel(double p, double q, double t) {
  if (t < 0) {
    t += 1.0;
  } else if (t > 1) {
    t -= 1.0;
  }
  if (6.0 * t < 1.0) return p + (q - p) * 6.0 * t;
  if (2.0 * t < 1.0) return q;
  if (3.0 * t < 2.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

// clamp(Round(v * 255)). Limiting before rounding gives the same byte (0 and 255 are integers)
// and keeps a far-out value (a huge hue shift) from overflowing the integer conversion.
inline uint8_t UnitToByte(double v) {
  const double x = v * 255.0;
  return static_cast<uint8_t>(Round(x < 0 ? 0.0 : (x > 255 ? 255.0 : x)));
}

}  // namespace hsl_detail

// The hue-sector tests of HueToChannel as plain comparisons, for the vector kernels: rounding is
// monotonic, so 6.0 * t < 1.0 holds exactly for t < sixth (the smallest double whose product
// with 6 rounds to 1 or more), and 3.0 * t < 2.0 exactly for t < twoThirds; 2.0 * t is exact,
// so 2.0 * t < 1.0 is t < 0.5. Computed once, from the products themselves.
struct HueSectorLimits {
  double sixth;
  double twoThirds;
};
const HueSectorLimits& HueLimits();

// H is wrapped once (callers may pass H + shift), S and L are clamped to [0, 1]. Each channel
// byte is clamp(Round(value * 255)), halves to even.
inline TRGB HSL2RGB(double h, double s, double l) {
  if (h < 0) {
    h += 1.0;
  } else if (h > 1) {
    h -= 1.0;
  }
  s = s < 0 ? 0.0 : (s > 1 ? 1.0 : s);
  l = l < 0 ? 0.0 : (l > 1 ? 1.0 : l);
  if (s == 0) {
    const uint8_t v = hsl_detail::UnitToByte(l);
    return TRGB{v, v, v};
  }
  const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  TRGB out;
  out.r = hsl_detail::UnitToByte(hsl_detail::HueToChannel(p, q, h + 1.0 / 3.0));
  out.g = hsl_detail::UnitToByte(hsl_detail::HueToChannel(p, q, h));
  out.b = hsl_detail::UnitToByte(hsl_detail::HueToChannel(p, q, h - 1.0 / 3.0));
  return out;
}
inline TRGB HSL2RGB(const HslPixel& c) {
  return HSL2RGB(c.h, c.s, c.l);
}

// The vector conversions over arrays (call each only when CpuSimdLevel() allows its level); for
// the tests, which compare them with the functions above on every colour.
namespace hsl_kernels {
void ToHslAvx512(const TRGB* pixels, int count, HslPixel* out);
void FromHslAvx512(const HslPixel* hsl, int count, TRGB* out);
void ToHslAvx2(const TRGB* pixels, int count, HslPixel* out);
void FromHslAvx2(const HslPixel* hsl, int count, TRGB* out);
}  // namespace hsl_kernels

}  // namespace vantrel
