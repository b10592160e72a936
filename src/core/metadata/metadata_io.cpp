/*
 * Reads a photo file's EXIF, IPTC, XMP and ICC profile into a TIOParams, and builds the blocks
 * that writers embed. ReadFileMetadata picks a reader by the file's content: JPEG segments are
 * walked directly, TIFF files with a TIFF extension go through tiff::Reader, WebP files are read
 * by their chunks, and every other format goes to exiv2. The Merge functions read into a fresh
 * TIOParams, then copy over only the parts it found. On the writing side, each builder prefers the
 * set's KeptMetadata blocks whenever they are present, and otherwise builds its block from the
 * set's own record.
 */
#include "core/metadata/metadata_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <exiv2/exiv2.hpp>

#include "core/metadata/icc_profile.h"
#include "core/metadata/kept_metadata.h"
#include "core/params/exif_table.h"
#include "core/params/exif_tiff.h"
#include "core/params/exiv2_setup.h"
#include "core/params/io_params.h"
#include "core/params/tiff_structure.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

constexpr uint8_t kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
// Matched with sizeof, so the terminating NUL is part of the 29-byte identifier and only the exact
// identifier matches.
constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kIccId[] = "ICC_PROFILE";  // with its NUL, then sequence number and count
constexpr char kPhotoshopId[] = "Photoshop 3.0";
// A segment's 16-bit length field counts its own two bytes, so a payload holds at most 65535 - 2
// bytes.
constexpr size_t kMaxSegmentPayload = 65533;

bool StartsWith(std::span<const uint8_t> data, const void* prefix, size_t n) {
  return data.size() >= n && std::memcmp(data.data(), prefix, n) == 0;
}

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Photoshop image resources ("8BIM" blocks): the data of resource `id`, or empty.
std::span<const uint8_t> FindPhotoshopResource(std::span<const uint8_t> data, uint16_t id) {
  // Each block is "8BIM", a 2-byte id, a Pascal name padded to an even length (its count byte
  // included), a 4-byte big-endian size, then data padded to an even length. An empty name takes 2
  // bytes; a name "ab" takes 1 + 2 bytes, padded to 4.
  size_t pos = 0;
  // 12 bytes is the smallest block: signature 4, id 2, empty name 2, size 4.
  while (pos + 12 <= data.size()) {
    if (std::memcmp(data.data() + pos, "8BIM", 4) != 0) break;
    const uint16_t rid = BE16(data.data() + pos + 4);
    pos += 6;
    const size_t nameLength = data[pos];
    size_t nameBytes = 1 + nameLength;
    if (nameBytes & 1) ++nameBytes;
    pos += nameBytes;
    if (pos + 4 > data.size()) break;
    const uint32_t size = BE32(data.data() + pos);
    pos += 4;
    // The check at the name's end keeps pos within the data, so this subtraction cannot wrap, and
    // a size that runs past the end stops the walk.
    if (size > data.size() - pos) break;
    if (rid == id) return data.subspan(pos, size);
    // The pad byte may step past the end; the loop condition then ends the walk.
    pos += size + (size & 1);
  }
  return {};
}

// Image structure of a JPEG from its frame header and JFIF density.
struct JpegInfo {
  int width = 0, height = 0, components = 0, precision = 0;
  // jfifUnits stays -1 when no JFIF APP0 segment was seen.
  int jfifUnits = -1, jfifX = 0, jfifY = 0;
};

