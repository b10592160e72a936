// Photoshop documents: reading the merged (composite) image of PSD and PSB files in bitmap,
// grey, indexed, RGB and CMYK modes at 1, 8 or 16 bits, raw or PackBits; layers are not read.
// Written flat: 8-bit RGB (with the alpha plane as a fourth channel), PackBits-compressed.
#include <algorithm>
#include <cstring>

#include "core/image/pixel_memory.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

constexpr const char* kPsd = "PSD";

// PackBits into `out` until `n` bytes came out; returns the position after the input used.
size_t UnpackBits(Bytes d, size_t pos, size_t end, uint8_t* out, size_t n) {
  size_t filled = 0;
  while (filled < n && pos < end) {
    const int8_t c = static_cast<int8_t>(d[pos++]);
    if (c >= 0) {
      const size_t k = std::min<size_t>(static_cast<size_t>(c) + 1, n - filled);
      if (end - pos < k) ThrowDamaged(kPsd, "it ends early");
      std::memcpy(out + filled, d.data() + pos, k);
      pos += static_cast<size_t>(c) + 1;
      filled += k;
    } else if (c != -128) {
      if (pos >= end) ThrowDamaged(kPsd, "it ends early");
      const size_t k = std::min<size_t>(static_cast<size_t>(1 - c), n - filled);
      std::memset(out + filled, d[pos++], k);
      filled += k;
    }
  }
  if (filled < n) ThrowDamaged(kPsd, "it ends early");
  return pos;
}

void PackBits(const uint8_t* s, size_t n, ByteBuffer& out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && s[i + run] == s[i]) ++run;
    if (run >= 2) {
      PutU8(out, static_cast<unsigned>(257 - run) & 0xFF);
      PutU8(out, s[i]);
      i += run;
      continue;
    }
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && s[i + lit] == s[i + lit + 1])) ++lit;
    PutU8(out, static_cast<unsigned>(lit - 1));
    out.insert(out.end(), s + i, s + i + lit);
    i += lit;
  }
}

}  // namespace

bool SniffPsd(Bytes h) {
  return h.size() >= 26 && std::memcmp(h.data(), "8BPS", 4) == 0 && h[4] == 0 && (h[5] == 1 || h[5] == 2);
}

