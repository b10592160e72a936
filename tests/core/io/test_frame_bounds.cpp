// A frame size the file's bytes cannot hold is refused as damaged before any pixel memory is set
// aside; the bound is each format's smallest possible encoding of that many pixels, so the most
// compressible pictures the formats allow (one flat colour, written by our own writers, and an
// arithmetic-coded JPEG) still load.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "core/image/bitmap.h"
#include "core/image/pixel_memory.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

using Bytes = std::vector<uint8_t>;

// The file our writer makes of `bitmap` with `params`, as bytes.
Bytes Written(const std::string& ext, const TIEBitmap& bitmap,
              const TIOParams& params = TIOParams()) {
  test::TempDir dir;
  const std::string path = dir / ("x" + ext);
  WriteImageFile(path, bitmap, params);
  return test::ReadBytes(path);
}

TIEBitmap Flat(int w, int h, PixelFormat format = PixelFormat::BGR24) {
  TIEBitmap b(w, h, format);
  std::memset(b.Bits(), format == PixelFormat::BW1 ? 0xFF : 0x80, b.ByteSize());
  return b;
}

// A picture with some detail, so that its coded data is not trivially small.
TIEBitmap Detailed(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, TRGB{uint8_t(x * 7 + y), uint8_t(x * y), uint8_t(255 - x * 3)});
  return b;
}

void PutBE16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void PutBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLE16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

size_t Find(const Bytes& b, const Bytes& what, size_t from = 0) {
  const auto it =
      std::search(b.begin() + static_cast<long>(from), b.end(), what.begin(), what.end());
  EXPECT_NE(it, b.end()) << "marker not found";
  return static_cast<size_t>(it - b.begin());
}

// A JPEG whose frame header (SOF0 or SOF2) now claims w x h.
Bytes JpegClaiming(bool progressive, int w, int h) {
  TIOParams p;
  p.JPEG_Progressive = progressive;
  Bytes b = Written(".jpg", Detailed(64, 64), p);
  const size_t sof = Find(b, {0xFF, static_cast<uint8_t>(progressive ? 0xC2 : 0xC0)});
  PutBE16(b, sof + 5, static_cast<unsigned>(h));
  PutBE16(b, sof + 7, static_cast<unsigned>(w));
  return b;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG whose header chunk now claims w x h (its CRC made right again).
Bytes PngClaiming(int w, int h) {
  Bytes b = Written(".png", Detailed(32, 32));
  PutBE32(b, 16, static_cast<uint32_t>(w));
  PutBE32(b, 20, static_cast<uint32_t>(h));
  PutBE32(b, 29, Crc32(b.data() + 12, 17));
  return b;
}

// A little-endian TIFF of w x h grey (or 1-bit) pixels whose strips, or tiles of `tile` pixels a
// side, each hold `perStrile` bytes of their own.
Bytes Tiff(uint32_t w, uint32_t h, uint16_t compression, uint16_t bits, size_t perStrile,
           uint32_t tile = 0) {
  const uint32_t striles = tile ? ((w + tile - 1) / tile) * ((h + tile - 1) / tile) : 1;
  struct Entry {
    uint16_t tag, type;
    std::vector<uint32_t> values;
  };
  std::vector<Entry> entries = {{256, 4, {w}},
                                {257, 4, {h}},
                                {258, 3, {bits}},
                                {259, 3, {compression}},
                                {262, 3, {bits == 1 ? 0u : 1u}},
                                {277, 3, {1}}};
  const size_t ifdSize = 2 + 12 * (entries.size() + 4) + 4;
  const size_t arrays = 8 + ifdSize;  // two arrays of offsets and counts, then the data
  const size_t dataAt = arrays + 8 * striles;
  std::vector<uint32_t> offsets, counts(striles, static_cast<uint32_t>(perStrile));
  for (uint32_t i = 0; i < striles; ++i)
    offsets.push_back(static_cast<uint32_t>(dataAt + i * perStrile));
  if (tile) {
    entries.push_back({322, 4, {tile}});
    entries.push_back({323, 4, {tile}});
    entries.push_back({324, 4, offsets});
    entries.push_back({325, 4, counts});
  } else {
    entries.insert(entries.begin() + 5, {273, 4, offsets});
    entries.push_back({278, 4, {h}});
    entries.push_back({279, 4, counts});
  }
  Bytes b(dataAt + striles * perStrile, 0x5A);
  b[0] = b[1] = 'I';
  PutLE16(b, 2, 42);
  PutLE32(b, 4, 8);
  PutLE16(b, 8, static_cast<unsigned>(entries.size()));
  size_t at = 10, array = arrays;
  for (const Entry& e : entries) {
    PutLE16(b, at, e.tag);
    PutLE16(b, at + 2, e.type);
    PutLE32(b, at + 4, static_cast<uint32_t>(e.values.size()));
    if (e.values.size() == 1) {
      if (e.type == 3)
        PutLE16(b, at + 8, e.values[0]);
      else
        PutLE32(b, at + 8, e.values[0]);
    } else {
      PutLE32(b, at + 8, static_cast<uint32_t>(array));
      for (const uint32_t v : e.values) PutLE32(b, (array += 4) - 4, v);
    }
    at += 12;
  }
  PutLE32(b, at, 0);
  return b;
}

// A GIF whose logical screen and first frame now claim w x h.
Bytes GifClaiming(int w, int h) {
  TIOParams p;
  p.BitsPerSample = 8;
  Bytes b = Written(".gif", Detailed(32, 32), p);
  PutLE16(b, 6, static_cast<unsigned>(w));
  PutLE16(b, 8, static_cast<unsigned>(h));
  size_t pos = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u);
  while (b[pos] == 0x21) {  // extensions: label, then sub-blocks up to an empty one
    pos += 2;
    while (b[pos]) pos += 1 + b[pos];
    ++pos;
  }
  EXPECT_EQ(b[pos], 0x2C);
  PutLE16(b, pos + 5, static_cast<unsigned>(w));
  PutLE16(b, pos + 7, static_cast<unsigned>(h));
  return b;
}

