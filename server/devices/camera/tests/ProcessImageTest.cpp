// The image processing, frame by frame without its thread: lit pixels, spots, touches, centroids,
// blink codes, the queue and the two-track reports; then the start-up against a simulated camera.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BlinkDecoder.h"
#include "CamQueue.h"
#include "CameraTwin.h"
#include "CameraV4L2.h"
#include "ProcessImage.h"

namespace {

using Image = std::vector<uint8_t>;

// Splits brightness over the three bytes so that they add up to exactly that value: 401 becomes
// 133, 133 and 135. The last byte takes the remainder of the division. The sum can be at most 765,
// and x and y must lie inside the frame, since nothing here checks them.
void Paint(uint8_t* image, int x, int y, int brightness) {
  uint8_t* p = image + (static_cast<size_t>(y) * kCamWidth + x) * 3;
  p[0] = p[1] = static_cast<uint8_t>(brightness / 3);
  p[2] = static_cast<uint8_t>(brightness - 2 * (brightness / 3));
}

// Covers columns x0 to x0 + w - 1 and rows y0 to y0 + h - 1 without clipping. A square running
// past the right edge would continue at the start of the next row, so callers clip first.
void Square(uint8_t* image, int x0, int y0, int w, int h, int brightness) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) Paint(image, x, y, brightness);
}

// The image at Current() keeps its pixels between ProcessFrame calls in these tests, so a moving
// or lifted spot has to be wiped before the next frame is painted.
void Clear(CProcessImage& p) {
  std::fill(p.Current(), p.Current() + kCamImageBytes, 0);
}

// Takes reports in queue order until GetReport returns false. The queue is left empty, so a second
// call returns just what later frames produced.
std::vector<CamReport> Drain(CProcessImage& p) {
  std::vector<CamReport> out;
  CamReport r;
  while (p.GetReport(&r)) out.push_back(r);
  return out;
}

// Both limits are strict under the default settings: the sum must exceed 400 and its lead over the
// background must exceed 150. Hence 401 over 250 (lead 151) is lit, while 401 over 251 (lead 150)
// and 400 over 0 are not.
TEST(SpotFinder, APixelIsLitWhenBrightAndWellAboveTheBackground) {
  struct Case {
    int pixel, background;
    bool lit;
  };
  const Case cases[] = {{450, 320, false}, {450, 290, true}, {400, 0, false},
                        {401, 0, true},    {401, 251, false}, {401, 250, true}};
  for (const Case& c : cases) {
    Image frame(kCamImageBytes, 0), background(kCamImageBytes, 0);
    Paint(frame.data(), 50, 60, c.pixel);
    Paint(background.data(), 50, 60, c.background);
    CSpotFinder finder;
    EXPECT_EQ(finder.Find(frame.data(), background.data(), ScanWindow(), CCamSettings()), c.lit ? 1 : 0)
        << c.pixel << " over " << c.background;
  }
}

// The default distance is 8, inclusive, and is checked on each axis separately. That is why a
// pixel 8 right and 8 down still joins, although its straight-line distance is more than 11.
TEST(SpotFinder, PixelsJoinASpotWithinTheJoiningDistance) {
  struct Case {
    int dx, dy, spots;
  };
  const Case cases[] = {{8, 0, 1}, {9, 0, 2}, {0, 8, 1}, {0, 9, 2}, {8, 8, 1}, {9, 9, 2}};
  for (const Case& c : cases) {
    Image frame(kCamImageBytes, 0), background(kCamImageBytes, 0);
    Paint(frame.data(), 100, 100, 600);
    Paint(frame.data(), 100 + c.dx, 100 + c.dy, 600);
    CSpotFinder finder;
    EXPECT_EQ(finder.Find(frame.data(), background.data(), ScanWindow(), CCamSettings()), c.spots)
        << c.dx << "," << c.dy;
  }
}

