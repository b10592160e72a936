// PNG through libpng: every bit depth, palette, grey and alpha on reading (16-bit samples kept
// when asked); 1-bit grey, 8-bit palette or 24-bit colour (32 with the alpha plane) on writing,
// and 16-bit grey or 48-bit colour (16-bit alpha) for a 16-bit bitmap in true colour. libpng's
// errors come back through its longjmp buffer (objects with destructors are created before the
// jump point); warnings are dropped.
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/quantize.h"
#include "core/metadata/icc_profile.h"
#include "core/metadata/kept_metadata.h"
#include "core/metadata/metadata_io.h"
#include "core/params/exif_tiff.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/text.h"

// GCC's -Wclobbered fires on every local that lives across the setjmp, although none of them
// is changed after it: the objects the error path touches (the library's struct, our message,
// the output buffer pointer) live in memory, their addresses having been given to the library.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wclobbered"
#endif

namespace vantrel::codecs {
namespace {

struct PngIO {
  Bytes data;
  size_t pos = 0;
  std::vector<uint8_t>* out = nullptr;
  char message[200] = {0};
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto* io = static_cast<PngIO*>(png_get_error_ptr(png));
  std::snprintf(io->message, sizeof io->message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep dst, png_size_t n) {
  auto* io = static_cast<PngIO*>(png_get_io_ptr(png));
  if (io->data.size() - io->pos < n) png_error(png, "it ends early");
  std::memcpy(dst, io->data.data() + io->pos, n);
  io->pos += n;
}
void WriteToMemory(png_structp png, png_bytep src, png_size_t n) {
  auto* io = static_cast<PngIO*>(png_get_io_ptr(png));
  io->out->insert(io->out->end(), src, src + n);
}
void FlushNothing(png_structp) {}

// The XMP packet travels in an iTXt chunk of this keyword; it goes to XMP_Info, not to the
// text lists.
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";

// tEXt and zTXt chunks hold Latin-1; the set holds UTF-8.
std::string Latin1ToUtf8(const char* text, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The Latin-1 form of a UTF-8 text, or false when a character lies beyond U+00FF.
bool Utf8ToLatin1(const std::string& text, std::string& out) {
  const std::u16string wide = Utf8ToUtf16(text);
  out.clear();
  for (const char16_t c : wide) {
    if (c > 0xFF) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// A keyword libpng writes as it is: 1 to 79 printable Latin-1 characters, no leading,
// trailing or doubled space. Other keywords are left out rather than altered.
bool IsValidPngKeyword(const std::string& key) {
  if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ') return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 32 || (c > 126 && c < 161)) return false;
    if (c == ' ' && i > 0 && key[i - 1] == ' ') return false;
  }
  return true;
}

// Text chunks, the XMP packet and the ICC profile of a decoded PNG into the set.
void ReadPngMetadata(png_structp png, png_infop info, TIOParams& params) {
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count && texts; ++i) {
    const png_text& t = texts[i];
    if (!t.key) continue;
    const bool international = t.compression == PNG_ITXT_COMPRESSION_NONE || t.compression == PNG_ITXT_COMPRESSION_zTXt;
    const size_t length = international ? t.itxt_length : t.text_length;
    const char* value = t.text ? t.text : "";
    if (international && std::strcmp(t.key, kXmpKeyword) == 0) {
      params.XMP_Info.assign(value, length);
      continue;
    }
    params.PNG_TextKeys.push_back(Latin1ToUtf8(t.key, std::strlen(t.key)));
    params.PNG_TextValues.push_back(international ? std::string(value, length) : Latin1ToUtf8(value, length));
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile &&
      IsWellFormedIccProfile({profile, profileLength}))
    params.InputICCProfile.assign(profile, profile + profileLength);
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) ReadExifTiff({exif, exifLength}, params);
}

// The set's texts (keys and values at equal positions) and ICC profile into the file being
// written. Plain Latin-1 values go into tEXt chunks (zTXt beyond 1 KiB), others into iTXt
// chunks as UTF-8.
void WritePngMetadata(png_structp png, png_infop info, const TIOParams& params, int colorChannels,
                      std::vector<std::string>& storage, std::vector<png_text>& texts) {
  const std::span<const uint8_t> icc = IccProfileToEmbed(params, colorChannels);
  if (!icc.empty())
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), static_cast<png_uint_32>(icc.size()));
  // EXIF in its eXIf chunk (the TIFF form), XMP in its iTXt chunk, and the Photoshop resources
  // with the IPTC record as ImageMagick's "Raw profile type iptc", where exiftool and exiv2 read
  // them.
  const std::vector<uint8_t> exif = ExifTiffToEmbed(params);
  if (!exif.empty())
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()),
                   const_cast<png_bytep>(exif.data()));
  const std::string& xmp = XmpPacketToEmbed(params);
  const std::vector<uint8_t>& resources = params.KeptMetadata.photoshop;
  const size_t n = std::min(params.PNG_TextKeys.size(), params.PNG_TextValues.size());
  storage.clear();
  storage.reserve(2 * n + 4);  // no reallocation: the chunks point into these strings
  if (!xmp.empty()) {
    png_text t{};
    storage.emplace_back(kXmpKeyword);
    t.key = storage.back().data();
    storage.push_back(xmp);
    t.text = storage.back().data();
    t.itxt_length = xmp.size();
    t.compression = PNG_ITXT_COMPRESSION_NONE;  // uncompressed, so that any reader finds it
    texts.push_back(t);
  }
  if (params.KeptMetadata.present && !resources.empty()) {
    png_text t{};
    storage.emplace_back("Raw profile type iptc");
    t.key = storage.back().data();
    storage.push_back(PngRawProfileText("iptc", resources));
    t.text = storage.back().data();
    t.text_length = storage.back().size();
    t.compression = PNG_TEXT_COMPRESSION_zTXt;
    texts.push_back(t);
  }
  for (size_t i = 0; i < n; ++i) {
    std::string key, value;
    if (!Utf8ToLatin1(params.PNG_TextKeys[i], key) || !IsValidPngKeyword(key) || key == kXmpKeyword) continue;
    const std::string& utf8 = params.PNG_TextValues[i];
    const bool latin1 = Utf8ToLatin1(utf8, value) && value.find('\0') == std::string::npos;
    png_text t{};
    storage.push_back(std::move(key));
    t.key = storage.back().data();
    storage.push_back(latin1 ? std::move(value) : utf8);
    t.text = storage.back().data();
    if (latin1) {
      t.compression = storage.back().size() > 1024 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
      t.text_length = storage.back().size();
    } else {
      t.compression = storage.back().size() > 1024 ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
      t.itxt_length = storage.back().size();
    }
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
}

}  // namespace

