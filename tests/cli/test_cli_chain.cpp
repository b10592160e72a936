// chain dump/text, apply and preview through the real vantrel-cli.
#include <gtest/gtest.h>

#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/io/image_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

using test::RunCli;

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Each search restarts one character after the last hit, so overlapping hits count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Builds the standard chain with the tone slot on at the given exposure; the crop slot is on only
// for a nonzero cropLeft. Every call writes the same chain.ndeg in dir, replacing the last one.
std::string StandardChainFile(const test::TempDir& dir, int exposure, int cropLeft) {
  TIEImageEffectsList chain;
  AddStandardChain(chain);
  chain.Items(kSlotTone).Enabled = true;
  chain.Items(kSlotTone).BrightnessContrastExposure_Exposure = exposure;
  chain.Items(kSlotCrop).Enabled = cropLeft != 0;
  chain.Items(kSlotCrop).Crop_Left = cropLeft;
  const std::string path = dir / "chain.ndeg";
  chain.SaveToFile(path);
  return path;
}

TEST(CliChain, TextAndDump) {
  test::TempDir dir;
  const std::string file = StandardChainFile(dir, 30, 0);

  const auto text = RunCli({"chain", "text", file});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Twelve lines, one per record, which matches the twelve records the dump shows.
  EXPECT_EQ(CountOf(text.out, "\n"), 12u);
  // The line of the tone record with exposure 30, found between two newlines so it is a whole
  // line.
  EXPECT_NE(text.out.find("\n1/1/0/0/0/0/30/1\n"), std::string::npos);
  // rfind from position 0 finds only a match at the very start, so this tests what the first line
  // is.
  EXPECT_EQ(text.out.rfind("16/0/1/20/25/5/0.35/80\n", 0), 0u);

  const auto dump = RunCli({"chain", "dump", file});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The JSON starts with version 11300 and a first record of operation 16, the same operation that
  // opens the text form.
  EXPECT_EQ(dump.out.rfind("{\"version\": 11300, \"records\": [\n  {\"Operation\": 16,", 0), 0u);
  EXPECT_EQ(CountOf(dump.out, "\"Operation\": "), 12u);
  EXPECT_NE(dump.out.find("\"BrightnessContrastExposure_Exposure\": 30,"), std::string::npos);
  EXPECT_NE(dump.out.find("\"REPLACECOLOR_COLOR\": [200, 0, 0]"), std::string::npos);
  // The last record's brace, then the list and the object closed, with a final newline.
  EXPECT_EQ(dump.out.substr(dump.out.size() - 5), "}\n]}\n");
}

TEST(CliChain, DamagedFilesFailWithTheirMessage) {
  test::TempDir dir;
  std::vector<uint8_t> bytes = test::ReadBytes(StandardChainFile(dir, 0, 0));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  auto tag = bytes;
  // One changed byte near the start makes the file fail as an invalid stream rather than as a
  // short one.
  tag[4] = 'X';
  const std::vector<Case> cases = {
      {"tag.ndeg", tag, "Invalid TIEImageEffectsList stream"},
      {"short.ndeg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600),
       "File stream is corrupt"},
      {"empty.ndeg", {}, "File stream is corrupt"},
  };
  for (const Case& c : cases) {
    test::WriteBytes(dir / c.name, c.bytes);
    for (const char* mode : {"text", "dump"}) {
      const auto r = RunCli({"chain", mode, dir / c.name});
      EXPECT_EQ(r.exitCode, 1) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    // A damaged chain makes apply fail with status 1 as well.
    const auto apply = RunCli({"apply", "--chain", dir / c.name, dir / "none.ppm", dir / "o.ppm"});
    EXPECT_EQ(apply.exitCode, 1);
  }
  // An unknown chain mode is a usage error, 2, while a missing chain file fails with 1.
  EXPECT_EQ(RunCli({"chain", "show", dir / "tag.ndeg"}).exitCode, 2);
  EXPECT_EQ(RunCli({"chain", "text", dir / "missing.ndeg"}).exitCode, 1);
}

TEST(CliChain, ApplyAtFullResolutionAndPreviewReduced) {
  test::TempDir dir;
  // A flat grey of 100 in every channel, so any pixel left after the crop shows the exposure's
  // effect.
  TIEBitmap photo(2000, 1000, PixelFormat::BGR24);
  photo.Fill(CreateRGB(100, 100, 100));
  const std::string input = dir / "in.ppm";
  WriteImageFile(input, photo, TIOParams());
  const std::string chain = StandardChainFile(dir, 50, 100);

  const auto apply = RunCli({"apply", "--chain", chain, input, dir / "full.ppm"});
  ASSERT_EQ(apply.exitCode, 0) << apply.err;
  TIEBitmap out;
  TIOParams params;
  ReadImageFile(dir / "full.ppm", out, params);
  // The crop takes 100 columns from the left of the 2000 and leaves the height alone.
  EXPECT_EQ(out.Width(), 1900);
  EXPECT_EQ(out.Height(), 1000);
  EXPECT_EQ(out.GetPixel(0, 0), CreateRGB(150, 150, 150));  // Trunc(100 * 1.5)

  // The preview of a 2000 x 1000 photo is 1600 x 800; the margin 100 becomes Round(100 * 0.8).
  const auto preview = RunCli({"preview", "--chain", chain, input, dir / "preview.ppm"});
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  ReadImageFile(dir / "preview.ppm", out, params);
  EXPECT_EQ(out.Width(), 1600 - 80);
  EXPECT_EQ(out.Height(), 800);
  // Because the photo is flat, the reduced preview has the same exposed value as the full-size
  // output.
  EXPECT_EQ(out.GetPixel(10, 10), CreateRGB(150, 150, 150));

  EXPECT_EQ(RunCli({"apply", input, dir / "x.ppm"}).exitCode, 2);  // --chain missing
}

}  // namespace
}  // namespace vantrel
