// The brightness/contrast/exposure record: exposure and contrast are tables, folded into one
// table before the tone ranges; gamma is a table after them. All of it runs in one pass over
// the rows, which gives the bytes of six separate passes.
#include "core/proc/tone.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel {
namespace tone_detail {
void RunToneRangeJob(TIEBitmap& bitmap, const tone_kernels::ToneRangeJob& job,
                     const ChannelTables* pre, const ChannelTables* post);
}  // namespace tone_detail

void ApplyBrightnessContrastExposure(TIEBitmap& bitmap, int BrightnessContrastExposure_Exposure,
                                     int BrightnessContrastExposure_Contrast,
                                     int BrightnessContrastExposure_Highlights,
                                     int BrightnessContrastExposure_Shadows,
                                     int BrightnessContrastExposure_Midtones,
                                     double BrightnessContrastExposure_Gamma) {
  // Checked first: a bad gamma must fail before any pixel changes.
  const ByteTable gamma = GammaLut(BrightnessContrastExposure_Gamma);
  const ByteTable pre = ComposeTables(ExposureLut(BrightnessContrastExposure_Exposure),
                                   ContrastLut(BrightnessContrastExposure_Contrast, 0));
  double tables[3][101];
  tone_kernels::ToneRangeJob job;
  const struct {
    ToneRange range;
    int amount;
  } steps[3] = {{ToneRange::Highlights, BrightnessContrastExposure_Highlights},
                {ToneRange::Shadows, BrightnessContrastExposure_Shadows},
                {ToneRange::Midtones, BrightnessContrastExposure_Midtones}};
  for (const auto& step : steps) {
    if (ToneRangeTable(step.range, 0, 100, step.amount, tables[job.count])) {
      job.tables[job.count] = tables[job.count];
      ++job.count;
    }
  }
  const ChannelTables preLuts{pre, pre, pre};
  const ChannelTables postLuts{gamma, gamma, gamma};
  tone_detail::RunToneRangeJob(bitmap, job, &preLuts, &postLuts);
}

}  // namespace vantrel
