/*
 * Tests the throttled scheduler on a fake clock, then the browser's pure rules (natural name
 * order, sort keys, video names, file masks, thumbnail size) and the zoom box's text rules.
 * FakeTimer only records an absolute due time read from a clock owned by its creator. Simulation
 * owns that clock and plays a single-threaded loop: it delivers requests, calls Tick when the
 * timer is due, and lets the work callback advance the same clock by its cost. The scheduler sees
 * time only through the clock lambda, so every start time below is exact and repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/shell/browser_rules.h"
#include "core/shell/throttled_scheduler.h"
#include "core/shell/view_rules.h"

namespace vantrel {
namespace {

// ---- throttled scheduler on a fake clock --------------------------------------------------

struct FakeTimer : ThrottledScheduler::Timer {
  int64_t* now;
  bool running = false;
  int64_t due = 0;
  explicit FakeTimer(int64_t* clock) : now(clock) {}
  // Start never fires by itself: it sets due = now + ms, and whoever drives the test calls Tick
  // once now reaches due.
  void Start(int ms) override {
    running = true;
    due = *now + ms;
  }
  void Stop() override { running = false; }
  bool Running() const override { return running; }
};

// Drives a scheduler like a single-threaded event loop: requests arrive every `requestEvery` ms
// until `dragEnd`; work blocks the loop for `workMs`, and requests that fell due meanwhile are
// delivered once it ends.
struct Simulation {
  // Members initialise in declaration order: now, timer and workMs come before scheduler, which is
  // handed the timer and whose work lambda reads workMs.
  int64_t now = 0;
  FakeTimer timer{&now};
  std::vector<int64_t> starts;
  // depth counts work calls running at once; maxDepth above 1 would mean work was started from
  // inside work.
  int depth = 0;
  int maxDepth = 0;
  int workMs;
  ThrottledScheduler scheduler;

  // The work lambda stands for one preview: it records its start time and moves now forward by
  // workMs, as blocking work would hold the loop.
  Simulation(int minMs, int maxMs, int work)
      : workMs(work),
        scheduler(minMs, maxMs, timer, [this] { return now; }, [this] {
          ++depth;
          maxDepth = std::max(maxDepth, depth);
          starts.push_back(now);
          now += workMs;
          --depth;
        }) {}

  // Each pass first sends every request due by now (at 0, requestEvery, 2 x requestEvery and so
  // on, up to dragEnd), then ticks the timer if due. The clock advances 1 ms only when neither
  // happened, so requests that fell due during work all arrive together afterwards. Returns the
  // time of the last request sent, or -1 if none.
  int64_t Run(int64_t dragEnd, int requestEvery, int64_t until) {
    int64_t nextRequest = 0, lastRequest = -1;
    while (now < until) {
      bool acted = false;
      while (nextRequest <= dragEnd && nextRequest <= now) {
        scheduler.Request(false);
        lastRequest = nextRequest;
        nextRequest += requestEvery;
        acted = true;
      }
      if (timer.running && timer.due <= now) {
        scheduler.Tick();
        acted = true;
      }
      if (!acted) ++now;
    }
    return lastRequest;
  }
};

// Bounds 15 to 250 ms, 60 ms of work per preview, a request every 5 ms for 2 s, simulated to 4 s.
TEST(ThrottledScheduler, DragWithSixtyMillisecondPreviews) {
  Simulation sim(15, 250, 60);
  const int64_t lastRequest = sim.Run(2000, 5, 4000);
  ASSERT_GE(sim.starts.size(), 10u);
  EXPECT_EQ(sim.maxDepth, 1);  // never two at once
  // After the first, each preview starts 60 ms of work plus an 80 ms wait after the previous.
  for (size_t i = 2; i + 1 < sim.starts.size(); ++i)
    EXPECT_EQ(sim.starts[i + 1] - sim.starts[i], 140) << i;
  // NextInterval(60, 15, 250) = 60 + 60 div 3 = 80, which with 60 ms of work gives the 140 ms gap
  // above.
  EXPECT_EQ(sim.scheduler.Interval(), 80);
  // The last request is served: a preview starts after it.
  EXPECT_GT(sim.starts.back(), lastRequest);
  // Once the last preview is done nothing is left waiting and the timer is stopped.
  EXPECT_FALSE(sim.scheduler.Pending());
  EXPECT_FALSE(sim.timer.running);
}

TEST(ThrottledScheduler, IntervalRuleAndBounds) {
  // Worked through the rule x + x div 3 clamped to the bounds: 5 + 1 = 6 is raised to 15, 200 + 66
  // = 266 is cut to 250, 1600 + 533 = 2133 is cut to 2000, and 0 gives the minimum 120.
  EXPECT_EQ(ThrottledScheduler::NextInterval(60, 15, 250), 80);
  EXPECT_EQ(ThrottledScheduler::NextInterval(5, 15, 250), 15);
  EXPECT_EQ(ThrottledScheduler::NextInterval(200, 15, 250), 250);
  EXPECT_EQ(ThrottledScheduler::NextInterval(100, 120, 2000), 133);  // 100 + 100 div 3
  EXPECT_EQ(ThrottledScheduler::NextInterval(1600, 120, 2000), 2000);
  EXPECT_EQ(ThrottledScheduler::NextInterval(0, 120, 2000), 120);
}

TEST(ThrottledScheduler, RequestsWhileScheduledOnlySetPending) {
  int64_t now = 0;
  FakeTimer timer(&now);
  int runs = 0;
  ThrottledScheduler s(15, 250, timer, [&] { return now; }, [&] { ++runs; });
  // Request(true) on an idle scheduler starts the timer for 1 ms; work waits for a Tick, which is
  // why runs is 1 and not 2 after it.
  s.Request(true);
  EXPECT_TRUE(timer.running);
  EXPECT_EQ(timer.due, 1);
  EXPECT_FALSE(s.Pending());
  s.Request(false);
  EXPECT_TRUE(s.Pending());
  s.Tick();
  EXPECT_EQ(runs, 1);
  // The pending request became a new schedule at the (minimum) interval.
  EXPECT_FALSE(s.Pending());
  EXPECT_TRUE(timer.running);
  // Work took 0 ms here, so NextInterval(0, 15, 250) gives the minimum 15.
  EXPECT_EQ(timer.due, 15);
  s.Cancel();
  EXPECT_FALSE(timer.running);
  EXPECT_FALSE(s.Pending());
}

// self is assigned after construction because the work lambda must call Request on the very
// scheduler being built. The work takes 300 ms and then throws.
TEST(ThrottledScheduler, FailingWorkStillUpdatesIntervalAndDropsPending) {
  int64_t now = 0;
  FakeTimer timer(&now);
  ThrottledScheduler* self = nullptr;
  ThrottledScheduler s(120, 2000, timer, [&] { return now; }, [&] {
    self->Request(false);  // arrives while working: pending
    now += 300;
    throw std::runtime_error("This image could not be loaded.");
  });
  self = &s;
  s.Request(false);
  EXPECT_THROW(s.Tick(), std::runtime_error);
  // 300 + 300 div 3 = 400, inside the bounds 120 to 2000.
  EXPECT_EQ(s.Interval(), 400);
  EXPECT_FALSE(s.InProgress());
  EXPECT_TRUE(s.Pending());     // not re-issued after a failure
  EXPECT_FALSE(timer.running);
}

// ---- browser rules -------------------------------------------------------------------------

TEST(BrowserRules, NaturalOrder) {
  // Digit runs compare by value, so img2 sorts before img10, and letters ignore case; ties are
  // broken so that Img1.JPG precedes img1.jpg, img1 precedes img1b, and IMG2 precedes img002.
  std::vector<std::string> names = {"img10.jpg", "IMG2.jpg", "img1.jpg", "img002.jpg", "a.jpg",
                                    "img1b.jpg", "Img1.JPG"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
  const std::vector<std::string> expected = {"a.jpg", "Img1.JPG", "img1.jpg", "img1b.jpg",
                                             "IMG2.jpg", "img002.jpg", "img10.jpg"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(NaturalCompare("x", "x"), 0);
}

// Indices 0 and 1 both give natural name order; 6 (date taken) matches 5 (modification) since no
// entry has a taken date; 7 and -1 lie outside the keys and leave the folder's order as given.
TEST(BrowserRules, SortBySixKeys) {
  const std::vector<PhotoEntry> folder = {
      {"b10.png", 300, 5, 40}, {"b9.jpg", 100, 6, 10}, {"a.tif", 200, 4, 30}, {"c.jpg", 100, 1, 20}};
  auto names = [](const std::vector<PhotoEntry>& v) {
    std::vector<std::string> r;
    for (const auto& e : v) r.push_back(e.name);
    return r;
  };
  using V = std::vector<std::string>;
  const std::pair<int, V> cases[] = {
      // "None": the order a file manager shows, natural name order (the file system's own
      // listing order is a hash order here).
      {0, {"a.tif", "b9.jpg", "b10.png", "c.jpg"}},
      {1, {"a.tif", "b9.jpg", "b10.png", "c.jpg"}},
      {2, {"b9.jpg", "c.jpg", "b10.png", "a.tif"}},
      {3, {"b9.jpg", "c.jpg", "a.tif", "b10.png"}},
      {4, {"c.jpg", "a.tif", "b10.png", "b9.jpg"}},
      {5, {"b9.jpg", "c.jpg", "a.tif", "b10.png"}},
      {6, {"b9.jpg", "c.jpg", "a.tif", "b10.png"}},  // date taken: none here, so modification
      {7, {"b10.png", "b9.jpg", "a.tif", "c.jpg"}},
      {-1, {"b10.png", "b9.jpg", "a.tif", "c.jpg"}},
  };
  for (const auto& [index, expected] : cases) {
    std::vector<PhotoEntry> v = folder;
    SortPhotos(v, index);
    EXPECT_EQ(names(v), expected) << index;
  }
}

TEST(BrowserRules, VideosAndMasks) {
  // Matched by extension in any case; a bare extension, a cut-off one, and a video extension
  // followed by another are not videos.
  for (const char* n : {"a.mp4", "b.MOV", "c.m4v", "d.m2v", "e.avi", "f.mpg", "g.mpeg"})
    EXPECT_TRUE(IsVideoFileName(n)) << n;
  for (const char* n : {"a.jpg", "mp4", "a.mp", "a.mp4.jpg"}) EXPECT_FALSE(IsVideoFileName(n)) << n;
  // Masks are separated by semicolons, spaces after them allowed, and match case-insensitively
  // with ? and *; "*.*" also matches a name without a dot, and an empty mask matches everything.
  EXPECT_TRUE(MatchesFileMask("x.JPG", "*.jpg;*.jpeg"));
  EXPECT_TRUE(MatchesFileMask("x.jpeg", "*.jpg; *.jpeg"));
  EXPECT_FALSE(MatchesFileMask("x.jpg.png", "*.jpg"));
  EXPECT_TRUE(MatchesFileMask("noext", "*.*"));
  EXPECT_TRUE(MatchesFileMask("a1.tif", "a?.ti*"));
  EXPECT_TRUE(MatchesFileMask("anything", ""));
}

TEST(BrowserRules, ThumbnailSize) {
  // Worked: h = 60 - 17 - 4 = 39, then 39 / 1.5 = 26 is raised to the 32 minimum; 200 - 4 = 196
  // and 196 / 2 = 98.
  EXPECT_EQ(ThumbnailSizeFor(60, 17, 1.0), 39);   // 60 - 17 - 4
  EXPECT_EQ(ThumbnailSizeFor(60, 17, 1.5), 32);   // 39 / 1.5 = 26 -> minimum 32
  EXPECT_EQ(ThumbnailSizeFor(120, 0, 1.0), 116);
  EXPECT_EQ(ThumbnailSizeFor(20, 17, 1.0), 32);   // h below 32 before scaling
  EXPECT_EQ(ThumbnailSizeFor(100, 0, 0.0), 96);   // scale <= 0 counts as 1
  EXPECT_EQ(ThumbnailSizeFor(200, 0, 2.0), 98);   // floor(196 / 2)
}

// ---- view rules -----------------------------------------------------------------------------

TEST(ViewRules, ZoomBox) {
  // Accepted: digits with an optional leading + and an optional % right after them, spaces around
  // the whole. Zero, negatives, a space before %, a doubled % and letters are rejected.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"250%", 250}, {"250", 250}, {"  75 ", 75}, {"250 %", std::nullopt}, {"0", std::nullopt},
      {"", std::nullopt}, {"%", std::nullopt}, {"  % ", std::nullopt}, {"-5", std::nullopt},
      {"12a", std::nullopt}, {"250%%", std::nullopt}, {"+40%", 40}, {"1", 1}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseZoomBoxText(text), expected) << text;
  EXPECT_EQ(FormatZoomBoxText(100.0), "100%");
  EXPECT_EQ(FormatZoomBoxText(12.5), "12%");  // halves to even
  EXPECT_EQ(FormatZoomBoxText(33.7), "34%");
}

}  // namespace
}  // namespace vantrel
