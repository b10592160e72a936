// Netpbm: PBM, PGM and PPM in their plain (P1-P3) and binary (P4-P6) forms. Written as binary
// PPM (P6) or PGM (P5) with maxval 255 and the set's comments.
#include <algorithm>
#include <string>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

constexpr const char* kFormat = "PNM";

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Header tokens; comments are collected and skipped.
class PnmScanner {
 public:
  // Scanning starts at position 2, just past the two-byte magic, so the signature must already
  // have been checked. Comments found in the header are appended to the caller's vector, which
  // must outlive the scanner.
  PnmScanner(Bytes data, std::vector<std::string>& comments) : d_(data), comments_(comments) {}

  void SkipSpaceAndComments() {
    while (pos_ < d_.size()) {
      if (IsSpace(d_[pos_])) {
        ++pos_;
      } else if (d_[pos_] == '#') {
        // The comment runs up to the first CR or LF, not counting the '#'. The line end itself is
        // left for the next loop turn, where it is skipped as white space.
        size_t end = pos_ + 1;
        while (end < d_.size() && d_[end] != '\n' && d_[end] != '\r') ++end;
        std::string text(d_.begin() + static_cast<std::ptrdiff_t>(pos_ + 1),
                         d_.begin() + static_cast<std::ptrdiff_t>(end));
        // One leading space is dropped, so "# made here" is stored as "made here", matching the "#
        // " that the writer puts back.
        if (!text.empty() && text.front() == ' ') text.erase(0, 1);
        comments_.push_back(text);
        pos_ = end;
      } else {
        return;
      }
    }
  }

  // Reads an unsigned decimal number and stops at the first non-digit without consuming it. At
  // least one digit must be present.
  uint32_t Number(const char* what) {
    SkipSpaceAndComments();
    if (pos_ >= d_.size() || d_[pos_] < '0' || d_[pos_] > '9') ThrowDamaged(kFormat, std::string("bad ") + what);
    uint64_t v = 0;
    while (pos_ < d_.size() && d_[pos_] >= '0' && d_[pos_] <= '9') {
      v = v * 10 + (d_[pos_++] - '0');
      // The check is made after every digit, so a long digit string fails as soon as it passes
      // 4294967295 instead of overflowing the 64-bit accumulator.
      if (v > 0xFFFFFFFFu) ThrowDamaged(kFormat, std::string("bad ") + what);
    }
    return static_cast<uint32_t>(v);
  }

  // One plain PBM digit ('0' or '1'), which need not be separated from the next one.
  int Bit() {
    SkipSpaceAndComments();
    if (pos_ >= d_.size()) ThrowDamaged(kFormat, "it ends early");
    const uint8_t c = d_[pos_++];
    if (c != '0' && c != '1') ThrowDamaged(kFormat, "bad pixel value");
    return c - '0';
  }

  // The single white-space byte that ends the header of the binary forms.
  void EndOfHeader() {
    // This directly follows the last header number, so a comment or any other non-space byte right
    // after maxval is refused here.
    if (pos_ >= d_.size() || !IsSpace(d_[pos_])) ThrowDamaged(kFormat, "bad header");
    ++pos_;
  }

  size_t Pos() const { return pos_; }

 private:
  Bytes d_;
  std::vector<std::string>& comments_;
  size_t pos_ = 2;
};

}  // namespace

bool SniffPnm(Bytes head) {
  // "P6\n" passes, while "P6#" and "P7 " fail. Only the first three bytes are examined.
  return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && IsSpace(head[2]);
}

