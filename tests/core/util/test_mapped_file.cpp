// A mapped image file that another program cuts short while its rows are read: the reader's
// prefetch and row loop see zeros, and nothing else about SIGBUS changes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

constexpr size_t kFileBytes = size_t{1} << 20;

void WriteBytes(const std::string& path, size_t size, uint8_t value) {
  test::WriteText(path, std::string(size, static_cast<char>(value)));
}

TEST(MappedFile, ImageRowsPastAShortenedEndReadAsZeros) {
  // A PPM shortened after it was mapped and before its rows are read: the reader's prefetch and
  // row loop touch the lost pages.
  test::TempDir dir;
  const std::string path = dir / "a.ppm";
  TIEBitmap picture(600, 600, PixelFormat::BGR24);
  picture.Fill(TRGB{1, 2, 3});
  WriteImageFile(path, picture, TIOParams{});
  const MappedFile mapped(path);
  ASSERT_EQ(::truncate(path.c_str(), 8192), 0);
  TIEBitmap back;
  TIOParams params;
  ReadImageMemory(mapped.Bytes(), path, back, params);  // rows past 8 KB are zeros, no crash
  EXPECT_EQ(back.GetPixel(0, 0).r, 3);
  EXPECT_EQ(back.GetPixel(599, 599).r, 0);
  EXPECT_TRUE(mapped.Changed());
}

// SIGBUS from memory that is not one of our mappings still ends the process (by the signal, or
// through a sanitizer's report where one runs): surviving the read would exit with 0.
TEST(MappedFileDeathTest, OtherBusErrorsStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir dir;
  const std::string path = dir / "g";
  WriteBytes(path, kFileBytes, 1);
  { const MappedFile ours(path); }  // installs the handler
  EXPECT_DEATH(
      {
        const int fd = ::open(path.c_str(), O_RDWR);
        auto* p = static_cast<volatile uint8_t*>(::mmap(nullptr, kFileBytes, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(fd, 0) != 0) std::_Exit(0);
        const uint8_t survived = p[kFileBytes / 2];
        (void)survived;
        std::_Exit(0);
      },
      "");
}

}  // namespace
}  // namespace vantrel
