#pragma once
// Metadata of image files into a parameter set, and back into written JPEG and TIFF files.
// Entry points for the codecs:
//
//   Readers: after decoding (or instead of decoding, for the information window), call
//     ReadJpegMetadata / ReadTiffMetadata with the whole file's bytes, or ReadFileMetadata
//     with a path for any format (WebP from its chunks; camera RAW, PNG, HEIF, ... through
//     exiv2, which never sees a CRW file larger than a camera writes: it reads them whole).
//     They fill the EXIF record, the IPTC list, XMP_Info, the ICC profile (InputICCProfile,
//     kept only when well-formed; JPEG chunks only as a complete sequence, see icc_profile.h)
//     and, for JPEG, the marker list: every APPn and COM segment except those a writer
//     regenerates from the set (APP0 JFIF, APP1 Exif, APP2 ICC, APP13 Photoshop, APP14 Adobe).
//     They never throw on damaged metadata: what cannot be read is left unset.
//
//   JPEG writer: write BuildExifApp1(params) as an APP1 segment (when non-empty),
//     BuildIptcApp13(params) as an APP13 segment (when non-empty), then the JPEG_MarkerList
//     segments as they are, after SOI / JFIF. Each result is the segment payload without the
//     marker and length bytes (at most 65533 bytes; an oversized maker note is dropped).
//
//   TIFF writer: after libtiff has produced the file, EmbedMetadataInTiff(bytes, params) adds
//     the EXIF directory tags, the EXIF / GPS sub-directories and the IPTC tag 33723 to the
//     first image directory (rewritten at the end of the file; image data stays where it is).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

class TIOParams;

// JPEG file bytes: APP1 "Exif\0\0" (EXIF record), APP13 "Photoshop 3.0" resource 0x0404
// (IPTC-IIM), APP1 XMP packet, APP2 ICC profile chunks. Does not touch Width/Height.
void ReadJpegMetadata(std::span<const uint8_t> file, TIOParams& params);

// TIFF file bytes (classic TIFF, either byte order): directory 0 as EXIF directory 0 plus its
// EXIF / GPS pointers, tag 33723 (IPTC), 34377 (Photoshop resources), 700 (XMP), 34675 (ICC).
void ReadTiffMetadata(std::span<const uint8_t> file, TIOParams& params);

// Any file: JPEG and TIFF by the functions above, WebP from its EXIF, XMP and ICCP chunks (found
// by their lengths; nothing else is read), everything else through exiv2. Fills the
// image description fields a loader would when `fillImageInfo` is true (Width, Height,
// OriginalWidth/Height, BitsPerSample, SamplesPerPixel, DpiX/DpiY, FileType) as far as the
// container tells them without decoding. Returns false when the file cannot be read.
bool ReadFileMetadata(const std::string& path, TIOParams& params, bool fillImageInfo = true);

// For a loader that decodes through a library of its own (camera RAW through LibRaw, PNG,
// WebP, HEIF): reads the file's metadata as ReadFileMetadata does and, when it found EXIF data,
// replaces the EXIF record (and the orientation shared with TIFF_Orientation) and the IPTC list
// of `params`; DpiX/DpiY and the image fields stay as the loader set them. Returns whether EXIF
// data was found.
bool MergeFileMetadata(const std::string& path, TIOParams& params);

// The same for a loader that already holds the whole file in memory (read in place, no second
// read of the file): EXIF record, IPTC list and XMP (through exiv2; WebP's from its chunks), and
// the ICC profile when `withIccProfile` is true and the file has a well-formed one. Used by the
// camera RAW, WebP and JPEG 2000 readers. Returns whether EXIF data was found.
bool MergeContainerMetadata(std::span<const uint8_t> file, TIOParams& params, bool withIccProfile);

// The metadata chunks of a WebP file, found by walking its chunks by their lengths (nothing else
// is read): the "EXIF" chunk's TIFF form (a "Exif\0\0" some writers put in front left out), the
// "XMP " packet and the "ICCP" profile; empty where absent or when `file` is no WebP.
struct WebpMetadataChunks {
  std::span<const uint8_t> exif, xmp, icc;
};
WebpMetadataChunks FindWebpMetadataChunks(std::span<const uint8_t> file);

// Whether exiv2 may be handed `file` to read its metadata: not a WebP file (exiv2 sets memory
// aside for every chunk it passes, the picture's too; FindWebpMetadataChunks reads them) and not
// a CRW file larger than a camera writes (exiv2 reads those whole).
bool Exiv2MayReadMetadataOf(std::span<const uint8_t> file);

// Forgets the metadata of the image loaded before (EXIF record, IPTC list, XMP, input ICC
// profile, JPEG markers, PNG texts); loading an image starts with this, so a file without
// metadata never shows another photo's.
void ClearLoadedMetadata(TIOParams& params);

// The blocks a writer embeds. While the set holds a photo's kept metadata (KeptMetadata, see
// core/metadata/kept_metadata.h), they are its blocks, and nothing is built from the EXIF record,
// the IPTC list or XMP_Info.
//
// The EXIF block in TIFF form: the kept one, else WriteExifTiff(params) when EXIF_HasEXIFData,
// else empty.
std::vector<uint8_t> ExifTiffToEmbed(const TIOParams& params);
// The XMP packet: the kept one, else XMP_Info.
const std::string& XmpPacketToEmbed(const TIOParams& params);
// APP1 payload "Exif\0\0" + ExifTiffToEmbed(params), else empty. Oversized (beyond one
// segment): the record's maker note goes first; a kept block has been fitted by exiv2 already.
std::vector<uint8_t> BuildExifApp1(const TIOParams& params);
// APP13 payload "Photoshop 3.0\0" + the kept Photoshop resources, or + 8BIM resource 0x0404
// holding the IPTC list; else empty.
std::vector<uint8_t> BuildIptcApp13(const TIOParams& params);
// APP1 payload "http://ns.adobe.com/xap/1.0/\0" + the kept XMP packet; empty without kept
// metadata (a JPEG's own XMP then travels among its kept APP1 markers) or when it does not fit.
std::vector<uint8_t> BuildKeptXmpApp1(const TIOParams& params);

// Adds the metadata to a classic TIFF file produced by another writer (see above; the kept
// metadata through exiv2, EmbedKeptMetadataInTiff; otherwise also XMP_Info as tag 700). Throws
// vantrel::Error when the bytes are not a TIFF file.
void EmbedMetadataInTiff(std::vector<uint8_t>& tiff, const TIOParams& params);

}  // namespace vantrel
