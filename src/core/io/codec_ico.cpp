// Windows icons (and cursors on reading): the entry chosen by ImageIndex, stored as a DIB with
// its AND mask or as PNG. Written as one icon per ICO_Sizes entry (the image itself when none is
// set), each with the bit count of ICO_BitCount (32 bits keep the alpha plane), as DIB or PNG
// by ICO_Format. Sides above 256 are scaled down to fit, as the format allows no more.
#include <algorithm>
#include <cstring>

#include "core/io/bmp_dib.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/resample/resample.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {
// Format name passed to ThrowDamaged and to the Get* readers, so their damage messages name the
// file type.
constexpr const char* kIco = "ICO";
}

// Needs 22 bytes: the 6-byte header plus the first 16-byte directory entry. Bytes 0, 1 and 3 must
// be zero, byte 2 is 1 or 2, and the little-endian count in bytes 4-5 must not be zero.
bool SniffIco(Bytes h) {
  if (h.size() < 22 || h[0] || h[1] || (h[2] != 1 && h[2] != 2) || h[3]) return false;
  const unsigned count = h[4] | h[5] << 8;
  return count > 0 && h[9] == 0 /* reserved byte of the first entry */;
}

void ReadIco(Bytes d, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffIco(d)) ThrowDamaged(kIco, "bad header");
  const int count = static_cast<int>(GetU16LE(d, 4, kIco));
  const int index = params.ImageIndex;
  if (index < 0 || index >= count) throw Error("The icon file has no image " + std::to_string(index) + ".");
  // The directory starts after the 6-byte header with 16 bytes per entry. Index 2, for example,
  // gives its entry at 38, its size at 46 and its offset at 50.
  const size_t entry = 6 + 16 * static_cast<size_t>(index);
  const uint32_t size = GetU32LE(d, entry + 8, kIco), offset = GetU32LE(d, entry + 12, kIco);
  // Rejects an offset past the end and a stated size below 16. It also requires at least 40 bytes
  // after the offset, or the stated size when that is smaller.
  if (offset > d.size() || d.size() - offset < std::min<size_t>(size, 40) || size < 16) ThrowDamaged(kIco, "bad entry");
  // A size that runs past the end of the file is cut to the bytes that remain.
  const Bytes image = d.subspan(offset, std::min<size_t>(size, d.size() - offset));
  TIEBitmap out;
  if (SniffPng(image)) {
    TIOParams pngParams;
    ReadPng(image, out, pngParams);
    if (out.Format() != PixelFormat::BGR24) out = out.ToBGR24();
  } else {
    // pixelsEnd is the first byte after the colour pixels, which is where the AND mask starts.
    const DibInfo info = ReadDib(image, 0, 0, true, out);
    // Without an alpha channel the AND mask says which pixels are transparent.
    if (!info.hasAlpha && info.pixelsEnd < image.size()) {
      // One bit per pixel, with each row padded to whole 32-bit words. Width 20 gives a 4-byte
      // stride and width 48 an 8-byte stride.
      const size_t maskStride = ((static_cast<size_t>(info.width) + 31) / 32) * 4;
      // The mask is applied only if all of its rows are present; otherwise the image keeps no
      // alpha.
      if ((image.size() - info.pixelsEnd) / maskStride >= static_cast<size_t>(info.height)) {
        out.AddAlpha();
        bool any = false;
        for (int row = 0; row < info.height; ++row) {
          const uint8_t* m = image.data() + info.pixelsEnd + maskStride * static_cast<size_t>(row);
          // Mask rows run bottom-up like the DIB pixels, so mask row 0 fills the last alpha line.
          uint8_t* a = out.AlphaLine(info.height - 1 - row);
          for (int x = 0; x < info.width; ++x) {
            // Bits go most significant first. For x = 10 that is byte 1, bit 5.
            const bool transparent = (m[x / 8] >> (7 - x % 8)) & 1;
            a[x] = transparent ? 0 : 255;
            any |= transparent;
          }
        }
        // A mask with no transparent pixel adds nothing, so the image is loaded with three
        // channels.
        if (!any) out.RemoveAlpha();
      }
    }
  }
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kICO, bitmap.Width(), bitmap.Height(), 8, bitmap.HasAlpha() ? 4 : 3);
  // The image count reported is the directory count, whichever entry was read.
  params.SetImageCount(count);
}

