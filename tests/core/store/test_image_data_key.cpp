// The image-data key: metadata rewrites leave it as it is, pixel changes do not, damaged
// structures have none, and the streamed digest does not depend on how the file is cut.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/image_data_key.h"
#include "core/store/md5.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

using Bytes = std::vector<uint8_t>;

TIEBitmap Noise(int width, int height, uint32_t seed) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                            static_cast<uint8_t>((x + y) & 255)};
    }
  return b;
}

Bytes Encode(const std::string& extension, const TIEBitmap& bitmap) {
  test::TempDir dir;
  const std::string path = dir / ("photo" + extension);
  TIOParams params;
  params.JPEG_Quality = 90;
  WriteImageFile(path, bitmap, params);
  return test::ReadBytes(path);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// A JPEG segment with a payload of `size` bytes of `fill`.
Bytes Segment(uint8_t marker, size_t size, uint8_t fill) {
  Bytes s = {0xFF, marker, static_cast<uint8_t>((size + 2) >> 8), static_cast<uint8_t>((size + 2) & 255)};
  s.insert(s.end(), size, fill);
  return s;
}

// Offset of the first segment with `marker` in a JPEG (walking the segments before the scan).
size_t FindSegment(const Bytes& jpeg, uint8_t marker) {
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    if (jpeg[i + 1] == marker) return i;
    i += 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  }
  ADD_FAILURE() << "no segment " << int(marker);
  return 0;
}

// A PNG chunk; the CRC is not checked by the key, so any four bytes do.
Bytes Chunk(const char* type, const std::string& data) {
  const uint32_t n = static_cast<uint32_t>(data.size());
  Bytes c = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
             static_cast<uint8_t>(n)};
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  c.insert(c.end(), {1, 2, 3, 4});
  return c;
}

size_t FindChunk(const Bytes& png, const char* type) {
  size_t i = 8;
  while (i + 8 <= png.size()) {
    if (std::memcmp(&png[i + 4], type, 4) == 0) return i;
    i += 12 + (size_t{png[i]} << 24 | size_t{png[i + 1]} << 16 | size_t{png[i + 2]} << 8 | png[i + 3]);
  }
  ADD_FAILURE() << "no chunk " << type;
  return 0;
}

// A little-endian grey TIFF of `w` x `h` 8-bit pixels in one strip, with an ImageDescription;
// `directoryFirst` puts the directory before the strip (and so moves the strip).
Bytes Tiff(int w, int h, const Bytes& pixels, const std::string& description, bool directoryFirst,
           uint32_t stripOffsetOverride = 0) {
  struct E {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint32_t entries = 9;
  const uint32_t ifdSize = 2 + entries * 12 + 4;
  const uint32_t descSize = static_cast<uint32_t>(description.size() + 1);
  uint32_t ifd, desc, strip;
  if (directoryFirst) {
    ifd = 8;
    desc = ifd + ifdSize;
    strip = desc + descSize;
  } else {
    strip = 8;
    desc = strip + static_cast<uint32_t>(pixels.size());
    ifd = desc + descSize;
  }
  const E list[entries] = {{256, 3, 1, uint32_t(w)}, {257, 3, 1, uint32_t(h)}, {258, 3, 1, 8},
                           {259, 3, 1, 1},           {262, 3, 1, 1},           {270, 2, descSize, desc},
                           {273, 4, 1, stripOffsetOverride ? stripOffsetOverride : strip},
                           {277, 3, 1, 1},           {279, 4, 1, uint32_t(pixels.size())}};
  Bytes out(std::max({ifd + ifdSize, desc + descSize, strip + uint32_t(pixels.size())}), 0);
  auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  out[0] = 'I'; out[1] = 'I'; put16(2, 42); put32(4, ifd);
  put16(ifd, entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + i * 12;
    put16(at, list[i].tag); put16(at + 2, list[i].type); put32(at + 4, list[i].count);
    if (list[i].type == 3) put16(at + 8, list[i].value); else put32(at + 8, list[i].value);
  }
  std::memcpy(&out[desc], description.c_str(), descSize);
  std::memcpy(&out[strip], pixels.data(), pixels.size());
  return out;
}

std::string KeyInBlocks(const Bytes& file, size_t block) {
  const ReadAtFunction readAt = [&](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    if (offset >= file.size()) return 0;
    const size_t n = std::min<size_t>(size, file.size() - offset);
    std::memcpy(out, file.data() + offset, n);
    return n;
  };
  ImageDataDigest digest(std::span<const uint8_t>(file.data(), std::min<size_t>(file.size(), 16)),
                         file.size(), readAt);
  for (size_t i = 0; i < file.size(); i += block)
    digest.Update(file.data() + i, std::min(block, file.size() - i));
  return digest.Finish();
}

std::string Key(const Bytes& b) { return ComputeImageDataKey(b); }

// Metadata added, changed or dropped by another program: the key stays, the MD5 does not.
TEST(ImageDataKey, JpegMetadataRewritesKeepTheKey) {
  const Bytes jpeg = Encode(".jpg", Noise(64, 48, 1));
  const std::string key = Key(jpeg);
  ASSERT_EQ(key.size(), 32u);
  const size_t sos = FindSegment(jpeg, 0xDA);
  const Bytes head = Slice(jpeg, 0, 2), rest = Slice(jpeg, 2, jpeg.size());
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"an Exif APP1 after SOI", Concat({head, Segment(0xE1, 300, 'x'), rest})},
      {"an XMP APP1 and an APP13", Concat({head, Segment(0xE1, 70, 'r'), Segment(0xED, 20, 'k'), rest})},
      {"a comment before the scan", Concat({Slice(jpeg, 0, sos), Segment(0xFE, 9, 'c'), Slice(jpeg, sos, jpeg.size())})},
      {"fill bytes before a marker", Concat({Slice(jpeg, 0, sos), Bytes{0xFF, 0xFF}, Slice(jpeg, sos, jpeg.size())})},
      {"bytes after EOI", Concat({jpeg, Bytes(1000, 0x5A)})},
      {"a second picture after EOI", Concat({jpeg, jpeg})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Key(c.file), key) << c.what;
    EXPECT_NE(ComputeMD5(c.file.data(), c.file.size()), ComputeMD5(jpeg.data(), jpeg.size())) << c.what;
  }
}