TEST(SpotFinder, OnlyTheScanWindowIsSearchedAndTheSpotListIsCapped) {
  Image frame(kCamImageBytes, 0), background(kCamImageBytes, 0);
  // A step of 10 is more than the joining distance of 8, so each pixel is a spot of its own and
  // the count runs over the cap.
  for (int y = 0; y < kCamHeight; y += 10)
    for (int x = 0; x < kCamWidth; x += 10) Paint(frame.data(), x, y, 700);  // 768 lone pixels
  CSpotFinder finder;
  EXPECT_EQ(finder.Find(frame.data(), background.data(), ScanWindow(), CCamSettings()),
            CSpotFinder::kMaxSpots);
  EXPECT_TRUE(finder.Truncated());
  ScanWindow w;
  w.xStart = 95;
  w.xEnd = 120;  // columns 100 and 110
  w.yStart = 0;
  w.yEnd = 20;   // rows 0 and 10
  // Window ends are exclusive: column 120 and row 20 hold lit pixels too, and an inclusive end
  // would count them. Using the same finder again also shows that Find drops the previous spots
  // and the truncation flag.
  EXPECT_EQ(finder.Find(frame.data(), background.data(), w, CCamSettings()), 4);
  EXPECT_FALSE(finder.Truncated());
  // Spots are listed in the order the row-by-row scan meets them: (100,0), (110,0), (100,10),
  // (110,10).
  EXPECT_EQ(finder.Spot(0).xMin, 100);
  EXPECT_EQ(finder.Spot(3).xMin, 110);
  EXPECT_EQ(finder.Spot(3).yMin, 10);
}

// The spot list of the first-match rule in its plainest form: every lit pixel tried against every
// spot in list order.
std::vector<CamSpot> PlainSpots(const Image& frame, const Image& background, const ScanWindow& w,
                                const CCamSettings& s, bool& truncated) {
  // Serves as the reference for CSpotFinder, so the order of the scan and of the list is part of
  // the result: changing either one changes which spot a pixel joins.
  std::vector<CamSpot> spots;
  truncated = false;
  for (int y = w.yStart; y < w.yEnd; ++y)
    for (int x = w.xStart; x < w.xEnd; ++x) {
      const uint8_t* p = &frame[(static_cast<size_t>(y) * kCamWidth + x) * 3];
      const uint8_t* b = &background[(static_cast<size_t>(y) * kCamWidth + x) * 3];
      const int bright = p[0] + p[1] + p[2];
      if (bright <= s.nNewV || bright - (b[0] + b[1] + b[2]) <= s.nBkUpV) continue;
      bool joined = false;
      // The first spot in reach takes the pixel and the search stops. Two spots that grow until
      // they touch are therefore not merged, and the earlier one in the list keeps gaining the
      // pixels both could take.
      for (CamSpot& q : spots) {
        // With a negative distance a one-pixel spot cannot be joined, not even by a neighbour: for
        // -2, x would have to be at least xMin + 2 and at most xMax - 2. Each lit pixel then
        // starts a new spot.
        const int j = s.nSqrV;
        if (x >= q.xMin - j && x <= q.xMax + j && y >= q.yMin - j && y <= q.yMax + j) {
          // CamSpot is filled in the order xMax, xMin, yMin, yMax. Swapping the first two would
          // still compile and would break the box.
          q = CamSpot{std::max(q.xMax, x), std::min(q.xMin, x), std::min(q.yMin, y),
                      std::max(q.yMax, y)};
          joined = true;
          break;
        }
      }
      if (joined) continue;
      // A full list does not end the scan, because later pixels can still join and widen the spots
      // already there. Only a pixel that needs a new spot sets the flag.
      if (spots.size() == CSpotFinder::kMaxSpots)
        truncated = true;
      else
        spots.push_back(CamSpot{x, x, y, y});
    }
  return spots;
}

