/*
 * Tests how an effects chain is stored and rebuilt, how its item list and current item behave, and
 * how the preview scale follows from the owner's size. As the asserts show, a stream holds a
 * four-byte tag length, the tag "IECHAIN", a version (11300), a record count, the records, and a
 * closing marker 42. A refused header leaves the chain as it was. A damaged record is skipped or
 * stops the load, depending on whether the reading position stays in step. File saving and loading
 * go through the same stream, with `Save`, `MessageOf` and `PutI32` building and damaging bytes by
 * hand.
 */
#include "core/effects/effects_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/effects/effect_fields.h"
#include "core/effects/standard_chain.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Serialises the chain through a BinaryWriter and returns the written bytes.
std::vector<uint8_t> Save(const TIEImageEffectsList& chain) {
  BinaryWriter w;
  chain.SaveToStream(w);
  return w.TakeData();
}

// Returns the Error's text, or "(no error)" when f returns normally; other exception types pass
// through.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Writes v's four bytes at offset in host byte order, with memcpy so the position need not be
// aligned.
void PutI32(std::vector<uint8_t>& b, size_t offset, int32_t v) { std::memcpy(&b[offset], &v, 4); }

std::vector<std::string> Texts(const TIEImageEffectsList& chain) {
  std::vector<std::string> out;
  for (int i = 0; i < chain.Count(); ++i) out.push_back(chain.Items(i).AsString());
  return out;
}

// Twelve 437-byte records after the 19-byte header, plus the 4-byte end marker, give 19 + 5244 + 4
// = 5267. That puts the marker at 5263.
TEST(EffectsListStream, StandardChainIs5267BytesAndRoundTrips) {
  TIEImageEffectsList chain;
  AddStandardChain(chain);
  ASSERT_EQ(chain.Count(), 12);
  chain.Items(kSlotTone).BrightnessContrastExposure_Exposure = 30;
  const std::vector<uint8_t> bytes = Save(chain);
  ASSERT_EQ(bytes.size(), 5267u);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 11), "IECHAIN");
  int32_t v;
  std::memcpy(&v, &bytes[11], 4);
  EXPECT_EQ(v, 11300);
  std::memcpy(&v, &bytes[15], 4);
  EXPECT_EQ(v, 12);
  std::memcpy(&v, &bytes[5263], 4);
  EXPECT_EQ(v, 42);

  TIEImageEffectsList back;
  BinaryReader r(bytes);
  back.LoadFromStream(r);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(back.LoadedStreamVersion(), 11300);
  EXPECT_EQ(Save(back), bytes);
  EXPECT_EQ(Texts(back), Texts(chain));
  EXPECT_EQ(back.Items(kSlotStraighten).AsString(), "10/0/0/1/1/clWhite/1/0/0");
  EXPECT_EQ(back.Items(kSlotLensDistortion).OtherEffect_Method, 23);
}

TEST(EffectsListStream, AppendDoublesAndLoadingKeepsTheCurrentItem) {
  TIEImageEffectsList chain;
  AddStandardChain(chain);
  // Makes item 3 current; appending a load must not move it.
  chain.GetItem(3);
  const std::vector<uint8_t> bytes = Save(chain);
  BinaryReader r(bytes);
  // Loading with true appends, so 12 + 12 = 24 records.
  chain.LoadFromStream(r, true);
  EXPECT_EQ(chain.Count(), 24);
  EXPECT_EQ(chain.CurrentItemIndex(), 3);
  EXPECT_EQ(chain.Items(12 + kSlotCrop).Operation, peCrop);

  BinaryReader again(bytes);
  chain.LoadFromStream(again, false);
  EXPECT_EQ(Save(chain), bytes);

  TIEImageEffectsList copy;
  copy.Add(peLevels);
  // Assign with true appends to the one Levels record, giving 13. Plain Assign replaces the
  // contents, so the bytes match again.
  copy.Assign(chain, true);
  EXPECT_EQ(copy.Count(), 13);
  copy.Assign(chain);
  EXPECT_EQ(Save(copy), bytes);
}

TEST(EffectsListStream, RefusalsAndTheirMessages) {
  TIEImageEffectsList standard;
  AddStandardChain(standard);
  const std::vector<uint8_t> good = Save(standard);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  // Each case damages one field of an otherwise good stream.
  auto tag = good;
  tag[10] = 'X';
  cases.push_back({"tag", tag, "Invalid TIEImageEffectsList stream"});
  auto tagLength = good;
  PutI32(tagLength, 0, 1000);
  cases.push_back({"tag length", tagLength, "Invalid TIEImageEffectsList stream"});
  auto version = good;
  PutI32(version, 11, 10999);
  cases.push_back({"version 10999", version, "File stream is corrupt"});
  auto negative = good;
  PutI32(negative, 15, -1);
  cases.push_back({"count -1", negative, "File stream is corrupt"});
  auto tooMany = good;
  PutI32(tooMany, 15, 100001);
  cases.push_back({"count 100001", tooMany, "File stream is corrupt"});
  auto end = good;
  // The last four bytes are the end marker.
  PutI32(end, good.size() - 4, 43);
  cases.push_back({"end marker", end, "File stream is corrupt"});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 2),
                   "File stream is corrupt"});
  cases.push_back({"empty", {}, "File stream is corrupt"});
  for (const Case& c : cases) {
    // Refused before any record is read: the chain keeps what it had.
    TIEImageEffectsList chain;
    chain.Add(peLevels);
    BinaryReader r(c.bytes);
    EXPECT_EQ(MessageOf([&] { chain.LoadFromStream(r); }), c.message) << c.what;
    // These two fail only after the records are read, so the count is checked for the other cases
    // alone.
    if (std::string(c.what) != "end marker" && std::string(c.what) != "truncated") {
      EXPECT_EQ(chain.Count(), 1) << c.what;
    }
  }
}

