// The export claims each name when its file is complete, so a file another program wrote in
// the meantime is never replaced unless the user said so; damaged photos are counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/export/export_list.h"
#include "core/export/export_photo.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Which claim each photo's writer is given, by the collision rule and the answers.
TEST(ExportClaims, ClaimFollowsTheCollisionRule) {
  test::TempDir dir;
  fs::create_directory(dir / "out");
  test::WriteText(dir / "a.png", "A");
  test::WriteText(dir / "b.png", "B");
  test::WriteText(dir / "out/b.jpg", "old");
  struct Case {
    bool keepBoth, overwriteTakenNames;
    OverwriteAnswer answer;
    std::vector<TargetClaim> expected;  // for a (free name) and b (taken name)
  };
  const Case cases[] = {
      {false, false, OverwriteAnswer::NoToAll, {TargetClaim::Skip}},
      {false, false, OverwriteAnswer::Yes, {TargetClaim::Skip, TargetClaim::Replace}},
      {false, true, OverwriteAnswer::YesToAll, {TargetClaim::Replace, TargetClaim::Replace}},
      {true, false, OverwriteAnswer::No, {TargetClaim::KeepBoth, TargetClaim::KeepBoth}},
  };
  for (const auto& c : cases) {
    ExportRequest request{{dir / "a.png", dir / "b.png"}, dir / "out", ".jpg", c.keepBoth};
    request.overwriteTakenNames = c.overwriteTakenNames;
    ExportCallbacks callbacks;
    callbacks.askOverwrite = [&](const std::string&) { return c.answer; };
    std::vector<TargetClaim> claims;
    RunExport(request, callbacks, PhotoWriter([&](const PhotoJob& job) {
                claims.push_back(job.claim);
                return PhotoWritten{job.target, {}};
              }));
    EXPECT_EQ(claims, c.expected);
  }
}

// What the writer reports is what the summary says: a name found taken at the end is a skip, a
// later " New" name is the target, a warning counts the photo as damaged.
TEST(ExportClaims, OutcomesFollowWhatTheWriterDid) {
  ExportRequest request{{"/in/a.png", "/in/b.png", "/in/c.png"}, "/nonexistent-out", ".jpg", true};
  const auto s = RunExport(request, {}, PhotoWriter([](const PhotoJob& job) {
                             if (job.source == "/in/a.png") return PhotoWritten{"", {}};
                             if (job.source == "/in/b.png") return PhotoWritten{"/nonexistent-out/b New.jpg", {}};
                             return PhotoWritten{job.target, "The JPEG file is damaged (x)."};
                           }));
  ASSERT_EQ(s.outcomes.size(), 3u);
  EXPECT_EQ(s.outcomes[0].status, PhotoStatus::SkippedExisting);
  EXPECT_EQ(s.outcomes[0].message, "\"/nonexistent-out/a.jpg\" already exists");
  EXPECT_EQ(s.outcomes[1].status, PhotoStatus::Written);
  EXPECT_EQ(s.outcomes[1].target, "/nonexistent-out/b New.jpg");
  EXPECT_EQ(s.outcomes[2].warning, "The JPEG file is damaged (x).");
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(s.damaged, 1);
  EXPECT_EQ(s.skipped, 1);
  EXPECT_EQ(ExportSummaryText(s), "2 written (1 damaged), 1 skipped, 0 failed");
  ExportSummary plain;
  plain.written = 19;
  EXPECT_EQ(ExportSummaryText(plain), "19 written, 0 skipped, 0 failed");
}

// The real writer when the name was taken after the check: skip leaves the other file alone,
// keep-both goes on to the next " New" name, replace replaces.
TEST(ExportClaims, NameTakenMeanwhile) {
  test::TempDir dir;
  TIEBitmap b(8, 6, PixelFormat::BGR24);
  b.Fill(TRGB{10, 20, 30});
  TIOParams p;
  WriteImageFile(dir / "photo.png", b, p);
  PhotoExportSettings settings;
  settings.store = EditStore(dir.Path());
  const std::string target = dir / "photo.jpg";
  test::WriteText(target, "someone else's");
  test::WriteText(dir / "photo New.jpg", "someone else's too");

  const PhotoWritten skipped = ExportPhoto({dir / "photo.png", target, TargetClaim::Skip}, settings);
  EXPECT_EQ(skipped.target, "");
  EXPECT_EQ(test::ReadText(target), "someone else's");

  const PhotoWritten both = ExportPhoto({dir / "photo.png", target, TargetClaim::KeepBoth}, settings);
  EXPECT_EQ(both.target, dir / "photo New New.jpg");
  EXPECT_EQ(test::ReadText(dir / "photo New.jpg"), "someone else's too");
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(both.target, back, q);
  EXPECT_EQ(back.Width(), 8);

  const PhotoWritten replaced = ExportPhoto({dir / "photo.png", target, TargetClaim::Replace}, settings);
  EXPECT_EQ(replaced.target, target);
  ReadImageFile(target, back, q);
  EXPECT_EQ(back.Height(), 6);
}

}  // namespace
}  // namespace vantrel
