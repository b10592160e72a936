// The cost the pixel-memory cache removes: a 24 MP BGR bitmap filled once, from fresh pages
// (cold) and from a reused buffer (warm), next to a plain memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/image/bitmap.h"

namespace {

constexpr int kW = 6000, kH = 4000;

void BM_BitmapFill_Cold(benchmark::State& state) {
  vantrel::SetPixelMemoryCacheLimit(0);
  for (auto _ : state) {
    vantrel::TIEBitmap b(kW, kH, vantrel::PixelFormat::BGR24);
    std::memset(b.Bits(), 1, b.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
  }
  vantrel::SetPixelMemoryCacheLimit(size_t{1} << 30);
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}
BENCHMARK(BM_BitmapFill_Cold)->Unit(benchmark::kMillisecond);

void BM_BitmapFill_Warm(benchmark::State& state) {
  for (auto _ : state) {
    vantrel::TIEBitmap b(kW, kH, vantrel::PixelFormat::BGR24);
    std::memset(b.Bits(), 1, b.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}
BENCHMARK(BM_BitmapFill_Warm)->Unit(benchmark::kMillisecond);

void BM_Memcpy24MP(benchmark::State& state) {
  std::vector<uint8_t> a(size_t{kW} * kH * 3, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(a.size()));
}
BENCHMARK(BM_Memcpy24MP)->Unit(benchmark::kMillisecond);

}  // namespace