// Walks the segments before the scan. `visit(marker, payload)` for each.
template <typename Visit>
void WalkJpegSegments(std::span<const uint8_t> file, Visit&& visit) {
  // Without a leading SOI marker the data is not walked at all.
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return;
  size_t pos = 2;
  while (pos + 4 <= file.size()) {
    if (file[pos] != 0xFF) {
      ++pos;  // tolerate stray bytes between segments
      continue;
    }
    const uint8_t marker = file[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    // SOI, RST0..RST7 and TEM have no length field and are stepped over.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    // The walk never enters entropy-coded data, so segments placed after the first scan are not
    // visited.
    if (marker == 0xD9 || marker == 0xDA) return;  // end of image / start of scan
    const size_t length = BE16(file.data() + pos + 2);
    // A segment whose declared length runs past the file ends the walk rather than being visited
    // in part.
    if (length < 2 || pos + 2 + length > file.size()) return;
    visit(marker, file.subspan(pos + 4, length - 2));
    pos += 2 + length;
  }
}

JpegInfo ReadJpegInfo(std::span<const uint8_t> file) {
  JpegInfo info;
  WalkJpegSegments(file, [&](uint8_t marker, std::span<const uint8_t> p) {
    // C4, C8 and CC share the SOF range but are DHT, JPG and DAC. The payload gives precision,
    // height, width and component count, and a frame header is used only until one gives a
    // non-zero width.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && info.width == 0 && p.size() >= 6) {
      info.precision = p[0];
      info.height = BE16(p.data() + 1);
      info.width = BE16(p.data() + 3);
      info.components = p[5];
    } else if (marker == 0xE0 && p.size() >= 12 && std::memcmp(p.data(), "JFIF\0", 5) == 0) {
      info.jfifUnits = p[7];
      info.jfifX = BE16(p.data() + 8);
      info.jfifY = BE16(p.data() + 10);
    }
  });
  return info;
}

void FillFromTiffDirectory(std::span<const uint8_t> file, TIOParams& params) {
  const tiff::Reader rd(file);
  if (!rd.Valid()) return;
  const auto ifd0 = rd.ReadIfd(rd.FirstIfd());
  auto integer = [&](uint16_t tag, uint32_t index = 0) -> std::optional<int64_t> {
    const tiff::Entry* e = tiff::Find(ifd0, tag);
    return e ? rd.Integer(*e, index) : std::nullopt;
  };
  const auto w = integer(256), h = integer(257);
  // Both dimensions must be positive and fit int32 before either is taken; otherwise the set's
  // size is left as it was.
  if (w && h && *w > 0 && *h > 0 && *w < 0x7FFFFFFF && *h < 0x7FFFFFFF) {
    params.Width = params.OriginalWidth = static_cast<int32_t>(*w);
    params.Height = params.OriginalHeight = static_cast<int32_t>(*h);
  }
  // Only the first BitsPerSample value is read, clamped to 1..64. SamplesPerPixel defaults to 1
  // and is clamped to 1..16.
  if (const auto b = integer(258)) params.BitsPerSample = static_cast<int32_t>(std::clamp<int64_t>(*b, 1, 64));
  params.SamplesPerPixel = static_cast<int32_t>(std::clamp<int64_t>(integer(277).value_or(1), 1, 16));
  // Without tag 258, one bit per sample is assumed.
  if (!integer(258)) params.BitsPerSample = 1;
  params.FileType = kFileTypeTIFF;
}

}  // namespace

void ReadJpegMetadata(std::span<const uint8_t> file, TIOParams& params) {
  // The set's metadata is cleared first, so a file without a block leaves that block empty instead
  // of keeping an earlier file's.
  params.ResetEXIF();
  params.IPTC_Info.Clear();
  params.IPTC_Info.SetUserChanged(false);
  params.JPEG_MarkerList.clear();
  params.XMP_Info.clear();
  std::vector<std::span<const uint8_t>> iccChunks;
  bool exifSeen = false, iptcSeen = false;
  WalkJpegSegments(file, [&](uint8_t marker, std::span<const uint8_t> p) {
    // Only the first EXIF segment is decoded. Later ones return early and never reach the marker
    // list.
    if (marker == 0xE1 && StartsWith(p, kExifId, 6)) {
      if (!exifSeen) ReadExifTiff(p.subspan(6), params);
      exifSeen = true;
      return;
    }
    if (marker == 0xE1 && StartsWith(p, kXmpId, sizeof kXmpId)) {
      // Each matching XMP segment replaces the previous one, so the last one wins.
      params.XMP_Info.assign(p.begin() + sizeof kXmpId, p.end());
    } else if (marker == 0xE2 && StartsWith(p, kIccId, sizeof kIccId)) {
      // ICC chunks are only collected here; their order and count are checked when they are
      // assembled after the walk.
      iccChunks.push_back(p);
      return;
    } else if (marker == 0xED && StartsWith(p, kPhotoshopId, sizeof kPhotoshopId)) {
      // The IPTC record is looked for within each Photoshop segment separately, and only the first
      // one found is parsed.
      const auto iptc = FindPhotoshopResource(p.subspan(sizeof kPhotoshopId), 0x0404);
      if (!iptc.empty() && !iptcSeen) {
        ParseIPTCBlock(iptc, params.IPTC_Info);
        params.IPTC_Info.SetUserChanged(false);
        iptcSeen = true;
      }
      return;
    }
    // Segments a writer regenerates from the set are not kept; everything else is, as read.
    const bool regenerated = marker == 0xE0 || marker == 0xEE || (marker >= 0xC0 && marker <= 0xDF);
    if (marker >= 0xE0 && !regenerated) params.JPEG_MarkerList.push_back({marker, {p.begin(), p.end()}});
  });
  // A damaged or incomplete ICC sequence assembles to an empty profile, so the set then has none.
  params.InputICCProfile = AssembleIccApp2Chunks(iccChunks);
}

