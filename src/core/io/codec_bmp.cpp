// Windows bitmap: reading every header version (OS/2 core to V5), 1/4/8-bit palettes, 16/24/32
// bits with or without bit fields, RLE4/RLE8, bottom-up and top-down; writing 1, 4, 8 (with RLE
// when asked), 24 or 32 bits. The DIB part (without the file header) is shared with icons.
#include <algorithm>
#include <cstring>

#include "core/io/bmp_dib.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/quantize.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

// Passed to every ThrowDamaged call in this file as the name of the format.
constexpr const char* kBmp = "BMP";

// Counts the zero bits below the mask's lowest set bit, which is how far a field must be shifted
// down; 0 for a zero mask, e.g. 0x03E0 gives 5.
int ShiftOf(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Counts the set bits of a mask, the width of its field: 0x03E0 gives 5, 0xFF0000 gives 8.
int BitsOf(uint32_t mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += mask & 1;
  return n;
}
// Takes a bit-field channel to 0..255. Fields of 8 bits or more keep their top eight bits (a
// 10-bit 1023 gives 1023 >> 2 = 255); narrower ones are scaled with rounding, so a 5-bit 31 gives
// (31*255+15)/31 = 255 and 16 gives 132. A zero mask gives 0.
uint8_t Expand(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  const int bits = BitsOf(mask);
  v = (v & mask) >> ShiftOf(mask);
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  const uint32_t max = (1u << bits) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// RLE4/RLE8 into an index buffer (bottom-up rows as stored); pixels not written stay 0.
void DecodeRle(Bytes d, size_t pos, int w, int h, bool four, std::vector<uint8_t>& idx) {
  // Every pixel starts at index 0, so gaps left by deltas or an early end of line or bitmap keep
  // palette entry 0.
  idx.assign(static_cast<size_t>(w) * h, 0);
  int x = 0, y = 0;
  // Writes only inside the image, but x still advances: pixels past the row's end are dropped, not
  // wrapped into the next row.
  auto put = [&](uint8_t v) {
    if (x < w && y < h) idx[static_cast<size_t>(y) * w + x] = v;
    ++x;
  };
  // Each record is a count byte and a value byte; decoding stops once h rows are done or fewer
  // than two bytes remain.
  while (pos + 1 < d.size() && y < h) {
    const uint8_t n = d[pos], v = d[pos + 1];
    pos += 2;
    // An encoded run of n pixels; in RLE4 the two nibbles alternate starting with the high one, so
    // n = 5, v = 0x12 gives 1, 2, 1, 2, 1.
    if (n > 0) {
      for (int i = 0; i < n; ++i) put(four ? static_cast<uint8_t>(i % 2 ? v & 15 : v >> 4) : v);
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      return;
    } else if (v == 2) {
      if (pos + 1 >= d.size()) ThrowDamaged(kBmp, "it ends early");
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
    } else {
      const size_t bytes = four ? (v + 1u) / 2 : v;
      if (d.size() - pos < bytes) ThrowDamaged(kBmp, "it ends early");
      for (int i = 0; i < v; ++i) {
        const uint8_t b = d[pos + (four ? static_cast<size_t>(i / 2) : static_cast<size_t>(i))];
        put(four ? static_cast<uint8_t>(i % 2 ? b & 15 : b >> 4) : b);
      }
      pos += (bytes + 1) & ~size_t{1};  // runs are padded to a word
    }
  }
}

}  // namespace

// Headers of 12 bytes are the OS/2 core form with 16-bit sizes and 3-byte palette entries; every
// size from 16 to 124 is read as the Windows form, whose optional fields are read only when the
// header is long enough to hold them.
DibInfo ReadDib(Bytes d, size_t headerAt, size_t pixelsAt, bool icon, TIEBitmap& out) {
  const uint32_t headerSize = GetU32LE(d, headerAt, kBmp);
  DibInfo info;
  int32_t width, height;
  uint16_t bpp;
  uint32_t compression = 0, coloursUsed = 0;
  size_t paletteEntry = 4;
  if (headerSize == 12) {
    width = static_cast<int16_t>(GetU16LE(d, headerAt + 4, kBmp));
    height = static_cast<int16_t>(GetU16LE(d, headerAt + 6, kBmp));
    bpp = static_cast<uint16_t>(GetU16LE(d, headerAt + 10, kBmp));
    paletteEntry = 3;
  } else if (headerSize >= 16 && headerSize <= 124) {
    width = static_cast<int32_t>(GetU32LE(d, headerAt + 4, kBmp));
    height = static_cast<int32_t>(GetU32LE(d, headerAt + 8, kBmp));
    bpp = static_cast<uint16_t>(GetU16LE(d, headerAt + 14, kBmp));
    if (headerSize >= 20) compression = GetU32LE(d, headerAt + 16, kBmp);
    if (headerSize >= 32) coloursUsed = GetU32LE(d, headerAt + 32, kBmp);
    if (headerSize >= 32) {
      const int32_t ppmX = static_cast<int32_t>(GetU32LE(d, headerAt + 24, kBmp));
      const int32_t ppmY = static_cast<int32_t>(GetU32LE(d, headerAt + 28, kBmp));
      if (ppmX > 0 && ppmY > 0) {
        // Pixels per metre to dots per inch, rounded: 3780 * 0.0254 = 96.01 gives 96.
        info.dpiX = static_cast<int>(ppmX * 0.0254 + 0.5);
        info.dpiY = static_cast<int>(ppmY * 0.0254 + 0.5);
      }
    }
  } else {
    ThrowDamaged(kBmp, "unknown header");
  }
  if (icon) height /= 2;  // icons store the colour image and the mask one above the other
  // A negative height marks rows stored top to bottom.
  const bool topDown = height < 0;
  // INT32_MIN has no positive counterpart, so negating it for the row count would overflow.
  if (height == INT32_MIN) ThrowDamaged(kBmp, "bad size");
  const int w = width, h = topDown ? -height : height;
  CheckImageSize(kBmp, w, h);
  // Masks: bit fields after the 40-byte header, or inside V2+ headers.
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  // Compression 3 is bit fields and 6 bit fields with alpha; both are accepted only for 16 and 32
  // bits.
  const bool bitfields = compression == 3 || compression == 6;
  if (bpp == 16 || bpp == 32) {
    // RLE exists only for 4 and 8 bits; deep pixels are plain or bit fields.
    if (compression != 0 && !bitfields) ThrowDamaged(kBmp, "unsupported compression");
    if (bitfields) {
      rMask = GetU32LE(d, headerAt + 40, kBmp);
      gMask = GetU32LE(d, headerAt + 44, kBmp);
      bMask = GetU32LE(d, headerAt + 48, kBmp);
      // An alpha mask is taken only from a compression 6 header or from a header of at least 56
      // bytes, which has room for it.
      if (compression == 6 || headerSize >= 56) aMask = GetU32LE(d, headerAt + 52, kBmp);
    } else if (bpp == 16) {
      rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    } else {
      rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
      // Plain 32-bit pixels count their fourth byte as alpha only with a header of at least 56
      // bytes or inside an icon.
      aMask = (headerSize >= 56 || icon) ? 0xFF000000u : 0;
    }
  } else if (compression != 0 && !(compression == 1 && bpp == 8) && !(compression == 2 && bpp == 4)) {
    ThrowDamaged(kBmp, "unsupported compression");
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) ThrowDamaged(kBmp, "unsupported bit depth");
  // Palette.
  if (bpp <= 8) {
    const size_t paletteAt = headerAt + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    // The colours-used field, capped at 2^bpp, or the full 2^bpp when it is 0; then cut to the
    // entries the data still holds, e.g. 256 claimed with bytes for only 100 gives 100.
    size_t count = coloursUsed ? std::min<uint32_t>(coloursUsed, 1u << bpp) : (1u << bpp);
    if (paletteAt > d.size()) ThrowDamaged(kBmp, "it ends early");
    count = std::min(count, (d.size() - paletteAt) / paletteEntry);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d.data() + paletteAt + i * paletteEntry;
      info.palette.push_back(TRGB{p[0], p[1], p[2]});
    }
    if (info.palette.empty()) ThrowDamaged(kBmp, "no palette");
  }
  // A pixel offset of 0 places the pixels after the header, the 12 or 16 mask bytes that follow a
  // 40-byte bit-field header, and the palette as read.
  if (pixelsAt == 0) pixelsAt = headerAt + headerSize + (bitfields && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0) + info.palette.size() * paletteEntry;
  info.bitsPerPixel = bpp;
  // Rows are padded to whole 32-bit words: w = 5 at 24 bits is 15 bytes, stored as (120+31)/32*4 =
  // 16.
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  std::vector<uint8_t> rle;
  if (compression == 1 || compression == 2) {
    if (pixelsAt > d.size()) ThrowDamaged(kBmp, "it ends early");
    DecodeRle(d, pixelsAt, w, h, compression == 2, rle);
  } else if (pixelsAt > d.size() || (d.size() - pixelsAt) / stride < static_cast<size_t>(h)) {
    ThrowDamaged(kBmp, "it ends early");
  }
  const bool alpha = aMask != 0;
  out.Allocate(w, h, PixelFormat::BGR24);
  if (alpha) out.AddAlpha();
  bool anyAlpha = false;
  if (rle.empty()) WillReadBytes(d.subspan(pixelsAt, stride * static_cast<size_t>(h)));
  // The usual layouts go from the file's row to the bitmap's row in one pass.
  const bool plainBgr = rle.empty() && bpp == 24;
  const bool plainBgra = rle.empty() && bpp == 32 && rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF &&
                         (aMask == 0 || aMask == 0xFF000000u);
  for (int row = 0; row < h; ++row) {
    // Stored rows run bottom-up unless the height was negative.
    const int y = topDown ? row : h - 1 - row;  // target row
    uint8_t* dst = out.ScanLine(y);
    const uint8_t* src = rle.empty() ? d.data() + pixelsAt + stride * static_cast<size_t>(row) : nullptr;
    if (plainBgr) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 3);
      continue;
    }
    if (plainBgra) {
      // Its result is folded into anyAlpha, as the per-pixel path does, for the check after the
      // loop.
      anyAlpha |= SplitBgraRow(src, dst, alpha ? out.AlphaLine(y) : nullptr, static_cast<size_t>(w));
      continue;
    }
    for (int x = 0; x < w; ++x) {
      TRGB c;
      uint8_t a = 255;
      if (bpp <= 8) {
        unsigned index;
        // The RLE buffer keeps stored row order, so it is indexed by row, not by the target y.
        if (!rle.empty()) index = rle[static_cast<size_t>(row) * w + x];
        else if (bpp == 8) index = src[x];
        else if (bpp == 4) index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        else index = (src[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond a short palette gives a default-constructed TRGB instead of reading past
        // the palette.
        c = index < info.palette.size() ? info.palette[index] : TRGB{};
      } else if (bpp == 24) {
        c = TRGB{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
      } else {
        // Pixel values are little-endian, 2 or 4 bytes.
        const uint32_t v = bpp == 16 ? (src[2 * x] | src[2 * x + 1] << 8)
                                     : (uint32_t{src[4 * x]} | uint32_t{src[4 * x + 1]} << 8 |
                                        uint32_t{src[4 * x + 2]} << 16 | uint32_t{src[4 * x + 3]} << 24);
        c = TRGB{Expand(v, bMask), Expand(v, gMask), Expand(v, rMask)};
        if (alpha) a = Expand(v, aMask);
      }
      dst[3 * x] = c.b;
      dst[3 * x + 1] = c.g;
      dst[3 * x + 2] = c.r;
      if (alpha) {
        out.AlphaLine(y)[x] = a;
        anyAlpha |= a != 0;
      }
    }
  }
  // Many 32-bit files leave the fourth byte at 0: that is "no alpha", not "all transparent".
  if (alpha && !anyAlpha) out.RemoveAlpha();
  info.hasAlpha = out.HasAlpha();
  info.width = w;
  info.height = h;
  // Computed from the uncompressed stride even for RLE data; icons look for their AND mask here.
  info.pixelsEnd = pixelsAt + stride * static_cast<size_t>(h);
  return info;
}

// Besides "BM", byte 14 must be the low byte of a known header size and byte 15 zero.
bool SniffBmp(Bytes head) {
  return head.size() >= 18 && head[0] == 'B' && head[1] == 'M' &&
         (head[14] == 12 || head[14] == 40 || head[14] == 52 || head[14] == 56 || head[14] == 64 || head[14] == 108 || head[14] == 124) &&
         head[15] == 0;
}

void ReadBmp(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffBmp(data)) ThrowDamaged(kBmp, "wrong signature");
  // The file header's pixel offset; 0 makes ReadDib place the pixels itself.
  const uint32_t offset = GetU32LE(data, 10, kBmp);
  TIEBitmap out;
  const DibInfo info = ReadDib(data, 14, offset, false, out);
  bitmap = std::move(out);
  const bool paletted = info.bitsPerPixel <= 8;
  // Paletted images report their depth as one sample; deeper ones report 8 bits per sample and 3
  // or 4 samples by the alpha that survived.
  SetLoadedImageInfo(params, ioft::kBMP, info.width, info.height, paletted ? info.bitsPerPixel : 8,
                     paletted ? 1 : info.hasAlpha ? 4 : 3);
  params.ColorMap = info.palette;
  params.SetImageCount(1);
  if (info.dpiX > 0) {
    params.SetDpiX(info.dpiX);
    params.SetDpiY(info.dpiY);
  }
}

