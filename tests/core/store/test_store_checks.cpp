// An edit store or entry that cannot serve is told, never taken for "no edits".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/store/edit_store.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
constexpr const char* kKey = "0123456789ABCDEF0123456789ABCDEF";

// Each case builds a store on one folder and compares FolderProblem with the expected text; an
// empty string means the folder can serve. Links are followed, so a link to a folder passes and a
// link to a file is "not a folder".
TEST(EditStoreChecks, FolderProblems) {
  test::TempDir dir;
  test::WriteText(dir / "file", "x");
  fs::create_symlink(dir / "file", dir / "link-to-file");
  fs::create_directory(dir / "store");
  fs::create_symlink(dir / "store", dir / "link-to-store");
  struct Case {
    std::string folder, problem;
  };
  const Case cases[] = {
      {dir / "store", ""},
      {dir / "link-to-store", ""},
      {dir / "missing", "The edit store folder \"" + (dir / "missing") + "\" does not exist"},
      {dir / "file", "The edit store folder \"" + (dir / "file") + "\" is not a folder"},
      {dir / "link-to-file", "The edit store folder \"" + (dir / "link-to-file") + "\" is not a folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(EditStore(c.folder).FolderProblem(), c.problem) << c.folder;
  // Root can read a folder whose permissions are all removed, so the unreadable-folder case runs
  // only for other users.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    // Only the start of the message is compared (rfind at position 0 returns 0 on a match), since
    // the reason after "cannot be read: " comes from the system.
    EXPECT_EQ(EditStore(dir / "locked").FolderProblem().rfind("The edit store folder \"" + (dir / "locked") +
                                                                  "\" cannot be read: ",
                                                              0),
              0u);
    // Giving the owner back full permissions lets the temporary folder be removed afterwards.
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

// An entry that is there but is not a file fails, naming it, as a damaged one does.
TEST(EditStoreChecks, OddEntriesAreErrors) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  const std::string entry = store.PathsFor(kKey).chain;
  struct Case {
    const char* says;
    std::function<void()> make;
  };
  // Each case makes the chain entry something other than a regular file; the two directory cases
  // differ in that one is reached through a link.
  const Case cases[] = {
      {"is not a regular file (a directory)", [&] { fs::create_directory(entry); }},
      {"is not a regular file (a FIFO)", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0); }},
      {"is not a regular file (a device)", [&] { fs::create_symlink("/dev/null", entry); }},
      {"is not a regular file (a directory)", [&] { fs::create_symlink(dir.Path(), entry); }},
      {"is a broken link", [&] { fs::create_symlink(dir / "nothing", entry); }},
  };
  for (const auto& c : cases) {
    c.make();
    try {
      ReadStoredEdits(store, kKey, false);
      ADD_FAILURE() << c.says << ": no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "The edit store entry \"" + entry + "\" " + c.says);
    }
    // Removing the entry after each case lets the next case create it afresh.
    fs::remove(entry);
  }
  // Absent entries and an absent store are no edits.
  EXPECT_FALSE(ReadStoredEdits(store, kKey, true).chain);
  // A store folder that does not exist also reads as no chain rather than an error, unlike the odd
  // entries above.
  EXPECT_FALSE(ReadStoredEdits(EditStore(dir / "missing"), kKey, true).chain);
  // With a regular file in place the chain is reported present, even though its bytes are plain
  // text.
  test::WriteText(entry, "chain bytes");
  EXPECT_TRUE(ReadStoredEdits(store, kKey, false).chain);
}

}  // namespace
}  // namespace vantrel
