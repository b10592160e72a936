// TIFF through libtiff, entirely in memory (TIFFClientOpen over our buffers). Reading goes
// through libtiff's RGBA interface, which knows every photometric interpretation, bit depth and
// compression it was built with (16-bit RGB and grey strips may instead be kept at 16 bits);
// the page is chosen by ImageIndex. Writing covers the compressions and photometric
// interpretations of the parameter set, at 16 bits per sample for a 16-bit bitmap in RGB or grey
// without JPEG compression. libtiff's messages never reach stderr: errors are kept per thread
// and become the exception's text, warnings are dropped.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/jpeg_metadata_glue.h"
#include "core/io/quantize.h"
#include "core/metadata/icc_profile.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

// Last libtiff error text on this thread. OnTiffError sets it, each TiffHandle clears it on
// opening, and ThrowTiff reads it.
thread_local std::string tLastTiffError;

// Formats into 512 bytes, with vsnprintf cutting longer messages, and prefixes the module name
// when libtiff gives one. A later error replaces an earlier one.
void OnTiffError(const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  tLastTiffError = (module ? std::string(module) + ": " : std::string()) + text;
}
void OnTiffWarning(const char*, const char*, va_list) {}

// libtiff's handlers are process-wide, so they are installed once, by whichever thread opens a
// file first.
void InstallTiffHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(OnTiffError);
    TIFFSetWarningHandler(OnTiffWarning);
  });
}

