#pragma once
// Shared by the histogram and the channel images: the integer HSV of every triple of channels
// already scaled to 0..99. A photo has millions of pixels but only a million scaled triples,
// so each triple's divisions are done once (the table is built on first use, 4 MiB).
#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::hsv_table {

struct PackedHSV {
  uint16_t h;
  uint8_t s;
  uint8_t v;
};

// round(v / 255 x 99) for every byte.
const std::array<uint8_t, 256>& Scale99();
// Indexed by (r99 x 100 + g99) x 100 + b99.
const std::vector<PackedHSV>& Table();

inline const PackedHSV& Of(uint8_t r, uint8_t g, uint8_t b) {
  const auto& s = Scale99();
  return Table()[(static_cast<size_t>(s[r]) * 100 + s[g]) * 100 + s[b]];
}

}  // namespace vantrel::hsv_table
