/*
 * Exercises TIEBitmap and its pixel memory cache, covering row stride padding, conversion between
 * the pixel formats, deep copies, moves, clipped crops, clipped rectangle copies, and pixel
 * comparison that ignores padding. The PixelMemory tests trim the cache first, so their byte
 * counts do not depend on earlier tests. They then check that a freed or pre-warmed large block is
 * handed to the next bitmap of that byte size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/image/bitmap.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

// Row bytes are rounded up to a multiple of four. For example, BW1 at width 9 takes 2 bytes and
// rounds to 4, BGR24 at width 5 takes 15 and rounds to 16, and RGB48 at width 1 takes 6 and rounds
// to 8.
TEST(Bitmap, StrideIsRowBytesRoundedToFour) {
  const struct {
    PixelFormat format;
    int width;
    size_t stride;
  } cases[] = {{PixelFormat::BW1, 9, 4},     {PixelFormat::Gray8, 5, 8},  {PixelFormat::Gray16, 3, 8},
               {PixelFormat::BGR24, 5, 16},  {PixelFormat::BGR24, 4, 12}, {PixelFormat::BGRX32, 3, 12},
               {PixelFormat::RGB48, 1, 8}};
  for (const auto& c : cases) {
    TIEBitmap b(c.width, 2, c.format);
    EXPECT_EQ(b.Stride(), c.stride) << PixelFormatName(c.format);
    // Row 1 starts exactly one stride after row 0, so rows are packed with no extra gap.
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), static_cast<ptrdiff_t>(c.stride));
  }
}

TEST(Bitmap, EmptyAndInvalidSizes) {
  TIEBitmap b(0, 10, PixelFormat::BGR24);
  EXPECT_TRUE(b.Empty());
  EXPECT_THROW(b.Allocate(-1, 1, PixelFormat::BGR24), Error);
  EXPECT_THROW(b.Allocate(1 << 21, 1, PixelFormat::BGR24), Error);
}

// One pixel of each format, written as raw bytes, and the 24-bit colour it must convert to.
TEST(Bitmap, EveryFormatConvertsToBGR24) {
  struct Case {
    PixelFormat format;
    std::vector<uint8_t> raw;  // the first pixel's bytes
    TRGB expected;
  };
  // TRGB lists blue, green, red. In BW1 the first pixel is the top bit (0x80), and 0x7F leaves it
  // clear. Gray16 samples are little-endian, so 0x12 is the high byte. RGB48 stores red first, so
  // its high bytes 0x10, 0x20 and 0x30 become red, green and blue. BGRX32 drops its fourth byte.
  const Case cases[] = {
      {PixelFormat::BW1, {0x80}, TRGB{255, 255, 255}},
      {PixelFormat::BW1, {0x7F}, TRGB{0, 0, 0}},
      {PixelFormat::Gray8, {77}, TRGB{77, 77, 77}},
      {PixelFormat::Gray16, {0xFF, 0x12}, TRGB{0x12, 0x12, 0x12}},  // high byte kept
      {PixelFormat::BGRX32, {1, 2, 3, 99}, TRGB{1, 2, 3}},
      {PixelFormat::RGB48, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}, TRGB{0x30, 0x20, 0x10}},
  };
  for (const auto& c : cases) {
    TIEBitmap b(1, 1, c.format);
    std::memcpy(b.ScanLine(0), c.raw.data(), c.raw.size());
    const TIEBitmap rgb = b.ToBGR24();
    EXPECT_EQ(rgb.Format(), PixelFormat::BGR24);
    EXPECT_EQ(rgb.RGBRow(0)[0], c.expected) << PixelFormatName(c.format);
  }
}

TEST(Bitmap, ConversionFromBGR24UsesLuminanceAndThreshold) {
  TIEBitmap b(2, 1, PixelFormat::BGR24);
  b.RGBRow(0)[0] = CreateRGB(255, 0, 0);      // 0.299 * 255 = 76.245 -> 76
  b.RGBRow(0)[1] = CreateRGB(200, 200, 200);  // 200
  const TIEBitmap g = b.ConvertedTo(PixelFormat::Gray8);
  EXPECT_EQ(g.ScanLine(0)[0], 76);
  EXPECT_EQ(g.ScanLine(0)[1], 200);
  const TIEBitmap bw = b.ConvertedTo(PixelFormat::BW1);
  // The second pixel is bit 0x40. The mask therefore reads pixel 0 as clear and pixel 1 as set.
  EXPECT_EQ(bw.ScanLine(0)[0] & 0xC0, 0x40);  // dark red -> black, light grey -> white
  const TIEBitmap deep = b.ConvertedTo(PixelFormat::RGB48);
  // Converting 200 up to 16 bits and back down gives 200 again.
  EXPECT_EQ(deep.GetPixel(1, 0), CreateRGB(200, 200, 200));
}

TEST(Bitmap, CopiesAreDeepAndCropClips) {
  TIEBitmap a(4, 3, PixelFormat::BGR24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) a.RGBRow(y)[x] = CreateRGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9);
  a.AddAlpha(200);
  TIEBitmap copy = a;
  copy.RGBRow(0)[0] = CreateRGB(50, 50, 50);
  EXPECT_EQ(a.RGBRow(0)[0], CreateRGB(0, 0, 9));
  EXPECT_FALSE(copy.SamePixels(a));

  // Asking for 10x10 at (2,1) on a 4x3 bitmap clips the result to 2x2, and the alpha plane is
  // cropped with it.
  const TIEBitmap c = a.Crop(2, 1, 10, 10);
  ASSERT_EQ(c.Width(), 2);
  ASSERT_EQ(c.Height(), 2);
  EXPECT_EQ(c.RGBRow(0)[0], CreateRGB(2, 1, 9));
  EXPECT_EQ(c.RGBRow(1)[1], CreateRGB(3, 2, 9));
  ASSERT_TRUE(c.HasAlpha());
  EXPECT_EQ(c.AlphaLine(1)[1], 200);
  // When the origin lies outside the bitmap, nothing is left.
  EXPECT_TRUE(a.Crop(5, 5, 2, 2).Empty());
}

// A bitmap whose pixels moved away is empty: a size left without pixels would be read as a
// picture by whoever holds it next (a view painting it, a histogram counting it).
TEST(Bitmap, MovedFromIsEmpty) {
  TIEBitmap a(4, 3, PixelFormat::BGR24);
  a.AddAlpha(7);
  a.RGBRow(2)[3] = CreateRGB(1, 2, 3);
  TIEBitmap b(std::move(a));
  EXPECT_TRUE(a.Empty());
  EXPECT_FALSE(a.HasAlpha());
  EXPECT_EQ(a.Bits(), nullptr);
  TIEBitmap c(2, 2, PixelFormat::Gray8);
  // Move assignment discards c's own 2x2 Gray8 pixels and takes b's format, size and alpha.
  c = std::move(b);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Bits(), nullptr);
  ASSERT_EQ(c.Width(), 4);
  EXPECT_EQ(c.Format(), PixelFormat::BGR24);
  EXPECT_EQ(c.RGBRow(2)[3], CreateRGB(1, 2, 3));
  EXPECT_EQ(c.AlphaLine(0)[0], 7);
}

// The in-place crop gives the copy's pixels, alpha and size for every format and for
// rectangles that clip, keep a row or a column, or keep everything.
TEST(Bitmap, CropInPlaceGivesTheCopysPixels) {
  const PixelFormat formats[] = {PixelFormat::BW1,    PixelFormat::Gray8,  PixelFormat::Gray16,
                                 PixelFormat::BGR24,  PixelFormat::BGRX32, PixelFormat::RGB48};
  const struct {
    int x, y, w, h;
  } rects[] = {{0, 0, 37, 23}, {1, 2, 30, 20}, {5, 0, 1, 23}, {0, 7, 37, 1}, {36, 22, 5, 5},
               {-3, -2, 10, 9}, {3, 4, 40, 40}, {10, 10, 0, 4}, {40, 1, 2, 2}, {2, 2, 33, 3}};
  for (PixelFormat format : formats) {
    for (bool alpha : {false, true}) {
      TIEBitmap a(37, 23, format);
      // The pattern also fills the padding bytes, so a crop that copied padding into pixels would
      // be caught.
      for (size_t i = 0; i < a.ByteSize(); ++i) a.Bits()[i] = static_cast<uint8_t>(i * 7 + i / 97);
      if (alpha) {
        a.AddAlpha();
        for (int y = 0; y < a.Height(); ++y)
          for (int x = 0; x < a.Width(); ++x) a.AlphaLine(y)[x] = static_cast<uint8_t>(x * 5 + y);
      }
      for (const auto& r : rects) {
        const TIEBitmap expected = a.Crop(r.x, r.y, r.w, r.h);
        TIEBitmap b = a;
        b.CropInPlace(r.x, r.y, r.w, r.h);
        EXPECT_EQ(b.Width(), expected.Width());
        EXPECT_EQ(b.Height(), expected.Height());
        EXPECT_TRUE(b.SamePixels(expected)) << PixelFormatName(format) << " alpha " << alpha << " at " << r.x
                                            << "," << r.y << " " << r.w << "x" << r.h;
        // An in-place crop must repack its rows to the narrower stride of the copy.
        EXPECT_EQ(b.Stride(), expected.Stride());
      }
    }
  }
}

TEST(Bitmap, FillAndCopyRect) {
  TIEBitmap a(5, 4, PixelFormat::BGR24);
  a.Fill(clWhite);
  TIEBitmap b(2, 2, PixelFormat::BGR24);
  b.Fill(RGBToColor(1, 2, 3));
  // The 2x2 source covers x 4..5 and y -1..0. On the 5x4 target only (4,0) is inside.
  a.CopyRect(b, 4, -1);  // only (4,0) lands inside
  EXPECT_EQ(a.RGBRow(0)[4], CreateRGB(1, 2, 3));
  EXPECT_EQ(a.RGBRow(1)[4], CreateRGB(255, 255, 255));
  EXPECT_EQ(a.RGBRow(0)[3], CreateRGB(255, 255, 255));
}

TEST(Bitmap, SamePixelsIgnoresPaddingAndUnusedBits) {
  // At width 9, pixel 8 is bit 0x80 of byte 1. The remaining bits of byte 1, and bytes 2 and 3,
  // hold no pixels.
  TIEBitmap a(9, 1, PixelFormat::BW1), b(9, 1, PixelFormat::BW1);
  std::memset(a.Bits(), 0x00, a.ByteSize());
  std::memset(b.Bits(), 0x00, b.ByteSize());
  b.ScanLine(0)[1] = 0x7F;  // bits beyond pixel 8 differ
  EXPECT_TRUE(a.SamePixels(b));
  b.ScanLine(0)[1] = 0x80;
  EXPECT_FALSE(a.SamePixels(b));
}

TEST(PixelMemory, FreedLargeBuffersAreReused) {
  PixelMemoryTrim();
  const uint8_t* first;
  {
    TIEBitmap big(2000, 1000, PixelFormat::BGR24);
    first = big.Bits();
  }
  EXPECT_GE(PixelMemoryCachedBytes(), size_t{6000000});
  // 1999 x 3 = 5997 bytes, which rounds to a 6000-byte stride. That gives the same 6,000,000-byte
  // buffer as before, so the cached block is reused.
  TIEBitmap again(1999, 1000, PixelFormat::BGR24);
  EXPECT_EQ(again.Bits(), first);
  // The reused block keeps 64-byte alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(again.Bits()) % 64, 0u);
}

TEST(PixelMemory, WarmedBlocksServeTheNextBitmapsOfThatSize) {
  PixelMemoryTrim();
  WarmPixelMemory(size_t{2000} * 1000 * 3, 2);
  const size_t warmed = PixelMemoryCachedBytes();
  // Each 6,000,000-byte block rounds up to 6 MiB (6,291,456 bytes), so two blocks hold 12,582,912
  // bytes.
  EXPECT_GE(warmed, size_t{12000000});
  WarmPixelMemory(size_t{2000} * 1000 * 3, 2);  // already there: nothing more is made
  EXPECT_EQ(PixelMemoryCachedBytes(), warmed);
  {
    TIEBitmap first(2000, 1000, PixelFormat::BGR24);
    TIEBitmap second(2000, 1000, PixelFormat::BGR24);
    // Each bitmap takes one warmed block, which empties the cache.
    EXPECT_EQ(PixelMemoryCachedBytes(), size_t{0});  // both taken from the cache
  }
  PixelMemoryTrim();
  WarmPixelMemory(size_t{1} << 10, 4);  // small buffers are not cached
  EXPECT_EQ(PixelMemoryCachedBytes(), size_t{0});

  // Stopped: the block begun is cached, no further one is made.
  const std::atomic<bool> stop{true};
  // With stop already set, one block is still made before the flag is checked.
  WarmPixelMemory(size_t{2000} * 1000 * 3, 3, &stop);
  EXPECT_EQ(PixelMemoryCachedBytes(), size_t{6} << 20);  // 6 MB rounded up to 2 MiB pages
  // Trimming leaves the cache empty for whatever runs next.
  PixelMemoryTrim();
}

}  // namespace
}  // namespace vantrel
