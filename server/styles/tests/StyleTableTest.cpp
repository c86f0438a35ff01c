// Walks the style table: every code's class, section, raw range and shipped configuration agree.
#include <gtest/gtest.h>

#include "ConfigXML.h"
#include "RawRange.h"
#include "StyleTable.h"
#include "WorkThread.h"

namespace {

TEST(StyleTable, EveryClassIsMadeWithItsSectionAndHasARawRange) {
  // The work threads made here have no configuration file: do not wait seconds for each.
  CConfigXML::SetOpenRetry(1, 0);
  int count = 0;
  const styles::StyleRow* rows = styles::Rows(count);
  for (int code = 0; code < count; ++code) {
    const styles::StyleRow& row = rows[code];
    SCOPED_TRACE(row.linkName);
    std::unique_ptr<IWorkThread> work = CreateWork(code);
    if (!row.workClass) {
      EXPECT_EQ(nullptr, work) << "a code without a class must make no work thread";
      EXPECT_EQ(nullptr, styles::WorkStyleName(code));
      continue;
    }
    ASSERT_TRUE(IsWorkClassBuilt(row.workClass)) << row.workClass << " is named but not made";
    ASSERT_NE(nullptr, work);
    ASSERT_NE(nullptr, row.section);
    EXPECT_EQ(row.section, work->StyleName());
    EXPECT_GT(row.raw.xMax, row.raw.xMin);
    EXPECT_GT(row.raw.yMax, row.raw.yMin);
  }
  CConfigXML::SetOpenRetry(15, 200);
}

TEST(StyleTable, CodesOutsideTheTableMakeNothing) {
  for (int code : {-1, 21, 22, 23, 24, 255}) {
    EXPECT_EQ(nullptr, styles::StyleCodeName(code)) << code;
    EXPECT_EQ(nullptr, CreateWork(code)) << code;
  }
}

TEST(StyleTable, EverySectionIsInTheShippedConfigurationWithItsRange) {
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(BOARD_DEFAULT_CONFIG));
  int count = 0;
  const styles::StyleRow* rows = styles::Rows(count);
  for (int code = 0; code < count; ++code) {
    const styles::StyleRow& row = rows[code];
    if (!row.workClass) continue;
    SCOPED_TRACE(row.linkName);
    EXPECT_TRUE(cfg.FindKey(row.section, "coordinate"));
    // The section's own class decides what an uncalibrated board of the section maps from.
    const styles::StyleRow* own = styles::SectionRow(row.section);
    ASSERT_NE(nullptr, own);
    RawRange r = rawrange::ForStyle(row.section);
    EXPECT_EQ(own->raw.xMax, r.xMax);
    EXPECT_EQ(own->raw.yMin, r.yMin);
  }
  EXPECT_EQ(16384, rawrange::ForStyle("ZynBoardWorkETPD").xMax);
  EXPECT_EQ(32767, rawrange::ForStyle("NoSuchStyle").xMax);
}

}  // namespace
