// Highlights, shadows and midtones: a lightness table applied through an HSL round trip.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/image/hsl.h"
#include "core/proc/tone.h"
#include "core/proc/tone_range_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

bool ToneRangeTable(ToneRange range, int low, int high, int amount, double table[101]) {
  // 64-bit bounds: any int32 pair is accepted without overflow (the record passes 0 and 100).
  const int64_t lo = low, hi = high;
  if (lo == 100 || hi == 0 || hi <= lo || amount == 0 || hi - lo < 2) return false;
  const int64_t mid = Trunc64(lo + (hi - lo) / 2.0);
  const double half = amount / 2.0;
  const double f = range == ToneRange::Midtones ? half / static_cast<double>(mid - lo)
                                                : half / static_cast<double>(hi - lo);
  double t[101];
  for (int k = 0; k <= 100; ++k) t[k] = k;
  // Bounds outside 0..100 still count in the running sum; only entries of the table are written.
  auto add = [&](int64_t k, double s) {
    if (k >= 0 && k <= 100) t[k] = t[k] + s;
  };
  double s = 0;
  switch (range) {
    case ToneRange::Highlights:
      for (int64_t k = lo; k <= hi; ++k) {
        s = s + f;
        add(k, s);
      }
      break;
    case ToneRange::Shadows:
      for (int64_t k = hi; k >= lo; --k) {
        s = s + f;
        add(k, s);
      }
      break;
    case ToneRange::Midtones:
      for (int64_t k = lo; k <= mid; ++k) {
        s = s + f;
        add(k, s);
      }
      for (int64_t k = mid + 1; k <= hi; ++k) {
        s = s - f;
        add(k, s);
      }
      break;
    default:
      return false;
  }
  for (int k = 0; k <= 100; ++k) {
    if (amount < 0) {
      if (t[k] < 0) t[k] = 0;
    } else if (t[k] > 100) {
      t[k] = 100;
    }
    table[k] = t[k] / 100;
  }
  return true;
}

namespace tone_kernels {

void RowScalar(TRGB* row, int width, const ToneRangeJob& job) {
  for (int x = 0; x < width; ++x) {
    TRGB p = row[x];
    for (int i = 0; i < job.count; ++i) {
      const HslPixel c = RGB2HSL(p);
      p = HSL2RGB(c.h, c.s, job.tables[i][Trunc(c.l * 100)]);
    }
    row[x] = p;
  }
}

}  // namespace tone_kernels

namespace tone_detail {

// Runs the job over the bitmap, each row optionally passing through `pre` tables before and
// `post` tables after the HSL passes (used to fold the record's table steps into the same pass
// over memory; the bytes are the same as separate passes).
void RunToneRangeJob(TIEBitmap& bitmap, const tone_kernels::ToneRangeJob& job,
                     const ChannelTables* pre, const ChannelTables* post) {
  if (bitmap.Empty()) return;
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  if (pre && pre->IsIdentity()) pre = nullptr;
  if (post && post->IsIdentity()) post = nullptr;
  if (job.count == 0 && !pre && !post) return;
  // The single place that picks the vector kernels of this step.
  const auto kernel =
      PickKernel(tone_kernels::RowScalar, tone_kernels::RowAvx2, tone_kernels::RowAvx512);
  const ChannelTablesRowFn lut = ChannelTablesRowKernel();
  const int width = bitmap.Width();
  const int minRows = std::max(1, (job.count > 0 ? 16 * 1024 : 256 * 1024) / width);
  ParallelFor(bitmap.Height(), 0, minRows, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      if (pre) lut(bitmap.ScanLine(y), static_cast<size_t>(width), 3, *pre);
      if (job.count > 0) kernel(bitmap.RGBRow(y), width, job);
      if (post) lut(bitmap.ScanLine(y), static_cast<size_t>(width), 3, *post);
    }
  });
}

}  // namespace tone_detail

void AdjustToneRange(TIEBitmap& bitmap, ToneRange range, int low, int high, int amount) {
  double table[101];
  if (!ToneRangeTable(range, low, high, amount, table)) return;
  tone_kernels::ToneRangeJob job;
  job.tables[0] = table;
  job.count = 1;
  tone_detail::RunToneRangeJob(bitmap, job, nullptr, nullptr);
}

void AdjustToneRanges(TIEBitmap& bitmap, int highlights, int shadows, int midtones) {
  ApplyBrightnessContrastExposure(bitmap, 0, 0, highlights, shadows, midtones, 1.0);
}

}  // namespace vantrel
