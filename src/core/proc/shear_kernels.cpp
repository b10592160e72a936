/*
 * Scalar kernel set: each wrapper calls the header's shared loop body, and MixRuns hands it this
 * file's MixEach.
 */
#include "core/proc/shear_kernels.h"

namespace vantrel::shear_kernels {

namespace {
void Mix(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f) {
  MixBody(prev, cur, out, bytes, f);
}
void MixEach(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
             const uint16_t* f, const uint16_t* wf) {
  MixEachBody(prev, cur, out, bytes, f, wf);
}
void MixRuns(const uint8_t* prev, const uint8_t* cur, const uint16_t* f, const uint16_t* wf,
             const Run* runs, size_t count, uint8_t* target, size_t stride, int shift, int rows) {
  MixRunsBody(MixEach, prev, cur, f, wf, runs, count, target, stride, shift, rows);
}

}  // namespace

// In the order of Kernels' fields: mix, mixEach, mixRuns.
Kernels ScalarKernels() { return {Mix, MixEach, MixRuns}; }

}  // namespace vantrel::shear_kernels