// Lit specks, streaks and blobs at random, some windows and joining distances (negative ones
// too): the finder's spots, in order, are the plain rule's, truncation included.
TEST(SpotFinder, FindsTheSpotsOfThePlainFirstMatchRule) {
  // A fixed seed makes each run draw the same frames, so the round named in a failure can be
  // repeated.
  unsigned seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken. The result lies in 0 to n - 1, and n must be positive.
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  // The choices go by the round number modulo 3 (how many marks), 2 (window or whole frame) and 5
  // (joining distance). These share no factor, so 60 rounds meet each of the 30 combinations
  // twice.
  for (int round = 0; round < 60; ++round) {
    Image frame(kCamImageBytes, 0), background(kCamImageBytes, 0);
    const int marks = 1 + next(round % 3 == 0 ? 1500 : 120);
    for (int m = 0; m < marks; ++m) {
      const int x = next(kCamWidth), y = next(kCamHeight);
      const int w = 1 + next(m % 4 == 0 ? 30 : 3), h = 1 + next(m % 5 == 0 ? 30 : 3);
      Square(frame.data(), x, y, std::min(w, kCamWidth - x), std::min(h, kCamHeight - y), 700);
    }
    ScanWindow win;
    if (round % 2) {
      win.xStart = next(kCamWidth / 2);
      // Leaves a window at least one column wide that ends at kCamWidth at the latest: for xStart
      // 100 in a 320-wide frame, next gives 0 to 219 and xEnd is 101 to 320. The rows work the
      // same way.
      win.xEnd = win.xStart + 1 + next(kCamWidth - win.xStart);
      win.yStart = next(kCamHeight / 2);
      win.yEnd = win.yStart + 1 + next(kCamHeight - win.yStart);
    }
    CCamSettings settings;
    const int joins[] = {settings.nSqrV, 0, 1, 20, -2};
    settings.nSqrV = joins[round % 5];
    SCOPED_TRACE("round " + std::to_string(round) + ", join " + std::to_string(settings.nSqrV));
    bool truncated = false;
    const std::vector<CamSpot> expected = PlainSpots(frame, background, win, settings, truncated);
    CSpotFinder finder;
    // Must stop the test on a mismatch, since the loop below indexes the finder's spots by the
    // length of the expected list.
    ASSERT_EQ(finder.Find(frame.data(), background.data(), win, settings),
              static_cast<int>(expected.size()));
    EXPECT_EQ(finder.Truncated(), truncated);
    for (size_t i = 0; i < expected.size(); ++i) {
      const CamSpot& a = finder.Spot(static_cast<int>(i));
      EXPECT_TRUE(a.xMin == expected[i].xMin && a.xMax == expected[i].xMax &&
                  a.yMin == expected[i].yMin && a.yMax == expected[i].yMax)
          << "spot " << i;
    }
  }
}

// Sizes are last minus first coordinate, one less than the painted side, so 10 x 10 pixels count
// as 9 x 9 = 81. An area of 361 is still a touch, 441 is neither, 841 is large. A touch must also
// have sides of similar length: 8 x 5 passes, 19 x 7 does not.
TEST(SpotClassifier, TouchesAreSmallAndSquareLargeSpotsAreLarge) {
  struct Case {
    int w, h;
    int touches;
    bool large;
  };
  const Case cases[] = {
      {10, 10, 1, false},  // area 81
      {30, 30, 0, true},   // area 841
      {20, 20, 1, false},  // 361
      {22, 22, 0, false},  // 441: neither
      {2, 2, 0, false},    // 1: too small
      {20, 8, 0, false},   // 19 x 7: not square enough
      {9, 6, 1, false},    // 8 x 5: differ by 3
  };
  for (const Case& c : cases) {
    Image frame(kCamImageBytes, 0), background(kCamImageBytes, 0);
    Square(frame.data(), 100, 100, c.w, c.h, 700);
    CSpotFinder finder;
    finder.Find(frame.data(), background.data(), ScanWindow(), CCamSettings());
    CSpotClassifier classifier;
    CamEntry entry;
    // Starts as true so that the check below proves Classify clears it; one frame with a large
    // spot is not enough to ask for relearning.
    bool relearn = true;
    EXPECT_EQ(classifier.Classify(finder, frame.data(), ScanWindow(), CCamSettings(), &entry, &relearn),
              c.touches)
        << c.w << "x" << c.h;
    EXPECT_EQ(classifier.Stay() > 0, c.large) << c.w << "x" << c.h;
    EXPECT_FALSE(relearn);
  }
}

