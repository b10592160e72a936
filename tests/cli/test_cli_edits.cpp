// Stored edits made and read from the command line: edits show/copy/clear work on the store the
// window and the export use, refuse bad arguments before any photo is touched, and a store whose
// index lacks entries heals so that another program's metadata rewrite loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/util/binary_stream.h"
#include "support/test_photo.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// The editor's chain with the exposure (slot 2) and the levels' input black (slot 3) set and on.
std::vector<uint8_t> EditedChain(int exposure, int levelsBlack) {
  TIEImageEffectsList chain;
  AddStandardChain(chain);
  chain.Items(kSlotTone).BrightnessContrastExposure_Exposure = exposure;
  chain.Items(kSlotTone).Enabled = true;
  chain.Items(kSlotLevels).Levels_Shadow_ = static_cast<uint8_t>(levelsBlack);
  chain.Items(kSlotLevels).Enabled = true;
  BinaryWriter writer;
  chain.SaveToStream(writer);
  return writer.TakeData();
}

// Stores a chain under the photo's MD5 key only, as an earlier version or a copied store left it:
// no index entry.
void StoreWithoutIndex(const std::string& store, const std::string& photo, const std::vector<uint8_t>& chain) {
  fs::create_directories(store);
  const EditStore s(store);
  s.WriteFile(s.PathsFor(ComputePhotoKeys(photo).md5).chain, chain);
}

// The stored chain of a photo under its own key, or an empty list when there is none.
struct Stored {
  bool exists = false;
  int exposure = 0;
  bool toneOn = false;
  int levelsBlack = 0;
  bool levelsOn = false;
};
Stored StoredChainOf(const std::string& store, const std::string& photo) {
  const EditStore s(store);
  const auto bytes = s.ReadFileIfExists(s.PathsFor(ComputePhotoKeys(photo).md5).chain);
  if (!bytes) return {};
  TIEImageEffectsList chain;
  BinaryReader reader(*bytes);
  chain.LoadFromStream(reader, false);
  return {true, chain.Items(kSlotTone).BrightnessContrastExposure_Exposure, chain.Items(kSlotTone).Enabled,
          chain.Items(kSlotLevels).Levels_Shadow_, chain.Items(kSlotLevels).Enabled};
}

std::string IndexEntryOf(const std::string& store, const std::string& photo) {
  return EditStore(store).LookUpImageData(ComputePhotoKeys(photo).imageData);
}

