// JPEG decode (full and DCT-scaled 1/8) and encode at quality 90 of a 24-megapixel photo, and
// LibRaw development of a 24-megapixel DNG with linear and AHD interpolation. The same files go
// through the peers (djpeg, cjpeg, dcraw_emu from Debian's libjpeg-turbo-progs and libraw-bin)
// in the same run, as whole processes writing to /dev/null: see bench/peer_codecs.sh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/synthetic_dng.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/file_io.h"

namespace {

const std::string kDir = std::string(std::getenv("VANTREL_BENCH_DIR") ? std::getenv("VANTREL_BENCH_DIR") : "/tmp/vantrel-bench-codecs");
const std::string kJpeg = kDir + "/photo24mp.jpg";
const std::string kPpm = kDir + "/photo24mp.ppm";
const std::string kDng = kDir + "/sensor24mp.dng";
// The same sensor with the camera's preview (half size) in front of it, as the window opens it.
const std::string kDngPreview = kDir + "/sensor24mp_preview.dng";

// A photo-like 6000 x 4000 picture: smooth gradients with some texture, so the entropy coder
// has the kind of work a real photo gives it.
vantrel::TIEBitmap Photo() {
  vantrel::TIEBitmap b(6000, 4000, vantrel::PixelFormat::BGR24);
  uint32_t seed = 12345;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>((seed >> 24) % 9) - 4;
      const double fx = x / 6000.0, fy = y / 4000.0;
      p[3 * x] = static_cast<uint8_t>(std::clamp(static_cast<int>(120 + 100 * std::sin(fx * 9 + fy * 3)) + noise, 0, 255));
      p[3 * x + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>(128 + 90 * std::cos(fy * 7)) + noise, 0, 255));
      p[3 * x + 2] = static_cast<uint8_t>(std::clamp(static_cast<int>(60 + 180 * fx * fy) + noise, 0, 255));
    }
  }
  return b;
}

void EnsureFiles() {
  static bool done = false;
  if (done) return;
  std::filesystem::create_directories(kDir);
  if (!std::filesystem::exists(kJpeg) || !std::filesystem::exists(kPpm)) {
    const vantrel::TIEBitmap photo = Photo();
    vantrel::TIOParams p;
    p.JPEG_Quality = 90;
    vantrel::WriteImageFile(kJpeg, photo, p);
    vantrel::WriteImageFile(kPpm, photo, p);
  }
  if (!std::filesystem::exists(kDng)) vantrel::test::WriteSyntheticDng(kDng, 6000, 4000, false);
  if (!std::filesystem::exists(kDngPreview)) vantrel::test::WriteSyntheticDng(kDngPreview, 6000, 4000, true);
  done = true;
}

void BM_JpegDecodeFull(benchmark::State& state) {
  EnsureFiles();
  const auto bytes = vantrel::ReadWholeFile(kJpeg);
  vantrel::TIEBitmap b;
  for (auto _ : state) {
    vantrel::TIOParams p;
    vantrel::ReadImageMemory(bytes, "x.jpg", b, p);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_JpegDecodeFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecodeEighth(benchmark::State& state) {
  EnsureFiles();
  const auto bytes = vantrel::ReadWholeFile(kJpeg);
  vantrel::TIEBitmap b;
  for (auto _ : state) {
    vantrel::TIOParams p;
    p.JPEG_Scale = vantrel::ioJPEG_EIGHTH;
    vantrel::ReadImageMemory(bytes, "x.jpg", b, p);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_JpegDecodeEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncodeQ90(benchmark::State& state) {
  EnsureFiles();
  vantrel::TIEBitmap photo;
  vantrel::TIOParams rp;
  vantrel::ReadImageFile(kPpm, photo, rp);
  vantrel::TIOParams p;
  p.JPEG_Quality = 90;
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::codecs::EncodeJpeg(photo, p));
}
BENCHMARK(BM_JpegEncodeQ90)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawDevelop(benchmark::State& state, vantrel::TIERAWInterpolation interpolation) {
  EnsureFiles();
  const auto bytes = vantrel::ReadWholeFile(kDng);
  vantrel::TIEBitmap b;
  for (auto _ : state) {
    vantrel::TIOParams p;
    // The options dcraw_emu is run with: camera white balance, no automatic white balance,
    // automatic brightness on, the BT.709 curve, 8 bits.
    p.RAW_QuickInterpolate = false;
    p.RAW_Interpolation = interpolation;
    p.RAW_UseCameraWB = true;
    p.RAW_UseAutoWB = false;
    p.RAW_AutoBright = true;
    p.RAW_Gamma = 1 / 0.45;
    vantrel::ReadImageMemory(bytes, "x.dng", b, p);
    benchmark::DoNotOptimize(b.Bits());
  }
}
void BM_RawLinear(benchmark::State& state) { RawDevelop(state, vantrel::ieRAWInterpolationLinear); }
void BM_RawAHD(benchmark::State& state) { RawDevelop(state, vantrel::ieRAWInterpolationAHD); }
BENCHMARK(BM_RawLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawAHD)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The window's first picture of a RAW photo: the file read and the camera's preview taken out of
// it, upright, without developing.
void BM_RawEmbeddedPreview(benchmark::State& state) {
  EnsureFiles();
  vantrel::TIEBitmap b;
  for (auto _ : state) {
    vantrel::TIOParams p;
    p.SetEnableAdjustOrientation(true);
    vantrel::RawLoadOptions options;
    options.embeddedPreviewOnly = true;
    vantrel::LoadFromFileRAW(kDngPreview, b, p, options);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_RawEmbeddedPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
