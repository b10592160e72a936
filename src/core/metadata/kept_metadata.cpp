#include "core/metadata/kept_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <exiv2/exiv2.hpp>

#include "core/metadata/metadata_io.h"
#include "core/params/exif_tiff.h"
#include "core/params/exiv2_setup.h"
#include "core/params/iptc.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel {

namespace {

// ---- What the export changes, as data -----------------------------------------------------

// Directory-0 tags that say how the photo's file stores its pixels, or hold a block that
// travels on its own (XMP 700, IPTC 33723, Photoshop 34377, the ICC profile 34675): the file
// written has its own. Pairs are inclusive ranges.
constexpr std::array<std::pair<uint16_t, uint16_t>, 20> kStorageTags = {{
    {254, 255},      // NewSubfileType, SubfileType
    {258, 259},      // BitsPerSample, Compression
    {262, 266},      // PhotometricInterpretation .. FillOrder
    {273, 273},      // StripOffsets
    {277, 281},      // SamplesPerPixel, RowsPerStrip, StripByteCounts, Min/MaxSampleValue
    {284, 284},      // PlanarConfiguration
    {290, 293},      // GrayResponseUnit/Curve, T4/T6Options
    {317, 317},      // Predictor
    {320, 320},      // ColorMap
    {322, 325},      // Tile width, length, offsets, byte counts
    {330, 330},      // SubIFDs
    {332, 332},      // InkSet
    {338, 341},      // ExtraSamples, SampleFormat, SMin/SMaxSampleValue
    {347, 347},      // JPEGTables
    {512, 521},      // the old JPEG tags (JPEGInterchangeFormat ...)
    {530, 530},      // YCbCrSubSampling
    {700, 700},      // XMLPacket
    {33421, 33422},  // CFARepeatPatternDim, CFAPattern
    {33723, 33723},  // IPTC-NAA
    {50706, 52543},  // the DNG tags (a developed photo is no DNG)
}};
constexpr uint16_t kImageResourcesTag = 34377;
constexpr uint16_t kIccProfileTag = 34675;

bool IsStorageTag(uint16_t tag) {
  if (tag == kImageResourcesTag || tag == kIccProfileTag) return true;
  return std::any_of(kStorageTags.begin(), kStorageTags.end(), [tag](const auto& range) {
    return tag >= range.first && tag <= range.second;
  });
}

// The EXIF groups a photo's metadata keeps: directory 0 and its EXIF, GPS and interoperability
// directories, and the maker note's groups. Directory 1 (the thumbnail) and a RAW file's further
// images are the photo's file's, not the photo's.
bool IsKeptExifGroup(const std::string& group) {
  return group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop" ||
         group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group);
}

// Place names some cameras keep in their maker notes (exiv2's groups and tags).
struct MakerPlaceTag {
  const char* group;
  uint16_t tag;
};
constexpr MakerPlaceTag kMakerPlaceTags[] = {
    {"Panasonic", 0x0067},  // Location
    {"Panasonic", 0x0069},  // Country
    {"Panasonic", 0x006b},  // State
    {"Panasonic", 0x006d},  // City
    {"Panasonic", 0x006f},  // Landmark
    {"Panasonic", 0x0080},  // City2
    {"Samsung2", 0x0030},   // LocalLocationName
    {"Samsung2", 0x0031},   // LocationName
    {"Casio2", 0x3006},     // HometownCity
};

// IPTC-IIM datasets of record 2 that name a place: Content Location code and name, City,
// Sub-location, Province-State, Country code and name.
constexpr uint16_t kIptcPlaceDatasets[] = {26, 27, 90, 92, 95, 100, 101};

// XMP properties by namespace and name.
struct XmpProperty {
  const char* ns;
  const char* name;
};
constexpr const char* kNsTiff = "http://ns.adobe.com/tiff/1.0/";
constexpr const char* kNsExif = "http://ns.adobe.com/exif/1.0/";
constexpr const char* kNsXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kNsPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr const char* kNsIptcCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr const char* kNsIptcExt = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
constexpr const char* kNsDynamicMedia = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";

