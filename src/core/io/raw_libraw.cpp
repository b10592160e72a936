// Camera RAW development through LibRaw, and the engines that serve a RAW load:
//   DLL (LibRaw), and automatic which resolves to it: full development with every RAW option;
//   Legacy (DCRaw): the same development without automatic brightness;
//   WIC (Windows): there is no system RAW codec here, so this engine shows the file's embedded
//     full-size preview and fails with its own message when the file has none.
// Every RAW option of the parameter set is mapped onto LibRaw in ApplyRawOptions below, one
// comment per option. The output is 8 bits per channel, or 16 when the caller asks for them.
#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "core/image/pixel_memory.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/raw_embedded_jpeg.h"
#include "core/metadata/metadata_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

constexpr const char* kCouldNotLoad = "This image could not be loaded.";
constexpr const char* kCouldNotLoadWic =
    "This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.";

void ApplyRawOptions(libraw_output_params_t& o, const TIOParams& p, RawEngine engine) {
  // RAW_HalfSize: develop at half the sensor size (LibRaw takes one pixel per 2 x 2 block
  // and skips the interpolation altogether).
  o.half_size = p.RAW_HalfSize ? 1 : 0;
  // RAW_Gamma and RAW_GammaToeSlope: the output curve. LibRaw keeps the reciprocal of the power
  // (gamm[0] = 1/2.222 for the BT.709 curve) and the slope of the linear toe (gamm[1] = 4.5).
  // A power of 0 or less would divide by zero; it falls back to the default curve.
  o.gamm[0] = p.RAW_Gamma > 0 ? 1.0 / p.RAW_Gamma : 1.0 / 2.222;
  o.gamm[1] = p.RAW_GammaToeSlope >= 0 ? p.RAW_GammaToeSlope : 4.5;
  // RAW_Bright: brightness factor applied to the white point (dcraw's -b).
  o.bright = static_cast<float>(std::clamp(p.RAW_Bright, 0.0, 100.0));
  // RAW_AutoBright: LibRaw's automatic brightness stretches the histogram so that 1% of the
  // pixels clip; off means the fixed white point. The legacy engine never offers it.
  o.no_auto_bright = (p.RAW_AutoBright && engine != RawEngine::Legacy) ? 0 : 1;
  // RAW_Highlight: 0 clip, 1 unclip, 2 blend, 3..9 rebuild with increasing strength - the
  // same numbering as LibRaw's highlight mode.
  o.highlight = std::clamp(static_cast<int>(p.RAW_Highlight), 0, 9);
  // RAW_Interpolation: 0 linear, 1 VNG, 2 PPG, 3 AHD, 4 DCB, as LibRaw numbers its
  // demosaicing quality. RAW_QuickInterpolate asks for the fastest demosaic whatever the
  // interpolation says, which is the bilinear one.
  o.user_qual = p.RAW_QuickInterpolate ? 0 : std::clamp(static_cast<int>(p.RAW_Interpolation), 0, 4);
  // RAW_FourColorRGB: interpolate the two greens as separate colours (against maze patterns).
  o.four_color_rgb = p.RAW_FourColorRGB ? 1 : 0;
  // RAW_UseAutoWB: white balance averaged over the whole image.
  o.use_auto_wb = p.RAW_UseAutoWB ? 1 : 0;
  // RAW_UseCameraWB: the white balance the camera recorded (when the file has one).
  o.use_camera_wb = p.RAW_UseCameraWB ? 1 : 0;
  // RAW_UserWhiteBalance: explicit multipliers for R, G, B, G2; used when any is set, else LibRaw
  // keeps its own (all zero means "not given" to LibRaw too).
  for (int i = 0; i < 4; ++i) o.user_mul[i] = static_cast<float>(std::max(0.0, p.RAW_UserWhiteBalance[static_cast<size_t>(i)]));
  // RAW_RedScale and RAW_BlueScale: the red and blue planes are scaled by these factors about
  // the centre (chromatic-aberration correction, dcraw's -C, which takes the reciprocal).
  o.aber[0] = p.RAW_RedScale > 0 ? 1.0 / p.RAW_RedScale : 1.0;
  o.aber[2] = p.RAW_BlueScale > 0 ? 1.0 / p.RAW_BlueScale : 1.0;
  // RAW_OutputColorSpace: 0 raw, 1 sRGB, 2 Adobe RGB, 3 wide gamut, 4 ProPhoto, 5 XYZ - the same
  // numbering as LibRaw's output colour.
  o.output_color = std::clamp(static_cast<int>(p.RAW_OutputColorSpace), 0, 5);
  // 8 bits per channel out, whatever the sensor depth (16 when the caller asks, see ReadRawWith).
  o.output_bps = 8;
  // The picture comes out upright: LibRaw turns it by the camera's orientation itself.
  o.user_flip = -1;
  // RAW_AutoAdjustColors has no LibRaw switch: after development each channel is stretched to
  // the full range (see StretchChannels). RAW_ExtraParams is kept in the set but never passed
  // on: it would be a command line for a decoder that has none here.
}

