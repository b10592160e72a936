// The effects engine on a 24 MP photo (6000 x 4000) with the full standard chain switched on:
// what a slider move costs in the main view (fast preview) and at full resolution (the export's
// Apply), an update with no change, an appended record, and opening the photo (preview build).
// The argument is the number of worker parts (1: all work on the timed thread, so its CPU time
// is the whole cost even on a loaded machine; 0: the default, every core).
#include <benchmark/benchmark.h>

#include "core/effects/effect_apply.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/proc/color_curve.h"
#include "core/util/parallel.h"

namespace {

using namespace vantrel;

constexpr int kW = 6000, kH = 4000;

TIEBitmap Photo() {
  TIEBitmap b(kW, kH, PixelFormat::BGR24);
  for (int y = 0; y < kH; ++y) {
    TRGB* row = b.RGBRow(y);
    for (int x = 0; x < kW; ++x) {
      row[x] = CreateRGB(uint8_t(x * 255 / kW), uint8_t(y * 255 / kH), uint8_t((x ^ y) & 255));
    }
  }
  return b;
}

const TIEBitmap& SharedPhoto() {
  static const TIEBitmap photo = Photo();
  return photo;
}

// Every slot the algorithms serve, on, with ordinary values.
void BuildChain(TIEImageEffectsList& chain) {
  AddStandardChain(chain);
  auto& tone = chain.Items(kSlotTone);
  tone.BrightnessContrastExposure_Exposure = 10;
  tone.BrightnessContrastExposure_Contrast = 10;
  tone.BrightnessContrastExposure_Highlights = -20;
  tone.BrightnessContrastExposure_Shadows = 20;
  tone.BrightnessContrastExposure_Midtones = 5;
  tone.BrightnessContrastExposure_Gamma = 1.1;
  auto& levels = chain.Items(kSlotLevels);
  levels.Levels_Shadow_ = 5;
  levels.Levels_Highlight = 250;
  auto& tts = chain.Items(kSlotTempTintSat);
  tts.TempTintSat_Temp = 10;
  tts.TempTintSat_Tint = 5;
  tts.TempTintSat_Sat = 10;
  auto& rgb = chain.Items(kSlotColorBalance);
  rgb.RGB_R_ = 5;
  rgb.RGB_B = -5;
  auto& hsl = chain.Items(kSlotHueRange);
  hsl.HSL_H_ = 10;
  hsl.HSL_S_ = 5;
  TIEColorCurve curve;
  curve.AddCurvePoint(128, 140);
  chain.Items(kSlotCurves).ColorCurve_CurvePoints = curve.WriteCurveToStr();
  auto& sepia = chain.Items(kSlotSepia);
  sepia.HSL_Col_Enabled = true;
  chain.Items(kSlotLensDistortion).EfValue1 = 10;
  chain.Items(kSlotStraighten).Rotate_Angle = 1.5;
  auto& crop = chain.Items(kSlotCrop);
  crop.Crop_Left = crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = 100;
  for (int slot = kSlotTone; slot < kStandardSlotCount; ++slot) chain.Items(slot).Enabled = true;
}

struct Engine {
  explicit Engine(bool preview) : owner(SharedPhoto()), chain(&owner) {
    if (preview) {
      ChainView view;
      view.Tag = kFastPreviewMarker;
      chain.SetView(view);
    }
    chain.SetEnabled(true);
    BuildChain(chain);
    chain.Update(true);
  }
  TIEBitmap owner;
  TIEImageEffectsList chain;
};

void MoveExposure(benchmark::State& state, bool preview) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  Engine e(preview);
  int exposure = 10;
  for (auto _ : state) {
    exposure = exposure == 10 ? 11 : 10;
    e.chain.Items(kSlotTone).BrightnessContrastExposure_Exposure = exposure;
    e.chain.Update(false);
    benchmark::DoNotOptimize(e.owner.Bits());
  }
  state.counters["out_w"] = e.owner.Width();
  state.counters["out_h"] = e.owner.Height();
}

void BM_SliderMove_Preview(benchmark::State& state) { MoveExposure(state, true); }
BENCHMARK(BM_SliderMove_Preview)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);

// The case the speed goal names: a 4:3 photo (4000 x 3000) whose fast preview is 1600 x 1200,
// every slot from 1 to 11 on with ordinary values (the quarter turn included), no automatic
// enhancement. Real time, so /0 shows what two cores give a slider move.
const TIEBitmap& SharedPhoto43() {
  static const TIEBitmap photo = [] {
    constexpr int w = 4000, h = 3000;
    TIEBitmap b(w, h, PixelFormat::BGR24);
    for (int y = 0; y < h; ++y) {
      TRGB* row = b.RGBRow(y);
      for (int x = 0; x < w; ++x)
        row[x] = CreateRGB(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x ^ y) & 255));
    }
    return b;
  }();
  return photo;
}

