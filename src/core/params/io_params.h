#pragma once
// TIOParams: the format-parameter set every loader and writer carries. It describes the image
// last loaded (file name, type, size, depth, resolution, palette), holds the loading options,
// the writing options of every format, the camera-RAW development options and the metadata
// (EXIF record, IPTC list, dictionary, ICC profiles, JPEG markers, annotations).
//
// Readers (codecs) fill the fields directly; writers read the options of their format. The
// linked setters below keep related fields together (ImageIndex and its per-format copies,
// DpiX and EXIF_XResolution, ...); a codec that sets one of those should use the setter.
//
// The field list is one table, VANTREL_TIOPARAMS_FIELDS: each row gives the name, the C++
// type, the default (SetDefaultParams restores it), the stream encoding, the row of the stored
// layout and the first file version that holds it. The table declares the members and drives
// the stream writer/reader and the JSON dump; Assign is a plain copy. Texts are UTF-8 in
// memory; "ANSI" texts are Windows-1252 in the stream.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/colors.h"
#include "core/params/io_dictionary.h"
#include "core/params/exif_record.h"
#include "core/params/iptc.h"

namespace vantrel {

// ---- Enumerations (stored as their ordinal in one byte) ------------------------------------

enum TIOTIFFCompression : uint8_t {
  ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX,
  ioTIFF_LZW, ioTIFF_OLDJPEG, ioTIFF_JPEG, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE,
  ioTIFF_UNKNOWN
};
enum TIOTIFFPhotometInterpret : uint8_t {
  ioTIFF_WHITEISZERO, ioTIFF_BLACKISZERO, ioTIFF_RGB, ioTIFF_RGBPALETTE, ioTIFF_TRANSPMASK,
  ioTIFF_CMYK, ioTIFF_YCBCR, ioTIFF_CIELAB
};
enum TIOJPEGColorspace : uint8_t { ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK };
enum TIOByteOrder : uint8_t { ioBigEndian, ioLittleEndian };
enum TIEGIFAction : uint8_t { ioGIF_None, ioGIF_DontRemove, ioGIF_DrawBackground, ioGIF_RestorePrev };
enum TIOJPEGDctMethod : uint8_t { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
enum TIOJPEGCromaSubsampling : uint8_t { ioJPEG_MEDIUM, ioJPEG_HIGH, ioJPEG_NONE };
enum TIOJPEGScale : uint8_t { ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH };
enum TIOJ2000ColorSpace : uint8_t { ioJ2000_GRAYLEV, ioJ2000_RGB, ioJ2000_YCbCr };
enum TIOJ2000ScalableBy : uint8_t { ioJ2000_Rate, ioJ2000_Resolution };
enum TIOPCXCompression : uint8_t { ioPCX_UNCOMPRESSED, ioPCX_RLE };
enum TIOBMPVersion : uint8_t { ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2, ioBMP_V3, ioBMP_V4, ioBMP_V5 };
enum TIOBMPCompression : uint8_t { ioBMP_UNCOMPRESSED, ioBMP_RLE };
enum TIOICOFormat : uint8_t { ieifICO, ieifPNG };
enum TIOPNGFilter : uint8_t {
  ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH, ioPNG_FILTER_UP, ioPNG_FILTER_AVG,
  ioPNG_FILTER_ALL
};
enum TIEDicomRange : uint8_t { iedrAdjust, iedrSetBlackWhite };
enum TIEDicomCompression : uint8_t {
  iedcUncompressed_Implicit, iedcUncompressed, iedcUncompressed_BE, iedcRLE, iedcLSJPEG1,
  iedcLSJPEG2, iedcJPEG, iedcJPEG12Bit, iedcJPEG2000, iedcLosslessJPEG2000, iedcMPEG
};
enum TIOPSCompression : uint8_t { ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D, ioPS_JPEG };
enum TIOPDFCompression : uint8_t {
  ioPDF_UNCOMPRESSED, ioPDF_RLE, ioPDF_G4FAX, ioPDF_G3FAX2D, ioPDF_JPEG, ioPDF_LZW
};
enum TIOBMPRAWChannelOrder : uint8_t { coRGB, coBGR };
enum TIOBMPRAWPlanes : uint8_t { plInterleaved, plPlanar };
enum TIOBMPRAWDataFormat : uint8_t { dfBinary, dfTextDecimal, dfTextHex };
enum TIERAWHighlight : uint8_t {
  ieRAWHighlightClip, ieRAWHighlightUnclip, ieRAWHighlightBlend, ieRAWHighlightRebuild1,
  ieRAWHighlightRebuild2, ieRAWHighlightRebuild3, ieRAWHighlightRebuild4,
  ieRAWHighlightRebuild5, ieRAWHighlightRebuild6, ieRAWHighlightRebuild7
};
enum TIERAWInterpolation : uint8_t {
  ieRAWInterpolationLinear, ieRAWInterpolationVNG, ieRAWInterpolationPPG,
  ieRAWInterpolationAHD, ieRAWInterpolationDCB
};
enum TIERAWOutputColorSpace : uint8_t {
  iercsRAW, iercsSRGB, iercsADOBE, iercsWIDE, iercsPROPHOTO, iercsXYZ
};
enum TIERAWEmbeddedJpegLoading : uint8_t { ierlDefault, ierlScaled, ierlWIC };

// File-type codes named by the program (others belong to the codecs).
inline constexpr int32_t kFileTypeTIFF = 1;
inline constexpr int32_t kFileTypeGIF = 2;
inline constexpr int32_t kFileTypeJPEG = 3;
inline constexpr int32_t kFileTypePCX = 4;
inline constexpr int32_t kFileTypeBMP = 5;
inline constexpr int32_t kFileTypePNG = 8;
inline constexpr int32_t kFileTypeTGA = 11;
inline constexpr int32_t kFileTypeJP2 = 13;
inline constexpr int32_t kFileTypeJ2K = 14;
inline constexpr int32_t kFileTypePDF = 18;
inline constexpr int32_t kFileTypeRAW = 20;

// ---- Block types ---------------------------------------------------------------------------

// Extra JPEG markers kept for writing: marker type byte (0xE1 = APP1, ...) and segment data
// without the marker and length bytes.
struct JpegMarkerSegment {
  uint8_t type = 0;
  std::vector<uint8_t> data;
  friend bool operator==(const JpegMarkerSegment&, const JpegMarkerSegment&) = default;
};
using TIEMarkerList = std::vector<JpegMarkerSegment>;

struct TIEDicomTags;
struct DicomTag {
  int16_t group = 0;
  int16_t element = 0;
  uint8_t vr = 0;  // value-representation code
  std::vector<uint8_t> data;
  std::vector<TIEDicomTags> children;  // child tag lists
  friend bool operator==(const DicomTag&, const DicomTag&);
};
struct TIEDicomTags {
  std::vector<DicomTag> tags;
  friend bool operator==(const TIEDicomTags&, const TIEDicomTags&) = default;
};

using TIEImagePackAnnot = std::vector<uint8_t>;  // opaque annotation data
using TIEICC = std::vector<uint8_t>;             // raw profile bytes; empty = no profile

struct TIEWicCodecInfo {
  std::string Name;
  std::string Author;
  std::string Version;
  friend bool operator==(const TIEWicCodecInfo&, const TIEWicCodecInfo&) = default;
};

// The photo's own metadata an export carries over whole (--keep-metadata), as blocks ready to
// embed: read from the photo's file with exiv2, with only what the export changes changed
// (orientation, pixel size, thumbnail, colour space, and the places stripped on request). While
// `present`, the JPEG, TIFF, PNG, WebP and AVIF writers embed these instead of what they would
// build from the EXIF record, the IPTC list and XMP_Info, so the record keeps its own form for
// the window and the stored sets. Never stored.
struct KeptMetadataBlocks {
  bool present = false;
  std::vector<uint8_t> exif;  // TIFF form: header, directory 0, its sub-directories; may be empty
  std::vector<uint8_t> iptc;  // IPTC-IIM datasets (TIFF tag 33723); may be empty
  std::vector<uint8_t> photoshop;  // Photoshop image resources with `iptc` as resource 0x0404
  std::string xmp;                 // XMP packet; may be empty
  friend bool operator==(const KeptMetadataBlocks&, const KeptMetadataBlocks&) = default;
};

struct IcoSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const IcoSize&, const IcoSize&) = default;
};
using IcoSizeList = std::array<IcoSize, 32>;
using IcoBitCounts = std::array<int32_t, 32>;
inline constexpr IcoBitCounts kDefaultIcoBitCounts = {8};
using RawUserWhiteBalance = std::array<double, 4>;
using ColorTable = std::vector<TRGB>;
using StringList = std::vector<std::string>;
using ByteArray = std::vector<uint8_t>;

