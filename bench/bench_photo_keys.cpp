// The cost of the second key: the MD5 of a 24-megapixel JPEG alone (what opening a photo paid
// before) against the MD5 and the image-data key from the same read (what it pays now), with
// the file in the page cache, as when a photo is opened again or exported after being viewed.
// Goal: the pair within 10 % of the MD5 alone. Also the pair over the mapping a decode reads
// (one read of the photo per use) and a whole use, keys and decode, from one read and from two;
// and the image-data key alone over bytes in memory, per form, to show where its time goes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "photo_like.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/image_data_key.h"
#include "core/store/md5.h"
#include "core/util/file_io.h"

namespace {

const std::string kDir = std::string(std::getenv("VANTREL_BENCH_DIR") ? std::getenv("VANTREL_BENCH_DIR") : "/tmp/vantrel-bench-keys");

const std::string& File(const char* extension) {
  static std::string paths[3];
  const int i = extension[1] == 'j' ? 0 : extension[1] == 't' ? 1 : 2;
  if (paths[i].empty()) {
    std::filesystem::create_directories(kDir);
    paths[i] = kDir + "/photo24mp" + extension;
    if (!std::filesystem::exists(paths[i])) {
      vantrel::TIOParams p;
      p.JPEG_Quality = 90;
      vantrel::WriteImageFile(paths[i], vantrel::bench::PhotoLike(6000, 4000), p);
    }
  }
  return paths[i];
}

void BM_Md5Alone(benchmark::State& state) {
  const std::string& path = File(".jpg");
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::ComputeFileMD5(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Md5Alone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Md5AndImageDataKey(benchmark::State& state) {
  const std::string& path = File(".jpg");
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::ComputePhotoKeys(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Md5AndImageDataKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The keys of a photo that is also decoded (an export, the window's opening) come from the
// mapping the pixels are decoded from: the same pair over a mapped file, opening and mapping
// included, against the streamed read above.
void BM_Md5AndImageDataKeyMapped(benchmark::State& state) {
  const std::string& path = File(".jpg");
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::ComputePhotoKeys(vantrel::OpenPhotoFile(path)->Bytes()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Md5AndImageDataKeyMapped)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A whole use: the keys and the decode, from two opens of the file (as before) and from one.
void BM_KeysAndDecodeTwoReads(benchmark::State& state) {
  const std::string& path = File(".jpg");
  for (auto _ : state) {
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams params;
    benchmark::DoNotOptimize(vantrel::ComputePhotoKeys(path));
    vantrel::ReadImageFile(path, bitmap, params);
  }
}
BENCHMARK(BM_KeysAndDecodeTwoReads)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_KeysAndDecodeOneRead(benchmark::State& state) {
  const std::string& path = File(".jpg");
  for (auto _ : state) {
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams params;
    const auto file = vantrel::OpenPhotoFile(path);
    benchmark::DoNotOptimize(vantrel::ComputePhotoKeys(file->Bytes()));
    vantrel::ReadImageFile(*file, bitmap, params);
  }
}
BENCHMARK(BM_KeysAndDecodeOneRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ImageDataKeyInMemory(benchmark::State& state, const char* extension) {
  const std::vector<uint8_t> bytes = vantrel::ReadWholeFile(File(extension));
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::ComputeImageDataKey(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_ImageDataKeyInMemory, jpeg, ".jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageDataKeyInMemory, tiff, ".tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageDataKeyInMemory, png, ".png")->Unit(benchmark::kMillisecond);

}  // namespace