void ReadTiffMetadata(std::span<const uint8_t> file, TIOParams& params) {
  params.ResetEXIF();
  params.IPTC_Info.Clear();
  params.IPTC_Info.SetUserChanged(false);
  ReadExifTiff(file, params);
  // ReadExifTiff may have taken directory 1 as a thumbnail; here it is cleared.
  params.EXIF_ThumbnailData.clear();  // directory 1 of a TIFF file is a page, not a thumbnail
  const tiff::Reader rd(file);
  if (!rd.Valid()) return;
  const auto ifd0 = rd.ReadIfd(rd.FirstIfd());
  auto bytes = [&](uint16_t tag) -> std::span<const uint8_t> {
    const tiff::Entry* e = tiff::Find(ifd0, tag);
    return e ? e->value : std::span<const uint8_t>();
  };
  params.TIFF_PhotoshopImageResources.assign(bytes(34377).begin(), bytes(34377).end());
  auto iptc = bytes(33723);
  // When tag 33723 is absent, the IPTC record is taken from resource 0x0404 inside the Photoshop
  // block.
  if (iptc.empty()) iptc = FindPhotoshopResource(params.TIFF_PhotoshopImageResources, 0x0404);
  if (!iptc.empty()) {
    ParseIPTCBlock(iptc, params.IPTC_Info);
    params.IPTC_Info.SetUserChanged(false);
  }
  const auto xmp = bytes(700);
  params.XMP_Info.assign(xmp.begin(), xmp.end());
  const auto icc = bytes(34675);
  // A malformed profile clears the set's profile instead of leaving an earlier one.
  if (IsWellFormedIccProfile(icc)) params.InputICCProfile.assign(icc.begin(), icc.end());
  else params.InputICCProfile.clear();
  // The ASCII value is cut at its first NUL, or at its end when it has none.
  auto text = [&](uint16_t tag) {
    const auto v = bytes(tag);
    size_t n = 0;
    while (n < v.size() && v[n]) ++n;
    return std::string(v.begin(), v.begin() + static_cast<long>(n));
  };
  params.TIFF_DocumentName = text(269);
  params.TIFF_ImageDescription = text(270);
  params.TIFF_PageName = text(285);
}