// The spots sit against the edges of the frame or of the narrow window, where a centroid window
// with a margin around the spot would reach outside. An evenly lit 5 x 5 square must still give
// its middle pixel, x0 + 2 and y0 + 2.
TEST(SpotClassifier, TheCentroidWindowIsPulledInsideTheScanWindow) {
  struct Case {
    int x0, y0;  // 5 x 5 spot
    ScanWindow window;
  };
  ScanWindow narrow;
  narrow.xStart = 40;
  narrow.xEnd = 300;
  narrow.yStart = 30;
  narrow.yEnd = 200;
  const Case cases[] = {{100, 100, ScanWindow()}, {315, 235, ScanWindow()}, {0, 0, ScanWindow()},
                        {295, 195, narrow},       {40, 30, narrow}};
  for (const Case& c : cases) {
    Image frame(kCamImageBytes, 0);
    Square(frame.data(), c.x0, c.y0, 5, 5, 600);
    // Light outside the window must not pull the centroid: the window stays inside.
    if (c.window.xEnd < kCamWidth) Square(frame.data(), c.window.xEnd, c.y0, 5, 5, 765);
    const CamSpot spot{c.x0 + 4, c.x0, c.y0, c.y0 + 4};
    double x = 0, y = 0;
    CSpotClassifier::Centroid(frame.data(), spot, c.window, &x, &y);
    EXPECT_DOUBLE_EQ(x, c.x0 + 2) << c.x0 << "," << c.y0;
    EXPECT_DOUBLE_EQ(y, c.y0 + 2) << c.x0 << "," << c.y0;
  }
}

// Frames lit (L) and dark (D) in runs, and the markers the decoder gives, in order.
TEST(BlinkDecoder, KeyCodesAndLiftMarkers) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, int>> runs;
    std::vector<int> markers;
  };
  // The table shows the code: three equal flashes, the first pause as long as a flash, the second
  // about twice that for the front key (3, 3, 3, 6, 3) and four times for the back key (3, 3, 3,
  // 12, 3). Flashes of unequal length give lift markers alone.
  const int F = CamEntry::kFrontKey, B = CamEntry::kBackKey, L = CamEntry::kLifted;
  const Case cases[] = {
      {"front", {{1, 3}, {0, 3}, {1, 3}, {0, 6}, {1, 3}, {0, 3}}, {L, L, F, L}},
      {"back", {{1, 3}, {0, 3}, {1, 3}, {0, 12}, {1, 3}, {0, 3}}, {L, L, B, L}},
      {"front, slower", {{1, 4}, {0, 4}, {1, 4}, {0, 9}, {1, 4}, {0, 3}}, {L, L, F, L}},
      {"uneven", {{1, 3}, {0, 3}, {1, 5}, {0, 6}, {1, 3}, {0, 3}}, {L, L, L}},
      {"pause too long for a key", {{1, 10}, {0, 20}, {1, 10}, {0, 40}, {1, 10}, {0, 3}}, {L, L, L}},
      {"runs of two stay open", {{1, 2}, {0, 3}, {1, 2}, {0, 6}, {1, 2}, {0, 12}}, {L, L}},
      {"a short touch ends after ten dark frames", {{1, 1}, {0, 10}, {0, 1}}, {L}},
      {"a tap long before a key", {{1, 1}, {0, 40}, {1, 3}, {0, 3}, {1, 3}, {0, 6}, {1, 3}, {0, 3}},
       {L, L, L, F, L}},
      {"a two-frame tap long before a key",
       {{1, 2}, {0, 38}, {1, 3}, {0, 3}, {1, 3}, {0, 12}, {1, 3}, {0, 3}}, {L, L, L, B, L}},
      {"a touch ends after three dark frames", {{1, 5}, {0, 2}, {0, 1}, {0, 20}}, {L}},
  };
  for (const Case& c : cases) {
    CBlinkDecoder decoder;
    std::vector<int> markers;
    int spotFrames = 0, litFrames = 0;
    for (const auto& run : c.runs) {
      for (int i = 0; i < run.second; ++i) {
        // One call stands for one camera frame, so run lengths are counted in frames and the
        // decoder must be fed the dark frames as well.
        CBlinkDecoder::Output out = decoder.Feed(run.first, CCamSettings());
        // The totals must agree in the end: frames lit while a key code is being recognised still
        // count as spots and are not swallowed by the decoder.
        spotFrames += out.spots;
        litFrames += run.first;
        // A negative marker means that this frame produced none.
        if (out.marker >= 0) markers.push_back(out.marker);
      }
    }
    EXPECT_EQ(markers, c.markers) << c.name;
    EXPECT_EQ(spotFrames, litFrames) << c.name;
  }
}