// A growable in-memory file for libtiff.
struct MemFile {
  // The caller's bytes when reading. They are not owned and must outlive the handle.
  const uint8_t* readData = nullptr;
  // The caller's vector when writing. MemRead also reads from it when readData is null, since
  // libtiff rereads what it has written.
  std::vector<uint8_t>* writeData = nullptr;
  // Logical file length: the input size, or the largest end written so far. pos is the cursor and
  // may lie past it after a seek.
  size_t size = 0;
  size_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  // A negative count, or a read at or past the end, returns 0 bytes.
  if (n < 0 || f->pos >= f->size) return 0;
  const size_t take = std::min(static_cast<size_t>(n), f->size - f->pos);
  const uint8_t* src = f->readData ? f->readData : f->writeData->data();
  std::memcpy(buf, src + f->pos, take);
  f->pos += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  // A file opened for reading has no writeData, so writes are refused with -1.
  if (!f->writeData || n < 0) return -1;
  const size_t end = f->pos + static_cast<size_t>(n);
  // Writing past the end grows the vector, and resize zero-fills any gap left by a seek past the
  // end.
  if (end > f->writeData->size()) f->writeData->resize(end);
  std::memcpy(f->writeData->data() + f->pos, buf, static_cast<size_t>(n));
  f->pos = end;
  f->size = std::max(f->size, end);
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  // Any whence other than SEEK_CUR or SEEK_END counts from 0, as SEEK_SET does.
  uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  const uint64_t target = base + off;
  // Targets beyond 1 TiB are refused with -1, and the cursor stays where it was.
  if (target > (uint64_t{1} << 40)) return static_cast<toff_t>(-1);
  f->pos = static_cast<size_t>(target);
  return target;
}
// Closing frees nothing, because the buffers belong to the caller.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemFile*>(h)->size; }
// Reporting no mapping makes libtiff do all its reading through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// Owns one TIFF* opened over a MemFile, which must outlive it. The destructor closes it unless
// Close already has.
class TiffHandle {
 public:
  // Clearing the error first means ThrowTiff reports only this file's messages. tif_ is null if
  // the open fails, which callers check through get().
  TiffHandle(MemFile& file, const char* mode) {
    InstallTiffHandlers();
    tLastTiffError.clear();
    tif_ = TIFFClientOpen("memory", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  }
  ~TiffHandle() {
    if (tif_) TIFFClose(tif_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  TIFF* get() const { return tif_; }
  // Closes at a chosen point; for a written file, closing is when libtiff finishes putting its
  // data into the MemFile. The pointer is nulled so the destructor does not close twice.
  void Close() {
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
  }

 private:
  TIFF* tif_ = nullptr;
};

// Uses libtiff's recorded message, or else repeats the verb. With no message, "decoded" gives "The
// TIFF file could not be decoded (decoded)."
[[noreturn]] void ThrowTiff(const char* what) {
  std::string reason = tLastTiffError.empty() ? std::string(what) : tLastTiffError;
  throw Error("The TIFF file could not be " + std::string(what) + " (" + reason + ").");
}

// Copies an ASCII tag out of libtiff's storage. A missing or null tag gives an empty string.
std::string TextTag(TIFF* tif, uint32_t tag) {
  const char* value = nullptr;
  if (TIFFGetField(tif, tag, &value) && value) return value;
  return {};
}

// Any code not listed maps to ioTIFF_UNKNOWN.
TIOTIFFCompression CompressionOf(uint16_t c) {
  switch (c) {
    case COMPRESSION_NONE: return ioTIFF_UNCOMPRESSED;
    case COMPRESSION_CCITTRLE: return ioTIFF_CCITT1D;
    case COMPRESSION_CCITTFAX3: return ioTIFF_G3FAX2D;
    case COMPRESSION_CCITTFAX4: return ioTIFF_G4FAX;
    case COMPRESSION_LZW: return ioTIFF_LZW;
    case COMPRESSION_OJPEG: return ioTIFF_OLDJPEG;
    case COMPRESSION_JPEG: return ioTIFF_JPEG;
    case COMPRESSION_PACKBITS: return ioTIFF_PACKBITS;
    case COMPRESSION_ADOBE_DEFLATE: return ioTIFF_ZIP;
    case COMPRESSION_DEFLATE: return ioTIFF_DEFLATE;
    default: return ioTIFF_UNKNOWN;
  }
}

// Any value not listed, RGB included, maps to ioTIFF_RGB.
TIOTIFFPhotometInterpret PhotometricOf(uint16_t p) {
  switch (p) {
    case PHOTOMETRIC_MINISWHITE: return ioTIFF_WHITEISZERO;
    case PHOTOMETRIC_MINISBLACK: return ioTIFF_BLACKISZERO;
    case PHOTOMETRIC_PALETTE: return ioTIFF_RGBPALETTE;
    case PHOTOMETRIC_MASK: return ioTIFF_TRANSPMASK;
    case PHOTOMETRIC_SEPARATED: return ioTIFF_CMYK;
    case PHOTOMETRIC_YCBCR: return ioTIFF_YCBCR;
    case PHOTOMETRIC_CIELAB: return ioTIFF_CIELAB;
    default: return ioTIFF_RGB;
  }
}

}  // namespace

// Byte-order mark II or MM, then 42 (classic TIFF) or 43 (BigTIFF) as a 16-bit value in that byte
// order.
bool SniffTiff(Bytes head) {
  return head.size() >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                              (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

namespace {

// Plain rows of 8- or 16-bit samples (grey or RGB, with or without alpha) read as they are:
// exact, and unassociated alpha stays unassociated. 8-bit colour goes into BGR order; 16-bit
// samples (in native order from libtiff) stay in RGB48's order, their alpha reduced to the
// nearest 8-bit level (AlphaFrom16). Returns whether every pixel is opaque.
template <typename Sample>
bool ReadPlainRows(TIFF* tif, TIEBitmap& out, int samples, bool grey, bool alpha, bool minIsWhite) {
  // kWide selects 16-bit handling. kMax is the largest sample value, used to invert min-is-white
  // grey.
  constexpr bool kWide = sizeof(Sample) == 2;
  constexpr unsigned kMax = kWide ? 65535u : 255u;
  // Sized by libtiff's scanline size, which the callers check covers w × samples samples, so
  // indexing never runs past it.
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
  bool opaque = true;
  for (int y = 0; y < out.Height(); ++y) {
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) ThrowTiff("decoded");
    const auto* row = reinterpret_cast<const Sample*>(line.data());
    auto* d = reinterpret_cast<Sample*>(out.ScanLine(y));
    for (int x = 0; x < out.Width(); ++x) {
      const Sample* p = row + static_cast<size_t>(x) * samples;
      if (grey) {
        // Min-is-white is inverted to min-is-black, so an 8-bit 0 becomes 255.
        const Sample v = minIsWhite ? static_cast<Sample>(kMax - p[0]) : p[0];
        if (alpha) {
          // Grey with alpha has a colour bitmap (BGR24 or RGB48), so the level fills all three
          // channels.
          d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = v;
        } else {
          d[x] = v;
        }
      } else {
        // 8-bit RGB is swapped into BGR24's blue-first order. 16-bit samples stay in R, G, B order
        // for RGB48.
        d[3 * x] = p[kWide ? 0 : 2];
        d[3 * x + 1] = p[1];
        d[3 * x + 2] = p[kWide ? 2 : 0];
      }
      if (alpha) {
        // Alpha is the pixel's last sample. opaque stays true only while every value is 255.
        const auto a = static_cast<uint8_t>(kWide ? AlphaFrom16(p[samples - 1]) : p[samples - 1]);
        out.AlphaLine(y)[x] = a;
        opaque &= a == 255;
      }
    }
  }
  return opaque;
}

// The fewest bytes the compression can code `raw` bytes of one plane in (`rows` rows of it): a
// floor no valid file goes below. 0 where the coding has none worth stating: JPEG (its
// arithmetic coding), LZMA, Zstandard, WebP, JBIG and the rarer schemes, whose runs can cost next
// to nothing.
uint64_t SmallestCodedBytes(uint16_t compression, uint64_t raw, uint32_t rows) {
  // For one million raw bytes the floors are: PackBits 15625, LZW 274, deflate 968. Fax gives 125
  // for 1000 rows whatever their width.
  switch (compression) {
    case COMPRESSION_NONE:
      return raw;
    case COMPRESSION_PACKBITS:
      return raw / 64;  // a run: two bytes for at most 128
    case COMPRESSION_LZW:
      return raw * 9 / 32768;  // a code: at least 9 bits for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return raw / 1032;  // deflate: two bits for at most 258 bytes
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return rows / 8;  // a fax row: at least one bit
    default:
      return 0;
  }
}

// A page whose strips or tiles hold fewer bytes than its compression needs for its size is
// damaged: refused before its pixels (and libtiff's whole-page raster) are set aside. Only the
// strip and tile bytes inside the file count; one plane of separate planes must fit.
void RequireRoomForPage(TIFF* tif, uint16_t compression, size_t fileSize, uint32_t w, uint32_t h,
                        uint32_t planes) {
  // raw is one plane's uncoded size. With tiles it is the tile size times one plane's tile count;
  // with strips it is the size of all h rows.
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t striles = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const uint64_t raw =
      tiled ? TIFFTileSize64(tif) * (striles / std::max(planes, 1u)) : TIFFVStripSize64(tif, h);
  const uint64_t smallest = SmallestCodedBytes(compression, raw, h);
  uint64_t available = 0;
  // Stops once the floor is reached. A strip or tile starting outside the file adds nothing, and
  // one running past the end counts only up to the end.
  for (uint32_t i = 0; i < striles && available < smallest; ++i) {
    const uint64_t at = TIFFGetStrileOffset(tif, i), n = TIFFGetStrileByteCount(tif, i);
    if (at < fileSize) available += std::min<uint64_t>(n, fileSize - at);
  }
  RequireRoomForFrame("TIFF", w, h, smallest, available);
}

// `keep16`: 16-bit unsigned RGB or grey strips (contiguous samples, optionally with alpha) give
// RGB48 or Gray16 with their samples as stored, the alpha plane reduced to 8 bits; every other
// page is read as without it.
void ReadTiffSamples(Bytes data, TIEBitmap& bitmap, TIOParams& params, bool keep16) {
  // Decodes page ImageIndex into bitmap and fills params from its tags. Plain 8-bit and, with
  // keep16, 16-bit rows are read as scanlines; every other page goes through libtiff's RGBA
  // raster.
  if (!SniffTiff(data)) ThrowDamaged("TIFF", "wrong signature");
  MemFile file;
  file.readData = data.data();
  file.size = data.size();
  // "r" opens for reading, and "m" stops libtiff from trying to memory-map, which MemMap does not
  // offer anyway.
  TiffHandle handle(file, "rm");
  TIFF* tif = handle.get();
  if (!tif) ThrowTiff("opened");
  // Counting directories walks the chain; libtiff stops at loops and damaged offsets.
  const int pages = TIFFNumberOfDirectories(tif);
  const int index = params.ImageIndex;
  if (index < 0 || index >= pages) throw Error("The TIFF file has no page " + std::to_string(index) + ".");
  if (!TIFFSetDirectory(tif, static_cast<tdir_t>(index))) ThrowTiff("read");
  uint32_t w = 0, h = 0;
  // TIFFGetField leaves a variable untouched when its tag is absent, so these initial values are
  // the fallbacks. The Defaulted calls supply libtiff's own defaults instead.
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT, resUnit = RESUNIT_INCH, extraCount = 0;
  uint16_t* extra = nullptr;
  float xres = 0, yres = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &resUnit);
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // A resolution counts only when both directions are present.
  const bool hasRes = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
  CheckImageSize("TIFF", w, h);

  const bool palette = photometric == PHOTOMETRIC_PALETTE;
  // Grey also covers one colour sample plus extras: grey with alpha has samples 2 and extraCount
  // 1.
  const bool grey = !palette && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                    samples - extraCount <= 1;
  // Only the first extra sample is checked. Any other kind of extra leaves alpha off.
  const bool alpha = extraCount > 0 && extra && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  uint16_t planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  // Plain rows of 8 or 16 bits (16 only when asked to keep them) are read as they are.
  const bool plainRows =
      planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) &&
      (photometric == PHOTOMETRIC_RGB || grey) && compression != COMPRESSION_OJPEG &&
      samples == (grey ? 1 : 3) + (alpha ? 1 : 0) && sampleFormat == SAMPLEFORMAT_UINT;
  // The scanline size check ensures a row holds at least w × samples bytes before the direct copy
  // relies on that layout.
  const bool direct =
      bits == 8 && plainRows && TIFFScanlineSize(tif) >= static_cast<tmsize_t>(w) * samples;
  // The same check at two bytes a sample, applied only when the caller asked to keep 16 bits.
  const bool wide = keep16 && bits == 16 && plainRows &&
                    TIFFScanlineSize(tif) >= static_cast<tmsize_t>(w) * samples * 2;
  // Only grey without alpha keeps a grey format, BW1 at 1 bit. Everything else, palette and CMYK
  // included, becomes BGR24, or RGB48 when wide.
  const PixelFormat format = grey && bits == 1 && !alpha ? PixelFormat::BW1
                             : grey && !alpha ? (wide ? PixelFormat::Gray16 : PixelFormat::Gray8)
                                              : (wide ? PixelFormat::RGB48 : PixelFormat::BGR24);
  // Runs before out and the raster are allocated, so a file too short for its page is refused
  // before memory for the full image is set aside.
  RequireRoomForPage(tif, compression, data.size(), w, h,
                     planar == PLANARCONFIG_SEPARATE ? samples : 1);
  TIEBitmap out(iw, ih, format);
  if (alpha) out.AddAlpha();
  bool opaque = true;
  if (wide) {
    opaque = ReadPlainRows<uint16_t>(tif, out, samples, grey, alpha,
                                     photometric == PHOTOMETRIC_MINISWHITE);
  } else if (direct) {
    opaque = ReadPlainRows<uint8_t>(tif, out, samples, grey, alpha,
                                    photometric == PHOTOMETRIC_MINISWHITE);
  } else {
    // Receives libtiff's reason for refusing the page, which becomes the exception's text.
    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message)) throw Error(std::string("The TIFF file could not be read (") + message + ").");
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, message)) throw Error(std::string("The TIFF file could not be read (") + message + ").");
    // Rows as stored: the orientation tag is applied afterwards, like EXIF orientation elsewhere.
    img.req_orientation = img.orientation;
    std::vector<uint32_t> raster;
    try {
      // One 32-bit value per pixel. If allocation throws, img is released before rethrowing.
      raster.resize(static_cast<size_t>(w) * h);
    } catch (...) {
      TIFFRGBAImageEnd(&img);
      throw;
    }
    const int ok = TIFFRGBAImageGet(&img, raster.data(), w, h);
    // Released before ok is checked, so the image state is freed on either outcome.
    TIFFRGBAImageEnd(&img);
    if (!ok) ThrowTiff("decoded");
    // libtiff hands alpha premultiplied; unassociated alpha is divided back out.
    const bool unassociated = alpha && extra[0] == EXTRASAMPLE_UNASSALPHA;
    for (int y = 0; y < ih; ++y) {
      const uint32_t* s = raster.data() + static_cast<size_t>(y) * w;
      uint8_t* d = out.ScanLine(y);
      // BW1 rows are built by setting bits, so each row starts cleared.
      if (out.Format() == PixelFormat::BW1) std::memset(d, 0, (w + 7) / 8);
      for (int x = 0; x < iw; ++x) {
        const uint32_t p = s[x];
        const unsigned a = TIFFGetA(p);
        auto channel = [&](unsigned v) -> uint8_t {
          if (!unassociated || a == 255) return static_cast<uint8_t>(v);
          // Divides by alpha with rounding, clamped to 255. v = 64 at a = 128 gives 128, and a = 0
          // gives 0.
          return a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
        };
        const uint8_t r = channel(TIFFGetR(p)), g = channel(TIFFGetG(p)), b = channel(TIFFGetB(p));
        switch (out.Format()) {
          case PixelFormat::BW1:
            // Grey pages have equal channels. Red at 128 or more sets the bit, with the first
            // pixel in the top bit.
            if (r >= 128) d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            break;
          case PixelFormat::Gray8: d[x] = r; break;
          default:
            d[3 * x] = b;
            d[3 * x + 1] = g;
            d[3 * x + 2] = r;
            break;
        }
        if (alpha) {
          out.AlphaLine(y)[x] = static_cast<uint8_t>(a);
          opaque &= a == 255;
        }
      }
    }
  }
  // Passes on whether every alpha value read was 255.
  if (alpha) out.SetAlphaFullyOpaque(opaque);

  std::vector<TRGB> colorMap;
  // Palettes are read only up to 8 bits, 1 << bits entries. Each channel keeps its high byte, so
  // 65535 gives 255 and 32896 gives 128.
  if (palette && bits <= 8) {
    uint16_t *rm = nullptr, *gm = nullptr, *bm = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &rm, &gm, &bm))
      for (int i = 0; i < (1 << bits); ++i)
        colorMap.push_back(TRGB{static_cast<uint8_t>(bm[i] >> 8), static_cast<uint8_t>(gm[i] >> 8), static_cast<uint8_t>(rm[i] >> 8)});
  }
  params.TIFF_DocumentName = TextTag(tif, TIFFTAG_DOCUMENTNAME);
  params.TIFF_ImageDescription = TextTag(tif, TIFFTAG_IMAGEDESCRIPTION);
  params.TIFF_PageName = TextTag(tif, TIFFTAG_PAGENAME);
  uint16_t pageNumber = 0, pageCount = 0;
  // Page number and count come as a pair and are copied only when the tag is present.
  if (TIFFGetField(tif, TIFFTAG_PAGENUMBER, &pageNumber, &pageCount)) {
    params.TIFF_PageNumber = pageNumber;
    params.TIFF_PageCount = pageCount;
  }
  // Closed once every tag is copied; everything after works on data and on copies.
  handle.Close();

  bitmap = std::move(out);
  // Bits and samples are the file's values, not the output bitmap's.
  SetLoadedImageInfo(params, ioft::kTIFF, iw, ih, bits, samples);
  params.TIFF_Compression = CompressionOf(compression);
  params.TIFF_PhotometInterpret = PhotometricOf(photometric);
  params.ColorMap = std::move(colorMap);
  params.SetImageCount(pages);
  if (hasRes && xres > 0 && yres > 0) {
    // Centimetre resolutions become inches: 118.11 per cm × 2.54 rounds to 300 dpi.
    const double f = resUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    params.SetDpiX(static_cast<int32_t>(xres * f + 0.5));
    params.SetDpiY(static_cast<int32_t>(yres * f + 0.5));
  }
  ReadTiffMetadataInto(data, params);
  // Orientation values outside 1 to 8 fall back to 1.
  params.SetTIFF_Orientation(orientation >= 1 && orientation <= 8 ? orientation : 1);
}

