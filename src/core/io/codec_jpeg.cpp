// JPEG through libjpeg-turbo. Decoding writes BGR straight into the bitmap's rows (no copy) and
// can scale by 1/2, 1/4 or 1/8 in the DCT domain for small decodes. libjpeg's errors come back
// through setjmp/longjmp: every C++ object of a coding function is created before the jump
// point, so nothing with a destructor is skipped, and the library never exits or prints.
#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/jpeg_metadata_glue.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

// GCC's -Wclobbered fires on every local that lives across the setjmp, although none of them
// is changed after it: the objects the error path touches (the library's struct, our message,
// the output buffer pointer) live in memory, their addresses having been given to the library.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wclobbered"
#endif

namespace vantrel::codecs {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char firstWarning[JMSG_LENGTH_MAX];
  int warnings;
  int lastWarningCode;
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated scan, extraneous bytes) are kept, never printed: the image decodes as
// far as the data goes, which is what viewers do, and the caller tells the user the photo is
// damaged.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (err->warnings++ == 0) (*cinfo->err->format_message)(cinfo, err->firstWarning);
  err->lastWarningCode = cinfo->err->msg_code;
}
void OnOutput(j_common_ptr) {}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.pub.output_message = OnOutput;
  err.message[0] = 0;
  err.firstWarning[0] = 0;
  err.warnings = 0;
  err.lastWarningCode = 0;
}

// 1, 2, 4 or 8 from the set's load scale.
int ScaleDenominator(const TIOParams& params, unsigned width, unsigned height) {
  switch (params.JPEG_Scale) {
    case ioJPEG_HALF: return 2;
    case ioJPEG_QUARTER: return 4;
    case ioJPEG_EIGHTH: return 8;
    case ioJPEG_AUTOCALC: {
      // The image fitted into the LoadTo box (0 = no limit that way) must not be made larger
      // than the decoded one: take the largest 1/d whose decode still covers that fit.
      const double fw = params.LoadToWidth > 0 ? double(params.LoadToWidth) / width : 1e9;
      const double fh = params.LoadToHeight > 0 ? double(params.LoadToHeight) / height : 1e9;
      const double fit = std::min(fw, fh);
      if (fit >= 1.0) return 1;
      const unsigned needW = static_cast<unsigned>(std::floor(width * fit));
      const unsigned needH = static_cast<unsigned>(std::floor(height * fit));
      for (int d = 8; d > 1; d /= 2) {
        const unsigned du = static_cast<unsigned>(d);
        if ((width + du - 1) / du >= needW && (height + du - 1) / du >= needH) return d;
      }
      return 1;
    }
    default: return 1;
  }
}

int ExifOrientationOfMarkers(jpeg_saved_marker_ptr marker) {
  for (; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
      return ExifOrientationFromTiff({marker->data + 6, marker->data_length - 6});
  }
  return 0;
}