// The queue holds kSize - 1 entries. Putting 150 must exceed that, and what remains is the newest
// run in its original order, ending with 149.
TEST(CamQueue, AFullQueueDropsTheOldestEntries) {
  CCamQueue queue;
  for (int i = 0; i < 150; ++i) {
    CamEntry e;
    e.x1 = i;
    queue.Put(e);
  }
  std::vector<int> got;
  CamEntry e;
  while (queue.Take(&e)) got.push_back(static_cast<int>(e.x1));
  ASSERT_EQ(got.size(), static_cast<size_t>(CCamQueue::kSize - 1));
  EXPECT_EQ(got.front(), 150 - (CCamQueue::kSize - 1));
  EXPECT_EQ(got.back(), 149);
}

// The reader sleeps until the producer puts an entry, and no longer than it asked.
TEST(CamQueue, AWaitingReaderWakesOnAPutAndGivesUpAfterItsWait) {
  using namespace std::chrono;
  CCamQueue queue;
  CamEntry e;
  auto start = steady_clock::now();
  EXPECT_FALSE(queue.TakeWithin(&e, milliseconds(30)));
  EXPECT_GE(steady_clock::now() - start, milliseconds(30));
  // Taken before the producer starts its 50 ms, so that the put cannot come sooner than 50 ms on.
  start = steady_clock::now();
  std::thread producer([&queue] {
    std::this_thread::sleep_for(milliseconds(50));
    CamEntry put;
    put.x1 = 7;
    queue.Put(put);
  });
  const bool took = queue.TakeWithin(&e, milliseconds(5000));
  const auto waited = steady_clock::now() - start;
  // Joined before the assertion, because a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the program.
  producer.join();
  ASSERT_TRUE(took);
  EXPECT_EQ(e.x1, 7);
  EXPECT_GE(waited, milliseconds(50));
  EXPECT_LT(waited, milliseconds(2000)) << "woken by the put, not by the end of the wait";
  EXPECT_FALSE(queue.Take(&e));
}