// A PackBits PSD of w x h RGB whose every row is one run of 128 bytes (two bytes each).
Bytes PsdOfShortRows(uint32_t w, uint32_t h) {
  Bytes b(26 + 4 + 4 + 4 + 2, 0);
  std::memcpy(b.data(), "8BPS", 4);
  PutBE16(b, 4, 1);
  PutBE16(b, 12, 3);
  PutBE32(b, 14, h);
  PutBE32(b, 18, w);
  PutBE16(b, 22, 8);
  PutBE16(b, 24, 3);
  PutBE16(b, 38, 1);
  for (uint32_t i = 0; i < 3 * h; ++i) b.insert(b.end(), {0, 2});
  for (uint32_t i = 0; i < 3 * h; ++i) b.insert(b.end(), {0x81, 0x00});
  return b;
}

// A DICOM file (ours, explicit little endian) whose rows and columns now claim w x h.
Bytes DicomClaiming(int w, int h) {
  Bytes b = Written(".dcm", Detailed(16, 16));
  const size_t rows = Find(b, {0x28, 0x00, 0x10, 0x00, 'U', 'S', 2, 0});
  const size_t columns = Find(b, {0x28, 0x00, 0x11, 0x00, 'U', 'S', 2, 0});
  PutLE16(b, rows + 8, static_cast<unsigned>(h));
  PutLE16(b, columns + 8, static_cast<unsigned>(w));
  return b;
}

// A JPEG 2000 code stream whose image size is now w x h in tiles of `tile` pixels a side.
Bytes J2kClaiming(uint32_t w, uint32_t h, uint32_t tile) {
  Bytes b = Written(".j2k", Detailed(16, 16));
  const size_t siz = Find(b, {0xFF, 0x51});
  PutBE32(b, siz + 6, w);
  PutBE32(b, siz + 10, h);
  PutBE32(b, siz + 22, tile);
  PutBE32(b, siz + 26, tile);
  return b;
}

// A WebP whose frame now claims w x h and whose last bytes are missing (its RIFF size kept).
Bytes WebpCutShortClaiming(int w, int h) {
  Bytes b = Written(".webp", Detailed(64, 64));
  const size_t frame = Find(b, {0x9D, 0x01, 0x2A}) + 3;
  PutLE16(b, frame, static_cast<unsigned>(w));
  PutLE16(b, frame + 2, static_cast<unsigned>(h));
  b.resize(b.size() - 40);
  return b;
}

