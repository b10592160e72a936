/*
 * Reduces any bitmap to row-by-row palette indices plus a palette of at most maxColors entries.
 * The source is first brought to BGR24. An exact pass then numbers colours in order of first
 * appearance. Only when a pixel would need one colour more than maxColors does libimagequant take
 * over, and its remapped indices and palette replace the partial exact result. Any quantiser
 * failure ends in an Error.
 */
#include "core/io/quantize.h"

#include <libimagequant.h>

#include <algorithm>
#include <map>

#include "core/util/error.h"

namespace vantrel::codecs {

PalettedImage QuantizeImage(const TIEBitmap& source, int maxColors) {
  // Example: 300 becomes 256 and 1 becomes 2; 256 is the most a uint8_t index can address.
  maxColors = std::clamp(maxColors, 2, 256);
  // bgr stays empty when the source is already BGR24, so src binds to the source without a copy.
  const TIEBitmap bgr = source.Format() == PixelFormat::BGR24 ? TIEBitmap() : source.ToBGR24();
  const TIEBitmap& src = source.Format() == PixelFormat::BGR24 ? source : bgr;
  PalettedImage out;
  out.width = src.Width();
  out.height = src.Height();
  const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  out.indices.resize(count);

  // Exact path: few distinct colours need no quantiser at all (line art, grey, tests).
  std::map<uint32_t, uint8_t> exact;
  bool fits = true;
  for (int y = 0; y < out.height && fits; ++y) {
    const TRGB* row = src.RGBRow(y);
    uint8_t* idx = out.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
    for (int x = 0; x < out.width; ++x) {
      // Packs a pixel as 0xRRGGBB: r 0x12, g 0x34, b 0x56 gives 0x123456, so equal colours share
      // one map entry.
      const uint32_t key = uint32_t{row[x].r} << 16 | uint32_t{row[x].g} << 8 | row[x].b;
      auto it = exact.find(key);
      if (it == exact.end()) {
        if (static_cast<int>(exact.size()) == maxColors) {
          fits = false;
          break;
        }
        // A new colour takes the next index, so its palette position and its index agree.
        it = exact.emplace(key, static_cast<uint8_t>(exact.size())).first;
        out.palette.push_back(row[x]);
      }
      idx[x] = it->second;
    }
  }
  if (fits) return out;

  std::vector<uint8_t> rgba(count * 4);
  for (int y = 0; y < out.height; ++y) {
    const TRGB* row = src.RGBRow(y);
    uint8_t* d = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4;
    for (int x = 0; x < out.width; ++x, d += 4) {
      d[0] = row[x].r;
      d[1] = row[x].g;
      d[2] = row[x].b;
      d[3] = 255;
    }
  }
  liq_attr* attr = liq_attr_create();
  if (!attr) throw Error("The colour palette could not be computed.");
  liq_set_max_colors(attr, maxColors);
  // The last argument is gamma, and 0 keeps libimagequant's default; rgba must stay alive until
  // the destroy calls below.
  liq_image* image = liq_image_create_rgba(attr, rgba.data(), out.width, out.height, 0);
  liq_result* result = nullptr;
  const bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
  if (ok) {
    liq_set_dithering_level(result, 0.5f);
    if (liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK) {
      const liq_palette* pal = liq_get_palette(result);
      out.palette.clear();
      for (unsigned i = 0; i < pal->count; ++i) out.palette.push_back(TRGB{pal->entries[i].b, pal->entries[i].g, pal->entries[i].r});
    } else {
      out.palette.clear();
    }
  }
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  liq_attr_destroy(attr);
  // After a failed quantisation the palette may still hold the partial exact colours, so ok is
  // tested as well as emptiness.
  if (!ok || out.palette.empty()) throw Error("The colour palette could not be computed.");
  return out;
}

}  // namespace vantrel::codecs
