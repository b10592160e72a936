// Claiming a name in one step, reading only regular files, and the caps on our own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/util/error.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(AtomicFile, ClaimKeepsOrReplacesAsAsked) {
  test::TempDir dir;
  const std::string a = dir / "a.bin", b = dir / "b.bin";
  test::WriteText(a, "old");
  {
    AtomicFile file(a);
    file.Write(std::vector<uint8_t>{'n', 'e', 'w'});
    // Nothing is visible while it is written.
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"a.bin"});
    EXPECT_FALSE(file.Claim(a, AtomicFile::Existing::Keep));  // taken: untouched
    EXPECT_EQ(test::ReadText(a), "old");
    EXPECT_TRUE(file.Claim(b, AtomicFile::Existing::Keep));  // the next name
  }
  EXPECT_EQ(test::ReadText(a), "old");
  EXPECT_EQ(test::ReadText(b), "new");
  {
    AtomicFile file(a);
    file.Write(std::vector<uint8_t>{'x'});
    EXPECT_TRUE(file.Claim(a, AtomicFile::Existing::Replace));
  }
  EXPECT_EQ(test::ReadText(a), "x");
  {
    AtomicFile discarded(dir / "c.bin");
    discarded.Write(std::vector<uint8_t>{1, 2, 3});
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.bin", "b.bin"}));
}

// Libraries that open a path write through the one they are given; the result takes its name.
TEST(AtomicFile, WriteViaAPathOfItsOwn) {
  test::TempDir dir;
  AtomicFile file(dir / "v.bin");
  file.WriteVia([](const std::string& path) { test::WriteText(path, "via"); });
  EXPECT_TRUE(Names(dir.Path()).empty());
  EXPECT_TRUE(file.Claim(dir / "v.bin", AtomicFile::Existing::Keep));
  EXPECT_EQ(test::ReadText(dir / "v.bin"), "via");
}

// A table of sizes written before the data it measures is filled in afterwards; nothing is
// written past the end that way.
TEST(AtomicFile, WriteAtFillsInWhatWasWritten) {
  test::TempDir dir;
  AtomicFile file(dir / "t.bin");
  file.Write(std::vector<uint8_t>{'h', '0', '0', 'd', 'a', 't', 'a'});
  EXPECT_EQ(file.Size(), 7u);
  file.WriteAt(1, std::vector<uint8_t>{'4', '2'});
  EXPECT_THROW(file.WriteAt(6, std::vector<uint8_t>{'x', 'y'}), FileError);
  EXPECT_EQ(file.Size(), 7u);
  EXPECT_TRUE(file.Claim(dir / "t.bin", AtomicFile::Existing::Keep));
  EXPECT_EQ(test::ReadText(dir / "t.bin"), "h42data");
}

// Many claimants of one name: exactly one wins, every other one is told, nothing is lost.
TEST(AtomicFile, OneWinnerAmongRacingClaims) {
  test::TempDir dir;
  constexpr int kThreads = 8;
  std::vector<int> won(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      AtomicFile file(dir / "x.bin");
      file.Write(std::vector<uint8_t>{static_cast<uint8_t>('0' + t)});
      won[t] = file.Claim(dir / "x.bin", AtomicFile::Existing::Keep) ? 1 : 0;
    });
  for (auto& t : threads) t.join();
  int winners = 0, winner = -1;
  for (int t = 0; t < kThreads; ++t)
    if (won[t]) winners += 1, winner = t;
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(test::ReadText(dir / "x.bin"), std::string(1, static_cast<char>('0' + winner)));
  EXPECT_EQ(Names(dir.Path()).size(), 1u);
}

// A name of 255 bytes, the most a name can have, is written: nothing is added to it.
TEST(AtomicFile, LongestNames) {
  test::TempDir dir;
  const std::string name = dir / std::string(255, 'n');
  WriteFileAtomic(name, std::vector<uint8_t>{7});
  EXPECT_EQ(test::ReadBytes(name), std::vector<uint8_t>{7});
  WriteFileAtomic(name, std::vector<uint8_t>{8});
  EXPECT_EQ(test::ReadBytes(name), std::vector<uint8_t>{8});
  EXPECT_EQ(Names(dir.Path()).size(), 1u);
}

TEST(ReadingFiles, OnlyRegularFilesAreOpened) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string path, says;
  };
  const Case cases[] = {
      {dir / "fifo", "is not a regular file (a FIFO)"},
      {dir.Path(), "is not a regular file (a directory)"},
      {"/dev/zero", "is not a regular file (a character device)"},
      {dir / "missing", "File not found"},
  };
  for (const auto& c : cases) {
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0) ReadWholeFile(c.path);
        if (way == 1) MappedFile mapped(c.path);
        if (way == 2) RequireRegularFile(c.path);
        ADD_FAILURE() << c.path << " was opened";
      } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      }
    }
  }
}

TEST(ReadingFiles, SmallFilesAreCappedAndMappedOnesAreNot) {
  test::TempDir dir;
  test::WriteText(dir / "f", "");
  ASSERT_EQ(::truncate((dir / "f").c_str(), 1001), 0);
  EXPECT_EQ(ReadWholeFile(dir / "f", 1001).size(), 1001u);
  EXPECT_THROW(ReadWholeFile(dir / "f", 1000), FileError);
  const MappedFile mapped(dir / "f");
  EXPECT_EQ(mapped.Bytes().size(), 1001u);
  test::WriteText(dir / "empty", "");
  const MappedFile empty(dir / "empty");
  EXPECT_TRUE(empty.Bytes().empty());
}

TEST(ReadingFiles, AMappedFileCutShortReadsZerosAndSaysSo) {
  test::TempDir dir;
  const std::string path = dir / "photo.ppm";
  test::WriteText(path, std::string(3 * 4096 + 100, 'x'));
  const MappedFile mapped(path);
  const MappedFile other(path);
  const std::span<const uint8_t> bytes = mapped.Bytes();
  ASSERT_EQ(bytes.size(), 3u * 4096 + 100);
  EXPECT_EQ(bytes[5000], 'x');  // that page is in memory now and stays the file's
  // Another program shortens the file: touching a page past the new end used to end the
  // process with SIGBUS.
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  EXPECT_EQ(bytes[2 * 4096 + 7], 0);
  EXPECT_EQ(bytes[3 * 4096 + 99], 0);
  EXPECT_EQ(bytes[50], 'x');
  EXPECT_TRUE(mapped.Changed());
  EXPECT_THROW(mapped.RequireUnchanged(), FileError);
  EXPECT_FALSE(other.Changed());  // untouched pages of another mapping: nothing happened yet
  EXPECT_EQ(other.Bytes()[3 * 4096], 0);
  EXPECT_TRUE(other.Changed());
}

TEST(ReadingFiles, SameFileByIdentity) {
  test::TempDir dir;
  test::WriteText(dir / "a", "a");
  test::WriteText(dir / "b", "a");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "a", dir / "link");
  fs::create_hard_link(dir / "a", dir / "hard");
  EXPECT_TRUE(SameFile(dir / "a", dir / "sub/../a"));
  EXPECT_TRUE(SameFile(dir / "a", dir / "link"));
  EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
}

}  // namespace
}  // namespace vantrel
