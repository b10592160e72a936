// Odd files never hang the command line nor make it grow without bound: FIFOs and devices are
// refused before they are opened, formats are known from their first bytes, our own small files
// are capped, target sizes have the readers' limits, SIGTERM cancels an export cleanly; and the
// messages about them are one line each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/effects/effects_list.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/test_photo.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

void WritePhoto(const std::string& path, int width = 64, int height = 48) {
  test::WriteTestPhoto(path, width, height);
}

int Lines(const std::string& text) {
  int n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

// Extends a file with a hole: the zeros cost no disk and no time to make.
void ExtendSparse(const std::string& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

// ---- Hangs and runaway memory ------------------------------------------------------------------

// A FIFO or /dev/zero wherever a file is read: refused at once with one line, in little memory.
TEST(CliOddFiles, FifosAndDevicesAreRefusedAtOnce) {
  test::TempDir d;
  ASSERT_EQ(::mkfifo((d / "fifo.jpg").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", d / "zero.jpg");
  WritePhoto(d / "p.png");
  TIEImageEffectsList chain;
  chain.SaveToFile(d / "c.ndeg");
  fs::create_directory(d / "out");
  for (const std::string& odd : std::vector<std::string>{d / "fifo.jpg", d / "zero.jpg"}) {
    const std::vector<std::vector<std::string>> commands = {
        {"export", "--out", d / "out", "--store", d.Path(), odd},
        {"resize", "--filter", "18", "--size", "10x10", odd, d / "out/r.png"},
        {"apply", "--chain", odd, d / "p.png", d / "out/a.png"},
        {"resize", "--filter", "18", "--size", "10x10", "--params", odd, d / "p.png", d / "out/r.png"},
        {"export", "--out", d / "out", "--params", odd, d / "p.png"},
        {"md5", odd},
        {"info", odd},
        {"chain", "dump", odd},
        {"params", "dump", odd},
    };
    for (const auto& args : commands) {
      const auto r = RunCli(args, {.killAfterSeconds = 20});
      EXPECT_EQ(r.exitCode, 1) << args[0] << " " << odd << r.err;
      EXPECT_LT(r.seconds, 5.0) << args[0] << " " << odd;
      EXPECT_LT(r.maxRssKb, 100 * 1024) << args[0] << " " << odd;
      EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << args[0] << ": " << r.err;
      EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
  }
}

// Formats are told from their first bytes and decoders read from the file, not from a copy of
// it: a 3 GB file of zeros is refused at once, a JPEG followed by 2 GB of zeros decodes in
// little memory, and our own files above 16 MB are refused.
TEST(CliOddFiles, BigFilesAreNeverReadWhole) {
  test::TempDir d;
  test::WriteText(d / "zeros.jpg", "");
  ExtendSparse(d / "zeros.jpg", off_t{3} << 30);
  const auto zeros = RunCli({"resize", "--filter", "18", "--size", "10x10", d / "zeros.jpg", d / "z.png"},
                            {.killAfterSeconds = 60});
  EXPECT_EQ(zeros.exitCode, 1);
  EXPECT_LT(zeros.seconds, 5.0);
  EXPECT_LT(zeros.maxRssKb, 100 * 1024);
  EXPECT_NE(zeros.err.find("Unknown or unsupported image format."), std::string::npos) << zeros.err;

  WritePhoto(d / "tail.jpg", 640, 480);
  ExtendSparse(d / "tail.jpg", off_t{2} << 30);
  const auto tail = RunCli({"resize", "--filter", "18", "--size", "64x48", d / "tail.jpg", d / "t.png"},
                           {.killAfterSeconds = 60});
  EXPECT_EQ(tail.exitCode, 0) << tail.err;
  EXPECT_LT(tail.maxRssKb, 200 * 1024);
  // The information's quality estimate reads the head too (it once read all 2 GB into memory).
  const auto info = RunCli({"info", d / "tail.jpg"}, {.killAfterSeconds = 60});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_LT(info.maxRssKb, 200 * 1024);
  const size_t quality = info.out.find("Estimated Quality:");
  ASSERT_NE(quality, std::string::npos) << info.out;
  const std::string line = info.out.substr(quality, info.out.find('\n', quality) - quality);
  EXPECT_EQ(line.back(), '%') << line;

  // Nor does the DICOM reader parse what follows the pixels: 2 GB of zeros behind them once
  // took DCMTK nine minutes and 2 GB, an element every eight bytes.
  WritePhoto(d / "tail.dcm", 64, 48);
  ExtendSparse(d / "tail.dcm", off_t{2} << 30);
  const auto dicom = RunCli({"info", d / "tail.dcm"}, {.killAfterSeconds = 60});
  EXPECT_EQ(dicom.exitCode, 0) << dicom.err;
  EXPECT_LT(dicom.maxRssKb, 200 * 1024);
  EXPECT_NE(dicom.out.find("Number of Unique Colors:  3072"), std::string::npos) << dicom.out;

  // Metadata is read from where it lies: a WebP whose RIFF holds a chunk of a gigabyte (exiv2
  // set that much aside for a chunk it only passed), a CRW-signed file of a gigabyte (exiv2
  // reads a CRW whole).
  WritePhoto(d / "chunk.webp", 64, 48);
  std::vector<uint8_t> webp = test::ReadBytes(d / "chunk.webp");
  const uint32_t gigabyte = uint32_t{1} << 30;
  const uint32_t riff = static_cast<uint32_t>(webp.size() - 8 + 8 + gigabyte);
  for (int i = 0; i < 4; ++i)
    webp[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
  webp.insert(webp.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0x40});
  test::WriteBytes(d / "chunk.webp", webp);
  ExtendSparse(d / "chunk.webp", static_cast<off_t>(webp.size() + gigabyte));
  test::WriteText(d / "big.crw", std::string("II\x1A\0\0\0HEAPCCDR", 14));
  ExtendSparse(d / "big.crw", off_t{1} << 30);
  for (const std::string& file : {d / "chunk.webp", d / "big.crw"}) {
    const auto r = RunCli({"info", file}, {.killAfterSeconds = 60});
    EXPECT_EQ(r.exitCode, 0) << file << r.err;
    EXPECT_LT(r.maxRssKb, 200 * 1024) << file;
  }

  test::WriteText(d / "big.ndeg", "");
  ExtendSparse(d / "big.ndeg", off_t{17} << 20);
  WritePhoto(d / "p.png");
  const auto chain = RunCli({"apply", "--chain", d / "big.ndeg", d / "p.png", d / "a.png"});
  EXPECT_EQ(chain.exitCode, 1);
  EXPECT_NE(chain.err.find("too large"), std::string::npos) << chain.err;
  EXPECT_EQ(Lines(chain.err), 1);
}

// A photo whose frame header claims more pixels than its bytes can hold (a JPEG of a few
// kilobytes claiming 23170 x 23170) fails at once with one line and exit status 1: it once took
// 1.6 GB and seconds, then wrote a grey photo of 8.4 MB and called it a success.
TEST(CliOddFiles, FramesTheBytesCannotHoldFailTheExport) {
  test::TempDir d;
  WritePhoto(d / "p.jpg", 160, 120);
  std::vector<uint8_t> bytes = test::ReadBytes(d / "p.jpg");
  const uint8_t sof0[] = {0xFF, 0xC0};
  const auto sof = std::search(bytes.begin(), bytes.end(), std::begin(sof0), std::end(sof0));
  ASSERT_NE(sof, bytes.end());
  for (const size_t at : {size_t{5}, size_t{7}}) {
    sof[static_cast<long>(at)] = 0x5A;  // 23170 = 0x5A82
    sof[static_cast<long>(at) + 1] = 0x82;
  }
  test::WriteBytes(d / "claims.jpg", bytes);
  fs::create_directory(d / "out");
  const std::vector<std::vector<std::string>> commands = {
      {"export", "--out", d / "out", "--store", d.Path(), d / "claims.jpg"},
      {"resize", "--filter", "18", "--size", "100x100", d / "claims.jpg", d / "out/r.png"},
  };
  for (const auto& args : commands) {
    const auto r = RunCli(args, {.killAfterSeconds = 60});
    EXPECT_EQ(r.exitCode, 1) << args[0] << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("The JPEG file is damaged (23170 x 23170 pixels need at least"),
              std::string::npos)
        << r.err;
    EXPECT_LT(r.maxRssKb, 200 * 1024) << args[0];
  }
  EXPECT_TRUE(fs::is_empty(d / "out"));
}

// Target sizes have the readers' limits (65,535 a side, 2^29 pixels): one line, no attempt.
TEST(CliOddFiles, TargetsBeyondTheLimitsAreRefused) {
  test::TempDir d;
  WritePhoto(d / "p.png", 100, 100);
  fs::create_directory(d / "out");
  struct Case {
    std::vector<std::string> args;
    int exit;
  };
  const Case cases[] = {
      {{"resize", "--filter", "18", "--size", "65536x10", d / "p.png", d / "out/r.png"}, 2},
      {{"resize", "--filter", "18", "--size", "60000x60000", d / "p.png", d / "out/r.png"}, 2},
      {{"resize", "--filter", "18", "--size", "0x65536", d / "p.png", d / "out/r.png"}, 2},
      {{"export", "--out", d / "out", "--store", d.Path(), "--size", "70000x100", d / "p.png"}, 2},
      // The percentage is resolved per photo: that photo fails.
      {{"export", "--out", d / "out", "--store", d.Path(), "--scale", "70000%", d / "p.png"}, 1},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args, {.killAfterSeconds = 60});
    EXPECT_EQ(r.exitCode, c.exit) << c.args[4] << r.err;
    EXPECT_NE(r.err.find("is too large"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_LT(r.maxRssKb, 200 * 1024);
  }
  EXPECT_FALSE(fs::exists(d / "out/r.png"));
  EXPECT_FALSE(fs::exists(d / "out/p.jpg"));
}

// SIGTERM ends an export as Ctrl+C does: "Cancelled!", exit 1, only complete files, no
// temporary one.
TEST(CliOddFiles, SigtermCancelsAnExportCleanly) {
  test::TempDir d;
  fs::create_directory(d / "out");
  std::vector<std::string> args = {"export", "--out", d / "out", "--store", d.Path(), "--format", "tif",
                                   "--size", "2000x1500", "--jobs", "1"};
  for (int i = 0; i < 12; ++i) {
    args.push_back(d / ("s" + std::to_string(i) + ".png"));
    WritePhoto(args.back(), 200, 150);
  }
  const std::string out = d / "out";
  const auto r = RunCli(args, {.whileRunning =
                                   [&](pid_t pid) {
                                     // As soon as the first photo is there.
                                     for (int i = 0; i < 600 && fs::is_empty(out); ++i)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     ::kill(pid, SIGTERM);
                                   },
                               .killAfterSeconds = 120});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Cancelled!"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("cancelled"), std::string::npos) << r.out;
  int files = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.front(), '.') << "left behind " << name;
    TIEBitmap b;
    TIOParams p;
    EXPECT_NO_THROW(ReadImageFile(e.path().string(), b, p)) << name;
    ++files;
  }
  EXPECT_GE(files, 1);
  EXPECT_LT(files, 12);
}

// ---- Messages ----------------------------------------------------------------------------------

// info says what a path is that is not a photo file, and fails.
TEST(CliOddFiles, InfoNamesWhatThePathIs) {
  test::TempDir d;
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string path, says;
  };
  const Case cases[] = {
      {d.Path(), "is not a regular file (a directory)"},
      {d / "fifo", "is not a regular file (a FIFO)"},
      {"/dev/null", "is not a regular file (a character device)"},
      {d / "missing.jpg", "File not found"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli({"info", c.path}, {.killAfterSeconds = 20});
    EXPECT_EQ(r.exitCode, 1) << c.path;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Unreadable: only someone other than root can be refused.
  WritePhoto(d / "locked.png");
  fs::permissions(d / "locked.png", fs::perms::none);
  if (::geteuid() != 0) {
    const auto r = RunCli({"info", d / "locked.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  } else if (test::HaveTool("setpriv")) {
    fs::permissions(d.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const auto r = test::RunProcess("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                VANTREL_CLI_PATH, "info", d / "locked.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  }
}

// md5 writes names as md5sum does: a backslash, line feed or carriage return is escaped and the
// line starts with a backslash.
TEST(CliOddFiles, Md5EscapesNamesAsMd5sum) {
  test::TempDir d;
  const std::vector<std::string> files = {d / "plain", d / "line\nfeed", d / "back\\slash", d / "car\rriage"};
  for (const auto& f : files) test::WriteText(f, f);
  const auto ours = RunCli({"md5", files[0], files[1], files[2], files[3]});
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  EXPECT_EQ(Lines(ours.out), 4);
  if (!test::HaveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
  const auto theirs = test::RunProcess("md5sum", files);
  ASSERT_EQ(theirs.exitCode, 0);
  // Only the digest is upper-cased: compare line by line with md5sum's digest upper-cased.
  size_t a = 0, b = 0;
  while (a < ours.out.size() && b < theirs.out.size()) {
    const size_t ea = ours.out.find('\n', a), eb = theirs.out.find('\n', b);
    std::string la = ours.out.substr(a, ea - a), lb = theirs.out.substr(b, eb - b);
    const size_t digestAt = la.front() == '\\' ? 1 : 0;
    for (size_t i = digestAt; i < digestAt + 32 && i < lb.size(); ++i)
      if (lb[i] >= 'a' && lb[i] <= 'f') lb[i] = static_cast<char>(lb[i] - 32);
    EXPECT_EQ(la, lb);
    a = ea + 1;
    b = eb + 1;
  }
}

// File names are bytes: a name in another encoding and one holding a line feed are exported and
// described like any other; the JSON stays well-formed UTF-8 with each stray byte as \udcXX (the
// bytes come back by Python's surrogateescape), and every text line stays one line.
TEST(CliOddFiles, NamesThatAreNotUtf8OrHoldLineFeeds) {
  test::TempDir d;
  const std::string latin1 = d / "caf\xE9 \x80.png";  // "café" in Latin-1, and a lone 0x80
  const std::string feed = d / "line\nfeed.png";
  WritePhoto(latin1);
  WritePhoto(feed);
  fs::create_directory(d / "out");

  const auto info = RunCli({"info", "--json", latin1});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("\"caf\\udce9 \\udc80.png\""), std::string::npos) << info.out;
  for (const char c : info.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "a raw byte in the JSON";
  if (test::HaveTool("python3")) {
    test::WriteText(d / "info.json", info.out);
    const auto back = test::RunProcess(
        "python3", {"-c",
                    "import json,os,sys; n=json.load(open(sys.argv[1]))['general']['File Name:'];"
                    "sys.stdout.buffer.write(os.fsencode(n))",
                    d / "info.json"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, "caf\xE9 \x80.png");
  }

  const auto text = RunCli({"info", feed});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("line\\nfeed.png\n"), std::string::npos) << text.out;

  const auto exported = RunCli({"export", "--out", d / "out", "--format", "png", latin1, feed});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_TRUE(fs::exists(d / "out/caf\xE9 \x80.png"));
  EXPECT_TRUE(fs::exists(d / "out/line\nfeed.png"));
  EXPECT_EQ(Lines(exported.out), 3) << exported.out;  // two "written" lines and the summary
  EXPECT_NE(exported.out.find("written " + d / "line\\nfeed.png -> " + d / "out/line\\nfeed.png\n"),
            std::string::npos)
      << exported.out;

  // A failure names the file on one line as well.
  test::WriteText(d / "bad\nname.jpg", "not a photo");
  const auto failed = RunCli({"export", "--out", d / "out", d / "bad\nname.jpg"});
  EXPECT_NE(failed.exitCode, 0);
  EXPECT_EQ(Lines(failed.err), 1) << failed.err;
  EXPECT_NE(failed.err.find("bad\\nname.jpg: "), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace vantrel
