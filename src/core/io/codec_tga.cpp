// Truevision TGA: colour-mapped, true-colour and grey images, raw or RLE, 8/15/16/24/32 bits,
// any origin; TGA 2.0 extension area (author, comments, key colour) when present. Written as
// TGA 2.0 with the set's name (image ID), author and description, background as key colour.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/image/pixel_memory.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/quantize.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

constexpr const char* kTga = "TGA";

// Returns the n-byte field at offset at, cut at its first NUL, or an empty string when the field
// does not lie wholly inside d. The test subtracts rather than adding, so at + n cannot overflow.
// For a 41-byte field holding "abc" and 38 NULs, the result is "abc".
std::string FixedText(Bytes d, size_t at, size_t n) {
  if (at > d.size() || d.size() - at < n) return {};
  std::string s(reinterpret_cast<const char*>(d.data() + at), n);
  s.resize(std::strlen(s.c_str()));
  return s;
}

}  // namespace

// TGA has no signature; the header must be self-consistent.
bool SniffTga(Bytes h) {
  if (h.size() < 18) return false;
  // Offset 1 is the colour-map type and offset 2 the image type: 1 is mapped, 2 true colour and 3
  // grey, each plus 8 for RLE. Offset 16 is the pixel depth.
  const uint8_t cmType = h[1], type = h[2], depth = h[16];
  const bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  if (!known || cmType > 1) return false;
  if ((type == 1 || type == 9) != (cmType == 1)) return false;
  if ((type == 1 || type == 9) && depth != 8) return false;
  if ((type == 3 || type == 11) && depth != 8 && depth != 16) return false;
  if ((type == 2 || type == 10) && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (cmType == 1 && h[7] != 15 && h[7] != 16 && h[7] != 24 && h[7] != 32) return false;
  const unsigned w = h[12] | h[13] << 8, ht = h[14] | h[15] << 8;
  // Width and height are little-endian at offsets 12 and 14 and must be non-zero. The top two
  // descriptor bits must be clear, so 0x28 passes and 0x48 fails.
  return w > 0 && ht > 0 && (h[17] & 0xC0) == 0;
}

// Decodes into a local bitmap and moves it into bitmap only after every pixel is read, so a thrown
// error leaves bitmap as it was.
void ReadTga(Bytes d, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffTga(d)) ThrowDamaged(kTga, "bad header");
  const uint8_t idLength = d[0], cmType = d[1], type = d[2];
  const unsigned cmFirst = GetU16LE(d, 3, kTga), cmLength = GetU16LE(d, 5, kTga), cmDepth = d[7];
  const int w = static_cast<int>(GetU16LE(d, 12, kTga)), h = static_cast<int>(GetU16LE(d, 14, kTga));
  const int depth = d[16], descriptor = d[17];
  const bool rle = type >= 9, grey = type == 3 || type == 11, mapped = type == 1 || type == 9;
  // The low four descriptor bits count alpha bits per pixel. Bit 4 flips the columns, and bit 5
  // puts the first stored row at the top.
  const int alphaBits = descriptor & 15;
  const bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
  CheckImageSize(kTga, w, h);
  // The colour map and then the pixels follow the 18-byte header and the image ID. pos advances
  // past each part as it is read.
  size_t pos = 18 + idLength;
  std::string imageName = FixedText(d, 18, idLength);
  std::vector<TRGB> palette;
  std::vector<uint8_t> paletteAlpha;
  // Turns one stored pixel or map entry into a colour, with its alpha in a. 15- and 16-bit values
  // are little-endian words with blue in the low five bits. 24- and 32-bit values are stored blue,
  // green, red (then alpha), matching TRGB's member order.
  auto colourOf = [](const uint8_t* p, int bits, uint8_t& a) -> TRGB {
    a = 255;
    if (bits == 15 || bits == 16) {
      const unsigned v = p[0] | p[1] << 8;
      // Widens five bits to eight by repeating the top bits at the bottom: 31 gives 255, 16 gives
      // 132 and 0 gives 0.
      auto x5 = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
      // Only at 16 bits is the top bit alpha, and it means fully opaque or fully transparent.
      if (bits == 16) a = (v & 0x8000) ? 255 : 0;
      return TRGB{x5(v & 31), x5((v >> 5) & 31), x5((v >> 10) & 31)};
    }
    if (bits == 32) a = p[3];
    return TRGB{p[0], p[1], p[2]};
  };
  if (cmType == 1) {
    const size_t entry = (cmDepth + 7) / 8;
    // Dividing the remaining bytes by the entry size checks room for cmLength entries without a
    // product that could overflow.
    if (pos > d.size() || (d.size() - pos) / entry < cmLength) ThrowDamaged(kTga, "it ends early");
    for (unsigned i = 0; i < cmLength; ++i) {
      uint8_t a;
      palette.push_back(colourOf(d.data() + pos + i * entry, static_cast<int>(cmDepth), a));
      paletteAlpha.push_back(a);
    }
    pos += entry * cmLength;
  }
  const size_t bpp = (static_cast<size_t>(depth) + 7) / 8;
  const size_t count = static_cast<size_t>(w) * h;
  // The pixels are allocated only once the file is long enough to hold them: plain data has a
  // fixed size and an RLE packet (a head byte and at least one pixel) gives at most 128 pixels.
  const size_t needed = rle ? (count + 127) / 128 * (1 + bpp) : count * bpp;
  // For example, 1000 pixels at 24 bits need at least 3000 bytes plain, or 8 packets of 4 bytes
  // (32 bytes) with RLE.
  if (pos > d.size() || d.size() - pos < needed) ThrowDamaged(kTga, "it ends early");
  // Plain pixels are read where they lie; run-length ones are expanded once (every pixel is
  // written, so the buffer needs no clearing).
  PixelMemory expanded;
  const uint8_t* raw = d.data() + pos;
  if (rle) {
    expanded.Allocate(count * bpp);
    uint8_t* const into = expanded.Data();
    size_t filled = 0;
    while (filled < count) {
      if (pos >= d.size()) ThrowDamaged(kTga, "it ends early");
      const uint8_t head = d[pos++];
      // The low seven bits hold the count minus one, so head 0x85 means 6 pixels. The count is
      // clipped to the pixels still missing, so a last packet that runs long cannot write past the
      // buffer.
      const size_t n = std::min<size_t>((head & 0x7F) + 1u, count - filled);
      // A set top bit marks a repeat packet: one stored pixel value is copied n times.
      if (head & 0x80) {
        if (d.size() - pos < bpp) ThrowDamaged(kTga, "it ends early");
        for (size_t i = 0; i < n; ++i) std::memcpy(into + (filled + i) * bpp, d.data() + pos, bpp);
        pos += bpp;
      } else {
        if ((d.size() - pos) / bpp < n) ThrowDamaged(kTga, "it ends early");
        std::memcpy(into + filled * bpp, d.data() + pos, n * bpp);
        pos += n * bpp;
      }
      filled += n;
    }
    raw = into;
  } else {
    WillReadBytes(d.subspan(pos, count * bpp));
  }
  // Alpha is kept for 32-bit and 16-bit colour that declare alpha bits, for 32-bit colour maps,
  // and for 16-bit grey, whose second byte is alpha.
  const bool alpha = (depth == 32 && alphaBits > 0) || (depth == 16 && alphaBits > 0 && !grey) ||
                     (mapped && cmDepth == 32) || (grey && depth == 16);
  // Grey with alpha goes to BGR24, with the grey level in all three channels.
  TIEBitmap out(w, h, grey && !alpha ? PixelFormat::Gray8 : PixelFormat::BGR24);
  if (alpha) out.AddAlpha();
  bool anyVisible = false;
  // True colour stored left to right is the bitmap's own byte order: a row goes over in one pass.
  const bool plainColour = !mapped && !grey && !rightToLeft && (depth == 24 || depth == 32);
  for (int row = 0; row < h; ++row) {
    // Without the top-down bit the file starts with the bottom row. With h = 100, stored row 0
    // becomes y = 99.
    const int y = topDown ? row : h - 1 - row;
    uint8_t* dst = out.ScanLine(y);
    const uint8_t* rowBytes = raw + static_cast<size_t>(row) * w * bpp;
    if (plainColour && depth == 24) {
      std::memcpy(dst, rowBytes, static_cast<size_t>(w) * 3);
      continue;
    }
    if (plainColour) {
      // When alpha is off, no alpha line is passed. The call's result is folded into anyVisible.
      anyVisible |= SplitBgraRow(rowBytes, dst, alpha ? out.AlphaLine(y) : nullptr, static_cast<size_t>(w));
      continue;
    }
    for (int col = 0; col < w; ++col) {
      // Right-to-left files store the rightmost pixel first, so column 0 lands at x = w - 1.
      const int x = rightToLeft ? w - 1 - col : col;
      const uint8_t* p = rowBytes + static_cast<size_t>(col) * bpp;
      TRGB c;
      uint8_t a = 255;
      if (mapped) {
        // Stored indices count from cmFirst, so with cmFirst 16 a stored 20 uses palette entry 4.
        // An index below cmFirst becomes 0xFFFF, and any index outside the map gives a zero colour
        // with zero alpha.
        const unsigned index = p[0] >= cmFirst ? p[0] - cmFirst : 0xFFFF;
        c = index < palette.size() ? palette[index] : TRGB{};
        a = index < palette.size() ? paletteAlpha[index] : 0;
      } else if (grey) {
        c = TRGB{p[0], p[0], p[0]};
        if (depth == 16) a = p[1];
      } else {
        c = colourOf(p, depth, a);
      }
      if (out.Format() == PixelFormat::Gray8) {
        dst[x] = c.g;
      } else {
        dst[3 * x] = c.b;
        dst[3 * x + 1] = c.g;
        dst[3 * x + 2] = c.r;
      }
      if (alpha) {
        out.AlphaLine(y)[x] = a;
        anyVisible |= a != 0;
      }
    }
  }
  // Writers that set the alpha bits but leave the channel at 0 mean "no alpha".
  if (alpha && !anyVisible) out.RemoveAlpha();

  // TGA 2.0 footer and extension area.
  std::string author, comments;
  TRGB key{};
  // The footer is the last 26 bytes: extension offset, developer offset and an 18-byte signature,
  // of which the first 17 bytes are compared.
  if (d.size() >= 26 + 18 && std::memcmp(d.data() + d.size() - 18, "TRUEVISION-XFILE.", 17) == 0) {
    const uint32_t ext = GetU32LE(d, d.size() - 26, kTga);
    // The extension area must start after the header, fit inside the file and begin with a size
    // field of 495. Otherwise it is ignored.
    if (ext >= 18 && ext < d.size() && d.size() - ext >= 495 && GetU16LE(d, ext, kTga) == 495) {
      // Author is the 41-byte field after the size, and comments are the 324 bytes after that.
      // Only text up to each field's first NUL is kept.
      author = FixedText(d, ext + 2, 41);
      comments = FixedText(d, ext + 43, 324);
      const uint32_t k = GetU32LE(d, ext + 470, kTga);  // A R G B
      // The key colour is little-endian with blue in its lowest byte, so its first three bytes map
      // onto TRGB. The alpha byte is dropped.
      key = TRGB{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16)};
    }
  }
  bitmap = std::move(out);
  // Eight bits per sample in every form read: colour-mapped and grey pixels are one byte, and
  // 15/16-bit colour is widened to eight bits a channel above (as the BMP reader does).
  SetLoadedImageInfo(params, ioft::kTGA, w, h, 8, mapped || (grey && !alpha) ? 1 : alpha ? 4 : 3);
  params.ColorMap = palette;
  params.SetImageCount(1);
  params.TGA_Compressed = rle;
  params.TGA_ImageName = imageName;
  params.TGA_Author = author;
  params.TGA_Descriptor = comments;
  params.TGA_Background = key;
  params.TGA_GrayLevel = grey;
  params.TGA_XPos = static_cast<int32_t>(GetU16LE(d, 8, kTga));
  params.TGA_YPos = static_cast<int32_t>(GetU16LE(d, 10, kTga));
}