namespace {

// `open` gives the exiv2 image (of a path or of bytes in memory).
template <typename Open>
bool ReadWithExiv2(Open&& open, TIOParams& params, bool fillImageInfo) {
  PrepareExiv2();
  try {
    auto image = open();
    if (!image.get()) return false;
    image->readMetadata();
    // The set is cleared only after exiv2 has opened and read the file, so an open or read failure
    // leaves params unchanged.
    params.ResetEXIF();
    params.IPTC_Info.Clear();
    params.IPTC_Info.SetUserChanged(false);
    Exiv2::ExifData& exif = image->exifData();
    if (!exif.empty()) {
      // Through the TIFF form, so one table reads every container.
      Exiv2::Blob blob;
      try {
        // Encoding to the TIFF form lets ReadExifTiff handle EXIF from any container exiv2 reads.
        // If encoding fails, the blob is emptied and the set keeps no EXIF.
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
      } catch (...) {
        blob.clear();
      }
      if (!blob.empty()) ReadExifTiff(std::span<const uint8_t>(blob.data(), blob.size()), params);
    }
    const Exiv2::IptcData& iptc = image->iptcData();
    if (!iptc.empty()) {
      const Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptc);
      if (buf.size_ > 0)
        ParseIPTCBlock(std::span<const uint8_t>(buf.pData_, static_cast<size_t>(buf.size_)), params.IPTC_Info);
      params.IPTC_Info.SetUserChanged(false);
    }
    params.XMP_Info = image->xmpPacket();
    params.InputICCProfile.clear();
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* icc = image->iccProfile();
      // A negative exiv2 size becomes an empty span, which IsWellFormedIccProfile rejects.
      const std::span<const uint8_t> bytes(icc->pData_, icc->size_ > 0 ? static_cast<size_t>(icc->size_) : 0);
      if (IsWellFormedIccProfile(bytes)) params.InputICCProfile.assign(bytes.begin(), bytes.end());
    }
    if (fillImageInfo && image->pixelWidth() > 0 && image->pixelHeight() > 0) {
      params.Width = params.OriginalWidth = image->pixelWidth();
      params.Height = params.OriginalHeight = image->pixelHeight();
    }
    return true;
  } catch (...) {
    return false;
  }
}

// WebP's extended form keeps EXIF, XMP and the ICC profile in chunks of their own ("EXIF",
// "XMP ", "ICCP"). They are found by walking the chunks by their lengths, so nothing else is
// read: exiv2 sets memory aside for every chunk it passes, the picture's too (a chunk of a
// gigabyte cost a gigabyte). `visit(fourcc, payload)` for each whole chunk.
bool IsWebpFile(std::span<const uint8_t> file) {
  return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
         std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

uint32_t LE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

template <typename Visit>
void WalkWebpChunks(std::span<const uint8_t> file, Visit&& visit) {
  if (!IsWebpFile(file)) return;
  // The walk ends at the RIFF size plus its 8-byte header, or at the file's end if that comes
  // first; a RIFF size of 100 gives an end of 108.
  const size_t end = std::min<uint64_t>(file.size(), uint64_t{LE32(file.data() + 4)} + 8);
  for (size_t pos = 12; pos + 8 <= end;) {
    const uint8_t* chunk = file.data() + pos;
    const size_t size = LE32(chunk + 4);
    // pos + 8 <= end holds here, so the subtraction cannot wrap. A chunk claiming more than
    // remains ends the walk.
    if (size > end - pos - 8) break;
    visit(chunk, file.subspan(pos + 8, size));
    // Chunks with an odd size are followed by one pad byte.
    pos += 8 + size + (size & 1);
  }
}

// Fills what the exiv2 path filled; the size from the canvas ("VP8X") or the frame header
// ("VP8 ", "VP8L") when `fillImageInfo` is set.
void ReadWebpMetadata(std::span<const uint8_t> file, TIOParams& params, bool fillImageInfo) {
  params.ResetEXIF();
  params.IPTC_Info.Clear();
  params.IPTC_Info.SetUserChanged(false);
  params.XMP_Info.clear();
  params.InputICCProfile.clear();
  const WebpMetadataChunks chunks = FindWebpMetadataChunks(file);
  if (!chunks.exif.empty()) ReadExifTiff(chunks.exif, params);
  params.XMP_Info.assign(chunks.xmp.begin(), chunks.xmp.end());
  if (IsWellFormedIccProfile(chunks.icc))
    params.InputICCProfile.assign(chunks.icc.begin(), chunks.icc.end());
  if (!fillImageInfo) return;
  bool sized = false;
  WalkWebpChunks(file, [&](const uint8_t* chunk, std::span<const uint8_t> payload) {
    // Only the first chunk that yields a positive size counts.
    if (sized) return;
    int w = 0, h = 0;
    if (std::memcmp(chunk, "VP8X", 4) == 0 && payload.size() >= 10) {
      // VP8X holds canvas width minus one in bytes 4..6 and height minus one in bytes 7..9,
      // little-endian. For example, 7F 02 00 gives 639 + 1 = 640.
      w = static_cast<int>((payload[4] | payload[5] << 8 | payload[6] << 16) + 1);
      h = static_cast<int>((payload[7] | payload[8] << 8 | payload[9] << 16) + 1);
    } else if (std::memcmp(chunk, "VP8 ", 4) == 0 && payload.size() >= 10) {
      // A VP8 key frame has a 3-byte frame tag and a 3-byte start code, then two 16-bit fields.
      // Their top two bits are the scale, which the mask removes.
      w = (payload[6] | payload[7] << 8) & 0x3FFF;
      h = (payload[8] | payload[9] << 8) & 0x3FFF;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0 && payload.size() >= 5) {
      // After the VP8L signature byte, 14 bits hold width minus one and the next 14 bits hold
      // height minus one.
      const uint32_t bits = LE32(payload.data() + 1);
      w = static_cast<int>((bits & 0x3FFF) + 1);
      h = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
    }
    if (w > 0 && h > 0) {
      sized = true;
      params.Width = params.OriginalWidth = w;
      params.Height = params.OriginalHeight = h;
    }
  });
}

// exiv2 reads a CRW (CIFF) file whole into memory to read its metadata, whose directory lies
// at the file's end: no head of it will do. Canon's cameras wrote CRW files of a few
// megabytes; anything far larger is not one of them and is not handed to exiv2.
constexpr uint64_t kLargestCrwFile = uint64_t{64} << 20;
// "HEAPCCDR" follows the 2-byte byte order and the 4-byte header length in a CIFF file.
bool IsOversizedCrw(std::span<const uint8_t> file) {
  return file.size() > kLargestCrwFile && file.size() >= 14 &&
         std::memcmp(file.data() + 6, "HEAPCCDR", 8) == 0;
}

}  // namespace

