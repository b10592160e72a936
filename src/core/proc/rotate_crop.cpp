// Straightening: rotate on black, then keep the largest centred rectangle with the photo's own
// proportions that the rotated picture covers.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

double Normalised(double angle) {
  if (!std::isfinite(angle)) return 0;
  angle = std::fmod(angle, 360.0);  // same result as stepping by 360, without a long loop
  while (angle > 180) angle -= 360;
  while (angle < -180) angle += 360;
  return angle;
}

}  // namespace

PixelSize AngledPhotoCropSize(int width, int height, double angle) {
  constexpr double pi = std::numbers::pi;
  double theta = Normalised(angle) * pi / 180.0;
  if (theta > pi / 2) theta -= pi;
  if (theta < -pi / 2) theta += pi;
  const double W = width, H = height;
  double D = 1;
  for (double sigma : {1.0, -1.0}) {
    const double e = sigma * H;
    const double phi = std::atan2(e, W);
    const double eta = phi + theta;
    const double A = e / std::cos(pi / 2 - phi);
    const double Bv = e / std::cos(pi / 2 - eta);
    const double Cv = W / std::cos(eta);
    const double r = std::max(A / Bv, A / Cv);
    D = std::max(D, r);  // a NaN ratio (a zero side) leaves D as it is
  }
  return {Trunc(W / D), Trunc(H / D)};
}

void RotateAndCrop(TIEBitmap& bitmap, double angle, TIEAntialiasMode antialias,
                   double /*rate: read only by the skewed-document rule*/,
                   TIECropAlgorithm /*both algorithms use the angled-photo rule*/) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  angle = Normalised(angle);
  const PixelSize target = AngledPhotoCropSize(w, h, angle);
  // Rotate on black, then the centred cut (a photo of a pixel or two could round to nothing;
  // keep at least one pixel). Every anti-alias mode is served by the same rotation.
  (void)antialias;
  geometry_detail::RotateCentredCut(bitmap, angle, clBlack, std::max(1, target.width),
                                    std::max(1, target.height));
}

}  // namespace vantrel
