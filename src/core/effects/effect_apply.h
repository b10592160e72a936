#pragma once
// Applying one effect record to a bitmap: which algorithm runs, with which of the record's
// parameters, in which order. Used by the effects list for every record, and usable alone.
#include <optional>

#include "core/effects/image_effect.h"
#include "core/image/bitmap.h"
#include "core/proc/channel_lut.h"

namespace vantrel {

// From the full-resolution photo to the bitmap a record is applied to: below 1 on the fast
// preview. Crop margins count pixels of the full-resolution photo and are scaled by it.
struct PreviewScale {
  double x = 1.0;
  double y = 1.0;
};

// A crop margin on a bitmap at `scale` of the photo (rounded, halves to even).
int32_t ScaledMargin(int32_t margin, double scale);

// Runs the record's operation on `bitmap` in place (the record's Enabled flag is not looked
// at), its crop margins scaled by `scale`. A bitmap that is not 24-bit BGR is converted to it
// first, because the algorithms address pixels as 3-byte groups. Returns true when the operation was carried out; false for peAll,
// codes outside 0..22, the operations the program never creates, peOtherEffects methods other
// than 23 and peAutoEnhance methods 2 and 3 (the bitmap is then left as it is). Errors of the
// algorithms pass on as vantrel::Error.
bool ApplyEffect(TIEBitmap& bitmap, const TIEImageEffect& effect, const PreviewScale& scale = {});

// `target = source; ApplyEffect(target, effect)` without the copy, for the records that can read
// one bitmap and write another (a plain quarter turn). Returns false, with nothing done, for every
// other record; the caller then copies and applies.
bool ApplyEffectInto(const TIEBitmap& source, TIEBitmap& target, const TIEImageEffect& effect);

// The per-channel tables a record amounts to on a 24-bit BGR bitmap when it is nothing but a
// table step (exposure and contrast without tone ranges, gamma, levels, curves, the colour
// offsets); nothing for every other record. Fails as ApplyEffect does (an invalid gamma).
std::optional<ChannelTables> EffectChannelTables(const TIEImageEffect& effect);

}  // namespace vantrel
