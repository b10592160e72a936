/*
 * Builds single-channel grey preview images from a 24-bit bitmap: one RGB channel, one integer HSV
 * component, or one CMYK ink, each pixel written as an equal r, g, b triple. Non-BGR24 sources are
 * converted first. HSV goes through a lazily built table of every triple scaled to 0..99, and CMYK
 * through an optional littleCMS transform, with a profile-free formula as the fallback. Rows are
 * processed in parallel; each worker writes only its own rows.
 */
#include "core/info/channels.h"

#include <lcms2.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/info/hsv_table.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Returns either `source` or `converted`, so the caller must keep `converted` alive as long as it
// uses the returned reference.
const TIEBitmap& As24(const TIEBitmap& source, TIEBitmap& converted) {
  if (source.Format() == PixelFormat::BGR24) return source;
  converted = source.ToBGR24();
  return converted;
}

// Builds a new 24-bit image whose pixels are grey(pixel) for every source pixel.
template <typename Grey>
TIEBitmap GreyImage(const TIEBitmap& rgb, Grey grey) {
  TIEBitmap out(rgb.Width(), rgb.Height(), PixelFormat::BGR24);
  ParallelFor(rgb.Height(), 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      const TRGB* in = rgb.RGBRow(y);
      TRGB* o = out.RGBRow(y);
      for (int x = 0; x < rgb.Width(); ++x) {
        const uint8_t v = grey(in[x]);
        o[x] = TRGB{v, v, v};
      }
    }
  });
  return out;
}

// The rules on channels already scaled to 0..99.
IntHsv HSVOfScaled(int r, int g, int b) {
  IntHsv out;
  // All channels are already 0..99, so v, s and every table entry stay in that range.
  const int v = std::max({r, g, b});
  const int d = v - std::min({r, g, b});
  out.v = v;
  // Integer division truncates: r=99, g=50, b=0 gives d=99, s=99, and hue 50*60/99 = 30.
  out.s = v == 0 ? 0 : d * 99 / v;
  if (out.s == 0) {
    out.h = 0;
  } else {
    int h;
    // When several channels tie for the maximum, red wins over green and green over blue. With d >
    // 0 the red case yields -60..60, green 60..180 and blue 180..300.
    if (r == v)
      h = (g - b) * 60 / d;
    else if (g == v)
      h = (b - r) * 60 / d + 120;
    else
      h = (r - g) * 60 / d + 240;
    // Only the red case can go negative, for g < b. For r=99, g=0, b=50, -3000/99 truncates to
    // -30, which becomes 330, so h ends in 0..359.
    if (h < 0) h += 360;
    out.h = h;
  }
  return out;
}

}  // namespace

namespace hsv_table {

const std::array<uint8_t, 256>& Scale99() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    // Maps 0 to 0 and 255 to 99, so the scaled values index a 100-wide axis.
    for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = static_cast<uint8_t>(Round(v / 255.0 * 99));
    return t;
  }();
  return table;
}

const std::vector<PackedHSV>& Table() {
  static const std::vector<PackedHSV> table = [] {
    // Holds one entry per scaled triple, 1,000,000 in all, built once on first use. It is indexed
    // (r*100+g)*100+b, the same layout HSVChannelImage uses for its look-up.
    std::vector<PackedHSV> t(100 * 100 * 100);
    for (int r = 0; r < 100; ++r)
      for (int g = 0; g < 100; ++g)
        for (int b = 0; b < 100; ++b) {
          const IntHsv hsv = HSVOfScaled(r, g, b);
          t[static_cast<size_t>((r * 100 + g) * 100 + b)] = {static_cast<uint16_t>(hsv.h),
                                                             static_cast<uint8_t>(hsv.s), static_cast<uint8_t>(hsv.v)};
        }
    return t;
  }();
  return table;
}

}  // namespace hsv_table

IntHsv IntegerHSV(uint8_t red, uint8_t green, uint8_t blue) {
  const auto& s99 = hsv_table::Scale99();
  return HSVOfScaled(s99[red], s99[green], s99[blue]);
}

uint8_t HSVComponentGrey(const IntHsv& hsv, int component) {
  // Rescales each range to 0..255: s or v of 99 gives 255, and h of 359 gives 255. Any component
  // other than 1 or 2 is treated as hue.
  if (component == 1) return static_cast<uint8_t>(hsv.s * 255 / 99);
  if (component == 2) return static_cast<uint8_t>(hsv.v * 255 / 99);
  return static_cast<uint8_t>(hsv.h * 255 / 359);
}

TIEBitmap RGBChannelsImage(const TIEBitmap& source, bool red, bool green, bool blue) {
  if (source.Empty()) return {};
  TIEBitmap converted;
  const TIEBitmap& rgb = As24(source, converted);
  // A count of 1 gives a grey image of that channel. A count of 2 zeroes the unchecked channel. 0
  // or 3 return an unchanged copy.
  const int checked = red + green + blue;
  if (checked == 1) {
    if (red) return GreyImage(rgb, [](TRGB p) { return p.r; });
    if (green) return GreyImage(rgb, [](TRGB p) { return p.g; });
    return GreyImage(rgb, [](TRGB p) { return p.b; });
  }
  TIEBitmap out = rgb;
  if (checked != 2) return out;  // all or none: the colour image unchanged
  // Adding -255 with the result limited to 0..255 leaves 0 in the unchecked channel.
  ParallelFor(out.Height(), 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      TRGB* row = out.RGBRow(y);
      for (int x = 0; x < out.Width(); ++x) {
        if (!red) row[x].r = 0;
        if (!green) row[x].g = 0;
        if (!blue) row[x].b = 0;
      }
    }
  });
  return out;
}

