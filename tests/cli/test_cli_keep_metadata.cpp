// export --keep-metadata against exiftool: every tag exiftool reads from a camera JPEG reads the
// same from what the export wrote - the maker notes included, with no warning about their
// offsets, and nothing invented - except what the export changes (orientation, pixel size,
// thumbnail, colour profile); in JPEG, TIFF, PNG, WebP and AVIF. --strip-gps and
// --strip-location leave no coordinate and no place name in any of them.
//
// The photos: two real camera files Debian ships with goexif (an iPhone 4S JPEG with Apple maker
// notes, GPS and XMP; a Nikon D2H JPEG with GPS, a user comment, Photoshop resources and a
// thumbnail), and two laid out here as Sony and Canon lay out theirs, whose maker notes only read
// right where they were written (support/camera_exif.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/camera_exif.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunProcess;

constexpr const char* kGoexif = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/";

// exiftool's reading of a file: "Group:Tag" -> values as printed (every instance, unknown tags
// too), and its warnings with -validate.
struct Reading {
  std::map<std::string, std::multiset<std::string>> tags;
  std::set<std::string> warnings;
  bool Has(const std::string& key) const { return tags.count(key) > 0; }
  std::string One(const std::string& key) const {
    const auto it = tags.find(key);
    return it == tags.end() || it->second.empty() ? "" : *it->second.begin();
  }
};