void ReadPsd(Bytes d, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffPsd(d)) ThrowDamaged(kPsd, "wrong signature");
  const bool big = d[5] == 2;
  const unsigned channels = GetU16BE(d, 12, kPsd);
  const uint32_t h = GetU32BE(d, 14, kPsd), w = GetU32BE(d, 18, kPsd);
  const unsigned depth = GetU16BE(d, 22, kPsd), mode = GetU16BE(d, 24, kPsd);
  if (channels < 1 || channels > 56) ThrowDamaged(kPsd, "bad channel count");
  if (depth != 1 && depth != 8 && depth != 16) throw Error("PSD files of " + std::to_string(depth) + " bits per channel are not supported.");
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 8)
    throw Error("This PSD colour mode is not supported.");
  CheckImageSize(kPsd, w, h);
  size_t pos = 26;
  const uint32_t colourDataLength = GetU32BE(d, pos, kPsd);
  if (d.size() - pos - 4 < colourDataLength) ThrowDamaged(kPsd, "it ends early");
  std::vector<TRGB> palette;
  if (mode == 2 && colourDataLength >= 768)
    for (int i = 0; i < 256; ++i) palette.push_back(TRGB{d[pos + 4 + 512 + i], d[pos + 4 + 256 + i], d[pos + 4 + i]});
  pos += 4 + colourDataLength;
  const uint32_t resourcesLength = GetU32BE(d, pos, kPsd);
  if (d.size() - pos - 4 < resourcesLength) ThrowDamaged(kPsd, "it ends early");
  pos += 4 + resourcesLength;
  uint64_t layersLength = big ? (uint64_t{GetU32BE(d, pos, kPsd)} << 32 | GetU32BE(d, pos + 4, kPsd)) : GetU32BE(d, pos, kPsd);
  pos += big ? 8 : 4;
  if (d.size() - pos < layersLength) ThrowDamaged(kPsd, "it ends early");
  pos += static_cast<size_t>(layersLength);
  const unsigned compression = GetU16BE(d, pos, kPsd);
  pos += 2;
  if (compression > 1) throw Error("This PSD compression is not supported.");

  const size_t rowBytes = (static_cast<size_t>(w) * depth + 7) / 8;
  // Channels needed: grey/bitmap/indexed 1, RGB 3, CMYK 4, plus one alpha when present.
  const unsigned colourChannels = mode == 3 ? 3 : mode == 4 ? 4 : 1;
  if (channels < colourChannels) ThrowDamaged(kPsd, "too few channels");
  const bool alpha = channels > colourChannels && mode != 0;
  const unsigned used = colourChannels + (alpha ? 1 : 0);
  // Raw planes are read where they lie; packed ones are unpacked into buffers of their own.
  std::vector<const uint8_t*> planes(used);
  std::vector<PixelMemory> unpacked;
  if (compression == 0) {
    if ((d.size() - pos) / rowBytes / h < used) ThrowDamaged(kPsd, "it ends early");
    WillReadBytes(d.subspan(pos, used * rowBytes * h));
    for (unsigned c = 0; c < used; ++c) planes[c] = d.data() + pos + c * rowBytes * h;
  } else {
    // Row byte counts for every channel's rows, then the rows; a PackBits run gives at most 128
    // bytes for two, so each row needs two bytes for every 128 of its own. Checked before the
    // planes are set aside.
    const size_t countSize = big ? 4 : 2;
    const size_t rows = static_cast<size_t>(channels) * h;
    if ((d.size() - pos) / countSize < rows) ThrowDamaged(kPsd, "it ends early");
    RequireRoomForFrame(kPsd, w, h, uint64_t{used} * h * 2 * ((rowBytes + 127) / 128),
                        d.size() - pos - rows * countSize);
    unpacked.resize(used);
    for (unsigned c = 0; c < used; ++c) {
      unpacked[c].Allocate(rowBytes * h);
      planes[c] = unpacked[c].Data();
    }
    size_t data = pos + rows * countSize;
    for (unsigned c = 0; c < used; ++c)
      for (uint32_t y = 0; y < h; ++y) {
        const size_t at = pos + (static_cast<size_t>(c) * h + y) * countSize;
        const size_t n = big ? GetU32BE(d, at, kPsd) : GetU16BE(d, at, kPsd);
        if (data > d.size() || d.size() - data < n) ThrowDamaged(kPsd, "it ends early");
        UnpackBits(d, data, data + n, unpacked[c].Data() + rowBytes * y, rowBytes);
        data += n;
      }
  }
  auto sample = [&](unsigned c, uint32_t x, uint32_t y) -> uint8_t {
    const uint8_t* row = planes[c] + rowBytes * y;
    if (depth == 16) return row[2 * x];
    if (depth == 1) return ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;  // 1 = black
    return row[x];
  };
  const bool grey = mode == 0 || mode == 1 || mode == 8;
  TIEBitmap out(static_cast<int>(w), static_cast<int>(h), grey && !alpha ? PixelFormat::Gray8 : PixelFormat::BGR24);
  if (alpha) out.AddAlpha();
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* dst = out.ScanLine(static_cast<int>(y));
    if (mode == 3 && depth == 8) {
      // Three planes of one row into interleaved pixels, in one pass.
      const uint8_t *r = planes[0] + rowBytes * y, *g = planes[1] + rowBytes * y, *b = planes[2] + rowBytes * y;
      for (uint32_t x = 0; x < w; ++x) {
        dst[3 * x] = b[x];
        dst[3 * x + 1] = g[x];
        dst[3 * x + 2] = r[x];
      }
      if (alpha) std::memcpy(out.AlphaLine(static_cast<int>(y)), planes[3] + rowBytes * y, w);
      continue;
    }
    for (uint32_t x = 0; x < w; ++x) {
      TRGB c;
      if (grey) {
        const uint8_t v = sample(0, x, y);
        c = TRGB{v, v, v};
      } else if (mode == 2) {
        const uint8_t i = sample(0, x, y);
        c = i < palette.size() ? palette[i] : TRGB{};
      } else if (mode == 3) {
        c = TRGB{sample(2, x, y), sample(1, x, y), sample(0, x, y)};
      } else {
        // CMYK is stored inverted (255 = no ink), so each value is already "light left".
        const int k = sample(3, x, y);
        c = TRGB{static_cast<uint8_t>((sample(2, x, y) * k + 127) / 255), static_cast<uint8_t>((sample(1, x, y) * k + 127) / 255),
                 static_cast<uint8_t>((sample(0, x, y) * k + 127) / 255)};
      }
      if (out.Format() == PixelFormat::Gray8) {
        dst[x] = c.g;
      } else {
        dst[3 * x] = c.b;
        dst[3 * x + 1] = c.g;
        dst[3 * x + 2] = c.r;
      }
      if (alpha) out.AlphaLine(static_cast<int>(y))[x] = sample(colourChannels, x, y);
    }
  }
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kPSD, static_cast<int>(w), static_cast<int>(h), static_cast<int>(depth), static_cast<int>(used));
  params.ColorMap = palette;
  params.SetImageCount(1);
  params.PSD_LargeDocumentFormat = big;
}