// RAW_AutoAdjustColors: per channel, the darkest and brightest 0.05% are clipped and the rest
// stretched linearly to 0..255.
void StretchChannels(TIEBitmap& bitmap) {
  const size_t total = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
  if (total == 0) return;
  size_t hist[3][256] = {};
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      for (int c = 0; c < 3; ++c) ++hist[c][p[3 * x + c]];
  }
  const size_t clip = total / 2000;
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    int lo = 0, hi = 255;
    for (size_t acc = 0; lo < 255 && (acc += hist[c][lo]) <= clip;) ++lo;
    for (size_t acc = 0; hi > 0 && (acc += hist[c][hi]) <= clip;) --hi;
    for (int v = 0; v < 256; ++v) {
      if (hi <= lo) {
        table[c][v] = static_cast<uint8_t>(v);
      } else {
        const double t = (v - lo) * 255.0 / (hi - lo);
        table[c][v] = static_cast<uint8_t>(std::clamp(std::lround(t), 0L, 255L));
      }
    }
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      for (int c = 0; c < 3; ++c) p[3 * x + c] = table[c][p[3 * x + c]];
  }
}

// LibRaw's flip code -> EXIF orientation.
int OrientationOfFlip(int flip) {
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}

// The shot's metadata: the file's own EXIF record, IPTC list and XMP through the metadata
// module (read from the bytes already in memory, no second read of the file), then what LibRaw
// decoded from the maker's own structures for every field the EXIF record lacks (some cameras
// keep ISO or the shutter time only in their maker notes). The developed pixels are in the
// output colour space LibRaw was asked for, so no profile of the file is kept.
void FillRawDescription(const LibRaw& raw, Bytes file, TIOParams& params) {
  const auto& d = raw.imgdata;
  params.RAW_Camera = std::string(d.idata.make) + (d.idata.make[0] ? " " : "") + d.idata.model;
  // A thumbnail needs none of it (its orientation comes from LibRaw), so the browser's strip
  // does not pay for it.
  if (params.GetMetaData && !params.GetThumbnail) MergeContainerMetadata(file, params, false);
  params.InputICCProfile.clear();
  params.EXIF_HasEXIFData = true;
  if (params.EXIF_Make.empty()) params.EXIF_Make = d.idata.make;
  if (params.EXIF_Model.empty()) params.EXIF_Model = d.idata.model;
  if (params.EXIF_ISOSpeedRatings[0] <= 0 && d.other.iso_speed > 0)
    params.EXIF_ISOSpeedRatings = {static_cast<int32_t>(std::lround(d.other.iso_speed)), 0};
  if (params.EXIF_ExposureTime <= 0 && d.other.shutter > 0) params.EXIF_ExposureTime = d.other.shutter;
  if (params.EXIF_FNumber <= 0 && d.other.aperture > 0) params.EXIF_FNumber = d.other.aperture;
  if (params.EXIF_FocalLength <= 0 && d.other.focal_len > 0) params.EXIF_FocalLength = d.other.focal_len;
  if (params.EXIF_DateTimeOriginal.empty() && d.other.timestamp > 0) {
    // LibRaw turned the camera's clock text into a time with mktime (local time), so the
    // local calendar gives that text back.
    std::tm tm{};
    const std::time_t t = d.other.timestamp;
    if (localtime_r(&t, &tm)) {
      char text[32];
      std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &tm);
      params.EXIF_DateTimeOriginal = text;
    }
  }
}

