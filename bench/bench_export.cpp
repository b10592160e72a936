// The cost of one 24 MP photo in the export and at opening, step by step: the MD5 key, the JPEG
// decode, the stored chain (exposure, levels, curve, crop) at full resolution, the high-quality
// cubic reduction to 1920 px, the JPEG encode, and the whole export pipeline; and the opening
// cost (key + decode + the chain on the reduced preview).
//
// Also the helper of bench/export_vs_peers.sh:
//   bench_export --write-chain FILE.ndeg   the benchmark's chain in its file form
//   bench_export --write-params FILE       a format parameter file with JPEG quality 90
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../tests/support/camera_exif.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/export/export_photo.h"
#include "core/io/image_io.h"
#include "core/metadata/kept_metadata.h"
#include "core/resample/resample.h"
#include "core/store/md5.h"
#include "core/util/binary_stream.h"
#include "core/util/rounding.h"

namespace {

using namespace vantrel;

constexpr int kW = 6000, kH = 4000;
constexpr int kCrop = 100;  // at each side: 5800 x 3800, which is 1920 x 1258 at 1920 px wide

// The twelve-slot chain as the editor stores it, with exposure, levels, curve and crop on.
void BuildChain(TIEImageEffectsList& chain) {
  AddStandardChain(chain);
  TIEImageEffect& tone = chain.Items(kSlotTone);
  tone.BrightnessContrastExposure_Exposure = 20;
  tone.Enabled = true;
  TIEImageEffect& levels = chain.Items(kSlotLevels);
  levels.Levels_Shadow_ = 12;
  levels.Levels_MidTone = 140;
  levels.Levels_Highlight = 240;
  levels.Enabled = true;
  TIEImageEffect& curve = chain.Items(kSlotCurves);
  curve.ColorCurve_CurvePoints = "0,0,64,56,192,204,255,255|0,0,255,255|0,0,255,255|0,0,255,255";
  curve.Enabled = true;
  TIEImageEffect& crop = chain.Items(kSlotCrop);
  crop.Crop_Left = crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = kCrop;
  crop.Enabled = true;
}

std::vector<uint8_t> ChainBytes() {
  TIEImageEffectsList chain;
  BuildChain(chain);
  BinaryWriter writer;
  chain.SaveToStream(writer);
  return writer.TakeData();
}

// A 24 MP photo with texture at every scale (broad colour fields, fine structure and grain),
// so that it compresses like a real one: about 9 MB at quality 92.
struct Photo {
  std::string folder, path, store;
  Photo() {
    folder = (std::filesystem::temp_directory_path() / ("vantrel-bench-export-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::create_directories(folder + "/store");
    path = folder + "/photo.jpg";
    store = folder + "/store";
    TIEBitmap b(kW, kH, PixelFormat::BGR24);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
      TRGB* row = b.RGBRow(y);
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 27) - 16;
        const int fine = ((x * 7 + y * 13) % 29) - 14;
        const int r = 128 + (x * 90) / kW - (y * 40) / kH + fine + grain;
        const int g = 96 + (y * 100) / kH + ((x / 40 + y / 40) % 2) * 12 + grain;
        const int bl = 160 - (x * 60) / kW + fine / 2 + grain;
        row[x] = TRGB{ClampByte(bl), ClampByte(g), ClampByte(r)};
      }
    }
    TIOParams params;
    params.JPEG_Quality = 92;
    WriteImageFile(path, b, params);
    // The same photo as a camera writes it: EXIF with a maker note, GPS and a thumbnail, and an
    // XMP packet (--keep-metadata carries them over).
    cameraPath = folder + "/camera.jpg";
    TIEBitmap thumb(160, 107, PixelFormat::BGR24);
    WriteImageFile(folder + "/thumb.jpg", thumb, params);
    const auto thumbnail = ReadAll(folder + "/thumb.jpg");
    std::vector<uint8_t> camera = test::JpegWithExif(
        ReadAll(path), test::CameraExifBlock(test::MakerNoteKind::Sony, thumbnail));
    const std::string xmp = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + kXmp;
    std::vector<uint8_t> app1 = {0xFF, 0xE1, static_cast<uint8_t>((xmp.size() + 2) >> 8),
                                 static_cast<uint8_t>(xmp.size() + 2)};
    app1.insert(app1.end(), xmp.begin(), xmp.end());
    const size_t afterExif = 4 + ((size_t{camera[4]} << 8) | camera[5]);
    camera.insert(camera.begin() + static_cast<long>(afterExif), app1.begin(), app1.end());
    std::FILE* c = std::fopen(cameraPath.c_str(), "wb");
    std::fwrite(camera.data(), 1, camera.size(), c);
    std::fclose(c);
    const auto bytes = ChainBytes();
    for (const std::string& photo : {path, cameraPath}) {
      std::FILE* f = std::fopen((store + "/" + ComputeFileMD5(photo) + ".ndeg").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::string cameraPath;
  static std::vector<uint8_t> ReadAll(const std::string& file) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(file));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    return bytes;
  }
  static constexpr const char* kXmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "rdf:about=\"\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmp:Rating=\"4\" tiff:Orientation=\"6\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at "
      "dawn</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  ~Photo() { std::filesystem::remove_all(folder); }
};

const Photo& ThePhoto() {
  static const Photo photo;
  return photo;
}

TIEBitmap Decoded() {
  TIEBitmap b;
  TIOParams p;
  ReadImageFile(ThePhoto().path, b, p);
  return b;
}

void BM_Md5Key(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ComputeFileMD5(ThePhoto().path));
}
BENCHMARK(BM_Md5Key)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg24MP(benchmark::State& state) {
  for (auto _ : state) {
    TIEBitmap b = Decoded();
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond);

void BM_ChainFullResolution(benchmark::State& state) {
  const TIEBitmap source = Decoded();
  const auto bytes = ChainBytes();
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap b = source;
    state.ResumeTiming();
    TIEImageEffectsList chain(&b);
    chain.SetEnabled(true);
    BinaryReader reader(bytes);
    chain.LoadFromStream(reader, false);
    chain.Apply();
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_ChainFullResolution)->Unit(benchmark::kMillisecond);

void BM_CubicHQTo1920(benchmark::State& state) {
  const TIEBitmap source = Decoded().Crop(kCrop, kCrop, kW - 2 * kCrop, kH - 2 * kCrop);
  TIEBitmap target;
  for (auto _ : state) {
    ResampleTo(source, target, 1920, 1258, rfWICCubicHQ);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_CubicHQTo1920)->Unit(benchmark::kMillisecond);

void BM_EncodeJpeg1920(benchmark::State& state) {
  TIEBitmap small;
  ResampleTo(Decoded(), small, 1920, 1258, rfWICCubicHQ);
  TIOParams params;
  params.JPEG_Quality = 90;
  const std::string out = ThePhoto().folder + "/encoded.jpg";
  for (auto _ : state) WriteImageFile(out, small, params);
}
BENCHMARK(BM_EncodeJpeg1920)->Unit(benchmark::kMillisecond);

// The whole export of one photo: key, decode, chain at full resolution, reduction, encode.
void BM_ExportPhoto24MP(benchmark::State& state) {
  PhotoExportSettings settings;
  settings.store = EditStore(ThePhoto().store);
  settings.size = {ExportSizeMode::Pixels, 1920, 1258};
  settings.outputParams.JPEG_Quality = 90;
  const std::string out = ThePhoto().folder + "/exported.jpg";
  for (auto _ : state) ExportPhotoFile(ThePhoto().path, out, settings);
}
BENCHMARK(BM_ExportPhoto24MP)->Unit(benchmark::kMillisecond);

// The camera photo's metadata as --keep-metadata keeps it: exiv2 reads the file's EXIF (with the
// maker note), XMP and IPTC, the export's changes, and exiv2 encodes the blocks again.
void BM_KeptMetadataOfCameraPhoto(benchmark::State& state) {
  TIOParams loaded;
  const KeepMetadataOptions options{1920, 1258};
  for (auto _ : state)
    benchmark::DoNotOptimize(KeptMetadataOfFile(ThePhoto().cameraPath, loaded, options));
}
BENCHMARK(BM_KeptMetadataOfCameraPhoto)->Unit(benchmark::kMillisecond);

// The whole export of the camera photo without (0) and with (1) --keep-metadata; run with
// repetitions, the two interleave.
void BM_ExportCameraPhoto24MP(benchmark::State& state) {
  PhotoExportSettings settings;
  settings.store = EditStore(ThePhoto().store);
  settings.size = {ExportSizeMode::Pixels, 1920, 1258};
  settings.outputParams.JPEG_Quality = 90;
  settings.keepMetadata = state.range(0) != 0;
  const std::string out = ThePhoto().folder + "/exported-camera.jpg";
  for (auto _ : state) ExportPhotoFile(ThePhoto().cameraPath, out, settings);
}
BENCHMARK(BM_ExportCameraPhoto24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening: key, decode, and the stored chain on the reduced preview of the main view.
void BM_OpenPhoto24MP(benchmark::State& state) {
  const auto bytes = ChainBytes();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeFileMD5(ThePhoto().path));
    TIEBitmap b = Decoded();
    TIEImageEffectsList chain(&b);
    chain.SetView({kFastPreviewMarker, {}, {}});
    chain.SetEnabled(true);
    BinaryReader reader(bytes);
    chain.LoadFromStream(reader, false);
    chain.Update(true);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_OpenPhoto24MP)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc == 3 ? argv[1] : "";
  if (verb == "--write-chain") {
    TIEImageEffectsList chain;
    BuildChain(chain);
    chain.SaveToFile(argv[2]);
    return 0;
  }
  if (verb == "--write-params") {
    TIOParams params;
    params.JPEG_Quality = 90;
    params.SaveToFile(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
