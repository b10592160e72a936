#pragma once
// TIEColorCurve: four editable tone curves (all channels, red, green, blue), each a natural
// cubic spline through 2..32 control points evaluated in single precision into a 256-entry
// table, and their text form "x,y,x,y,...|...|...|..." (RGB, red, green, blue).
//
// The curve editor widget and the effects engine share this model. Edits that the editor
// refuses throw vantrel::Error with the refusal text; the editor decides whether to show it or
// only to beep.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/image/algorithm_modes.h"
#include "core/image/bitmap.h"
#include "core/proc/channel_lut.h"

namespace vantrel {

struct CurvePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

class TIEColorCurve {
 public:
  static constexpr int kMaxPoints = 32;
  static constexpr int kCurveCount = 4;

  TIEColorCurve();  // four reset curves, current channel ieccRGB

  // (0, 0), (255, 255) and the identity table; both fire OnChange.
  void ResetChannelCurve(TIECurveChannel channel);
  void ResetAllCurves();

  // Editing the current channel's curve. Each successful edit recomputes that curve and fires
  // OnChange. Coordinates are limited to 0..255.
  // Adds a point, or replaces the y of the point with that x; returns the point's index.
  // Refuses a 33rd point: "You cannot add more than 32 points".
  int AddCurvePoint(int x, int y);
  // Refuses the first and the last point (so every point of a two-point curve):
  // "You cannot delete the first and last points."
  void DeleteCurvePoint(int index);
  // Sets y; x only while it stays strictly between the neighbours' x.
  void MoveCurvePoint(int index, int x, int y);
  CurvePoint GetCurvePoint(int index) const;
  int GetCurvePointCount() const;

  TIECurveChannel Channel() const { return channel_; }
  void SetChannel(TIECurveChannel channel);

  // Points and table of any curve (for drawing and tests).
  int PointCount(TIECurveChannel channel) const { return curves_[Index(channel)].count; }
  CurvePoint Point(TIECurveChannel channel, int index) const;
  const ByteTable& Table(TIECurveChannel channel) const { return curves_[Index(channel)].table; }

  // False when every curve is exactly two points with y 0 and 255 (x is not looked at).
  bool CurveSpecified() const;

  // Reads the text form. Groups are read in order; a malformed group (more than four groups,
  // more than 32 points, fewer than two, x outside 0..255 or not strictly ascending) throws
  // "Unsupported curve format", leaving the curves read before it and the rest untouched.
  // Curves without a group keep their points. Fires OnChange after a successful read, and after
  // a failed one that read some curves.
  void ReadCurveFromStr(std::string_view text);
  std::string WriteCurveToStr() const;

  // Composite tables red'[i] = RGB[Red[i]] (and so for green and blue) applied to the bitmap
  // (BGR24; other formats are converted).
  void ApplyCurve(TIEBitmap& bitmap) const;
  // Those composite tables.
  ChannelTables ChannelTablesOfCurve() const;

  std::function<void()> OnChange;

 private:
  struct Curve {
    int count = 0;
    std::array<CurvePoint, kMaxPoints> points{};
    std::array<float, kMaxPoints> second{};  // second derivatives of the spline
    std::array<float, kMaxPoints> width{};   // x[k+1] - x[k]
    ByteTable table{};
  };
  static int Index(TIECurveChannel channel);
  static void Reset(Curve& curve);
  static void Compute(Curve& curve);
  Curve& Current() { return curves_[Index(channel_)]; }
  const Curve& Current() const { return curves_[Index(channel_)]; }
  void Changed();
  void ReadGroups(std::string_view text, int& read);

  std::array<Curve, kCurveCount> curves_{};
  TIECurveChannel channel_ = ieccRGB;
};

}  // namespace vantrel
