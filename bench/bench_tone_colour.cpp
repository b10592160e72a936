// Tone and colour steps on a 24 MP photo-like image (6000 x 4000), megapixels per second, at
// the scalar reference and at the vector level, on one core and on all; memcpy of the same
// buffer alongside as the memory-speed yardstick. The last group runs the tone and colour
// records of the standard chain on a 1600 x 1200 preview.
//
// Args: {SIMD level (0 scalar, 1 AVX2, 2 AVX-512), worker parts (1 = one core, 0 = all)}.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>

#include "core/image/bitmap.h"
#include "core/proc/colour.h"
#include "core/proc/tone.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"
#include "photo_like.h"

#if VANTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace vantrel;

using bench::PhotoLike;

const TIEBitmap& Source24MP() {
  static const TIEBitmap s = PhotoLike(6000, 4000);
  return s;
}
const TIEBitmap& SourcePreview() {
  static const TIEBitmap s = PhotoLike(1600, 1200);
  return s;
}

// Runs `step` on a fresh copy of `source` per iteration (the copy is not timed).
void Run(benchmark::State& state, const TIEBitmap& source,
         const std::function<void(TIEBitmap&)>& step) {
  SetSimdLevelForTesting(static_cast<SimdLevel>(state.range(0)));
  SetMaxParallelism(static_cast<int>(state.range(1)));
  TIEBitmap work = source;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.Bits(), source.Bits(), source.ByteSize());
    state.ResumeTiming();
    step(work);
    benchmark::DoNotOptimize(work.Bits());
  }
  const double pixels = static_cast<double>(source.Width()) * source.Height();
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  SetMaxParallelism(0);
  SetSimdLevelForTesting(SimdLevel::AVX512);
}

void Levels(benchmark::internal::Benchmark* b) {
  for (int level : {0, 1, 2})
    for (int parts : {1, 0}) b->Args({level, parts});
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_Memcpy24MP(benchmark::State& state) {
  const TIEBitmap& s = Source24MP();
  TIEBitmap d = s;
  for (auto _ : state) {
    std::memcpy(d.Bits(), s.Bits(), s.ByteSize());
    benchmark::DoNotOptimize(d.Bits());
  }
  state.counters["MP/s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Memcpy24MP)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Exposure(benchmark::State& s) { Run(s, Source24MP(), [](TIEBitmap& b) { Exposure(b, 30); }); }
BENCHMARK(BM_Exposure)->Apply(Levels);

void BM_Gamma(benchmark::State& s) { Run(s, Source24MP(), [](TIEBitmap& b) { GammaCorrection(b, 1.4); }); }
BENCHMARK(BM_Gamma)->Apply(Levels);

void BM_ColourBalanceMidtones(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyRGB(b, 30, -10, 20, 2); });
}
BENCHMARK(BM_ColourBalanceMidtones)->Apply(Levels);

void BM_ToneRangeOne(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { AdjustToneRange(b, ToneRange::Highlights, 0, 100, 30); });
}
BENCHMARK(BM_ToneRangeOne)->Apply(Levels);

void BM_BrightnessContrastExposureRecord(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyBrightnessContrastExposure(b, 10, 15, 20, -15, 10, 1.2); });
}
BENCHMARK(BM_BrightnessContrastExposureRecord)->Apply(Levels);

void BM_TempTintSatRecord(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyTempTintSat(b, 20, -10, 25); });
}
BENCHMARK(BM_TempTintSatRecord)->Apply(Levels);

void BM_HueRangeMaster(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyHSL(b, 15, 20, 5, 0, 0); });
}
BENCHMARK(BM_HueRangeMaster)->Apply(Levels);

void BM_HueRangeRed(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyHSL(b, 15, 20, 5, 335, 25); });
}
BENCHMARK(BM_HueRangeRed)->Apply(Levels);

void BM_Colorize(benchmark::State& s) {
  Run(s, Source24MP(), [](TIEBitmap& b) { ApplyHSLCol(b, true, 181, 50, 102); });
}
BENCHMARK(BM_Colorize)->Apply(Levels);

// Slots 2, 4, 5, 6 and 8 of the standard chain with typical values, on the preview size.
void BM_ToneColourRecordsPreview(benchmark::State& s) {
  Run(s, SourcePreview(), [](TIEBitmap& b) {
    ApplyBrightnessContrastExposure(b, 10, 15, 20, -15, 10, 1.2);
    ApplyTempTintSat(b, 20, -10, 25);
    ApplyRGB(b, 10, 0, -10, 2);
    ApplyHSL(b, 10, 15, 5, 335, 25);
    ApplyHSLCol(b, true, 181, 50, 102);
  });
}
BENCHMARK(BM_ToneColourRecordsPreview)->Apply(Levels);

#if VANTREL_BENCH_OPENCV
// The peers, on the same 24 MP buffer, on one thread: OpenCV's 256-entry table look-up, and its
// BGR -> HLS -> BGR round trip in single precision (what our double-precision HSL steps do twice
// per pixel, plus the table step between).
cv::Mat Wrap(TIEBitmap& b) {
  return cv::Mat(b.Height(), b.Width(), CV_8UC3, b.Bits(), b.Stride());
}

void BM_Peer_OpenCV_Lut(benchmark::State& state) {
  cv::setNumThreads(1);
  const TIEBitmap& source = Source24MP();
  TIEBitmap work = source;
  cv::Mat table(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) table.at<uint8_t>(i) = ExposureLut(30)[i];
  cv::Mat m = Wrap(work);
  for (auto _ : state) {
    cv::LUT(m, table, m);
    benchmark::DoNotOptimize(work.Bits());
  }
  state.counters["MP/s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Peer_OpenCV_Lut)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Peer_OpenCV_HlsRoundTrip(benchmark::State& state) {
  cv::setNumThreads(1);
  const TIEBitmap& source = Source24MP();
  TIEBitmap work = source;
  cv::Mat m = Wrap(work), hls;
  for (auto _ : state) {
    cv::cvtColor(m, hls, cv::COLOR_BGR2HLS_FULL);
    cv::cvtColor(hls, m, cv::COLOR_HLS2BGR_FULL);
    benchmark::DoNotOptimize(work.Bits());
  }
  state.counters["MP/s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Peer_OpenCV_HlsRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
