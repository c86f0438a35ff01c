// The guided measurement and the thresholds it proposes: every measured size must land in its
// own class under both comparisons the daemon's styles use.
#include <gtest/gtest.h>

#include "FrameStyles.h"
#include "SizeSteps.h"

namespace {

enum Class { kPen, kFinger, kPalm };

// The IR frame: pen at or below VALUE1_T; the two-point frames: pen below it.
Class ClassifyIr(int s, int v1, int v2) { return s <= v1 ? kPen : s > v2 ? kPalm : kFinger; }
Class ClassifyTwoPoint(int s, int v1, int v2) { return s < v1 ? kPen : s > v2 ? kPalm : kFinger; }

TEST(SizeSteps, GuidesThroughPenFingerPalmAndSeparatesThem) {
  const struct {
    int pen, finger, palm, scale;
  } cases[] = {{4, 12, 40, 5}, {1, 2, 3, 5}, {3, 4, 80, 1}, {10, 11, 12, 5}, {2, 30, 31, 1}};
  for (const auto& c : cases) {
    CSizeSteps steps;
    EXPECT_FALSE(steps.Take(1));  // nothing runs yet
    steps.Start();
    EXPECT_STREQ(CSizeSteps::Guide(steps.Current()), "touch with the pen");
    EXPECT_STREQ(CSizeSteps::AutoItem(steps.Current()), "auto1");
    ASSERT_TRUE(steps.Take(c.pen));
    EXPECT_STREQ(CSizeSteps::Guide(steps.Current()), "touch with a finger");
    EXPECT_STREQ(CSizeSteps::AutoItem(steps.Current()), "auto2");
    ASSERT_TRUE(steps.Take(c.finger));
    EXPECT_STREQ(CSizeSteps::Guide(steps.Current()), "lay your palm");
    EXPECT_STREQ(CSizeSteps::AutoItem(steps.Current()), "auto3");
    ASSERT_TRUE(steps.Take(c.palm));
    EXPECT_EQ(steps.Current(), CSizeSteps::kDone);
    EXPECT_STREQ(CSizeSteps::AutoItem(steps.Current()), "auto0");
    int v1 = 0, v2 = 0;
    ASSERT_TRUE(steps.Thresholds(c.scale, v1, v2));
    const int s[3] = {c.scale * c.pen, c.scale * c.finger, c.scale * c.palm};
    for (int k = 0; k < 3; ++k) {
      // The IR frame (scale 5) compares one way, the two-point frames (5 and 1) the other.
      if (c.scale == 5) {
        EXPECT_EQ(ClassifyIr(s[k], v1, v2), k) << c.pen << " " << c.finger << " " << c.palm << " " << v1 << " " << v2;
      }
      EXPECT_EQ(ClassifyTwoPoint(s[k], v1, v2), k) << c.pen << " " << c.finger << " " << c.palm << " " << v1 << " " << v2;
    }
  }
}

TEST(SizeSteps, RefusesSizesThatCannotBeToldApart) {
  for (const auto& sizes : {std::vector<int>{5, 5, 40}, {12, 4, 40}, {4, 40, 12}}) {
    CSizeSteps steps;
    steps.Start();
    for (int v : sizes) steps.Take(v);
    int v1 = 0, v2 = 0;
    EXPECT_FALSE(steps.Thresholds(5, v1, v2)) << sizes[0] << " " << sizes[1] << " " << sizes[2];
  }
  CSizeSteps unfinished;
  unfinished.Start();
  unfinished.Take(4);
  int v1 = 0, v2 = 0;
  EXPECT_FALSE(unfinished.Thresholds(5, v1, v2));
}

TEST(FrameStyles, OnlyTouchFramesAreOffered) {
  for (const char* section : {"ZynBoardWorkIR", "ZynBoardWorkIRX", "ZynBoardWorkDVT"}) {
    const framestyles::Row* row = framestyles::Find(section);
    ASSERT_NE(row, nullptr) << section;
    EXPECT_TRUE(row->sizes) << section;
    EXPECT_GE(row->scale, 1) << section;
  }
  for (const char* section : {"ZynBoardWorkETPD", "ZynBoardWorkLT", "ZynBoardWorkPSD", ""})
    EXPECT_EQ(framestyles::Find(section), nullptr) << section;
}

}  // namespace
