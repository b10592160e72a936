// The store's image-data index: recorded when edits are stored, followed when a photo's MD5 key
// has no files, the found edits copied under the new key; damaged and stale entries ignored.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <string>

#include "core/effects/effects_list.h"
#include "core/params/io_params.h"
#include "core/store/edit_store.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "00112233445566778899AABBCCDDEEFF";
const std::string kNew = "FFEEDDCCBBAA99887766554433221100";
const std::string kPixels = "0123456789ABCDEF0123456789ABCDEF";

void ExposureChain(TIEImageEffectsList& chain, int exposure) {
  TIEImageEffect& e = chain.GetItem(chain.Add(peBrightnessContrastExposure));
  e.BrightnessContrastExposure_Exposure = exposure;
  e.Enabled = true;
}

// Stores a chain for the photo (kOld, kPixels) as the window does when it leaves the photo.
void SaveEdited(const EditStore& store, int exposure = 30) {
  TIEImageEffectsList chain;
  ExposureChain(chain, exposure);
  TIOParams params;
  SaveNonDestructiveEdits(store, kOld, true, &chain, false, false, params, kPixels);
}

// Holds the process's file-size limit at `bytes` (writes past it fail with EFBIG instead of a
// signal) and restores limit and signal on leaving.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

int ExposureOf(const TIEImageEffectsList& chain) {
  return chain.Count() ? chain.Items(0).BrightnessContrastExposure_Exposure : -1;
}

TEST(ImageDataIndex, RecordedWhenEditsAreStoredAndNotOtherwise) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  EXPECT_EQ(store.IndexPathFor(kPixels), dir.Path() + "/index/" + kPixels + ".ndei");
  EXPECT_EQ(store.IndexPathFor("../x"), "");

  TIEImageEffectsList unedited;  // nothing enabled: nothing written, nothing recorded
  TIOParams params;
  SaveNonDestructiveEdits(store, kOld, true, &unedited, false, false, params, kPixels);
  EXPECT_FALSE(fs::exists(store.IndexPathFor(kPixels)));

  SaveEdited(store);
  EXPECT_EQ(test::ReadText(store.IndexPathFor(kPixels)), kOld + "\n");
  EXPECT_EQ(store.LookUpImageData(kPixels), kOld);

  // A RAW photo whose only edit is its RAW options is recorded too.
  const std::string rawPixels = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  SaveNonDestructiveEdits(store, kNew, true, &unedited, true, true, params, rawPixels);
  EXPECT_EQ(store.LookUpImageData(rawPixels), kNew);

  // Keys not of the store's form record nothing.
  store.RecordImageData("abc", kOld);
  store.RecordImageData(kPixels, "../../etc");
  EXPECT_EQ(store.LookUpImageData(kPixels), kOld);
}

TEST(ImageDataIndex, FollowedOnlyWhenTheOwnKeyHasNoFiles) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  SaveEdited(store, 30);

  // The photo after a metadata rewrite: a new MD5, the same pixels.
  const StoredEdits found = ReadStoredEdits(store, PhotoKeys{kNew, kPixels}, false);
  EXPECT_TRUE(found.viaIndex);
  ASSERT_TRUE(found.chain);
  EXPECT_EQ(*found.chain, test::ReadBytes(store.PathsFor(kOld).chain));

  // Edits of its own win.
  TIEImageEffectsList own;
  ExposureChain(own, 55);
  own.SaveToFile(store.PathsFor(kNew).chain);
  const StoredEdits mine = ReadStoredEdits(store, PhotoKeys{kNew, kPixels}, false);
  EXPECT_FALSE(mine.viaIndex);
  EXPECT_EQ(*mine.chain, test::ReadBytes(store.PathsFor(kNew).chain));

  // Other pixels, or no image-data key: nothing.
  EXPECT_FALSE(ReadStoredEdits(store, PhotoKeys{"11111111111111111111111111111111", kNew}, false).chain);
  EXPECT_FALSE(ReadStoredEdits(store, PhotoKeys{"11111111111111111111111111111111", ""}, false).chain);
}

TEST(ImageDataIndex, FoundEditsAreLoadedAndKeptUnderTheNewKey) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  SaveEdited(store, 30);
  TIEBitmap owner(4, 4, PixelFormat::BGR24);
  TIEImageEffectsList chain(&owner);
  TIOParams params;
  const LoadedEdits loaded = LoadNonDestructiveEdits(store, PhotoKeys{kNew, kPixels}, false, params, chain);
  EXPECT_TRUE(loaded.chainLoaded);
  EXPECT_TRUE(chain.Enabled());
  EXPECT_EQ(ExposureOf(chain), 30);
  // Copied under the new key; the old entry stays for the other copies.
  EXPECT_EQ(test::ReadBytes(store.PathsFor(kNew).chain), test::ReadBytes(store.PathsFor(kOld).chain));
  EXPECT_TRUE(fs::exists(store.PathsFor(kOld).chain));
  EXPECT_FALSE(fs::exists(store.PathsFor(kNew).rawParams));
}

