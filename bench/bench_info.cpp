// The information tools on a 24 MP photo-like image (6000 x 4000): the histogram counts (what
// the histogram window computes off its thread at every refresh it follows), distinct colours
// (the information window's General tab) and the channel images of the channels window (HSV,
// CMYK through lcms2 with Ghostscript's default_cmyk.icc, CMYK without profile). Megapixels per
// second; Arg: worker parts (1 = one core, 0 = all).
#include <benchmark/benchmark.h>

#include "core/image/bitmap.h"
#include "core/info/channels.h"
#include "core/info/histogram.h"
#include "core/info/image_info.h"
#include "core/util/parallel.h"
#include "photo_like.h"

namespace {

using namespace vantrel;

const TIEBitmap& Photo() {
  static const TIEBitmap photo = bench::PhotoLike(6000, 4000);
  return photo;
}

template <typename Work>
void Run(benchmark::State& state, Work work) {
  const TIEBitmap& photo = Photo();
  SetMaxParallelism(static_cast<int>(state.range(0)));
  for (auto _ : state) work(photo);
  SetMaxParallelism(0);
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(photo.Width()) * photo.Height() / 1e6 *
                                                  static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_Histogram(benchmark::State& state) {
  Run(state, [](const TIEBitmap& p) { benchmark::DoNotOptimize(ComputeHistogram(p)); });
}
void BM_CopyAndHistogram(benchmark::State& state) {  // what one follow costs: copy, then count
  Run(state, [](const TIEBitmap& p) {
    const TIEBitmap copy = p;
    benchmark::DoNotOptimize(ComputeHistogram(copy));
  });
}
void BM_DistinctColours(benchmark::State& state) {
  Run(state, [](const TIEBitmap& p) { benchmark::DoNotOptimize(CountDistinctColours(p)); });
}
void BM_HSVSaturation(benchmark::State& state) {
  Run(state, [](const TIEBitmap& p) { benchmark::DoNotOptimize(HSVChannelImage(p, 1)); });
}
void BM_CMYKProfile(benchmark::State& state) {
  const CmykTransform* t = DefaultCMYKTransform();
  if (!t) {
    state.SkipWithError("default_cmyk.icc missing");
    return;
  }
  Run(state, [t](const TIEBitmap& p) { benchmark::DoNotOptimize(CMYKChannelImage(p, 1, t)); });
}
void BM_CMYKWithoutProfile(benchmark::State& state) {
  Run(state, [](const TIEBitmap& p) { benchmark::DoNotOptimize(CMYKChannelImage(p, 1, nullptr)); });
}

BENCHMARK(BM_Histogram)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndHistogram)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DistinctColours)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HSVSaturation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CMYKProfile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CMYKWithoutProfile)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
