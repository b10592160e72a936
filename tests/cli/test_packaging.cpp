// Desktop integration files: the AppStream entry validates, the manual pages format without
// warnings and name every command, and the install target puts them where the desktop looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantrel {
namespace {

const std::string kLinux = std::string(VANTREL_SOURCE_DIR) + "/packaging/linux/";

TEST(Packaging, MetainfoValidates) {
  ASSERT_TRUE(test::HaveTool("appstreamcli")) << "package appstream";
  const auto r = test::RunProcess("appstreamcli",
                                  {"validate", "--no-net", kLinux + "example.vantrel.Vantrel.metainfo.xml"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string metainfo = test::ReadText(kLinux + "example.vantrel.Vantrel.metainfo.xml");
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">vantrel.desktop</launchable>"), std::string::npos);
}

TEST(Packaging, ManualPagesFormatCleanlyAndNameEveryCommand) {
  ASSERT_TRUE(test::HaveTool("groff")) << "package groff-base";
  for (const char* page : {"vantrel.1", "vantrel-cli.1"}) {
    const auto r = test::RunProcess("groff", {"-man", "-Tutf8", "-ww", "-z", kLinux + page});
    EXPECT_EQ(r.exitCode, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
  const std::string cli = test::ReadText(kLinux + "vantrel-cli.1");
  const std::string help = test::RunCli({"--help"}).out;
  // Every command --help lists (a line "  NAME ..." under "Commands:") has its entry in the page.
  std::istringstream lines(help.substr(help.find("Commands:")));
  std::string line;
  int commands = 0;
  while (std::getline(lines, line) && !line.empty()) {
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
    const std::string command = line.substr(2, line.find(' ', 2) - 2);
    ++commands;
    EXPECT_NE(cli.find(".B " + command + " "), std::string::npos) << command;
  }
  EXPECT_GE(commands, 11);
}

// The desktop program answers --version and --help on the terminal, without a display and
// without opening a window on a folder of that name; another option is refused.
TEST(Packaging, DesktopProgramVersionAndHelpNeedNoDisplay) {
  const std::string vantrel = (std::filesystem::path(VANTREL_CLI_PATH).parent_path() / "vantrel").string();
  if (!std::filesystem::exists(vantrel)) GTEST_SKIP() << "the desktop program is not built";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{"--version"}, 0, "vantrel 1.0\n"},
      {{"--help"}, 0, "Usage: vantrel [FOLDER | FILE]\n"},
      {{"-h"}, 0, "Usage: vantrel [FOLDER | FILE]\n"},
      {{"--frobnicate"}, 2, ""},
  };
  for (const auto& c : cases) {
    // No display at all: a window would fail to start and the program would not say this.
    const auto r = test::RunProcess("env", [&] {
      std::vector<std::string> a = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", vantrel};
      a.insert(a.end(), c.args.begin(), c.args.end());
      return a;
    }(), {.whileRunning = {}, .killAfterSeconds = 20});
    EXPECT_EQ(r.exitCode, c.status) << c.args[0] << r.err;
    EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << c.args[0];
    if (c.status == 2) {
      EXPECT_NE(r.err.find("unknown option \"--frobnicate\""), std::string::npos) << r.err;
    }
  }
}

TEST(Packaging, InstallTargetPlacesTheFiles) {
  // The build folder is the one above the CLI's bin folder.
  const std::filesystem::path build = std::filesystem::path(VANTREL_CLI_PATH).parent_path().parent_path();
  test::TempDir prefix;
  const auto r = test::RunProcess("cmake", {"--install", build.string(), "--prefix", prefix.Path()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* file : {"bin/vantrel-cli", "share/man/man1/vantrel-cli.1"})
    EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
  if (std::filesystem::exists(build / "bin" / "vantrel")) {
    for (const char* file : {"share/man/man1/vantrel.1", "share/metainfo/example.vantrel.Vantrel.metainfo.xml",
                             "share/applications/vantrel.desktop"})
      EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
  }
}

}  // namespace
}  // namespace vantrel