WebpMetadataChunks FindWebpMetadataChunks(std::span<const uint8_t> file) {
  WebpMetadataChunks found;
  bool exifSeen = false;
  WalkWebpChunks(file, [&](const uint8_t* chunk, std::span<const uint8_t> payload) {
    // The first EXIF chunk wins, while later XMP and ICCP chunks replace earlier ones. The
    // returned spans point into `file` and live only as long as it does.
    if (std::memcmp(chunk, "EXIF", 4) == 0 && !exifSeen) {
      // Some writers put the JPEG segment's "Exif\0\0" in front of the TIFF form.
      found.exif = StartsWith(payload, kExifId, 6) ? payload.subspan(6) : payload;
      exifSeen = true;
    } else if (std::memcmp(chunk, "XMP ", 4) == 0) {
      found.xmp = payload;
    } else if (std::memcmp(chunk, "ICCP", 4) == 0) {
      found.icc = payload;
    }
  });
  return found;
}

bool Exiv2MayReadMetadataOf(std::span<const uint8_t> file) {
  return !IsWebpFile(file) && !IsOversizedCrw(file);
}

bool ReadFileMetadata(const std::string& path, TIOParams& params, bool fillImageInfo) {
  // Mapped: the metadata sits near the start, and nothing but regular files is opened.
  std::unique_ptr<MappedFile> mapped;
  try {
    // A path that cannot be mapped gives false, with params untouched.
    mapped = std::make_unique<MappedFile>(path);
  } catch (const Error&) {
    return false;
  }
  const std::span<const uint8_t> file = mapped->Bytes();
  params.FileName = path;
  // A JPEG is recognised by SOI followed by another marker's 0xFF, whatever its extension.
  const bool isJpeg = file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
  const bool isTiff = file.size() >= 4 && ((file[0] == 'I' && file[1] == 'I' && file[2] == 42 && file[3] == 0) ||
                                           (file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 42));
  std::string ext = ExtensionOf(path);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Camera RAW files that are TIFF structures (NEF, CR2, DNG, ...) go through exiv2, which knows
  // where their makers put the EXIF directories.
  const bool plainTiff = isTiff && (ext == ".tif" || ext == ".tiff" || ext == ".fax" || ext == ".g3f" || ext == ".g3n");
  if (isJpeg) {
    ReadJpegMetadata(file, params);
    if (fillImageInfo) {
      const JpegInfo info = ReadJpegInfo(file);
      if (info.width > 0) {
        params.Width = params.OriginalWidth = info.width;
        params.Height = params.OriginalHeight = info.height;
        // A precision of 0 is taken as 8 bits, and the component count is raised to at least 1.
        params.BitsPerSample = info.precision > 0 ? info.precision : 8;
        params.SamplesPerPixel = std::max(1, info.components);
      }
      params.FileType = kFileTypeJPEG;
      // JFIF density is used only when EXIF gave none. Units 1 are dots per inch and 2 dots per
      // centimetre, so 118 per cm gives 299.72 before rounding.
      if (!params.EXIF_HasEXIFData && info.jfifUnits >= 1 && info.jfifX > 0 && info.jfifY > 0) {
        const double scale = info.jfifUnits == 2 ? 2.54 : 1.0;
        params.DpiX = Round(info.jfifX * scale);
        params.DpiY = Round(info.jfifY * scale);
      }
    }
    // If the mapped file changed while it was read, what was read is not trusted and the call
    // reports false.
    return !mapped->Changed();  // cut short while read: what was read is not the file's
  }
  if (plainTiff) {
    ReadTiffMetadata(file, params);
    if (fillImageInfo) FillFromTiffDirectory(file, params);
    return !mapped->Changed();
  }
  if (IsWebpFile(file)) {
    ReadWebpMetadata(file, params, fillImageInfo);
    return !mapped->Changed();
  }
  // An oversized CRW file is not handed to exiv2, so the read fails.
  if (IsOversizedCrw(file)) return false;
  // The exiv2 path opens the file by its path itself; the mapping is not used here.
  const bool ok = ReadWithExiv2([&] { return Exiv2::ImageFactory::open(path); }, params, fillImageInfo);
  // A TIFF-structured file without a TIFF extension that exiv2 read is marked as RAW.
  if (ok && fillImageInfo && isTiff) params.FileType = kFileTypeRAW;
  return ok;
}