// CMYK from Adobe files is stored inverted; K folds into the other three channels.
void CmykRowToBGR(const uint8_t* src, uint8_t* dst, int width, bool inverted) {
  for (int x = 0; x < width; ++x, src += 4, dst += 3) {
    int c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now c, m, y, k hold "amount of light left" per channel.
    dst[0] = static_cast<uint8_t>((y * k + 127) / 255);
    dst[1] = static_cast<uint8_t>((m * k + 127) / 255);
    dst[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

}  // namespace

bool SniffJpeg(Bytes head) { return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF; }

void ReadJpeg(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (data.size() < 4) ThrowDamaged("JPEG", "it ends early");
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  TIEBitmap out;
  std::vector<uint8_t> cmykRow;
  std::vector<JSAMPROW> rows;
  cinfo.err = &err.pub;
  InitErrors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw Error(std::string("The JPEG file could not be decoded (") + err.message + ").");
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (static_cast<int64_t>(cinfo.image_width) > kMaxSide || static_cast<int64_t>(cinfo.image_height) > kMaxSide ||
      int64_t{cinfo.image_width} * cinfo.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    CheckImageSize("JPEG", cinfo.image_width, cinfo.image_height);
  }
  // In a Huffman-coded file every 8 x 8 block of every component costs at least one bit: its DC
  // difference, in the first scan that codes the component (sequential or progressive; a code
  // is at least one bit long). A file shorter than that cannot hold its frame, and libjpeg would
  // pad the missing blocks with grey after setting aside the whole image (for a progressive
  // file, its coefficients too). A genuine photo spends a hundred bits or more on a block, so
  // one cut short still decodes as far as it goes. Arithmetic coding has no such floor: its
  // adaptive coder spends far less than a bit on a long run of unchanged blocks.
  if (!cinfo.arith_code) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    if (data.size() < blocks / 8) {
      const JDIMENSION width = cinfo.image_width, height = cinfo.image_height;
      jpeg_destroy_decompress(&cinfo);
      RequireRoomForFrame("JPEG", width, height, blocks / 8, data.size());
    }
  }
  const int denom = ScaleDenominator(params, cinfo.image_width, cinfo.image_height);
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(denom);
  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  out.Allocate(w, h, gray ? PixelFormat::Gray8 : PixelFormat::BGR24);
  if (cmyk) {
    cmykRow.resize(static_cast<size_t>(w) * 4);
    JSAMPROW row = cmykRow.data();
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = static_cast<int>(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, &row, 1);
      CmykRowToBGR(cmykRow.data(), out.ScanLine(y), w, cinfo.saw_Adobe_marker);
    }
  } else {
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = out.ScanLine(y);
    while (cinfo.output_scanline < cinfo.output_height) {
      jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline, cinfo.output_height - cinfo.output_scanline);
    }
  }
  const int orientation = ExifOrientationOfMarkers(cinfo.marker_list);
  const unsigned originalW = cinfo.image_width, originalH = cinfo.image_height;
  const int components = cinfo.num_components;
  const int densityUnit = cinfo.density_unit;
  const int xDensity = cinfo.X_density, yDensity = cinfo.Y_density;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);

  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kJPEG, w, h, 8, components);
  params.OriginalWidth = static_cast<int32_t>(originalW);
  params.OriginalHeight = static_cast<int32_t>(originalH);
  params.SetImageCount(1);
  if (densityUnit == 1 && xDensity > 0 && yDensity > 0) {
    params.SetDpiX(xDensity);
    params.SetDpiY(yDensity);
  } else if (densityUnit == 2 && xDensity > 0 && yDensity > 0) {
    params.SetDpiX(static_cast<int32_t>(xDensity * 2.54 + 0.5));
    params.SetDpiY(static_cast<int32_t>(yDensity * 2.54 + 0.5));
  }
  ReadJpegMetadataInto(data, params);
  if (orientation >= 1 && orientation <= 8) params.SetTIFF_Orientation(orientation);
  params.JPEG_WarningTot = err.warnings;
  params.JPEG_WarningCode = err.lastWarningCode;
  if (err.warnings > 0)
    params.LoadWarning = std::string("The JPEG file is damaged (") + err.firstWarning +
                         "); it was read as far as it goes.";
}

