#pragma once
// The numeric words used throughout the pixel code:
//   Round  - nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2)
//   Trunc  - drop the fraction toward zero
//   Clamp  - limit a channel to 0..255
// Every algorithm uses these, so the rule lives in exactly one place.
#include <cmath>
#include <cstdint>

namespace vantrel {

// Adding and removing 1.5 * 2^52 leaves an integer rounded by the FPU's default mode,
// round-to-nearest-even, which the program never changes. It is exact for |x| < 2^51 and needs
// no SSE4.1; larger magnitudes are already integers.
inline double RoundHalfEven(double x) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  if (!(std::fabs(x) < 2251799813685248.0)) return x;  // 2^51 (also passes NaN through)
  const double t = x + kMagic;  // not folded: (x + c) - c is no identity in IEEE arithmetic
  return t - kMagic;
}

inline int Round(double x) { return static_cast<int>(RoundHalfEven(x)); }
inline int64_t Round64(double x) { return static_cast<int64_t>(RoundHalfEven(x)); }

inline int Trunc(double x) { return static_cast<int>(x); }
inline int64_t Trunc64(double x) { return static_cast<int64_t>(x); }

inline uint8_t ClampByte(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline uint8_t ClampByte(double v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline uint16_t ClampWord(int v) {
  return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

template <typename T>
constexpr T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace vantrel
