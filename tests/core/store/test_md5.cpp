#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/store/md5.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// The test suite of RFC 1321, in upper case as the edit store writes keys.
TEST(Md5, Rfc1321Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  test::TempDir dir;
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(ComputeMD5(text.data(), text.size()), digest);
    test::WriteText(dir / "f", text);
    EXPECT_EQ(ComputeFileMD5(dir / "f"), digest) << '"' << text << '"';
  }
}

TEST(Md5, MissingFileOrFolderGivesEmptyKey) {
  test::TempDir dir;
  EXPECT_EQ(ComputeFileMD5(dir / "absent.jpg"), "");
  EXPECT_EQ(ComputeFileMD5(dir.Path()), "");
}

// Larger than the 1 MiB read block and not a multiple of it: the streamed digest equals the
// digest of the same bytes in memory.
TEST(Md5, StreamedDigestOfAMultiMegabyteFile) {
  std::vector<uint8_t> bytes(3 * 1024 * 1024 + 12345);
  uint32_t state = 12345;
  for (auto& b : bytes) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
  test::TempDir dir;
  test::WriteBytes(dir / "big.bin", bytes);
  EXPECT_EQ(ComputeFileMD5(dir / "big.bin"), ComputeMD5(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace vantrel
