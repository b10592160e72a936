#pragma once
// Colour adjustments: plain and range-weighted channel offsets, saturation, the hue-range
// adjustment, colorize, and the four records that use them (temperature/tint/saturation, colour
// balance, hue/saturation/lightness by hue range, sepia).
//
// Shared rules: the bitmap is changed in place; BGR24 is the working format (the offsets also
// take BGRX32, whose fourth byte stays; anything else is converted to BGR24 first).
// Round = nearest, halves to even; Trunc = toward zero; clamp = 0..255; div = integer division
// toward zero. Arithmetic is double precision. Every parameter value is accepted.
#include "core/image/bitmap.h"
#include "core/proc/channel_lut.h"

namespace vantrel {

// T_red[i] = clamp(i + dR), and likewise for green and blue.
ChannelTables ColorOffsetLuts(int dR, int dG, int dB);
void ColorOffset(TIEBitmap& bitmap, int dR, int dG, int dB);

// Weight w(i): 1 shadows (255 - i) / 255; 2 midtones i / 128 below 128, (256 - i) / 128 from
// 128; 3 highlights i / 255. T_red[i] = clamp(i + Round(dR * w(i))), and likewise. A range
// outside 1..3 gives identity tables (the image stays as it is).
ChannelTables RangeWeightedOffsetLuts(int range, int dR, int dG, int dB);
void RangeWeightedOffset(TIEBitmap& bitmap, int range, int dR, int dG, int dB);

// Per pixel, with R, G, B as doubles: Y = 0.3 R + 0.59 G + 0.11 B;
// R' = Round((0.7 R - 0.59 G - 0.11 B) * d + Y), G' = Round((-0.3 R + 0.41 G - 0.11 B) * d + Y),
// B' = Round((-0.3 R - 0.59 G + 0.89 B) * d + Y), each clamped. d = 1 keeps the pixel, d = 0
// gives the grey Y, d = 2 doubles the distance from Y.
void Saturation(TIEBitmap& bitmap, double factor);

// Hue shift h (degrees), saturation shift s and lightness shift l (hundredths), hue range
// minHue..maxHue in degrees (0, 0 = every pixel; minHue > maxHue wraps through red) with
// 20-degree feathers on each side that do not wrap through 0. A grey pixel gets no saturation
// increment while the hue shift is 0. Pixels outside the range and its feathers stay as they are.
void AdjustHueRange(TIEBitmap& bitmap, int hueShift, int saturationShift, int lightnessShift,
                    int minHue, int maxHue);

// Sepia-style tint on the 0..99 scale: g = (21 R + 71 G + 8 B) div 256, V = Trunc(g * F) limited
// to 0..99, integer HSV to RGB with hue (wrapped once into 0..359) and saturation (limited to
// 0..99), then each channel c becomes Round(c / 99 * 255).
void Colorize(TIEBitmap& bitmap, int hue, int saturation, double lightnessFactor);

// The records, as the effect engine dispatches them.
// peTempTintSat: range-weighted offset(3, T, Round(T / 2), -Round(T / 2)); range-weighted
// offset(3, Round(N / 2), -Round(N / 2), N); saturation((S + 100) / 100). One pass over memory.
void ApplyTempTintSat(TIEBitmap& bitmap, int TempTintSat_Temp, int TempTintSat_Tint,
                      int TempTintSat_Sat);
// peRGB: range 0 the plain offset, otherwise the range-weighted offset with that range.
void ApplyRGB(TIEBitmap& bitmap, int RGB_R_, int RGB_G, int RGB_B, int RGB_Range);
// peHSL_: the hue-range adjustment over the whole image.
void ApplyHSL(TIEBitmap& bitmap, int HSL_H_, int HSL_S_, int HSL_L_, int HSL_MinHue,
              int HSL_MaxHue);
// peHSLCol: only when enabled, colorize(HSL_HCol, HSL_SCol, HSL_LCol_ / 100).
void ApplyHSLCol(TIEBitmap& bitmap, bool HSL_Col_Enabled, int HSL_HCol, int HSL_SCol,
                 int HSL_LCol_);

}  // namespace vantrel