Reading ReadWithExiftool(const std::string& path) {
  const auto r =
      RunProcess("exiftool", {"-a", "-u", "-G1", "-s", "-validate", "-warning", "-all", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Reading reading;
  std::istringstream lines(r.out);
  static const std::regex line(R"(^\[([^\]]+)\]\s+(\S+)\s*: ?(.*)$)");
  std::string text;
  while (std::getline(lines, text)) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    std::string group = m[1], tag = m[2], value = m[3];
    if (group == "ExifTool") {
      if (tag == "Warning") reading.warnings.insert(value);
      continue;
    }
    // The second instance of a block is numbered (IPTC in a TIFF's tag and in its Photoshop
    // resources): one name for both.
    if (std::regex_match(group, std::regex("IPTC[0-9]+"))) group = "IPTC";
    reading.tags[group + ":" + tag].insert(value);
  }
  return reading;
}

// What the container says about itself, the encoder's choices and the colour profile embedded
// for the sRGB pixels: not the photo's metadata.
bool IsContainerGroup(const std::string& group) {
  static const std::set<std::string> groups = {"System",   "File",     "JFIF",        "Adobe",
                                               "PNG",      "PNG-pHYs", "RIFF",        "QuickTime",
                                               "Meta",     "ItemList", "ICC_Profile", "ICC-header",
                                               "ICC-chrm", "ICC-meas", "ICC-view"};
  return groups.count(group) > 0 || group.rfind("MPF", 0) == 0 || group.rfind("MPImage", 0) == 0;
}

std::string GroupOf(const std::string& key) {
  return key.substr(0, key.find(':'));
}
std::string TagOf(const std::string& key) {
  return key.substr(key.find(':') + 1);
}

// Tags the export changes, with what it must write (empty: it leaves the tag out).
struct Expectations {
  int width = 0, height = 0;
  std::string format;  // jpg tif png webp avif
};

// Output tags the file format brings with it (a TIFF's own directory-0 tags).
bool IsTiffStorageTag(const std::string& key) {
  static const std::set<std::string> tags = {"IFD0:ImageWidth",
                                             "IFD0:ImageHeight",
                                             "IFD0:BitsPerSample",
                                             "IFD0:Compression",
                                             "IFD0:PhotometricInterpretation",
                                             "IFD0:StripOffsets",
                                             "IFD0:SamplesPerPixel",
                                             "IFD0:RowsPerStrip",
                                             "IFD0:StripByteCounts",
                                             "IFD0:PlanarConfiguration",
                                             "IFD0:PageNumber",
                                             "IFD0:Predictor",
                                             "IFD0:ExtraSamples",
                                             "IFD0:SampleFormat",
                                             "IFD0:FillOrder"};
  return tags.count(key) > 0;
}

// Compares the source's reading with the output's; returns the differences, one per line.
std::string Differences(const Reading& source, const Reading& output, const Expectations& e) {
  std::ostringstream diff;
  const bool tiff = e.format == "tif";
  const bool carriesIptc = e.format == "jpg" || tiff || e.format == "png";
  const auto expected =
      [&](const std::string& key,
          const std::multiset<std::string>& values) -> std::multiset<std::string> {
    if (key == "IFD0:Orientation" || key == "XMP-tiff:Orientation") return {"Horizontal (normal)"};
    if (key == "ExifIFD:ExifImageWidth" || key == "XMP-exif:ExifImageWidth")
      return {std::to_string(e.width)};
    if (key == "ExifIFD:ExifImageHeight" || key == "XMP-exif:ExifImageHeight")
      return {std::to_string(e.height)};
    if (key == "Composite:ImageSize")
      return {std::to_string(e.width) + "x" + std::to_string(e.height)};
    if (GroupOf(key) == "IFD1" || key == "Photoshop:PhotoshopThumbnail")
      return {};  // thumbnails dropped
    if (key == "Composite:ThumbnailImage") return {};
    if (tiff && key == "IFD0:YCbCrPositioning") return {};  // RGB pixels: no chroma siting
    return values;
  };
  for (const auto& [key, values] : source.tags) {
    const std::string group = GroupOf(key);
    if (IsContainerGroup(group) || key == "Composite:Megapixels") continue;
    if ((group == "IPTC" || group == "Photoshop") && !carriesIptc) continue;
    if (group == "Photoshop" && e.format == "png" && TagOf(key) != "IPTCDigest") continue;
    if (tiff && IsTiffStorageTag(key)) continue;
    const auto want = expected(key, values);
    const auto it = output.tags.find(key);
    const std::multiset<std::string> got =
        it == output.tags.end() ? std::multiset<std::string>{} : it->second;
    if (got != want) {
      diff << key << ": source";
      for (const auto& v : values) diff << " [" << v << "]";
      diff << ", written";
      for (const auto& v : got) diff << " [" << v << "]";
      diff << "\n";
    }
  }
  for (const auto& [key, values] : output.tags) {
    const std::string group = GroupOf(key);
    if (IsContainerGroup(group) || key == "Composite:Megapixels" || key == "Composite:ImageSize")
      continue;
    if (tiff && IsTiffStorageTag(key)) continue;
    if (!source.Has(key)) diff << key << ": invented [" << *values.begin() << "]\n";
  }
  return diff.str();
}

// Warnings about the written file that the camera's own file did not have; exiftool's remarks
// on EXIF tags that a TIFF may not hold ([minor] "... is not allowed in TIFF") are about the
// format, not about what was written.
std::string NewWarnings(const Reading& source, const Reading& output, const std::string& format) {
  std::string out;
  for (const std::string& w : output.warnings) {
    if (source.warnings.count(w)) continue;
    if (format == "tif" && (w.find("not allowed in TIFF") != std::string::npos ||
                            w.find("Missing required TIFF") != std::string::npos))
      continue;
    out += w + "\n";
  }
  return out;
}

struct Dirs {
  test::TempDir root;
  std::string in = root / "in", out = root / "out", store = root / "store";
  Dirs() {
    fs::create_directories(in);
    fs::create_directories(out);
    fs::create_directories(store);
  }
  test::ProcessResult Export(std::vector<std::string> args,
                             const std::vector<std::string>& files) const {
    std::vector<std::string> all = {"export", "--out",  out, "--store",
                                    store,    "--jobs", "1", "--overwrite"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), files.begin(), files.end());
    return RunCli(all);
  }
};

// A 300 x 200 JPEG with a camera's EXIF block (orientation 6: written 200 x 300, --fit 200x200
// gives 133 x 200).
std::string WriteCameraJpeg(const std::string& path, test::MakerNoteKind kind) {
  TIEBitmap photo(300, 200, PixelFormat::BGR24), thumb(160, 107, PixelFormat::BGR24);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      photo.RGBRow(y)[x] =
          TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
  TIOParams params;
  params.JPEG_Quality = 92;
  WriteImageFile(path, photo, params);
  WriteImageFile(path + ".thumb.jpg", thumb, params);
  const auto jpeg = test::ReadBytes(path), thumbnail = test::ReadBytes(path + ".thumb.jpg");
  fs::remove(path + ".thumb.jpg");
  test::WriteBytes(path, test::JpegWithExif(jpeg, test::CameraExifBlock(kind, thumbnail)));
  return path;
}

