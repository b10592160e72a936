// The rotation, rotate-and-crop and lens correction against plain transcriptions of their rules,
// written for clarity (one pixel, one line at a time, no tiling, no vector loops): the fast
// implementations must give these bytes exactly, for many sizes and angles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/proc/geometry.h"
#include "core/util/rounding.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

// Row-major pixel buffer: at() reads index y * w + x, widened to size_t so the product cannot
// overflow int for large images.
struct Img {
  int w = 0, h = 0;
  std::vector<TRGB> px;
  TRGB& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  TRGB at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Copies the bitmap row by row, left to right, so px ends up in the same order that at() indexes.
Img FromBitmap(const TIEBitmap& b) {
  Img m{b.Width(), b.Height(), {}};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) m.px.push_back(b.RGBRow(y)[x]);
  return m;
}

Img Blank(int w, int h, TRGB fill) {
  return Img{w, h, std::vector<TRGB>(static_cast<size_t>(w) * h, fill)};
}

// Sizes are checked with ASSERT first, so the pixel loop never reads past either image; only the
// first three mismatches are reported by position, and the final count covers the rest.
void ExpectSame(const TIEBitmap& got, const Img& want, const char* what, double param) {
  ASSERT_EQ(got.Width(), want.w) << what << " " << param;
  ASSERT_EQ(got.Height(), want.h) << what << " " << param;
  int bad = 0;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      if (!(got.RGBRow(y)[x] == want.at(x, y)) && ++bad <= 3)
        ADD_FAILURE() << what << " " << param << ": pixel " << x << "," << y;
  EXPECT_EQ(bad, 0) << what << " " << param;
}

// Counter-clockwise: source (x, y) lands at (y, W - 1 - x); clockwise at (H - 1 - y, x).
Img Turn(const Img& s, bool counterClockwise) {
  Img t = Blank(s.h, s.w, TRGB{});
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      if (counterClockwise)
        t.at(y, s.w - 1 - x) = s.at(x, y);
      else
        t.at(s.h - 1 - y, x) = s.at(x, y);
    }
  return t;
}

// f is the weight of the previous element in 4096ths, and + 2048 rounds the division to nearest.
// Example: f = 1024, previous 200, current 100 gives (204800 + 307200 + 2048) / 4096 = 125.
uint8_t MixChannel(int f, int previous, int current) {
  return ClampByte((f * previous + (4096 - f) * current + 2048) / 4096);
}
TRGB Mix(int f, TRGB p, TRGB c) {
  return TRGB{MixChannel(f, p.b, c.b), MixChannel(f, p.g, c.g), MixChannel(f, p.r, c.r)};
}

// One line: filled with the background, then source element i written at n + i mixed with the
// element written before it; one more element after the last when f > 0 and there is room.
std::vector<TRGB> ShearLine(const std::vector<TRGB>& src, int targetLength, double t, int reduce,
                            TRGB bg) {
  std::vector<TRGB> out(static_cast<size_t>(targetLength), bg);
  // Whole part of the shift less reduce gives the start n; the fraction becomes f in 4096ths.
  // Example: t = 3.25 and reduce 1 give n = 2 and f = 1024, so element 0 lands at 2, mixed a
  // quarter with the background.
  const int whole = Trunc(t);
  const int n = whole - reduce;
  const int f = Trunc((t - whole) * 4096);
  TRGB previous = bg;
  const int len = static_cast<int>(src.size());
  for (int i = 0; i < len; ++i) {
    const int target = n + i;
    // Elements shifted outside the line are dropped, but previous is still updated so the next
    // written element mixes with its true neighbour.
    if (target >= 0 && target < targetLength) out[static_cast<size_t>(target)] = Mix(f, previous, src[static_cast<size_t>(i)]);
    previous = src[static_cast<size_t>(i)];
  }
  // The trailing element carries the f share of the last source element into the background.
  if (f > 0 && n + len >= 0 && n + len < targetLength)
    out[static_cast<size_t>(n + len)] = Mix(f, previous, bg);
  return out;
}