// Two touch tracks across reports.
TEST(CamTracks, ReportsFollowEachTouch) {
  using T = CCamTracks::Track;
  struct Case {
    const char* name;
    T before1, before2;
    CamEntry entry;
    CamReport want;
  };
  // Points are given in pixels and reported in rounded tenths: 50.04 becomes 500 and 60.25 becomes
  // 603. A negative x2 leaves the second point unused.
  auto spots = [](double x1, double y1, double x2 = -1, double y2 = -1) {
    CamEntry e;
    e.used1 = true;
    e.x1 = x1;
    e.y1 = y1;
    e.used2 = x2 >= 0;
    e.x2 = x2;
    e.y2 = y2;
    return e;
  };
  auto marker = [](int kind) {
    CamEntry e;
    e.kind = kind;
    return e;
  };
  const T idle{};
  // Fields run previous x and y, last x and y, sample count, state. The prediction adds the last
  // step once more: 1010 + (1010 - 1000) = 1020.
  const T moving{1000, 1000, 1010, 1000, 2, 1};  // predicted next: 1020, 1000
  // With one sample there is no step to extend, so the previous position is left at zero and must
  // not affect the matching.
  const T fresh{0, 0, 3000, 2000, 1, 1};
  // A lone point too far from track 1 does not end it: track 1 is reported once more at its last
  // position with status 1 while track 2 starts. An ended track reports its last position with
  // status 2, and a key puts its code in both statuses with zero coordinates.
  const Case cases[] = {
      {"first touch starts track 1", idle, idle, spots(50.04, 60.25), {500, 603, 1, 0, 0, 0}},
      {"second point nearer track 2: track 2 takes it, track 1 starts", idle, moving,
       spots(200, 50, 102.1, 100), {2000, 500, 1, 1021, 1000, 1}},
      {"a lone point far from track 1 starts track 2", moving, idle, spots(200, 50),
       {1010, 1000, 1, 2000, 500, 1}},
      {"a lone point near track 1 continues it", moving, idle, spots(102.5, 100),
       {1025, 1000, 1, 0, 0, 0}},
      {"a track with one sample takes any lone point", fresh, idle, spots(10, 10),
       {100, 100, 1, 0, 0, 0}},
      {"one point for two tracks: the nearer continues, the other ends", fresh, moving,
       spots(101.9, 100), {3000, 2000, 2, 1019, 1000, 1}},
      {"two points, track 1 takes the nearer", moving, fresh, spots(300, 200, 102, 100),
       {1020, 1000, 1, 3000, 2000, 1}},
      {"no point ends the active tracks", moving, idle, CamEntry(), {1010, 1000, 2, 0, 0, 0}},
      {"all lifted", moving, fresh, marker(CamEntry::kLifted), {1010, 1000, 2, 3000, 2000, 2}},
      {"front key", moving, idle, marker(CamEntry::kFrontKey), {0, 0, 8, 0, 0, 8}},
      {"back key", moving, idle, marker(CamEntry::kBackKey), {0, 0, 9, 0, 0, 9}},
  };
  for (const Case& c : cases) {
    CCamTracks tracks;
    // Sets the tracks directly to the state before the report, so each case tests one step without
    // replaying earlier touches.
    tracks.Edit(0) = c.before1;
    tracks.Edit(1) = c.before2;
    const CamReport r = tracks.Report(c.entry);
    EXPECT_EQ(std::vector<int>({r.x1, r.y1, r.status1, r.x2, r.y2, r.status2}),
              std::vector<int>({c.want.x1, c.want.y1, c.want.status1, c.want.x2, c.want.y2,
                                c.want.status2}))
        << c.name;
    for (int i = 0; i < 2; ++i) {
      // A track that is no longer active must forget its samples, or the next touch would be
      // matched against a prediction from the old one.
      if (tracks.Get(i).state != 1) {
        EXPECT_EQ(tracks.Get(i).count, 0) << c.name;
      }
    }
  }
}

// Six columns from 60 to 65 have their centre at 62.5, reported as 625, and each frame moves it
// one pixel, or 10 units. The first two dark frames give no report; the third gives the lift, at
// the last position 645, which makes four reports in all.
TEST(ProcessImage, ATouchLiftedAfterThreeFramesEndsItsTrack) {
  CProcessImage p(nullptr, CCamSettings());
  for (int i = 0; i < 3; ++i) {
    Clear(p);
    Square(p.Current(), 60 + i, 70, 6, 6, 700);
    p.ProcessFrame();
  }
  for (int i = 0; i < 3; ++i) {
    Clear(p);
    p.ProcessFrame();
  }
  const std::vector<CamReport> reports = Drain(p);
  ASSERT_EQ(reports.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reports[i].status1, 1);
    EXPECT_EQ(reports[i].x1, 625 + 10 * i);
    EXPECT_EQ(reports[i].y1, 725);
  }
  EXPECT_EQ(reports[3].status1, 2);
  EXPECT_EQ(reports[3].x1, 645);
  EXPECT_EQ(reports[3].status2, 0);
}