constexpr XmpProperty kXmpWidths[] = {{kNsTiff, "ImageWidth"}, {kNsExif, "PixelXDimension"}};
constexpr XmpProperty kXmpHeights[] = {{kNsTiff, "ImageLength"}, {kNsExif, "PixelYDimension"}};
constexpr XmpProperty kXmpOrientation = {kNsTiff, "Orientation"};
constexpr XmpProperty kXmpColorSpace = {kNsExif, "ColorSpace"};
constexpr XmpProperty kXmpSourceProfileName = {kNsPhotoshop, "ICCProfile"};
constexpr XmpProperty kXmpThumbnails = {kNsXmp, "Thumbnails"};
constexpr XmpProperty kXmpPlaces[] = {
    {kNsPhotoshop, "City"},          {kNsPhotoshop, "State"},
    {kNsPhotoshop, "Country"},       {kNsIptcCore, "Location"},
    {kNsIptcCore, "CountryCode"},    {kNsIptcExt, "LocationShown"},
    {kNsIptcExt, "LocationCreated"}, {kNsDynamicMedia, "shotLocation"},
};

// Photoshop image resources the export does not carry: the IPTC record (0x0404, written anew),
// the thumbnails (0x0409, 0x040C), the ICC profile (0x040F), the copies of the EXIF data
// (0x0422, 0x0423) and of the XMP packet (0x0424), which travel in their own blocks.
constexpr uint16_t kDroppedResources[] = {0x0404, 0x0409, 0x040C, 0x040F, 0x0422, 0x0423, 0x0424};
constexpr uint16_t kIptcResource = 0x0404;
constexpr uint16_t kIptcDigestResource = 0x0425;

// ---- Helpers ------------------------------------------------------------------------------

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Sets a datum to a number in the type it already has; returns whether its value changed.
template <typename Datum>
bool SetNumber(Datum& d, long value) {
  if (d.count() == 1 && d.toLong(0) == value) return false;
  d.setValue(std::to_string(value));
  return true;
}

// The local names along an XMP datum's path: "LocationCreated[1]/Iptc4xmpExt:City" gives
// LocationCreated, City (array indexes, prefixes and qualifiers left out).
std::vector<std::string> XmpPathNames(const std::string& tagName) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= tagName.size()) {
    size_t end = tagName.find('/', start);
    if (end == std::string::npos) end = tagName.size();
    std::string part = tagName.substr(start, end - start);
    if (const size_t bracket = part.find('['); bracket != std::string::npos) part.resize(bracket);
    if (const size_t colon = part.rfind(':'); colon != std::string::npos) part.erase(0, colon + 1);
    if (!part.empty() && part[0] == '?') part.erase(0, 1);
    if (!part.empty()) names.push_back(part);
    start = end + 1;
  }
  return names;
}

// A name that holds a position: GPS..., ...Latitude, ...Longitude, ...Altitude, any case
// (exif:GPS*, exifEX's, IPTC's location structures' fields, drones' GpsLatitude and
// AbsoluteAltitude).
bool IsPositionName(const std::string& name) {
  const std::string lower = Lower(name);
  return lower.rfind("gps", 0) == 0 || lower.find("latitude") != std::string::npos ||
         lower.find("longitude") != std::string::npos ||
         lower.find("altitude") != std::string::npos;
}

bool IsProperty(const Exiv2::Xmpdatum& d, const XmpProperty& p) {
  const std::vector<std::string> names = XmpPathNames(d.tagName());
  if (names.empty() || names.front() != p.name) return false;
  try {
    return Exiv2::XmpProperties::ns(d.groupName()) == p.ns;
  } catch (const Exiv2::AnyError&) {
    return false;
  }
}

// The top-level property itself (not an element of it or a field inside it).
bool IsWholeProperty(const Exiv2::Xmpdatum& d, const XmpProperty& p) {
  return d.tagName() == p.name && IsProperty(d, p);
}

// ---- Photoshop image resources ------------------------------------------------------------