// The embedded preview (JPEG or bitmap), or false when the file has none that decodes and is at
// least minWidth x minHeight.
bool LoadEmbeddedPreview(LibRaw& raw, int minWidth, int minHeight, TIEBitmap& bitmap, TIOParams& params) {
  if (raw.unpack_thumb() != LIBRAW_SUCCESS) return false;
  const auto& t = raw.imgdata.thumbnail;
  if (!t.thumb || t.tlength == 0) return false;
  if (t.twidth < minWidth && t.theight < minHeight && (t.twidth || t.theight)) return false;
  TIEBitmap out;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    TIOParams jpegParams;
    try {
      ReadJpeg({reinterpret_cast<const uint8_t*>(t.thumb), t.tlength}, out, jpegParams);
    } catch (const Error&) {
      return false;
    }
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 &&
             size_t{t.twidth} * t.theight * 3 <= t.tlength && t.twidth && t.theight) {
    out.Allocate(t.twidth, t.theight, PixelFormat::BGR24);
    const auto* src = reinterpret_cast<const uint8_t*>(t.thumb);
    for (int y = 0; y < t.theight; ++y) {
      uint8_t* d = out.ScanLine(y);
      const uint8_t* s = src + static_cast<size_t>(y) * t.twidth * 3;
      for (int x = 0; x < t.twidth; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    }
  } else {
    return false;
  }
  if (out.Width() < minWidth && out.Height() < minHeight) return false;
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kRAW, bitmap.Width(), bitmap.Height(), 8, 3);
  params.OriginalWidth = raw.imgdata.sizes.width;
  params.OriginalHeight = raw.imgdata.sizes.height;
  // The preview is stored as the sensor sees it; the camera's orientation turns it upright.
  params.SetTIFF_Orientation(OrientationOfFlip(raw.imgdata.sizes.flip));
  return true;
}

// The largest JPEG of the container, found by our own walk (LibRaw refused the file or has no
// preview of it), upright by the orientation the camera recorded.
bool LoadOwnEmbeddedJpeg(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  const std::optional<EmbeddedJpeg> found = FindLargestEmbeddedJpeg(data);
  if (!found) return false;
  TIEBitmap out;
  TIOParams jpegParams;
  try {
    ReadJpeg(data.subspan(found->offset, found->length), out, jpegParams);
  } catch (const Error&) {
    return false;
  }
  bitmap = std::move(out);
  if (params.GetMetaData && !params.GetThumbnail) {
    try {
      MergeContainerMetadata(data, params, false);
    } catch (const std::exception&) {
      // The picture matters here; metadata the container hides is not worth a failure.
    }
  }
  SetLoadedImageInfo(params, ioft::kRAW, bitmap.Width(), bitmap.Height(), 8, 3);
  params.OriginalWidth = bitmap.Width();
  params.OriginalHeight = bitmap.Height();
  params.SetTIFF_Orientation(found->orientation);
  return true;
}

// LibRaw asks between its stages whether to go on.
int ProgressCallback(void* data, LibRaw_progress, int, int) {
  const auto* cancel = static_cast<const RawCancel*>(data);
  return cancel && cancel->Cancelled() ? 1 : 0;
}

