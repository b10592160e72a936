/*
 * Keeps four tone curves and turns each into a byte table: each edit changes the current channel's
 * points, Compute solves a natural cubic spline through them and evaluates it at every x from 0 to
 * 255, and Changed fires OnChange. Reading text builds each curve in a scratch copy and stores it
 * only when its group is valid. ChannelTablesOfCurve composes each channel's table with the RGB
 * table, so ApplyCurve needs one look-up per channel.
 */
#include "core/proc/color_curve.h"

#include <algorithm>
#include <charconv>

#include "core/util/error.h"

namespace vantrel {

namespace {

constexpr const char* kUnsupportedFormat = "Unsupported curve format";

// Trunc of a spline value limited to 0..255; NaN (impossible with ascending x) gives 0.
uint8_t TableByte(float v) {
  // Zero, negative values and NaN all land here, so -3.2 gives 0 rather than a wrapped byte.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal integer with an optional sign; anything else (also a number too large for int32)
// reads as 0.
int ItemValue(std::string_view item) {
  item = Trim(item);
  // from_chars takes a minus but not a plus; "+" alone leaves an empty item, which reads as 0.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
  // The whole item must be consumed, so "12a" reads as 0, not 12.
  if (ec != std::errc() || end != item.data() + item.size() || item.empty()) return 0;
  return value;
}

}  // namespace

TIEColorCurve::TIEColorCurve() {
  for (Curve& c : curves_) Reset(c);
}

int TIEColorCurve::Index(TIECurveChannel channel) {
  const int i = static_cast<int>(channel);
  // Unknown channel values fall back to index 0.
  return i >= 0 && i < kCurveCount ? i : 0;
}

void TIEColorCurve::Reset(Curve& curve) {
  curve = Curve{};
  curve.count = 2;
  curve.points[0] = {0, 0};
  curve.points[1] = {255, 255};
  Compute(curve);
}

void TIEColorCurve::Compute(Curve& curve) {
  const int n = curve.count;
  const auto& pt = curve.points;
  // Second derivatives of the interior points from a tridiagonal system; p stays 0 at both ends,
  // the natural-spline condition.
  std::array<float, kMaxPoints> h{}, diag{}, rhs{}, p{};
  for (int k = 0; k + 1 < n; ++k) h[k] = static_cast<float>(pt[k + 1].x - pt[k].x);
  for (int k = 1; k + 1 < n; ++k) {
    diag[k] = 2.0f * static_cast<float>(pt[k + 1].x - pt[k - 1].x);
    rhs[k] = 6.0f * (static_cast<float>(pt[k + 1].y - pt[k].y) / h[k] -
                     static_cast<float>(pt[k].y - pt[k - 1].y) / h[k - 1]);
  }
  // Forward elimination: both off-diagonals of row k are widths, so row k subtracts row k-1 scaled
  // by h[k-1] / diag[k-1].
  for (int k = 2; k + 1 < n; ++k) {
    rhs[k] = rhs[k] - rhs[k - 1] * h[k - 1] / diag[k - 1];
    diag[k] = diag[k] - h[k - 1] * h[k - 1] / diag[k - 1];
  }
  // Back substitution; with two points the loop never runs and the curve is the straight line
  // between them.
  for (int k = n - 2; k >= 1; --k) p[k] = (rhs[k] - h[k] * p[k + 1]) / diag[k];
  curve.second = p;
  curve.width = h;

  ByteTable& t = curve.table;
  const uint8_t first = TableByte(static_cast<float>(pt[0].y));
  // Below the first point's x the table holds that point's y.
  for (int x = 0; x < pt[0].x; ++x) t[x] = first;
  uint8_t last = first;
  for (int k = 0; k + 1 < n; ++k) {
    const float hk = h[k];
    const float y0 = static_cast<float>(pt[k].y), y1 = static_cast<float>(pt[k + 1].y);
    // Both ends of the interval are written; the shared point is written again by the next.
    for (int x = pt[k].x; x <= pt[k + 1].x; ++x) {
      // At c = 0 and c = 1 the cubic terms vanish, so the spline passes exactly through both
      // control points.
      const float c = static_cast<float>(x - pt[k].x) / hk;
      const float e = 1.0f - c;
      const float v = c * y1 + e * y0 +
                      hk * hk * ((c * c * c - c) * p[k + 1] + (e * e * e - e) * p[k]) / 6.0f;
      last = TableByte(v);
      t[x] = last;
    }
  }
  // Above the last point's x the table repeats the last value written.
  for (int x = pt[n - 1].x + 1; x < 256; ++x) t[x] = last;
}

void TIEColorCurve::Changed() {
  if (OnChange) OnChange();
}

void TIEColorCurve::ResetChannelCurve(TIECurveChannel channel) {
  Reset(curves_[Index(channel)]);
  Changed();
}

void TIEColorCurve::ResetAllCurves() {
  for (Curve& c : curves_) Reset(c);
  Changed();
}

void TIEColorCurve::SetChannel(TIECurveChannel channel) {
  // Stored after Index, so an unknown value becomes channel index 0.
  channel_ = static_cast<TIECurveChannel>(Index(channel));
}

CurvePoint TIEColorCurve::Point(TIECurveChannel channel, int index) const {
  const Curve& c = curves_[Index(channel)];
  if (index < 0 || index >= c.count) throw Error("Curve point index out of range");
  return c.points[index];
}

CurvePoint TIEColorCurve::GetCurvePoint(int index) const {
  return Point(channel_, index);
}

int TIEColorCurve::GetCurvePointCount() const { return Current().count; }

int TIEColorCurve::AddCurvePoint(int x, int y) {
  x = std::clamp(x, 0, 255);
  y = std::clamp(y, 0, 255);
  Curve& c = Current();
  int at = 0;
  while (at < c.count && c.points[at].x < x) ++at;
  if (at < c.count && c.points[at].x == x) {
    c.points[at].y = y;
  } else {
    // The limit only applies when inserting; replacing a y never throws.
    if (c.count >= kMaxPoints)
      throw Error("You cannot add more than " + std::to_string(kMaxPoints) + " points");
    for (int i = c.count; i > at; --i) c.points[i] = c.points[i - 1];
    c.points[at] = {x, y};
    ++c.count;
  }
  Compute(c);
  Changed();
  return at;
}

void TIEColorCurve::DeleteCurvePoint(int index) {
  Curve& c = Current();
  if (index < 0 || index >= c.count) throw Error("Curve point index out of range");
  if (index == 0 || index == c.count - 1 || c.count <= 2)
    throw Error("You cannot delete the first and last points.");
  for (int i = index; i + 1 < c.count; ++i) c.points[i] = c.points[i + 1];
  --c.count;
  c.points[c.count] = {};
  Compute(c);
  Changed();
}

void TIEColorCurve::MoveCurvePoint(int index, int x, int y) {
  Curve& c = Current();
  if (index < 0 || index >= c.count) throw Error("Curve point index out of range");
  x = std::clamp(x, 0, 255);
  // With neighbours at 50 and 80, x = 80 is refused and the old x kept, while y still changes.
  const bool afterLeft = index == 0 || x > c.points[index - 1].x;
  const bool beforeRight = index == c.count - 1 || x < c.points[index + 1].x;
  if (afterLeft && beforeRight) c.points[index].x = x;
  c.points[index].y = std::clamp(y, 0, 255);
  Compute(c);
  Changed();
}

bool TIEColorCurve::CurveSpecified() const {
  for (const Curve& c : curves_)
    if (c.count > 2 || c.points[0].y != 0 || c.points[1].y != 255) return true;
  return false;
}

void TIEColorCurve::ReadCurveFromStr(std::string_view text) {
  // Curves that get no group keep their points and tables but lose their stored derivatives and
  // widths.
  for (Curve& c : curves_) {
    c.second.fill(0.0f);
    c.width.fill(0.0f);
  }
  int read = 0;
  try {
    ReadGroups(Trim(text), read);
  } catch (...) {
    // Curves already replaced are reported before the error goes on.
    if (read > 0) Changed();
    throw;
  }
  Changed();
}

void TIEColorCurve::ReadGroups(std::string_view text, int& read) {
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    const std::string_view part = Trim(
        text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    // Tested before parsing, so a fifth group throws even when empty, after the four curves are
    // stored.
    if (read >= kCurveCount) throw Error(kUnsupportedFormat);

    // The group goes into a scratch curve first, so a bad group never touches the model.
    Curve next{};
    int items = 0;
    int pendingX = 0;
    size_t s = 0;
    while (true) {
      const size_t comma = part.find(',', s);
      const int value = ItemValue(
          part.substr(s, comma == std::string_view::npos ? std::string_view::npos : comma - s));
      // Items alternate x and y; an odd count leaves the last x unused without error.
      if (items % 2 == 0) {
        pendingX = value;
      } else {
        // Only x is range-checked; a y such as 300 is stored as read and limited to 255 only in
        // the table.
        if (next.count >= kMaxPoints || pendingX < 0 || pendingX > 255 ||
            (next.count > 0 && pendingX <= next.points[next.count - 1].x))
          throw Error(kUnsupportedFormat);
        next.points[next.count++] = {pendingX, value};
      }
      ++items;
      if (comma == std::string_view::npos) break;
      s = comma + 1;
    }
    if (next.count < 2) throw Error(kUnsupportedFormat);
    Compute(next);
    // Compute runs on the scratch copy first, so a curve is replaced only by a fully computed one.
    curves_[read++] = next;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
}

std::string TIEColorCurve::WriteCurveToStr() const {
  std::string out;
  // Every curve is written, so the text always has four bar-separated groups of x,y pairs.
  for (int k = 0; k < kCurveCount; ++k) {
    if (k) out += '|';
    const Curve& c = curves_[k];
    for (int i = 0; i < c.count; ++i) {
      if (i) out += ',';
      out += std::to_string(c.points[i].x);
      out += ',';
      out += std::to_string(c.points[i].y);
    }
  }
  return out;
}

ChannelTables TIEColorCurve::ChannelTablesOfCurve() const {
  const ByteTable& all = curves_[ieccRGB].table;
  ChannelTables tables;
  for (int i = 0; i < 256; ++i) {
    // If Red maps 100 to 120 and RGB maps 120 to 130, red byte 100 becomes 130.
    tables.red[i] = all[curves_[ieccRed].table[i]];
    tables.green[i] = all[curves_[ieccGreen].table[i]];
    tables.blue[i] = all[curves_[ieccBlue].table[i]];
  }
  return tables;
}

void TIEColorCurve::ApplyCurve(TIEBitmap& bitmap) const {
  if (bitmap.Empty()) return;
  const ChannelTables tables = ChannelTablesOfCurve();
  if (bitmap.Format() == PixelFormat::BGRX32) bitmap.ConvertToBGR24();
  // ApplyChannelTables returns on identity tables without converting, so this converts here to
  // give BGR24 in every case.
  if (tables.IsIdentity()) {
    if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
    return;
  }
  ApplyChannelTables(bitmap, tables.blue, tables.green, tables.red);
}

}  // namespace vantrel