void WritePsd(const TIEBitmap& bitmap, const TIOParams&, AtomicFile& sink) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& src = AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  if (w > 30000 || h > 30000) throw Error("The image is too large for a PSD file.");
  const bool alpha = bitmap.HasAlpha();
  const unsigned channels = alpha ? 4 : 3;
  ByteBuffer f;
  PutText(f, "8BPS");
  PutU16BE(f, 1);
  f.insert(f.end(), 6, 0);
  PutU16BE(f, channels);
  PutU32BE(f, static_cast<uint32_t>(h));
  PutU32BE(f, static_cast<uint32_t>(w));
  PutU16BE(f, 8);
  PutU16BE(f, 3);  // RGB
  PutU32BE(f, 0);  // colour mode data
  PutU32BE(f, 0);  // image resources
  PutU32BE(f, 0);  // layers and masks
  PutU16BE(f, 1);  // PackBits
  // The byte count of every packed row comes before the rows. The file is ours to go back in:
  // the table goes out as zeros, the rows follow in bands of about 1 MiB from one reused buffer,
  // and the table is filled in at the end (no whole-image buffer of packed rows).
  const size_t rowCount = static_cast<size_t>(channels) * static_cast<size_t>(h);
  const uint64_t tableAt = sink.Size() + f.size();
  f.resize(f.size() + 2 * rowCount, 0);
  sink.Write(f);
  ByteBuffer table;
  table.reserve(2 * rowCount);
  constexpr size_t kBand = size_t{1} << 20;
  ByteBuffer band;
  band.reserve(kBand + 2 * static_cast<size_t>(w) + 2);
  std::vector<uint8_t> plane(static_cast<size_t>(w));
  for (unsigned c = 0; c < channels; ++c)
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      for (int x = 0; x < w; ++x) plane[static_cast<size_t>(x)] = c == 3 ? bitmap.AlphaLine(y)[x] : s[3 * x + (2 - c)];
      const size_t before = band.size();
      PackBits(plane.data(), plane.size(), band);
      PutU16BE(table, static_cast<unsigned>(band.size() - before));
      if (band.size() >= kBand) {
        sink.Write(band);
        band.clear();
      }
    }
  sink.Write(band);
  sink.WriteAt(tableAt, table);
}

const ImageCodec& PsdCodec() {
  static const ImageCodec codec{.name = "PSD",
                                .description = "Photoshop",
                                .fileType = ioft::kPSD,
                                .extensions = {".psd", ".psb"},
                                .sniff = SniffPsd,
                                .read = ReadPsd,
                                .write = WritePsd,
                                .exportEntry = "PSD - Photoshop (*.psd)",
                                .exportRank = 6};
  return codec;
}

}  // namespace vantrel::codecs