namespace {

bool MergeInto(const TIOParams& meta, TIOParams& params, bool withIccProfile) {
  // Each block replaces the set's only when the file had one, so a file without XMP leaves the
  // set's XMP alone.
  if (!meta.IPTC_Info.Empty()) params.IPTC_Info = meta.IPTC_Info;
  if (!meta.XMP_Info.empty()) params.XMP_Info = meta.XMP_Info;
  if (withIccProfile && !meta.InputICCProfile.empty()) params.InputICCProfile = meta.InputICCProfile;
  if (!meta.EXIF_HasEXIFData) return false;
  // The whole EXIF record is copied through its base class, and the TIFF orientation follows the
  // EXIF one. The return value reports only whether EXIF was merged; IPTC and XMP may have been
  // merged even when it is false.
  static_cast<ExifRecord&>(params) = static_cast<const ExifRecord&>(meta);
  params.TIFF_Orientation = meta.EXIF_Orientation;
  return true;
}

}  // namespace

bool MergeFileMetadata(const std::string& path, TIOParams& params) {
  TIOParams meta;
  // The file's ICC profile is never merged here, and with fillImageInfo false the set's size is
  // not touched.
  if (!ReadFileMetadata(path, meta, false)) return false;
  return MergeInto(meta, params, false);
}

bool MergeContainerMetadata(std::span<const uint8_t> file, TIOParams& params, bool withIccProfile) {
  // Unlike ReadFileMetadata, non-WebP bytes go straight to exiv2, JPEG and TIFF included.
  if (file.empty() || IsOversizedCrw(file)) return false;
  TIOParams meta;
  if (IsWebpFile(file)) {
    ReadWebpMetadata(file, meta, false);
    return MergeInto(meta, params, withIccProfile);
  }
  // exiv2 reads the caller's bytes in place (its memory stream copies nothing until written).
  const bool ok = ReadWithExiv2(
      [&] { return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.data()), static_cast<long>(file.size())); },
      meta, false);
  return ok && MergeInto(meta, params, withIccProfile);
}