// What goes into the file: bilevel for the fax compressions and 1 x 1; grey for the grey
// interpretations with one sample; palette for RGBPALETTE; CMYK for CMYK; else RGB (+alpha).
enum class TiffKind { Bilevel, Grey, Palette, Rgb, Cmyk };

// The four fax schemes, which carry bilevel images only.
bool IsFaxCompression(TIOTIFFCompression comp) {
  return comp == ioTIFF_CCITT1D || comp == ioTIFF_G3FAX1D || comp == ioTIFF_G3FAX2D ||
         comp == ioTIFF_G4FAX;
}

// Order decides. Fax compression or one 1-bit sample wins over any photometric; then come palette,
// CMYK and grey. Everything else, YCbCr and CIELAB included, is RGB.
TiffKind TiffKindOf(const TIOParams& params) {
  const TIOTIFFPhotometInterpret pi = params.TIFF_PhotometInterpret;
  if (IsFaxCompression(params.TIFF_Compression) ||
      (params.BitsPerSample == 1 && params.SamplesPerPixel == 1))
    return TiffKind::Bilevel;
  if (pi == ioTIFF_RGBPALETTE) return TiffKind::Palette;
  if (pi == ioTIFF_CMYK) return TiffKind::Cmyk;
  if (params.SamplesPerPixel == 1 || pi == ioTIFF_BLACKISZERO || pi == ioTIFF_WHITEISZERO)
    return TiffKind::Grey;
  return TiffKind::Rgb;
}

}  // namespace

