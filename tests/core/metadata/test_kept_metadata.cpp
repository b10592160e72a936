// What an export keeps of a photo's metadata (core/metadata/kept_metadata.h), block by block:
// the EXIF changes read back with our own EXIF reader, the Photoshop resources and IPTC datasets
// walked here byte by byte, the XMP rules on the packet's text. The whole against exiftool is in
// tests/cli/test_cli_keep_metadata.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/metadata/kept_metadata.h"
#include "core/params/exif_tiff.h"
#include "core/params/io_params.h"
#include "support/camera_exif.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Writes a blank bitmap of the given size through the ordinary JPEG writer and returns the file's
// bytes, so every test starts from a real JPEG. The default 30 x 20 matches the {30, 20} sizes
// passed to KeptMetadataOfBytes below.
std::vector<uint8_t> SmallJpeg(int width = 30, int height = 20) {
  test::TempDir dir;
  TIEBitmap b(width, height, PixelFormat::BGR24);
  TIOParams p;
  WriteImageFile(dir / "a.jpg", b, p);
  return test::ReadBytes(dir / "a.jpg");
}

// `jpeg` with one more segment right after SOI.
std::vector<uint8_t> WithSegment(const std::vector<uint8_t>& jpeg, uint8_t marker,
                                 const std::vector<uint8_t>& payload) {
  // The length field is big-endian and counts its own two bytes, so a 14-byte payload gets 0x00,
  // 0x10.
  std::vector<uint8_t> out = {0xFF,
                              0xD8,
                              0xFF,
                              marker,
                              static_cast<uint8_t>((payload.size() + 2) >> 8),
                              static_cast<uint8_t>(payload.size() + 2)};
  out.insert(out.end(), payload.begin(), payload.end());
  // Skips the source's own SOI, so the result holds one SOI, then the new segment, then every
  // original segment unchanged.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Appends the low `bytes` bytes of x, most significant first; PutBE(v, 0x0404, 2) appends 0x04,
// 0x04.
void PutBE(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// One Photoshop image resource: "8BIM", id, empty name (two bytes), size, data padded to even.
std::vector<uint8_t> Resource(uint16_t id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> r = {'8', 'B', 'I', 'M'};
  PutBE(r, id, 2);
  // An empty Pascal name: a zero length byte plus one pad byte to keep the name's total even.
  r.insert(r.end(), {0, 0});
  PutBE(r, static_cast<uint32_t>(data.size()), 4);
  r.insert(r.end(), data.begin(), data.end());
  // The pad byte is not counted in the size field. The IPTC record built below is 12 + 11 + 12 =
  // 35 bytes, so it is stored with size 35 and one pad byte.
  if (data.size() & 1) r.push_back(0);
  return r;
}

// One IPTC-IIM dataset of record 2.
std::vector<uint8_t> Dataset(uint8_t number, const std::string& text) {
  // Marker 0x1C, record 2, the dataset number, then a two-byte big-endian length; "harbour" as
  // dataset 25 gives 1C 02 19 00 07 and seven characters.
  std::vector<uint8_t> d = {0x1C, 2, number};
  PutBE(d, static_cast<uint32_t>(text.size()), 2);
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

// Parallel lists with one entry per resource, in the order the walk meets them.
struct Walked {
  std::vector<uint16_t> ids;
  std::vector<std::vector<uint8_t>> data;
};

// Expects the block to be nothing but resources back to back. Twelve bytes is the smallest header
// (signature, id, empty name, size). The final check that pos equals the size catches trailing
// bytes and a size field running past the end.
Walked WalkResources(const std::vector<uint8_t>& irb) {
  Walked w;
  size_t pos = 0;
  while (pos + 12 <= irb.size()) {
    EXPECT_EQ(std::memcmp(irb.data() + pos, "8BIM", 4), 0);
    w.ids.push_back(static_cast<uint16_t>((irb[pos + 4] << 8) | irb[pos + 5]));
    // The name is a length byte plus characters, padded to an even total; an empty name gives 1 +
    // 0, rounded to 2.
    size_t name = 1 + irb[pos + 6];
    name += name & 1;
    // Six bytes of signature and id, then the padded name, land pos on the size field.
    pos += 6 + name;
    const uint32_t size = (uint32_t{irb[pos]} << 24) | (uint32_t{irb[pos + 1]} << 16) |
                          (uint32_t{irb[pos + 2]} << 8) | irb[pos + 3];
    pos += 4;
    w.data.emplace_back(irb.begin() + static_cast<long>(pos),
                        irb.begin() + static_cast<long>(pos + size));
    // Skips the data and its pad byte; the 35-byte IPTC record advances pos by 36.
    pos += size + (size & 1);
  }
  EXPECT_EQ(pos, irb.size());
  return w;
}

// The texts of the record-2 datasets, in order, as "number=text".
std::vector<std::string> Datasets(const std::vector<uint8_t>& iim) {
  std::vector<std::string> out;
  // Five bytes is one dataset header. Every dataset is stepped over by its length, but only record
  // 2 with a non-zero number is listed, so a record-version dataset (number 0) would not show.
  for (size_t pos = 0; pos + 5 <= iim.size();) {
    EXPECT_EQ(iim[pos], 0x1C);
    const size_t n = (size_t{iim[pos + 3]} << 8) | iim[pos + 4];
    if (iim[pos + 1] == 2 && iim[pos + 2] != 0)
      out.push_back(std::to_string(iim[pos + 2]) + "=" +
                    std::string(iim.begin() + static_cast<long>(pos + 5),
                                iim.begin() + static_cast<long>(pos + 5 + n)));
    pos += 5 + n;
  }
  return out;
}

TEST(KeptMetadata, PhotoshopResourcesLoseThumbnailsAndCarryTheIptcRecord) {
  // Distinct filler values let each resource's data be told apart after the rewrite.
  const std::vector<uint8_t> resolution(16, 7), thumbnail(40, 9), digest(16, 1);
  std::vector<uint8_t> iim = Dataset(25, "harbour");
  for (const auto& d : {Dataset(90, "Berlin"), Dataset(101, "Germany")})
    iim.insert(iim.end(), d.begin(), d.end());
  // The APP13 payload starts with the NUL-terminated "Photoshop 3.0" identifier before the
  // resources.
  std::vector<uint8_t> app13 = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
  // Input order: resolution, thumbnail, IPTC record, digest. Both cases expect the thumbnail gone
  // and the IPTC record moved to the end.
  for (const auto& r : {Resource(0x03ED, resolution), Resource(0x040C, thumbnail),
                        Resource(0x0404, iim), Resource(0x0425, digest)})
    app13.insert(app13.end(), r.begin(), r.end());
  const std::vector<uint8_t> jpeg = WithSegment(SmallJpeg(), 0xED, app13);

  struct Case {
    bool stripLocation;
    std::vector<uint16_t> ids;  // in order: the kept ones as they were, then the IPTC record
    std::vector<std::string> iptc;
  };
  // Removing location keeps only dataset 25: datasets 90 and 101 are dropped.
  const Case cases[] = {
      {false, {0x03ED, 0x0425, 0x0404}, {"25=harbour", "90=Berlin", "101=Germany"}},
      // The record changed, so its digest would no longer match it.
      {true, {0x03ED, 0x0404}, {"25=harbour"}},
  };
  for (const Case& c : cases) {
    KeepMetadataOptions options{30, 20};
    options.stripLocation = c.stripLocation;
    const KeptMetadata kept = KeptMetadataOfBytes(jpeg, TIOParams(), options);
    EXPECT_TRUE(kept.blocks.present);
    const Walked w = WalkResources(kept.blocks.photoshop);
    EXPECT_EQ(w.ids, c.ids) << c.stripLocation;
    // The first resource is the resolution, unchanged in both cases.
    EXPECT_EQ(w.data.front(), resolution);
    // The last resource must be byte-identical to the separate IPTC block, so the two places that
    // carry the record agree.
    EXPECT_EQ(w.data.back(), kept.blocks.iptc);
    EXPECT_EQ(Datasets(kept.blocks.iptc), c.iptc) << c.stripLocation;
    EXPECT_EQ(kept.warning, "");
  }
}

// Location sits in several forms: GPS and city attributes, a drone namespace's coordinates and
// altitude, and a nested LocationShown structure with a city and a GPS element. Orientation 6,
// PixelXDimension 6000, ColorSpace 65535 and the profile name are what the cases check for
// rewriting.
constexpr const char* kPacket = R"xmp(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:tiff="http://ns.adobe.com/tiff/1.0/" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/"
    xmlns:drone-dji="http://www.dji.com/drone-dji/1.0/"
    tiff:Orientation="6" exif:PixelXDimension="6000" exif:ColorSpace="65535"
    exif:GPSLatitude="52,30.2N" exif:GPSLongitude="13,24.9E"
    photoshop:City="Kreuzberg-City" photoshop:ICCProfile="Adobe RGB (1998)"
    drone-dji:GpsLatitude="52.5034" drone-dji:AbsoluteAltitude="+34.5">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Pier-Title</rdf:li></rdf:Alt></dc:title>
   <Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li rdf:parseType="Resource">
     <Iptc4xmpExt:City>Shown-City</Iptc4xmpExt:City>
     <exif:GPSLongitude>13,26.4E</exif:GPSLongitude>
   </rdf:li></rdf:Bag></Iptc4xmpExt:LocationShown>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)xmp";

// An XMP APP1 payload is the namespace identifier, one NUL, then the packet text with no
// terminator.
std::vector<uint8_t> XmpApp1(const std::string& packet) {
  const std::string id = "http://ns.adobe.com/xap/1.0/";
  std::vector<uint8_t> p(id.begin(), id.end());
  p.push_back(0);
  p.insert(p.end(), packet.begin(), packet.end());
  return p;
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(KeptMetadata, XmpChangesAndStripping) {
  const std::vector<uint8_t> jpeg = WithSegment(SmallJpeg(), 0xE1, XmpApp1(kPacket));
  struct Case {
    const char* name;
    bool stripGps, stripLocation, converted;
    std::vector<std::string> kept, gone;
  };
  // "kept" loses only 6000, which the written width 120 replaces. "converted" drops the colour
  // space and profile name, since the pixels become sRGB. --strip-gps drops coordinates in
  // attribute and element form and the drone values but keeps the cities. --strip-location also
  // drops the cities and the whole LocationShown structure.
  const Case cases[] = {
      {"kept",
       false,
       false,
       false,
       {"Pier-Title", "Kreuzberg-City", "Shown-City", "52,30.2N", "13,26.4E", "52.5034", "+34.5",
        "Adobe RGB", "65535"},
       {"6000"}},
      {"converted to sRGB", false, false, true, {"Pier-Title", "52,30.2N"}, {"Adobe RGB", "65535"}},
      {"--strip-gps",
       true,
       false,
       false,
       {"Pier-Title", "Kreuzberg-City", "Shown-City"},
       {"52,30.2N", "13,24.9E", "13,26.4E", "52.5034", "+34.5", "GPSLatitude", "GpsLatitude"}},
      {"--strip-location",
       false,
       true,
       false,
       {"Pier-Title"},
       {"Kreuzberg-City", "Shown-City", "LocationShown", "52,30.2N", "13,26.4E", "52.5034"}},
  };
  for (const Case& c : cases) {
    // Positional: written width, written height, converted, stripGps, stripLocation.
    KeepMetadataOptions options{120, 80, c.converted, c.stripGps, c.stripLocation};
    const KeptMetadata kept = KeptMetadataOfBytes(jpeg, TIOParams(), options);
    const std::string& xmp = kept.blocks.xmp;
    for (const auto& part : c.kept)
      EXPECT_TRUE(Holds(xmp, part)) << c.name << ": " << part << "\n" << xmp;
    for (const auto& part : c.gone)
      EXPECT_FALSE(Holds(xmp, part)) << c.name << ": " << part << "\n" << xmp;
    // Upright and at the size written, whatever else changed.
    EXPECT_TRUE(Holds(xmp, "120")) << c.name;
    EXPECT_FALSE(Holds(xmp, "Orientation=\"6\"") || Holds(xmp, "<tiff:Orientation>6<")) << c.name;
  }

  // A packet with nothing to change is carried byte for byte.
  const std::string plain =
      R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4"/></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";
  // The packet has no orientation, size, colour space or location, so the output must equal the
  // input byte for byte.
  KeptMetadata kept =
      KeptMetadataOfBytes(WithSegment(SmallJpeg(), 0xE1, XmpApp1(plain)), TIOParams(), {30, 20});
  EXPECT_EQ(kept.blocks.xmp, plain);

  // One that does not parse cannot be checked for places: kept as it is, or left out (and said
  // so) when they must go.
  const std::string broken = "<x:xmpmeta><rdf:RDF><exif:GPSLatitude>52,30N</x:xmpmeta";
  const auto brokenJpeg = WithSegment(SmallJpeg(), 0xE1, XmpApp1(broken));
  kept = KeptMetadataOfBytes(brokenJpeg, TIOParams(), {30, 20});
  EXPECT_EQ(kept.blocks.xmp, broken);
  KeepMetadataOptions strip{30, 20};
  strip.stripGps = true;
  kept = KeptMetadataOfBytes(brokenJpeg, TIOParams(), strip);
  // With GPS to be stripped, the unparsable packet is dropped and the warning says so.
  EXPECT_EQ(kept.blocks.xmp, "");
  EXPECT_NE(kept.warning, "");
}

// A file exiv2 cannot read keeps what its EXIF record holds, with the same changes.
TEST(KeptMetadata, RecordStandsInAndTheColourSpaceFollowsTheConversion) {
  // Bytes are empty, so everything must come from this record: orientation 8 and the 4000 x 3000
  // size must be replaced, and the colour-space fields are what the conversion rewrites.
  TIOParams loaded;
  loaded.EXIF_HasEXIFData = true;
  loaded.EXIF_Make = "Vantrel Test";
  loaded.SetEXIF_Orientation(8);
  loaded.EXIF_ColorSpace = 65535;
  loaded.EXIF_InteropIndex = "R03";
  loaded.EXIF_WhitePoint = {0.3127, 0.329};
  loaded.EXIF_ExifImageWidth = 4000;
  loaded.EXIF_ExifImageHeight = 3000;
  loaded.EXIF_GPSVersionID = "2.2.0.0";
  loaded.EXIF_GPSLatitudeRef = "N";
  loaded.EXIF_GPSLatitudeDegrees = 52;
  loaded.SetEXIF_XResolution(240);
  loaded.SetEXIF_YResolution(240);

  for (const bool converted : {false, true}) {
    for (const bool stripGps : {false, true}) {
      KeepMetadataOptions options{300, 400, converted, stripGps};
      const KeptMetadata kept = KeptMetadataOfBytes({}, loaded, options);
      ASSERT_FALSE(kept.blocks.exif.empty());
      // The resolution of 240 is taken from the record.
      EXPECT_DOUBLE_EQ(kept.dpiX, 240);
      TIOParams back;
      ReadExifTiff(kept.blocks.exif, back);
      EXPECT_EQ(back.EXIF_Make, "Vantrel Test");
      // Orientation is reset to 1 because the written pixels are upright.
      EXPECT_EQ(back.EXIF_Orientation, 1);
      EXPECT_EQ(back.EXIF_ExifImageWidth, 300);
      EXPECT_EQ(back.EXIF_ExifImageHeight, 400);
      EXPECT_EQ(back.EXIF_ColorSpace, converted ? 1 : 65535);
      EXPECT_EQ(back.EXIF_InteropIndex, converted ? "R98" : "R03");
      // After conversion the white point reads back as -1.
      EXPECT_EQ(back.EXIF_WhitePoint[0], converted ? -1 : 0.3127);
      EXPECT_EQ(back.EXIF_GPSLatitudeRef, stripGps ? "" : "N");
    }
  }
}

TEST(KeptMetadata, CameraExifChangesOnlyWhatTheExportChanges) {
  const std::vector<uint8_t> thumbnail = SmallJpeg(16, 12);
  const std::vector<uint8_t> jpeg =
      test::JpegWithExif(SmallJpeg(), test::CameraExifBlock(test::MakerNoteKind::Sony, thumbnail));
  TIOParams source;
  // The same block read on its own supplies the expected values for the fields that must pass
  // through unchanged.
  ReadExifTiff(
      std::span<const uint8_t>(test::CameraExifBlock(test::MakerNoteKind::Sony, thumbnail)),
      source);
  ASSERT_FALSE(source.EXIF_ThumbnailData.empty());

  // An empty record, so the resolution of 350 and every other value come from the camera block in
  // the bytes.
  const KeptMetadata kept = KeptMetadataOfBytes(jpeg, TIOParams(), {20, 30});
  TIOParams back;
  ReadExifTiff(kept.blocks.exif, back);
  EXPECT_EQ(back.EXIF_Make, "SONY");
  EXPECT_EQ(back.EXIF_Orientation, 1);
  EXPECT_EQ(back.EXIF_ExifImageWidth, 20);
  EXPECT_EQ(back.EXIF_ExifImageHeight, 30);
  EXPECT_TRUE(back.EXIF_ThumbnailData.empty());
  EXPECT_FALSE(back.EXIF_MakerNote.Empty());
  EXPECT_EQ(back.EXIF_ExposureProgram, source.EXIF_ExposureProgram);
  EXPECT_EQ(back.EXIF_GPSLatitudeRef, "N");
  EXPECT_EQ(back.EXIF_UserComment, source.EXIF_UserComment);
  EXPECT_DOUBLE_EQ(kept.dpiX, 350);
  EXPECT_DOUBLE_EQ(kept.dpiY, 350);
}

TEST(KeptMetadata, TiffWithKeptMetadataKeepsItsPixels) {
  test::TempDir dir;
  TIEBitmap b(37, 23, PixelFormat::BGR24);
  // Each pixel gets its own value (x * 7 up to 252, y * 11 up to 242, blue 99), so SamePixels
  // catches any shift caused by the metadata inside the TIFF.
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), 99};
  const std::vector<uint8_t> jpeg = test::JpegWithExif(
      SmallJpeg(), test::CameraExifBlock(test::MakerNoteKind::Canon, SmallJpeg(16, 12)));
  // Each compression is checked, each with the same kept blocks and a 37 x 23 size.
  for (const auto compression : {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_DEFLATE}) {
    TIOParams params;
    params.TIFF_Compression = compression;
    params.KeptMetadata = KeptMetadataOfBytes(jpeg, TIOParams(), {37, 23}).blocks;
    WriteImageFile(dir / "a.tif", b, params);
    TIEBitmap back;
    TIOParams read;
    ReadImageFile(dir / "a.tif", back, read);
    EXPECT_TRUE(back.SamePixels(b)) << compression;
    EXPECT_EQ(read.EXIF_Model, "Canon EOS 5D Mark III") << compression;
    EXPECT_EQ(read.EXIF_ExifImageWidth, 37) << compression;
  }
}

// A photo written with kept metadata keeps it again when it is the source: WebP (whose blocks
// are read from its chunks, not by exiv2), PNG and TIFF, each read back through the same path.
TEST(KeptMetadata, WrittenBlocksReadBackFromEveryFormat) {
  // The loop writes JPEG as well, so all four writers are covered; the camera block brings a maker
  // note, which must survive each one.
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::JpegWithExif(
      SmallJpeg(), test::CameraExifBlock(test::MakerNoteKind::Sony, SmallJpeg(16, 12)));
  const std::string packet =
      R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3"/></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";
  const KeptMetadata first =
      KeptMetadataOfBytes(WithSegment(jpeg, 0xE1, XmpApp1(packet)), TIOParams(), {30, 20});
  ASSERT_EQ(first.blocks.xmp, packet);
  TIEBitmap b(30, 20, PixelFormat::BGR24);
  for (const char* name : {"a.webp", "a.png", "a.tif", "a.jpg"}) {
    TIOParams params;
    params.KeptMetadata = first.blocks;
    WriteImageFile(dir / name, b, params);
    const KeptMetadata again =
        KeptMetadataOfBytes(test::ReadBytes(dir / name), TIOParams(), {30, 20});
    EXPECT_EQ(again.blocks.xmp, packet) << name;
    TIOParams back;
    ReadExifTiff(again.blocks.exif, back);
    EXPECT_EQ(back.EXIF_Model, "ILCE-6000") << name;
    EXPECT_FALSE(back.EXIF_MakerNote.Empty()) << name;
  }
}

// Expected layout: newline, name, newline, the byte count right-aligned in eight columns, then
// lowercase hex, 36 bytes (72 digits) to a line, ending in a newline.
TEST(KeptMetadata, PngRawProfileText) {
  std::vector<uint8_t> bytes(37);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  // 36 bytes a line: 000707...f5 then fc alone.
  std::string hex;
  for (int i = 0; i < 36; ++i) {
    static const char digits[] = "0123456789abcdef";
    // (i * 7) & 255 for i < 36 reaches at most 245 (0xf5). The 37th byte, 36 * 7 = 252, is the
    // lone "fc" line.
    const int v = (i * 7) & 255;
    hex += digits[v >> 4];
    hex += digits[v & 15];
  }
  EXPECT_EQ(PngRawProfileText("iptc", bytes), "\niptc\n      37\n" + hex + "\nfc\n");
  // No data gives a count of 0 and one empty hex line.
  EXPECT_EQ(PngRawProfileText("iptc", {}), "\niptc\n       0\n\n");
}

}  // namespace
}  // namespace vantrel