void ClearLoadedMetadata(TIOParams& params) {
  params.ResetEXIF();
  params.IPTC_Info.Clear();
  params.IPTC_Info.SetUserChanged(false);
  params.XMP_Info.clear();
  params.InputICCProfile.clear();
  params.JPEG_MarkerList.clear();
  params.PNG_TextKeys.clear();
  params.PNG_TextValues.clear();
}

std::vector<uint8_t> ExifTiffToEmbed(const TIOParams& params) {
  // Once kept blocks are present, they are used even when their EXIF is empty; then no EXIF is
  // embedded, whatever the record holds.
  if (params.KeptMetadata.present) return params.KeptMetadata.exif;
  return params.EXIF_HasEXIFData ? WriteExifTiff(params) : std::vector<uint8_t>();
}

// The returned reference points into params and stays valid only as long as params does.
const std::string& XmpPacketToEmbed(const TIOParams& params) {
  return params.KeptMetadata.present ? params.KeptMetadata.xmp : params.XMP_Info;
}

std::vector<uint8_t> BuildExifApp1(const TIOParams& params) {
  if (params.KeptMetadata.present) {
    const std::vector<uint8_t>& exif = params.KeptMetadata.exif;
    // Kept EXIF is never trimmed: a TIFF form over 65527 bytes means no EXIF segment.
    if (exif.empty() || exif.size() + 6 > kMaxSegmentPayload) return {};
    std::vector<uint8_t> out(kExifId, kExifId + 6);
    out.insert(out.end(), exif.begin(), exif.end());
    return out;
  }
  if (!params.EXIF_HasEXIFData) return {};
  std::vector<uint8_t> out(kExifId, kExifId + 6);
  std::vector<uint8_t> tiffForm = WriteExifTiff(params);
  // A record whose TIFF form exceeds 65527 bytes is rebuilt from a copy without its maker note. If
  // that still does not fit, no segment is written.
  if (tiffForm.size() + 6 > kMaxSegmentPayload && !params.EXIF_MakerNote.Empty()) {
    // A segment cannot hold more: the maker note goes first.
    TIOParams copy(params);
    copy.EXIF_MakerNote = {};
    tiffForm = WriteExifTiff(copy);
  }
  if (tiffForm.size() + 6 > kMaxSegmentPayload) return {};
  out.insert(out.end(), tiffForm.begin(), tiffForm.end());
  return out;
}

std::vector<uint8_t> BuildIptcApp13(const TIOParams& params) {
  if (params.KeptMetadata.present) {
    const std::vector<uint8_t>& resources = params.KeptMetadata.photoshop;
    // With kept blocks, the rebuilt Photoshop resources go in whole, and the record's IPTC list is
    // not consulted.
    if (resources.empty() || resources.size() + sizeof kPhotoshopId > kMaxSegmentPayload) return {};
    std::vector<uint8_t> out(kPhotoshopId, kPhotoshopId + sizeof kPhotoshopId);
    out.insert(out.end(), resources.begin(), resources.end());
    return out;
  }
  if (params.IPTC_Info.Empty()) return {};
  const std::vector<uint8_t> iptc = BuildIPTCBlock(params.IPTC_Info);
  std::vector<uint8_t> out(kPhotoshopId, kPhotoshopId + sizeof kPhotoshopId);
  // Resource 0x0404 with an empty name: a zero count byte plus a pad byte. For a 101-byte record
  // the payload is 14 + 8 + 4 + 101 + 1 = 128 bytes.
  const uint8_t header[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
  out.insert(out.end(), header, header + sizeof header);
  const auto n = static_cast<uint32_t>(iptc.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), iptc.begin(), iptc.end());
  if (n & 1) out.push_back(0);
  if (out.size() > kMaxSegmentPayload) return {};
  return out;
}