// Inside its stages LibRaw checks a flag of its own; the switch raises it while this engine works.
class CancelAttachment {
 public:
  CancelAttachment(RawCancel* cancel, LibRaw& raw) : cancel_(cancel) {
    if (cancel_)
      cancel_->Attach(&raw, [](void* engine) { static_cast<LibRaw*>(engine)->setCancelFlag(); });
  }
  ~CancelAttachment() {
    if (cancel_) cancel_->Detach();
  }
  CancelAttachment(const CancelAttachment&) = delete;
  CancelAttachment& operator=(const CancelAttachment&) = delete;

 private:
  RawCancel* cancel_;
};

}  // namespace

void ReadRaw(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  RawReadControl control;
  ReadRawWith(data, bitmap, params, control);
}

void ReadRawWith(Bytes data, TIEBitmap& bitmap, TIOParams& params, RawReadControl& control) {
  const RawEngine engine = ResolvedCameraRawEngine();
  const char* failure = engine == RawEngine::WIC ? kCouldNotLoadWic : kCouldNotLoad;
  control.cameraUnsupported = false;
  // LibRaw's object is large (its tables hold several hundred kilobytes); keep it off the stack.
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->set_dataerror_handler(nullptr, nullptr);
  if (control.cancel) raw->set_progress_handler(ProgressCallback, control.cancel);
  const CancelAttachment attachment(control.cancel, *raw);
  if (data.empty() || raw->open_buffer(const_cast<uint8_t*>(data.data()), data.size()) != LIBRAW_SUCCESS) {
    if (control.cancel && control.cancel->Cancelled()) throw Error(kRawDevelopmentCancelled);
    // A camera newer than our LibRaw (or a container it does not know): its own JPEG, if any.
    if (!data.empty() &&
        (params.RAW_FallbackToEmbeddedJpeg || params.GetThumbnail || control.previewOnly ||
         engine == RawEngine::WIC) &&
        LoadOwnEmbeddedJpeg(data, bitmap, params)) {
      control.cameraUnsupported = true;
      return;
    }
    throw Error(failure);
  }
  FillRawDescription(*raw, data, params);
  params.SetImageCount(1);
  // Half-size development shrinks LibRaw's own size fields; the file's size is taken now.
  const int sensorWidth = raw->imgdata.sizes.flip & 4 ? raw->imgdata.sizes.height : raw->imgdata.sizes.width;
  const int sensorHeight = raw->imgdata.sizes.flip & 4 ? raw->imgdata.sizes.width : raw->imgdata.sizes.height;

  if (engine == RawEngine::WIC) {
    if (!LoadEmbeddedPreview(*raw, 0, 0, bitmap, params) && !LoadOwnEmbeddedJpeg(data, bitmap, params))
      throw Error(kCouldNotLoadWic);
    return;
  }
  // GetThumbnail: any embedded preview will do (thumbnail strips); so for the window's first
  // picture of a RAW photo, which must show before the development ends. RAW_GetEmbeddedJpeg:
  // the preview when it is at least RAW_EmbeddedJpegMinWidth x RAW_EmbeddedJpegMinHeight, else
  // the file is developed.
  if (params.GetThumbnail || control.previewOnly) {
    if (LoadEmbeddedPreview(*raw, 0, 0, bitmap, params) || LoadOwnEmbeddedJpeg(data, bitmap, params)) return;
    if (control.previewOnly) throw Error(failure);
  }
  if (params.RAW_GetEmbeddedJpeg &&
      LoadEmbeddedPreview(*raw, params.RAW_EmbeddedJpegMinWidth, params.RAW_EmbeddedJpegMinHeight, bitmap, params))
    return;

  ApplyRawOptions(raw->imgdata.params, params, engine);
  // 16 bits per channel when asked; the channel stretch of RAW_AutoAdjustColors is 8-bit, so a
  // development with it stays 8-bit.
  const bool sixteen = control.sixteenBits && !params.RAW_AutoAdjustColors;
  if (sixteen) raw->imgdata.params.output_bps = 16;
  {
    // The developed picture's memory is made ready on the other core while LibRaw works: the
    // bitmap it is copied into, and the copy a window's chain keeps of it.
    const int shrink = raw->imgdata.params.half_size ? 1 : 0;
    const size_t pixels = (static_cast<size_t>(raw->imgdata.sizes.width) >> shrink) *
                          (static_cast<size_t>(raw->imgdata.sizes.height) >> shrink);
    WarmPixelMemoryInBackground(pixels * (sixteen ? 6 : 3), 2);
  }
  int status = raw->unpack();
  if (status == LIBRAW_SUCCESS) status = raw->dcraw_process();
  int w = 0, h = 0, colors = 0, bps = 0;
  if (status == LIBRAW_SUCCESS) {
    raw->get_mem_image_format(&w, &h, &colors, &bps);
    if (w <= 0 || h <= 0 || (colors != 3 && colors != 1) || bps != (sixteen ? 16 : 8))
      status = LIBRAW_UNSPECIFIED_ERROR;
  }
  if (status == LIBRAW_CANCELLED_BY_CALLBACK || (control.cancel && control.cancel->Cancelled()))
    throw Error(kRawDevelopmentCancelled);
  if (status != LIBRAW_SUCCESS) {
    // RAW_FallbackToEmbeddedJpeg: a camera LibRaw cannot develop may still carry a preview.
    if (params.RAW_FallbackToEmbeddedJpeg &&
        (LoadEmbeddedPreview(*raw, 0, 0, bitmap, params) || LoadOwnEmbeddedJpeg(data, bitmap, params))) {
      control.cameraUnsupported = true;
      return;
    }
    throw Error(failure);
  }
  const PixelFormat format = colors == 3 ? (sixteen ? PixelFormat::RGB48 : PixelFormat::BGR24)
                                         : (sixteen ? PixelFormat::Gray16 : PixelFormat::Gray8);
  TIEBitmap out(w, h, format);
  // Straight into our rows: 8-bit in blue-green-red order, 16-bit in red-green-blue order with
  // native samples (RGB48).
  if (raw->copy_mem_image(out.Bits(), static_cast<int>(out.Stride()),
                          colors == 3 && !sixteen ? 1 : 0) != LIBRAW_SUCCESS)
    throw Error(failure);
  if (params.RAW_AutoAdjustColors && colors == 3) StretchChannels(out);
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kRAW, w, h, sixteen ? 16 : 8, colors);
  params.OriginalWidth = sensorWidth;
  params.OriginalHeight = sensorHeight;
  params.SetTIFF_Orientation(1);
}

