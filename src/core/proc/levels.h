#pragma once
// Levels: input black, mid and white points mapped to an output black and white point through
// one 256-entry table. Arguments are the record's fields Levels_Shadow_, Levels_MidTone,
// Levels_Highlight, Levels_OutShadow, Levels_OutHighlight and Levels_Channel.
#include "core/image/bitmap.h"
#include "core/proc/channel_lut.h"

namespace vantrel {

// The table of the levels step. The mid point bends the line with the exponent 1/g
// (m < 128 brightens, m > 128 darkens); input beyond the white point continues the line up to
// the 0..255 clamp. Equal black and white points give the identity.
ByteTable BuildLevelsTable(int shadow, int midTone, int highlight, int outShadow,
                           int outHighlight);

// channel: 0 all three channels, 1 red, 2 green, 3 blue; other values change nothing.
// Works on BGR24 and BGRX32; other formats are converted to BGR24.
void Levels(TIEBitmap& bitmap, int shadow, int midTone, int highlight, int outShadow,
            int outHighlight, int channel);

}  // namespace vantrel
