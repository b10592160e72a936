#pragma once
// Pixel and colour types. TColor is 0x00BBGGRR (red in the low byte); TRGB is one 24-bit pixel
// as stored in a row: blue, green, red.
#include <cstdint>

namespace vantrel {

using TColor = uint32_t;

#pragma pack(push, 1)
struct TRGB {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3);

constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr TRGB TColor2TRGB(TColor c) { return TRGB{GetBValue(c), GetGValue(c), GetRValue(c)}; }
constexpr TColor TRGB2TColor(TRGB p) { return RGBToColor(p.r, p.g, p.b); }
constexpr TRGB CreateRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

}  // namespace vantrel