TEST(ImageDataKey, JpegPixelChangesChangeTheKey) {
  const Bytes jpeg = Encode(".jpg", Noise(64, 48, 1));
  const std::string key = Key(jpeg);
  Bytes scanByte = jpeg;
  scanByte[jpeg.size() - 40] ^= 0x01;  // inside the entropy-coded data
  if (scanByte[jpeg.size() - 40] == 0xFF || jpeg[jpeg.size() - 40] == 0xFF) scanByte[jpeg.size() - 40] ^= 0x03;
  Bytes table = jpeg;
  table[FindSegment(jpeg, 0xDB) + 10] ^= 0x01;  // a quantisation value
  Bytes size = jpeg;
  size[FindSegment(jpeg, 0xC0) + 8] ^= 0x01;  // the width
  EXPECT_NE(Key(scanByte), key);
  EXPECT_NE(Key(table), key);
  EXPECT_NE(Key(size), key);
  EXPECT_NE(Key(Encode(".jpg", Noise(64, 48, 2))), key);
}

TEST(ImageDataKey, PngTextChunksAreLeftOutButPixelChunksCount) {
  const Bytes png = Encode(".png", Noise(40, 30, 3));
  const std::string key = Key(png);
  ASSERT_EQ(key.size(), 32u);
  const size_t idat = FindChunk(png, "IDAT"), iend = FindChunk(png, "IEND");
  auto before = [&](size_t at, const Bytes& chunk) {
    return Concat({Slice(png, 0, at), chunk, Slice(png, at, png.size())});
  };
  EXPECT_EQ(Key(before(idat, Chunk("tEXt", std::string("Comment\0hello", 13)))), key);
  EXPECT_EQ(Key(before(iend, Chunk("iTXt", "XML:com.adobe.xmp....rating"))), key);
  EXPECT_EQ(Key(before(idat, Chunk("eXIf", "MM\0*"))), key);
  EXPECT_EQ(Key(before(idat, Chunk("tIME", "1234567"))), key);
  EXPECT_EQ(Key(Concat({png, Bytes(77, 1)})), key) << "bytes after IEND";
  EXPECT_NE(Key(before(idat, Chunk("gAMA", "\x00\x00\xB1\x8F"))), key);
  EXPECT_NE(Key(before(idat, Chunk("sRGB", "\x00"))), key);
  EXPECT_NE(Key(before(idat, Chunk("tRNS", "\x00\x01"))), key);
  Bytes pixel = png;
  pixel[idat + 12] ^= 0x10;
  EXPECT_NE(Key(pixel), key);
}