// Header, ID, map and RLE packets collect in f, which is flushed to sink in pieces. The extension
// area and footer follow. written counts every byte already sent, so the extension offset comes
// out exact.
void WriteTga(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& src = AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  if (w > 65535 || h > 65535) throw Error("The image is too large for a TGA file.");
  // 1 x 1 and 8 x 1 are colour-mapped (2 or 256 entries), grey-level output when asked,
  // otherwise 24 bits, or 32 with the alpha plane.
  const bool grey = params.TGA_GrayLevel;
  const bool mapped = !grey && params.SamplesPerPixel == 1 && (params.BitsPerSample == 1 || params.BitsPerSample == 8);
  // Alpha is read from the caller's bitmap, not the converted copy, and only for colour output,
  // which then becomes 32-bit.
  const bool alpha = !grey && !mapped && bitmap.HasAlpha();
  PalettedImage q;
  if (mapped) {
    if (params.BitsPerSample == 1) {
      // BW1 packs eight pixels a byte, first pixel in the top bit. So x = 10 reads bit 5 of byte
      // 1, and a set bit picks entry 1, white.
      const TIEBitmap bw = src.ConvertedTo(PixelFormat::BW1);
      q.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
      q.indices.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) q.indices[static_cast<size_t>(y) * w + x] = (bw.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
    } else {
      q = QuantizeImage(src, 256);
    }
  }
  TIEBitmap greyStorage;
  const TIEBitmap& greySrc = grey ? AsGray8(bitmap, greyStorage) : src;
  const int bpp = mapped || grey ? 1 : alpha ? 4 : 3;
  const std::string name = params.TGA_ImageName.substr(0, 255);
  ByteBuffer f;
  PutU8(f, static_cast<unsigned>(name.size()));
  PutU8(f, mapped ? 1 : 0);
  PutU8(f, (mapped ? 1 : grey ? 3 : 2) + (params.TGA_Compressed ? 8 : 0));
  PutU16LE(f, 0);
  PutU16LE(f, mapped ? static_cast<unsigned>(q.palette.size()) : 0);
  PutU8(f, mapped ? 24 : 0);
  // Origins outside the 16-bit field are clamped, so -5 is written as 0.
  PutU16LE(f, static_cast<unsigned>(std::clamp(params.TGA_XPos, 0, 65535)));
  PutU16LE(f, static_cast<unsigned>(std::clamp(params.TGA_YPos, 0, 65535)));
  PutU16LE(f, static_cast<unsigned>(w));
  PutU16LE(f, static_cast<unsigned>(h));
  PutU8(f, static_cast<unsigned>(bpp * 8));
  // The low bits declare 8 alpha bits only for 32-bit output.
  PutU8(f, 0x20 | (alpha ? 8 : 0));  // top-down rows
  PutText(f, name);
  for (const TRGB& c : q.palette) {
    PutU8(f, c.b);
    PutU8(f, c.g);
    PutU8(f, c.r);
  }
  // Fills row with image row y in file layout, bpp bytes a pixel. Both the banded plain path and
  // the RLE loop use it.
  auto packRow = [&](int y, uint8_t* row) {
    if (!mapped && !grey && !alpha) {
      std::memcpy(row, src.ScanLine(y), static_cast<size_t>(w) * 3);
      return;
    }
    for (int x = 0; x < w; ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * bpp;
      if (mapped) {
        p[0] = q.indices[static_cast<size_t>(y) * w + x];
      } else if (grey) {
        p[0] = greySrc.ScanLine(y)[x];
      } else {
        // Blue, green and red come from the converted row, then that pixel's alpha from the
        // original bitmap.
        std::memcpy(p, src.ScanLine(y) + 3 * x, 3);
        p[3] = bitmap.AlphaLine(y)[x];
      }
    }
  };
  uint64_t written = 0;
  auto flush = [&] {
    sink.Write(f);
    written += f.size();
    f.clear();
  };
  if (!params.TGA_Compressed) {
    // Plain rows go out band by band as they are packed.
    flush();
    WriteRowsInBands(sink, h, static_cast<size_t>(w) * bpp, packRow);
    // Banded rows bypass f, so their byte count is added by hand.
    written += static_cast<uint64_t>(w) * bpp * static_cast<uint64_t>(h);
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * bpp);
  for (int y = 0; params.TGA_Compressed && y < h; ++y) {
    packRow(y, row.data());
    // RLE packets never cross rows (readers of old accept nothing else).
    int x = 0;
    while (x < w) {
      // Counts equal pixels from x, at most 128, since a head holds count minus one in seven bits.
      int run = 1;
      while (x + run < w && run < 128 && std::memcmp(&row[static_cast<size_t>(x) * bpp], &row[static_cast<size_t>(x + run) * bpp], bpp) == 0) ++run;
      if (run >= 2) {
        // Head 0x80 | (run - 1) then one pixel, so five equal pixels give 0x84 and the pixel.
        PutU8(f, static_cast<unsigned>(0x80 | (run - 1)));
        f.insert(f.end(), row.begin() + static_cast<std::ptrdiff_t>(x) * bpp, row.begin() + static_cast<std::ptrdiff_t>(x + 1) * bpp);
        x += run;
        continue;
      }
      // A raw packet grows until it meets a pair of equal neighbours, which is left to start a
      // repeat packet. For A B C C, it takes A B (head 0x01), and C C then becomes repeat packet
      // 0x81.
      int n = 1;
      while (x + n < w && n < 128 &&
             !(x + n + 1 < w && std::memcmp(&row[static_cast<size_t>(x + n) * bpp], &row[static_cast<size_t>(x + n + 1) * bpp], bpp) == 0))
        ++n;
      PutU8(f, static_cast<unsigned>(n - 1));
      f.insert(f.end(), row.begin() + static_cast<std::ptrdiff_t>(x) * bpp, row.begin() + static_cast<std::ptrdiff_t>(x + n) * bpp);
      x += n;
    }
    // Flushing at 1 MiB keeps compressed output from being held whole in memory.
    if (f.size() >= (size_t{1} << 20)) flush();
  }
  // TGA 2.0 extension area: author, comments, date, key colour.
  const uint32_t extOffset = static_cast<uint32_t>(written + f.size());
  ByteBuffer ext(495, 0);
  ext[0] = 495 & 0xFF;
  ext[1] = 495 >> 8;
  // At most 40 author bytes and 323 comment bytes are copied into the zero-filled area, so each
  // field's last byte stays NUL.
  std::memcpy(&ext[2], params.TGA_Author.c_str(), std::min<size_t>(params.TGA_Author.size(), 40));
  std::memcpy(&ext[43], params.TGA_Descriptor.c_str(), std::min<size_t>(params.TGA_Descriptor.size(), 323));
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The stamp is UTC. If gmtime_r fails, the date fields stay zero.
  if (gmtime_r(&now, &tm)) {
    // Month, day, year, hour, minute and second, each a little-endian 16-bit value from byte 367
    // on.
    const unsigned stamp[6] = {static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                               static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_hour),
                               static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec)};
    for (int i = 0; i < 6; ++i) {
      ext[367 + 2 * i] = static_cast<uint8_t>(stamp[i]);
      ext[368 + 2 * i] = static_cast<uint8_t>(stamp[i] >> 8);
    }
  }
  // Alpha 0xFF above red, green and blue. Written little-endian, the bytes run blue, green, red,
  // alpha, which is the order ReadTga decodes.
  const uint32_t keyColour = 0xFF000000u | uint32_t{params.TGA_Background.r} << 16 | uint32_t{params.TGA_Background.g} << 8 | params.TGA_Background.b;
  for (int i = 0; i < 4; ++i) ext[470 + i] = static_cast<uint8_t>(keyColour >> (8 * i));
  ext[494] = alpha ? 2 : 0;  // attributes type: 2 = useful alpha
  f.insert(f.end(), ext.begin(), ext.end());
  // The footer is the extension offset, a developer offset of 0, the 17-character signature and
  // its NUL: 26 bytes.
  PutU32LE(f, extOffset);
  PutU32LE(f, 0);
  PutText(f, "TRUEVISION-XFILE.");
  PutU8(f, 0);
  sink.Write(f);
}

const ImageCodec& TgaCodec() {
  using namespace format_option;
  // Built on first call and returned by reference afterwards. The TGA_ option keys name the
  // TIOParams fields WriteTga reads.
  static const ImageCodec codec{
      .name = "TGA",
      .description = "Targa Bitmap",
      .fileType = ioft::kTGA,
      .extensions = {".tga", ".targa", ".vda", ".icb", ".vst"},
      .sniff = SniffTga,
      .read = ReadTga,
      .write = WriteTga,
      .exportEntry = "TGA - Targa Image (*.tga)",
      .exportRank = 5,
      .optionsTitle = "TGA",
      .options = {Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}),
                  Colour("TGA_Background", "Background:"),
                  Bool("TGA_Compressed", "Compressed"),
                  Text("TGA_ImageName", "Image name:"),
                  Text("TGA_Descriptor", "Description:")}};
  return codec;
}

}  // namespace vantrel::codecs
