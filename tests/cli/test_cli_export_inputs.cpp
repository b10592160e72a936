// The batch tools' conventions in export: one-side --fit, photos from folders (--recursive) and
// lists (--files-from, -0, standard input), target names by template (--name) and mirrored
// folders (--keep-tree), collisions between templated names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/test_photo.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

std::pair<int, int> SizeOf(const std::string& path) {
  TIEBitmap b;
  TIOParams p;
  ReadImageFile(path, b, p);
  return {b.Width(), b.Height()};
}

// Every file under `folder`, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).native());
  return names;
}

TEST(CliExportInputs, FitOneSide) {
  test::TempDir d;
  test::WriteTestPhoto(d / "p.png", 64, 48);
  const struct {
    const char* fit;
    int w, h;
  } cases[] = {{"32", 32, 24}, {"32x0", 32, 24}, {"0x20", 27, 20} /* 26.67 */, {"100", 64, 48} /* never enlarged */};
  for (const auto& c : cases) {
    const std::string out = d / (std::string("o") + c.fit);
    fs::create_directory(out);
    const auto r = RunCli({"export", "--out", out, "--format", "png", "--fit", c.fit, d / "p.png"});
    ASSERT_EQ(r.exitCode, 0) << c.fit << r.err;
    EXPECT_EQ(SizeOf(out + "/p.png"), std::make_pair(c.w, c.h)) << c.fit;
  }
  for (const char* bad : {"0", "0x0", "x20", "-5"}) {
    const auto r = RunCli({"export", "--out", d.Path(), "--fit", bad, d / "p.png"});
    EXPECT_EQ(r.exitCode, 2) << bad;
  }
}

TEST(CliExportInputs, ListsFoldersAndOddNames) {
  test::TempDir d;
  fs::create_directories(d / "in/sub/deeper");
  fs::create_directories(d / "in/.hidden");
  const std::vector<std::string> photos = {d / "in/a b.png", d / "in/sub/c.png", d / "in/sub/deeper/d.png",
                                           d / "in/line\nfeed.png"};
  for (const auto& p : photos) test::WriteTestPhoto(p);
  test::WriteTestPhoto(d / "in/.hidden/h.png");
  test::WriteText(d / "in/notes.txt", "not a photo");

  // A folder walked with --recursive and its tree mirrored: hidden folders and other files left out.
  fs::create_directories(d / "tree");
  auto r = RunCli({"export", "--out", d / "tree", "--format", "png", "--recursive", "--keep-tree", d / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "tree"),
            (std::set<std::string>{"a b.png", "line\nfeed.png", "sub/c.png", "sub/deeper/d.png"}));
  // Without --recursive a folder is refused as before.
  r = RunCli({"export", "--out", d / "tree", d / "in"});
  EXPECT_NE(r.exitCode, 0);

  // A list of lines (names with spaces), a NUL-separated list (a name with a line feed), and
  // a list on standard input.
  fs::create_directories(d / "lines");
  test::WriteText(d / "list.txt", photos[0] + "\n" + photos[1] + "\n\n");
  r = RunCli({"export", "--out", d / "lines", "--format", "png", "--files-from", d / "list.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "lines"), (std::set<std::string>{"a b.png", "c.png"}));

  fs::create_directories(d / "nul");
  test::WriteText(d / "list0", photos[3] + std::string(1, '\0') + photos[2] + std::string(1, '\0'));
  r = RunCli({"export", "--out", d / "nul", "--format", "png", "--files-from", d / "list0", "-0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "nul"), (std::set<std::string>{"line\nfeed.png", "d.png"}));

  fs::create_directories(d / "stdin");
  r = test::RunProcess("sh", {"-c", "printf '%s\\n' \"$2\" | \"$1\" export --out \"$3\" --format png --files-from -",
                              "sh", VANTREL_CLI_PATH, photos[1], d / "stdin"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "stdin"), (std::set<std::string>{"c.png"}));

  // --keep-tree cannot mirror an absolute path given by name; -0 alone is a usage error.
  r = RunCli({"export", "--out", d / "tree", "--keep-tree", photos[0]});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("absolute"), std::string::npos) << r.err;
  r = RunCli({"export", "--out", d / "tree", "-0", photos[0]});
  EXPECT_EQ(r.exitCode, 2);
}

TEST(CliExportInputs, NameTemplatesAndCollisions) {
  test::TempDir d;
  const std::vector<std::string> photos = {d / "b.png", d / "a.PNG", d / "c.png"};
  for (const auto& p : photos) test::WriteTestPhoto(p);
  fs::create_directories(d / "named");
  auto r = RunCli({"export", "--out", d / "named", "--format", "jpg", "--name", "trip-%i_%n.%e_100%%",
                   photos[0], photos[1], photos[2]});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "named"),
            (std::set<std::string>{"trip-1_b.png_100%.jpg", "trip-2_a.PNG_100%.jpg", "trip-3_c.png_100%.jpg"}));

  // Shards number the photos by the whole list, so their union is the single run's names.
  std::set<std::string> shards;
  for (const char* shard : {"0/2", "1/2"}) {
    const std::string out = d / (std::string("shard") + shard[0]);
    fs::create_directories(out);
    r = RunCli({"export", "--out", out, "--format", "jpg", "--shard", shard, "--name", "trip-%i_%n.%e_100%%",
                photos[0], photos[1], photos[2]});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& f : FilesUnder(out)) shards.insert(f);
  }
  EXPECT_EQ(shards, FilesUnder(d / "named"));

  // Two photos given one name: the second is skipped by default, kept beside it with --keep-both.
  fs::create_directories(d / "same");
  r = RunCli({"export", "--out", d / "same", "--format", "png", "--name", "same", "--jobs", "1", photos[0], photos[1]});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("skipped " + photos[1]), std::string::npos) << r.out;
  r = RunCli({"export", "--out", d / "same", "--format", "png", "--name", "same", "--keep-both", photos[2]});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(d / "same"), (std::set<std::string>{"same.png", "same New.png"}));

  // The date taken, from EXIF (exiftool writes it), else the file's own day.
  if (test::HaveTool("exiftool")) {
    ASSERT_EQ(test::RunProcess("exiftool", {"-q", "-overwrite_original", "-DateTimeOriginal=2021:07:04 10:00:00",
                                            photos[0]})
                  .exitCode,
              0);
    fs::create_directories(d / "dated");
    r = RunCli({"export", "--out", d / "dated", "--format", "png", "--name", "%d-%n", photos[0]});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesUnder(d / "dated"), (std::set<std::string>{"20210704-b.png"}));
  }

  for (const char* bad : {"%x", "a/b", "50%", ""}) {
    r = RunCli({"export", "--out", d / "named", "--name", bad, photos[0]});
    EXPECT_EQ(r.exitCode, 2) << bad;
  }
}

}  // namespace
}  // namespace vantrel
