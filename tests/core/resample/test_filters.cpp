/*
 * Checks that each resample filter's stored value, symbol name, caption and command-line name
 * agree, and that lookup by value and parsing by name or number lead back to the same filter. It
 * then changes the default filter and sets it back.
 */
#include <gtest/gtest.h>

#include "core/resample/filters.h"

namespace vantrel {
namespace {

TEST(ResampleFilters, TableOfNamesCaptionsAndStoredValues) {
  struct Row {
    TResampleFilter filter;
    int value;
    const char* name;
    const char* caption;
    const char* cli;
  };
  const Row rows[] = {
      {rfNone, 0, "rfNone", "None", "none"},
      {rfTriangle, 1, "rfTriangle", "Triangle", "triangle"},
      {rfHermite, 2, "rfHermite", "Hermite", "hermite"},
      {rfBell, 3, "rfBell", "Bell", "bell"},
      {rfBSpline, 4, "rfBSpline", "B-Spline", "bspline"},
      {rfLanczos3, 5, "rfLanczos3", "Lanczos 3", "lanczos3"},
      {rfMitchell, 6, "rfMitchell", "Mitchell", "mitchell"},
      {rfNearest, 7, "rfNearest", "Nearest Neighbor", "nearest"},
      {rfLinear, 8, "rfLinear", "Linear", "linear"},
      {rfFastLinear, 9, "rfFastLinear", "Fast Linear", "fastlinear"},
      {rfBilinear, 10, "rfBilinear", "Bilinear", "bilinear"},
      {rfBicubic, 11, "rfBicubic", "Bicubic", "bicubic"},
      {rfProjectBW, 12, "rfProjectBW", "Project BW", "projectbw"},
      {rfProjectWB, 13, "rfProjectWB", "Project WB", "projectwb"},
      {rfWICNearestNeighbor, 14, "rfWICNearestNeighbor", "Nearest Neighbor (WIC)", "wicnearest"},
      {rfWICLinear, 15, "rfWICLinear", "Bicubic (WIC)", "wiclinear"},
      {rfWICCubic, 16, "rfWICCubic", "Bilinear (WIC)", "wiccubic"},
      {rfWICFant, 17, "rfWICFant", "Fant (WIC)", "wicfant"},
      {rfWICCubicHQ, 18, "rfWICCubicHQ", "High Quality Bicubic (WIC)", "wiccubichq"},
  };
  // The table must hold one row per filter. If the filter count changes, this stops the test
  // before the loop, so a missing or extra row shows up.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(kResampleFilterCount));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(static_cast<int>(r.filter), r.value);
    EXPECT_STREQ(ResampleFilterName(r.filter), r.name);
    EXPECT_STREQ(ResampleFilterCaption(r.filter), r.caption);
    EXPECT_STREQ(ResampleFilterCliName(r.filter), r.cli);
    EXPECT_EQ(ResampleFilterFromValue(r.value), r.filter);
    EXPECT_EQ(ParseResampleFilter(r.cli), r.filter);
    // Parsing also accepts the stored value as decimal text, so "5" gives rfLanczos3.
    EXPECT_EQ(ParseResampleFilter(std::to_string(r.value)), r.filter);
  }
  // The command-line name is matched without regard to case.
  EXPECT_EQ(ParseResampleFilter("LANCZOS3"), rfLanczos3);
  // Rejected are empty text, a value one past the last filter, a negative value, a bare prefix, a
  // zero-padded number and the symbol name.
  for (const char* bad : {"", "19", "-1", "lanczos", "005", "rfNone"})
    EXPECT_FALSE(ParseResampleFilter(bad).has_value()) << bad;
  EXPECT_FALSE(ResampleFilterFromValue(19).has_value());
}

TEST(ResampleFilters, DefaultFilterStartsAsHighQualityCubic) {
  EXPECT_EQ(DefaultResampleFilter(), rfWICCubicHQ);
  SetDefaultResampleFilter(rfLanczos3);
  EXPECT_EQ(DefaultResampleFilter(), rfLanczos3);
  // The default is changed through a setter, so this puts back the starting value for code that
  // runs after this test.
  SetDefaultResampleFilter(rfWICCubicHQ);
  EXPECT_EQ(DefaultResampleFilter(), rfWICCubicHQ);
}

}  // namespace
}  // namespace vantrel