namespace {

// What a DIB holds besides its header: the palette image (1, 4, 8 bits) and the row layout.
struct DibPixels {
  // Kept for its alpha plane, which only 32-bit rows use.
  const TIEBitmap& bitmap;  // as given (its alpha plane)
  // The BGR24 form, which can refer to the storage bitmap passed to PrepareDib, so that storage
  // must outlive this struct.
  const TIEBitmap& src;     // as BGR24
  PalettedImage q;
  int bitsPerPixel;
  bool withAlpha;
  size_t stride;
};

// Stored row `row` (rows are stored bottom-up), padding included.
void PackDibRow(const DibPixels& p, int row, uint8_t* d) {
  const int w = p.src.Width();
  const int y = p.src.Height() - 1 - row;
  // Zeroed first because the 1- and 4-bit cases OR their indices in, and the padding must be 0.
  std::fill(d, d + p.stride, uint8_t{0});
  const uint8_t* s = p.src.ScanLine(y);
  const uint8_t* index = p.bitsPerPixel <= 8 ? p.q.indices.data() + static_cast<size_t>(y) * w : nullptr;
  switch (p.bitsPerPixel) {
    case 1:
      // Leftmost pixel in the most significant bit.
      for (int x = 0; x < w; ++x) d[x / 8] |= static_cast<uint8_t>(index[x] << (7 - x % 8));
      break;
    case 4:
      for (int x = 0; x < w; ++x) d[x / 2] |= static_cast<uint8_t>(index[x] << (x % 2 ? 0 : 4));
      break;
    case 8: std::copy(index, index + w, d); break;
    case 24: std::memcpy(d, s, static_cast<size_t>(w) * 3); break;
    default: {
      const uint8_t* a = p.withAlpha && p.bitmap.HasAlpha() ? p.bitmap.AlphaLine(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        std::memcpy(d + 4 * x, s + 3 * x, 3);
        // Opaque when alpha is not wanted or the bitmap has none.
        d[4 * x + 3] = a ? a[x] : 255;
      }
      break;
    }
  }
}

// Builds the indices only for 1, 4 and 8 bits; deeper depths leave q empty and pack straight from
// src.
DibPixels PrepareDib(const TIEBitmap& bitmap, TIEBitmap& storage, int bitsPerPixel, bool withAlpha) {
  const TIEBitmap& src = AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  DibPixels p{bitmap, src, {}, bitsPerPixel, withAlpha, ((static_cast<size_t>(w) * bitsPerPixel + 31) / 32) * 4};
  if (bitsPerPixel == 1) {
    // Black and white by the luminance threshold, palette black then white.
    const TIEBitmap bw = src.ConvertedTo(PixelFormat::BW1);
    p.q.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    p.q.indices.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.q.indices[static_cast<size_t>(y) * w + x] = (bw.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
  } else if (bitsPerPixel <= 8) {
    // The quantiser is asked for at most 16 or 256 colours.
    p.q = QuantizeImage(src, 1 << bitsPerPixel);
  }
  return p;
}

// BITMAPINFOHEADER and palette.
ByteBuffer DibHeader(const DibPixels& p, bool icon, uint32_t compression, size_t pixelBytes, int dpiX, int dpiY) {
  const int w = p.src.Width(), h = p.src.Height();
  ByteBuffer dib;
  PutU32LE(dib, 40);
  PutU32LE(dib, static_cast<uint32_t>(w));
  // Icon heights count the AND mask as well, twice the image.
  PutU32LE(dib, static_cast<uint32_t>(icon ? 2 * h : h));
  PutU16LE(dib, 1);
  PutU16LE(dib, static_cast<unsigned>(p.bitsPerPixel));
  PutU32LE(dib, compression);
  PutU32LE(dib, static_cast<uint32_t>(pixelBytes));
  // Dots per inch back to pixels per metre, with anything below 1 taken as 1: 96 gives 96 / 0.0254
  // = 3779.5, rounded to 3780.
  PutU32LE(dib, static_cast<uint32_t>(std::max(1, dpiX) / 0.0254 + 0.5));
  PutU32LE(dib, static_cast<uint32_t>(std::max(1, dpiY) / 0.0254 + 0.5));
  PutU32LE(dib, p.bitsPerPixel <= 8 ? static_cast<uint32_t>(p.q.palette.size()) : 0u);
  PutU32LE(dib, 0);
  // Palette entries are written blue, green, red and a zero byte.
  for (const TRGB& c : p.q.palette) {
    PutU8(dib, c.b);
    PutU8(dib, c.g);
    PutU8(dib, c.r);
    PutU8(dib, 0);
  }
  return dib;
}

// Encoded runs only (simple and always valid): RLE8 repeats one index, RLE4 alternates the two
// indices of its byte. Rows end with 0 0, the bitmap with 0 1.
ByteBuffer EncodeRle(const DibPixels& p) {
  const int w = p.src.Width(), h = p.src.Height();
  const bool four = p.bitsPerPixel == 4;
  ByteBuffer pixels;
  for (int row = 0; row < h; ++row) {
    const uint8_t* idx = p.q.indices.data() + static_cast<size_t>(h - 1 - row) * w;
    int x = 0;
    while (x < w) {
      const int limit = std::min(255, w - x);
      int run = 1;
      if (four) {
        while (run < limit && idx[x + run] == idx[x + (run % 2)]) ++run;
      } else {
        while (run < limit && idx[x + run] == idx[x]) ++run;
      }
      PutU8(pixels, static_cast<unsigned>(run));
      // The first index goes into the high nibble; a run of 1 leaves the low nibble 0.
      PutU8(pixels, four ? static_cast<unsigned>(idx[x] << 4 | (run > 1 ? idx[x + 1] : 0)) : idx[x]);
      x += run;
    }
    PutU8(pixels, 0);
    // Every row ends with 0 0 except the last, which ends with 0 1, end of bitmap, in its place.
    PutU8(pixels, row == h - 1 ? 1 : 0);
  }
  return pixels;
}

}  // namespace

std::vector<uint8_t> BuildDib(const TIEBitmap& bitmap, int bitsPerPixel, bool rle, bool withAlpha, bool icon, int dpiX, int dpiY) {
  TIEBitmap storage;
  const DibPixels p = PrepareDib(bitmap, storage, bitsPerPixel, withAlpha);
  const int w = p.src.Width(), h = p.src.Height();
  // Icons are never run-length coded, whatever was asked.
  const bool useRle = rle && (bitsPerPixel == 8 || bitsPerPixel == 4) && !icon;
  ByteBuffer pixels;
  if (useRle) {
    pixels = EncodeRle(p);
  } else {
    pixels.resize(p.stride * static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) PackDibRow(p, row, pixels.data() + p.stride * static_cast<size_t>(row));
  }
  ByteBuffer dib = DibHeader(p, icon, useRle ? (bitsPerPixel == 8 ? 1u : 2u) : 0u, pixels.size(), dpiX, dpiY);
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  if (icon) {
    // AND mask: 1 = transparent, rows bottom-up, 32-bit aligned.
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t at = dib.size();
    dib.resize(at + maskStride * static_cast<size_t>(h), 0);
    // Without alpha the mask stays zero, every pixel opaque.
    if (bitmap.HasAlpha())
      for (int row = 0; row < h; ++row) {
        const uint8_t* a = bitmap.AlphaLine(h - 1 - row);
        for (int x = 0; x < w; ++x)
          if (a[x] < 128) dib[at + maskStride * static_cast<size_t>(row) + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
  }
  return dib;
}

void WriteBmp(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  // One sample of 1, 4 or 8 bits keeps that paletted depth; 32 bits in all, or transparency
  // handling on an image with alpha, gives 32; anything else, e.g. 8 x 3, gives 24.
  int bpp = 24;
  const int product = params.BitsPerSample * params.SamplesPerPixel;
  if (params.SamplesPerPixel == 1 && (params.BitsPerSample == 1 || params.BitsPerSample == 4 || params.BitsPerSample == 8)) bpp = params.BitsPerSample;
  else if (product == 32 || (params.BMP_HandleTransparency && bitmap.HasAlpha())) bpp = 32;
  TIEBitmap storage;
  const DibPixels p = PrepareDib(bitmap, storage, bpp, true);
  const int h = p.src.Height();
  // RLE is honoured only at 4 and 8 bits.
  const bool useRle = params.BMP_Compression == ioBMP_RLE && (bpp == 8 || bpp == 4);
  // Plain rows go out band by band as they are packed; only run-length rows are made first.
  const ByteBuffer rle = useRle ? EncodeRle(p) : ByteBuffer{};
  const size_t pixelBytes = useRle ? rle.size() : p.stride * static_cast<size_t>(h);
  const ByteBuffer dib = DibHeader(p, false, useRle ? (bpp == 8 ? 1u : 2u) : 0u, pixelBytes, params.DpiX, params.DpiY);
  ByteBuffer file;
  PutText(file, "BM");
  // The file size is the 14-byte file header, the DIB header with its palette, and the pixels.
  PutU32LE(file, static_cast<uint32_t>(14 + dib.size() + pixelBytes));
  PutU32LE(file, 0);
  PutU32LE(file, static_cast<uint32_t>(14 + dib.size()));
  file.insert(file.end(), dib.begin(), dib.end());
  if (useRle) {
    file.insert(file.end(), rle.begin(), rle.end());
    sink.Write(file);
    return;
  }
  sink.Write(file);
  // Rows are packed in stored order, bottom row first, right after the headers.
  WriteRowsInBands(sink, h, p.stride, [&](int row, uint8_t* d) { PackDibRow(p, row, d); });
}

const ImageCodec& BmpCodec() {
  using namespace format_option;
  static const ImageCodec codec{
      .name = "BMP",
      .description = "Windows Bitmap",
      .fileType = ioft::kBMP,
      .extensions = {".bmp", ".dib", ".rle"},
      .sniff = SniffBmp,
      .read = ReadBmp,
      .write = WriteBmp,
      .exportEntry = "BMP - Windows Bitmap (*.bmp)",
      .exportRank = 2,
      .optionsTitle = "BMP",
      .options = {Enum("BMP_Compression", "Compression:",
                       {{"Uncompressed", "ioBMP_UNCOMPRESSED"}, {"RLE", "ioBMP_RLE"}}),
                  Choice("Colors", "Colors:",
                         {Depth("2", 1, 1), Depth("16", 4, 1), Depth("256", 8, 1), Depth("16M", 8, 3)})}};
  return codec;
}

}  // namespace vantrel::codecs
