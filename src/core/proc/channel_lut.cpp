/*
 * Builds, tests and composes the byte tables in scalar code, and applies them: ApplyChannelTables
 * takes the row kernel chosen for this CPU once, splits the rows into parallel parts and has each
 * part rewrite the first three bytes of every pixel in place.
 */
#include "core/proc/channel_lut.h"

#include <algorithm>

#include "core/util/cpu.h"
#include "core/util/parallel.h"

namespace vantrel {

ByteTable IdentityTable() {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

bool IsIdentityTable(const ByteTable& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

ByteTable ComposeTables(const ByteTable& a, const ByteTable& b) {
  ByteTable t{};
  // If a[10] = 20 and b[20] = 30, the result maps 10 to 30, so one pass with it equals a pass with
  // a and then one with b.
  for (int i = 0; i < 256; ++i) t[i] = b[a[i]];
  return t;
}

bool ChannelTables::IsIdentity() const {
  return IsIdentityTable(red) && IsIdentityTable(green) && IsIdentityTable(blue);
}

ChannelTables ChannelTables::Then(const ChannelTables& next) const {
  ChannelTables out;
  out.red = ComposeTables(red, next.red);
  out.green = ComposeTables(green, next.green);
  out.blue = ComposeTables(blue, next.blue);
  return out;
}

void ApplyChannelTablesBGR24Scalar(uint8_t* p, size_t count, const ByteTable& blue,
                                   const ByteTable& green, const ByteTable& red) {
  for (size_t i = 0; i < count; ++i, p += 3) {
    p[0] = blue[p[0]];
    p[1] = green[p[1]];
    p[2] = red[p[2]];
  }
}

namespace table_kernels {

void RowScalar(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& t) {
  const uint8_t* tb = t.blue.data();
  const uint8_t* tg = t.green.data();
  const uint8_t* tr = t.red.data();
  // The stride is the pixel size, so in BGRX32 the fourth byte is skipped untouched.
  for (size_t x = 0; x < count; ++x, row += bytesPerPixel) {
    row[0] = tb[row[0]];
    row[1] = tg[row[1]];
    row[2] = tr[row[2]];
  }
}

}  // namespace table_kernels

ChannelTablesRowFn ChannelTablesRowKernel() {
  return PickKernel<ChannelTablesRowFn>(table_kernels::RowScalar, table_kernels::RowAvx2,
                                        table_kernels::RowAvx512);
}

void ApplyChannelTables(TIEBitmap& bitmap, const ChannelTables& tables) {
  // Identity tables return before any conversion, so a bitmap in another format then keeps its
  // format.
  if (bitmap.Empty() || tables.IsIdentity()) return;
  if (bitmap.Format() != PixelFormat::BGR24 && bitmap.Format() != PixelFormat::BGRX32)
    bitmap.ConvertToBGR24();
  const int bpp = bitmap.Format() == PixelFormat::BGRX32 ? 4 : 3;
  const ChannelTablesRowFn kernel = ChannelTablesRowKernel();
  const size_t width = static_cast<size_t>(bitmap.Width());
  // A part gets at least ~256 K pixels: below that, waking a worker costs more than it saves.
  const int minRows = static_cast<int>(std::max<size_t>(1, (256 * 1024) / width));
  ParallelFor(bitmap.Height(), 0, minRows, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) kernel(bitmap.ScanLine(y), width, bpp, tables);
  });
}

void ApplyChannelTables(TIEBitmap& bitmap, const ByteTable& blue, const ByteTable& green,
                        const ByteTable& red) {
  ChannelTables t;
  t.blue = blue;
  t.green = green;
  t.red = red;
  // Unset fields would be identity, but all three are set here.
  ApplyChannelTables(bitmap, t);
}

}  // namespace vantrel