TEST(EffectsListStream, ADamagedRecordIsDroppedAndReadingGoesOn) {
  TIEImageEffectsList chain;
  chain.Add(peLevels);
  chain.Add(peCrop);
  chain.Add(peRGB);
  std::vector<uint8_t> bytes = Save(chain);
  // The second record's end marker is wrong: it fails after reading exactly its own bytes.
  PutI32(bytes, 19 + 2 * 437 - 4, 7);
  TIEImageEffectsList back;
  BinaryReader r(bytes);
  back.LoadFromStream(r);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(0).Operation, peLevels);
  EXPECT_EQ(back.Items(1).Operation, peRGB);

  // A damaged tag leaves the reading position inside the record; the end marker then fails,
  // and the records read before stay.
  bytes = Save(chain);
  // 19 + 437 = 456 is where the second record starts; the byte changed is 8 bytes into it.
  bytes[19 + 437 + 8] = 'x';
  TIEImageEffectsList broken;
  BinaryReader r2(bytes);
  EXPECT_EQ(MessageOf([&] { broken.LoadFromStream(r2); }), "File stream is corrupt");
  EXPECT_GE(broken.Count(), 1);
  EXPECT_EQ(broken.Items(0).Operation, peLevels);
}

TEST(EffectsListStream, FileSaveReplacesAtomicallyAndLoadReportsMissingFiles) {
  test::TempDir dir;
  const std::string path = dir.Path() + "/KEY.ndeg";
  TIEImageEffectsList chain;
  AddStandardChain(chain);
  chain.SaveToFile(path);
  chain.Items(kSlotLevels).Levels_MidTone = 100;
  chain.SaveToFile(path);
  TIEImageEffectsList back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Items(kSlotLevels).Levels_MidTone, 100);
  // The second save replaces the first; the file holds exactly one chain.
  EXPECT_EQ(ReadWholeFile(path).size(), 5267u);
  EXPECT_THROW(back.LoadFromFile(dir.Path() + "/missing.ndeg"), FileError);
  // A failed load leaves the twelve records already there.
  EXPECT_EQ(back.Count(), 12);
}

TEST(EffectsList, ItemsAndTheCurrentItem) {
  TIEImageEffectsList chain;
  EXPECT_TRUE(chain.Enabled());  // no owner: active
  EXPECT_EQ(MessageOf([&] { chain.CurrentItem(); }), "Current Item is invalid");
  EXPECT_EQ(chain.Add(peLevels), 0);
  EXPECT_EQ(chain.Add(peCrop), 1);
  EXPECT_EQ(chain.CurrentItem().Operation, peCrop);
  TIEImageEffect rgb;
  rgb.Operation = peRGB;
  // Insert returns the new index and makes it current; -1 appends, here at index 3.
  EXPECT_EQ(chain.Insert(1, rgb), 1);
  EXPECT_EQ(chain.CurrentItemIndex(), 1);
  EXPECT_EQ(chain.Insert(-1, rgb), 3);
  EXPECT_EQ(chain.GetItem(0).Operation, peLevels);
  EXPECT_EQ(chain.CurrentItemIndex(), 0);
  chain.SetItem(0, rgb);
  EXPECT_EQ(chain.Items(0).Operation, peRGB);
  chain.Delete(3);
  EXPECT_EQ(chain.Count(), 3);
  EXPECT_THROW(chain.Items(3), Error);
  chain.Clear();
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_THROW(chain.CurrentItem(), Error);
}

// The scale is the inverse of FastPreviewReduction. 6000 x 4000 gives 3.75 and 4000 x 3000 gives
// 2.5, in line with a 1600-wide preview. 1600 x 1250 and 1600 x 1200 stay at 1.0, and 1601 x 10
// gives 1601 / 1600.
TEST(GetPreviewScale, InvertsTheReduction) {
  struct Case {
    int w, h;
    double scale;
  };
  const Case cases[] = {
      {6000, 4000, 3.75}, {1600, 1200, 1.0}, {2000, 1000, 1.25}, {4000, 3000, 2.5},
      {1600, 1250, 1.0},  {1601, 10, 1601.0 / 1600},
  };
  for (const Case& c : cases) {
    TIEBitmap owner(c.w, c.h, PixelFormat::Gray8);
    TIEImageEffectsList chain(&owner);
    // A chain attached to a bitmap starts disabled and then reports 1.0.
    EXPECT_EQ(chain.GetPreviewScale(), 1.0);  // disabled
    chain.SetEnabled(true);
    EXPECT_DOUBLE_EQ(chain.GetPreviewScale(), c.scale) << c.w << "x" << c.h;
    if (c.scale != 1.0) {
      EXPECT_DOUBLE_EQ(1.0 / FastPreviewReduction(c.w, c.h), c.scale);
    }
  }
}

}  // namespace
}  // namespace vantrel