TEST(CliEdits, CopyAllOrSomeSlotsAndClear) {
  test::TempDir d;
  const std::string store = d / "store", a = d / "a.jpg", b = d / "b.jpg", c = d / "c.jpg";
  test::WriteTestPhoto(a, 64, 48);
  test::WriteTestPhoto(b, 60, 40);
  test::WriteTestPhoto(c, 50, 30);
  StoreWithoutIndex(store, a, EditedChain(25, 10));
  StoreWithoutIndex(store, c, EditedChain(-40, 0));

  // The whole chain, as Paste Edits stores it; --store may come anywhere among the options.
  auto r = RunCli({"edits", "copy", b, "--from", a, "--store", store});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "copied " + b + "\n");
  Stored s = StoredChainOf(store, b);
  EXPECT_TRUE(s.exists && s.toneOn && s.levelsOn);
  EXPECT_EQ(s.exposure, 25);
  EXPECT_EQ(s.levelsBlack, 10);
  EXPECT_EQ(IndexEntryOf(store, b), ComputePhotoKeys(b).md5);
  r = RunCli({"edits", "copy", "--store", store, "--from", a, b});
  EXPECT_EQ(r.out, "unchanged " + b + "\n");

  // Only the levels onto c: its own exposure stays.
  r = RunCli({"edits", "--store", store, "copy", "--from", a, "--slots", "levels", c});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  s = StoredChainOf(store, c);
  EXPECT_EQ(s.exposure, -40);
  EXPECT_TRUE(s.toneOn);
  EXPECT_EQ(s.levelsBlack, 10);
  EXPECT_TRUE(s.levelsOn);

  // Clearing the light slot (by number) leaves the levels; clearing the levels too removes the file.
  r = RunCli({"edits", "clear", "--slots", "2", "--store", store, c});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  s = StoredChainOf(store, c);
  EXPECT_TRUE(s.exists);
  EXPECT_FALSE(s.toneOn);
  EXPECT_EQ(s.exposure, 0);
  EXPECT_TRUE(s.levelsOn);
  r = RunCli({"edits", "clear", "--slots", "levels", "--store", store, c});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(StoredChainOf(store, c).exists);

  // A whole clear of a photo whose pixels are also another copy's: the copy's edits are not found
  // for it afterwards through the index.
  const std::string copy = d / "b copy.jpg";
  fs::copy_file(b, copy);
  if (test::HaveTool("exiftool")) {
    ASSERT_EQ(test::RunProcess("exiftool", {"-q", "-overwrite_original", "-XMP:Rating=3", copy}).exitCode, 0);
    ASSERT_NE(ComputePhotoKeys(copy).md5, ComputePhotoKeys(b).md5);
    r = RunCli({"edits", "show", "--store", store, copy});
    EXPECT_NE(r.out.find("\"found\": \"index\""), std::string::npos) << r.out;
    r = RunCli({"edits", "clear", "--store", store, copy});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "cleared " + copy + "\n");
    r = RunCli({"edits", "show", "--store", store, copy});
    EXPECT_NE(r.out.find("\"found\": null"), std::string::npos) << r.out;
    EXPECT_TRUE(StoredChainOf(store, b).exists);  // the original keeps its edits
  }
}

// Fields set by the names chain dump gives them: the slot is switched on, the photo's other
// slots stay; a bad name or value is refused before any photo is touched.
TEST(CliEdits, SetFieldsOfTheEditorsChain) {
  test::TempDir d;
  const std::string store = d / "store", a = d / "a.jpg", b = d / "b.jpg";
  test::WriteTestPhoto(a, 64, 48);
  test::WriteTestPhoto(b, 60, 40);
  StoreWithoutIndex(store, a, EditedChain(25, 10));
  fs::create_directories(store);

  auto r = RunCli({"edits", "set", "BrightnessContrastExposure_Exposure=-30", "BrightnessContrastExposure_Gamma=1.5",
                   "--store", store, a, b});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "set " + a + "\nset " + b + "\n");
  for (const std::string& photo : {a, b}) {
    const Stored s = StoredChainOf(store, photo);
    EXPECT_TRUE(s.exists && s.toneOn) << photo;
    EXPECT_EQ(s.exposure, -30) << photo;
  }
  EXPECT_EQ(StoredChainOf(store, a).levelsBlack, 10);  // a's levels stay
  EXPECT_FALSE(StoredChainOf(store, b).levelsOn);
  r = RunCli({"edits", "show", "--store", store, b});
  EXPECT_NE(r.out.find("\"BrightnessContrastExposure_Gamma\": 1.5"), std::string::npos) << r.out;
  EXPECT_EQ(IndexEntryOf(store, b), ComputePhotoKeys(b).md5);

  const struct {
    const char* assignment;
    const char* message;
  } bad[] = {
      {"BrightnessContrastExposure_Exposur=3", "unknown field \"BrightnessContrastExposure_Exposur\""},
      {"BrightnessContrastExposure_Exposure=101", "bad value \"101\" for BrightnessContrastExposure_Exposure"},
      {"BrightnessContrastExposure_Exposure=2.5", "bad value \"2.5\""},
      {"BrightnessContrastExposure_Exposure=", "bad value"},
      {"BrightnessContrastExposure_Gamma=0", "bad value \"0\" for BrightnessContrastExposure_Gamma"},
      {"Operation=3", "unknown field \"Operation\""},
  };
  for (const auto& c : bad) {
    r = RunCli({"edits", "set", "BrightnessContrastExposure_Exposure=5", c.assignment, "--store", store, a, b});
    EXPECT_EQ(r.exitCode, 2) << c.assignment;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(StoredChainOf(store, a).exposure, -30) << c.assignment;
    EXPECT_EQ(StoredChainOf(store, b).exposure, -30) << c.assignment;
  }
}

