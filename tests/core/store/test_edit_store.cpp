/*
 * Tests the edit store: where its default folder lies, how a key maps to its two files (KEY.ndeg
 * for the chain, KEY.nder for RAW options), and the rules for saving and reading them. ScopedEnv
 * swaps HOME and XDG_CONFIG_HOME so the folder lookup reads a user-dirs.dirs written by the test.
 * Each other test uses a store in its own temporary folder. Saving takes callbacks that produce
 * the bytes, so the tests count how often chain and params are asked for, and FilesIn checks that
 * nothing but the expected files remains after writes and failures.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/store/edit_store.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// A 32-digit upper-case hex key, a form PathsFor accepts.
const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into old_ before the change, since the pointer getenv returns need not
  // survive setenv; a variable that was unset is unset again on leaving.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Counts every entry, hidden temporaries and subfolders included, so any file left over by a write
// raises the count.
int FilesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(EditStore, DefaultFolderIsVantrelNdeInTheDocumentsFolder) {
  // HOME points at an empty temporary folder and XDG_CONFIG_HOME is unset, so lookup falls to
  // HOME/.config; with no user-dirs.dirs there, HOME/Documents is used.
  test::TempDir home;
  ScopedEnv h("HOME", home.Path());
  ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(UserDocumentsFolder(), home / "Documents");
  EXPECT_EQ(DefaultEditStoreFolder(), home / "Documents/Vantrel/NDE");
  EXPECT_EQ(EditStore().Folder(), home / "Documents/Vantrel/NDE");

  // The desktop's own name for the documents folder wins; the last assignment counts.
  std::filesystem::create_directories(home / ".config");
  // $HOME is expanded in the value, the comment line and the other key are skipped, and of the two
  // XDG_DOCUMENTS_DIR lines the later one wins.
  test::WriteText(home / ".config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(DefaultEditStoreFolder(), home / "Dokumente/Vantrel/NDE");

  test::TempDir config;
  // When set, XDG_CONFIG_HOME replaces HOME/.config as the place of user-dirs.dirs; an absolute
  // value with a trailing slash is joined without a doubled slash.
  ScopedEnv c2("XDG_CONFIG_HOME", config.Path());
  test::WriteText(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
  EXPECT_EQ(DefaultEditStoreFolder(), "/srv/docs/Vantrel/NDE");
  // A relative value is refused and HOME/Documents comes back, even though HOME/.config still
  // names Dokumente, because only the file under XDG_CONFIG_HOME is read now.
  test::WriteText(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
  EXPECT_EQ(UserDocumentsFolder(), home / "Documents");
}

TEST(EditStore, TwoFilesPerKeyAndKeysThatWouldLeaveTheFolderAreRefused) {
  // PathsFor needs no existing folder. An empty key gives empty paths rather than an error, while
  // a key with ../ or an embedded NUL throws Error.
  const EditStore store("/store/NDE");
  const auto paths = store.PathsFor(kKey);
  EXPECT_EQ(paths.chain, "/store/NDE/" + kKey + ".ndeg");
  EXPECT_EQ(paths.rawParams, "/store/NDE/" + kKey + ".nder");
  EXPECT_TRUE(store.PathsFor("").chain.empty());
  EXPECT_TRUE(store.PathsFor("").rawParams.empty());
  EXPECT_THROW(store.PathsFor("../x"), Error);
  EXPECT_THROW(store.PathsFor(std::string("A\0B", 3)), Error);
}

TEST(EditStore, CreateFolderMakesParentsAndReportsAFileInTheWay) {
  test::TempDir dir;
  const EditStore store(dir / "Documents/Vantrel/NDE");
  // Missing parents are created; a second call finds the folder and does not throw.
  store.CreateFolder();
  EXPECT_TRUE(std::filesystem::is_directory(store.Folder()));
  store.CreateFolder();  // again: nothing to do

  test::WriteText(dir / "file", "x");
  // A regular file stands where a parent folder is needed, so CreateFolder throws FileError naming
  // the edit store folder.
  const EditStore blocked(dir / "file/NDE");
  try {
    blocked.CreateFolder();
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create the edit store folder"), std::string::npos);
  }
}

// The save rules over (key, image, any effect enabled, RAW, RAW options changed).
TEST(EditStore, SaveRules) {
  // photo holds (key, hasImage, anyEffectEnabled, RAW, RAW options changed); the Before fields say
  // which files exist beforehand, the After fields which must exist afterwards, and clearFlag the
  // expected clearRawSettingsChanged.
  struct Case {
    const char* name;
    OpenPhotoEdits photo;
    bool chainBefore, rawBefore;
    bool chainAfter, rawAfter, clearFlag;
    std::string chainContent;
  };
  // With no image the old chain is kept untouched; with nothing enabled an existing chain is
  // deleted; a JPEG never gets a .nder; changed RAW options write a .nder and ask for the changed
  // flag to be cleared; an existing .nder is kept even when the chain is deleted.
  const Case cases[] = {
      {"empty key", {"", true, true, true, true}, false, false, false, false, false, ""},
      {"no image", {kKey, false, true, true, true}, true, false, true, false, false, "old"},
      {"effect enabled", {kKey, true, true, false, false}, false, false, true, false, false, "chain"},
      {"replaces", {kKey, true, true, false, false}, true, false, true, false, false, "chain"},
      {"none enabled deletes", {kKey, true, false, false, false}, true, false, false, false, false, ""},
      {"none enabled, no file", {kKey, true, false, false, false}, false, false, false, false, false, ""},
      {"JPEG never .nder", {kKey, true, true, false, true}, false, false, true, false, false, "chain"},
      {"RAW untouched", {kKey, true, true, true, false}, false, false, true, false, false, "chain"},
      {"RAW changed", {kKey, true, false, true, true}, false, false, false, true, true, ""},
      {".nder never deleted", {kKey, true, false, true, false}, true, true, false, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const EditStore store(dir.Path());
    const auto paths = store.PathsFor(kKey);
    if (c.chainBefore) test::WriteText(paths.chain, "old");
    if (c.rawBefore) test::WriteText(paths.rawParams, "old-raw");
    int chainCalls = 0, paramsCalls = 0;
    const auto result = SaveNonDestructiveEdits(
        store, c.photo, [&] { ++chainCalls; return Bytes("chain"); },
        [&] { ++paramsCalls; return Bytes("params"); });
    EXPECT_EQ(std::filesystem::exists(paths.chain), c.chainAfter);
    EXPECT_EQ(std::filesystem::exists(paths.rawParams), c.rawAfter);
    if (c.chainAfter) {
      EXPECT_EQ(test::ReadText(paths.chain), c.chainContent);
    }
    if (c.rawAfter) {
      EXPECT_EQ(test::ReadText(paths.rawParams), c.rawBefore ? "old-raw" : "params");
    }
    EXPECT_EQ(result.clearRawSettingsChanged, c.clearFlag);
    EXPECT_EQ(result.rawParamsWritten, c.clearFlag);
    // The chain callback runs only with a key, an image and an enabled effect, so the chain bytes
    // are never built otherwise.
    EXPECT_EQ(chainCalls,
              !c.photo.key.empty() && c.photo.hasImage && c.photo.anyEffectEnabled ? 1 : 0);
    EXPECT_EQ(result.chainWritten, chainCalls == 1);  // every "old" differs from "chain"
    EXPECT_EQ(paramsCalls, result.rawParamsWritten ? 1 : 0);
    // chainDeleted is true only when a chain file existed before and is gone now; the empty-key
    // case touches nothing.
    EXPECT_EQ(result.chainDeleted, c.chainBefore && !c.chainAfter && !c.photo.key.empty());
    EXPECT_EQ(FilesIn(dir.Path()), int(c.chainAfter) + int(c.rawAfter));  // no temporary left
  }
}

// Stepping through photos stores each one left: a chain already stored byte for byte is left
// as it is (the same file, not a rewritten copy), while its index entry is still recorded.
TEST(EditStore, AnUnchangedChainIsNotWrittenAgain) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  const std::string imageKey = "FEDCBA9876543210FEDCBA9876543210";
  // The sixth field is the image-data key whose index entry the save records.
  const OpenPhotoEdits photo{kKey, true, true, false, false, imageKey};
  const auto chain = [] { return Bytes("chain"); };
  const auto none = [] { return std::vector<uint8_t>(); };
  const std::string path = store.PathsFor(kKey).chain;
  EXPECT_TRUE(SaveNonDestructiveEdits(store, photo, chain, none).chainWritten);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Removing the index entry between saves shows that the second save records it again although it
  // leaves the chain alone.
  std::filesystem::remove(store.IndexPathFor(imageKey));

  const auto again = SaveNonDestructiveEdits(store, photo, chain, none);
  EXPECT_FALSE(again.chainWritten);
  EXPECT_FALSE(again.chainDeleted);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // an atomic write would have renamed a new file in
  EXPECT_EQ(store.LookUpImageData(imageKey), kKey);

  // A changed chain is written.
  EXPECT_TRUE(SaveNonDestructiveEdits(
                  store, photo, [] { return Bytes("chain 2"); }, none)
                  .chainWritten);
  EXPECT_EQ(test::ReadText(path), "chain 2");
}

// A store that cannot be written raises a clear error and loses nothing: the earlier file stays
// whole and no temporary file is left behind.
TEST(EditStore, UnwritableStoreRaisesAClearErrorAndKeepsTheOldFile) {
  test::TempDir dir;
  // A RAW photo with an enabled effect and changed options, so both files are due to be written.
  const OpenPhotoEdits photo{kKey, true, true, true, true};
  const auto chain = [] { return Bytes("new chain"); };
  const auto params = [] { return Bytes("new params"); };

  // The store folder does not exist: the exact message names the chain file and the missing
  // folder.
  const EditStore missing(dir / "no such folder");
  try {
    SaveNonDestructiveEdits(missing, photo, chain, params);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write the edit store file \"" + missing.PathsFor(kKey).chain +
                  "\": the edit store folder does not exist");
  }

  // A folder in place of KEY.nder: the rename cannot replace it. The chain was already stored.
  const EditStore store(dir.Path());
  // A directory stands at KEY.nder. The chain is written first and succeeds (checked below), then
  // the .nder rename fails; rfind(..., 0) == 0 checks only that the message starts with the file
  // name.
  std::filesystem::create_directory(store.PathsFor(kKey).rawParams);
  test::WriteText(store.PathsFor(kKey).chain, "old chain");
  try {
    SaveNonDestructiveEdits(store, photo, chain, params);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot write the edit store file \"" +
                                              store.PathsFor(kKey).rawParams + "\": ",
                                          0),
              0u)
        << e.what();
  }
  EXPECT_EQ(test::ReadText(store.PathsFor(kKey).chain), "new chain");
  EXPECT_TRUE(std::filesystem::is_directory(store.PathsFor(kKey).rawParams));
  // Two entries: the new chain and the directory, with no temporary left behind.
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST(EditStore, ReadingReadsRawOptionsOnlyForRawPhotos) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  test::WriteText(store.PathsFor(kKey).chain, "chain");
  test::WriteText(store.PathsFor(kKey).rawParams, "raw");

  // The RAW flag decides whether the .nder is read: for a non-RAW photo it is skipped even though
  // present.
  const auto raw = ReadStoredEdits(store, kKey, true);
  ASSERT_TRUE(raw.chain && raw.rawParams);
  EXPECT_EQ(*raw.chain, Bytes("chain"));
  EXPECT_EQ(*raw.rawParams, Bytes("raw"));

  const auto jpeg = ReadStoredEdits(store, kKey, false);
  EXPECT_TRUE(jpeg.chain);
  EXPECT_FALSE(jpeg.rawParams);

  // A key with no files, and an empty key, both give neither file and no exception.
  const auto other = ReadStoredEdits(store, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true);
  EXPECT_FALSE(other.chain || other.rawParams);
  const auto none = ReadStoredEdits(store, "", true);
  EXPECT_FALSE(none.chain || none.rawParams);
}

}  // namespace
}  // namespace vantrel
