#pragma once
// Tone adjustments: exposure, contrast, the highlights/shadows/midtones tone ranges and gamma,
// and the brightness/contrast/exposure record that runs them in that order.
//
// Shared rules: the bitmap is changed in place; BGR24 is the working format (exposure, contrast
// and gamma also take BGRX32, gamma also RGB48; anything else is converted to BGR24 first).
// Round = nearest, halves to even; Trunc = toward zero; clamp = 0..255. Arithmetic is double
// precision. Each step truncates to bytes before the next one. All functions are pure over the
// bitmap and their arguments and safe to call from any thread on distinct bitmaps.
#include "core/image/bitmap.h"
#include "core/proc/channel_lut.h"

namespace vantrel {

// T[i] = Trunc(i * (E / 100 + 1)); for E < 0 entries below 0 become 0, otherwise entries above
// 255 become 255. E = 0 is the identity, E = -100 black, E = 100 doubles up to 127.
ByteTable ExposureLut(int exposure);
void Exposure(TIEBitmap& bitmap, int exposure);

// C clamped to -255..255, the mid-point offset M to -100..100; k = 1 + C / 50 for C > 0,
// 1 / (5 - (C + 100) / 25) for C < 0; pivot P = M + 100;
// T[i] = clamp(Trunc((i - P) * k + P)). C = 0 does nothing (whatever M is).
ByteTable ContrastLut(int contrast, int midPointOffset);
void Contrast(TIEBitmap& bitmap, int contrast, int midPointOffset = 0, bool red = true,
              bool green = true, bool blue = true);

enum class ToneRange { Highlights = 1, Shadows = 2, Midtones = 3 };

// The 101-entry lightness table of a tone-range adjustment, already divided by 100 (the value
// that replaces L for a pixel whose Trunc(L * 100) is the index). Running sum of the step
// f = (A / 2) / (mid - low) for midtones, (A / 2) / (high - low) otherwise, with
// mid = Trunc(low + (high - low) / 2); for A < 0 entries below 0 become 0, otherwise entries
// above 100 become 100. Returns false when the adjustment does nothing (low = 100, high = 0,
// high <= low, A = 0 or |high - low| < 2).
bool ToneRangeTable(ToneRange range, int low, int high, int amount, double table[101]);

// Every pixel: HSL; L := table[Trunc(L * 100)]; back to RGB (also where the table is the
// identity, as long as the adjustment is not a no-op). The record passes low = 0, high = 100.
void AdjustToneRange(TIEBitmap& bitmap, ToneRange range, int low, int high, int amount);

// Highlights, then shadows, then midtones over 0..100, each on the bytes the previous one left;
// done in one pass over the image (same bytes as three passes).
void AdjustToneRanges(TIEBitmap& bitmap, int highlights, int shadows, int midtones);

// T[i] = clamp(Round(255 * (i / 255)^(1 / gamma))), 0^x = 0. Fails with vantrel::Error
// "Invalid Gamma value" when gamma is not a positive finite number (the table would be garbage).
ByteTable GammaLut(double gamma);
// 8-bit table for BGR24 and BGRX32; RGB48 gets T[i] = Round(65535 * (i / 65535)^(1 / gamma))
// limited to 0..65535. The flags choose the channels.
void GammaCorrection(TIEBitmap& bitmap, double gamma, bool red = true, bool green = true,
                     bool blue = true);

// The peBrightnessContrastExposure record: exposure, contrast (mid-point offset 0), highlights,
// shadows, midtones (each over lightness 0..100), gamma on all three channels. The gamma is
// checked before any pixel changes. Neutral values (0, 0, 0, 0, 0, 1.0) leave the bitmap as
// it is.
void ApplyBrightnessContrastExposure(TIEBitmap& bitmap, int BrightnessContrastExposure_Exposure,
                                     int BrightnessContrastExposure_Contrast,
                                     int BrightnessContrastExposure_Highlights,
                                     int BrightnessContrastExposure_Shadows,
                                     int BrightnessContrastExposure_Midtones,
                                     double BrightnessContrastExposure_Gamma);

}  // namespace vantrel