uint16_t BE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The resources of `irb` except the dropped ones (and the IPTC digest when the IPTC record
// changed), then `iptc` as resource 0x0404 when it is not empty. A resource that does not fit
// ends the walk: what follows it cannot be told apart from garbage.
std::vector<uint8_t> RebuildImageResources(std::span<const uint8_t> irb,
                                           std::span<const uint8_t> iptc, bool iptcChanged) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  while (pos + 12 <= irb.size() && std::memcmp(irb.data() + pos, "8BIM", 4) == 0) {
    const size_t start = pos;
    const uint16_t id = BE16(irb.data() + pos + 4);
    size_t nameBytes = 1 + size_t{irb[pos + 6]};
    if (nameBytes & 1) ++nameBytes;
    pos += 6 + nameBytes;
    if (pos + 4 > irb.size()) break;
    const uint32_t size = BE32(irb.data() + pos);
    pos += 4;
    if (size > irb.size() - pos) break;
    pos += size;
    if (size & 1 && pos < irb.size()) ++pos;
    const bool dropped = std::find(std::begin(kDroppedResources), std::end(kDroppedResources),
                                   id) != std::end(kDroppedResources) ||
                         (id == kIptcDigestResource && iptcChanged);
    if (!dropped) {
      out.insert(out.end(), irb.begin() + static_cast<long>(start),
                 irb.begin() + static_cast<long>(pos));
      if (out.size() & 1) out.push_back(0);
    }
  }
  if (!iptc.empty()) {
    const uint8_t header[] = {'8', 'B', 'I', 'M', kIptcResource >> 8, kIptcResource & 0xFF, 0, 0};
    out.insert(out.end(), header, header + sizeof header);
    const auto n = static_cast<uint32_t>(iptc.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), iptc.begin(), iptc.end());
    if (n & 1) out.push_back(0);
  }
  return out;
}

// The Photoshop resources of a JPEG file: the APP13 "Photoshop 3.0" segments' payloads, joined
// (a long block is split over several segments).
std::vector<uint8_t> JpegImageResources(std::span<const uint8_t> file) {
  static constexpr char kId[] = "Photoshop 3.0";  // with its NUL
  std::vector<uint8_t> irb;
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return irb;
  size_t pos = 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF) {
    const uint8_t marker = file[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = BE16(file.data() + pos + 2);
    if (length < 2 || pos + 2 + length > file.size()) break;
    const std::span<const uint8_t> payload = file.subspan(pos + 4, length - 2);
    if (marker == 0xED && payload.size() >= sizeof kId &&
        std::memcmp(payload.data(), kId, sizeof kId) == 0)
      irb.insert(irb.end(), payload.begin() + sizeof kId, payload.end());
    pos += 2 + length;
  }
  return irb;
}

// ---- The three blocks ---------------------------------------------------------------------

struct SourceMetadata {
  Exiv2::ExifData exif;
  Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
  Exiv2::IptcData iptc;
  std::string xmpPacket;
  Exiv2::XmpData xmp;
  bool xmpParsed = false;
  std::vector<uint8_t> imageResources;
  // Directory 0 describes the file's own pixels (a TIFF or a TIFF-based camera RAW file), so
  // its size tags are the file's, not the photo's.
  bool tiffStructured = false;
};

// What exiv2 reads from the file, with the record of `loaded` standing in for a block it found
// none of.
void ReadWithExiv2(std::span<const uint8_t> file, SourceMetadata& s) {
  if (file.empty()) return;
  try {
    if (!Exiv2MayReadMetadataOf(file)) {
      // A WebP file's blocks are taken from its chunks (exiv2 would set every chunk aside);
      // an oversized CRW file is left to the record.
      const WebpMetadataChunks chunks = FindWebpMetadataChunks(file);
      if (!chunks.exif.empty()) {
        const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(
            s.exif, chunks.exif.data(), static_cast<uint32_t>(chunks.exif.size()));
        if (order != Exiv2::invalidByteOrder) s.byteOrder = order;
      }
      s.xmpPacket.assign(chunks.xmp.begin(), chunks.xmp.end());
      return;
    }
    auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    if (!image.get()) return;
    image->readMetadata();
    s.exif = image->exifData();
    if (image->byteOrder() != Exiv2::invalidByteOrder) s.byteOrder = image->byteOrder();
    s.iptc = image->iptcData();
    image->writeXmpFromPacket(true);  // the packet as read, not serialized anew from the data
    s.xmpPacket = image->xmpPacket();
    s.xmp = image->xmpData();
    // A TIFF-based file's packet is its tag 700, which exiv2 decodes without keeping the text.
    const auto packet = s.exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (s.xmpPacket.empty() && packet != s.exif.end() && packet->size() > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(packet->size()));
      packet->copy(bytes.data(), s.byteOrder);
      s.xmpPacket.assign(bytes.begin(), bytes.end());
    }
  } catch (const Exiv2::AnyError&) {
    s = SourceMetadata();
  } catch (const std::exception&) {
    s = SourceMetadata();
  }
}