bool SniffPng(Bytes head) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return head.size() >= 8 && std::memcmp(head.data(), kSig, 8) == 0;
}

namespace {

// `keep16`: a 16-bit file gives Gray16 or RGB48 (samples in native order), its alpha plane
// reduced to 8 bits; otherwise 16-bit samples are scaled to 8 bits by libpng.
void ReadPngSamples(Bytes data, TIEBitmap& bitmap, TIOParams& params, bool keep16) {
  if (!SniffPng(data)) ThrowDamaged("PNG", "wrong signature");
  PngIO io;
  io.data = data;
  TIEBitmap out;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  std::vector<TRGB> palette;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnPngError, OnPngWarning);
  if (!png) throw Error("Out of memory decoding a PNG file.");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw Error("Out of memory decoding a PNG file.");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw Error(std::string("The PNG file could not be decoded (") + io.message + ").");
  }
  png_set_read_fn(png, &io, ReadFromMemory);
  // A forged size must not make libpng allocate gigabytes before we look at it.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (int64_t{w} * h > kMaxPixels) png_error(png, "image too large");
  // The rows are deflated, and deflate's best is 258 bytes for two bits (a longest match and its
  // distance, each coded in one bit): the data left must be at least 1/1032 of the pixels' bits
  // as bytes (the rows' byte padding, their filter bytes and the interlaced passes only add to
  // them). Checked before the rows are set aside; libpng fails on rows it cannot fill in any
  // case, or pads them out.
  const uint64_t pixelBytes = uint64_t{w} * h * png_get_channels(png, info) *
                              static_cast<unsigned>(png_get_bit_depth(png, info)) / 8;
  if (data.size() - io.pos < pixelBytes / 1032) {
    const uint64_t left = data.size() - io.pos;
    png_destroy_read_struct(&png, &info, nullptr);
    RequireRoomForFrame("PNG", w, h, pixelBytes / 1032, left);
  }
  const int channels = png_get_channels(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n)) {
      palette.clear();
      for (int i = 0; i < n; ++i) palette.push_back(TRGB{pal[i].blue, pal[i].green, pal[i].red});
    }
  }
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
  const bool gray = (colorType & PNG_COLOR_MASK_COLOR) == 0;
  const bool wide = keep16 && depth == 16;
  png_set_expand(png);  // palette -> RGB, grey < 8 bits -> 8, tRNS -> alpha
  if (!wide) png_set_scale_16(png);
  // The file's samples are big-endian; the bitmap's are native.
  if (wide && std::endian::native == std::endian::little) png_set_swap(png);
  if (gray && alpha) png_set_gray_to_rgb(png);
  if ((!gray || alpha) && !wide) png_set_bgr(png);  // RGB48 keeps red, green, blue
  if (!alpha && (colorType & PNG_COLOR_MASK_ALPHA)) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  out.Allocate(iw, ih,
               gray && !alpha ? (wide ? PixelFormat::Gray16 : PixelFormat::Gray8)
                              : (wide ? PixelFormat::RGB48 : PixelFormat::BGR24));
  const size_t sampleBytes = wide ? 2 : 1;
  rows.resize(h);
  if (alpha) {
    rgba.resize(static_cast<size_t>(w) * h * 4 * sampleBytes);
    for (png_uint_32 y = 0; y < h; ++y)
      rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4 * sampleBytes;
  } else {
    for (int y = 0; y < ih; ++y) rows[static_cast<size_t>(y)] = out.ScanLine(y);
  }
  png_read_image(png, rows.data());
  // Text and EXIF chunks may also follow the image data.
  png_read_end(png, info);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  const bool hasPhys = png_get_pHYs(png, info, &resX, &resY, &unit) != 0;
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  int orientation = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) orientation = ExifOrientationFromTiff({exif, exifLength});
  if (params.GetMetaData) ReadPngMetadata(png, info, params);
  png_destroy_read_struct(&png, &info, nullptr);

  if (alpha && wide) {
    out.AddAlpha();
    bool opaque = true;
    for (int y = 0; y < ih; ++y) {
      const auto* s =
          reinterpret_cast<const uint16_t*>(rgba.data() + static_cast<size_t>(y) * w * 8);
      auto* d = reinterpret_cast<uint16_t*>(out.ScanLine(y));
      uint8_t* a = out.AlphaLine(y);
      for (int x = 0; x < iw; ++x, s += 4) {
        d[3 * x] = s[0];
        d[3 * x + 1] = s[1];
        d[3 * x + 2] = s[2];
        a[x] = AlphaFrom16(s[3]);
        opaque &= a[x] == 255;
      }
    }
    out.SetAlphaFullyOpaque(opaque);
  } else if (alpha) {
    out.AddAlpha();
    bool opaque = true;
    for (int y = 0; y < ih; ++y) {
      const uint8_t* s = rgba.data() + static_cast<size_t>(y) * w * 4;
      uint8_t* d = out.ScanLine(y);
      uint8_t* a = out.AlphaLine(y);
      for (int x = 0; x < iw; ++x, s += 4) {
        d[3 * x] = s[0];
        d[3 * x + 1] = s[1];
        d[3 * x + 2] = s[2];
        a[x] = s[3];
        opaque &= s[3] == 255;
      }
    }
    out.SetAlphaFullyOpaque(opaque);
  }
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kPNG, iw, ih, depth, channels);
  params.ColorMap = std::move(palette);
  params.SetImageCount(1);
  if (hasPhys && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0) {
    params.SetDpiX(static_cast<int32_t>(resX * 0.0254 + 0.5));
    params.SetDpiY(static_cast<int32_t>(resY * 0.0254 + 0.5));
  }
  if (orientation >= 1 && orientation <= 8) params.SetTIFF_Orientation(orientation);
}

}  // namespace

