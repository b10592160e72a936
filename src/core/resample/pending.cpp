// Paths still to come; nearest neighbour stands in for them meanwhile.
#include "core/resample/paths.h"

namespace vantrel::resample_detail {

// Builds a BGR24 copy at the target size by nearest neighbour, converts it to BW1 and copies its
// rows byte by byte into the target.
void ProjectPath(const TIEBitmap& source, TIEBitmap& target, bool) {
  TIEBitmap t(target.Width(), target.Height(), PixelFormat::BGR24);
  NearestPath(source, t, t.Width(), t.Height(), 0, 0);
  TIEBitmap bw = t.ConvertedTo(PixelFormat::BW1);
  for (int y = 0; y < bw.Height(); ++y)
    for (size_t i = 0; i < bw.RowBytes(); ++i) target.ScanLine(y)[i] = bw.ScanLine(y)[i];
}
// Fills the target by nearest neighbour over its whole size; the cubic flag has no effect.
void InterpolatePath(const TIEBitmap& source, TIEBitmap& target, bool) {
  NearestPath(source, target, target.Width(), target.Height(), 0, 0);
}
void InterpolatePlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, bool) {
  NearestPlane(src, dst);
}

}  // namespace vantrel::resample_detail
