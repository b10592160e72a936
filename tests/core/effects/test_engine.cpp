// The engine's bookkeeping, tested with stand-in operations (so the results are known exactly
// whatever the real algorithms do): change states, the fast preview, crop-margin scaling,
// automatic-enhancement baking, failure recovery, Apply, Clear and IE_Reset.
#include <gtest/gtest.h>

#include "core/effects/effects_list.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

// peRGB adds RGB_R_ to red; peCrop cuts its margins at the scale it is given; peAutoEnhance
// adds 1 to blue. Every call is counted and the crop margins it cut are kept.
struct FakeOps {
  int calls = 0;
  int autoEnhanceCalls = 0;
  std::vector<TPreviewEffect> applied;
  int cropSeen[4] = {0, 0, 0, 0};
  bool failOnCrop = false;

  TIEImageEffectsList::EffectApplier Applier() {
    return [this](TIEBitmap& b, const TIEImageEffect& e, const PreviewScale& s) {
      ++calls;
      applied.push_back(e.Operation);
      switch (e.Operation) {
        case peRGB:
          for (int y = 0; y < b.Height(); ++y) {
            TRGB* row = b.RGBRow(y);
            for (int x = 0; x < b.Width(); ++x) row[x].r = ClampByte(row[x].r + e.RGB_R_);
          }
          return true;
        case peAutoEnhance:
          ++autoEnhanceCalls;
          for (int y = 0; y < b.Height(); ++y) {
            TRGB* row = b.RGBRow(y);
            for (int x = 0; x < b.Width(); ++x) row[x].b = ClampByte(row[x].b + 1);
          }
          return true;
        case peCrop: {
          const int l = ScaledMargin(e.Crop_Left, s.x), t = ScaledMargin(e.Crop_Top, s.y);
          const int r = ScaledMargin(e.Crop_Right, s.x), bottom = ScaledMargin(e.Crop_Bottom, s.y);
          cropSeen[0] = l, cropSeen[1] = t, cropSeen[2] = r, cropSeen[3] = bottom;
          if (failOnCrop) throw Error("crop failed");
          b = b.Crop(l, t, b.Width() - l - r, b.Height() - t - bottom);
          return true;
        }
        default:
          return false;
      }
    };
  }
};

TIEBitmap Gradient(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  for (int y = 0; y < b.Height(); ++y) {
    TRGB* row = b.RGBRow(y);
    for (int x = 0; x < b.Width(); ++x) row[x] = CreateRGB(uint8_t(x), uint8_t(y), uint8_t(x + y));
  }
  return b;
}

struct Fixture {
  explicit Fixture(int w, int h, bool marker) : owner(Gradient(w, h)), chain(&owner) {
    ChainView view;
    if (marker) view.Tag = kFastPreviewMarker;
    view.OnImageChange = [this] {
      ++notifications;
      chain.Update(false);  // what the view's repaint does
    };
    chain.SetView(view);
    chain.SetEffectApplier(ops.Applier());
    chain.SetEnabled(true);
  }
  TIEBitmap owner;
  TIEImageEffectsList chain;
  FakeOps ops;
  int notifications = 0;
};

TEST(Engine, ChangeStateWalk) {
  Fixture f(8, 4, false);
  EXPECT_FALSE(TIEImageEffectsList(&f.owner).Enabled());  // a chain for a bitmap starts off
  const TIEBitmap original = f.owner;
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);  // empty chain, empty state

  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 10;
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);
  f.chain.Update();
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);
  EXPECT_EQ(f.owner.RGBRow(0)[3].r, 3 + 10);

  // No change: nothing runs, however often asked.
  const int calls = f.ops.calls;
  for (int i = 0; i < 3; ++i) f.chain.Update();
  EXPECT_EQ(f.ops.calls, calls);

  // One record appended: only it runs, on the current pixels (even though disabled).
  TIEImageEffect more;
  more.Operation = peRGB;
  more.RGB_R_ = 5;
  more.Enabled = false;
  f.chain.Add(more);
  EXPECT_EQ(f.chain.ChangeState(), eccAddedNew);
  f.chain.Update();
  EXPECT_EQ(f.ops.calls, calls + 1);
  EXPECT_EQ(f.owner.RGBRow(0)[3].r, 3 + 15);

  // A parameter change recomputes from the original; the disabled record is skipped now.
  f.chain.Items(0).RGB_R_ = 20;
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);
  f.chain.Update();
  EXPECT_EQ(f.owner.RGBRow(0)[3].r, 3 + 20);

  // Two records appended at once, a deletion, an insertion before the end: all full changes.
  f.chain.Add(peRGB);
  f.chain.Add(peRGB);
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);
  f.chain.Update();
  f.chain.Delete(3);
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);
  f.chain.Update();
  f.chain.Insert(0, more);
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);
  f.chain.Update();
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);

  // A full update recomputes and notifies once; the view's own Update finds nothing to do.
  const int before = f.ops.calls;
  f.notifications = 0;
  f.chain.Update(true);
  EXPECT_EQ(f.notifications, 1);
  EXPECT_EQ(f.ops.calls, before + 2);  // the two enabled records

  // Disabling restores the original pixels exactly and discards the records.
  f.chain.SetEnabled(false);
  EXPECT_TRUE(f.owner.SamePixels(original));
  EXPECT_EQ(f.chain.Count(), 0);
  EXPECT_TRUE(f.chain.HasOriginalBitmap());
}