inline constexpr TRGB kRGBBlack = {0, 0, 0};
inline constexpr TRGB kRGBWhite = {255, 255, 255};

// Stream encodings of the table (see io_params_stream.cpp).
enum class IOEnc : uint8_t {
  None,           // in memory only
  Int32, Bool8, Enum8, Double, Colour,
  DateTime,       // double, days since 1899-12-30
  Ansi,           // UTF-8 in memory, int32 count + Windows-1252 bytes in the stream
  Wide,           // UTF-8 in memory, int32 count + UTF-16LE in the stream
  TextList, Bytes, ColorMap, Markers, Iptc, Dicom, Annot, Icc, Dict, IcoSizes, IcoBitCount,
  WhiteBalance4, Wic,
  FrameDelay,     // double; int32 in files older than 45
};

// X(Name, Type, Default, Encoding, Row, FirstVersion) in stream order. Row 0 = never stored.
// Rows 1 (magic), 2 (version), 4 (EXIF block) and 90 (unused bytes) hold no field of this
// table and are written by the stream code between the rows around them.
#define VANTREL_TIOPARAMS_FIELDS(X)                                                        \
  X(Dict, TIEDictionary, {}, Dict, 3, 51)                                                  \
  X(FileName, std::string, {}, Ansi, 5, 0)                                                 \
  X(FileType, int32_t, 0, Int32, 6, 0)                                                     \
  X(BitsPerSample, int32_t, 8, Int32, 7, 0)                                                \
  X(SamplesPerPixel, int32_t, 3, Int32, 7, 0)                                              \
  X(Width, int32_t, 0, Int32, 7, 0)                                                        \
  X(Height, int32_t, 0, Int32, 7, 0)                                                       \
  X(LoadToWidth, int32_t, 0, Int32, 8, 100)                                                \
  X(LoadToHeight, int32_t, 0, Int32, 8, 100)                                               \
  X(AutoScaleImport, bool, false, Bool8, 9, 100)                                           \
  X(DpiX, int32_t, 300, Int32, 10, 0)                                                      \
  X(DpiY, int32_t, 300, Int32, 10, 0)                                                      \
  X(ColorMap, ColorTable, {}, ColorMap, 11, 0)                                             \
  X(ImageIndex, int32_t, 0, Int32, 13, 25)                                                 \
  X(ImageCount, int32_t, 0, Int32, 13, 25)                                                 \
  X(GetThumbnail, bool, false, Bool8, 14, 25)                                              \
  X(GetMetaData, bool, true, Bool8, 15, 80)                                                \
  X(EnableAdjustOrientation, bool, false, Bool8, 16, 38)                                   \
  X(IsResource, bool, false, Bool8, 17, 44)                                                \
  X(TIFF_Compression, TIOTIFFCompression, ioTIFF_UNCOMPRESSED, Enum8, 18, 0)               \
  X(TIFF_ImageIndex, int32_t, 0, Int32, 19, 0)                                             \
  X(TIFF_PhotometInterpret, TIOTIFFPhotometInterpret, ioTIFF_RGB, Enum8, 20, 0)            \
  X(TIFF_PlanarConf, int32_t, 1, Int32, 21, 0)                                             \
  X(TIFF_NewSubfileType, int32_t, 0, Int32, 22, 47)                                        \
  X(TIFF_XPos, int32_t, 0, Int32, 23, 0)                                                   \
  X(TIFF_YPos, int32_t, 0, Int32, 23, 0)                                                   \
  X(TIFF_DocumentName, std::string, {}, Ansi, 24, 0)                                       \
  X(TIFF_ImageDescription, std::string, {}, Ansi, 24, 0)                                   \
  X(TIFF_PageName, std::string, {}, Ansi, 24, 0)                                           \
  X(TIFF_PageNumber, int32_t, -1, Int32, 25, 0)                                            \
  X(TIFF_PageCount, int32_t, -1, Int32, 25, 0)                                             \
  X(TIFF_ImageCount, int32_t, 0, Int32, 26, 4)                                             \
  X(TIFF_Orientation, int32_t, 1, Int32, 27, 6)                                            \
  X(TIFF_JPEGQuality, int32_t, 80, Int32, 28, 10)                                          \
  X(TIFF_JPEGColorSpace, TIOJPEGColorspace, ioJPEG_YCbCr, Enum8, 29, 16)                   \
  X(TIFF_FillOrder, int32_t, 1, Int32, 30, 26)                                             \
  X(TIFF_ZIPCompression, int32_t, 1, Int32, 31, 30)                                        \
  X(TIFF_SubIndex, int32_t, -1, Int32, 32, 31)                                             \
  X(TIFF_ByteOrder, TIOByteOrder, ioLittleEndian, Enum8, 33, 32)                           \
  X(TIFF_GetTile, int32_t, -1, Int32, 34, 40)                                              \
  X(TIFF_StripCount, int32_t, 0, Int32, 35, 46)                                            \
  X(TIFF_BigTIFF, bool, false, Bool8, 36, 51)                                              \
  X(TIFF_Normalize32fImages, bool, true, Bool8, 37, 90)                                    \
  X(TIFF_PhotoshopImageResources, ByteArray, {}, Bytes, 38, 50)                            \
  X(TIFF_PhotoshopImageSourceData, ByteArray, {}, Bytes, 38, 50)                           \
  X(GIF_Version, std::string, "GIF89a", Ansi, 39, 0)                                       \
  X(GIF_ImageIndex, int32_t, 0, Int32, 40, 0)                                              \
  X(GIF_XPos, int32_t, 0, Int32, 40, 0)                                                    \
  X(GIF_YPos, int32_t, 0, Int32, 40, 0)                                                    \
  X(GIF_DelayTime, int32_t, 0, Int32, 40, 0)                                               \
  X(GIF_FlagTranspColor, bool, false, Bool8, 41, 0)                                        \
  X(GIF_TranspColor, TRGB, kRGBBlack, Colour, 41, 0)                                       \
  X(GIF_Interlaced, bool, false, Bool8, 41, 0)                                             \
  X(GIF_WinWidth, int32_t, 0, Int32, 42, 0)                                                \
  X(GIF_WinHeight, int32_t, 0, Int32, 42, 0)                                               \
  X(GIF_Background, TRGB, kRGBBlack, Colour, 43, 0)                                        \
  X(GIF_Ratio, int32_t, 0, Int32, 43, 0)                                                   \
  X(GIF_ImageCount, int32_t, 0, Int32, 44, 4)                                              \
  X(GIF_Comments, StringList, {}, TextList, 45, 9)                                         \
  X(GIF_Action, TIEGIFAction, ioGIF_DrawBackground, Enum8, 46, 12)                         \
  X(GIF_RAWLoad, bool, false, Bool8, 47, 49)                                               \
  X(JPEG_ColorSpace, TIOJPEGColorspace, ioJPEG_YCbCr, Enum8, 48, 0)                        \
  X(JPEG_Quality, int32_t, 80, Int32, 48, 0)                                               \
  X(JPEG_DCTMethod, TIOJPEGDctMethod, ioJPEG_ISLOW, Enum8, 48, 0)                          \
  X(JPEG_OptimalHuffman, bool, false, Bool8, 48, 0)                                        \
  X(JPEG_Smooth, int32_t, 0, Int32, 48, 0)                                                 \
  X(JPEG_Progressive, bool, false, Bool8, 48, 0)                                           \
  X(JPEG_Scale, TIOJPEGScale, ioJPEG_FULLSIZE, Enum8, 49, 1)                               \
  X(JPEG_MarkerList, TIEMarkerList, {}, Markers, 50, 4)                                    \
  X(OriginalWidth, int32_t, 0, Int32, 51, 7)                                               \
  X(OriginalHeight, int32_t, 0, Int32, 51, 7)                                              \
  X(JPEG_EnableAdjustOrientation, bool, false, Bool8, 52, 20)                              \
  X(JPEG_GetExifThumbnail, bool, false, Bool8, 52, 20)                                     \
  X(JPEG_CromaSubsampling, TIOJPEGCromaSubsampling, ioJPEG_HIGH, Enum8, 53, 39)            \
  X(J2000_ColorSpace, TIOJ2000ColorSpace, ioJ2000_RGB, Enum8, 54, 8)                       \
  X(J2000_Rate, double, 0.95, Double, 54, 8)                                               \
  X(J2000_ScalableBy, TIOJ2000ScalableBy, ioJ2000_Rate, Enum8, 54, 8)                      \
  X(J2000_SubSamplingH, int32_t, 1, Int32, 55, 83)                                         \
  X(J2000_SubSamplingV, int32_t, 1, Int32, 55, 83)                                         \
  X(J2000_Reduce, int32_t, 0, Int32, 55, 83)                                               \
  X(J2000_Quality, double, 100.0, Double, 55, 83)                                          \
  X(PCX_Version, int32_t, 5, Int32, 56, 0)                                                 \
  X(PCX_Compression, TIOPCXCompression, ioPCX_RLE, Enum8, 56, 0)                           \
  X(BMP_Version, TIOBMPVersion, ioBMP_BM3, Enum8, 56, 0)                                   \
  X(BMP_Compression, TIOBMPCompression, ioBMP_UNCOMPRESSED, Enum8, 56, 0)                  \
  X(BMP_HandleTransparency, bool, false, Bool8, 57, 28)                                    \
  X(ICO_ImageIndex, int32_t, 0, Int32, 58, 1)                                              \
  X(ICO_Background, TRGB, kRGBWhite, Colour, 59, 3)                                        \
  X(ICO_Sizes, IcoSizeList, {}, IcoSizes, 60, 11)                                          \
  X(ICO_BitCount, IcoBitCounts, kDefaultIcoBitCounts, IcoBitCount, 60, 11)                 \
  X(ICO_Format, TIOICOFormat, ieifICO, Enum8, 61, 87)                                      \
  X(CUR_ImageIndex, int32_t, 0, Int32, 62, 1)                                              \
  X(CUR_XHotSpot, int32_t, 0, Int32, 62, 1)                                                \
  X(CUR_YHotSpot, int32_t, 0, Int32, 62, 1)                                                \
  X(CUR_Background, TRGB, kRGBWhite, Colour, 63, 3)                                        \
  X(PNG_Interlaced, bool, false, Bool8, 64, 0)                                             \
  X(PNG_Background, TRGB, kRGBBlack, Colour, 64, 0)                                        \
  X(PNG_Filter, TIOPNGFilter, ioPNG_FILTER_NONE, Enum8, 64, 0)                             \
  X(PNG_Compression, int32_t, 5, Int32, 64, 0)                                             \
  X(PNG_TextKeys, StringList, {}, TextList, 65, 23)                                        \
  X(PNG_TextValues, StringList, {}, TextList, 65, 23)                                      \
  X(DICOM_Tags, TIEDicomTags, {}, Dicom, 66, 37)                                           \
  X(DICOM_WindowCenterOffset, double, 0, Double, 67, 48)                                   \
  X(DICOM_Range, TIEDicomRange, iedrAdjust, Enum8, 67, 48)                                 \
  X(DICOM_Compression, TIEDicomCompression, iedcUncompressed, Enum8, 68, 50)               \
  X(DICOM_JPEGQuality, int32_t, 80, Int32, 68, 50)                                         \
  X(DICOM_J2000Rate, double, 0.07, Double, 68, 50)                                         \
  X(DICOM_RescaleIntercept, double, 0, Double, 69, 52)                                     \
  X(DICOM_RescaleSlope, double, 1.0, Double, 69, 52)                                       \
  X(DICOM_WindowCenter, double, 0, Double, 70, 62)                                         \
  X(DICOM_WindowWidth, double, 0, Double, 70, 62)                                          \
  X(DICOM_ContainsImage, bool, true, Bool8, 71, 91)                                        \
  X(PSD_LoadLayers, bool, false, Bool8, 72, 27)                                            \
  X(PSD_ReplaceLayers, bool, true, Bool8, 73, 34)                                          \
  X(PSD_HasPremultipliedAlpha, bool, false, Bool8, 74, 36)                                 \
  X(PSD_LargeDocumentFormat, bool, false, Bool8, 75, 51)                                   \
  X(PSD_SelectLayer, std::string, {}, Ansi, 75, 51)                                        \
  X(PSD_HasMergedImage, bool, true, Bool8, 76, 76)                                         \
  X(HDP_ImageQuality, double, 0.9, Double, 77, 41)                                         \
  X(HDP_Lossless, bool, false, Bool8, 77, 41)                                              \
  X(TGA_XPos, int32_t, 0, Int32, 78, 3)                                                    \
  X(TGA_YPos, int32_t, 0, Int32, 78, 3)                                                    \
  X(TGA_Compressed, bool, true, Bool8, 78, 3)                                              \
  X(TGA_Descriptor, std::string, {}, Ansi, 79, 3)                                          \
  X(TGA_Author, std::string, {}, Ansi, 79, 3)                                              \
  X(TGA_Date, double, TodayAsDateTime(), DateTime, 80, 3)                                  \
  X(TGA_ImageName, std::string, {}, Ansi, 80, 3)                                           \
  X(TGA_Background, TRGB, kRGBBlack, Colour, 81, 3)                                        \
  X(TGA_AspectRatio, double, 1.0, Double, 81, 3)                                           \
  X(TGA_Gamma, double, 2.2, Double, 81, 3)                                                 \
  X(TGA_GrayLevel, bool, false, Bool8, 81, 3)                                              \
  X(IPTC_Info, TIEIPTCInfoList, {}, Iptc, 82, 4)                                           \
  X(PXM_Comments, StringList, {}, TextList, 83, 5)                                         \
  X(AVI_FrameCount, int32_t, 0, Int32, 84, 6)                                              \
  X(AVI_FrameDelayTime, double, 0, FrameDelay, 84, 6)                                      \
  X(PS_PaperWidth, int32_t, 595, Int32, 85, 14)                                            \
  X(PS_PaperHeight, int32_t, 842, Int32, 85, 14)                                           \
  X(PS_Compression, TIOPSCompression, ioPS_G4FAX, Enum8, 85, 14)                           \
  X(PS_Title, std::string, "No Title", Ansi, 85, 14)                                       \
  X(PDF_PaperWidth, int32_t, 595, Int32, 86, 14)                                           \
  X(PDF_PaperHeight, int32_t, 842, Int32, 86, 14)                                          \
  X(PDF_PageMargin, int32_t, 0, Int32, 87, 76)                                             \
  X(PDF_Compression, TIOPDFCompression, ioPDF_G4FAX, Enum8, 88, 14)                        \
  X(PDF_Title, std::string, {}, Wide, 89, 101)                                             \
  X(PDF_Author, std::string, {}, Wide, 89, 101)                                            \
  X(PDF_Subject, std::string, {}, Wide, 89, 101)                                           \
  X(PDF_Keywords, std::string, {}, Wide, 89, 101)                                          \
  X(PDF_Creator, std::string, {}, Wide, 89, 101)                                           \
  X(PDF_Producer, std::string, {}, Wide, 89, 101)                                          \
  X(PDF_CreateDate, std::string, {}, Wide, 89, 101)                                        \
  X(PDF_ModifyDate, std::string, {}, Wide, 89, 101)                                        \
  X(ImagePackAnnot, TIEImagePackAnnot, {}, Annot, 91, 51)                                  \
  X(InputICCProfile, TIEICC, {}, Icc, 92, 17)                                              \
  X(OutputICCProfile, TIEICC, {}, Icc, 92, 17)                                             \
  X(DefaultICCProfile, TIEICC, {}, Icc, 93, 33)                                            \
  X(RAW_HalfSize, bool, false, Bool8, 94, 18)                                              \
  X(RAW_Gamma, double, 2.222, Double, 94, 18)                                              \
  X(RAW_GammaToeSlope, double, 4.5, Double, 95, 76)                                        \
  X(RAW_Bright, double, 1.0, Double, 96, 18)                                               \
  X(RAW_AutoBright, bool, true, Bool8, 97, 76)                                             \
  X(RAW_Highlight, TIERAWHighlight, ieRAWHighlightClip, Enum8, 97, 76)                     \
  X(RAW_RedScale, double, 1.0, Double, 98, 18)                                             \
  X(RAW_BlueScale, double, 1.0, Double, 98, 18)                                            \
  X(RAW_Interpolation, TIERAWInterpolation, ieRAWInterpolationLinear, Enum8, 99, 76)       \
  X(RAW_QuickInterpolate, bool, true, Bool8, 100, 18)                                      \
  X(RAW_UseAutoWB, bool, false, Bool8, 100, 18)                                            \
  X(RAW_UseCameraWB, bool, false, Bool8, 100, 18)                                          \
  X(RAW_FourColorRGB, bool, false, Bool8, 100, 18)                                         \
  X(RAW_OutputColorSpace, TIERAWOutputColorSpace, iercsSRGB, Enum8, 101, 80)               \
  X(RAW_GetEmbeddedJpeg, bool, false, Bool8, 101, 80)                                      \
  X(RAW_UserWhiteBalance, RawUserWhiteBalance, {}, WhiteBalance4, 101, 80)                 \
  X(RAW_EmbeddedJpegMinWidth, int32_t, 800, Int32, 102, 91)                                \
  X(RAW_EmbeddedJpegMinHeight, int32_t, 800, Int32, 102, 91)                               \
  X(RAW_EmbeddedJpegLoading, TIERAWEmbeddedJpegLoading, ierlDefault, Enum8, 102, 91)       \
  X(RAW_Camera, std::string, {}, Ansi, 103, 18)                                            \
  X(RAW_GetExifThumbnail, bool, false, Bool8, 103, 18)                                     \
  X(RAW_AutoAdjustColors, bool, false, Bool8, 104, 22)                                     \
  X(RAW_ExtraParams, std::string, {}, Ansi, 105, 35)                                       \
  X(RAW_FallbackToEmbeddedJpeg, bool, true, Bool8, 106, 103)                               \
  X(MEDIAFILE_FrameCount, int32_t, 0, Int32, 107, 21)                                      \
  X(MEDIAFILE_FrameDelayTime, double, 0, FrameDelay, 107, 21)                              \
  X(BMPRAW_ChannelOrder, TIOBMPRAWChannelOrder, coRGB, Enum8, 108, 23)                     \
  X(BMPRAW_Planes, TIOBMPRAWPlanes, plInterleaved, Enum8, 108, 23)                         \
  X(BMPRAW_RowAlign, int32_t, 8, Int32, 108, 23)                                           \
  X(BMPRAW_HeaderSize, int32_t, 0, Int32, 108, 23)                                         \
  X(BMPRAW_DataFormat, TIOBMPRAWDataFormat, dfBinary, Enum8, 109, 42)                      \
  X(IEN_Compression, int32_t, -1, Int32, 110, 70)                                          \
  X(IEN_Description, std::string, {}, Wide, 110, 70)                                       \
  X(IEN_LayerCount, int32_t, 0, Int32, 110, 70)                                            \
  X(IEN_Version, int32_t, 0, Int32, 110, 70)                                               \
  X(IEN_GetThumbnail, bool, false, Bool8, 110, 70)                                         \
  X(IEN_StoreBackground, bool, true, Bool8, 111, 81)                                       \
  X(SVG_ImageCompression, int32_t, 8, Int32, 112, 70)                                      \
  X(WIC_CodecInfo, TIEWicCodecInfo, {}, Wic, 113, 82)                                      \
  /* in memory only */                                                                     \
  X(NativePixelFormat, bool, false, None, 0, -1)                                           \
  X(TIFF_EnableAdjustOrientation, bool, false, None, 0, -1)                                \
  X(JPEG_Scale_Used, int32_t, 1, None, 0, -1)                                              \
  X(JPEG_WarningTot, int32_t, 0, None, 0, -1)                                              \
  X(JPEG_WarningCode, int32_t, 0, None, 0, -1)                                             \
  X(PDF_ImageOptions, int32_t, 0, None, 0, -1)                                             \
  X(PDF_FileVersion, int32_t, 0, None, 0, -1)                                              \
  X(XMP_Info, std::string, {}, None, 0, -1)                                                \
  X(XMP_MergePending, bool, false, None, 0, -1)                                            \
  /* what the decoder had to work around (a file that ends early), one English sentence */ \
  X(LoadWarning, std::string, {}, None, 0, -1)                                             \
  X(ImagingAnnot, ByteArray, {}, None, 0, -1)                                              \
  X(KeptMetadata, KeptMetadataBlocks, {}, None, 0, -1)