std::vector<uint8_t> EncodeJpeg(const TIEBitmap& bitmap, const TIOParams& params) {
  RequireImage(bitmap);
  const TIOJPEGColorspace space = params.JPEG_ColorSpace;
  const bool grayOut = space == ioJPEG_GRAYLEV || (bitmap.Format() == PixelFormat::Gray8 && space != ioJPEG_RGB &&
                                                   space != ioJPEG_CMYK && space != ioJPEG_YCbCrK);
  const bool cmykOut = space == ioJPEG_CMYK || space == ioJPEG_YCbCrK;
  TIEBitmap storage;
  const TIEBitmap& src = grayOut ? AsGray8(bitmap, storage) : AsBGR24(bitmap, storage);
  const std::vector<std::vector<uint8_t>> segments = JpegMetadataSegments(params, grayOut ? 1 : cmykOut ? 4 : 3);

  jpeg_compress_struct cinfo;
  ErrorManager err;
  std::vector<uint8_t> cmykRow;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  cinfo.err = &err.pub;
  InitErrors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw Error(std::string("The JPEG file could not be written (") + err.message + ").");
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(src.Width());
  cinfo.image_height = static_cast<JDIMENSION>(src.Height());
  cinfo.input_components = grayOut ? 1 : cmykOut ? 4 : 3;
  cinfo.in_color_space = grayOut ? JCS_GRAYSCALE : cmykOut ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  if (space == ioJPEG_RGB && !grayOut) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (space == ioJPEG_YCbCrK) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, std::clamp(params.JPEG_Quality, 1, 100), TRUE);
  cinfo.dct_method = params.JPEG_DCTMethod == ioJPEG_IFAST   ? JDCT_IFAST
                     : params.JPEG_DCTMethod == ioJPEG_FLOAT ? JDCT_FLOAT
                                                             : JDCT_ISLOW;
  cinfo.optimize_coding = params.JPEG_OptimalHuffman ? TRUE : FALSE;
  cinfo.smoothing_factor = std::clamp(params.JPEG_Smooth, 0, 100);
  if (!grayOut && !cmykOut && space != ioJPEG_RGB) {
    // Luma at full resolution; chroma halved both ways (high), horizontally (medium) or kept.
    const int h = params.JPEG_CromaSubsampling == ioJPEG_NONE ? 1 : 2;
    const int v = params.JPEG_CromaSubsampling == ioJPEG_HIGH ? 2 : 1;
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
  }
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(std::clamp(params.DpiX, 1, 65535));
  cinfo.Y_density = static_cast<UINT16>(std::clamp(params.DpiY, 1, 65535));
  if (params.JPEG_Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (const auto& seg : segments)
    jpeg_write_marker(&cinfo, seg[0], seg.data() + 1, static_cast<unsigned>(seg.size() - 1));
  if (cmykOut) {
    // Written the Adobe way (inverted), which is what readers of CMYK JPEG expect.
    cmykRow.resize(static_cast<size_t>(src.Width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
      const uint8_t* s = src.ScanLine(static_cast<int>(cinfo.next_scanline));
      for (int x = 0; x < src.Width(); ++x) {
        const int b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
        const int maxc = std::max({r, g, b});
        uint8_t* d = cmykRow.data() + 4 * x;
        // Inverted C, M, Y, K: the light left in each channel.
        d[3] = static_cast<uint8_t>(maxc);
        d[0] = static_cast<uint8_t>(maxc ? (r * 255 + maxc / 2) / maxc : 255);
        d[1] = static_cast<uint8_t>(maxc ? (g * 255 + maxc / 2) / maxc : 255);
        d[2] = static_cast<uint8_t>(maxc ? (b * 255 + maxc / 2) / maxc : 255);
      }
      JSAMPROW row = cmykRow.data();
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
  } else {
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<uint8_t*>(src.ScanLine(static_cast<int>(cinfo.next_scanline)));
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> file;
  try {
    file.assign(buffer, buffer + size);
  } catch (...) {
    std::free(buffer);
    throw;
  }
  std::free(buffer);
  return file;
}

void WriteJpeg(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  sink.Write(EncodeJpeg(bitmap, params));
}

const ImageCodec& JpegCodec() {
  using namespace format_option;
  static const ImageCodec codec{
      .name = "JPEG",
      .description = "JPEG Bitmap",
      .fileType = ioft::kJPEG,
      .extensions = {".jpg", ".jpeg", ".jpe", ".jfif"},
      .sniff = SniffJpeg,
      .read = ReadJpeg,
      .write = WriteJpeg,
      .exportEntry = "JPG - JPG/JPEG Format(*.jpg)",
      .exportRank = 0,
      .optionsTitle = "JPEG",
      .options = {Int("JPEG_Quality", "Quality:", 1, 100),
                  Enum("JPEG_ColorSpace", "Color space:",
                       {{"YCbCr", "ioJPEG_YCbCr"}, {"Gray scale", "ioJPEG_GRAYLEV"}, {"RGB", "ioJPEG_RGB"},
                        {"CMYK", "ioJPEG_CMYK"}, {"YCbCrK", "ioJPEG_YCbCrK"}}),
                  Enum("JPEG_DCTMethod", "DCT method:",
                       {{"Integer (slow)", "ioJPEG_ISLOW"}, {"Integer (fast)", "ioJPEG_IFAST"},
                        {"Floating point", "ioJPEG_FLOAT"}}),
                  Bool("JPEG_OptimalHuffman", "Optimal Huffman"),
                  Int("JPEG_Smooth", "Smoothing:", 0, 100),
                  Bool("JPEG_Progressive", "Progressive")},
      .qualityField = "JPEG_Quality"};
  return codec;
}

}  // namespace vantrel::codecs
