// ZSoft PCX: 1-bit (one or four planes), 2-bit CGA, 8-bit with the 256-colour palette at the end
// and 24-bit (three planes), RLE or raw. Written as 1-bit, 4-bit (four planes), 8-bit palette or
// 24-bit, with or without RLE, with the set's version byte.
#include <algorithm>
#include <cstring>

#include "core/image/pixel_memory.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/quantize.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {
constexpr const char* kPcx = "PCX";
}

// A 128-byte header is required: byte 0 must be 10, the encoding byte at 2 may be 0 or 1, and bits
// per plane (byte 3) and plane count (byte 65) must form one of the pairs the reader decodes.
// ReadPcx calls this first, so its later header reads all lie inside the data.
bool SniffPcx(Bytes h) {
  if (h.size() < 128 || h[0] != 10 || h[2] > 1) return false;
  const uint8_t v = h[1], bits = h[3], planes = h[65];
  if (v != 0 && v != 2 && v != 3 && v != 4 && v != 5) return false;
  return (bits == 1 && (planes == 1 || planes == 3 || planes == 4)) || (bits == 2 && planes == 1) ||
         (bits == 4 && planes == 1) || (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
}

void ReadPcx(Bytes d, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffPcx(d)) ThrowDamaged(kPcx, "bad header");
  const bool rle = d[2] == 1;
  const int bits = d[3], planes = d[65];
  // The bounds are inclusive, so xmin 0 and xmax 639 give a width of 640.
  const int xmin = static_cast<int>(GetU16LE(d, 4, kPcx)), ymin = static_cast<int>(GetU16LE(d, 6, kPcx));
  const int xmax = static_cast<int>(GetU16LE(d, 8, kPcx)), ymax = static_cast<int>(GetU16LE(d, 10, kPcx));
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  CheckImageSize(kPcx, w, h);
  const size_t bytesPerLine = GetU16LE(d, 66, kPcx);
  // Each plane's line must hold w samples of the given bit depth. A 100-pixel 1-bit line needs 13
  // bytes, so a stored length of 12 (96 bits) is refused.
  if (bytesPerLine * 8 < static_cast<size_t>(w) * bits) ThrowDamaged(kPcx, "bad line length");
  // One scan line holds all its planes, stored one plane after the other, and allLines is the
  // whole image in that layout.
  const size_t lineBytes = bytesPerLine * planes;
  const size_t allLines = lineBytes * static_cast<size_t>(h);
  // Raw lines are read where they lie; run-length ones are expanded once (every byte is
  // written, so the buffer needs no clearing).
  PixelMemory expanded;
  const uint8_t* lines = nullptr;
  size_t pos = 128;
  if (rle) {
    // A run gives at most 63 bytes for two: a header that claims more lines than the data can
    // hold ends early, before memory is set aside for them (a few hundred bytes could ask for
    // gigabytes).
    if (allLines / 63 > d.size() - pos) ThrowDamaged(kPcx, "it ends early");
    expanded.Allocate(allLines);
    uint8_t* const into = expanded.Data();
    size_t filled = 0;
    while (filled < allLines) {
      if (pos >= d.size()) ThrowDamaged(kPcx, "it ends early");
      uint8_t b = d[pos++];
      size_t n = 1;
      // A byte with both top bits set is a count: its low six bits repeat the byte that follows,
      // so 0xC3 0x7F gives three 0x7F. A count of 0xC0 is zero, which uses two bytes and writes
      // nothing.
      if ((b & 0xC0) == 0xC0) {
        n = b & 0x3F;
        if (pos >= d.size()) ThrowDamaged(kPcx, "it ends early");
        b = d[pos++];
      }
      // The output is one continuous block, so a run may cross the end of a line or plane. Only a
      // run that passes the end of the last line is cut short.
      n = std::min(n, allLines - filled);
      std::memset(into + filled, b, n);
      filled += n;
    }
    lines = into;
  } else {
    // Uncompressed data must hold every line. The lines then point straight into the file bytes,
    // so d must stay alive through the pixel loop.
    if (d.size() - pos < allLines) ThrowDamaged(kPcx, "it ends early");
    lines = d.data() + pos;
    WillReadBytes(d.subspan(pos, allLines));
    pos += allLines;
  }
  std::vector<TRGB> palette;
  if (bits == 8 && planes == 1) {
    // The 256-colour palette: 0x0C and 768 bytes at the end of the file.
    if (d.size() >= 769 + 128 && d[d.size() - 769] == 0x0C) {
      const uint8_t* p = d.data() + d.size() - 768;
      for (int i = 0; i < 256; ++i) palette.push_back(TRGB{p[3 * i + 2], p[3 * i + 1], p[3 * i]});
    } else {
      // Without the marker, index i becomes grey level i.
      for (int i = 0; i < 256; ++i) palette.push_back(TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
    }
  } else if (bits * planes <= 4) {
    for (int i = 0; i < 16; ++i) palette.push_back(TRGB{d[16 + 3 * i + 2], d[16 + 3 * i + 1], d[16 + 3 * i]});
    if (bits == 1 && planes == 1) palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  }
  TIEBitmap out(w, h, PixelFormat::BGR24);
  // Four 8-bit planes are read as red, green, blue and alpha.
  if (planes == 4 && bits == 8) out.AddAlpha();
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = lines + lineBytes * static_cast<size_t>(y);
    uint8_t* dst = out.ScanLine(y);
    if (bits == 8 && planes >= 3) {
      // Three or four planes of one line into interleaved pixels, in one pass.
      const uint8_t *r = line, *g = line + bytesPerLine, *b = line + 2 * bytesPerLine;
      // The planes come red, green, blue, while the bitmap stores each pixel blue first.
      for (int x = 0; x < w; ++x) {
        dst[3 * x] = b[x];
        dst[3 * x + 1] = g[x];
        dst[3 * x + 2] = r[x];
      }
      // The fourth plane is copied unchanged into the alpha line.
      if (planes == 4) std::memcpy(out.AlphaLine(y), line + 3 * bytesPerLine, static_cast<size_t>(w));
      continue;
    }
    for (int x = 0; x < w; ++x) {
      TRGB c;
      if (bits == 8 && planes >= 3) {
        c = TRGB{line[2 * bytesPerLine + x], line[bytesPerLine + x], line[x]};
        if (planes == 4) out.AlphaLine(y)[x] = line[3 * bytesPerLine + x];
      } else if (bits == 8) {
        c = palette[line[x]];
      } else if (bits == 1 && planes == 3) {
        // Eight colours: one bit each of red, green and blue.
        auto bit = [&](int p) { return (line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1; };
        // Plane 0 gives red, plane 1 green and plane 2 blue, and a set bit means full intensity,
        // so bits 1, 0, 1 give magenta.
        c = TRGB{uint8_t(bit(2) * 255), uint8_t(bit(1) * 255), uint8_t(bit(0) * 255)};
      } else {
        unsigned index = 0;
        if (bits == 1) {
          // Plane p gives bit p of the index, with the first pixel in the top bit of each byte.
          // For x = 10 this is bit 5 of byte 1 in each plane.
          for (int p = 0; p < planes; ++p) index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
        } else if (bits == 2) {
          // Four pixels are packed per byte, the leftmost in the top two bits, so x = 5 reads bits
          // 5 and 4 of byte 1.
          index = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
        } else {
          // Two pixels are packed per byte, the even one in the high nibble.
          index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        }
        // An index past the palette gives the all-zero colour rather than reading beyond the
        // palette.
        c = index < palette.size() ? palette[index] : TRGB{};
      }
      dst[3 * x] = c.b;
      dst[3 * x + 1] = c.g;
      dst[3 * x + 2] = c.r;
    }
  }
  bitmap = std::move(out);
  const bool trueColour = bits == 8 && planes >= 3;
  // The reported depth is 8 bits with three or four samples for true colour. For 1-bit images it
  // is the plane count (four planes give 4); otherwise it is the stored bits with one sample.
  SetLoadedImageInfo(params, ioft::kPCX, w, h, trueColour ? 8 : bits * (bits == 1 ? planes : 1), trueColour ? planes : 1);
  // True-colour files keep no colour map; the others keep the palette used for decoding, including
  // the grey ramp.
  params.ColorMap = trueColour ? std::vector<TRGB>{} : palette;
  params.SetImageCount(1);
  params.PCX_Version = d[1];
  params.PCX_Compression = rle ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
  // Header offsets 12 and 14 hold the resolution. It is applied only when both values are
  // positive; otherwise the set's values are left as they were.
  const int dpiX = static_cast<int>(GetU16LE(d, 12, kPcx)), dpiY = static_cast<int>(GetU16LE(d, 14, kPcx));
  if (dpiX > 0 && dpiY > 0) {
    params.SetDpiX(dpiX);
    params.SetDpiY(dpiY);
  }
}

void WritePcx(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& src = AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  // The header stores width and height minus one in 16 bits each, which caps both at 65535.
  if (w > 65535 || h > 65535) throw Error("The image is too large for a PCX file.");
  // Without a matching Colors setting the file is 24-bit, as three 8-bit planes. BitsPerSample 4
  // with one sample means 16 colours, written as four 1-bit planes.
  int bits = 8, planes = 3;
  if (params.SamplesPerPixel == 1 && params.BitsPerSample == 1) bits = 1, planes = 1;
  else if (params.SamplesPerPixel == 1 && params.BitsPerSample == 4) bits = 1, planes = 4;
  else if (params.SamplesPerPixel == 1 && params.BitsPerSample == 8) bits = 8, planes = 1;
  PalettedImage q;
  if (bits == 1 && planes == 1) {
    // BW1 rows pack eight pixels per byte, first pixel in the top bit. That bit becomes the index,
    // 0 for black and 1 for white.
    const TIEBitmap bw = src.ConvertedTo(PixelFormat::BW1);
    q.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    q.indices.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) q.indices[static_cast<size_t>(y) * w + x] = (bw.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
  } else if (planes == 4 || planes == 1) {
    // Four planes take a 16-colour palette and one 8-bit plane a 256-colour one; 24-bit output
    // leaves q empty.
    q = QuantizeImage(src, planes == 4 ? 16 : 256);
  }
  // This gives bytes per plane line, rounded up and then made even. At one bit, w = 17 needs 3
  // bytes and is stored as 4.
  size_t bytesPerLine = (static_cast<size_t>(w) * bits + 7) / 8;
  bytesPerLine += bytesPerLine % 2;  // even, as the format asks
  const bool rle = params.PCX_Compression == ioPCX_RLE;
  ByteBuffer f(128, 0);
  f[0] = 10;
  // The version byte comes from the set, held to 0..5.
  f[1] = static_cast<uint8_t>(std::clamp(params.PCX_Version, 0, 5));
  f[2] = rle ? 1 : 0;
  f[3] = static_cast<uint8_t>(bits);
  auto put16 = [&](size_t at, unsigned v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // xmin and ymin stay zero from the zero-filled header, so the maxima are w - 1 and h - 1.
  put16(8, static_cast<unsigned>(w - 1));
  put16(10, static_cast<unsigned>(h - 1));
  put16(12, static_cast<unsigned>(std::clamp(params.DpiX, 0, 65535)));
  put16(14, static_cast<unsigned>(std::clamp(params.DpiY, 0, 65535)));
  // Bilevel and 16-colour files carry their palette in the header, red, green, blue per entry. The
  // 24-bit and 256-colour cases skip this.
  if (planes == 4 || (bits == 1 && planes == 1))
    for (size_t i = 0; i < q.palette.size() && i < 16; ++i) {
      f[16 + 3 * i] = q.palette[i].r;
      f[17 + 3 * i] = q.palette[i].g;
      f[18 + 3 * i] = q.palette[i].b;
    }
  f[65] = static_cast<uint8_t>(planes);
  put16(66, static_cast<unsigned>(bytesPerLine));
  put16(68, 1);
  std::vector<uint8_t> line(bytesPerLine * planes);
  for (int y = 0; y < h; ++y) {
    // The line is cleared for each row because plane bits are only OR-ed in, and the padding bytes
    // must read as zero.
    std::fill(line.begin(), line.end(), uint8_t{0});
    const uint8_t* s = src.ScanLine(y);
    // This is null for 24-bit output, which reads the pixels directly instead.
    const uint8_t* idx = q.indices.empty() ? nullptr : q.indices.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      if (bits == 8 && planes == 3) {
        // Planes are written red, green, blue from the bitmap's blue-first pixels.
        line[x] = s[3 * x + 2];
        line[bytesPerLine + x] = s[3 * x + 1];
        line[2 * bytesPerLine + x] = s[3 * x];
      } else if (bits == 8) {
        line[x] = idx[x];
      } else {
        // Bit p of the index sets the pixel's bit in plane p, with the first pixel in the top bit.
        for (int p = 0; p < planes; ++p)
          if ((idx[x] >> p) & 1) line[p * bytesPerLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    if (!rle) {
      f.insert(f.end(), line.begin(), line.end());
    } else {
      // Runs do not cross planes; values with the two top bits set always go as a run.
      for (int p = 0; p < planes; ++p) {
        const uint8_t* l = line.data() + p * bytesPerLine;
        size_t x = 0;
        // Runs are cut at 63 bytes, the most a six-bit count can hold.
        while (x < bytesPerLine) {
          size_t n = 1;
          while (x + n < bytesPerLine && n < 63 && l[x + n] == l[x]) ++n;
          // A lone byte is written bare unless it would be read as a count, so 0xC5 on its own
          // goes out as 0xC1 0xC5.
          if (n > 1 || (l[x] & 0xC0) == 0xC0) PutU8(f, 0xC0 | static_cast<unsigned>(n));
          PutU8(f, l[x]);
          x += n;
        }
      }
    }
    // Out about every megabyte, so that a large image never needs a whole-file buffer.
    if (f.size() >= (size_t{1} << 20)) {
      sink.Write(f);
      f.clear();
    }
  }
  // The 256-colour palette follows the image after 0x0C, red, green, blue per entry, in the form
  // the reader looks for. Entries past the palette's size are written as zero.
  if (bits == 8 && planes == 1) {
    PutU8(f, 0x0C);
    for (int i = 0; i < 256; ++i) {
      const TRGB c = static_cast<size_t>(i) < q.palette.size() ? q.palette[static_cast<size_t>(i)] : TRGB{};
      PutU8(f, c.r);
      PutU8(f, c.g);
      PutU8(f, c.b);
    }
  }
  // Whatever remains after the last megabyte flush, including the trailing palette, is written
  // here.
  sink.Write(f);
}

const ImageCodec& PcxCodec() {
  using namespace format_option;
  // The codec is built once, on the first call, and the same object is returned by reference
  // afterwards.
  static const ImageCodec codec{
      .name = "PCX",
      .description = "PaintBrush",
      .fileType = ioft::kPCX,
      .extensions = {".pcx"},
      .sniff = SniffPcx,
      .read = ReadPcx,
      .write = WritePcx,
      .exportEntry = "PCX - PaintBrush (*.pcx)",
      .exportRank = 12,
      .optionsTitle = "PCX",
      .options = {Enum("PCX_Compression", "Compression:",
                       {{"Uncompressed", "ioPCX_UNCOMPRESSED"}, {"RLE", "ioPCX_RLE"}}),
                  Choice("Colors", "Colors:",
                         {Depth("2", 1, 1), Depth("16", 4, 1), Depth("256", 8, 1), Depth("16M", 8, 3)})}};
  return codec;
}

}  // namespace vantrel::codecs
