// The XMP packet and EXIF rating inside photos, found by the containers' structure (files laid
// out byte by byte here; exiftool's own files are read in the command line's tests), and the
// bounds of that search.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/culling/embedded_tags.h"
#include "support/test_support.h"
#include "tag_fixtures.h"

namespace vantrel {
namespace {

using namespace test::tag_fixtures;

Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes b;
  Be32(b, static_cast<uint32_t>(data.size()));
  Append(b, std::string(type, 4));
  Append(b, data);
  Be32(b, 0);  // CRC, not checked by a metadata reader
  return b;
}

Bytes PngXmpChunk(const std::string& xmp, bool compressed) {
  Bytes d;
  Append(d, std::string("XML:com.adobe.xmp\0", 18));
  d.push_back(compressed ? 1 : 0);
  d.push_back(0);
  Append(d, std::string("\0\0", 2));  // no language, no translated keyword
  if (compressed) {
    uLongf size = compressBound(static_cast<uLong>(xmp.size()));
    Bytes z(size);
    compress(z.data(), &size, reinterpret_cast<const Bytef*>(xmp.data()),
             static_cast<uLong>(xmp.size()));
    z.resize(size);
    Append(d, z);
  } else {
    Append(d, xmp);
  }
  return PngChunk("iTXt", d);
}

Bytes Png(const std::vector<Bytes>& chunks) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Append(b, PngChunk("IHDR", Bytes(13, 1)));
  for (const Bytes& c : chunks) Append(b, c);
  Append(b, PngChunk("IEND", {}));
  return b;
}