TEST(ImageDataKey, TiffStripsFollowTheirDirectoryWhereverTheyLie) {
  Bytes pixels(6 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 9);
  const Bytes a = Tiff(6, 4, pixels, "first words", false);
  const std::string key = Key(a);
  ASSERT_EQ(key.size(), 32u);
  // Another description, a directory written first: the strip moved, the pixels did not.
  const Bytes b = Tiff(6, 4, pixels, "a much longer description, as a tagging tool writes", true);
  EXPECT_NE(ComputeMD5(a.data(), a.size()), ComputeMD5(b.data(), b.size()));
  EXPECT_EQ(Key(b), key);
  EXPECT_EQ(Key(Concat({a, Bytes(50, 9)})), key) << "bytes nothing points at";
  Bytes changed = pixels;
  changed[5] ^= 1;
  EXPECT_NE(Key(Tiff(6, 4, changed, "first words", false)), key);
  EXPECT_NE(Key(Tiff(4, 6, pixels, "first words", false)), key) << "same bytes, other shape";
}

TEST(ImageDataKey, FormsAndTheirFallbacks) {
  auto form = [](const Bytes& b) {
    const ReadAtFunction readAt = [&](uint64_t offset, uint8_t* out, size_t size) -> size_t {
      if (offset >= b.size()) return 0;
      const size_t n = std::min<size_t>(size, b.size() - offset);
      std::memcpy(out, b.data() + offset, n);
      return n;
    };
    return ImageDataDigest(std::span<const uint8_t>(b.data(), std::min<size_t>(b.size(), 16)), b.size(), readAt).Form();
  };
  Bytes pixels(16, 7);
  EXPECT_EQ(form(Encode(".jpg", Noise(8, 8, 1))), ImageDataForm::Jpeg);
  EXPECT_EQ(form(Encode(".png", Noise(8, 8, 1))), ImageDataForm::Png);
  EXPECT_EQ(form(Tiff(4, 4, pixels, "d", false)), ImageDataForm::Tiff);
  EXPECT_EQ(form(Encode(".bmp", Noise(8, 8, 1))), ImageDataForm::WholeFile);
  // A strip that leaves the file cannot be trusted: the whole file is digested, so the key
  // still tells photos apart and changes with any byte.
  const Bytes outside = Tiff(4, 4, pixels, "d", false, 1u << 30);
  EXPECT_EQ(form(outside), ImageDataForm::WholeFile);
  Bytes outside2 = outside;
  outside2[outside2.size() - 1] ^= 1;
  EXPECT_NE(Key(outside), Key(outside2));
  EXPECT_EQ(Key(outside).size(), 32u);
  // The same bytes seen as a JPEG, a PNG or a plain file never share a key.
  const Bytes bmp = Encode(".bmp", Noise(8, 8, 1));
  EXPECT_NE(Key(bmp), ComputeMD5(bmp.data(), bmp.size()));
}

TEST(ImageDataKey, DamagedJpegAndPngHaveNoKey) {
  const Bytes jpeg = Encode(".jpg", Noise(16, 16, 4));
  const Bytes png = Encode(".png", Noise(16, 16, 4));
  const size_t sos = FindSegment(jpeg, 0xDA);
  Bytes shortLength = jpeg;
  shortLength[FindSegment(jpeg, 0xDB) + 2] = 0;
  shortLength[FindSegment(jpeg, 0xDB) + 3] = 1;
  Bytes noMarker = jpeg;
  noMarker[FindSegment(jpeg, 0xDB)] = 0x12;
  Bytes notIhdrFirst = png;
  std::memcpy(&notIhdrFirst[12], "tEXt", 4);
  Bytes badType = png;
  badType[FindChunk(png, "IDAT") + 5] = '1';
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"segment length below 2", shortLength},
      {"no marker where one belongs", noMarker},
      {"headers only, no scan", Slice(jpeg, 0, sos)},
      {"SOI alone", Bytes{0xFF, 0xD8, 0xFF}},
      {"second SOI", Concat({Slice(jpeg, 0, 2), Bytes{0xFF, 0xD8}, Slice(jpeg, 2, jpeg.size())})},
      {"first chunk not IHDR", notIhdrFirst},
      {"chunk type not letters", badType},
      {"PNG without IDAT", Slice(png, 0, FindChunk(png, "IDAT"))},
      {"PNG signature alone", Slice(png, 0, 8)},
  };
  for (const auto& c : cases) EXPECT_EQ(Key(c.file), "") << c.what;
  // Cut inside the scan, as a download that stopped: still a photo, still a key.
  EXPECT_EQ(Key(Slice(jpeg, 0, jpeg.size() - 100)).size(), 32u);
}

