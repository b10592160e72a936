// HD Photo / JPEG XR through libjxr's glue layer. Reading converts any pixel format the format
// converter knows to 24-bit RGB (8-bit grey stays grey); writing takes HDP_ImageQuality (0..1,
// mapped onto the quantiser: 1.0 is quantiser 1) and HDP_Lossless (quantiser 1, no overlap
// filtering, full chroma), through a temporary file that is renamed into place.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/jpeg_metadata_glue.h"
#include "core/metadata/icc_profile.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

// Last: the library's headers define min and max as macros, which are taken back at once.
#include <JXRGlue.h>
#undef min
#undef max

namespace vantrel::codecs {
namespace {

constexpr const char* kHdp = "HD Photo";

struct JxrObjects {
  PKCodecFactory* factory = nullptr;
  PKImageDecode* decoder = nullptr;
  PKImageEncode* encoder = nullptr;
  PKFormatConverter* converter = nullptr;
  struct WMPStream* stream = nullptr;
  bool streamOwnedByEncoder = false;
  ~JxrObjects() {
    if (converter) converter->Release(&converter);
    if (decoder) decoder->Release(&decoder);
    if (encoder) encoder->Release(&encoder);
    if (stream && !streamOwnedByEncoder) stream->Close(&stream);
    if (factory) factory->Release(&factory);
  }
};

}  // namespace

bool SniffHdp(Bytes h) {
  // "II" 0xBC, then version 0 or 1.
  return h.size() >= 4 && h[0] == 'I' && h[1] == 'I' && h[2] == 0xBC && (h[3] == 0 || h[3] == 1);
}

void ReadHdp(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffHdp(data)) ThrowDamaged(kHdp, "wrong signature");
  JxrObjects o;
  auto check = [](ERR err) {
    if (Failed(err)) ThrowDamaged(kHdp, "error " + std::to_string(err));
  };
  check(PKCreateCodecFactory(&o.factory, WMP_SDK_VERSION));
  check(CreateWS_Memory(&o.stream, const_cast<uint8_t*>(data.data()), data.size()));
  check(o.factory->CreateCodec(&IID_PKImageWmpDecode, reinterpret_cast<void**>(&o.decoder)));
  check(o.decoder->Initialize(o.decoder, o.stream));
  PKPixelFormatGUID source;
  check(o.decoder->GetPixelFormat(o.decoder, &source));
  I32 w = 0, h = 0;
  check(o.decoder->GetSize(o.decoder, &w, &h));
  CheckImageSize(kHdp, w, h);
  const bool grey = IsEqualGUID(source, GUID_PKPixelFormat8bppGray);
  check(o.factory->CreateFormatConverter(&o.converter));
  check(o.converter->Initialize(o.converter, o.decoder, nullptr, grey ? GUID_PKPixelFormat8bppGray : GUID_PKPixelFormat24bppRGB));
  TIEBitmap out(w, h, grey ? PixelFormat::Gray8 : PixelFormat::BGR24);
  PKRect rect = {0, 0, w, h};
  check(o.converter->Copy(o.converter, &rect, out.Bits(), static_cast<U32>(out.Stride())));
  if (!grey)
    for (int y = 0; y < h; ++y) {
      uint8_t* p = out.ScanLine(y);
      for (int x = 0; x < w; ++x) std::swap(p[3 * x], p[3 * x + 2]);
    }
  Float rx = 0, ry = 0;
  const bool hasRes = !Failed(o.decoder->GetResolution(o.decoder, &rx, &ry));
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kHDP, w, h, 8, grey ? 1 : 3);
  params.SetImageCount(1);
  if (hasRes && rx > 0 && ry > 0) {
    params.SetDpiX(static_cast<int32_t>(std::lround(rx)));
    params.SetDpiY(static_cast<int32_t>(std::lround(ry)));
  }
  // The container is a TIFF structure (its own magic number): EXIF / GPS pointers, XMP, IPTC
  // and the ICC profile (tag 34675) sit in its first directory, read like a TIFF file's.
  // The decoder has placed the picture as the codec's own header says; an orientation in the
  // EXIF data is not applied on top, as before.
  const int32_t dpiX = params.DpiX, dpiY = params.DpiY, orientation = params.TIFF_Orientation;
  ReadTiffMetadataInto(data, params);
  params.DpiX = dpiX;
  params.DpiY = dpiY;
  params.SetTIFF_Orientation(orientation);
}

void WriteHdp(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  const bool grey = bitmap.Format() == PixelFormat::Gray8;
  TIEBitmap storage;
  const TIEBitmap& src = grey ? bitmap : AsBGR24(bitmap, storage);
  sink.WriteVia([&](const std::string& temporary) {
    JxrObjects o;
    auto check = [](ERR err) {
      if (Failed(err)) throw Error("The HD Photo file could not be written (error " + std::to_string(err) + ").");
    };
    check(PKCreateCodecFactory(&o.factory, WMP_SDK_VERSION));
    check(CreateWS_File(&o.stream, temporary.c_str(), "wb"));
    check(o.factory->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&o.encoder)));
    CWMIStrCodecParam p;
    std::memset(&p, 0, sizeof p);
    const bool lossless = params.HDP_Lossless || params.HDP_ImageQuality >= 1.0;
    p.bVerbose = FALSE;
    p.cfColorFormat = grey ? Y_ONLY : lossless ? YUV_444 : YUV_420;
    p.bdBitDepth = BD_LONG;
    p.bfBitstreamFormat = SPATIAL;
    p.olOverlap = lossless ? OL_NONE : OL_ONE;
    p.sbSubband = SB_ALL;
    p.uAlphaMode = 0;
    // Quality 1 -> quantiser 1 (lossless); each 0.01 below adds one step.
    const double q = std::clamp(params.HDP_ImageQuality, 0.0, 1.0);
    p.uiDefaultQPIndex = lossless ? 1 : static_cast<U8>(std::clamp(static_cast<int>(std::lround((1.0 - q) * 100)) + 1, 2, 255));
    check(o.encoder->Initialize(o.encoder, o.stream, &p, sizeof p));
    o.streamOwnedByEncoder = true;  // released with the encoder
    check(o.encoder->SetPixelFormat(o.encoder, grey ? GUID_PKPixelFormat8bppGray : GUID_PKPixelFormat24bppBGR));
    check(o.encoder->SetSize(o.encoder, src.Width(), src.Height()));
    const std::span<const uint8_t> icc = IccProfileToEmbed(params, grey ? 1 : 3);
    if (!icc.empty()) check(o.encoder->SetColorContext(o.encoder, icc.data(), static_cast<U32>(icc.size())));
    check(o.encoder->SetResolution(o.encoder, static_cast<Float>(std::max(1, params.DpiX)), static_cast<Float>(std::max(1, params.DpiY))));
    check(o.encoder->WritePixels(o.encoder, static_cast<U32>(src.Height()), const_cast<U8*>(src.Bits()), static_cast<U32>(src.Stride())));
  });
}

const ImageCodec& HdpCodec() {
  static const ImageCodec codec{.name = "HDP",
                                .description = "HD Photo",
                                .fileType = ioft::kHDP,
                                .extensions = {".hdp", ".jxr", ".wdp"},
                                .sniff = SniffHdp,
                                .read = ReadHdp,
                                .write = WriteHdp,
                                .exportEntry = "HDP - Microsoft HD Photo (*.hdp)",
                                .exportRank = 11};
  return codec;
}

}  // namespace vantrel::codecs
