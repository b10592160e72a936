/*
 * Hands the plain RowBody loop out as a RowFn, the scalar counterpart of the vector rows.
 */
#include "core/proc/lens_kernels.h"

namespace vantrel::lens_kernels {

namespace {
void Row(const Radial& k, int width, int cx, double dy, int32_t* offX, int32_t* offY) {
  RowBody(k, width, cx, dy, offX, offY);
}
}  // namespace

RowFn ScalarRow() { return Row; }

}  // namespace vantrel::lens_kernels
