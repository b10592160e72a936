/*
 * Checks whole-file writes and reads and the parallel loop. WriteFileAtomic and WriteFileAtomicVia
 * replace a file in one step and leave only that file in its folder. A failed write throws
 * (FileError, or the callback's own Error) and keeps the old content. ParallelFor splits a range
 * of indices into parts that run at once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <numeric>
#include <vector>

#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/parallel.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

TEST(FileIo, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir / "edit.ndeg";
  WriteFileAtomic(path, std::vector<uint8_t>{1, 2, 3});
  WriteFileAtomic(path, std::vector<uint8_t>{4, 5});
  EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{4, 5}));
  int entries = 0;
  // A temporary file left behind would make the count 2.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FileIo, FailuresAreClearAndKeepTheOldFile) {
  test::TempDir dir;
  EXPECT_THROW(WriteFileAtomic(dir / "missing/x.bin", std::vector<uint8_t>{1}), FileError);
  EXPECT_THROW(ReadWholeFile(dir / "nothing"), FileError);

  const std::string path = dir / "keep.bin";
  WriteFileAtomic(path, std::vector<uint8_t>{9});
  // The callback's exception reaches the caller, the old bytes stay, and no temporary remains.
  EXPECT_THROW(WriteFileAtomicVia(path, [](const std::string&) { throw Error("encoder failed"); }),
               Error);
  EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{9}));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FileIo, UnwritableFolderRaisesFileError) {
  // File permissions do not stop root, so the check cannot fail as intended there.
  if (::geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  test::TempDir dir;
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
  EXPECT_THROW(WriteFileAtomic(dir / "x", std::vector<uint8_t>{1}), FileError);
  // Gives the owner back write access after the check.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
}

TEST(Parallel, CoversEveryIndexOnceWhateverTheSplit) {
  for (int parts : {1, 2, 3, 4, 7}) {
    std::vector<std::atomic<int>> hits(1001);
    // The callback gets a half-open range [begin, end) and a part number. Atomic counters show
    // that every index is hit once, including with splits that do not divide 1001 evenly, such as
    // 3 and 4.
    ParallelFor(1001, parts, 1, [&](int begin, int end, int) {
      for (int i = begin; i < end; ++i) hits[i]++;
    });
    for (int i = 0; i < 1001; ++i) ASSERT_EQ(hits[i].load(), 1) << parts << " " << i;
  }
  // With no work there are no parts.
  EXPECT_EQ(ParallelParts(100, 4, 64), 1);  // too little work to split
  EXPECT_EQ(ParallelParts(0, 4, 1), 0);
}

// Four indices in four parts give one index per part. The part starting at 2 throws, yet the other
// three still finish before the Error reaches the caller.
TEST(Parallel, ExceptionReachesTheCallerAfterAllPartsEnd) {
  std::atomic<int> finished{0};
  EXPECT_THROW(ParallelFor(4, 4, 1,
                           [&](int begin, int, int) {
                             if (begin == 2) throw Error("band failed");
                             ++finished;
                           }),
               Error);
  EXPECT_EQ(finished.load(), 3);
}

}  // namespace
}  // namespace vantrel