// Today's local date as a date-time (whole days since 1899-12-30).
double TodayAsDateTime();

inline constexpr int32_t kIOParamsStreamVersion = 115;
inline constexpr const char* kIOParamsMagic = "IEIOPARAMSMAGIC";
inline constexpr const char* kInvalidIOParamsStream =
    "Invalid TIOParams stream. Do not use TIOParams.LoadFromStream or LoadFromFile to load "
    "parameters from image files";

class TIOParams : public ExifRecord {
 public:
#define VANTREL_TIOPARAMS_DECLARE(Name, Type, Default, Enc, Row, Version) Type Name = Default;
  VANTREL_TIOPARAMS_FIELDS(VANTREL_TIOPARAMS_DECLARE)
#undef VANTREL_TIOPARAMS_DECLARE

  // Every field to its default, metadata emptied, the EXIF record reset.
  void SetDefaultParams() { *this = TIOParams(); }
  // Copies every field, stored or not, metadata included.
  void Assign(const TIOParams& source) {
    if (&source != this) *this = source;
  }

  int32_t ColorMapCount() const { return static_cast<int32_t>(ColorMap.size()); }

  // ---- Linked setters ----------------------------------------------------------------------
  // ImageIndex, TIFF_ImageIndex, GIF_ImageIndex, ICO_ImageIndex, CUR_ImageIndex (and the
  // DCX page index, which has no field of its own here) move together.
  void SetImageIndex(int32_t v);
  void SetTIFF_ImageIndex(int32_t v) { SetImageIndex(v); }
  void SetGIF_ImageIndex(int32_t v) { SetImageIndex(v); }
  void SetICO_ImageIndex(int32_t v) { SetImageIndex(v); }
  void SetCUR_ImageIndex(int32_t v) { SetImageIndex(v); }
  void SetDCX_ImageIndex(int32_t v) { SetImageIndex(v); }
  // ImageCount, TIFF_ImageCount, GIF_ImageCount, AVI_FrameCount, MEDIAFILE_FrameCount.
  void SetImageCount(int32_t v);
  void SetTIFF_ImageCount(int32_t v) { SetImageCount(v); }
  void SetGIF_ImageCount(int32_t v) { SetImageCount(v); }
  void SetAVI_FrameCount(int32_t v) { SetImageCount(v); }
  void SetMEDIAFILE_FrameCount(int32_t v) { SetImageCount(v); }
  // EnableAdjustOrientation, TIFF_EnableAdjustOrientation, JPEG_EnableAdjustOrientation.
  void SetEnableAdjustOrientation(bool v);
  // GetThumbnail, JPEG_GetExifThumbnail, RAW_GetExifThumbnail, IEN_GetThumbnail.
  void SetGetThumbnail(bool v);
  void SetJPEG_GetExifThumbnail(bool v);  // it and GetThumbnail
  void SetDpi(int32_t v) { SetDpiX(v); SetDpiY(v); }
  void SetDpiX(int32_t v);  // also EXIF_XResolution
  void SetDpiY(int32_t v);
  void SetEXIF_XResolution(double v);  // also DpiX (truncated)
  void SetEXIF_YResolution(double v);
  void SetTIFF_Orientation(int32_t v);  // and EXIF_Orientation
  void SetEXIF_Orientation(int32_t v) { SetTIFF_Orientation(v); }