TEST(Engine, FastPreviewSizeAndScaledCropMargins) {
  Fixture f(4000, 3000, true);
  TIEImageEffect& crop = f.chain.Items(f.chain.Add(peCrop));
  crop.Crop_Left = crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = 100;
  f.chain.Update();
  ASSERT_NE(f.chain.FastPreviewBitmap(), nullptr);
  EXPECT_EQ(f.chain.FastPreviewBitmap()->Width(), 1600);
  EXPECT_EQ(f.chain.FastPreviewBitmap()->Height(), 1200);
  EXPECT_EQ(f.ops.cropSeen[0], 40);
  EXPECT_EQ(f.ops.cropSeen[1], 40);
  EXPECT_EQ(f.ops.cropSeen[3], 40);
  EXPECT_EQ(f.owner.Width(), 1520);
  EXPECT_EQ(f.owner.Height(), 1120);
  EXPECT_EQ(crop.Crop_Left, 100);
  EXPECT_EQ(crop.Crop_Bottom, 100);
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);
  EXPECT_EQ(f.chain.OriginalBitmap().Width(), 4000);

  // The same chain for a view without the marker works at full resolution.
  Fixture full(4000, 3000, false);
  TIEImageEffect& c2 = full.chain.Items(full.chain.Add(peCrop));
  c2.Crop_Left = c2.Crop_Top = c2.Crop_Right = c2.Crop_Bottom = 100;
  full.chain.Update();
  EXPECT_EQ(full.chain.FastPreviewBitmap(), nullptr);
  EXPECT_EQ(full.owner.Width(), 3800);
  EXPECT_EQ(full.owner.Height(), 2800);
}

// Switching the chain on for a photo the view shows reduced moves the photo into the list
// instead of copying it: the view shows the unedited preview at once, the list holds the one
// full-size copy, and switching off gives it back unchanged, with records or without.
TEST(Engine, SwitchingOnALargePhotoMovesItAndOffGivesItBack) {
  Fixture f(4000, 3000, true);
  EXPECT_EQ(f.owner.Width(), 1600);
  EXPECT_EQ(f.owner.Height(), 1200);
  ASSERT_NE(f.chain.FastPreviewBitmap(), nullptr);
  EXPECT_TRUE(f.owner.SamePixels(*f.chain.FastPreviewBitmap()));
  const TIEBitmap photo = Gradient(4000, 3000);
  EXPECT_TRUE(f.chain.OriginalBitmap().SamePixels(photo));

  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 1;
  f.chain.Update();
  EXPECT_EQ(f.owner.Width(), 1600);
  f.chain.SetEnabled(false);
  EXPECT_TRUE(f.owner.SamePixels(photo));
  EXPECT_EQ(f.chain.FastPreviewBitmap(), nullptr);

  // Without records too: the view is never left with the preview as its photo.
  f.chain.SetEnabled(true);
  f.chain.Update(true);
  f.chain.SetEnabled(false);
  EXPECT_TRUE(f.owner.SamePixels(photo));

  // A view without the marker keeps its full-size photo; the list copies it.
  Fixture full(4000, 3000, false);
  EXPECT_TRUE(full.owner.SamePixels(photo));
  EXPECT_TRUE(full.chain.OriginalBitmap().SamePixels(photo));
}

TEST(Engine, PreviewOfA2160000PixelImageIs1600x1067) {
  Fixture f(1800, 1200, true);
  f.chain.Update(true);  // no records: the owner becomes the preview itself
  EXPECT_EQ(f.owner.Width(), 1600);
  EXPECT_EQ(f.owner.Height(), 1067);
}