TEST(CliEdits, BadArgumentsTouchNoPhoto) {
  test::TempDir d;
  const std::string store = d / "store", a = d / "a.jpg", b = d / "b.jpg";
  test::WriteTestPhoto(a, 64, 48);
  test::WriteTestPhoto(b, 60, 40);
  StoreWithoutIndex(store, a, EditedChain(25, 10));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"edits", "copy", "--from", a, "--slots", "light,exposure", b}, 2, "unknown slot \"exposure\""},
      {{"edits", "copy", "--from", b, a}, 1, "has no stored edits"},
      {{"edits", "copy", b}, 2, "needs --from PHOTO"},
      {{"edits", "paint", b}, 2, "unknown mode \"paint\""},
      {{"edits", "show", "--slots", "crop", b}, 2, "--slots belongs to"},
      {{"edits", "show", "--store", d / "nowhere", b}, 2, "does not exist"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--store") == args.end()) args.insert(args.begin() + 2, {"--store", store});
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(StoredChainOf(store, b).exists) << c.message;
    EXPECT_EQ(StoredChainOf(store, a).exposure, 25) << c.message;
  }
  // A photo that cannot be read fails on its own line; the others are changed.
  const auto r = RunCli({"edits", "copy", "--store", store, "--from", a, d / "missing.jpg", b});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "copied " + b + "\n");
  EXPECT_NE(r.err.find("missing.jpg"), std::string::npos) << r.err;
}

// Edits stored without an index entry: found under the MD5 key they heal it (show, export), or
// `store reindex` records it; then exiftool's rewrite of the photo's metadata keeps them.
TEST(CliEdits, AStoreWithoutIndexHeals) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir d;
  const std::string store = d / "store";
  fs::create_directories(d / "photos");
  fs::create_directories(d / "out");
  const std::string viaShow = d / "photos/a.jpg", viaExport = d / "photos/b.jpg", viaReindex = d / "photos/c.jpg",
                    untouched = d / "photos/d.jpg";
  int w = 64;
  for (const std::string& p : {viaShow, viaExport, viaReindex, untouched}) {
    test::WriteTestPhoto(p, w, 40);
    StoreWithoutIndex(store, p, EditedChain(60, 0));
    w -= 4;
  }
  fs::remove(EditStore(store).PathsFor(ComputePhotoKeys(untouched).md5).chain);  // d has no edits

  auto r = RunCli({"edits", "show", "--store", store, viaShow});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"found\": \"md5\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"BrightnessContrastExposure_Exposure\": 60"), std::string::npos) << r.out;
  EXPECT_EQ(IndexEntryOf(store, viaShow), ComputePhotoKeys(viaShow).md5);

  r = RunCli({"export", "--out", d / "out", "--store", store, viaExport});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(IndexEntryOf(store, viaExport), ComputePhotoKeys(viaExport).md5);

  EXPECT_EQ(IndexEntryOf(store, viaReindex), "");
  r = RunCli({"store", "reindex", d / "photos", "--store", store});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "recorded " + viaReindex + "\n4 photos, 3 with stored edits, 1 index entries recorded\n");
  EXPECT_EQ(IndexEntryOf(store, viaReindex), ComputePhotoKeys(viaReindex).md5);
  EXPECT_EQ(IndexEntryOf(store, untouched), "");

  for (const std::string& p : {viaShow, viaExport, viaReindex}) {
    ASSERT_EQ(test::RunProcess("exiftool", {"-q", "-overwrite_original", "-XMP:Rating=4", p}).exitCode, 0);
    r = RunCli({"edits", "show", "--store", store, p});
    EXPECT_NE(r.out.find("\"found\": \"index\""), std::string::npos) << p << "\n" << r.out;
    EXPECT_NE(r.out.find("\"BrightnessContrastExposure_Exposure\": 60"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace vantrel