SourceMetadata ReadSource(std::span<const uint8_t> file, const TIOParams& loaded) {
  SourceMetadata s;
  ReadWithExiv2(file, s);
  s.tiffStructured = file.size() >= 4 && ((file[0] == 'I' && file[1] == 'I' && file[3] == 0) ||
                                          (file[0] == 'M' && file[1] == 'M' && file[2] == 0));
  try {
    if (s.exif.empty() && loaded.EXIF_HasEXIFData) {
      const std::vector<uint8_t> tiff = WriteExifTiff(loaded);
      s.byteOrder =
          Exiv2::ExifParser::decode(s.exif, tiff.data(), static_cast<uint32_t>(tiff.size()));
      if (s.byteOrder == Exiv2::invalidByteOrder) s.byteOrder = Exiv2::littleEndian;
    }
    if (s.iptc.empty() && !loaded.IPTC_Info.Empty()) {
      const std::vector<uint8_t> iim = BuildIPTCBlock(loaded.IPTC_Info);
      Exiv2::IptcParser::decode(s.iptc, iim.data(), static_cast<uint32_t>(iim.size()));
    }
    if (s.xmpPacket.empty() && !loaded.XMP_Info.empty()) {
      s.xmpPacket = loaded.XMP_Info;
      s.xmp.clear();
    }
    // exiv2 leaves the data empty when a packet does not parse (and when it holds nothing).
    s.xmpParsed =
        s.xmpPacket.empty() || !s.xmp.empty() || Exiv2::XmpParser::decode(s.xmp, s.xmpPacket) == 0;
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {
  }
  s.imageResources = JpegImageResources(file);
  const auto resources = s.exif.findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
  if (s.imageResources.empty() && resources != s.exif.end() && resources->size() > 0) {
    s.imageResources.resize(resources->size());
    resources->copy(s.imageResources.data(), Exiv2::bigEndian);
  }
  if (s.imageResources.empty()) s.imageResources = loaded.TIFF_PhotoshopImageResources;
  return s;
}

double ResolutionInInches(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->count() == 0) return 0;
  const Exiv2::Rational r = it->toRational(0);
  if (r.first <= 0 || r.second <= 0) return 0;
  const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
  const bool centimetres = unit != exif.end() && unit->count() > 0 && unit->toLong(0) == 3;
  return static_cast<double>(r.first) / r.second * (centimetres ? 2.54 : 1.0);
}

void ChangeExif(Exiv2::ExifData& exif, const KeepMetadataOptions& o, bool tiffStructured) {
  const bool stripGps = o.stripGps || o.stripLocation;
  for (auto it = exif.begin(); it != exif.end();) {
    const std::string group = it->groupName();
    const uint16_t tag = it->tag();
    bool erase = !IsKeptExifGroup(group);
    if (group == "Image") {
      erase = erase || IsStorageTag(tag) || (stripGps && tag == 0x8825) ||  // GPSTag
              (tiffStructured && (tag == 0x0100 || tag == 0x0101));
      if (tag == 0x0112) SetNumber(*it, 1);         // Orientation
      if (tag == 0x0100) SetNumber(*it, o.width);   // ImageWidth
      if (tag == 0x0101) SetNumber(*it, o.height);  // ImageLength
      if (o.convertedToSrgb && (tag == 0x013E || tag == 0x013F))
        erase = true;  // WhitePoint, Primaries
    } else if (group == "Photo") {
      if (tag == 0xA002) SetNumber(*it, o.width);                 // PixelXDimension
      if (tag == 0xA003) SetNumber(*it, o.height);                // PixelYDimension
      if (o.convertedToSrgb && tag == 0xA001) SetNumber(*it, 1);  // ColorSpace: sRGB
    } else if (group == "Iop") {
      if (o.convertedToSrgb && tag == 0x0001) it->setValue("R98");  // InteroperabilityIndex
    } else if (group == "GPSInfo") {
      erase = erase || stripGps;
    }
    if (o.stripLocation)
      for (const MakerPlaceTag& m : kMakerPlaceTags)
        if (group == m.group && tag == m.tag) erase = true;
    it = erase ? exif.erase(it) : std::next(it);
  }
}

