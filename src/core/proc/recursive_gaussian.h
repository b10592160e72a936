#pragma once
// The third-order recursive Gaussian of Young, van Vliet and van Ginkel (2002) with the boundary
// treatment of Triggs and Sdika (2006): a causal pass w[n] = x[n] + a1 w[n-1] + a2 w[n-2] +
// a3 w[n-3] started from the constant extension of the first input, then an anti-causal pass
// y[n] = B w[n] + a1 y[n+1] + a2 y[n+2] + a3 y[n+3] started from the boundary matrix, which gives
// the last output and the two beyond the end exactly as if the last input went on for ever.
// Used by the tone mapping.
#include <cstddef>

namespace vantrel {

struct RecursiveGaussian {
  double a1 = 0, a2 = 0, a3 = 0;  // feedback coefficients; 1 - a1 - a2 - a3 = sqrt(B)
  double B = 0;                   // gain of the anti-causal pass
  double M[3][3] = {};            // Triggs-Sdika boundary matrix
};

RecursiveGaussian MakeRecursiveGaussian(double sigma);

// One line of n >= 3 samples read from `in` (stride `inStep`) and written to `out` (stride
// `outStep`) plus `offset`; `work` holds n doubles. Single precision in and out, double inside.
void RecursiveGaussianLine(const RecursiveGaussian& g, const float* in, size_t inStep, float* out,
                           size_t outStep, size_t n, double offset, double* work);

// Several lines at once ("lanes"), each exactly as RecursiveGaussianLine would do it; the lanes
// only interleave so that independent recursions overlap in the processor. Sample k of lane l is
// at in[k * inStep + l * inLane]; `work` holds n * lanes doubles; lanes <= kMaxLanes.
constexpr int kMaxLanes = 16;
void RecursiveGaussianLanes(const RecursiveGaussian& g, const float* in, size_t inStep,
                            size_t inLane, float* out, size_t outStep, size_t outLane, size_t n,
                            int lanes, double offset, double* work);

// The anti-causal pass's last output and the two beyond the end (y[n-1], y[n], y[n+1]) for the
// causal outputs w[n-1], w[n-2], w[n-3] and the last input (exposed for the tests).
void TriggsSdikaEnd(const RecursiveGaussian& g, const double wLast[3], double lastInput,
                    double yEnd[3]);

}  // namespace vantrel