Img RotateReference(Img img, double angle, TRGB bg) {
  // The angle is truncated to thousandths, and fmod keeps its sign; quarter turns then bring d
  // into -45..45. Example: 359.999 takes four counter-clockwise turns and leaves -0.001; -170
  // takes two clockwise turns and leaves 10.
  const double a = std::trunc(angle * 1000);
  double d = std::fmod(a, 360000.0) / 1000;
  while (d > 45) {
    img = Turn(img, true);
    d -= 90;
  }
  while (d < -45) {
    img = Turn(img, false);
    d += 90;
  }
  // A whole number of quarter turns returns without any shear pass, so no background border is
  // added.
  if (d == 0) return img;
  const double theta = d * std::numbers::pi / 180;
  // g is |tan(theta / 2)| and s is |sin(theta)|: the three passes below shear rows by g, columns
  // by s, then rows by g again. Each pass grows the canvas, and o and k trim it.
  const double g = std::fabs(std::sin(theta / 2) / std::cos(theta / 2)), s = std::fabs(std::sin(theta));
  const int W = img.w, H = img.h;
  const int W1 = Round(H * g + W + 1);
  const int o = Round((W1 - W) * s);
  const int H2 = Round(W1 * s + H + 1);
  const int k = Round((H2 - H - o) * g);
  const int H3 = Round(static_cast<double>(H2 - 2 * o));
  const int W3 = Round(H3 * g + W1 + 1 - 2 * k);
  Img p1 = Blank(W1, H, bg);
  for (int y = 0; y < H; ++y) {
    std::vector<TRGB> row(img.px.begin() + static_cast<ptrdiff_t>(y) * W,
                          img.px.begin() + static_cast<ptrdiff_t>(y + 1) * W);
    // The sign of theta picks which end of the image is shifted most: the lower rows for positive
    // angles, the upper rows for negative ones.
    const auto line = ShearLine(row, W1, theta > 0 ? y * g : (H - y) * g, 0, bg);
    for (int x = 0; x < W1; ++x) p1.at(x, y) = line[static_cast<size_t>(x)];
  }
  Img p2 = Blank(W1, H3, bg);
  for (int x = 0; x < W1; ++x) {
    std::vector<TRGB> column;
    for (int y = 0; y < H; ++y) column.push_back(p1.at(x, y));
    // Reducing each column's shift by o cuts o rows off the top; the target length H3 = H2 - 2 * o
    // cuts the bottom.
    const auto line = ShearLine(column, H3, theta > 0 ? (W1 - x) * s : x * s, o, bg);
    for (int y = 0; y < H3; ++y) p2.at(x, y) = line[static_cast<size_t>(y)];
  }
  Img p3 = Blank(W3, H3, bg);
  for (int y = 0; y < H3; ++y) {
    std::vector<TRGB> row(p2.px.begin() + static_cast<ptrdiff_t>(y) * W1,
                          p2.px.begin() + static_cast<ptrdiff_t>(y + 1) * W1);
    // The reduce k moves every row left by k, trimming the left margin added by the first pass.
    const auto line = ShearLine(row, W3, theta > 0 ? y * g : (H3 - y) * g, k, bg);
    for (int x = 0; x < W3; ++x) p3.at(x, y) = line[static_cast<size_t>(x)];
  }
  return p3;
}

// (old - new) div 2 cut or added on the left and top.
Img CentredCanvas(const Img& s, int w, int h, TRGB fill) {
  // Division truncates toward zero, so an odd difference leaves the extra pixel on the right or
  // bottom. Example: width 10 to 7 gives ox = 1, cutting one on the left and two on the right; 10
  // to 13 gives ox = -1, adding one on the left and two on the right.
  Img t = Blank(w, h, fill);
  const int ox = (s.w - w) / 2, oy = (s.h - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x + ox >= 0 && x + ox < s.w && y + oy >= 0 && y + oy < s.h) t.at(x, y) = s.at(x + ox, y + oy);
  return t;
}

