// Resampling speed on a 6000 x 4000 24-bit photo-like image: the preview reduction (fast
// linear to 1600 px), the export's high-quality cubic and Lanczos 3 to 1920 x 1280 and
// 1000 x 667. Targets are reused between iterations (warm buffers), as in the export loop.
// bench/peers_resample.sh runs the same cases next to libvips, ImageMagick and Pillow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/io/image_io.h"
#include "core/resample/resample.h"
#include "core/util/parallel.h"

namespace {

using namespace vantrel;

// VANTREL_BENCH_IMAGE names an image file to use instead (the peer script passes the file it
// gives the other tools, so every tool works on the same pixels).
const TIEBitmap& Photo() {
  static const TIEBitmap photo = [] {
    if (const char* path = std::getenv("VANTREL_BENCH_IMAGE")) {
      TIEBitmap loaded;
      TIOParams params;
      ReadImageFile(path, loaded, params);
      return loaded.ToBGR24();
    }
    TIEBitmap b(6000, 4000, PixelFormat::BGR24);
    for (int y = 0; y < b.Height(); ++y) {
      TRGB* row = b.RGBRow(y);
      for (int x = 0; x < b.Width(); ++x) {
        const double v = 127.5 + 127.5 * std::sin(x * 0.013 + std::cos(y * 0.007) * 3);
        row[x] = TRGB{static_cast<uint8_t>(v), static_cast<uint8_t>((x ^ y) & 255),
                      static_cast<uint8_t>((x * 3 + y) & 255)};
      }
    }
    return b;
  }();
  return photo;
}

void Run(benchmark::State& state, TResampleFilter filter, int w, int h) {
  const TIEBitmap& src = Photo();
  SetMaxParallelism(static_cast<int>(state.range(0)));
  TIEBitmap dst;
  for (auto _ : state) {
    ResampleTo(src, dst, w, h, filter);
    benchmark::DoNotOptimize(dst.Bits());
  }
  SetMaxParallelism(0);
  state.counters["MPix/s"] = benchmark::Counter(
      static_cast<double>(src.Width()) * src.Height() * static_cast<double>(state.iterations()) /
          1e6,
      benchmark::Counter::kIsRate);
}

void BM_FastLinear_Preview1600(benchmark::State& s) {
  const TIEBitmap& src = Photo();  // the preview's box: at most 1600 px a side
  const double f = 1600.0 / std::max(src.Width(), src.Height());
  Run(s, rfFastLinear, static_cast<int>(std::lround(src.Width() * f)),
      static_cast<int>(std::lround(src.Height() * f)));
}
BENCHMARK(BM_FastLinear_Preview1600)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A cold run: the target's buffer is new in every iteration (the first export of a session).
void BM_CubicHQ_1920_Cold(benchmark::State& state) {
  const TIEBitmap& src = Photo();
  SetMaxParallelism(static_cast<int>(state.range(0)));
  SetPixelMemoryCacheLimit(0);
  for (auto _ : state) {
    TIEBitmap dst;
    ResampleTo(src, dst, 1920, 1280, rfWICCubicHQ);
    benchmark::DoNotOptimize(dst.Bits());
  }
  SetPixelMemoryCacheLimit(size_t{1} << 30);
  SetMaxParallelism(0);
}
BENCHMARK(BM_CubicHQ_1920_Cold)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CubicHQ_1920(benchmark::State& s) { Run(s, rfWICCubicHQ, 1920, 1280); }
void BM_CubicHQ_1000(benchmark::State& s) { Run(s, rfWICCubicHQ, 1000, 667); }
void BM_Lanczos3_1920(benchmark::State& s) { Run(s, rfLanczos3, 1920, 1280); }
void BM_Lanczos3_1000(benchmark::State& s) { Run(s, rfLanczos3, 1000, 667); }
BENCHMARK(BM_CubicHQ_1920)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubicHQ_1000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanczos3_1920)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanczos3_1000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