// Returns whether the IPTC record changed.
bool ChangeIptc(Exiv2::IptcData& iptc, const KeepMetadataOptions& o) {
  if (!o.stripLocation) return false;
  bool changed = false;
  for (auto it = iptc.begin(); it != iptc.end();) {
    const bool place =
        it->record() == 2 && std::find(std::begin(kIptcPlaceDatasets), std::end(kIptcPlaceDatasets),
                                       it->tag()) != std::end(kIptcPlaceDatasets);
    changed = changed || place;
    it = place ? iptc.erase(it) : std::next(it);
  }
  return changed;
}

// Returns whether the XMP changed.
bool ChangeXmp(Exiv2::XmpData& xmp, const KeepMetadataOptions& o) {
  const bool stripGps = o.stripGps || o.stripLocation;
  bool changed = false;
  for (auto it = xmp.begin(); it != xmp.end();) {
    bool erase = IsProperty(*it, kXmpThumbnails) ||
                 (o.convertedToSrgb && IsProperty(*it, kXmpSourceProfileName));
    if (stripGps) {
      const std::vector<std::string> names = XmpPathNames(it->tagName());
      erase = erase || std::any_of(names.begin(), names.end(), IsPositionName);
    }
    if (o.stripLocation)
      for (const XmpProperty& p : kXmpPlaces) erase = erase || IsProperty(*it, p);
    if (!erase) {
      if (IsWholeProperty(*it, kXmpOrientation)) changed = SetNumber(*it, 1) || changed;
      for (const XmpProperty& p : kXmpWidths)
        if (IsWholeProperty(*it, p)) changed = SetNumber(*it, o.width) || changed;
      for (const XmpProperty& p : kXmpHeights)
        if (IsWholeProperty(*it, p)) changed = SetNumber(*it, o.height) || changed;
      if (o.convertedToSrgb && IsWholeProperty(*it, kXmpColorSpace))
        changed = SetNumber(*it, 1) || changed;
    }
    changed = changed || erase;
    it = erase ? xmp.erase(it) : std::next(it);
  }
  return changed;
}

KeptMetadata Keep(SourceMetadata s, const KeepMetadataOptions& o) {
  KeptMetadata kept;
  kept.blocks.present = true;
  const bool strip = o.stripGps || o.stripLocation;

  ChangeExif(s.exif, o, s.tiffStructured);
  kept.dpiX = ResolutionInInches(s.exif, "Exif.Image.XResolution");
  kept.dpiY = ResolutionInInches(s.exif, "Exif.Image.YResolution");
  if (!s.exif.empty()) {
    try {
      Exiv2::Blob blob;
      Exiv2::ExifParser::encode(blob, s.byteOrder, s.exif);
      kept.blocks.exif.assign(blob.begin(), blob.end());
    } catch (const std::exception&) {
      kept.warning = "Its EXIF data could not be kept.";
    }
  }

  const bool iptcChanged = ChangeIptc(s.iptc, o);
  if (!s.iptc.empty()) {
    const Exiv2::DataBuf iim = Exiv2::IptcParser::encode(s.iptc);
    if (iim.size_ > 0) kept.blocks.iptc.assign(iim.pData_, iim.pData_ + iim.size_);
  }
  kept.blocks.photoshop = RebuildImageResources(s.imageResources, kept.blocks.iptc, iptcChanged);

  if (!s.xmpParsed) {
    // A packet exiv2 cannot parse cannot be checked for places: it goes when they must.
    if (!strip)
      kept.blocks.xmp = s.xmpPacket;
    else
      kept.warning = "Its XMP packet could not be read, so it was left out.";
  } else if (ChangeXmp(s.xmp, o)) {
    if (!s.xmp.empty() && Exiv2::XmpParser::encode(kept.blocks.xmp, s.xmp) != 0) {
      kept.blocks.xmp.clear();
      kept.warning = "Its XMP packet could not be kept.";
    }
  } else {
    kept.blocks.xmp = s.xmpPacket;  // as it was, byte for byte
  }
  return kept;
}

}  // namespace

