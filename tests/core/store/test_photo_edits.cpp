#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/effects/effects_list.h"
#include "core/params/io_params.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

const std::string kKey = "00112233445566778899AABBCCDDEEFF";

// Two records, the second disabled: the stored chain keeps both.
void BuildChain(TIEImageEffectsList& chain, bool firstEnabled) {
  TIEImageEffect& exposure = chain.GetItem(chain.Add(peBrightnessContrastExposure));
  exposure.BrightnessContrastExposure_Exposure = 25;
  exposure.Enabled = firstEnabled;
  TIEImageEffect& crop = chain.GetItem(chain.Add(peCrop));
  crop.Crop_Left = 7;
  crop.Enabled = false;
}

std::string Describe(const TIEImageEffectsList& chain) {
  std::string s;
  for (int i = 0; i < chain.Count(); ++i)
    s += std::to_string(chain.Items(i).Enabled) + chain.Items(i).AsString() + "\n";
  return s;
}

TEST(PhotoEdits, AnyEffectEnabled) {
  EXPECT_FALSE(AnyEffectEnabled(nullptr));
  TIEImageEffectsList chain;  // no owner: switched on
  EXPECT_FALSE(AnyEffectEnabled(&chain));
  BuildChain(chain, false);
  EXPECT_FALSE(AnyEffectEnabled(&chain));
  chain.Items(1).Enabled = true;
  EXPECT_TRUE(AnyEffectEnabled(&chain));
  TIEBitmap owner(2, 2, PixelFormat::BGR24);
  TIEImageEffectsList off(&owner);  // a bitmap's chain starts switched off
  BuildChain(off, true);
  EXPECT_FALSE(AnyEffectEnabled(&off));
}

// The chain goes to KEY.ndeg in its stream form and comes back record for record, under the
// key alone (so for any copy of the photo); disabling every record and saving deletes it.
TEST(PhotoEdits, ChainSavedAndRestored) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  TIEImageEffectsList chain;
  BuildChain(chain, true);
  TIOParams params;
  const auto saved = SaveNonDestructiveEdits(store, kKey, true, &chain, false, true, params);
  EXPECT_TRUE(saved.chainWritten);
  EXPECT_FALSE(saved.rawParamsWritten);  // a JPEG never gets a .nder
  BinaryWriter expected;
  chain.SaveToStream(expected);
  EXPECT_EQ(test::ReadBytes(store.PathsFor(kKey).chain), expected.Data());
  EXPECT_FALSE(std::filesystem::exists(store.PathsFor(kKey).rawParams));

  TIEBitmap photo(4, 4, PixelFormat::BGR24);
  photo.Fill(TRGB{1, 2, 3});
  TIEImageEffectsList opened(&photo);
  const auto loaded = LoadNonDestructiveEdits(store, kKey, false, params, opened);
  EXPECT_TRUE(loaded.chainLoaded);
  EXPECT_TRUE(opened.Enabled());
  EXPECT_EQ(Describe(opened), Describe(chain));

  for (int i = 0; i < chain.Count(); ++i) chain.Items(i).Enabled = false;
  const auto deleted = SaveNonDestructiveEdits(store, kKey, true, &chain, false, false, params);
  EXPECT_TRUE(deleted.chainDeleted);
  EXPECT_FALSE(std::filesystem::exists(store.PathsFor(kKey).chain));

  // Opening without a stored chain switches the chain off.
  LoadNonDestructiveEdits(store, kKey, false, params, opened);
  EXPECT_FALSE(opened.Enabled());
}

TEST(PhotoEdits, RawOptionsResetThenRestoredForRawPhotosOnly) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  TIOParams developed;
  developed.RAW_Bright = 1.7;
  developed.RAW_UseCameraWB = false;
  developed.RAW_Interpolation = ieRAWInterpolationAHD;
  const auto saved = SaveNonDestructiveEdits(store, kKey, true, nullptr, true, true, developed);
  EXPECT_TRUE(saved.rawParamsWritten);
  EXPECT_TRUE(saved.clearRawSettingsChanged);
  EXPECT_EQ(test::ReadBytes(store.PathsFor(kKey).rawParams), developed.SaveToBytes());

  // A RAW photo with stored options gets exactly those back.
  TIOParams view;
  view.RAW_Bright = 0.3;
  TIEImageEffectsList chain;
  EXPECT_TRUE(LoadNonDestructiveEdits(store, kKey, true, view, chain).rawParamsLoaded);
  EXPECT_EQ(view.RAW_Bright, 1.7);
  EXPECT_FALSE(view.RAW_UseCameraWB);
  EXPECT_EQ(view.RAW_Interpolation, ieRAWInterpolationAHD);

  // A RAW photo without stored options starts from the reset values; the size options stay.
  TIOParams other;
  other.RAW_Bright = 0.3;
  other.RAW_HalfSize = true;
  other.RAW_QuickInterpolate = true;
  other.RAW_AutoBright = true;
  EXPECT_FALSE(LoadNonDestructiveEdits(store, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true, other, chain)
                   .rawParamsLoaded);
  EXPECT_EQ(other.RAW_Bright, 1.0);
  EXPECT_EQ(other.RAW_Gamma, 2.222);
  EXPECT_EQ(other.RAW_GammaToeSlope, 4.5);
  EXPECT_TRUE(other.RAW_UseAutoWB);
  EXPECT_TRUE(other.RAW_UseCameraWB);
  EXPECT_FALSE(other.RAW_QuickInterpolate);
  EXPECT_FALSE(other.RAW_AutoBright);
  EXPECT_EQ(other.RAW_OutputColorSpace, iercsSRGB);
  EXPECT_TRUE(other.RAW_HalfSize);

  // A JPEG never reads a .nder and keeps its options as they are.
  TIOParams jpeg;
  jpeg.RAW_Bright = 0.3;
  EXPECT_FALSE(LoadNonDestructiveEdits(store, kKey, false, jpeg, chain).rawParamsLoaded);
  EXPECT_EQ(jpeg.RAW_Bright, 0.3);
}

TEST(PhotoEdits, DamagedStoreFilesRaiseTheirFormatErrors) {
  test::TempDir dir;
  const EditStore store(dir.Path());
  test::WriteText(store.PathsFor(kKey).chain, "not a chain");
  TIOParams params;
  TIEImageEffectsList chain;
  EXPECT_THROW(LoadNonDestructiveEdits(store, kKey, false, params, chain), Error);

  test::WriteText(store.PathsFor(kKey).rawParams, "not a parameter set");
  try {
    LoadNonDestructiveEdits(store, kKey, true, params, chain);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), kInvalidIOParamsStream);
  }
}

}  // namespace
}  // namespace vantrel
