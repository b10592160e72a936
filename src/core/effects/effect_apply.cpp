#include "core/effects/effect_apply.h"

namespace vantrel {

bool ApplyEffect(TIEBitmap& bitmap, const TIEImageEffect& effect) {
  switch (effect.Operation) {
    default:
      return false;
  }
  (void)bitmap;
}

}  // namespace vantrel