Bytes RiffChunk(const char* type, const Bytes& data) {
  Bytes b;
  Append(b, std::string(type, 4));
  Le32(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
  if (data.size() & 1) b.push_back(0);
  return b;
}

Bytes Webp(const std::vector<Bytes>& chunks) {
  Bytes body;
  Append(body, "WEBP");
  Append(body, RiffChunk("VP8X", Bytes(10, 0)));
  Append(body, RiffChunk("VP8L", Bytes(7, 0)));
  for (const Bytes& c : chunks) Append(body, c);
  Bytes b;
  Append(b, "RIFF");
  Le32(b, static_cast<uint32_t>(body.size()));
  Append(b, body);
  return b;
}

Bytes Box(const char* type, const Bytes& contents) {
  Bytes b;
  Be32(b, static_cast<uint32_t>(contents.size() + 8));
  Append(b, std::string(type, 4));
  Append(b, contents);
  return b;
}

Bytes FullBox(const char* type, uint8_t version, const Bytes& contents) {
  Bytes c{version, 0, 0, 0};
  Append(c, contents);
  return Box(type, c);
}

Bytes Infe(uint16_t id, const char* type, const std::string& contentType) {
  Bytes c;
  Be16(c, id);
  Be16(c, 0);
  Append(c, std::string(type, 4));
  c.push_back(0);  // no name
  if (!contentType.empty()) Append(c, contentType + std::string(1, '\0'));
  return FullBox("infe", 2, c);
}

// An HEIF file: the XMP item in the file behind the meta box, the Exif item in the meta box's
// idat (construction method 1), as libheif and cameras lay them out.
Bytes Heif(const std::string& xmp, int rating) {
  Bytes exif{0, 0, 0, 0};  // the TIFF header follows at once
  Append(exif, Tiff(rating, ""));
  Bytes ftyp;
  Append(ftyp, "heic");
  Be32(ftyp, 0);
  Append(ftyp, "mif1heic");
  const Bytes ftypBox = Box("ftyp", ftyp);

  Bytes iinf;
  Be16(iinf, 2);
  Append(iinf, Infe(1, "mime", "application/rdf+xml"));
  Append(iinf, Infe(2, "Exif", ""));
  auto buildMeta = [&](uint32_t xmpOffset) {
    Bytes iloc{0x44, 0x00};  // offsets and lengths of 4 bytes, no base offset, no index
    Be16(iloc, 2);
    Be16(iloc, 1), Be16(iloc, 0), Be16(iloc, 0), Be16(iloc, 1), Be32(iloc, xmpOffset),
        Be32(iloc, static_cast<uint32_t>(xmp.size()));
    Be16(iloc, 2), Be16(iloc, 1), Be16(iloc, 0), Be16(iloc, 1), Be32(iloc, 0),
        Be32(iloc, static_cast<uint32_t>(exif.size()));
    Bytes meta;
    Append(meta, FullBox("hdlr", 0, Bytes(20, 0)));
    Append(meta, FullBox("iinf", 0, iinf));
    Append(meta, FullBox("iloc", 1, iloc));
    Append(meta, Box("idat", exif));
    return FullBox("meta", 0, meta);
  };
  const size_t metaSize = buildMeta(0).size();
  const auto xmpOffset = static_cast<uint32_t>(ftypBox.size() + metaSize + 8);
  Bytes b = ftypBox;
  Append(b, buildMeta(xmpOffset));
  Bytes mdat;
  Append(mdat, xmp);
  Append(b, Box("mdat", mdat));
  return b;
}

Bytes XmpUuidBox(const std::string& xmp) {
  Bytes c{0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
          0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
  Append(c, xmp);
  return Box("uuid", c);
}

Bytes Jp2(const std::string& xmp) {
  Bytes b{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  Append(b, Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
  Append(b, Box("jp2h", Bytes(30, 0)));
  Append(b, XmpUuidBox(xmp));
  Append(b, Box("jp2c", Bytes(40, 0)));
  return b;
}

Bytes Cr3(const std::string& xmp) {
  Bytes b = Box("ftyp", {'c', 'r', 'x', ' ', 0, 0, 0, 1});
  Append(b, Box("moov", Bytes(64, 0)));
  Append(b, XmpUuidBox(xmp));
  Append(b, Box("mdat", Bytes(100, 0)));
  return b;
}

Bytes Raf(const Bytes& jpeg) {
  Bytes b;
  Append(b, "FUJIFILMCCD-RAW 0201FF383501");
  b.resize(84, 0);
  Be32(b, 100);
  Be32(b, static_cast<uint32_t>(jpeg.size()));
  b.resize(100, 0);
  Append(b, jpeg);
  return b;
}

struct Case {
  const char* what;
  Bytes file;
  std::string xmp;  // the packet found
  std::optional<int> exifRating;
};

std::vector<Case> FormCases() {
  const std::string big(70000, ' ');  // puts what follows beyond the first read of a file
  return {
      {"JPEG, EXIF and XMP", Jpeg({ExifApp1(3), XmpApp1(kXmp)}), kXmp, 3},
      {"JPEG, XMP first", Jpeg({XmpApp1(kXmp), ExifApp1(0)}), kXmp, 0},
      {"JPEG, XMP after a large segment",
       Jpeg({JpegSegment(0xE2, Bytes(65000, 7)), ExifApp1(5), XmpApp1(kXmp)}), kXmp, 5},
      {"JPEG, a rating above 5 is 5", Jpeg({ExifApp1(99)}), "", 5},
      {"JPEG, extended XMP is not the packet",
       Jpeg({JpegSegment(0xE1,
                         [] {
                           Bytes p;
                           Append(p, std::string("http://ns.adobe.com/xmp/extension/\0", 35));
                           Append(p, kXmp);
                           return p;
                         }())}),
       "",
       {}},
      {"JPEG, nothing behind the scan is read", Jpeg({ExifApp1(2)}, {XmpApp1(kXmp)}), "", 2},
      {"TIFF little-endian", Tiff(4, kXmp), kXmp, 4},
      {"TIFF big-endian", Tiff(1, kXmp, true), kXmp, 1},
      {"TIFF, packet beyond the first read", Tiff(-1, big + kXmp), big + kXmp, {}},
      {"ORF", Tiff(2, kXmp, false, 0x4F52), kXmp, 2},
      {"RW2", Tiff(2, "", false, 0x55), "", 2},
      {"not TIFF (magic 43)", Tiff(2, kXmp, false, 43), "", {}},
      {"PNG, plain iTXt and eXIf", Png({PngXmpChunk(kXmp, false), PngChunk("eXIf", Tiff(4, ""))}),
       kXmp, 4},
      {"PNG, deflated iTXt after the image data",
       Png({PngChunk("IDAT", Bytes(5000, 0)), PngXmpChunk(kXmp, true)}),
       kXmp,
       {}},
      {"PNG, another iTXt keyword",
       Png({PngChunk("iTXt",
                     [] {
                       Bytes d;
                       Append(d, std::string("Comment\0\0\0\0\0", 12));
                       Append(d, kXmp);
                       return d;
                     }())}),
       "",
       {}},
      {"WebP, XMP and EXIF",
       Webp({RiffChunk("EXIF", Tiff(3, "")), RiffChunk("XMP ", Bytes(kXmp.begin(), kXmp.end()))}),
       kXmp, 3},
      {"WebP, EXIF with the JPEG prefix",
       Webp({RiffChunk("EXIF",
                       [] {
                         Bytes p;
                         Append(p, std::string("Exif\0\0", 6));
                         Append(p, Tiff(1, ""));
                         return p;
                       }())}),
       "", 1},
      {"HEIF, XMP in the file and EXIF in idat", Heif(kXmp, 5), kXmp, 5},
      {"JPEG 2000", Jp2(kXmp), kXmp, {}},
      {"CR3", Cr3(kXmp), kXmp, {}},
      {"RAF", Raf(Jpeg({ExifApp1(4), XmpApp1(kXmp)})), kXmp, 4},
      {"BMP", Bytes{'B', 'M', 0, 0, 0, 0}, "", {}},
      {"empty", Bytes{}, "", {}},
  };
}

TEST(EmbeddedTags, FoundByEachContainersStructure) {
  test::TempDir dir;
  for (const Case& c : FormCases()) {
    const EmbeddedTags inMemory = ReadEmbeddedTagsFromBytes(c.file);
    EXPECT_EQ(inMemory.xmp, c.xmp) << c.what;
    EXPECT_EQ(inMemory.exifRating, c.exifRating) << c.what;
    // Through positional reads of a file, with its head read once.
    const std::string path = dir / "photo";
    test::WriteBytes(path, c.file);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const EmbeddedTags fromFile = ReadEmbeddedTags(fd, c.file.size());
    ::close(fd);
    EXPECT_EQ(fromFile.xmp, inMemory.xmp) << c.what;
    EXPECT_EQ(fromFile.exifRating, inMemory.exifRating) << c.what;
  }
}

// Every prefix of every file, and every file with one length byte made huge: never a read
// outside the bytes (the sanitizers watch), never a packet that was not there.
TEST(EmbeddedTags, CutShortOrLyingFilesFindNothingFalse) {
  for (const Case& c : FormCases()) {
    for (size_t n = 0; n < c.file.size(); n += 1 + c.file.size() / 300) {
      const EmbeddedTags t = ReadEmbeddedTagsFromBytes(std::span(c.file.data(), n));
      EXPECT_TRUE(t.xmp.empty() || t.xmp == c.xmp) << c.what << " " << n;
    }
    for (size_t at = 0; at < std::min<size_t>(c.file.size(), 400); ++at) {
      Bytes lying = c.file;
      lying[at] = 0xFF;
      ReadEmbeddedTagsFromBytes(lying);
    }
  }
}

// A 2 GB photo (sparse, so it costs no disk) whose XMP lies in its head: a few kilobytes are read.
TEST(EmbeddedTags, OnlyTheHeadOfALargeFileIsRead) {
  test::TempDir dir;
  const std::string path = dir / "large.jpg";
  test::WriteBytes(path, Jpeg({ExifApp1(3), XmpApp1(kXmp)}));
  ASSERT_EQ(::truncate(path.c_str(), int64_t{2} << 30), 0);
  auto bytesRead = [] {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
      if (key == "rchar:") return value;
    return -1LL;
  };
  const long long before = bytesRead();
  if (before < 0) GTEST_SKIP() << "no /proc/self/io";
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const EmbeddedTags t = ReadEmbeddedTags(fd, uint64_t{2} << 30);
  ::close(fd);
  EXPECT_EQ(t.xmp, kXmp);
  EXPECT_EQ(t.exifRating, 3);
  EXPECT_LT(bytesRead() - before, 70000);
}

// Lengths that claim more than any photo holds end the search without setting memory aside.
TEST(EmbeddedTags, ClaimsBeyondTheLimitsAreNotFollowed) {
  // A TIFF packet of 4 GB.
  Bytes tiff = Tiff(-1, kXmp);
  tiff[8 + 2 + 12 + 4] = 0xFF, tiff[8 + 2 + 12 + 5] = 0xFF, tiff[8 + 2 + 12 + 6] = 0xFF,
                    tiff[8 + 2 + 12 + 7] = 0xFF;
  EXPECT_EQ(ReadEmbeddedTagsFromBytes(tiff).xmp, "");
  // A PNG of 200,000 empty chunks before its XMP: the walk ends first.
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (int i = 0; i < 200000; ++i) Append(png, PngChunk("tEXt", {}));
  Append(png, PngXmpChunk(kXmp, false));
  EXPECT_EQ(ReadEmbeddedTagsFromBytes(png).xmp, "");
  // A deflated packet that would inflate beyond 16 MB.
  const std::string huge(size_t{17} << 20, ' ');
  EXPECT_EQ(ReadEmbeddedTagsFromBytes(Png({PngXmpChunk(huge, true)})).xmp, "");
}

}  // namespace
}  // namespace vantrel