void ReadPnm(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffPnm(data)) ThrowDamaged(kFormat, "wrong signature");
  // Kinds 1 and 4 are PBM, 2 and 5 are PGM, 3 and 6 are PPM; 4 to 6 are the binary forms.
  const int kind = data[1] - '0';
  const bool bilevel = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;
  const bool binary = kind >= 4;
  std::vector<std::string> comments;
  PnmScanner s(data, comments);
  const uint32_t width = s.Number("width");
  const uint32_t height = s.Number("height");
  // PBM has no maxval token. The value 1 keeps `wide` false and makes the depth reported later
  // equal to 1.
  uint32_t maxval = 1;
  if (!bilevel) {
    maxval = s.Number("maximum value");
    // Above 255, a binary sample takes two bytes (high byte first), and `wide` becomes true.
    if (maxval == 0 || maxval > 65535) ThrowDamaged(kFormat, "bad maximum value");
  }
  // The size is checked before the casts to int below.
  CheckImageSize(kFormat, width, height);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const int channels = colour ? 3 : 1;
  const bool wide = maxval > 255;

  // A short file claiming a huge image is refused before the pixels are allocated: binary rows
  // have a fixed size, and a plain sample takes at least one digit (plain PBM digits need no
  // separator; the other plain forms need one between samples).
  const size_t samples = static_cast<size_t>(w) * static_cast<size_t>(h) * channels;
  // For example, binary PBM at w=10 gives 2 bytes per row, and PPM at w=10 with maxval 1000 gives
  // 10*3*2 = 60.
  const size_t rowBytes = bilevel ? (static_cast<size_t>(w) + 7) / 8
                                  : static_cast<size_t>(w) * channels * (wide ? 2 : 1);
  // The +1 is the single byte that ends a binary header. For plain PGM at 3x2, the 6 samples need
  // at least 6 digits and 5 separators, so Pos()+11.
  const size_t needed = binary ? s.Pos() + 1 + rowBytes * static_cast<size_t>(h)
                               : s.Pos() + (bilevel ? samples : 2 * samples - 1);
  if (data.size() < needed) ThrowDamaged(kFormat, "it ends early");

  TIEBitmap out(w, h, bilevel ? PixelFormat::BW1 : colour ? PixelFormat::BGR24 : PixelFormat::Gray8);
  // Scales a sample to 0..255, rounding halves up (maxval 255 passes through).
  auto scale = [maxval](uint32_t v) -> uint8_t {
    // Samples above maxval are clamped rather than refused.
    if (v > maxval) v = maxval;
    // With maxval 15, v=7 gives (1785+7)/15 = 119 and v=15 gives 255. v*255 stays below 2^32,
    // because v is at most 65535.
    return maxval == 255 ? static_cast<uint8_t>(v) : static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  };

  if (binary) {
    s.EndOfHeader();
    size_t pos = s.Pos();
    WillReadBytes(data.subspan(pos, rowBytes * static_cast<size_t>(h)));
    for (int y = 0; y < h; ++y, pos += rowBytes) {
      const uint8_t* src = data.data() + pos;
      uint8_t* dst = out.ScanLine(y);
      if (bilevel) {
        // PBM has 1 = black; the bitmap has 1 = white. Padding bits past the width are cleared.
        for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
        // With w=10, w%8 is 2 and 0xFF00>>2 truncates to 0xC0, so only the two real pixels of the
        // last byte are kept.
        if (w % 8) dst[rowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w % 8));
        continue;
      }
      if (maxval == 255) {
        // The common case goes from the file's row to the bitmap's row in one pass.
        if (colour) SwapRedBlueRow(src, dst, static_cast<size_t>(w));
        else std::copy(src, src + w, dst);
        continue;
      }
      for (int x = 0; x < w; ++x) {
        uint8_t v[3];
        for (int c = 0; c < channels; ++c) {
          const size_t i = static_cast<size_t>(x) * channels + c;
          // A wide sample is big-endian: for example, the bytes 0x01 0x2C give 300.
          const uint32_t raw = wide ? (uint32_t{src[2 * i]} << 8 | src[2 * i + 1]) : src[i];
          v[c] = scale(raw);
        }
        if (colour) {
          // The file stores R, G, B, while BGR24 stores blue first.
          dst[3 * x] = v[2];
          dst[3 * x + 1] = v[1];
          dst[3 * x + 2] = v[0];
        } else {
          dst[x] = v[0];
        }
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      uint8_t* dst = out.ScanLine(y);
      // The row is cleared first, because the loop below only ORs in bits for white pixels.
      if (bilevel) std::fill(dst, dst + (w + 7) / 8, uint8_t{0});
      for (int x = 0; x < w; ++x) {
        if (bilevel) {
          // A digit 0 means white in PBM, so it sets the bitmap bit, most significant bit first.
          if (s.Bit() == 0) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          continue;
        }
        uint8_t v[3];
        // Plain samples are read one token at a time, so separators and comments may appear
        // anywhere between them.
        for (int c = 0; c < channels; ++c) v[c] = scale(s.Number("pixel value"));
        if (colour) {
          dst[3 * x] = v[2];
          dst[3 * x + 1] = v[1];
          dst[3 * x + 2] = v[0];
        } else {
          dst[x] = v[0];
        }
      }
    }
  }
  bitmap = std::move(out);
  // The reported depth is 1 for PBM, 16 when maxval exceeds 255, and 8 otherwise.
  SetLoadedImageInfo(params, ioft::kPNM, w, h, bilevel ? 1 : wide ? 16 : 8, channels);
  params.PXM_Comments = std::move(comments);
  params.ImageCount = 1;
}

