#pragma once
// Automatic enhancement: the colour equalisation on a reduced copy (method 0), the local tone
// mapping built on recursive Gaussian blurs (method 1) and the white balance by near-white
// pixels (method 4). Pure functions over a BGR24 bitmap (other formats are converted first).
#include "core/image/bitmap.h"

namespace vantrel {

// Method 0. reducedSize Z (the reduced copy is about Z pixels across), slope S in degrees,
// limit R in percent, neighbourhood N (columns either side searched when transferring).
void AutoEqualize(TIEBitmap& bitmap, int reducedSize, int slope, int limit, int neighbourhood);

// Method 1. Throws "Invalid Gamma value" for gamma <= 0 (or not a number). saturation is in
// percent and used directly as the saturation factor (80 -> 0.8). The size does not change.
void AutoToneMap(TIEBitmap& bitmap, double gamma, int saturation);

// Method 4.
void AutoWhiteBalance(TIEBitmap& bitmap);

// The record's dispatch: AutoEnhance_Method 1 tone mapping (AutoEnhance3_Gamma,
// AutoEnhance3_Saturation), 4 white balance, 2 and 3 (not provided) change nothing and return
// false, any other value the equalisation with q = max(1, AutoEnhance1_Quality),
// Z = (q + 3)^2, S = AutoEnhance1_Slope, R = AutoEnhance1_Range, N = max(1, q div 2).
bool AutoEnhance(TIEBitmap& bitmap, int method, int slope, int range, int quality, double gamma,
                 int saturation);

}  // namespace vantrel