TEST(Engine, AutoEnhancementIsBakedIntoThePreviewOncePerParameterSet) {
  Fixture f(1200, 900, true);
  TIEImageEffect& rgb = f.chain.Items(f.chain.Add(peRGB));
  f.chain.Update();
  EXPECT_EQ(f.chain.FastPreviewBitmap(), nullptr);  // small and no enhancement: full size

  TIEImageEffect ae;
  ae.Operation = peAutoEnhance;
  f.chain.Insert(0, ae);
  TIEImageEffect& enhance = f.chain.Items(0);
  rgb.RGB_R_ = 7;
  f.chain.Update();
  ASSERT_NE(f.chain.FastPreviewBitmap(), nullptr);
  EXPECT_EQ(f.chain.FastPreviewBitmap()->Width(), 1200);  // a full-size private copy
  EXPECT_EQ(f.ops.autoEnhanceCalls, 1);
  EXPECT_TRUE(enhance.Enabled);  // switched back on after the update
  const TRGB px = f.owner.RGBRow(2)[5];
  EXPECT_EQ(px, CreateRGB(5 + 7, 2, 7 + 1));  // red x, green y, blue x + y

  rgb.RGB_R_ = 9;  // another slider: the enhanced preview is reused
  f.chain.Update();
  EXPECT_EQ(f.ops.autoEnhanceCalls, 1);
  EXPECT_EQ(f.owner.RGBRow(2)[5], CreateRGB(5 + 9, 2, 7 + 1));

  enhance.AutoEnhance_Method = 4;  // its own parameters: computed again
  f.chain.Update();
  EXPECT_EQ(f.ops.autoEnhanceCalls, 2);
  EXPECT_EQ(f.owner.RGBRow(2)[5], CreateRGB(5 + 9, 2, 7 + 1));

  enhance.Enabled = false;  // the baked enhancement is dropped with it
  f.chain.Update();
  EXPECT_EQ(f.ops.autoEnhanceCalls, 2);
  EXPECT_EQ(f.owner.RGBRow(2)[5], CreateRGB(5 + 9, 2, 7));
  EXPECT_EQ(f.chain.FastPreviewBitmap(), nullptr);  // nothing needs a preview any more
}

TEST(Engine, ARefreshOfThePreviewOnlyReadsTheRecords) {
  Fixture f(4000, 3000, true);
  TIEImageEffect& enhance = f.chain.Items(f.chain.Add(peAutoEnhance));
  TIEImageEffect& crop = f.chain.Items(f.chain.Add(peCrop));
  crop.Crop_Left = crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = 100;
  int calls = 0;
  auto fake = f.ops.Applier();
  // What every call sees of both records while the update runs.
  f.chain.SetEffectApplier([&](TIEBitmap& b, const TIEImageEffect& e, const PreviewScale& s) {
    ++calls;
    EXPECT_TRUE(enhance.Enabled);
    EXPECT_EQ(crop.Crop_Left, 100);
    EXPECT_EQ(crop.Crop_Bottom, 100);
    return fake(b, e, s);
  });
  f.chain.Update();
  EXPECT_EQ(calls, 2);  // the enhancement baked into the preview, then the crop
  EXPECT_EQ(f.ops.cropSeen[0], 40);  // 100 * 1600 / 4000
  EXPECT_EQ(f.owner.Width(), 1520);
}

TEST(Engine, AFailingAlgorithmLeavesMarginsAndFlagsRestored) {
  Fixture f(4000, 3000, true);
  f.chain.Add(peAutoEnhance);
  TIEImageEffect& crop = f.chain.Items(f.chain.Add(peCrop));
  crop.Crop_Left = crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = 100;
  f.ops.failOnCrop = true;
  EXPECT_THROW(f.chain.Update(), Error);
  EXPECT_EQ(f.ops.cropSeen[0], 40);
  EXPECT_EQ(crop.Crop_Left, 100);
  EXPECT_EQ(crop.Crop_Top, 100);
  EXPECT_TRUE(f.chain.Items(0).Enabled);
  EXPECT_EQ(f.chain.ChangeState(), eccChanged);  // nothing was recorded as done

  f.ops.failOnCrop = false;
  f.chain.Update();  // the guard was released: this update runs
  EXPECT_EQ(f.owner.Width(), 1520);
  EXPECT_EQ(f.ops.autoEnhanceCalls, 1);  // the baked preview survived the failure
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);
}