void ReadTiff(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  // Only keep16 differs between the two readers: here 16-bit samples are always reduced.
  ReadTiffSamples(data, bitmap, params, false);
}

void ReadTiff16(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  ReadTiffSamples(data, bitmap, params, true);
}

bool TiffWritesSixteenBits(const TIOParams& params) {
  // JPEG in TIFF is 8-bit here (libjpeg's 12-bit mode is not built); PackBits, LZW and
  // Deflate work on bytes and hold any depth.
  const TiffKind kind = TiffKindOf(params);
  // Depends only on params. WriteTiff also requires a Gray16 or RGB48 bitmap before it writes 16
  // bits.
  return (kind == TiffKind::Rgb || kind == TiffKind::Grey) &&
         params.TIFF_Compression != ioTIFF_JPEG && params.TIFF_Compression != ioTIFF_OLDJPEG;
}

// Converts bitmap to the layout TiffKindOf picks, sets the tags and writes scanlines through
// libtiff into memory. The finished bytes then go through EmbedTiffMetadata and reach sink in one
// write.
void WriteTiff(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  const TIOTIFFCompression comp = params.TIFF_Compression;
  const bool ccitt = IsFaxCompression(comp);
  const TIOTIFFPhotometInterpret pi = params.TIFF_PhotometInterpret;
  using Kind = TiffKind;
  // A 16-bit bitmap written at 16 bits: Gray16 as grey, RGB48 as RGB, or as grey (luminance)
  // when the set asks for grey.
  const bool wide = TiffWritesSixteenBits(params) && (bitmap.Format() == PixelFormat::Gray16 ||
                                                      bitmap.Format() == PixelFormat::RGB48);
  Kind kind = TiffKindOf(params);
  // A Gray16 bitmap is written as grey even when the set asks for RGB.
  if (wide && bitmap.Format() == PixelFormat::Gray16) kind = Kind::Grey;
  // JPEG applies only to grey, RGB and CMYK. Bilevel and palette output falls back to LZW below.
  const bool jpeg = (comp == ioTIFF_JPEG || comp == ioTIFF_OLDJPEG) && kind != Kind::Bilevel && kind != Kind::Palette;
  // There is no alpha with JPEG, nor for grey, palette or CMYK output.
  const bool alpha = kind == Kind::Rgb && bitmap.HasAlpha() && !jpeg;
  const bool whiteIsZero = pi == ioTIFF_WHITEISZERO;

  TIEBitmap storage;
  const TIEBitmap* src = &bitmap;
  // A 16-bit bitmap is written from its own rows. A BW1 bitmap needs no conversion for bilevel
  // output.
  if (wide)
    src = &bitmap;
  else if (kind == Kind::Bilevel && bitmap.Format() != PixelFormat::BW1)
    src = &(storage = bitmap.ConvertedTo(PixelFormat::BW1));
  else if (kind == Kind::Grey) src = &AsGray8(bitmap, storage);
  else if (kind != Kind::Bilevel) src = &AsBGR24(bitmap, storage);
  PalettedImage quantized;
  if (kind == Kind::Palette) quantized = QuantizeImage(*src, 256);
  const int w = src->Width(), h = src->Height();

  std::vector<uint8_t> bytes;
  MemFile file;
  file.writeData = &bytes;
  {
    TiffHandle handle(file, "w");
    TIFF* tif = handle.get();
    if (!tif) ThrowTiff("written");
    // One sample for bilevel, grey and palette; four for CMYK or for RGB with alpha; three
    // otherwise.
    const uint16_t samples = kind == Kind::Bilevel || kind == Kind::Grey || kind == Kind::Palette ? 1 : kind == Kind::Cmyk ? 4 : alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind == Kind::Bilevel ? 1 : wide ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint16_t photometric = PHOTOMETRIC_RGB;
    switch (kind) {
      case Kind::Bilevel:
      // Fax-compressed bilevel pages are always min-is-white. Other bilevel and grey pages follow
      // the set.
      case Kind::Grey: photometric = whiteIsZero || (kind == Kind::Bilevel && ccitt) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK; break;
      case Kind::Palette: photometric = PHOTOMETRIC_PALETTE; break;
      case Kind::Cmyk: photometric = PHOTOMETRIC_SEPARATED; break;
      case Kind::Rgb: photometric = jpeg && pi == ioTIFF_YCBCR ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB; break;
    }
    // JPEG RGB output becomes YCbCr unless the set asks for RGB by name, overriding the switch
    // above.
    if (jpeg && kind == Kind::Rgb && pi != ioTIFF_RGB) photometric = PHOTOMETRIC_YCBCR;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (alpha) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    uint16_t compression = COMPRESSION_NONE;
    switch (comp) {
      case ioTIFF_CCITT1D: compression = COMPRESSION_CCITTRLE; break;
      case ioTIFF_G3FAX1D:
      case ioTIFF_G3FAX2D: compression = COMPRESSION_CCITTFAX3; break;
      case ioTIFF_G4FAX: compression = COMPRESSION_CCITTFAX4; break;
      case ioTIFF_LZW: compression = COMPRESSION_LZW; break;
      case ioTIFF_OLDJPEG:
      // JPEG requested for bilevel or palette output becomes LZW.
      case ioTIFF_JPEG: compression = jpeg ? COMPRESSION_JPEG : COMPRESSION_LZW; break;
      case ioTIFF_PACKBITS: compression = COMPRESSION_PACKBITS; break;
      case ioTIFF_ZIP: compression = COMPRESSION_ADOBE_DEFLATE; break;
      case ioTIFF_DEFLATE: compression = COMPRESSION_DEFLATE; break;
      default: compression = COMPRESSION_NONE; break;
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // G3 1D shares this compression, so only 2D sets the option.
    if (comp == ioTIFF_G3FAX2D) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    if (compression == COMPRESSION_JPEG) {
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(params.TIFF_JPEGQuality, 1, 100));
      // libtiff takes RGB rows and does the YCbCr conversion itself.
      if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
      TIFFSetField(tif, TIFFTAG_ZIPQUALITY, std::clamp(params.TIFF_ZIPCompression, 1, 9));
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
      TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    // JPEG strips are 16 rows. Other compressions take libtiff's default strip height.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? 16 : TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Resolution is always written in inches, and is at least 1.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(std::max(1, params.DpiX)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(std::max(1, params.DpiY)));
    const int orientation = params.TIFF_Orientation >= 1 && params.TIFF_Orientation <= 8 ? params.TIFF_Orientation : 1;
    TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
    if (!params.TIFF_DocumentName.empty()) TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, params.TIFF_DocumentName.c_str());
    if (!params.TIFF_ImageDescription.empty()) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, params.TIFF_ImageDescription.c_str());
    if (!params.TIFF_PageName.empty()) TIFFSetField(tif, TIFFTAG_PAGENAME, params.TIFF_PageName.c_str());
    // Written when either value is set, with a -1 written as 0.
    if (params.TIFF_PageNumber >= 0 || params.TIFF_PageCount >= 0)
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(std::max(0, params.TIFF_PageNumber)),
                   static_cast<uint16_t>(std::max(0, params.TIFF_PageCount)));
    // Positions are stored in resolution units (inches), from pixels at the image's resolution.
    if (params.TIFF_XPos != 0) TIFFSetField(tif, TIFFTAG_XPOSITION, static_cast<float>(params.TIFF_XPos) / std::max(1, params.DpiX));
    // For example, a position of 600 pixels at 300 dpi is stored as 2.0.
    if (params.TIFF_YPos != 0) TIFFSetField(tif, TIFFTAG_YPOSITION, static_cast<float>(params.TIFF_YPos) / std::max(1, params.DpiY));
    // The palette's entries are RGB colours, so an RGB profile describes them too.
    const int colorChannels = kind == Kind::Bilevel || kind == Kind::Grey ? 1 : kind == Kind::Cmyk ? 4 : 3;
    const std::span<const uint8_t> icc = IccProfileToEmbed(params, colorChannels);
    // Embedded only when IccProfileToEmbed returns bytes for this channel count.
    if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
    std::vector<uint16_t> cmap;
    if (kind == Kind::Palette) {
      // The map has 256 entries per channel whatever the palette size, with unused entries zero.
      // Multiplying by 257 widens 8 bits to 16, so 255 becomes 65535.
      cmap.assign(3 * 256, 0);
      for (size_t i = 0; i < quantized.palette.size(); ++i) {
        cmap[i] = static_cast<uint16_t>(quantized.palette[i].r * 257);
        cmap[256 + i] = static_cast<uint16_t>(quantized.palette[i].g * 257);
        cmap[512 + i] = static_cast<uint16_t>(quantized.palette[i].b * 257);
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, cmap.data(), cmap.data() + 256, cmap.data() + 512);
    }
    // Eight bytes a pixel fits the widest row, 16-bit RGB with alpha. Every 8-bit layout needs
    // less.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 8 + 8);
    // Exactly one of the two row loops runs, chosen by wide.
    for (int y = 0; y < h && wide; ++y) {
      // Native order: libtiff writes the file's byte order itself.
      const auto* s = reinterpret_cast<const uint16_t*>(src->ScanLine(y));
      auto* d = reinterpret_cast<uint16_t*>(row.data());
      const uint8_t* a = alpha ? bitmap.AlphaLine(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        if (kind == Kind::Grey) {
          // Luminance uses 0.299, 0.587 and 0.114 on RGB48's red, green and blue, so pure red
          // 65535 gives 19595.
          const int v = bitmap.Format() == PixelFormat::Gray16
                            ? s[x]
                            : static_cast<int>(std::lround(0.299 * s[3 * x] + 0.587 * s[3 * x + 1] +
                                                           0.114 * s[3 * x + 2]));
          d[x] = static_cast<uint16_t>(whiteIsZero ? 65535 - v : v);
        } else {
          uint16_t* p = d + static_cast<size_t>(samples) * x;
          p[0] = s[3 * x];
          p[1] = s[3 * x + 1];
          p[2] = s[3 * x + 2];
          // 8-bit alpha is widened by × 257, so 255 becomes 65535.
          if (a) p[3] = static_cast<uint16_t>(a[x] * 257);
        }
      }
      if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) ThrowTiff("written");
    }
    for (int y = 0; y < h && !wide; ++y) {
      const uint8_t* s = src->ScanLine(y);
      switch (kind) {
        case Kind::Bilevel: {
          const size_t n = (static_cast<size_t>(w) + 7) / 8;
          // BW1 keeps 1 = white, which is min-is-black; min-is-white stores the inverse.
          for (size_t i = 0; i < n; ++i) row[i] = photometric == PHOTOMETRIC_MINISWHITE ? static_cast<uint8_t>(~s[i]) : s[i];
          break;
        }
        case Kind::Grey:
          for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = whiteIsZero ? static_cast<uint8_t>(255 - s[x]) : s[x];
          break;
        case Kind::Palette:
          std::memcpy(row.data(), quantized.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
          break;
        case Kind::Cmyk:
          for (int x = 0; x < w; ++x) {
            // k comes from the brightest channel, and den equals that channel. r 200, g 100, b 50
            // gives k 55, C 0, M 128, Y 191. Black gives k 255 with C, M and Y all 0.
            const int b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
            const int k = 255 - std::max({r, g, b});
            const int den = 255 - k;
            uint8_t* d = row.data() + 4 * x;
            d[0] = static_cast<uint8_t>(den ? ((den - r) * 255 + den / 2) / den : 0);
            d[1] = static_cast<uint8_t>(den ? ((den - g) * 255 + den / 2) / den : 0);
            d[2] = static_cast<uint8_t>(den ? ((den - b) * 255 + den / 2) / den : 0);
            d[3] = static_cast<uint8_t>(k);
          }
          break;
        case Kind::Rgb: {
          const int n = alpha ? 4 : 3;
          const uint8_t* a = alpha ? bitmap.AlphaLine(y) : nullptr;
          for (int x = 0; x < w; ++x) {
            uint8_t* d = row.data() + static_cast<size_t>(n) * x;
            // Blue-first BGR24 becomes red-first RGB, with alpha fourth.
            d[0] = s[3 * x + 2];
            d[1] = s[3 * x + 1];
            d[2] = s[3 * x];
            if (alpha) d[3] = a[x];
          }
          break;
        }
      }
      if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) ThrowTiff("written");
    }
    // Writes the page's directory. Closing then completes the file in bytes.
    if (!TIFFWriteDirectory(tif)) ThrowTiff("written");
    handle.Close();
  }
  // Sets bytes to the file length the handle recorded.
  bytes.resize(file.size);
  EmbedTiffMetadata(bytes, params);
  sink.Write(bytes);
}