// Recognised by extension only (most RAW files are TIFF inside); developed, never written.
const ImageCodec& RawCodec() {
  static const ImageCodec codec{[] {
    std::vector<std::string> extensions;
    const std::string& list = RawExtensionList();  // "*.crw;*.cr2;..."
    for (size_t pos = 0; (pos = list.find("*.", pos)) != std::string::npos;) {
      const size_t end = list.find(';', pos);
      extensions.push_back(list.substr(pos + 1, end - pos - 1));
      pos = end;
    }
    return ImageCodec{.name = "RAW",
                      .description = "Camera RAW",
                      .fileType = ioft::kRAW,
                      .extensions = std::move(extensions),
                      .sniff = nullptr,
                      .read = ReadRaw,
                      .write = nullptr};
  }()};
  return codec;
}

}  // namespace vantrel::codecs

namespace vantrel {

bool IsCameraJpegOnlyRaw(const std::string& path) {
  if (!IsRawFile(path)) return false;
  try {
    const MappedFile file(path);
    const codecs::Bytes data = file.Bytes();
    if (data.empty()) return false;
    // open_buffer only reads the file's description; nothing is unpacked or developed.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(nullptr, nullptr);
    if (raw->open_buffer(const_cast<uint8_t*>(data.data()), data.size()) == LIBRAW_SUCCESS) return false;
    return FindLargestEmbeddedJpeg(data).has_value();
  } catch (const std::exception&) {
    return false;  // the export itself says what is wrong with the file
  }
}

}  // namespace vantrel
