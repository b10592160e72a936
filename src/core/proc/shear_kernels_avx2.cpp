// The shear mixes with AVX2: sixteen bytes per register of 16-bit lanes (the loops are
// shear_vector.h).
#include "core/image/hsl_avx2.h"
#include "core/proc/shear_vector.h"

namespace vantrel::shear_kernels {

Kernels Avx2Kernels() { return VectorKernels<hsl_vector::Avx2>(); }

}  // namespace vantrel::shear_kernels