void ReadPng(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  ReadPngSamples(data, bitmap, params, false);
}

void ReadPng16(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  ReadPngSamples(data, bitmap, params, true);
}

bool PngWritesSixteenBits(const TIOParams& params) {
  const bool bilevel = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
  const bool paletted = params.BitsPerSample == 8 && params.SamplesPerPixel == 1;
  return !bilevel && !paletted;
}

std::vector<uint8_t> EncodePng(const TIEBitmap& bitmap, const TIOParams& params) {
  RequireImage(bitmap);
  // 1 x 1: black and white; 8 x 1: 256-colour palette; otherwise true colour.
  const bool bilevel = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
  const bool paletted = params.BitsPerSample == 8 && params.SamplesPerPixel == 1;
  const bool alpha = !bilevel && !paletted && bitmap.HasAlpha();
  // A 16-bit bitmap in true colour keeps its 16 bits (grey stays grey), big-endian in the file;
  // the 8-bit alpha plane then goes out as 16-bit samples (a x 257, the same fraction).
  const bool wide = PngWritesSixteenBits(params) && (bitmap.Format() == PixelFormat::Gray16 ||
                                                     bitmap.Format() == PixelFormat::RGB48);
  const bool wideGrey = wide && bitmap.Format() == PixelFormat::Gray16;
  TIEBitmap storage;
  const TIEBitmap& src = wide      ? bitmap
                         : bilevel ? (bitmap.Format() == PixelFormat::BW1
                                          ? bitmap
                                          : (storage = bitmap.ConvertedTo(PixelFormat::BW1)))
                                   : AsBGR24(bitmap, storage);
  PalettedImage quantized;
  if (paletted) quantized = QuantizeImage(src, 256);
  const int w = src.Width(), h = src.Height();
  std::vector<uint8_t> rowBuffer(static_cast<size_t>(w) * 8 + 8);
  std::vector<uint8_t> file;
  std::vector<png_color> pal;
  std::vector<std::string> textStorage;
  std::vector<png_text> texts;
  PngIO io;
  io.out = &file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnPngError, OnPngWarning);
  if (!png) throw Error("Out of memory encoding a PNG file.");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("Out of memory encoding a PNG file.");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Error(std::string("The PNG file could not be written (") + io.message + ").");
  }
  png_set_write_fn(png, &io, WriteToMemory, FlushNothing);
  const int colorType = bilevel    ? PNG_COLOR_TYPE_GRAY
                        : paletted ? PNG_COLOR_TYPE_PALETTE
                        : wideGrey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                        : alpha    ? PNG_COLOR_TYPE_RGB_ALPHA
                                   : PNG_COLOR_TYPE_RGB;
  const int depth = bilevel ? 1 : wide ? 16 : 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth,
               colorType, params.PNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletted) {
    for (const TRGB& c : quantized.palette) pal.push_back(png_color{c.r, c.g, c.b});
    png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
  }
  int filter = PNG_FILTER_NONE;
  switch (params.PNG_Filter) {
    case ioPNG_FILTER_SUB: filter = PNG_FILTER_SUB; break;
    case ioPNG_FILTER_PAETH: filter = PNG_FILTER_PAETH; break;
    case ioPNG_FILTER_UP: filter = PNG_FILTER_UP; break;
    case ioPNG_FILTER_AVG: filter = PNG_FILTER_AVG; break;
    case ioPNG_FILTER_ALL: filter = PNG_ALL_FILTERS; break;
    default: filter = PNG_FILTER_NONE; break;
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  png_set_compression_level(png, std::clamp(params.PNG_Compression, 0, 9));
  png_color_16 background{};
  const unsigned scale = wide ? 257 : 1;  // the colour at the file's depth
  background.red = static_cast<png_uint_16>(params.PNG_Background.r * scale);
  background.green = static_cast<png_uint_16>(params.PNG_Background.g * scale);
  background.blue = static_cast<png_uint_16>(params.PNG_Background.b * scale);
  background.gray = static_cast<png_uint_16>(params.PNG_Background.g * scale);
  if (!bilevel && !paletted) png_set_bKGD(png, info, &background);
  if (params.DpiX > 0 && params.DpiY > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(params.DpiX / 0.0254 + 0.5),
                 static_cast<png_uint_32>(params.DpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  // A profile or a text libpng finds fault with is left out with a warning instead of failing
  // the whole file.
  png_set_benign_errors(png, 1);
  WritePngMetadata(png, info, params, bilevel || wideGrey ? 1 : 3, textStorage, texts);
  png_write_info(png, info);
  // libpng 1.6.39 writes an eXIf chunk still in the set again after the image data.
  png_free_data(png, info, PNG_FREE_EXIF, -1);
  if (!bilevel && !paletted && !wide) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      png_bytep row;
      if (wide) {
        const auto* s = reinterpret_cast<const uint16_t*>(src.ScanLine(y));
        const uint8_t* a = alpha ? bitmap.AlphaLine(y) : nullptr;
        const int colours = wideGrey ? 1 : 3;
        uint8_t* d = rowBuffer.data();
        for (int x = 0; x < w; ++x) {
          for (int c = 0; c < colours; ++c, d += 2) {
            const unsigned v = s[colours * x + c];
            d[0] = static_cast<uint8_t>(v >> 8);
            d[1] = static_cast<uint8_t>(v);
          }
          if (a) {
            d[0] = d[1] = a[x];  // a x 257
            d += 2;
          }
        }
        row = rowBuffer.data();
      } else if (bilevel) {
        row = const_cast<png_bytep>(src.ScanLine(y));  // 1 = white in both
      } else if (paletted) {
        row = quantized.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      } else if (alpha) {
        const uint8_t* s = src.ScanLine(y);
        const uint8_t* a = bitmap.AlphaLine(y);
        for (int x = 0; x < w; ++x) {
          rowBuffer[4 * x] = s[3 * x];
          rowBuffer[4 * x + 1] = s[3 * x + 1];
          rowBuffer[4 * x + 2] = s[3 * x + 2];
          rowBuffer[4 * x + 3] = a[x];
        }
        row = rowBuffer.data();
      } else {
        row = const_cast<png_bytep>(src.ScanLine(y));
      }
      png_write_row(png, row);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

void WritePng(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  sink.Write(EncodePng(bitmap, params));
}

const ImageCodec& PngCodec() {
  using namespace format_option;
  static const ImageCodec codec{
      .name = "PNG",
      .description = "Portable Network Graphics",
      .fileType = ioft::kPNG,
      .extensions = {".png"},
      .sniff = SniffPng,
      .read = ReadPng,
      .write = WritePng,
      .read16 = ReadPng16,
      .writesSixteenBits = PngWritesSixteenBits,
      .exportEntry = "PNG - Portable Network Graphics (*.png)",
      .exportRank = 1,
      .optionsTitle = "PNG",
      .options = {Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}),
                  Colour("PNG_Background", "Background:"),
                  Bool("PNG_Interlaced", "Interlaced"),
                  Enum("PNG_Filter", "Filter:",
                       {{"None", "ioPNG_FILTER_NONE"}, {"Sub", "ioPNG_FILTER_SUB"}, {"Up", "ioPNG_FILTER_UP"},
                        {"Average", "ioPNG_FILTER_AVG"}, {"Paeth", "ioPNG_FILTER_PAETH"},
                        {"All", "ioPNG_FILTER_ALL"}}),
                  Int("PNG_Compression", "Compression:", 0, 9)}};
  return codec;
}

}  // namespace vantrel::codecs
