// The shear mixes with AVX-512: 32 bytes per register of 16-bit lanes, the ends of runs under
// masks (the loops are shear_vector.h).
#include "core/image/hsl_avx512.h"
#include "core/proc/shear_vector.h"

namespace vantrel::shear_kernels {

Kernels Avx512Kernels() { return VectorKernels<hsl_vector::Avx512>(); }

}  // namespace vantrel::shear_kernels