void WriteIco(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  struct Entry {
    int w, h, bits;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < params.ICO_Sizes.size(); ++i) {
    const auto& s = params.ICO_Sizes[i];
    // Sides are cut to 256. Each size takes its bit count from the ICO_BitCount slot with the same
    // index, and entries with a zero or negative side are skipped.
    if (s.width > 0 && s.height > 0) entries.push_back({std::min(s.width, 256), std::min(s.height, 256), params.ICO_BitCount[i]});
  }
  if (entries.empty()) {
    // The picture itself, fitted into 256 x 256.
    int w = bitmap.Width(), h = bitmap.Height();
    if (w > 256 || h > 256) {
      // The longer side becomes 256 and the other keeps the ratio. A 512 x 300 image gives f =
      // 0.5, so 256 x 150.
      const double f = 256.0 / std::max(w, h);
      w = std::max(1, static_cast<int>(w * f + 0.5));
      h = std::max(1, static_cast<int>(h * f + 0.5));
    }
    // A first ICO_BitCount of zero or less means 32 bits.
    entries.push_back({w, h, params.ICO_BitCount[0] > 0 ? params.ICO_BitCount[0] : 32});
  }
  std::vector<std::vector<uint8_t>> images;
  for (const Entry& e : entries) {
    // Each entry is resampled from the original picture, never from the previous entry.
    TIEBitmap scaled = bitmap.Format() == PixelFormat::BGR24 ? bitmap : bitmap.ToBGR24();
    if (scaled.Width() != e.w || scaled.Height() != e.h) Resample(scaled, e.w, e.h, rfWICCubicHQ);
    int bits = e.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) bits = 32;
    if (params.ICO_Format == ieifPNG) {
      images.push_back(EncodePng(scaled, TIOParams()));
    } else {
      // At 32 bits the DIB keeps the alpha plane.
      images.push_back(BuildDib(scaled, bits, false, bits == 32, true, 96, 96));
    }
  }
  ByteBuffer f;
  PutU16LE(f, 0);
  PutU16LE(f, 1);
  PutU16LE(f, static_cast<unsigned>(entries.size()));
  // The first image follows the header and the directory. With three entries it starts at 6 + 48 =
  // 54.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // A side of 256 is stored as 0, because the field holds one byte.
    PutU8(f, e.w >= 256 ? 0u : static_cast<unsigned>(e.w));
    PutU8(f, e.h >= 256 ? 0u : static_cast<unsigned>(e.h));
    // The colour count is filled in only for 1 and 4 bits (2 and 16). Any other depth writes 0.
    PutU8(f, e.bits <= 4 && e.bits > 0 ? (1u << e.bits) : 0u);
    PutU8(f, 0);
    PutU16LE(f, 1);
    PutU16LE(f, static_cast<unsigned>(e.bits));
    PutU32LE(f, static_cast<uint32_t>(images[i].size()));
    PutU32LE(f, offset);
    // Offsets build up in entry order, and the images are appended in that same order below, so
    // every stored offset points at its image.
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& img : images) f.insert(f.end(), img.begin(), img.end());
  sink.Write(f);
}

const ImageCodec& IcoCodec() {
  static const ImageCodec codec{.name = "ICO",
                                .description = "Windows Icon",
                                .fileType = ioft::kICO,
                                .extensions = {".ico"},
                                .sniff = SniffIco,
                                .read = ReadIco,
                                .write = WriteIco,
                                .exportEntry = "ICO - Windows Icon (*.ico)",
                                .exportRank = 7};
  return codec;
}

// Reading .cur files goes through ReadIco; this codec has no sniffer and no writer.
const ImageCodec& CurCodec() {
  static const ImageCodec codec{.name = "CUR",
                                .description = "Windows Cursor",
                                .fileType = ioft::kICO,
                                .extensions = {".cur"},
                                .sniff = nullptr,
                                .read = ReadIco,
                                .write = nullptr};
  return codec;
}

}  // namespace vantrel::codecs
