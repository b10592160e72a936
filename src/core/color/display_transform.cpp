#include "core/color/display_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "core/metadata/icc_profile.h"
#include "core/util/parallel.h"

namespace vantrel {
namespace {

// Distinct profiles kept; a folder rarely holds more than a few (camera sRGB, Adobe RGB, a
// wide-gamut export), and each transform is small.
constexpr size_t kCacheEntries = 16;
// Rows per part of the worker pool: a fitted preview is a few hundred rows.
constexpr int kRowsPerPart = 32;
// How close a profile must be to sRGB to be drawn unconverted: colorants to 0.002 (the spread
// between the sRGB profiles in circulation), tone curves to half an 8-bit level.
constexpr double kColorantTolerance = 0.002;
constexpr double kCurveTolerance = 0.5 / 255.0;

struct ProfileCloser {
  void operator()(void* p) const {
    if (p) cmsCloseProfile(p);
  }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

bool NearXYZ(const cmsCIEXYZ* a, const cmsCIEXYZ* b) {
  return a && b && std::abs(a->X - b->X) <= kColorantTolerance && std::abs(a->Y - b->Y) <= kColorantTolerance &&
         std::abs(a->Z - b->Z) <= kColorantTolerance;
}

bool NearCurve(const cmsToneCurve* a, const cmsToneCurve* b) {
  if (!a || !b) return false;
  for (int i = 0; i <= 32; ++i) {
    const float x = static_cast<float>(i) / 32.0f;
    if (std::abs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > kCurveTolerance) return false;
  }
  return true;
}

bool IsSrgbEquivalent(cmsHPROFILE profile) {
  if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile)) return false;
  // A profile with a lookup table for perception draws through it, whatever its matrix says.
  if (cmsIsTag(profile, cmsSigAToB0Tag)) return false;
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  if (!srgb) return false;
  const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    if (!NearXYZ(static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[c])),
                 static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), colorants[c]))))
      return false;
    if (!NearCurve(static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[c])),
                   static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), curves[c]))))
      return false;
  }
  return true;
}

ProfilePtr OpenProfile(std::span<const uint8_t> bytes) {
  if (bytes.empty() || !IsWellFormedIccProfile(bytes)) return nullptr;
  return ProfilePtr(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

struct Cache {
  std::mutex mutex;
  // Most recently used first; a null transform records a profile that needs none.
  std::list<std::pair<std::string, std::shared_ptr<const DisplayTransform>>> entries;
  int built = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// lcms2 reports errors through a handler; the default one prints nothing, which is what a
// viewer wants (a bad profile only means the photo is drawn unconverted).

}  // namespace

DisplayTransform::~DisplayTransform() {
  if (bgr_) cmsDeleteTransform(bgr_);
  if (bgra_) cmsDeleteTransform(bgra_);
}

void DisplayTransform::Apply(uint8_t* pixels, int width, int height, std::ptrdiff_t stride, Layout layout) const {
  void* transform = layout == Layout::BGR24 ? bgr_ : bgra_;
  if (!transform || !pixels || width <= 0 || height <= 0) return;
  // Created without the one-pixel cache, the transform holds no state between calls, so rows can
  // be converted on several threads at once.
  ParallelFor(height, 0, kRowsPerPart, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    }
  });
}

std::shared_ptr<const DisplayTransform> DisplayTransformFor(std::span<const uint8_t> profile) {
  if (profile.empty()) return nullptr;
  std::string key(reinterpret_cast<const char*>(profile.data()), profile.size());
  Cache& cache = TheCache();
  {
    std::lock_guard lock(cache.mutex);
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
      if (it->first == key) {
        cache.entries.splice(cache.entries.begin(), cache.entries, it);
        return it->second;
      }
    }
  }
  std::shared_ptr<DisplayTransform> made;
  if (const ProfilePtr in = OpenProfile(profile);
      in && cmsGetColorSpace(in.get()) == cmsSigRgbData && !IsSrgbEquivalent(in.get())) {
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    // Perceptual intent: matrix profiles map it to relative colorimetric, table profiles use
    // their own gamut mapping, as other viewers draw them.
    made.reset(new DisplayTransform());
    made->bgr_ = cmsCreateTransform(in.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                    cmsFLAGS_NOCACHE);
    made->bgra_ = cmsCreateTransform(in.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                     cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    if (!made->bgr_ || !made->bgra_) made.reset();
  }
  std::lock_guard lock(cache.mutex);
  for (auto& entry : cache.entries)
    if (entry.first == key) return entry.second;  // another thread built it meanwhile
  if (made) ++cache.built;
  cache.entries.emplace_front(std::move(key), made);
  if (cache.entries.size() > kCacheEntries) cache.entries.pop_back();
  return made;
}

int DisplayTransformsBuilt() {
  std::lock_guard lock(TheCache().mutex);
  return TheCache().built;
}

}  // namespace vantrel