TIEBitmap HSVChannelImage(const TIEBitmap& source, int component) {
  if (source.Empty()) return {};
  TIEBitmap converted;
  const TIEBitmap& rgb = As24(source, converted);
  // The grey level of each scaled triple, once: then one look-up per pixel.
  std::vector<uint8_t> greyOf(hsv_table::Table().size());
  for (size_t i = 0; i < greyOf.size(); ++i) {
    const hsv_table::PackedHSV& p = hsv_table::Table()[i];
    greyOf[i] = HSVComponentGrey({p.h, p.s, p.v}, component);
  }
  const auto& s99 = hsv_table::Scale99();
  return GreyImage(rgb, [&](TRGB p) { return greyOf[(static_cast<size_t>(s99[p.r]) * 100 + s99[p.g]) * 100 + s99[p.b]]; });
}

CmykBytes CMYKWithoutProfile(uint8_t r, uint8_t g, uint8_t b) {
  const int k = std::max({r, g, b});
  // Black has no ratio to scale, so it takes this fixed result and avoids dividing by zero.
  if (k == 0) return {255, 255, 255, 0};
  // Each channel is scaled against the maximum, and the fourth byte is the maximum itself. For
  // example, (200, 100, 0) gives {255, 127, 0, 200}.
  return {static_cast<uint8_t>(r * 255 / k), static_cast<uint8_t>(g * 255 / k),
          static_cast<uint8_t>(b * 255 / k), static_cast<uint8_t>(k)};
}

std::unique_ptr<CmykTransform> CmykTransform::FromProfileFile(const std::string& path) {
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(path.c_str(), "r");
  if (!cmyk) return nullptr;
  // A profile that is not CMYK is closed here so its handle is not leaked, and the caller gets
  // nullptr.
  if (cmsGetColorSpace(cmyk) != cmsSigCmykData) {
    cmsCloseProfile(cmyk);
    return nullptr;
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // No one-pixel cache, so one transform serves several threads at once.
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOCACHE);
  // littleCMS lets profiles be closed once the transform exists; the transform keeps what it
  // needs.
  cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  if (!t) return nullptr;
  return std::unique_ptr<CmykTransform>(new CmykTransform(t));
}

CmykTransform::~CmykTransform() {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void CmykTransform::Convert(const TRGB* pixels, CmykBytes* out, int n) const {
  // Fixed chunks keep both buffers on the stack for any row width.
  constexpr int kChunk = 1024;
  uint16_t in16[kChunk * 3];
  uint16_t out16[kChunk * 4];
  for (int start = 0; start < n; start += kChunk) {
    const int count = std::min(kChunk, n - start);
    for (int i = 0; i < count; ++i) {
      const TRGB p = pixels[start + i];
      // Multiplying by 257 maps 255 exactly to 65535.
      in16[3 * i] = static_cast<uint16_t>(p.r * 257);
      in16[3 * i + 1] = static_cast<uint16_t>(p.g * 257);
      in16[3 * i + 2] = static_cast<uint16_t>(p.b * 257);
    }
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), in16, out16, static_cast<cmsUInt32Number>(count));
    for (int i = 0; i < count; ++i) {
      // Takes the high byte and inverts it, so 16-bit 0 becomes 255 and 65535 becomes 0.
      auto ink = [&](int c) { return static_cast<uint8_t>(255 - (out16[4 * i + c] >> 8)); };
      out[start + i] = {ink(0), ink(1), ink(2), ink(3)};
    }
  }
}

std::string DefaultCMYKProfilePath() { return "/usr/share/color/icc/ghostscript/default_cmyk.icc"; }

const CmykTransform* DefaultCMYKTransform() {
  // The transform is created once; it stays nullptr if the profile file is missing or unusable.
  static const std::unique_ptr<CmykTransform> transform =
      CmykTransform::FromProfileFile(DefaultCMYKProfilePath());
  return transform.get();
}

TIEBitmap CMYKChannelImage(const TIEBitmap& source, int component, const CmykTransform* transform) {
  if (source.Empty()) return {};
  TIEBitmap converted;
  const TIEBitmap& rgb = As24(source, converted);
  // Component values outside 0..3 fall back to cyan.
  const int c = component >= 0 && component <= 3 ? component : 0;
  auto pick = [c](const CmykBytes& v) { return c == 0 ? v.c : c == 1 ? v.m : c == 2 ? v.y : v.k; };
  TIEBitmap out(rgb.Width(), rgb.Height(), PixelFormat::BGR24);
  ParallelFor(rgb.Height(), 0, 16, [&](int begin, int end, int) {
    // Each parallel chunk gets its own buffer, so concurrent rows never share it.
    std::vector<CmykBytes> cmyk(static_cast<size_t>(rgb.Width()));
    for (int y = begin; y < end; ++y) {
      const TRGB* in = rgb.RGBRow(y);
      if (transform) {
        transform->Convert(in, cmyk.data(), rgb.Width());
      } else {
        for (int x = 0; x < rgb.Width(); ++x)
          cmyk[static_cast<size_t>(x)] = CMYKWithoutProfile(in[x].r, in[x].g, in[x].b);
      }
      TRGB* o = out.RGBRow(y);
      for (int x = 0; x < rgb.Width(); ++x) {
        const uint8_t v = pick(cmyk[static_cast<size_t>(x)]);
        o[x] = TRGB{v, v, v};
      }
    }
  });
  return out;
}

}  // namespace vantrel