// The camera file must read cleanly before what was written is compared with it.
void ExpectCleanSource(const Reading& source, const std::string& name) {
  for (const std::string& w : source.warnings)
    EXPECT_EQ(w.find("aker"), std::string::npos) << name << ": " << w;
}

TEST(CliKeepMetadata, CameraJpegsReadTheSameAfterExport) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  Dirs d;
  struct Case {
    std::string file;
    std::vector<std::string> formats;
    std::string makerGroup;  // a maker-note group exiftool must read from every output
  };
  std::vector<Case> cases = {
      {WriteCameraJpeg(d.in + "/sony.jpg", test::MakerNoteKind::Sony),
       {"jpg", "tif", "png", "webp", "avif"},
       "Sony"},
      {WriteCameraJpeg(d.in + "/canon.jpg", test::MakerNoteKind::Canon), {"jpg", "tif"}, "Canon"},
  };
  if (fs::exists(std::string(kGoexif) + "samples/has-lens-info.jpg")) {
    fs::copy_file(std::string(kGoexif) + "samples/has-lens-info.jpg", d.in + "/iphone.jpg");
    fs::copy_file(std::string(kGoexif) + "sample1.jpg", d.in + "/d2h.jpg");
    cases.push_back({d.in + "/iphone.jpg", {"jpg", "png"}, "Apple"});
    cases.push_back({d.in + "/d2h.jpg", {"jpg", "tif"}, ""});
  } else {
    ADD_FAILURE() << "goexif's sample photos are missing (golang-github-rwcarlsen-goexif-dev)";
  }
  for (const Case& c : cases) {
    const Reading source = ReadWithExiftool(c.file);
    const std::string name = fs::path(c.file).filename().string();
    ExpectCleanSource(source, name);
    if (!c.makerGroup.empty()) {
      size_t makerTags = 0;
      for (const auto& [key, values] : source.tags) makerTags += GroupOf(key) == c.makerGroup;
      ASSERT_GT(makerTags, 3u) << name << ": the maker note does not read";
    }
    for (const std::string& format : c.formats) {
      const auto r =
          d.Export({"--keep-metadata", "--fit", "200x200", "--format", format}, {c.file});
      ASSERT_EQ(r.exitCode, 0) << name << " " << format << ": " << r.err;
      const std::string written = d.out + "/" + fs::path(c.file).stem().string() + "." + format;
      const Reading output = ReadWithExiftool(written);
      TIEBitmap b;
      TIOParams p;
      ReadImageFile(written, b, p);
      const Expectations e{b.Width(), b.Height(), format};
      EXPECT_EQ(Differences(source, output, e), "") << name << " -> " << format;
      EXPECT_EQ(NewWarnings(source, output, format), "") << name << " -> " << format;
      // The resolution the container states is the EXIF one.
      if (format == "jpg" && output.Has("IFD0:XResolution")) {
        EXPECT_EQ(output.One("JFIF:XResolution"), output.One("IFD0:XResolution")) << name;
        EXPECT_EQ(output.One("JFIF:YResolution"), output.One("IFD0:YResolution")) << name;
      }
    }
  }
}