// Painted once, the square stays in the image for all 41 frames. The counter is 0 through frame 40
// and jumps to 3 on frame 41, which is how the test sees learning start again. The five extra
// columns at frame 20 must not restart the count.
TEST(ProcessImage, ALargeSpotThatStaysMakesTheBackgroundBeLearnedAgain) {
  CProcessImage p(nullptr, CCamSettings());
  Square(p.Current(), 100, 100, 40, 40, 700);
  for (int i = 1; i <= 41; ++i) {
    if (i == 20) Square(p.Current(), 100, 100, 45, 40, 700);  // moves a little: still staying
    p.ProcessFrame();
    EXPECT_EQ(p.FrameCounter(), i <= 40 ? 0 : 3) << i;
  }
  EXPECT_TRUE(Drain(p).empty());
}

TEST(ProcessImage, FramesOfGlareDarknessOrNoiseGiveNoTouches) {
  struct Case {
    const char* name;
    int fill;  // 0 white, 1 black, 2 noise
  };
  for (const Case& c : {Case{"white", 0}, Case{"black", 1}, Case{"noise", 2}}) {
    CProcessImage p(nullptr, CCamSettings());
    uint32_t seed = 7;
    // 60 frames is longer than the 41 after which a staying large spot triggers relearning, so the
    // frames that follow such a restart are covered too.
    for (int frame = 0; frame < 60; ++frame) {
      for (int i = 0; i < kCamImageBytes; ++i) {
        // The seed runs on from frame to frame, so the noise differs each time and the background
        // cannot match it.
        seed = seed * 1103515245u + 12345u;
        p.Current()[i] = c.fill == 0 ? 255 : c.fill == 1 ? 0 : static_cast<uint8_t>(seed >> 16);
      }
      p.ProcessFrame();
      EXPECT_LE(p.Finder().Count(), CSpotFinder::kMaxSpots);
    }
    for (const CamReport& r : Drain(p)) {
      EXPECT_NE(r.status1, 1) << c.name;
      EXPECT_NE(r.status2, 1) << c.name;
    }
  }
}

TEST(ProcessImage, TheScanWindowStaysInsideTheFrame) {
  CProcessImage p(nullptr, CCamSettings());
  // The arguments are x end, x start, y start, y end; the x pair comes end first. Values outside
  // the frame are cut to 0 to 320 and 0 to 240.
  p.SetScanWindow(100000, -5, -7, 99999);
  ScanWindow w = p.GetScanWindow();
  EXPECT_EQ(std::vector<int>({w.xStart, w.xEnd, w.yStart, w.yEnd}), std::vector<int>({0, 320, 0, 240}));
  p.SetScanWindow(10, 200, 150, 20);  // start beyond end: nothing to search
  w = p.GetScanWindow();
  EXPECT_EQ(w.xEnd, w.xStart);
  EXPECT_EQ(w.yEnd, w.yStart);
  Square(p.Current(), 150, 100, 6, 6, 700);
  p.ProcessFrame();
  EXPECT_TRUE(Drain(p).empty());
  // The square painted above is still in the image and lies inside this window, so the report that
  // now comes shows that the empty window alone had held it back.
  p.SetScanWindow(200, 100, 50, 150);
  p.ProcessFrame();
  ASSERT_EQ(Drain(p).size(), 1u);
}

