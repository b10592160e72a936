/*
 * Runs the resize command on small PPM files built in memory and checks the exact output bytes,
 * the output size, or only the exit code. Exit 0 means success, 2 a refused command line, and 1 a
 * run-time failure with a message on stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantrel {
namespace {

using test::RunCli;

// Builds a binary P6 file: a text header with the width, the height and a maximum of 255, then rgb
// copied as it is, three bytes per pixel. Its length is not checked against w*h.
std::vector<uint8_t> Ppm(int w, int h, const std::vector<uint8_t>& rgb) {
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

TEST(CliResize, FastLinearByNameAndByIndexGiveTheWorkedPixels) {
  test::TempDir dir;
  // One row of four pixels; halving averages pixels 0-2 and then pixel 2 alone.
  test::WriteBytes(dir / "in.ppm", Ppm(4, 1, {0, 10, 200, 9, 20, 100, 21, 30, 0, 255, 255, 255}));
  // The same filter is given by name, by index 9 and in mixed case. All three must give the same
  // bytes.
  for (const char* filter : {"fastlinear", "9", "FastLinear"}) {
    const auto r = RunCli({"resize", "--filter", filter, "--size", "2x1", dir / "in.ppm", dir / "out.ppm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(dir / "out.ppm"), Ppm(2, 1, {10, 20, 100, 21, 30, 0})) << filter;
  }
  // A side of 0 follows the aspect: 4x1 at height 3 is 12 x 3.
  const auto r = RunCli({"resize", "--filter=none", "--size=0x3", dir / "in.ppm", dir / "tall.ppm"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto tall = test::ReadBytes(dir / "tall.ppm");
  // The output is 12 x 3 pixels at 3 bytes each, so 108 bytes follow the header.
  EXPECT_EQ(tall.size(), std::string("P6\n12 3\n255\n").size() + 108);
}

TEST(CliResize, EveryFilterRunsAndBadArgumentsAreUsageErrors) {
  test::TempDir dir;
  std::vector<uint8_t> rgb;
  // 16 x 12 = 192 pixels. The cast wraps i*3 modulo 256, so i = 100 gives 44.
  for (int i = 0; i < 16 * 12; ++i) {
    rgb.push_back(static_cast<uint8_t>(i));
    rgb.push_back(static_cast<uint8_t>(i * 3));
    rgb.push_back(static_cast<uint8_t>(255 - i));
  }
  test::WriteBytes(dir / "in.ppm", Ppm(16, 12, rgb));
  // Every index from 0 to 18 must be accepted; 19, below, is the first refused one.
  for (int f = 0; f <= 18; ++f) {
    const auto r = RunCli({"resize", "--filter", std::to_string(f), "--size", "7x5", dir / "in.ppm",
                           dir / "out.pgm"});
    EXPECT_EQ(r.exitCode, 0) << f << ": " << r.err;
  }
  // Usage errors exit 2: an unknown filter name, an index out of range, a size without "x", no
  // --filter, no --size, a negative side and no output path.
  EXPECT_EQ(RunCli({"resize", "--filter", "lanczos", "--size", "7x5", dir / "in.ppm", dir / "o.ppm"}).exitCode, 2);
  EXPECT_EQ(RunCli({"resize", "--filter", "19", "--size", "7x5", dir / "in.ppm", dir / "o.ppm"}).exitCode, 2);
  EXPECT_EQ(RunCli({"resize", "--filter", "5", "--size", "7", dir / "in.ppm", dir / "o.ppm"}).exitCode, 2);
  EXPECT_EQ(RunCli({"resize", "--size", "7x5", dir / "in.ppm", dir / "o.ppm"}).exitCode, 2);
  EXPECT_EQ(RunCli({"resize", "--filter", "5", dir / "in.ppm", dir / "o.ppm"}).exitCode, 2);
  EXPECT_EQ(
      RunCli({"resize", "--filter", "5", "--size", "7x-5", dir / "in.ppm", dir / "o.ppm"}).exitCode,
      2);
  EXPECT_EQ(RunCli({"resize", "--filter", "5", "--size", "7x5", dir / "in.ppm"}).exitCode, 2);
  // 0x0 is the input's own size: the pixels come back unchanged.
  ASSERT_EQ(
      RunCli({"resize", "--filter", "5", "--size", "0x0", dir / "in.ppm", dir / "same.ppm"}).exitCode,
      0);
  EXPECT_EQ(test::ReadBytes(dir / "same.ppm"), Ppm(16, 12, rgb));
  // A folder that does not exist cannot be written and a missing input cannot be read. Both are
  // run-time failures: exit 1 with a message.
  const auto unwritable =
      RunCli({"resize", "--filter", "5", "--size", "7x5", dir / "in.ppm", dir / "no/o.ppm"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(unwritable.err.empty());
  const auto missing = RunCli({"resize", "--filter", "5", "--size", "7x5", dir / "nope.ppm", dir / "o.ppm"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(missing.err.empty());
}

}  // namespace
}  // namespace vantrel
