// The lens offsets eight pixels at a time with AVX-512 (the loop is lens_vector.h; the gather
// is lens_gather_avx512.cpp).
#include "core/image/hsl_avx512.h"
#include "core/proc/lens_vector.h"

namespace vantrel::lens_kernels {

RowFn Avx512Row() { return RowVector<hsl_vector::Avx512>; }

}  // namespace vantrel::lens_kernels