TEST(ImageDataIndex, RawOptionsFollowThePixelsToo) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  TIEImageEffectsList unedited;
  TIOParams params;
  params.RAW_Gamma = 1.8;
  SaveNonDestructiveEdits(store, kOld, true, &unedited, true, true, params, kPixels);
  TIOParams loadedParams;
  TIEImageEffectsList chain;
  const LoadedEdits loaded = LoadNonDestructiveEdits(store, PhotoKeys{kNew, kPixels}, true, loadedParams, chain);
  EXPECT_TRUE(loaded.rawParamsLoaded);
  EXPECT_FALSE(loaded.chainLoaded);
  EXPECT_DOUBLE_EQ(loadedParams.RAW_Gamma, 1.8);
  EXPECT_TRUE(fs::exists(store.PathsFor(kNew).rawParams));
}

// Whatever is found at the entry's place, or wherever it points, opening goes on without the
// edits and without an error.
TEST(ImageDataIndex, DamagedAndStaleEntriesAreIgnored) {
  const struct {
    const char* what;
    std::function<void(const EditStore&)> damage;
  } cases[] = {
      {"empty entry", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), ""); }},
      {"cut entry", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), kOld.substr(0, 20)); }},
      {"lower-case key", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), "00112233445566778899aabbccddeeff\n"); }},
      {"key without line end", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), kOld); }},
      {"a path in the entry", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), "../../../../../../../etc/passwd\n"); }},
      {"garbage after the key", [](const EditStore& s) { test::WriteText(s.IndexPathFor(kPixels), kOld + "\n" + kOld + "\n"); }},
      {"binary noise", [](const EditStore& s) { test::WriteBytes(s.IndexPathFor(kPixels), std::vector<uint8_t>(33, 0xFF)); }},
      {"a folder in its place", [](const EditStore& s) { fs::remove(s.IndexPathFor(kPixels)); fs::create_directory(s.IndexPathFor(kPixels)); }},
      {"a FIFO in its place", [](const EditStore& s) { fs::remove(s.IndexPathFor(kPixels)); ASSERT_EQ(::mkfifo(s.IndexPathFor(kPixels).c_str(), 0600), 0); }},
      {"names a key without files (stale)", [](const EditStore& s) { fs::remove(s.PathsFor(kOld).chain); }},
      {"names a damaged chain", [](const EditStore& s) { test::WriteText(s.PathsFor(kOld).chain, "not a chain"); }},
      {"index folder is a file", [](const EditStore& s) { fs::remove_all(s.Folder() + "/index"); test::WriteText(s.Folder() + "/index", "x"); }},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const EditStore store(dir.Path());
    SaveEdited(store, 30);
    c.damage(store);
    TIEBitmap owner(4, 4, PixelFormat::BGR24);
    TIEImageEffectsList chain(&owner);
    TIOParams params;
    LoadedEdits loaded;
    ASSERT_NO_THROW(loaded = LoadNonDestructiveEdits(store, PhotoKeys{kNew, kPixels}, false, params, chain)) << c.what;
    EXPECT_FALSE(loaded.chainLoaded) << c.what;
    EXPECT_FALSE(chain.Enabled()) << c.what;
    EXPECT_FALSE(fs::exists(store.PathsFor(kNew).chain)) << c.what;
  }
}

// The entry can be pointed again: the last photo with these pixels whose edits were stored wins.
TEST(ImageDataIndex, ALaterSaveRepointsTheEntry) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  SaveEdited(store, 30);
  TIEImageEffectsList chain;
  ExposureChain(chain, 70);
  TIOParams params;
  SaveNonDestructiveEdits(store, kNew, true, &chain, false, false, params, kPixels);
  EXPECT_EQ(store.LookUpImageData(kPixels), kNew);
  TIEImageEffectsList third;
  TIOParams p;
  LoadNonDestructiveEdits(store, PhotoKeys{"22222222222222222222222222222222", kPixels}, false, p, third);
  EXPECT_EQ(ExposureOf(third), 70);
}

// The copy under the new key cannot be written (a folder stands at its name, as a read-only
// store would refuse it): the edits found apply all the same.
TEST(ImageDataIndex, EditsApplyWhenTheirCopyCannotBeWritten) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  SaveEdited(store, 30);
  TIEImageEffectsList chain;
  TIOParams params;
  LoadedEdits loaded;
  {
    // A file-size limit of one byte makes every write of the copy fail, even for root (a full
    // disk does the same): the photo still opens with its edits.
    const FileSizeLimit limit(1);
    loaded = LoadNonDestructiveEdits(store, PhotoKeys{kNew, kPixels}, false, params, chain);
  }
  EXPECT_EQ(ExposureOf(chain), 30);
  EXPECT_FALSE(fs::exists(store.PathsFor(kNew).chain));
}

TEST(ImageDataIndex, AnOddEntryUnderTheNewKeyFailsThePhoto) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  SaveEdited(store, 30);
  fs::create_directory(store.PathsFor(kNew).chain);
  TIEImageEffectsList chain;
  TIOParams params;
  // A directory where the new key's chain belongs is an odd store entry: the photo fails with a
  // message naming it rather than opening with other edits.
  EXPECT_THROW(LoadNonDestructiveEdits(store, PhotoKeys{kNew, kPixels}, false, params, chain),
               NotRegularFileError);
  EXPECT_TRUE(fs::is_directory(store.PathsFor(kNew).chain));
}

}  // namespace
}  // namespace vantrel