  // Resets the EXIF record and drops the first APP1 marker that holds EXIF data.
  void ResetEXIF();

  // Status-line text: "640 x 480 pixels, 16M Colors (24 bit)".
  std::string ImageInfoStr() const;

  // ---- Stream form (io_params_stream.cpp) ---------------------------------------------------
  // The stored form, version 115, magic first.
  std::vector<uint8_t> SaveToBytes() const;
  void SaveToStream(std::vector<uint8_t>& out) const;  // appends
  // Reads the stored form at the start of `data`. With checkMagicString a stream whose first
  // text is not the magic throws Error(kInvalidIOParamsStream) before anything changes;
  // without it the data starts with the version. A damaged stream throws StreamReadError (or
  // Error) and leaves this set unchanged: fields are read into a copy that replaces this one
  // only when the whole stream was read. Returns the number of bytes read.
  size_t LoadFromStream(std::span<const uint8_t> data, bool checkMagicString = true);
  // Writes the file atomically (temporary file + rename).
  void SaveToFile(const std::string& path) const;
  void LoadFromFile(const std::string& path, bool checkMagicString = true);
};

// The JSON object of "vantrel-cli params dump": every stored field under its name (plus the
// EXIF record's fields), colours as [blue, green, red], enumerations by name, byte arrays as
// lower-case hexadecimal, IPTC_Info as [{"record":2,"dataset":25,"text":"sea"}, ...], Dict as
// its JSON text. Two-space indentation.
std::string TIOParamsToJson(const TIOParams& params);

}  // namespace vantrel