TEST(FrameBounds, FramesTheBytesCannotHoldAreRefusedBeforeTheirMemory) {
  struct Case {
    const char* name;
    Bytes file;
    const char* hint;
  };
  const Case cases[] = {
      {"baseline JPEG claiming 8000 x 8000", JpegClaiming(false, 8000, 8000), ".jpg"},
      {"progressive JPEG claiming 8000 x 8000", JpegClaiming(true, 8000, 8000), ".jpg"},
      {"PNG claiming 8000 x 8000", PngClaiming(8000, 8000), ".png"},
      {"TIFF, one uncompressed strip of 100 bytes", Tiff(8000, 8000, 1, 8, 100), ".tif"},
      {"TIFF, one LZW strip of 100 bytes", Tiff(8000, 8000, 5, 8, 100), ".tif"},
      {"TIFF, one PackBits strip of 100 bytes", Tiff(8000, 8000, 32773, 8, 100), ".tif"},
      {"TIFF, four deflated tiles of 100 bytes", Tiff(8000, 8000, 8, 8, 100, 4096), ".tif"},
      {"TIFF, a G4 fax strip of 100 bytes for 8000 rows", Tiff(8000, 8000, 4, 1, 100), ".tif"},
      {"GIF claiming 8000 x 8000", GifClaiming(8000, 8000), ".gif"},
      {"PSD with rows of 128 bytes for 60000", PsdOfShortRows(60000, 100), ".psd"},
      {"DICOM claiming 8000 x 8000", DicomClaiming(8000, 8000), ".dcm"},
      {"JPEG 2000 claiming 8000 x 8000 in tiles of 64", J2kClaiming(8000, 8000, 64), ".j2k"},
      {"WebP cut short claiming 16000 x 16000", WebpCutShortClaiming(16000, 16000), ".webp"},
  };
  for (const Case& c : cases) {
    ResetPixelMemoryLargestRequest();
    TIEBitmap bitmap;
    TIOParams params;
    try {
      ReadImageMemory(c.file, c.hint, bitmap, params);
      ADD_FAILURE() << c.name << ": read as " << bitmap.Width() << " x " << bitmap.Height();
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos)
          << c.name << ": " << e.what();
    }
    EXPECT_LT(PixelMemoryLargestRequest(), size_t{1} << 20) << c.name;
  }
}

// DCMTK sets aside what an element claims before it reads it: an element claiming more than
// the file holds, at the top or inside a sequence's item, makes the file damaged before DCMTK
// parses it (the fuzzer found a few hundred bytes asking for 4 GB).
TEST(FrameBounds, DicomElementsClaimingMoreThanTheFileHoldsAreRefused) {
  const Bytes ours = Written(".dcm", Detailed(16, 16));
  const size_t pixels = Find(ours, {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0});
  auto inserted = [&](const Bytes& element) {
    Bytes b = ours;
    b.insert(b.begin() + static_cast<long>(pixels), element.begin(), element.end());
    return b;
  };
  Bytes pixelClaim = ours;
  PutLE32(pixelClaim, pixels + 8, 0xF0000000u);
  const Bytes privateClaim =
      inserted({0x09, 0x00, 0x10, 0x10, 'U', 'T', 0, 0, 0x00, 0x00, 0x00, 0xF0});
  const Bytes nestedClaim =
      inserted({0x08, 0x00, 0x40, 0x11, 'S',  'Q',  0,    0,    0xFF, 0xFF, 0xFF, 0xFF,  // sequence
                0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF,                          // item
                0x08, 0x00, 0x55, 0x11, 'U',  'T',  0,    0,    0x00, 0x00, 0x00, 0xF0});
  // After an element whose value representation is none DCMTK knows (read, as DCMTK does, with
  // a 16-bit length).
  Bytes unknownThenNested = nestedClaim;
  const Bytes unknown = {0x09, 0x00, 0x10, 0x10, 'Q', '?', 2, 0, 'h', 'i'};
  unknownThenNested.insert(unknownThenNested.begin() + static_cast<long>(pixels), unknown.begin(),
                           unknown.end());
  for (const Bytes& file : {pixelClaim, privateClaim, nestedClaim, unknownThenNested}) {
    TIEBitmap bitmap;
    TIOParams params;
    try {
      ReadImageMemory(file, ".dcm", bitmap, params);
      ADD_FAILURE() << "read as " << bitmap.Width() << " x " << bitmap.Height();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(),
                   "The DICOM file is damaged (an element claims more bytes than the file holds).");
    }
  }
  // The same elements with lengths the file holds are read past.
  for (const Bytes& fine :
       {inserted({0x09, 0x00, 0x10, 0x10, 'U', 'T', 0, 0, 2, 0, 0, 0, 'h', 'i'}),
        inserted(unknown)}) {
    TIEBitmap bitmap;
    TIOParams params;
    ReadImageMemory(fine, ".dcm", bitmap, params);
    EXPECT_EQ(bitmap.Width(), 16);
  }
}

// The issue's own case: 23170 x 23170 in a JPEG of a few kilobytes, and the message it gets.
TEST(FrameBounds, JpegMessageNamesTheClaimAndTheBytes) {
  const Bytes file = JpegClaiming(false, 23170, 23170);
  TIEBitmap bitmap;
  TIOParams params;
  try {
    ReadImageMemory(file, ".jpg", bitmap, params);
    FAIL();
  } catch (const Error& e) {
    // 23170 x 23170 at 2 x 2 luma sampling: 2897^2 luma and 2 x 1449^2 chroma blocks, a bit each.
    const uint64_t blocks = uint64_t{2897} * 2897 + 2 * uint64_t{1449} * 1449;
    EXPECT_EQ(std::string(e.what()),
              "The JPEG file is damaged (23170 x 23170 pixels need at least " +
                  std::to_string(blocks / 8) + " bytes; it has " + std::to_string(file.size()) +
                  ").");
  }
}