std::vector<uint8_t> BuildKeptXmpApp1(const TIOParams& params) {
  const std::string& xmp = params.KeptMetadata.xmp;
  // This segment exists only for kept blocks; without them, the XMP is written elsewhere from the
  // record.
  if (!params.KeptMetadata.present || xmp.empty() ||
      xmp.size() + sizeof kXmpId > kMaxSegmentPayload)
    return {};
  std::vector<uint8_t> out(kXmpId, kXmpId + sizeof kXmpId);
  out.insert(out.end(), xmp.begin(), xmp.end());
  return out;
}

void EmbedMetadataInTiff(std::vector<uint8_t>& file, const TIOParams& params) {
  if (params.KeptMetadata.present) {
    EmbedKeptMetadataInTiff(file, params.KeptMetadata);
    return;
  }
  const bool withExif = params.EXIF_HasEXIFData;
  const bool withIptc = !params.IPTC_Info.Empty();
  const bool withXmp = !params.XMP_Info.empty();
  // With nothing to add, the file is left exactly as it was.
  if (!withExif && !withIptc && !withXmp) return;
  const tiff::Reader rd(file);
  if (!rd.Valid()) throw Error("The file is not a TIFF file");
  uint32_t next = 0;
  // `next` receives the offset of directory 1, so the new directory 0 can link to the same chain.
  const auto entries = rd.ReadIfd(rd.FirstIfd(), &next);
  if (entries.empty()) throw Error("The TIFF file has no image directory");
  // The existing entries, copied as they are (values out of line stay where they are).
  std::vector<tiff::OutIfd> ifds(1);
  std::vector<uint16_t> present;
  const uint32_t count = rd.U16At(rd.FirstIfd());
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = rd.FirstIfd() + 2 + static_cast<size_t>(i) * 12;
    tiff::OutEntry e;
    e.tag = rd.U16At(at);
    e.type = rd.U16At(at + 2);
    e.count = rd.U32At(at + 4);
    // EXIF and GPS pointers and the IPTC tag are always left out, even when no EXIF is written.
    // The Photoshop and XMP tags are left out only when a new IPTC record or packet replaces them.
    if (e.tag == 34665 || e.tag == 34853 || e.tag == 33723 || (withIptc && e.tag == 34377) ||
        (withXmp && e.tag == 700))
      continue;
    e.raw = true;
    // The raw value field is copied as is, so values stored out of line stay where they are in the
    // file.
    std::memcpy(e.rawValue.data(), file.data() + at + 8, 4);
    present.push_back(e.tag);
    ifds[0].entries.push_back(std::move(e));
  }
  if (withExif) exif::AddExifEntries(params, ifds, 1, present);
  if (withIptc) {
    std::vector<uint8_t> iptc = BuildIPTCBlock(params.IPTC_Info);
    const auto n = static_cast<uint32_t>(iptc.size());
    ifds[0].Add(33723, tiff::kUndefined, n, std::move(iptc));
  }
  if (withXmp) {
    std::vector<uint8_t> xmp(params.XMP_Info.begin(), params.XMP_Info.end());
    const auto n = static_cast<uint32_t>(xmp.size());
    ifds[0].Add(700, tiff::kByte, n, std::move(xmp));
  }
  // The new directory must start on a word boundary, so an odd-sized file gets one pad byte.
  if (file.size() & 1) file.push_back(0);
  const auto base = static_cast<uint32_t>(file.size());
  // The new directory is appended at the file's end, and the old directory 0 stays in the file
  // unreferenced.
  const std::vector<uint8_t> block = tiff::Serialize(std::move(ifds), false, base, next, nullptr, rd.BigEndian());
  file.insert(file.end(), block.begin(), block.end());
  // Point the header at the new directory 0.
  if (rd.BigEndian()) {
    for (int i = 0; i < 4; ++i) file[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(base >> (24 - 8 * i));
  } else {
    for (int i = 0; i < 4; ++i) file[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(base >> (8 * i));
  }
}

}  // namespace vantrel
