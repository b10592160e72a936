/*
 * Builds a third-order recursive Gaussian from sigma and runs it over lines of samples.
 * MakeRecursiveGaussian yields the feedback coefficients, the gain B and the scaled boundary
 * matrix. RecursiveGaussianLine and RecursiveGaussianLanes each run a causal pass into the work
 * buffer, then an anti-causal pass back from the end. Both call TriggsSdikaEnd to seed that
 * backward pass, which reads what the causal pass stored.
 */
#include "core/proc/recursive_gaussian.h"

#include <cmath>

namespace vantrel {

RecursiveGaussian MakeRecursiveGaussian(double sigma) {
  // Two pieces in sigma that nearly meet at 3.556: the first gives about 2.5094 there, the second
  // 2.5091.
  const double q = sigma < 3.556 ? -0.2568 + 0.5784 * sigma + 0.0561 * sigma * sigma
                                 : 2.5091 + 0.9804 * (sigma - 3.556);
  const double m0 = 1.16680, m1 = 1.10783, m2 = 1.40586;
  const double b0 = (m0 + q) * (m1 * m1 + m2 * m2 + 2 * m1 * q + q * q);
  RecursiveGaussian g;
  g.a1 = q * (2 * m0 * m1 + m1 * m1 + m2 * m2 + (2 * m0 + 4 * m1) * q + 3 * q * q) / b0;
  g.a2 = -q * q * (m0 + 2 * m1 + 3 * q) / b0;
  g.a3 = q * q * q / b0;
  const double root = m0 * (m1 * m1 + m2 * m2) / b0;
  g.B = root * root;

  // Triggs & Sdika (2006), eq. 15, for y[n] = x[n] + a1 y[n-1] + a2 y[n-2] + a3 y[n-3].
  const double a1 = g.a1, a2 = g.a2, a3 = g.a3;
  // The common denominator of every matrix entry, folded into M here so that the end step is a
  // plain product.
  const double scale = 1.0 / ((1 + a1 - a2 + a3) * (1 - a1 - a2 - a3) * (1 + a2 + (a1 - a3) * a3));
  const double m[3][3] = {
      {-a3 * a1 + 1 - a3 * a3 - a2, (a3 + a1) * (a2 + a3 * a1), a3 * (a1 + a3 * a2)},
      {a1 + a3 * a2, -(a2 - 1) * (a2 + a3 * a1), -(a3 * a1 + a3 * a3 + a2 - 1) * a3},
      {a3 * a1 + a2 + a1 * a1 - a2 * a2,
       a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3, a3 * (a1 + a3 * a2)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g.M[i][j] = m[i][j] * scale;
  return g;
}

void TriggsSdikaEnd(const RecursiveGaussian& g, const double wLast[3], double lastInput,
                    double yEnd[3]) {
  const double gain = 1 - g.a1 - g.a2 - g.a3;
  const double uPlus = lastInput / gain;  // the causal pass's steady state
  const double vPlus = uPlus / gain;      // the anti-causal pass's, before its gain B
  // Deviations of the last three causal outputs from that steady state; M maps them to the
  // backward pass's start, and vPlus adds back the constant part.
  const double d0 = wLast[0] - uPlus, d1 = wLast[1] - uPlus, d2 = wLast[2] - uPlus;
  for (int i = 0; i < 3; ++i)
    yEnd[i] = g.B * (g.M[i][0] * d0 + g.M[i][1] * d1 + g.M[i][2] * d2 + vPlus);
}

void RecursiveGaussianLine(const RecursiveGaussian& g, const float* in, size_t inStep, float* out,
                           size_t outStep, size_t n, double offset, double* w) {
  const double a1 = g.a1, a2 = g.a2, a3 = g.a3, B = g.B;
  const double first = in[0];
  // Causal steady state for a constant first sample, since sqrt(B) equals the gain 1 - a1 - a2 -
  // a3: the line acts as if the first input stretched back for ever.
  double p1 = first / std::sqrt(B), p2 = p1, p3 = p1;
  for (size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(in[i * inStep]) + a1 * p1 + a2 * p2 + a3 * p3;
    w[i] = v;
    p3 = p2;
    p2 = p1;
    p1 = v;
  }
  // Reads w[n - 3], so n must be at least 3.
  const double wLast[3] = {w[n - 1], w[n - 2], w[n - 3]};
  double y[3];
  TriggsSdikaEnd(g, wLast, in[(n - 1) * inStep], y);
  out[(n - 1) * outStep] = static_cast<float>(y[0] + offset);
  // y[1] and y[2] are the outputs one and two samples beyond the end: history only.
  double q1 = y[0], q2 = y[1], q3 = y[2];
  // Counts down without unsigned wrap: the body sees i = n - 2 down to 0, e.g. n = 3 gives i = 1
  // then 0.
  for (size_t i = n - 1; i-- > 0;) {
    const double v = B * w[i] + a1 * q1 + a2 * q2 + a3 * q3;
    out[i * outStep] = static_cast<float>(v + offset);
    q3 = q2;
    q2 = q1;
    q1 = v;
  }
}

void RecursiveGaussianLanes(const RecursiveGaussian& g, const float* in, size_t inStep,
                            size_t inLane, float* out, size_t outStep, size_t outLane, size_t n,
                            int lanes, double offset, double* w) {
  const double a1 = g.a1, a2 = g.a2, a3 = g.a3, B = g.B;
  const double root = std::sqrt(B);
  // Per-lane histories sit in fixed stack arrays, hence lanes <= kMaxLanes.
  double p1[kMaxLanes], p2[kMaxLanes], p3[kMaxLanes];
  for (int l = 0; l < lanes; ++l) p1[l] = p2[l] = p3[l] = in[l * inLane] / root;
  for (size_t i = 0; i < n; ++i) {
    const float* x = in + i * inStep;
    // Interleaved work buffer: the causal output of sample i, lane l is w[i * lanes + l].
    double* wi = w + i * static_cast<size_t>(lanes);
    for (int l = 0; l < lanes; ++l) {
      const double v = static_cast<double>(x[l * inLane]) + a1 * p1[l] + a2 * p2[l] + a3 * p3[l];
      wi[l] = v;
      p3[l] = p2[l];
      p2[l] = p1[l];
      p1[l] = v;
    }
  }
  double q1[kMaxLanes], q2[kMaxLanes], q3[kMaxLanes];
  for (int l = 0; l < lanes; ++l) {
    const double* wl = w + static_cast<size_t>(l);
    const size_t L = static_cast<size_t>(lanes);
    const double wLast[3] = {wl[(n - 1) * L], wl[(n - 2) * L], wl[(n - 3) * L]};
    double y[3];
    TriggsSdikaEnd(g, wLast, in[(n - 1) * inStep + l * inLane], y);
    out[(n - 1) * outStep + l * outLane] = static_cast<float>(y[0] + offset);
    q1[l] = y[0];
    q2[l] = y[1];
    q3[l] = y[2];
  }
  for (size_t i = n - 1; i-- > 0;) {
    const double* wi = w + i * static_cast<size_t>(lanes);
    float* o = out + i * outStep;
    for (int l = 0; l < lanes; ++l) {
      const double v = B * wi[l] + a1 * q1[l] + a2 * q2[l] + a3 * q3[l];
      o[l * outLane] = static_cast<float>(v + offset);
      q3[l] = q2[l];
      q2[l] = q1[l];
      q1[l] = v;
    }
  }
}

}  // namespace vantrel