TEST(Engine, ApplyBakesAtFullResolutionAndEmptiesTheChain) {
  TIEImageEffectsList loose;
  EXPECT_THROW(
      {
        try {
          loose.Apply();
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "Cannot apply unless attached to a TIEBitmap");
          throw;
        }
      },
      Error);
  TIEBitmap bitmap = Gradient(4, 4);
  TIEImageEffectsList off(&bitmap);
  try {
    off.Apply();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Effects Chain is not active");
  }

  Fixture f(2000, 1000, true);
  int undo = 0;
  ChainView view = f.chain.View();
  view.SaveUndo = [&](const TIEBitmap& original) {
    ++undo;
    EXPECT_EQ(original.Width(), 2000);
  };
  f.chain.SetView(view);
  TIEImageEffect& crop = f.chain.Items(f.chain.Add(peCrop));
  crop.Crop_Left = 100;
  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 1;
  f.chain.Update();
  EXPECT_EQ(f.owner.Width(), 1520);  // preview: 1600 - Round(100 * 0.8)
  f.chain.Apply();
  EXPECT_EQ(undo, 1);
  EXPECT_EQ(f.owner.Width(), 1900);
  EXPECT_EQ(f.owner.RGBRow(0)[0].r, 100 + 1);
  EXPECT_EQ(f.chain.Count(), 0);
  EXPECT_TRUE(f.chain.Enabled());
  EXPECT_TRUE(f.chain.OriginalBitmap().SamePixels(f.owner));
  EXPECT_EQ(f.chain.ChangeState(), eccNoChange);
}

TEST(Engine, LoadingIntoAnEnabledChainRestoresTheOriginalFirst) {
  Fixture f(8, 8, false);
  const TIEBitmap original = f.owner;
  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 50;
  f.chain.Update();
  BinaryWriter w;
  f.chain.SaveToStream(w);
  f.notifications = 0;
  BinaryReader r(w.Data());
  f.chain.SetEffectApplier(
      [](TIEBitmap&, const TIEImageEffect&, const PreviewScale&) { return true; });
  f.chain.LoadFromStream(r);
  EXPECT_TRUE(f.owner.SamePixels(original));  // neither the view's update applied anything
  EXPECT_GE(f.notifications, 1);
  EXPECT_EQ(f.chain.Count(), 1);
}

TEST(Engine, ClearAndReset) {
  Fixture f(8, 8, false);
  const TIEBitmap original = f.owner;
  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 50;
  f.chain.Update();
  f.chain.Clear();
  EXPECT_TRUE(f.owner.SamePixels(original));
  EXPECT_EQ(f.chain.Count(), 0);

  // IE_Reset(false): the owner's current pixels become the new original, records go, the
  // owner is not touched.
  f.chain.Items(f.chain.Add(peRGB)).RGB_R_ = 50;
  f.chain.Update();
  const TIEBitmap edited = f.owner;
  f.chain.IE_Reset(false);
  EXPECT_EQ(f.chain.Count(), 0);
  EXPECT_TRUE(f.chain.Enabled());
  EXPECT_TRUE(f.owner.SamePixels(edited));
  EXPECT_TRUE(f.chain.OriginalBitmap().SamePixels(edited));

  f.chain.IE_Reset(true);
  EXPECT_FALSE(f.chain.Enabled());
  EXPECT_FALSE(f.chain.HasOriginalBitmap());
  EXPECT_TRUE(f.owner.SamePixels(edited));
}

// A quarter turn as the first enabled record reads the source straight into the owner (no copy
// first); the result must be what copying and applying every record gives, for each turn, after
// a disabled first record, with alpha, and on later moves that reuse the owner's buffer.
TEST(Engine, AQuarterTurnFirstGivesTheCopyAndApplyResult) {
  TIEBitmap original = Gradient(37, 23);
  original.AddAlpha(255);
  original.AlphaLine(4)[9] = 40;
  for (double angle : {90.0, -90.0, 270.0, 450.0, 180.0, 1.5}) {
    for (bool disabledFirst : {false, true}) {
      TIEBitmap owner = original;
      TIEImageEffectsList chain(&owner);
      chain.SetEnabled(true);
      if (disabledFirst) chain.Items(chain.Add(peRGB)).RGB_R_ = 90;  // stays disabled
      const int turn = chain.Add(peRotate);
      chain.Items(turn).Rotate_Angle = angle;
      chain.Items(turn).Enabled = true;
      const int rgb = chain.Add(peRGB);
      chain.Items(rgb).Enabled = true;
      for (int red : {7, -3}) {
        chain.Items(rgb).RGB_R_ = red;
        chain.Update(false);
        TIEBitmap expected = original;
        ApplyEffects(expected, chain);
        EXPECT_TRUE(owner.SamePixels(expected)) << angle << " " << disabledFirst << " " << red;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
