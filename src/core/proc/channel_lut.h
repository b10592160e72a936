#pragma once
// Per-channel 256-entry byte tables applied to every pixel of a bitmap: the last step of every
// table-driven adjustment (levels, curves, white balance, the automatic colour equalisation's
// neighbour tables excepted). One scalar reference and one AVX-512 VBMI path, chosen here and
// nowhere else; both give the same bytes by construction (pure look-ups).
#include <array>
#include <cstdint>

#include "core/image/bitmap.h"

namespace vantrel {

using ByteTable = std::array<uint8_t, 256>;

// The identity table 0, 1, ..., 255.
ByteTable IdentityTable();
bool IsIdentityTable(const ByteTable& table);

// Replaces the blue, green and red bytes of every pixel through their tables. Works on BGR24 and
// BGRX32 (the fourth byte is left alone); any other format is converted to BGR24 first. Rows are
// split across the worker pool.
void ApplyChannelTables(TIEBitmap& bitmap, const ByteTable& blue, const ByteTable& green,
                        const ByteTable& red);

// Scalar reference over `count` BGR24 pixels (tests compare the vector path with it).
void ApplyChannelTablesBGR24Scalar(uint8_t* pixels, size_t count, const ByteTable& blue,
                                   const ByteTable& green, const ByteTable& red);

}  // namespace vantrel