void BM_SliderMove_Preview1600x1200(benchmark::State& state) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  TIEBitmap owner = SharedPhoto43();
  TIEImageEffectsList chain(&owner);
  ChainView view;
  view.Tag = kFastPreviewMarker;
  chain.SetView(view);
  chain.SetEnabled(true);
  BuildChain(chain);
  chain.Items(kSlotQuarterTurn).Rotate_Angle = 90;
  chain.Update(true);
  int exposure = 10;
  for (auto _ : state) {
    exposure = exposure == 10 ? 11 : 10;
    chain.Items(kSlotTone).BrightnessContrastExposure_Exposure = exposure;
    chain.Update(false);
    benchmark::DoNotOptimize(owner.Bits());
  }
  state.counters["preview_w"] = chain.FastPreviewBitmap()->Width();
  state.counters["preview_h"] = chain.FastPreviewBitmap()->Height();
  state.counters["out_w"] = owner.Width();
  state.counters["out_h"] = owner.Height();
  SetMaxParallelism(0);
}
BENCHMARK(BM_SliderMove_Preview1600x1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(1)
    ->Arg(0);

void BM_SliderMove_FullResolution(benchmark::State& state) { MoveExposure(state, false); }
BENCHMARK(BM_SliderMove_FullResolution)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(1)
    ->Arg(0);

void BM_UpdateWithoutChange(benchmark::State& state) {
  Engine e(true);
  for (auto _ : state) e.chain.Update(false);
}
BENCHMARK(BM_UpdateWithoutChange)->Unit(benchmark::kMicrosecond);

void BM_AppendOneRecord_Preview(benchmark::State& state) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  Engine e(true);
  for (auto _ : state) {
    const int index = e.chain.Add(peRGB);
    e.chain.Items(index).RGB_G = 3;
    e.chain.Update(false);  // eccAddedNew: only the new record runs
    state.PauseTiming();
    e.chain.Delete(index);
    e.chain.Update(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendOneRecord_Preview)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);

void BM_OpenPhoto_PreviewBuild(benchmark::State& state) {
  SetMaxParallelism(static_cast<int>(state.range(0)));
  TIEBitmap owner = SharedPhoto();
  for (auto _ : state) {
    TIEImageEffectsList chain(&owner);
    ChainView view;
    view.Tag = kFastPreviewMarker;
    chain.SetView(view);
    chain.SetEnabled(true);
    BuildChain(chain);
    chain.Update(true);
    state.PauseTiming();
    chain.SetEnabled(false);  // owner back to 24 MP for the next round
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenPhoto_PreviewBuild)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);

// One slot of the chain above on the 1600 x 1067 fast preview, one core: where a slider
// move's time goes. Slot 0 (automatic enhancement, tone mapping) is baked into the preview once
// per parameter set, not paid per move; slot 1 is a quarter turn.
void RecordOnPreview(benchmark::State& state, const TIEBitmap& preview) {
  SetMaxParallelism(static_cast<int>(state.range(1)));
  TIEImageEffectsList chain;
  BuildChain(chain);
  const int slot = static_cast<int>(state.range(0));
  if (slot == kSlotQuarterTurn) chain.Items(slot).Rotate_Angle = 90;
  TIEBitmap work;
  for (auto _ : state) {
    work = preview;
    ApplyEffect(work, chain.Items(slot));
    benchmark::DoNotOptimize(work.Bits());
  }
  state.SetLabel(chain.Items(slot).AsString().substr(0, 24));
  SetMaxParallelism(0);
}

void BM_PreviewRecord(benchmark::State& state) {
  static const TIEBitmap preview = [] {
    Engine e(true);
    return *e.chain.FastPreviewBitmap();
  }();
  RecordOnPreview(state, preview);
}
BENCHMARK(BM_PreviewRecord)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {1}});

// The same on the 1600 x 1200 preview of the 4:3 photo (the size the speed goal names), slots 1
// to 11 (the copy of the preview each round, about 0.4 ms, is included as above), on one part and
// on two (the second argument; real time, to see that both cores work on every step).
void BM_PreviewRecord_1600x1200(benchmark::State& state) {
  static const TIEBitmap preview = [] {
    TIEBitmap owner = SharedPhoto43();
    TIEImageEffectsList chain(&owner);
    ChainView view;
    view.Tag = kFastPreviewMarker;
    chain.SetView(view);
    chain.SetEnabled(true);
    BuildChain(chain);
    chain.Update(true);
    return *chain.FastPreviewBitmap();
  }();
  RecordOnPreview(state, preview);
}
BENCHMARK(BM_PreviewRecord_1600x1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ArgsProduct({benchmark::CreateDenseRange(1, 11, 1), {1, 2}});

}  // namespace
