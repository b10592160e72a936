#pragma once
// Per-channel 256-entry byte tables applied to every pixel of a bitmap: the last step of every
// table-driven adjustment (exposure, contrast, gamma, the colour offsets, levels, curves, white
// balance). A scalar reference, an AVX2 path and an AVX-512 VBMI path, chosen here and nowhere
// else; all give the same bytes by construction (pure look-ups), and the tests compare them.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/image/bitmap.h"

namespace vantrel {

using ByteTable = std::array<uint8_t, 256>;

// The identity table 0, 1, ..., 255.
ByteTable IdentityTable();
bool IsIdentityTable(const ByteTable& table);
// a then b: result[i] = b[a[i]].
ByteTable ComposeTables(const ByteTable& a, const ByteTable& b);

// One table per channel; identity unless set.
struct ChannelTables {
  ByteTable red = IdentityTable();
  ByteTable green = IdentityTable();
  ByteTable blue = IdentityTable();

  bool IsIdentity() const;
  // These tables, then `next`, channel by channel.
  ChannelTables Then(const ChannelTables& next) const;
};

// Replaces the blue, green and red bytes of every pixel through their tables. Works on BGR24 and
// BGRX32 (the fourth byte is left alone); any other format is converted to BGR24 first. Rows are
// split across the worker pool. Identity tables do nothing.
void ApplyChannelTables(TIEBitmap& bitmap, const ByteTable& blue, const ByteTable& green,
                        const ByteTable& red);
void ApplyChannelTables(TIEBitmap& bitmap, const ChannelTables& tables);

// Scalar reference over `count` BGR24 pixels (tests compare the vector path with it).
void ApplyChannelTablesBGR24Scalar(uint8_t* pixels, size_t count, const ByteTable& blue,
                                   const ByteTable& green, const ByteTable& red);

// A row kernel: `count` pixels of `bytesPerPixel` (3 or 4) bytes in place.
using ChannelTablesRowFn = void (*)(uint8_t* row, size_t count, int bytesPerPixel,
                                    const ChannelTables& tables);
// The kernel for this CPU (the one place the vector path is chosen). Fused passes of other
// steps use it to run a table step on a row that is already in cache.
ChannelTablesRowFn ChannelTablesRowKernel();

namespace table_kernels {
void RowScalar(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& tables);
void RowAvx2(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& tables);
void RowAvx512(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& tables);
}  // namespace table_kernels

}  // namespace vantrel
