/*
 * Turns the VANTREL_TIOPARAMS_FIELDS row list into the descriptor table that the stream and dump
 * code walk. Every row is expanded twice: once into a static_assert, through Fits, that its
 * encoding matches its member type, and once into a FieldDesc whose member reference comes from
 * MemberOf and whose name list comes from EnumNames. The table is built on the first call to
 * Table() and shared from then on, in the macro's row order, which is also the stored order.
 * EnumName turns a stored enumeration byte back into text with the row's name list.
 */
#include "core/params/io_params_table.h"

#include <type_traits>

namespace vantrel::ioparams {
namespace {

template <typename T>
constexpr bool IsByteEnum() {
  // Only enumerations whose underlying type is uint8_t pass, so Enum8 can store the value in one
  // byte without losing anything.
  if constexpr (std::is_enum_v<T>)
    return std::is_same_v<std::underlying_type_t<T>, uint8_t>;
  else
    return false;
}

// The C++ type each stored encoding reads and writes.
template <typename T>
constexpr bool Fits(IOEnc enc) {
  switch (enc) {
    // None accepts any type because such rows are never read or written.
    case IOEnc::None: return true;
    case IOEnc::Int32: return std::is_same_v<T, int32_t>;
    case IOEnc::Bool8: return std::is_same_v<T, bool>;
    case IOEnc::Enum8: return IsByteEnum<T>();
    case IOEnc::Double:
    case IOEnc::DateTime:
    case IOEnc::FrameDelay: return std::is_same_v<T, double>;
    case IOEnc::Colour: return std::is_same_v<T, TRGB>;
    case IOEnc::Ansi:
    case IOEnc::Wide: return std::is_same_v<T, std::string>;
    case IOEnc::TextList:
      return std::is_same_v<T, StringList>;
    case IOEnc::Bytes:
    case IOEnc::Annot:
    case IOEnc::Icc:
      return std::is_same_v<T, ByteArray>;
    case IOEnc::ColorMap:
      return std::is_same_v<T, ColorTable>;
    case IOEnc::Markers: return std::is_same_v<T, TIEMarkerList>;
    case IOEnc::Iptc: return std::is_same_v<T, TIEIPTCInfoList>;
    case IOEnc::Dicom: return std::is_same_v<T, TIEDicomTags>;
    case IOEnc::Dict: return std::is_same_v<T, TIEDictionary>;
    case IOEnc::IcoSizes:
      return std::is_same_v<T, IcoSizeList>;
    case IOEnc::IcoBitCount:
      return std::is_same_v<T, IcoBitCounts>;
    case IOEnc::WhiteBalance4:
      return std::is_same_v<T, RawUserWhiteBalance>;
    case IOEnc::Wic: return std::is_same_v<T, TIEWicCodecInfo>;
  }
  // Reached only for an IOEnc value outside the listed ones, which then fails the compile-time
  // check.
  return false;
}

// One static_assert per row: a row whose encoding and type disagree stops the build instead of
// reading the wrong bytes at run time.
#define VANTREL_TIOPARAMS_CHECK(Name, Type, Default, Enc, Row, Version) \
  static_assert(Fits<Type>(IOEnc::Enc), "the encoding of " #Name " does not fit its type");
VANTREL_TIOPARAMS_FIELDS(VANTREL_TIOPARAMS_CHECK)
#undef VANTREL_TIOPARAMS_CHECK

template <typename T, T TIOParams::*M>
FieldRef MemberOf() {
  // An enumeration becomes a pair of capture-free lambdas converted to function pointers, which
  // works because M is a template argument. A type held in FieldRef becomes its member pointer.
  // Anything else becomes monostate, which Fits allows only for None rows, so Of is never asked
  // for it.
  if constexpr (std::is_enum_v<T>)
    return EnumMember{[](const TIOParams& p) { return static_cast<uint8_t>(p.*M); },
                      [](TIOParams& p, uint8_t v) { p.*M = static_cast<T>(v); }};
  else if constexpr (std::is_constructible_v<FieldRef, ParamMember<T>>)
    return ParamMember<T>{M};
  else
    return std::monostate{};
}

template <typename T>
struct EnumNames {
  // Types without a name list get an empty span, and EnumName then prints their plain numbers.
  static std::span<const char* const> Get() { return {}; }
};

// EnumName uses a stored value as an index into this list, so the names must follow the
// enumeration's values from 0 onward.
#define VANTREL_ENUM_NAMES(Type, ...)                                  \
  template <>                                                          \
  struct EnumNames<Type> {                                             \
    static std::span<const char* const> Get() {                        \
      static const char* const kNames[] = {__VA_ARGS__};               \
      return kNames;                                                   \
    }                                                                  \
  };

VANTREL_ENUM_NAMES(TIOTIFFCompression, "ioTIFF_UNCOMPRESSED", "ioTIFF_CCITT1D", "ioTIFF_G3FAX1D",
                   "ioTIFF_G3FAX2D", "ioTIFF_G4FAX", "ioTIFF_LZW", "ioTIFF_OLDJPEG", "ioTIFF_JPEG",
                   "ioTIFF_PACKBITS", "ioTIFF_ZIP", "ioTIFF_DEFLATE", "ioTIFF_UNKNOWN")
VANTREL_ENUM_NAMES(TIOTIFFPhotometInterpret, "ioTIFF_WHITEISZERO", "ioTIFF_BLACKISZERO",
                   "ioTIFF_RGB", "ioTIFF_RGBPALETTE", "ioTIFF_TRANSPMASK", "ioTIFF_CMYK",
                   "ioTIFF_YCBCR", "ioTIFF_CIELAB")
VANTREL_ENUM_NAMES(TIOJPEGColorspace, "ioJPEG_RGB", "ioJPEG_GRAYLEV", "ioJPEG_YCbCr",
                   "ioJPEG_CMYK", "ioJPEG_YCbCrK")
VANTREL_ENUM_NAMES(TIOByteOrder, "ioBigEndian", "ioLittleEndian")
VANTREL_ENUM_NAMES(TIEGIFAction, "ioGIF_None", "ioGIF_DontRemove", "ioGIF_DrawBackground",
                   "ioGIF_RestorePrev")
VANTREL_ENUM_NAMES(TIOJPEGDctMethod, "ioJPEG_ISLOW", "ioJPEG_IFAST", "ioJPEG_FLOAT")
VANTREL_ENUM_NAMES(TIOJPEGCromaSubsampling, "ioJPEG_MEDIUM", "ioJPEG_HIGH", "ioJPEG_NONE")
VANTREL_ENUM_NAMES(TIOJPEGScale, "ioJPEG_AUTOCALC", "ioJPEG_FULLSIZE", "ioJPEG_HALF",
                   "ioJPEG_QUARTER", "ioJPEG_EIGHTH")
VANTREL_ENUM_NAMES(TIOJ2000ColorSpace, "ioJ2000_GRAYLEV", "ioJ2000_RGB", "ioJ2000_YCbCr")
VANTREL_ENUM_NAMES(TIOJ2000ScalableBy, "ioJ2000_Rate", "ioJ2000_Resolution")
VANTREL_ENUM_NAMES(TIOPCXCompression, "ioPCX_UNCOMPRESSED", "ioPCX_RLE")
VANTREL_ENUM_NAMES(TIOBMPVersion, "ioBMP_BM", "ioBMP_BM3", "ioBMP_BMOS2V1", "ioBMP_BMOS2V2",
                   "ioBMP_V3", "ioBMP_V4", "ioBMP_V5")
VANTREL_ENUM_NAMES(TIOBMPCompression, "ioBMP_UNCOMPRESSED", "ioBMP_RLE")
VANTREL_ENUM_NAMES(TIOICOFormat, "ieifICO", "ieifPNG")
VANTREL_ENUM_NAMES(TIOPNGFilter, "ioPNG_FILTER_NONE", "ioPNG_FILTER_SUB", "ioPNG_FILTER_PAETH",
                   "ioPNG_FILTER_UP", "ioPNG_FILTER_AVG", "ioPNG_FILTER_ALL")
VANTREL_ENUM_NAMES(TIEDicomRange, "iedrAdjust", "iedrSetBlackWhite")
VANTREL_ENUM_NAMES(TIEDicomCompression, "iedcUncompressed_Implicit", "iedcUncompressed",
                   "iedcUncompressed_BE", "iedcRLE", "iedcLSJPEG1", "iedcLSJPEG2", "iedcJPEG",
                   "iedcJPEG12Bit", "iedcJPEG2000", "iedcLosslessJPEG2000", "iedcMPEG")
VANTREL_ENUM_NAMES(TIOPSCompression, "ioPS_RLE", "ioPS_G4FAX", "ioPS_G3FAX2D", "ioPS_JPEG")
VANTREL_ENUM_NAMES(TIOPDFCompression, "ioPDF_UNCOMPRESSED", "ioPDF_RLE", "ioPDF_G4FAX",
                   "ioPDF_G3FAX2D", "ioPDF_JPEG", "ioPDF_LZW")
VANTREL_ENUM_NAMES(TIOBMPRAWChannelOrder, "coRGB", "coBGR")
VANTREL_ENUM_NAMES(TIOBMPRAWPlanes, "plInterleaved", "plPlanar")
VANTREL_ENUM_NAMES(TIOBMPRAWDataFormat, "dfBinary", "dfTextDecimal", "dfTextHex")
VANTREL_ENUM_NAMES(TIERAWHighlight, "ieRAWHighlightClip", "ieRAWHighlightUnclip",
                   "ieRAWHighlightBlend", "ieRAWHighlightRebuild1", "ieRAWHighlightRebuild2",
                   "ieRAWHighlightRebuild3", "ieRAWHighlightRebuild4", "ieRAWHighlightRebuild5",
                   "ieRAWHighlightRebuild6", "ieRAWHighlightRebuild7")
VANTREL_ENUM_NAMES(TIERAWInterpolation, "ieRAWInterpolationLinear", "ieRAWInterpolationVNG",
                   "ieRAWInterpolationPPG", "ieRAWInterpolationAHD", "ieRAWInterpolationDCB")
VANTREL_ENUM_NAMES(TIERAWOutputColorSpace, "iercsRAW", "iercsSRGB", "iercsADOBE", "iercsWIDE",
                   "iercsPROPHOTO", "iercsXYZ")
VANTREL_ENUM_NAMES(TIERAWEmbeddedJpegLoading, "ierlDefault", "ierlScaled", "ierlWIC")
#undef VANTREL_ENUM_NAMES

#define VANTREL_TIOPARAMS_DESCRIBE(Name, Type, Default, Enc, Row, Version)               \
  FieldDesc{#Name, IOEnc::Enc, Row, Version, MemberOf<Type, &TIOParams::Name>(),          \
            EnumNames<Type>::Get()},

const std::vector<FieldDesc>& Table() {
  // A function-local static is built once on first use, with initialisation guarded by the
  // language. Its order is the macro's row order, which is the order the stream is written and
  // read in.
  static const std::vector<FieldDesc> kTable = {
      VANTREL_TIOPARAMS_FIELDS(VANTREL_TIOPARAMS_DESCRIBE)};
  return kTable;
}
#undef VANTREL_TIOPARAMS_DESCRIBE

}  // namespace

// A view of the static table, valid for the life of the program.
std::span<const FieldDesc> Fields() { return Table(); }

std::string EnumName(const FieldDesc& d, uint8_t value) {
  // A value beyond the list falls back to its number. For example, value 3 on a row with two names
  // gives "3".
  if (value < d.enumNames.size()) return d.enumNames[value];
  return std::to_string(value);
}

}  // namespace vantrel::ioparams
