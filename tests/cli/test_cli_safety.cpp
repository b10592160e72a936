// Nothing a user has is ever lost, whatever the paths, files, kills and concurrent runs: the real
// vantrel-cli under an output naming its input, unusable edit stores, odd store entries, two
// exports racing for the same names, a damaged photo, a 255-byte name and kill -9.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/effects/effects_list.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/md5.h"
#include "support/test_photo.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

void WritePhoto(const std::string& path, int width = 64, int height = 48) {
  test::WriteTestPhoto(path, width, height);
}

// A chain with one enabled record, so that an edited export differs from an unedited one.
void WriteChain(const std::string& path) {
  TIEImageEffectsList chain;
  TIEImageEffect& e = chain.GetItem(chain.Add(peRotate));
  e.Rotate_Angle = 90;
  chain.SaveToFile(path);
}

int Lines(const std::string& text) {
  int n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

// Names in a folder, hidden ones included (a temporary file left behind would start with '.').
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Runs the CLI as an unprivileged user when the tests run as root (root reads every file, so an
// unreadable folder can only be shown to someone else); empty when that is not possible.
std::vector<std::string> AsUnprivileged(std::vector<std::string> args) {
  if (::geteuid() != 0) return args;
  if (!test::HaveTool("setpriv")) return {};
  args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", VANTREL_CLI_PATH});
  return args;
}
test::ProcessResult RunPrivileged(const std::vector<std::string>& args) {
  if (::geteuid() != 0) return RunCli(args);
  return test::RunProcess("setpriv", args);
}

struct Folders {
  test::TempDir dir;
  std::string in = dir / "in", out = dir / "out", store = dir / "store";
  Folders() {
    fs::create_directory(in);
    fs::create_directory(out);
    fs::create_directory(store);
    // Traversable by the unprivileged user of the unreadable-folder cases.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
};

// ---- Faults that lose data ---------------------------------------------------------------------

// resize, apply and preview refuse an OUTPUT that is the INPUT under any spelling, before any
// work, and the photo stays as it was.
TEST(CliSafety, OutputNamingTheInputIsRefused) {
  Folders f;
  const std::string photo = f.in + "/p.jpg";
  WritePhoto(photo);
  WriteChain(f.dir / "c.ndeg");
  fs::create_directory(f.in + "/sub");
  fs::create_symlink(photo, f.dir / "link.jpg");
  fs::create_hard_link(photo, f.dir / "hard.jpg");
  const auto before = test::ReadBytes(photo);
  const std::vector<std::string> spellings = {photo, f.in + "/./p.jpg", f.in + "/sub/../p.jpg",
                                              f.dir / "link.jpg", f.dir / "hard.jpg"};
  const std::vector<std::vector<std::string>> commands = {
      {"resize", "--filter", "18", "--size", "10x10"},
      {"apply", "--chain", f.dir / "c.ndeg"},
      {"preview", "--chain", f.dir / "c.ndeg"}};
  for (const auto& command : commands) {
    for (const auto& output : spellings) {
      auto args = command;
      args.push_back(photo);
      args.push_back(output);
      const auto r = RunCli(args);
      EXPECT_EQ(r.exitCode, 1) << command[0] << " " << output;
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_NE(r.err.find("is the input file itself and is never overwritten"), std::string::npos) << r.err;
      EXPECT_EQ(test::ReadBytes(photo), before) << command[0] << " " << output;
    }
  }
  // A different file is still written.
  const auto ok = RunCli({"resize", "--filter", "18", "--size", "10x10", photo, f.out + "/small.jpg"});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

// An edit store named with --store that cannot serve stops the export before any work: exit 2,
// one line, nothing written.
TEST(CliSafety, UnusableStoreIsRefusedBeforeAnyWork) {
  Folders f;
  WritePhoto(f.in + "/a.jpg");
  test::WriteText(f.dir / "afile", "x");
  fs::create_symlink(f.dir / "afile", f.dir / "link-to-file");
  fs::create_directory(f.dir / "locked");
  fs::permissions(f.dir / "locked", fs::perms::none);
  struct Case {
    std::string store, says;
    bool unprivileged;
  };
  const Case cases[] = {
      {f.dir / "missing", "does not exist", false},
      {f.dir / "afile", "is not a folder", false},
      {f.dir / "link-to-file", "is not a folder", false},
      {f.dir / "locked", "cannot be read", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"export", "--out", f.out, "--store", c.store, f.in + "/a.jpg"};
    if (c.unprivileged) {
      args = AsUnprivileged(args);
      if (args.empty()) continue;  // root without setpriv: cannot be shown
    }
    const auto r = c.unprivileged ? RunPrivileged(args) : RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << c.store << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.store), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(Names(f.out).empty());
  }
  fs::permissions(f.dir / "locked", fs::perms::owner_all);
}

// A store entry that is not a file fails its photo with a line naming it; the other photos are
// exported with their edits.
TEST(CliSafety, OddStoreEntriesFailTheirPhoto) {
  Folders f;
  const std::string good = f.in + "/good.jpg";
  WritePhoto(good, 64, 48);
  WriteChain(f.store + "/" + ComputeFileMD5(good) + ".ndeg");
  struct Case {
    const char* what;
    std::function<void(const std::string& entry)> make;
  };
  const Case cases[] = {
      {"a directory", [](const std::string& e) { fs::create_directory(e); }},
      {"a FIFO", [](const std::string& e) { ASSERT_EQ(::mkfifo(e.c_str(), 0644), 0); }},
      {"a device", [](const std::string& e) { fs::create_symlink("/dev/null", e); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string photo = f.in + "/odd" + std::to_string(n) + ".jpg";
    WritePhoto(photo, 40 + n, 30);  // other content, other key
    const std::string entry = f.store + "/" + ComputeFileMD5(photo) + ".ndeg";
    c.make(entry);
    const auto r = RunCli({"export", "--out", f.out, "--store", f.store, "--format", "png", "--jobs", "1",
                           photo, good},
                          {.killAfterSeconds = 20});
    EXPECT_EQ(r.exitCode, 1) << c.what << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(entry), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1 written, 0 skipped, 1 failed"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(f.out + "/odd" + std::to_string(n) + ".png"));
    // The good photo was turned by its chain: 48 x 64.
    TIEBitmap b;
    TIOParams p;
    ReadImageFile(f.out + "/good.png", b, p);
    EXPECT_EQ(b.Width(), 48);
    fs::remove(f.out + "/good.png");
    ++n;
  }
}

// Two exports into one folder with the same names: every photo each run reports written is
// there, and each run's counts are true, under each collision option.
TEST(CliSafety, ConcurrentExportsLoseNoPhoto) {
  constexpr int kPhotos = 12;
  Folders f;
  std::vector<std::string> photos;
  for (int i = 0; i < kPhotos; ++i) {
    photos.push_back(f.in + "/p" + std::to_string(i) + ".jpg");
    WritePhoto(photos.back(), 320 + i, 240);
  }
  struct Parsed {
    int written = 0, skipped = 0, failed = 0;
    std::vector<std::string> targets;
  };
  const auto parse = [](const std::string& out) {
    Parsed p;
    size_t start = 0;
    while (start < out.size()) {
      const size_t end = out.find('\n', start);
      const std::string line = out.substr(start, end - start);
      if (line.rfind("written ", 0) == 0) p.targets.push_back(line.substr(line.find(" -> ") + 4));
      std::sscanf(line.c_str(), "%d written, %d skipped, %d failed", &p.written, &p.skipped, &p.failed);
      start = end == std::string::npos ? out.size() : end + 1;
    }
    return p;
  };
  for (const std::string& option : std::vector<std::string>{"--keep-both", "--skip-existing", "--overwrite"}) {
    for (const auto& name : Names(f.out)) fs::remove(f.out + "/" + name);
    std::vector<std::string> args = {"export", "--out", f.out, "--store", f.store, option, "--jobs", "2"};
    args.insert(args.end(), photos.begin(), photos.end());
    test::ProcessResult a, b;
    std::thread first([&] { a = RunCli(args); });
    std::thread second([&] { b = RunCli(args); });
    first.join();
    second.join();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const Parsed pa = parse(a.out), pb = parse(b.out);
    EXPECT_EQ(pa.written, static_cast<int>(pa.targets.size())) << option;
    EXPECT_EQ(pb.written, static_cast<int>(pb.targets.size())) << option;
    EXPECT_EQ(pa.written + pa.skipped, kPhotos) << option << a.out;
    EXPECT_EQ(pb.written + pb.skipped, kPhotos) << option << b.out;
    std::set<std::string> all(pa.targets.begin(), pa.targets.end());
    for (const auto& t : pb.targets) {
      if (option != "--overwrite") {
        EXPECT_EQ(all.count(t), 0u) << option << ": both runs wrote " << t;
      }
      all.insert(t);
    }
    for (const auto& t : all) EXPECT_TRUE(fs::exists(t)) << option << ": " << t << " reported but missing";
    const auto names = Names(f.out);
    EXPECT_EQ(names.size(), all.size()) << option;
    for (const auto& n : names) EXPECT_NE(n.front(), '.') << option << ": left behind " << n;
    if (option == "--keep-both") {
      EXPECT_EQ(pa.written + pb.written, 2 * kPhotos);
    } else if (option == "--skip-existing") {
      EXPECT_EQ(pa.written + pb.written, kPhotos);  // each name written by exactly one run
    } else {
      EXPECT_EQ(names.size(), static_cast<size_t>(kPhotos));
    }
  }
}

// A truncated JPEG is written as far as it goes, with one line naming it and the summary
// counting it; the single-file commands warn too.
TEST(CliSafety, DamagedPhotoIsWarnedAndCounted) {
  Folders f;
  WritePhoto(f.in + "/whole.jpg", 200, 150);
  auto bytes = test::ReadBytes(f.in + "/whole.jpg");
  bytes.resize(bytes.size() * 6 / 10);
  test::WriteBytes(f.in + "/cut.jpg", bytes);
  const auto r = RunCli({"export", "--out", f.out, "--store", f.store, "--format", "png",
                         f.in + "/whole.jpg", f.in + "/cut.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("2 written (1 damaged), 0 skipped, 0 failed"), std::string::npos) << r.out;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cut.jpg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Premature end of JPEG file"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(f.out + "/cut.png"));

  const auto resize = RunCli({"resize", "--filter", "18", "--size", "20x15", f.in + "/cut.jpg", f.out + "/s.png"});
  EXPECT_EQ(resize.exitCode, 0);
  EXPECT_NE(resize.err.find("Premature end of JPEG file"), std::string::npos) << resize.err;
  const auto whole = RunCli({"resize", "--filter", "18", "--size", "20x15", f.in + "/whole.jpg", f.out + "/w.png"});
  EXPECT_EQ(whole.err, "");
}

// Names up to the file system's 255 bytes can be written: nothing is added to them on the way.
TEST(CliSafety, LongestNamesAreWritten) {
  Folders f;
  for (const size_t length : {234u, 250u, 255u}) {
    const std::string base(length - 4, 'n');
    WritePhoto(f.in + "/" + base + ".png");
    const auto r = RunCli({"export", "--out", f.out, "--store", f.store, f.in + "/" + base + ".png"});
    EXPECT_EQ(r.exitCode, 0) << length << r.err;
    EXPECT_TRUE(fs::exists(f.out + "/" + base + ".jpg")) << length;
  }
}

// kill -9 in the middle of an export leaves only complete files and no temporary one.
TEST(CliSafety, KillLeavesNoTemporaryFile) {
  Folders f;
  std::vector<std::string> args = {"export", "--out", f.out, "--store", f.store, "--format", "tif",
                                   "--size", "3000x2000", "--jobs", "2"};
  for (int i = 0; i < 6; ++i) {
    args.push_back(f.in + "/k" + std::to_string(i) + ".png");
    WritePhoto(args.back(), 300, 200);
  }
  for (const double after : {0.3, 0.9}) {
    for (const auto& name : Names(f.out)) fs::remove(f.out + "/" + name);
    const auto r = RunCli(args, {.killAfterSeconds = after});
    for (const auto& name : Names(f.out)) {
      EXPECT_NE(name.front(), '.') << "left behind " << name;
      TIEBitmap b;
      TIOParams p;
      EXPECT_NO_THROW(ReadImageFile(f.out + "/" + name, b, p)) << name;
    }
    (void)r;
  }
}

}  // namespace
}  // namespace vantrel
