// Our own JPEG/TIFF metadata reader against exiv2 on the same files: the time each takes per
// file, and (with --dump) what each puts into the parameter set, for bench/metadata_paths.sh to
// compare with exiftool. The files are the JPEG and TIFF photos named in VANTREL_METADATA_FILES
// (a file with one path a line).
//   bench_metadata_paths                      timings (Google Benchmark)
//   bench_metadata_paths --dump FILE...       one JSON object per file and reader
//   bench_metadata_paths --mutate N FILE...   N damaged copies of each file (bytes of the first
//       64 KB changed at random, fixed seed) through both readers: a crash names the copy on
//       standard error; the slowest call of each reader is printed at the end
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/params/io_params.h"
#include "core/metadata/metadata_io.h"
#include "core/util/file_io.h"

namespace {

bool IsTiff(const std::vector<uint8_t>& f) {
  return f.size() >= 4 && ((f[0] == 'I' && f[1] == 'I') || (f[0] == 'M' && f[1] == 'M'));
}

// Our own reader, as the JPEG and TIFF loaders call it.
void ReadOwn(const std::vector<uint8_t>& file, vantrel::TIOParams& params) {
  if (IsTiff(file)) vantrel::ReadTiffMetadata(file, params);
  else vantrel::ReadJpegMetadata(file, params);
}

// exiv2, as the camera RAW, WebP and JPEG 2000 loaders call it.
void ReadExiv2(const std::vector<uint8_t>& file, vantrel::TIOParams& params) {
  vantrel::MergeContainerMetadata(file, params, true);
}

std::vector<std::vector<uint8_t>> LoadFiles() {
  std::vector<std::vector<uint8_t>> files;
  const char* list = std::getenv("VANTREL_METADATA_FILES");
  if (!list) return files;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) files.push_back(vantrel::ReadWholeFile(line, size_t{64} << 20));
  return files;
}

template <void (*Read)(const std::vector<uint8_t>&, vantrel::TIOParams&)>
void BM_Metadata(benchmark::State& state) {
  static const auto files = LoadFiles();
  if (files.empty()) {
    state.SkipWithError("VANTREL_METADATA_FILES names no files");
    return;
  }
  for (auto _ : state) {
    for (const auto& f : files) {
      vantrel::TIOParams params;
      Read(f, params);
      benchmark::DoNotOptimize(params.EXIF_Make.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_Metadata<ReadOwn>)->Name("BM_MetadataOwnReader")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Metadata<ReadExiv2>)->Name("BM_MetadataExiv2")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--dump") == 0) {
    for (int i = 2; i < argc; ++i) {
      const auto file = vantrel::ReadWholeFile(argv[i], size_t{64} << 20);
      vantrel::TIOParams own, viaExiv2;
      ReadOwn(file, own);
      ReadExiv2(file, viaExiv2);
      std::cout << "{\"file\":\"" << argv[i] << "\",\"reader\":\"own\",\"params\":" << vantrel::TIOParamsToJson(own) << "}\n";
      std::cout << "{\"file\":\"" << argv[i] << "\",\"reader\":\"exiv2\",\"params\":" << vantrel::TIOParamsToJson(viaExiv2) << "}\n";
    }
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--mutate") == 0) {
    const int rounds = std::atoi(argv[2]);
    std::mt19937 rng(20261213);
    double slowest[2] = {0, 0};
    long calls = 0;
    for (int i = 3; i < argc; ++i) {
      const auto whole = vantrel::ReadWholeFile(argv[i], size_t{64} << 20);
      for (int r = 0; r < rounds; ++r) {
        std::vector<uint8_t> file = whole;
        const size_t span = std::min<size_t>(file.size(), 65536);
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int c = 0; c < changes && span > 0; ++c) file[rng() % span] = static_cast<uint8_t>(rng());
        if (rng() % 4 == 0) file.resize(rng() % (file.size() + 1));  // and sometimes cut short
        std::cerr << "\r" << argv[i] << " copy " << r << "      ";
        for (int reader = 0; reader < 2; ++reader) {
          const auto start = std::chrono::steady_clock::now();
          vantrel::TIOParams params;
          if (reader == 0) ReadOwn(file, params);
          else ReadExiv2(file, params);
          const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
          slowest[reader] = std::max(slowest[reader], ms);
        }
        ++calls;
      }
    }
    std::cerr << "\n";
    std::cout << calls << " damaged copies, no crash; slowest call: own " << slowest[0] << " ms, exiv2 "
              << slowest[1] << " ms\n";
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