namespace {
// The bitmap is converted to BGR24 or Gray8; `storage` holds the converted copy when one is
// needed. The header (magic, comments, size, maxval) is written in one piece, then the rows are
// streamed after it.
void WriteNetpbm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink, bool colour) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& src = colour ? AsBGR24(bitmap, storage) : AsGray8(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  ByteBuffer out;
  PutText(out, colour ? "P6\n" : "P5\n");
  for (const auto& comment : params.PXM_Comments) {
    std::string line = comment;
    // Line breaks inside a comment become spaces, so each comment stays on one '#' line and cannot
    // end the header early.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    PutText(out, "# " + line + "\n");
  }
  // Maxval is always 255, because the source has been made 8-bit.
  PutText(out, std::to_string(w) + " " + std::to_string(h) + "\n255\n");
  sink.Write(out);
  // The rows go out band by band: no second whole-image buffer to fill and fault in.
  WriteRowsInBands(sink, h, static_cast<size_t>(w) * (colour ? 3 : 1), [&](int y, uint8_t* row) {
    const uint8_t* s = src.ScanLine(y);
    if (colour) SwapRedBlueRow(s, row, static_cast<size_t>(w));
    else std::copy(s, s + w, row);
  });
}
}  // namespace

void WritePnm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  // Only Gray8, BW1 and Gray16 bitmaps go out as grey P5; BW1 is therefore written as PGM, not
  // PBM. Every other format is written as P6 colour.
  WriteNetpbm(bitmap, params, sink, bitmap.Format() != PixelFormat::Gray8 && bitmap.Format() != PixelFormat::BW1 &&
                                        bitmap.Format() != PixelFormat::Gray16);
}
void WritePpm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  WriteNetpbm(bitmap, params, sink, true);
}
void WritePgm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  WriteNetpbm(bitmap, params, sink, false);
}

const ImageCodec& PpmCodec() {
  // Only this PPM entry has a sniffer. All three codecs share ReadPnm and the PNM file type, so
  // any of them reads all six kinds.
  static const ImageCodec codec{.name = "PPM",
                                .description = "Portable PixelMap",
                                .fileType = ioft::kPNM,
                                .extensions = {".ppm", ".pnm"},
                                .sniff = SniffPnm,
                                .read = ReadPnm,
                                .write = WritePpm,
                                .exportEntry = "PPM - Portable PixelMap (*.ppm)",
                                .exportRank = 13};
  return codec;
}

const ImageCodec& PgmCodec() {
  static const ImageCodec codec{.name = "PGM",
                                .description = "Portable Graymap",
                                .fileType = ioft::kPNM,
                                .extensions = {".pgm"},
                                .sniff = nullptr,
                                .read = ReadPnm,
                                .write = WritePgm,
                                .exportEntry = "PGM - Portable Graymap (*.pgm)",
                                .exportRank = 14};
  return codec;
}

const ImageCodec& PbmCodec() {
  // PBM can be read but not written, and it has no export entry.
  static const ImageCodec codec{.name = "PBM",
                                .description = "Portable Bitmap",
                                .fileType = ioft::kPNM,
                                .extensions = {".pbm"},
                                .sniff = nullptr,
                                .read = ReadPnm,
                                .write = nullptr};
  return codec;
}

}  // namespace vantrel::codecs
