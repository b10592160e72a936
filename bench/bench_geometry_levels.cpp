// Levels, curves, geometry and automatic enhancement on a 24 MP (6000 x 4000) BGR photo-like
// image. Each case runs on one core ("/1") and on every core ("/0"); MP/s counts source pixels.
// The memcpy of the same buffer is the yardstick for the table steps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/image/bitmap.h"
#include "core/proc/auto_enhance.h"
#include "core/proc/color_curve.h"
#include "core/proc/geometry.h"
#include "core/proc/levels.h"
#include "core/util/parallel.h"

namespace {

using namespace vantrel;

constexpr int kW = 6000, kH = 4000;

// Smooth gradients plus noise: like a photo for every branch that looks at the values.
TIEBitmap MakePhoto(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y) {
    TRGB* row = b.RGBRow(y);
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() % 24);
      row[x].r = static_cast<uint8_t>((x * 200 / w + n) & 255);
      row[x].g = static_cast<uint8_t>((y * 220 / h + n) & 255);
      row[x].b = static_cast<uint8_t>(((x + y) * 120 / (w + h) + 60 + n) & 255);
    }
  }
  return b;
}

const TIEBitmap& Photo() {
  static const TIEBitmap photo = MakePhoto(kW, kH);
  return photo;
}

void Finish(benchmark::State& state, int w, int h) {
  SetMaxParallelism(0);
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// In-place steps that keep the size: run repeatedly on one bitmap.
template <typename F>
void InPlace(benchmark::State& state, F&& step) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  TIEBitmap b = Photo();
  step(b);
  for (auto _ : state) {
    step(b);
    benchmark::DoNotOptimize(b.Bits());
  }
  Finish(state, kW, kH);
}

// Steps that change the size: a fresh copy of the photo each time, outside the timing.
template <typename F>
void OnCopy(benchmark::State& state, F&& step, int w = kW, int h = kH) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  const TIEBitmap source = w == kW && h == kH ? Photo() : MakePhoto(w, h);
  TIEBitmap b = source;
  step(b);  // warm: the buffers of the step come back from the pixel-memory cache
  for (auto _ : state) {
    state.PauseTiming();
    b = source;
    state.ResumeTiming();
    step(b);
    benchmark::DoNotOptimize(b.Bits());
  }
  Finish(state, w, h);
}

void BM_Memcpy(benchmark::State& state) {
  TIEBitmap a = Photo(), b = Photo();
  for (auto _ : state) {
    std::memcpy(b.Bits(), a.Bits(), a.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
  }
  Finish(state, kW, kH);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Levels(benchmark::State& state) {
  InPlace(state, [](TIEBitmap& b) { Levels(b, 20, 100, 235, 5, 250, 0); });
}
BENCHMARK(BM_Levels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curves(benchmark::State& state) {
  TIEColorCurve curve;
  curve.ReadCurveFromStr("0,0,64,50,192,210,255,255|0,10,255,245|0,0,128,140,255,255|0,0,255,255");
  InPlace(state, [&](TIEBitmap& b) { curve.ApplyCurve(b); });
}
BENCHMARK(BM_Curves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MirrorHorizontal(benchmark::State& state) {
  InPlace(state, [](TIEBitmap& b) { Mirror(b, true); });
}
BENCHMARK(BM_MirrorHorizontal)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MirrorVertical(benchmark::State& state) {
  InPlace(state, [](TIEBitmap& b) { Mirror(b, false); });
}
BENCHMARK(BM_MirrorVertical)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurn(benchmark::State& state) {
  InPlace(state, [](TIEBitmap& b) { QuarterTurnCounterClockwise(b); });
}
BENCHMARK(BM_QuarterTurn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShearRotate10(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { Rotate(b, 10, ierFast, clWhite); });
}
BENCHMARK(BM_ShearRotate10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chain's preview size.
void BM_ShearRotate10Preview(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { Rotate(b, 10, ierFast, clWhite); }, 1600, 1200);
}
BENCHMARK(BM_ShearRotate10Preview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateAndCrop3(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { RotateAndCrop(b, 3, ierFast, 1.3, iecaAngledPhoto); });
}
BENCHMARK(BM_RotateAndCrop3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LensDistortion(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { LensDistortion(b, 30, 10); });
}
BENCHMARK(BM_LensDistortion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LensDistortionPreview(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { LensDistortion(b, 30, 10); }, 1600, 1200);
}
BENCHMARK(BM_LensDistortionPreview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropAndExtend(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { CropAndExtend(b, 100, 100, -50, -50, clWhite); });
}
BENCHMARK(BM_CropAndExtend)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoWhiteBalance(benchmark::State& state) {
  InPlace(state, [](TIEBitmap& b) { AutoWhiteBalance(b); });
}
BENCHMARK(BM_AutoWhiteBalance)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoEqualize(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { AutoEnhance(b, 0, 20, 25, 5, 0.35, 80); });
}
BENCHMARK(BM_AutoEqualize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Tone mapping at 6 MP and 24 MP: the cost per pixel must not grow with the size.
void BM_AutoToneMap6MP(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { AutoToneMap(b, 0.35, 80); }, 3000, 2000);
}
BENCHMARK(BM_AutoToneMap6MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AutoToneMap24MP(benchmark::State& state) {
  OnCopy(state, [](TIEBitmap& b) { AutoToneMap(b, 0.35, 80); });
}
BENCHMARK(BM_AutoToneMap24MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