// The GPS and location fixture: the Sony-style camera JPEG with a location written by exiftool
// in every place it knows one: EXIF GPS (the camera's), XMP exif:GPS*, IPTC-IIM place names,
// XMP photoshop:, Iptc4xmpCore: and Iptc4xmpExt: location fields (LocationShown with
// coordinates), and things that are no location (keywords, creator, title, rating).
std::string WriteGeoJpeg(const Dirs& d) {
  const std::string path = WriteCameraJpeg(d.in + "/geo.jpg", test::MakerNoteKind::Sony);
  const auto r = RunProcess("exiftool", {"-q",
                                         "-overwrite_original",
                                         "-XMP-exif:GPSLatitude=52.5034",
                                         "-XMP-exif:GPSLongitude=13.4158",
                                         "-XMP-exif:GPSAltitude=34",
                                         "-XMP-exif:GPSMapDatum=WGS-84",
                                         "-IPTC:City=Berlin",
                                         "-IPTC:Sub-location=Kreuzberg",
                                         "-IPTC:Province-State=Berlin",
                                         "-IPTC:Country-PrimaryLocationCode=DEU",
                                         "-IPTC:Country-PrimaryLocationName=Germany",
                                         "-IPTC:ContentLocationName=Spree",
                                         "-IPTC:Keywords=harbour",
                                         "-IPTC:By-line=Ann Example",
                                         "-XMP-photoshop:City=Berlin",
                                         "-XMP-photoshop:State=Berlin",
                                         "-XMP-photoshop:Country=Germany",
                                         "-XMP-iptcCore:Location=Oberbaumbruecke",
                                         "-XMP-iptcCore:CountryCode=DE",
                                         "-XMP-iptcExt:LocationShownCity=Berlin",
                                         "-XMP-iptcExt:LocationShownGPSLatitude=52.50",
                                         "-XMP-iptcExt:LocationShownGPSLongitude=13.44",
                                         "-XMP-iptcExt:LocationCreatedSublocation=Kreuzberg",
                                         "-XMP-dc:Title=Harbour at dawn",
                                         "-XMP-dc:Creator=Ann Example",
                                         "-XMP-xmp:Rating=4",
                                         path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

bool IsPositionTag(const std::string& key) {
  static const std::regex position("GPS|Latitude|Longitude|Altitude", std::regex::icase);
  return std::regex_search(TagOf(key), position);
}

bool IsPlaceTag(const std::string& key) {
  static const std::regex place("City|Sub-?location|State|Country|Location", std::regex::icase);
  return std::regex_search(TagOf(key), place) && !IsContainerGroup(GroupOf(key));
}

TEST(CliKeepMetadata, StripGpsAndLocationInEveryFormat) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  Dirs d;
  const std::string geo = WriteGeoJpeg(d);
  const Reading source = ReadWithExiftool(geo);
  // The fixture holds what the options must remove, and what they must not.
  for (const char* key :
       {"GPS:GPSLatitude", "XMP-exif:GPSLatitude", "XMP-iptcExt:LocationShownGPSLatitude",
        "IPTC:City", "IPTC:Sub-location", "XMP-photoshop:City", "XMP-iptcCore:Location",
        "XMP-iptcExt:LocationShownCity", "IPTC:Keywords", "XMP-dc:Title", "Sony:CreativeStyle"})
    ASSERT_TRUE(source.Has(key)) << key;

  for (const std::string format : {"jpg", "tif", "png", "webp", "avif"}) {
    const std::string written = d.out + "/geo." + format;
    // --strip-gps: no coordinate anywhere; the names of places and the rest stay.
    auto r = d.Export({"--keep-metadata", "--strip-gps", "--format", format}, {geo});
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    Reading output = ReadWithExiftool(written);
    for (const auto& [key, values] : output.tags)
      EXPECT_FALSE(IsPositionTag(key)) << format << ": " << key;
    EXPECT_TRUE(output.Has("XMP-photoshop:City")) << format;
    EXPECT_TRUE(output.Has("XMP-iptcExt:LocationShownCity")) << format;
    EXPECT_TRUE(output.Has("XMP-dc:Title")) << format;
    EXPECT_EQ(output.One("Sony:CreativeStyle"), "Standard") << format;
    if (format == "jpg" || format == "tif" || format == "png") {
      EXPECT_EQ(output.One("IPTC:City"), "Berlin") << format;
    }

    // --strip-location: no coordinate and no place name; the rest stays.
    r = d.Export({"--keep-metadata", "--strip-location", "--format", format}, {geo});
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    output = ReadWithExiftool(written);
    for (const auto& [key, values] : output.tags) {
      EXPECT_FALSE(IsPositionTag(key)) << format << ": " << key;
      EXPECT_FALSE(IsPlaceTag(key)) << format << ": " << key << " = " << *values.begin();
    }
    EXPECT_EQ(output.One("XMP-dc:Title"), "Harbour at dawn") << format;
    EXPECT_EQ(output.One("XMP-xmp:Rating"), "4") << format;
    EXPECT_EQ(output.One("Sony:CreativeStyle"), "Standard") << format;
    if (format == "jpg" || format == "tif" || format == "png") {
      EXPECT_EQ(output.One("IPTC:Keywords"), "harbour") << format;
      EXPECT_EQ(output.One("IPTC:By-line"), "Ann Example") << format;
    }
    EXPECT_TRUE(output.warnings.empty() || format == "tif")
        << format << ": " << *output.warnings.begin();
  }
}

// A camera RAW file's directory 0 describes its preview and its sub-directories the mosaic: the
// photo's metadata is kept, the file's structure (sizes, strips, sub-images, DNG tags) is not,
// and its XMP packet (tag 700) goes out as it was.
TEST(CliKeepMetadata, CameraRawKeepsItsMetadataNotItsFileStructure) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  Dirs d;
  const std::string dng = d.in + "/raw.dng";
  test::WriteSyntheticDng(dng, 128, 96, true);
  auto r = RunProcess("exiftool",
                      {"-q", "-overwrite_original", "-Artist=Ann Example", "-XMP-dc:Title=Dunes",
                       "-GPSLatitude=10.5", "-GPSLatitudeRef=N", dng});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Reading source = ReadWithExiftool(dng);
  ASSERT_TRUE(source.Has("IFD0:DNGVersion") && source.Has("SubIFD:StripOffsets"));
  r = d.Export({"--keep-metadata"}, {dng});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Reading output = ReadWithExiftool(d.out + "/raw.jpg");
  for (const char* key : {"IFD0:Make", "IFD0:Model", "IFD0:Artist", "GPS:GPSLatitude",
                          "XMP-dc:Title", "XMP-x:XMPToolkit"})
    EXPECT_EQ(output.One(key), source.One(key)) << key;
  for (const auto& [key, values] : output.tags) {
    EXPECT_NE(GroupOf(key), "SubIFD") << key;
    for (const char* structure :
         {"IFD0:ImageWidth", "IFD0:StripOffsets", "IFD0:SubfileType", "IFD0:DNGVersion",
          "IFD0:ColorMatrix1", "IFD0:ThumbnailTIFF", "IFD0:BitsPerSample"})
      EXPECT_NE(key, structure);
  }
}

// An Adobe RGB photo (its profile embedded, EXIF "Uncalibrated" with the interoperability index
// R03, as cameras mark it) comes out in sRGB pixels, and its colour-space tags say so.
TEST(CliKeepMetadata, ColourSpaceTagsFollowTheConversionToSrgb) {
  constexpr const char* kA98 = "/usr/share/color/icc/ghostscript/a98.icc";
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  if (!fs::exists(kA98)) GTEST_SKIP() << "Ghostscript's a98.icc not installed";
  Dirs d;
  const std::string photo = WriteCameraJpeg(d.in + "/adobe.jpg", test::MakerNoteKind::Canon);
  auto r =
      RunProcess("exiftool", {"-q", "-overwrite_original", std::string("-ICC_Profile<=") + kA98,
                              "-ExifIFD:ColorSpace=Uncalibrated", "-InteropIndex=R03", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Reading source = ReadWithExiftool(photo);
  ASSERT_EQ(source.One("ExifIFD:ColorSpace"), "Uncalibrated");
  r = d.Export({"--keep-metadata"}, {photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Reading output = ReadWithExiftool(d.out + "/adobe.jpg");
  EXPECT_EQ(output.One("ExifIFD:ColorSpace"), "sRGB");
  EXPECT_EQ(output.One("InteropIFD:InteropIndex"), "R98 - DCF basic file (sRGB)");
  EXPECT_EQ(output.One("ICC_Profile:ProfileDescription"), "sRGB built-in");
  EXPECT_EQ(output.One("Canon:OwnerName"), "Harbour Photo Club");
}

TEST(CliKeepMetadata, StripOptionsNeedKeepMetadata) {
  Dirs d;
  const std::string photo = d.in + "/a.jpg";
  TIEBitmap b(8, 8, PixelFormat::BGR24);
  TIOParams p;
  WriteImageFile(photo, b, p);
  for (const char* option : {"--strip-gps", "--strip-location"}) {
    const auto r = d.Export({option}, {photo});
    EXPECT_EQ(r.exitCode, 2) << option;
    EXPECT_NE(r.err.find(std::string(option) + " needs --keep-metadata"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(d.out)) << option;
  }
}

}  // namespace
}  // namespace vantrel