KeptMetadata KeptMetadataOfBytes(std::span<const uint8_t> file, const TIOParams& loaded,
                                 const KeepMetadataOptions& options) {
  PrepareExiv2();
  return Keep(ReadSource(file, loaded), options);
}

KeptMetadata KeptMetadataOfFile(const std::string& path, const TIOParams& loaded,
                                const KeepMetadataOptions& options) {
  std::unique_ptr<MappedFile> mapped;
  try {
    mapped = std::make_unique<MappedFile>(path);
  } catch (const Error&) {
    return KeptMetadataOfBytes({}, loaded, options);
  }
  KeptMetadata kept = KeptMetadataOfBytes(mapped->Bytes(), loaded, options);
  // Cut short while read: what was read is not the file's; the record stands in.
  if (mapped->Changed()) kept = KeptMetadataOfBytes({}, loaded, options);
  return kept;
}

void EmbedKeptMetadataInTiff(std::vector<uint8_t>& tiff, const KeptMetadataBlocks& kept) {
  PrepareExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(tiff.data(), static_cast<long>(tiff.size()));
    if (!image.get()) throw Error("The TIFF file could not be opened to add its metadata.");
    image->readMetadata();
    // The kept tags first; the file's own (its pixels' layout, its profile) where the photo
    // had none. exiv2 keeps the tags that describe the file's pixels from the file whatever
    // the kept ones say.
    Exiv2::ExifData merged;
    if (!kept.exif.empty())
      Exiv2::ExifParser::decode(merged, kept.exif.data(), static_cast<uint32_t>(kept.exif.size()));
    for (const Exiv2::Exifdatum& d : image->exifData())
      if (merged.findKey(Exiv2::ExifKey(d.key())) == merged.end()) merged.add(d);
    if (!kept.photoshop.empty()) {
      Exiv2::DataValue resources(kept.photoshop.data(), static_cast<long>(kept.photoshop.size()),
                                 Exiv2::invalidByteOrder, Exiv2::undefined);
      merged["Exif.Image.ImageResources"].setValue(&resources);
    }
    Exiv2::IptcData iptc;
    if (!kept.iptc.empty())
      Exiv2::IptcParser::decode(iptc, kept.iptc.data(), static_cast<uint32_t>(kept.iptc.size()));
    image->setExifData(merged);
    image->setIptcData(iptc);
    image->setXmpPacket(kept.xmp);
    image->writeXmpFromPacket(true);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) throw Error("The TIFF file's metadata could not be written.");
    std::vector<uint8_t> out(io.size());
    const long read = io.read(out.data(), static_cast<long>(out.size()));
    io.close();
    if (read != static_cast<long>(out.size()))
      throw Error("The TIFF file's metadata could not be written.");
    tiff = std::move(out);
  } catch (const Exiv2::AnyError& e) {
    throw Error(std::string("The TIFF file's metadata could not be written (") + e.what() + ").");
  }
}

std::string PngRawProfileText(const std::string& type, std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  char count[16];
  std::snprintf(count, sizeof count, "%8zu", bytes.size());
  std::string out = "\n" + type + "\n" + count + "\n";
  out.reserve(out.size() + bytes.size() * 2 + bytes.size() / 36 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
    if (i % 36 == 35) out += '\n';
  }
  out += '\n';
  return out;
}

}  // namespace vantrel
