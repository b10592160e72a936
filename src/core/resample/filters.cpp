/*
 * Maps each filter value to its code identifier, menu caption and command-line name through one
 * table indexed by the enum value, and turns command-line text back into a filter. The three name
 * lookups share one bounds check that falls back to entry 0. The process-wide default is a single
 * atomic that starts as rfWICCubicHQ; the setter rejects values outside the table, so the getter
 * only returns values that were in range when stored.
 */
#include "core/resample/filters.h"

#include <atomic>
#include <cctype>

namespace vantrel {
namespace {

struct FilterInfo {
  const char* name;
  const char* caption;
  const char* cli;
};

// The captions of 15 and 16 are the program's own menu texts and are kept as they are.
constexpr FilterInfo kFilters[kResampleFilterCount] = {
    {"rfNone", "None", "none"},
    {"rfTriangle", "Triangle", "triangle"},
    {"rfHermite", "Hermite", "hermite"},
    {"rfBell", "Bell", "bell"},
    {"rfBSpline", "B-Spline", "bspline"},
    {"rfLanczos3", "Lanczos 3", "lanczos3"},
    {"rfMitchell", "Mitchell", "mitchell"},
    {"rfNearest", "Nearest Neighbor", "nearest"},
    {"rfLinear", "Linear", "linear"},
    {"rfFastLinear", "Fast Linear", "fastlinear"},
    {"rfBilinear", "Bilinear", "bilinear"},
    {"rfBicubic", "Bicubic", "bicubic"},
    {"rfProjectBW", "Project BW", "projectbw"},
    {"rfProjectWB", "Project WB", "projectwb"},
    {"rfWICNearestNeighbor", "Nearest Neighbor (WIC)", "wicnearest"},
    {"rfWICLinear", "Bicubic (WIC)", "wiclinear"},
    {"rfWICCubic", "Bilinear (WIC)", "wiccubic"},
    {"rfWICFant", "Fant (WIC)", "wicfant"},
    {"rfWICCubicHQ", "High Quality Bicubic (WIC)", "wiccubichq"},
};

std::atomic<int> gDefaultFilter{rfWICCubicHQ};

const FilterInfo& Info(TResampleFilter f) {
  const int i = static_cast<int>(f);
  // Out-of-range values read entry 0, so a value of 19 yields rfNone's strings rather than reading
  // past the table.
  return kFilters[i >= 0 && i < kResampleFilterCount ? i : 0];
}

}  // namespace

const char* ResampleFilterName(TResampleFilter filter) { return Info(filter).name; }
const char* ResampleFilterCaption(TResampleFilter filter) { return Info(filter).caption; }
const char* ResampleFilterCliName(TResampleFilter filter) { return Info(filter).cli; }

std::optional<TResampleFilter> ResampleFilterFromValue(int value) {
  if (value < 0 || value >= kResampleFilterCount) return std::nullopt;
  return static_cast<TResampleFilter>(value);
}

std::optional<TResampleFilter> ParseResampleFilter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only one or two characters count as an index: "5" gives rfLanczos3, "19" gives nothing, and
  // "007" falls through to the name search, where it matches nothing.
  bool digits = text.size() <= 2;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    int v = 0;
    for (char c : text) v = v * 10 + (c - '0');
    return ResampleFilterFromValue(v);
  }
  for (int i = 0; i < kResampleFilterCount; ++i) {
    const std::string_view cli = kFilters[i].cli;
    if (cli.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < cli.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(text[k])) == cli[k];
    if (same) return static_cast<TResampleFilter>(i);
  }
  return std::nullopt;
}

TResampleFilter DefaultResampleFilter() {
  return static_cast<TResampleFilter>(gDefaultFilter.load(std::memory_order_relaxed));
}

void SetDefaultResampleFilter(TResampleFilter filter) {
  // Invalid values are dropped silently and the previous default stays.
  if (ResampleFilterFromValue(static_cast<int>(filter)))
    gDefaultFilter.store(filter, std::memory_order_relaxed);
}

}  // namespace vantrel