// Entropy-coded data as an encoder writes it: every 0xFF followed by a stuffed zero, and
// restart markers now and then; the 0xFF bytes fall at every position of a 32-byte group.
Bytes ScanData(size_t size, uint32_t seed) {
  Bytes out;
  uint32_t s = seed;
  int restart = 0;
  while (out.size() < size) {
    s = s * 1664525u + 1013904223u;
    const uint8_t b = (s >> 24) < 24 ? 0xFF : static_cast<uint8_t>(s >> 16);
    out.push_back(b);
    if (b == 0xFF) out.push_back((s >> 8) % 7 == 0 ? static_cast<uint8_t>(0xD0 + (restart++ & 7)) : 0x00);
  }
  return out;
}

std::string Xxh128Hex(const Bytes& bytes) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
  std::string out;
  for (uint8_t b : canonical.digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The key's value, which the stored index relies on: XXH3-128 of the form's name and the kept
// bytes in file order - every segment but APPn and COM with its marker and length, the scans'
// entropy-coded data with their stuffed zeros and restart markers, EOI - and not of the APPn and
// COM segments, the fill bytes before a marker or what follows EOI.
TEST(ImageDataKey, JpegKeyIsTheDigestOfTheKeptBytes) {
  const Bytes soi = {0xFF, 0xD8}, eoi = {0xFF, 0xD9}, fill = {0xFF, 0xFF};
  const Bytes dqt = Segment(0xDB, 65, 3), sos1 = Segment(0xDA, 10, 1), dht = Segment(0xC4, 20, 9);
  const Bytes sos2 = Segment(0xDA, 10, 2);
  const Bytes scan1 = ScanData(5000, 11), scan2 = ScanData(777, 12);
  const Bytes file = Concat({soi, Segment(0xE1, 20, 7), dqt, Segment(0xFE, 5, 'x'), sos1, scan1, fill, dht,
                             sos2, scan2, eoi, Bytes{'t', 'a', 'i', 'l', 0xFF}});
  const Bytes kept = Concat({Bytes{'J', 'P', 'E', 'G'}, soi, dqt, sos1, scan1, dht, sos2, scan2, eoi});
  const std::string expected = Xxh128Hex(kept);
  EXPECT_EQ(Key(file), expected);
  for (size_t block : {1, 31, 32, 33, 100, 4096}) EXPECT_EQ(KeyInBlocks(file, block), expected) << block;
}

// Blocks of 1, 2, 3, 7 and 4096 bytes give the key of the whole: every state of the parsers
// survives a cut anywhere (a marker's 0xFF as a block's last byte among them).
TEST(ImageDataKey, StreamedInAnyBlocksGivesTheSameKey) {
  Bytes pixels(300);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31);
  const Bytes jpeg = Encode(".jpg", Noise(48, 40, 5));
  const Bytes files[] = {
      Concat({Slice(jpeg, 0, 2), Segment(0xE1, 33, 1), Slice(jpeg, 2, jpeg.size()), Bytes(9, 0xFF)}),
      Encode(".png", Noise(30, 20, 6)),
      Tiff(20, 15, pixels, "words", true),
      Encode(".bmp", Noise(5, 5, 6)),
  };
  for (const Bytes& f : files) {
    const std::string whole = Key(f);
    ASSERT_EQ(whole.size(), 32u);
    for (size_t block : {1, 2, 3, 7, 4096}) EXPECT_EQ(KeyInBlocks(f, block), whole) << block;
  }
}

// One read of the file gives both keys, equal to those of the bytes in memory, over files
// larger than the 1 MiB read block.
TEST(ImageDataKey, PhotoKeysFromOneReadOfTheFile) {
  test::TempDir dir;
  for (const char* extension : {".jpg", ".tif", ".png"}) {
    const std::string path = dir / (std::string("big") + extension);
    TIOParams params;
    params.JPEG_Quality = 98;
    WriteImageFile(path, Noise(1100, 900, 7), params);
    const Bytes bytes = test::ReadBytes(path);
    ASSERT_GT(bytes.size(), size_t{1} << 20) << extension;
    const PhotoKeys keys = ComputePhotoKeys(path);
    EXPECT_EQ(keys.md5, ComputeFileMD5(path)) << extension;
    EXPECT_EQ(keys.imageData, Key(bytes)) << extension;
    EXPECT_EQ(keys.imageData.size(), 32u) << extension;
  }
  const PhotoKeys missing = ComputePhotoKeys(dir / "absent.jpg");
  EXPECT_EQ(missing.md5, "");
  EXPECT_EQ(missing.imageData, "");
  EXPECT_EQ(ComputePhotoKeys(dir.Path()).md5, "");
}

}  // namespace
}  // namespace vantrel
