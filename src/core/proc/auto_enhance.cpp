// The automatic-enhancement record's choice of method.
#include <algorithm>

#include "core/proc/auto_enhance.h"

namespace vantrel {

bool AutoEnhance(TIEBitmap& bitmap, int method, int slope, int range, int quality, double gamma,
                 int saturation) {
  switch (method) {
    case 1:
      AutoToneMap(bitmap, gamma, saturation);
      return true;
    case 2:  // automatic gain and offset, and
    case 3:  // the local-contrast filter: the program never selects them
      return false;
    case 4:
      AutoWhiteBalance(bitmap);
      return true;
    default: {
      // Beyond 40000 the reduced size would overflow; the program only uses 5.
      const int q = std::clamp(quality, 1, 40000);
      AutoEqualize(bitmap, (q + 3) * (q + 3), slope, range, std::max(1, q / 2));
      return true;
    }
  }
}

}  // namespace vantrel
