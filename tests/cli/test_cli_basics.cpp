/*
 * Runs the vantrel-cli binary through test::RunCli and checks its exit statuses and texts: 0 on
 * success, 2 for usage errors such as an unknown command or no arguments at all, and 1 when md5
 * cannot read one file but still hashes the rest. The md5 digests are compared with md5sum's when
 * that tool is installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "support/test_support.h"

namespace vantrel {
namespace {

using test::RunCli;

TEST(Cli, HelpVersionAndUnknownCommand) {
  const auto help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("md5 FILE..."), std::string::npos);

  const auto version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version text is matched exactly, trailing newline included.
  EXPECT_EQ(version.out, "vantrel-cli 1.0\n");

  const auto unknown = RunCli({"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
  EXPECT_EQ(RunCli({}).exitCode, 2);
}

// Every help and error text ends its last line, so the next message or the shell's prompt starts
// on a line of its own: the general help, each command's help, and each command's usage errors.
TEST(Cli, HelpAndErrorTextsEndWithANewline) {
  const std::vector<std::string> commands = {"export", "apply", "preview", "resize", "info",
                                             "chain", "params", "md5"};
  // Runs with no arguments, general help, an unknown command and the version, then for each
  // command its help, the bare command and an unknown option.
  std::vector<std::vector<std::string>> runs = {{}, {"--help"}, {"frobnicate"}, {"--version"}};
  for (const std::string& c : commands) {
    runs.push_back({c, "--help"});
    runs.push_back({c});
    runs.push_back({c, "--no-such-option"});
  }
  // Two runs whose options parse but whose values are bad: a size of "bad" and a filter number of
  // 99.
  runs.push_back({"export", "--out", "x", "--size", "bad", "a.jpg"});
  runs.push_back({"resize", "--filter", "99", "--size", "2x2", "a", "b"});
  for (const auto& args : runs) {
    const auto r = RunCli(args);
    std::string name;
    for (const auto& a : args) name += a + " ";
    // Each run must print something on one stream or the other, so a silent run fails here too.
    EXPECT_FALSE(r.out.empty() && r.err.empty()) << name;
    if (!r.out.empty()) {
      EXPECT_EQ(r.out.back(), '\n') << name << r.out;
    }
    if (!r.err.empty()) {
      EXPECT_EQ(r.err.back(), '\n') << name << r.err;
    }
  }
}

std::string Upper(std::string s) {
  // Each char is converted through unsigned char, because std::toupper is undefined for negative
  // values other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// md5 agrees with md5sum (upper-cased) on an empty, a small and a multi-megabyte file.
TEST(Cli, Md5AgreesWithMd5sum) {
  test::TempDir dir;
  test::WriteText(dir / "empty", "");
  test::WriteText(dir / "small name.txt", "hello\n");
  // Seven bytes past 5 MiB, so the data is not a whole number of MD5's 64-byte blocks.
  std::vector<uint8_t> big(5 * 1024 * 1024 + 7);
  // The i >> 13 term shifts the pattern every 8192 bytes, and the cast keeps only the low 8 bits.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  test::WriteBytes(dir / "big.bin", big);
  const std::vector<std::string> files = {dir / "empty", dir / "small name.txt", dir / "big.bin"};

  const auto ours = RunCli({"md5", files[0], files[1], files[2]});
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  // The skip comes after our own run, so our exit status is still checked without md5sum.
  if (!test::HaveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
  const auto theirs = test::RunProcess("md5sum", files);
  ASSERT_EQ(theirs.exitCode, 0);
  // md5sum prints lower-case hex; the paths stay as given.
  std::string expected;
  size_t start = 0;
  // md5sum writes one line per file, each ending in a newline.
  while (start < theirs.out.size()) {
    const size_t end = theirs.out.find('\n', start);
    const std::string line = theirs.out.substr(start, end - start);
    // The first 32 characters are the hex digest; the two spaces and the path after them are kept
    // as they are.
    expected += Upper(line.substr(0, 32)) + line.substr(32) + "\n";
    start = end + 1;
  }
  EXPECT_EQ(ours.out, expected);
}

TEST(Cli, Md5ReportsAMissingFileAndGoesOn) {
  test::TempDir dir;
  test::WriteText(dir / "a", "abc");
  const auto r = RunCli({"md5", dir / "nope", dir / "a"});
  // Status 1 even though the second file was hashed, and the missing path is named on stderr.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("nope"), std::string::npos);
  // The MD5 of "abc" in upper case, then two spaces and the path.
  EXPECT_EQ(r.out, "900150983CD24FB0D6963F7D28E17F72  " + (dir / "a") + "\n");
  // md5 without any file is a usage error.
  EXPECT_EQ(RunCli({"md5"}).exitCode, 2);
}

}  // namespace
}  // namespace vantrel
