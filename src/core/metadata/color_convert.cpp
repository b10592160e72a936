#include "core/metadata/color_convert.h"

#include <lcms2.h>

#include <cmath>
#include <memory>

#include "core/metadata/icc_profile.h"
#include "core/util/error.h"
#include "core/util/parallel.h"

namespace vantrel {
namespace {

struct ProfileCloser {
  void operator()(void* p) const { if (p) cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
struct TransformDeleter {
  void operator()(void* t) const { if (t) cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

std::vector<uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

bool Near(const cmsCIEXYZ* a, const cmsCIEXYZ* b, double tolerance) {
  return a && b && std::fabs(a->X - b->X) <= tolerance && std::fabs(a->Y - b->Y) <= tolerance &&
         std::fabs(a->Z - b->Z) <= tolerance;
}

bool SameCurve(const cmsToneCurve* a, const cmsToneCurve* b) {
  if (!a || !b) return false;
  for (const float x : {0.02f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f})
    if (std::fabs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > 0.002f) return false;
  return true;
}

cmsHPROFILE OpenProfile(std::span<const uint8_t> bytes) {
  return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

}  // namespace

const std::vector<uint8_t>& SrgbProfileBytes() {
  static const std::vector<uint8_t> kBytes = [] {
    Profile p(cmsCreate_sRGBProfile());
    return SaveProfile(p.get());
  }();
  return kBytes;
}

bool IsSrgbEquivalentProfile(std::span<const uint8_t> bytes) {
  if (bytes.empty() || IccDataColorSpace(bytes) != IccColorSpace::RGB) return true;
  Profile p(OpenProfile(bytes));
  if (!p) return true;
  Profile srgb(cmsCreate_sRGBProfile());
  const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int i = 0; i < 3; ++i) {
    if (!cmsIsTag(p.get(), colorants[i]) || !cmsIsTag(p.get(), curves[i])) return false;
    if (!Near(static_cast<const cmsCIEXYZ*>(cmsReadTag(p.get(), colorants[i])),
              static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), colorants[i])), 0.002))
      return false;
    if (!SameCurve(static_cast<const cmsToneCurve*>(cmsReadTag(p.get(), curves[i])),
                   static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), curves[i]))))
      return false;
  }
  return true;
}

std::vector<uint8_t> RawOutputSpaceProfile(const TIOParams& params) {
  // The primaries and white points of the spaces LibRaw develops into.
  struct Space {
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
  };
  const cmsCIExyY d65{0.3127, 0.3290, 1.0}, d50{0.3457, 0.3585, 1.0};
  Space space;
  switch (params.RAW_OutputColorSpace) {
    case iercsADOBE: space = {d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}}; break;
    case iercsWIDE: space = {d50, {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}}}; break;
    case iercsPROPHOTO: space = {d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}}; break;
    case iercsXYZ: space = {d65, {{1.0, 0.0, 1}, {0.0, 1.0, 1}, {0.0, 0.0, 1}}}; break;
    default: return {};  // sRGB, the camera's raw space, or not a development
  }
  // The development's tone curve on the way in; the same curve is used by the sRGB target, so
  // only the primaries change (as if LibRaw had developed to sRGB directly).
  const double gamma = params.RAW_Gamma > 0 ? params.RAW_Gamma : 2.222;
  std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> curve(cmsBuildGamma(nullptr, gamma), cmsFreeToneCurve);
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  Profile p(cmsCreateRGBProfile(&space.white, &space.primaries, curves));
  return SaveProfile(p.get());
}

namespace {

// sRGB primaries with the development's tone curve: the target of a RAW conversion.
Profile SrgbPrimariesWithGamma(double gamma) {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> curve(cmsBuildGamma(nullptr, gamma), cmsFreeToneCurve);
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  return Profile(cmsCreateRGBProfile(&d65, &primaries, curves));
}

// The pixel formats converted: BGR24, and RGB48 at 16 bits (red, green, blue in native order).
bool IsConvertible(const TIEBitmap& bitmap) {
  return !bitmap.Empty() &&
         (bitmap.Format() == PixelFormat::BGR24 || bitmap.Format() == PixelFormat::RGB48);
}

bool Convert(TIEBitmap& bitmap, cmsHPROFILE source, cmsHPROFILE target) {
  const cmsUInt32Number type = bitmap.Format() == PixelFormat::RGB48 ? TYPE_RGB_16 : TYPE_BGR_8;
  // No cache: the one transform is shared by the row bands.
  Transform t(cmsCreateTransform(source, type, target, type, INTENT_RELATIVE_COLORIMETRIC,
                                 cmsFLAGS_NOCACHE));
  if (!t) throw Error("The colour profile of the photo could not be used.");
  const int width = bitmap.Width();
  ParallelFor(bitmap.Height(), 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y)
      cmsDoTransform(t.get(), bitmap.ScanLine(y), bitmap.ScanLine(y), static_cast<cmsUInt32Number>(width));
  });
  return true;
}

}  // namespace

bool ConvertBitmapToSrgb(TIEBitmap& bitmap, std::span<const uint8_t> profile) {
  if (!IsConvertible(bitmap)) return false;
  if (IccDataColorSpace(profile) != IccColorSpace::RGB || IsSrgbEquivalentProfile(profile)) return false;
  Profile source(OpenProfile(profile));
  if (!source) throw Error("The colour profile of the photo could not be read.");
  Profile srgb(cmsCreate_sRGBProfile());
  return Convert(bitmap, source.get(), srgb.get());
}

bool IsRawDevelopment(const TIOParams& loaded) {
  // A camera RAW file loaded without asking for a preview is developed by LibRaw (the
  // embedded preview is taken only on request, or as a last resort when LibRaw cannot
  // develop the camera at all); a preview may also be taken when RAW_GetEmbeddedJpeg asks
  // for one, so that case is not counted as a development.
  return loaded.FileType == kFileTypeRAW && !loaded.GetThumbnail && !loaded.RAW_GetEmbeddedJpeg;
}

bool ConvertExportedPixelsToSrgb(TIEBitmap& bitmap, const TIOParams& loaded) {
  if (IsRawDevelopment(loaded)) {
    const std::vector<uint8_t> profile = RawOutputSpaceProfile(loaded);
    if (profile.empty() || !IsConvertible(bitmap)) return false;
    Profile source(OpenProfile(profile));
    Profile target(SrgbPrimariesWithGamma(loaded.RAW_Gamma > 0 ? loaded.RAW_Gamma : 2.222));
    if (!source || !target) throw Error("The colour profile of the photo could not be used.");
    return Convert(bitmap, source.get(), target.get());
  }
  return ConvertBitmapToSrgb(bitmap, loaded.InputICCProfile);
}

}  // namespace vantrel