const ImageCodec& TiffCodec() {
  using namespace format_option;
  // Built once. read16 and writesSixteenBits route 16-bit reads and writes through ReadTiff16 and
  // TiffWritesSixteenBits.
  static const ImageCodec codec{
      .name = "TIFF",
      .description = "TIFF Bitmap",
      .fileType = ioft::kTIFF,
      .extensions = {".tif", ".tiff", ".fax", ".g3n", ".g3f"},
      .sniff = SniffTiff,
      .read = ReadTiff,
      .write = WriteTiff,
      .read16 = ReadTiff16,
      .writesSixteenBits = TiffWritesSixteenBits,
      .exportEntry = "TIF - Tagged Image File (*.tif)",
      .exportRank = 3,
      .optionsTitle = "TIFF",
      .options = {Enum("TIFF_Compression", "Compression:",
                       {{"Uncompressed", "ioTIFF_UNCOMPRESSED"}, {"LZW", "ioTIFF_LZW"},
                        {"ZIP", "ioTIFF_ZIP"}, {"Deflate", "ioTIFF_DEFLATE"}, {"PackBits", "ioTIFF_PACKBITS"},
                        {"JPEG", "ioTIFF_JPEG"}, {"CCITT 1D", "ioTIFF_CCITT1D"},
                        {"G3 fax 1D", "ioTIFF_G3FAX1D"}, {"G3 fax 2D", "ioTIFF_G3FAX2D"},
                        {"G4 fax", "ioTIFF_G4FAX"}}),
                  Int("ImageIndex", "Page:", 0, 65535),
                  Enum("TIFF_PhotometInterpret", "Photometric:",
                       {{"RGB", "ioTIFF_RGB"}, {"Black is zero", "ioTIFF_BLACKISZERO"},
                        {"White is zero", "ioTIFF_WHITEISZERO"}, {"Palette", "ioTIFF_RGBPALETTE"},
                        {"CMYK", "ioTIFF_CMYK"}, {"YCbCr", "ioTIFF_YCBCR"}, {"CIE L*a*b*", "ioTIFF_CIELAB"}}),
                  Int("TIFF_XPos", "X position:", 0, 1000000),
                  Int("TIFF_YPos", "Y position:", 0, 1000000),
                  Text("TIFF_DocumentName", "Document name:"),
                  Text("TIFF_ImageDescription", "Image description:"),
                  Text("TIFF_PageName", "Page name:"),
                  Int("TIFF_PageNumber", "Page number:", -1, 65535),
                  Int("TIFF_PageCount", "Page count:", -1, 65535),
                  Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)})}};
  return codec;
}

}  // namespace vantrel::codecs