TEST(GeometryReference, ShearRotation) {
  const TRGB bg = test::Px(12, 200, 77);
  // 45 and -45 stay in the shear range because the loops test strictly beyond 45, while 45.001
  // already takes a quarter turn; the 2x2 and 1x5 sizes exercise the degenerate shears.
  const double angles[] = {10,    -10,   45,    -45,  45.001, -45.001, 30.5, -37.25, 0.5,
                           -0.75, 100,   -100,  200,  -170,   359.999, 271,  44.9,   -12.345};
  for (const auto& [w, h] : {std::pair{23, 17}, std::pair{9, 31}, std::pair{2, 2}, std::pair{1, 5}}) {
    const TIEBitmap src = test::RandomImage(w, h, static_cast<uint32_t>(w * 100 + h));
    for (double angle : angles) {
      TIEBitmap got = src;
      Rotate(got, angle, ierFast, TRGB2TColor(bg));
      ExpectSame(got, RotateReference(FromBitmap(src), angle, bg), "rotate", angle);
    }
  }
}

TEST(GeometryReference, RotateAndCrop) {
  for (const auto& [w, h] : {std::pair{40, 20}, std::pair{21, 33}}) {
    const TIEBitmap src = test::RandomImage(w, h, static_cast<uint32_t>(w + h));
    for (double angle : {10.0, -10.0, 3.5, -44.0, 190.0, -200.0, 135.0}) {
      // Target size: theta in radians brought into -pi/2..pi/2; D = max over sigma = +-1 of
      // max(A / Bv, A / Cv), at least 1.
      double a = angle;
      while (a > 180) a -= 360;
      while (a < -180) a += 360;
      const double pi = std::numbers::pi;
      double theta = a * pi / 180;
      if (theta > pi / 2) theta -= pi;
      if (theta < -pi / 2) theta += pi;
      double D = 1;
      for (double sigma : {1.0, -1.0}) {
        // Both signs of the height are tried, one per image diagonal; phi is the diagonal's angle,
        // and D is the largest shrink factor either needs.
        const double e = sigma * h, phi = std::atan2(e, static_cast<double>(w)), eta = phi + theta;
        const double A = e / std::cos(pi / 2 - phi), Bv = e / std::cos(pi / 2 - eta),
                     Cv = w / std::cos(eta);
        D = std::max(D, std::max(A / Bv, A / Cv));
      }
      const Img rotated = RotateReference(FromBitmap(src), a, TRGB{});
      const Img want = CentredCanvas(rotated, Trunc(w / D), Trunc(h / D), TRGB{});
      TIEBitmap got = src;
      RotateAndCrop(got, angle, ierFast, 1.3, iecaAngledPhoto);
      ExpectSame(got, want, "rotate and crop", angle);
    }
  }
}

TEST(GeometryReference, LensDistortion) {
  for (const auto& [w, h] : {std::pair{31, 20}, std::pair{20, 31}, std::pair{16, 16}}) {
    const TIEBitmap src = test::RandomImage(w, h, static_cast<uint32_t>(w * h));
    const Img s = FromBitmap(src);
    for (int intensity : {100, -100, 37, -5, 0}) {
      for (int scale : {0, 10, 55, 100}) {
        // m = kappa * r^3 + 1 - kappa, so the centre samples at 1 - kappa of its distance and r =
        // 1 maps to itself. Example: 31x20, pixel (20, 10): r = 0.5, m = 0.9125, and 5 * 0.9125 =
        // 4.5625 rounds to 5, so it reads source (20, 10).
        const double kappa = intensity / 1000.0;
        const int cx = w / 2, cy = h / 2;
        const double R0 = std::min(w, h) / 2.0;
        Img t = Blank(w, h, TRGB{});
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double r = std::sqrt(dx * dx + dy * dy) / R0;
            const double m = ((kappa * r + 0) * r + 0) * r + (1 - kappa);
            const int xs = Round(dx * m) + cx, ys = Round(dy * m) + cy;
            if (xs >= 0 && xs < w && ys >= 0 && ys < h) t.at(x, y) = s.at(xs, ys);
          }
        // scale is the percentage cut away from the centred result; scale 100 gives nw = 0, and
        // the test then keeps the full-size image.
        const int nw = Trunc(w * (100.0 - scale) / 100), nh = Trunc(h * (100.0 - scale) / 100);
        if (nw > 0 && nh > 0) t = CentredCanvas(t, nw, nh, TRGB{});
        TIEBitmap got = src;
        LensDistortion(got, intensity, scale);
        // The failure label packs both settings into one number: intensity -5 with scale 55 shows
        // as -4945.
        ExpectSame(got, t, "lens", intensity * 1000 + scale);
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