// Thumbnails read the same way: the strip never holds such a picture either.
TEST(FrameBounds, ThumbnailsRefuseTheClaimToo) {
  test::TempDir dir;
  test::WriteBytes(dir / "claims.jpg", JpegClaiming(true, 23170, 23170));
  ResetPixelMemoryLargestRequest();
  TIEBitmap bitmap;
  TIOParams params;
  EXPECT_THROW(ReadImageForThumbnail(dir / "claims.jpg", 256, bitmap, params), Error);
  EXPECT_LT(PixelMemoryLargestRequest(), size_t{1} << 20);
}

// An arithmetic-coded flat JPEG, made through libjpeg: a few hundred bytes for 2048 x 2048.
Bytes ArithmeticJpeg(int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.arith_code = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 0x80);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The bounds are floors no valid file goes below: the flattest pictures each format can hold,
// coded as tightly as our writers (and libjpeg's arithmetic coder) code them, all load.
TEST(FrameBounds, TheMostCompressiblePicturesStillLoad) {
  TIOParams progressive;
  progressive.JPEG_Progressive = true;
  TIOParams optimal;
  optimal.JPEG_OptimalHuffman = true;
  TIOParams png;
  png.PNG_Compression = 9;
  auto tiff = [](TIOTIFFCompression c, bool bilevel = false) {
    TIOParams p;
    p.TIFF_Compression = c;
    if (bilevel) p.BitsPerSample = 1, p.SamplesPerPixel = 1;
    return p;
  };
  TIOParams gif;
  gif.BitsPerSample = 8;
  struct Case {
    const char* name;
    Bytes file;
    const char* hint;
    int side;
  };
  const Case cases[] = {
      {"baseline JPEG, optimal Huffman tables", Written(".jpg", Flat(1024, 1024), optimal), ".jpg",
       1024},
      {"progressive JPEG", Written(".jpg", Flat(1024, 1024), progressive), ".jpg", 1024},
      {"arithmetic-coded JPEG", ArithmeticJpeg(2048, 2048), ".jpg", 2048},
      {"PNG at level 9", Written(".png", Flat(2048, 2048, PixelFormat::Gray8), png), ".png", 2048},
      {"TIFF, LZW", Written(".tif", Flat(1024, 1024), tiff(ioTIFF_LZW)), ".tif", 1024},
      {"TIFF, deflate", Written(".tif", Flat(1024, 1024), tiff(ioTIFF_ZIP)), ".tif", 1024},
      {"TIFF, PackBits", Written(".tif", Flat(1024, 1024), tiff(ioTIFF_PACKBITS)), ".tif", 1024},
      {"TIFF, G4 fax",
       Written(".tif", Flat(2048, 2048, PixelFormat::BW1), tiff(ioTIFF_G4FAX, true)), ".tif", 2048},
      {"GIF", Written(".gif", Flat(1024, 1024), gif), ".gif", 1024},
      {"PSD", Written(".psd", Flat(1024, 1024)), ".psd", 1024},
      {"JPEG 2000", Written(".j2k", Flat(512, 512)), ".j2k", 512},
      {"DICOM", Written(".dcm", Flat(512, 512)), ".dcm", 512},
      {"WebP", Written(".webp", Flat(1024, 1024)), ".webp", 1024},
  };
  for (const Case& c : cases) {
    TIEBitmap bitmap;
    TIOParams params;
    try {
      ReadImageMemory(c.file, c.hint, bitmap, params);
    } catch (const Error& e) {
      ADD_FAILURE() << c.name << " (" << c.file.size() << " bytes): " << e.what();
      continue;
    }
    EXPECT_EQ(bitmap.Width(), c.side) << c.name;
    EXPECT_EQ(bitmap.Height(), c.side) << c.name;
    EXPECT_TRUE(params.LoadWarning.empty()) << c.name << ": " << params.LoadWarning;
  }
}

// A genuine photo cut short is still read as far as it goes, with its notice: the floor is far
// below what a real picture spends on its blocks.
TEST(FrameBounds, AGenuinePhotoCutShortStillDecodesAsFarAsItGoes) {
  TIEBitmap photo(512, 512, PixelFormat::BGR24);
  uint32_t seed = 1;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      seed = seed * 1664525u + 1013904223u;
      photo.SetPixel(x, y, TRGB{uint8_t(seed >> 24), uint8_t(x / 2), uint8_t(y / 2)});
    }
  Bytes file = Written(".jpg", photo);
  file.resize(file.size() / 20);  // a twentieth of it
  TIEBitmap bitmap;
  TIOParams params;
  ReadImageMemory(file, ".jpg", bitmap, params);
  EXPECT_EQ(bitmap.Width(), 512);
  EXPECT_FALSE(params.LoadWarning.empty());
}

}  // namespace
}  // namespace vantrel
