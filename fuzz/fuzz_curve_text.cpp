// Reads arbitrary text as the curve form. A reject must be "Unsupported curve format"; either
// way the model must stay well formed: 2..32 points per curve in strictly ascending x within
// 0..255, its text must read back to the same model, and applying it must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/proc/color_curve.h"
#include "core/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  TIEColorCurve curve;
  try {
    curve.ReadCurveFromStr(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Error& e) {
    if (std::strcmp(e.what(), "Unsupported curve format") != 0) std::abort();
  }
  for (int k = 0; k < 4; ++k) {
    const auto ch = static_cast<TIECurveChannel>(k);
    const int n = curve.PointCount(ch);
    if (n < 2 || n > TIEColorCurve::kMaxPoints) std::abort();
    for (int i = 0; i < n; ++i) {
      const CurvePoint p = curve.Point(ch, i);
      if (p.x < 0 || p.x > 255 || (i > 0 && p.x <= curve.Point(ch, i - 1).x)) std::abort();
    }
  }
  TIEColorCurve again;
  again.ReadCurveFromStr(curve.WriteCurveToStr());
  if (again.WriteCurveToStr() != curve.WriteCurveToStr()) std::abort();
  for (int k = 0; k < 4; ++k)
    if (again.Table(static_cast<TIECurveChannel>(k)) != curve.Table(static_cast<TIECurveChannel>(k)))
      std::abort();
  TIEBitmap b(3, 2, PixelFormat::BGR24);
  b.Fill(TRGB{1, 128, 255});
  curve.ApplyCurve(b);
  return 0;
}
