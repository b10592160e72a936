#include "core/image/hsl.h"

#include <cmath>
#include <limits>

namespace vantrel {
namespace {

// The smallest double t with RN(k * t) >= target (k, target > 0).
double FirstReaching(double k, double target) {
  volatile double kv = k;  // keep the products as run-time double multiplications
  double t = target / k;
  while (kv * t >= target) t = std::nextafter(t, -std::numeric_limits<double>::infinity());
  while (kv * t < target) t = std::nextafter(t, std::numeric_limits<double>::infinity());
  return t;
}

}  // namespace

const HueSectorLimits& HueLimits() {
  static const HueSectorLimits limits{FirstReaching(6.0, 1.0), FirstReaching(3.0, 2.0)};
  return limits;
}

}  // namespace vantrel
