// The lens offsets four pixels at a time with AVX2 (the loop is lens_vector.h).
#include "core/image/hsl_avx2.h"
#include "core/proc/lens_vector.h"

namespace vantrel::lens_kernels {

RowFn Avx2Row() { return RowVector<hsl_vector::Avx2>; }

}  // namespace vantrel::lens_kernels