// Start-up against a simulated camera: controls, exposure search, background, then touches.
TEST(ProcessImage, StartUpTunesTheCameraLearnsTheBackgroundThenFindsTouches) {
  auto scene = std::make_shared<CCameraScene>();
  CCameraTwin twin("/dev/video-twin", scene);
  // Declared after the twin and before the processing, so that destruction runs in the reverse
  // order: the processing holds a pointer to the camera, and the camera a reference to the twin.
  CameraV4L2 camera(twin);
  ASSERT_TRUE(camera.Open("/dev/video-twin", 320, 240, 90));
  const CCamSettings settings;
  CProcessImage p(&camera, settings);
  // Adds up the steps that succeeded. The exposure search uses frames that do not bring the
  // counter forward, so the total ends above the counter.
  int steps = 0;
  while (p.FrameCounter() <= settings.nExpCount && steps < 400) steps += p.Step();
  ASSERT_GT(p.FrameCounter(), settings.nExpCount);
  EXPECT_GT(steps, settings.nExpCount + 6) << "the exposure search went down at least one step";
  EXPECT_EQ(twin.ControlValue(V4L2_CID_BRIGHTNESS), settings.nBright);
  EXPECT_EQ(twin.ControlValue(V4L2_CID_CONTRAST), settings.nContrast);
  EXPECT_EQ(twin.ControlValue(V4L2_CID_GAIN), settings.nGain);
  // Without a darker step the background frame would leave it at 10000 x 2^Exposure.
  EXPECT_LT(twin.ControlValue(V4L2_CID_EXPOSURE_ABSOLUTE), CProcessImage::ExposureValue(settings.nExposure));
  EXPECT_TRUE(Drain(p).empty()) << "no touch in an empty scene";

  scene->SetSpots({SimSpot{100, 80, 8}, SimSpot{250.5, 180, 8}});
  // A frame that fell due before the spots appeared still shows the empty board: the touches
  // come with the first frame after it.
  std::vector<CamReport> reports;
  // Drains after each frame and stops at the first report, so a second frame with the same touches
  // cannot add another.
  for (int frame = 0; frame < 5 && reports.empty(); ++frame) {
    ASSERT_TRUE(p.Step());
    reports = Drain(p);
  }
  // Both spots appear in the same frame and share a single report, one in each track.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status1, 1);
  EXPECT_EQ(reports[0].status2, 1);
  EXPECT_NEAR(reports[0].x1, 1000, 3);
  EXPECT_NEAR(reports[0].y1, 800, 3);
  EXPECT_NEAR(reports[0].x2, 2505, 3);
  EXPECT_NEAR(reports[0].y2, 1800, 3);
}

TEST(ProcessImage, ThePensBlinkCodesBecomeKeyReports) {
  auto scene = std::make_shared<CCameraScene>();
  CCameraTwin twin("/dev/video-twin", scene);
  CameraV4L2 camera(twin);
  ASSERT_TRUE(camera.Open("/dev/video-twin", 320, 240, 90));
  CCamSettings settings;
  // A shorter start-up; the loop below must run past it before the pen's flashes are read as a
  // code.
  settings.nExpCount = 30;
  CProcessImage p(&camera, settings);
  while (p.FrameCounter() <= settings.nExpCount) ASSERT_TRUE(p.Step());
  for (const char* key : {"front", "back"}) {
    scene->Apply(ParseSimCameraCommand({"key", key}, 0));
    std::vector<int> statuses;
    // The 70 frames have to contain the whole code, so that nothing of the front key is left when
    // the back key starts.
    for (int i = 0; i < 70; ++i) {
      ASSERT_TRUE(p.Step());
      // The flashes themselves can also give touch and lift reports, so just the key statuses, 8
      // and up, are kept. Each code must yield its key exactly once.
      for (const CamReport& r : Drain(p))
        if (r.status1 >= 8) statuses.push_back(r.status1);
    }
    EXPECT_EQ(statuses, std::vector<int>{std::string(key) == "front" ? 8 : 9}) << key;
  }
}

}  // namespace
