#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/export/export_list.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

TEST(ExportList, TargetSize) {
  using M = ExportSizeMode;
  struct Case {
    ExportSize size;
    int w, h, ew, eh;
  };
  const Case cases[] = {
      {{M::NoChange, 10, 10}, 3001, 2001, 3001, 2001},
      {{M::Percent, 50, 50}, 3001, 2001, 1500, 1000},  // 1500.5 and 1000.5 go to even
      {{M::Percent, 50, 50}, 3003, 2003, 1502, 1002},  // 1501.5 and 1001.5 go to even
      {{M::Percent, 25, 75}, 10, 10, 2, 8},             // 2.5 -> 2, 7.5 -> 8
      {{M::Percent, 200, 100}, 7, 5, 14, 5},
      {{M::Percent, 1, 1}, 40, 40, 1, 1},  // 0.4 would be nothing: one pixel at least
      {{M::Pixels, 800, 600}, 2000, 3000, 800, 600},  // a portrait photo is stretched
  };
  for (const auto& c : cases) {
    const auto [w, h] = ExportTargetSize(c.size, c.w, c.h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(ExportList, TargetNames) {
  EXPECT_EQ(NormalizeExportExtension("jpg"), ".jpg");
  EXPECT_EQ(NormalizeExportExtension(".PNG"), ".png");
  EXPECT_EQ(NormalizeExportExtension(""), "");

  EXPECT_EQ(ExportTargetPath("/out", "/photos/a.NEF", ".jpg"), "/out/a.jpg");
  EXPECT_EQ(ExportTargetPath("/out/", "b.c.tif", ".png"), "/out/b.c.png");
  EXPECT_EQ(ExportTargetPath("/out", "/p/noext", ".jpg"), "/out/noext.jpg");
  EXPECT_EQ(ExportTargetPath("/out", "", ".jpg"), "");

  std::vector<std::string> present = {"/out/a.jpg", "/out/a New.jpg"};
  const auto exists = [&](const std::string& p) {
    return std::find(present.begin(), present.end(), p) != present.end();
  };
  EXPECT_EQ(KeepBothTargetPath("/out/a.jpg", exists), "/out/a New New.jpg");
  EXPECT_EQ(KeepBothTargetPath("/out/b.jpg", exists), "/out/b.jpg");
}

// A fake photo writer: the target gets the source's content, and a source named "bad*" fails.
struct FakeExporter {
  std::mutex mutex;
  std::vector<std::string> written;
  void operator()(const std::string& source, const std::string& target) {
    if (FileNameOf(source).rfind("bad", 0) == 0) throw Error("This image could not be loaded.");
    test::WriteText(target, test::ReadText(source));
    std::lock_guard lock(mutex);
    written.push_back(FileNameOf(target));
  }
  static std::string FileNameOf(const std::string& p) { return p.substr(p.rfind('/') + 1); }
};

struct Fixture {
  test::TempDir dir;
  std::string in, out;
  Fixture() : in(dir / "in"), out(dir / "out") {
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(out);
  }
  std::string Photo(const std::string& name, const std::string& content) {
    test::WriteText(in + "/" + name, content);
    return in + "/" + name;
  }
};

std::vector<PhotoStatus> Statuses(const ExportSummary& s) {
  std::vector<PhotoStatus> v;
  for (const auto& o : s.outcomes) v.push_back(o.status);
  return v;
}

// Three photos, the second already in the folder: No to All skips it and every later collision
// without asking again; progress still reaches 3.
TEST(ExportList, NoToAllSkipsEveryCollision) {
  Fixture f;
  ExportRequest request{{f.Photo("a.png", "A"), f.Photo("b.png", "B"), f.Photo("c.png", "C")},
                        f.out, ".jpg"};
  test::WriteText(f.out + "/b.jpg", "old b");
  test::WriteText(f.out + "/c.jpg", "old c");
  std::vector<std::string> asked;
  std::vector<int> progress;
  ExportCallbacks callbacks;
  callbacks.askOverwrite = [&](const std::string& name) {
    asked.push_back(name);
    return OverwriteAnswer::NoToAll;
  };
  callbacks.onPhotoDone = [&](const PhotoOutcome&, int done, int total) {
    EXPECT_EQ(total, 3);
    progress.push_back(done);
  };
  FakeExporter fake;
  const auto s = RunExport(request, callbacks, std::ref(fake));
  EXPECT_EQ(asked, std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Statuses(s), (std::vector{PhotoStatus::Written, PhotoStatus::SkippedExisting,
                                      PhotoStatus::SkippedExisting}));
  EXPECT_EQ(s.written, 1);
  EXPECT_EQ(s.skipped, 2);
  EXPECT_EQ(s.done, 3);
  EXPECT_EQ(test::ReadText(f.out + "/b.jpg"), "old b");
  EXPECT_EQ(s.outcomes[1].message, "\"" + f.out + "/b.jpg\" already exists");
}

TEST(ExportList, TheFourAnswers) {
  struct Case {
    std::vector<OverwriteAnswer> answers;  // given in turn
    int askedCount;
    std::string b, c;  // contents of b.jpg and c.jpg afterwards
  };
  using A = OverwriteAnswer;
  const Case cases[] = {
      {{A::Yes, A::No}, 2, "B", "old c"},
      {{A::No, A::Yes}, 2, "old b", "C"},
      {{A::YesToAll}, 1, "B", "C"},
      {{A::NoToAll}, 1, "old b", "old c"},
  };
  for (const auto& c : cases) {
    Fixture f;
    ExportRequest request{{f.Photo("b.png", "B"), f.Photo("c.png", "C")}, f.out, ".jpg"};
    test::WriteText(f.out + "/b.jpg", "old b");
    test::WriteText(f.out + "/c.jpg", "old c");
    size_t asked = 0;
    ExportCallbacks callbacks;
    callbacks.askOverwrite = [&](const std::string&) { return c.answers.at(asked++); };
    FakeExporter fake;
    RunExport(request, callbacks, std::ref(fake));
    EXPECT_EQ(asked, size_t(c.askedCount));
    EXPECT_EQ(test::ReadText(f.out + "/b.jpg"), c.b);
    EXPECT_EQ(test::ReadText(f.out + "/c.jpg"), c.c);
  }
}

// Keep both: a.jpg and "a New.jpg" present, the photo a is written as "a New New.jpg"; two
// photos of the list with the same base name get distinct names too.
TEST(ExportList, KeepBothNeverAsks) {
  Fixture f;
  test::WriteText(f.out + "/a.jpg", "1");
  test::WriteText(f.out + "/a New.jpg", "2");
  std::filesystem::create_directory(f.in + "/sub");
  ExportRequest request{{f.Photo("a.png", "A"), f.Photo("sub/a.tif", "A2")}, f.out, ".jpg", true};
  ExportCallbacks callbacks;
  callbacks.askOverwrite = [](const std::string&) -> OverwriteAnswer {
    ADD_FAILURE() << "asked";
    return OverwriteAnswer::No;
  };
  FakeExporter fake;
  const auto s = RunExport(request, callbacks, std::ref(fake));
  ASSERT_EQ(s.outcomes.size(), 2u);
  EXPECT_EQ(s.outcomes[0].target, f.out + "/a New New.jpg");
  EXPECT_EQ(s.outcomes[1].target, f.out + "/a New New New.jpg");
  EXPECT_EQ(test::ReadText(f.out + "/a New New.jpg"), "A");
  EXPECT_EQ(test::ReadText(f.out + "/a.jpg"), "1");
}

// Exporting into the photos' own folder in their own format: the target is the photo itself.
// Even "Yes to All" never writes over it (or over another photo of the list); it is skipped
// with a clear message and the export goes on.
TEST(ExportList, APhotoOfTheExportIsNeverOverwritten) {
  Fixture f;
  const std::string a = f.Photo("a.jpg", "original a");
  const std::string aPng = f.Photo("a.png", "png a");  // its target a.jpg is photo 3's source
  const std::string b = f.Photo("b.png", "B");
  ::link(a.c_str(), (f.in + "/hard.jpg").c_str());  // the same file under another name
  const std::string hardSource = f.Photo("hard.tif", "T");
  ExportRequest request{{aPng, b, a, hardSource}, f.in, ".jpg"};
  ExportCallbacks callbacks;
  callbacks.askOverwrite = [](const std::string&) { return OverwriteAnswer::YesToAll; };
  FakeExporter fake;
  const auto s = RunExport(request, callbacks, std::ref(fake));
  EXPECT_EQ(Statuses(s), (std::vector{PhotoStatus::SkippedIsSource, PhotoStatus::Written,
                                      PhotoStatus::SkippedIsSource, PhotoStatus::SkippedIsSource}));
  EXPECT_EQ(s.outcomes[2].message,
            "\"" + a + "\" is the source photo itself and is never overwritten");
  EXPECT_EQ(s.outcomes[0].message,
            "\"" + a + "\" is another photo of this export and is never overwritten");
  EXPECT_EQ(test::ReadText(a), "original a");
  EXPECT_EQ(test::ReadText(f.in + "/b.jpg"), "B");
}

// A photo that cannot be read is reported and the export goes on.
TEST(ExportList, FailuresAreReportedAndTheExportGoesOn) {
  Fixture f;
  ExportRequest request{{f.Photo("a.png", "A"), f.Photo("bad.png", "?"), f.in + "/missing.png",
                         f.Photo("c.png", "C"), ""},
                        f.out, ".jpg"};
  const auto s = RunExport(request, {}, [](const std::string& source, const std::string& target) {
    if (source.find("bad") != std::string::npos) throw Error("This image could not be loaded.");
    test::WriteText(target, test::ReadText(source));  // throws for the missing photo
  });
  EXPECT_EQ(Statuses(s), (std::vector{PhotoStatus::Written, PhotoStatus::Failed,
                                      PhotoStatus::Failed, PhotoStatus::Written,
                                      PhotoStatus::NoTarget}));
  EXPECT_EQ(s.outcomes[1].message, "This image could not be loaded.");
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(s.failed, 2);
  EXPECT_EQ(s.done, 5);
}

// Cancelling during photo 2 leaves exactly photo 1 written.
TEST(ExportList, CancelTakesEffectBeforeTheNextPhoto) {
  for (const int jobs : {1, 3}) {
    Fixture f;
    ExportRequest request{{f.Photo("a.png", "A"), f.Photo("b.png", "B"), f.Photo("c.png", "C")},
                          f.out, ".jpg"};
    request.jobs = jobs;
    bool cancel = false;
    ExportCallbacks callbacks;
    callbacks.onPhotoStart = [&](int index, int, int) { cancel = index == 1; };
    callbacks.cancelRequested = [&] { return cancel; };
    FakeExporter fake;
    const auto s = RunExport(request, callbacks, std::ref(fake));
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(fake.written, std::vector<std::string>{"a.jpg"});
    EXPECT_FALSE(std::filesystem::exists(f.out + "/b.jpg"));
  }
}

// Several at once: the same files, questions and outcomes as one at a time, reported in list
// order, with a later photo of the same name overwriting an earlier one as it would in turn.
TEST(ExportList, JobsGiveTheSameResultAsOneAtATime) {
  struct Run {
    std::vector<std::string> asked;
    std::vector<int> order;
    std::vector<PhotoStatus> statuses;
    std::vector<std::string> targets, contents;
  };
  const auto run = [](int jobs, bool keepBoth) {
    Fixture f;
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) {
      // Photos 4 and 8 share the base name "p4"; 5 and 9 exist already; 7 is unreadable.
      const std::string name = i == 8 ? "sub/p4.tif" : (i == 7 ? "bad7.png" : "p" + std::to_string(i) + ".png");
      std::filesystem::create_directories(f.in + "/sub");
      sources.push_back(f.Photo(name, "photo " + std::to_string(i)));
    }
    test::WriteText(f.out + "/p5.jpg", "old");
    test::WriteText(f.out + "/p9.jpg", "old");
    ExportRequest request{sources, f.out, ".jpg", keepBoth, jobs};
    Run r;
    ExportCallbacks callbacks;
    callbacks.askOverwrite = [&](const std::string& name) {
      r.asked.push_back(name);
      return name == "p9.jpg" ? OverwriteAnswer::No : OverwriteAnswer::Yes;
    };
    callbacks.onPhotoDone = [&](const PhotoOutcome& o, int, int) { r.order.push_back(o.index); };
    std::atomic<int> delay{0};
    const auto s = RunExport(request, callbacks, [&](const std::string& src, const std::string& dst) {
      // Earlier photos take longer, so with several jobs they finish out of order.
      std::this_thread::sleep_for(std::chrono::milliseconds(12 - (delay++ % 12)));
      FakeExporter fake;
      fake(src, dst);
    });
    for (const auto& o : s.outcomes) {
      r.statuses.push_back(o.status);
      r.targets.push_back(o.target.substr(f.out.size()));
    }
    for (const auto& e : std::filesystem::directory_iterator(f.out))
      r.contents.push_back(e.path().filename().string() + "=" + test::ReadText(e.path().string()));
    std::sort(r.contents.begin(), r.contents.end());
    return r;
  };
  for (const bool keepBoth : {false, true}) {
    const Run one = run(1, keepBoth);
    for (const int jobs : {2, 4}) {
      const Run many = run(jobs, keepBoth);
      EXPECT_EQ(many.asked, one.asked);
      EXPECT_EQ(many.statuses, one.statuses);
      EXPECT_EQ(many.targets, one.targets);
      EXPECT_EQ(many.contents, one.contents);
      EXPECT_EQ(many.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }
    if (!keepBoth) {
      EXPECT_EQ(one.asked, (std::vector<std::string>{"p5.jpg", "p4.jpg", "p9.jpg"}));
      EXPECT_NE(std::find(one.contents.begin(), one.contents.end(), "p4.jpg=photo 8"),
                one.contents.end());
    } else {
      EXPECT_TRUE(one.asked.empty());
      EXPECT_NE(std::find(one.contents.begin(), one.contents.end(), "p4 New.jpg=photo 8"),
                one.contents.end());
    }
  }
}

// The last photo finishes while the one before it is being reported: it is reported too.
TEST(ExportList, APhotoFinishingDuringTheReportOfAnotherIsReported) {
  ExportRequest request{{"/in/a.png", "/in/b.png"}, "/nonexistent-out", ".jpg"};
  request.jobs = 2;
  std::atomic<bool> aDone{false}, bDone{false};
  std::vector<int> reported;
  ExportCallbacks callbacks;
  callbacks.onPhotoDone = [&](const PhotoOutcome& o, int, int) {
    reported.push_back(o.index);
    if (o.index == 0) {
      while (!bDone) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // b's result is handed in
    }
  };
  const auto s = RunExport(request, callbacks, [&](const std::string& source, const std::string&) {
    if (source == "/in/a.png") {
      aDone = true;
    } else {
      while (!aDone) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // after a is collected
      bDone = true;
    }
  });
  EXPECT_EQ(reported, (std::vector<int>{0, 1}));
  EXPECT_EQ(s.written, 2);
}

}  // namespace
}  // namespace vantrel
