// Ratings, labels and keywords of a whole folder, as the browser reads them on opening it
// (ReadFolderTags: the folder listed once, every photo's sidecars and head read, on all cores
// or on one), and what one photo costs: a darktable-style sidecar through exiv2, a camera JPEG's
// head. The folder is made by bench/culling_folder.sh and named by VANTREL_CULLING_FOLDER; the
// benchmarks that need it are skipped without it. Times are wall time (the work is reads).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/culling/photo_culling.h"
#include "core/culling/tags_xmp.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace {

using namespace vantrel;

const char* Folder() {
  return std::getenv("VANTREL_CULLING_FOLDER");
}

// The photos of the folder, in name order, without the sidecars.
const std::vector<std::string>& Photos() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    if (!Folder()) return out;
    DIR* dir = ::opendir(Folder());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name[0] != '.' && LowerExtensionOf(name) != ".xmp") out.push_back(name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return names;
}

void BM_ReadFolderTags(benchmark::State& state) {
  if (Photos().empty()) {
    state.SkipWithError("set VANTREL_CULLING_FOLDER (bench/culling_folder.sh makes one)");
    return;
  }
  TagReadOptions options;
  options.threads = static_cast<int>(state.range(0));
  size_t rated = 0;
  for (auto _ : state) {
    const std::vector<PhotoTagRead> reads = ReadFolderTags(Folder(), Photos(), options);
    rated =
        static_cast<size_t>(std::count_if(reads.begin(), reads.end(), [](const PhotoTagRead& r) {
          return r.ratingFrom != TagSource::None;
        }));
  }
  state.counters["photos"] = static_cast<double>(Photos().size());
  state.counters["rated"] = static_cast<double>(rated);
  state.counters["us/photo"] = benchmark::Counter(
      static_cast<double>(Photos().size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadFolderTags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadOnePhoto(benchmark::State& state) {
  if (Photos().empty()) {
    state.SkipWithError("set VANTREL_CULLING_FOLDER");
    return;
  }
  // The first camera JPEG with XMP (IMG_00001.jpg) and the first RAW file with a sidecar.
  const std::string photo = JoinPath(Folder(), Photos()[static_cast<size_t>(state.range(0))]);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPhotoTags(photo));
}
BENCHMARK(BM_ReadOnePhoto)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParseSidecar(benchmark::State& state) {
  if (Photos().empty()) {
    state.SkipWithError("set VANTREL_CULLING_FOLDER");
    return;
  }
  const std::vector<uint8_t> bytes = ReadWholeFile(JoinPath(Folder(), Photos()[0] + ".xmp"));
  const std::string text(bytes.begin(), bytes.end());
  for (auto _ : state) benchmark::DoNotOptimize(ReadXmpTagFields(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseSidecar)->Unit(benchmark::kMicrosecond);

}  // namespace
