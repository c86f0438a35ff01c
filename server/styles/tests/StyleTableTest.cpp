// Walks the style table: every code's class, maker, section, report length, raw range and shipped
// configuration agree.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "ConfigXML.h"
#include "RawRange.h"
#include "StyleFixture.h"
#include "StyleMakers.h"
#include "StyleTable.h"
#include "WorkThread.h"
#include "ZynBoardWorkBase.h"

namespace {

// The class the maker really made, by its run-time type.
std::string ClassOf(const IWorkThread& work) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(work).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(work).name();
  free(name);
  return result;
}

// Calls `check` with every row that names a class, traced by its link name.
template <typename F>
void ForEachClassRow(F check) {
  int count = 0;
  const styles::StyleRow* rows = styles::Rows(count);
  for (int code = 0; code < count; ++code) {
    if (!rows[code].workClass) continue;
    SCOPED_TRACE(rows[code].linkName);
    check(rows[code]);
  }
}

TEST(StyleTable, EveryRowMakesItsClassWithItsSectionAndReportLength) {
  // The work threads made here have no configuration file: do not wait seconds for each.
  CConfigXML::SetOpenRetry(1, 0);
  int count = 0;
  const styles::StyleRow* rows = styles::Rows(count);
  for (int code = 0; code < count; ++code) {
    const styles::StyleRow& row = rows[code];
    SCOPED_TRACE(row.linkName);
    EXPECT_EQ(code, row.code);
    std::unique_ptr<IWorkThread> work = CreateWork(code);
    if (!row.workClass) {
      EXPECT_EQ(nullptr, work) << "a code without a class must make no work thread";
      EXPECT_EQ(nullptr, styles::WorkStyleName(code));
      continue;
    }
    ASSERT_NE(nullptr, work) << row.workClass << " is named but not made";
    EXPECT_EQ(row.workClass, ClassOf(*work));
    ASSERT_NE(nullptr, row.section);
    EXPECT_EQ(row.section, work->StyleName());
    auto* base = dynamic_cast<CZynBoardWorkBase*>(work.get());
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(row.reportLength, base->ReportLength());
    EXPECT_GT(row.raw.xMax, row.raw.xMin);
    EXPECT_GT(row.raw.yMax, row.raw.yMin);
  }
  CConfigXML::SetOpenRetry(15, 200);
}

// Server and tools read what a style does by its section, from the section's own class: a code
// that shares the section but says otherwise would be a fact nobody reads.
TEST(StyleTable, CodesSharingASectionAgreeWithItsOwnClass) {
  ForEachClassRow([&](const styles::StyleRow& row) {
    const styles::StyleTraits& own = styles::SectionTraits(row.section);
    EXPECT_EQ(own.family, row.family);
    EXPECT_EQ(own.conversion, row.conversion);
    EXPECT_EQ(own.calibrationSkip, row.calibrationSkip);
    EXPECT_EQ(own.softKeys, row.softKeys);
    EXPECT_EQ(own.deriveKeySize, row.deriveKeySize);
    EXPECT_EQ(own.penButtons, row.penButtons);
    EXPECT_EQ(own.penKeyChoice, row.penKeyChoice);
    EXPECT_EQ(own.dual, row.dual);
    EXPECT_EQ(own.split, row.split);
    EXPECT_EQ(own.hubOnly, row.hubOnly);
    EXPECT_EQ(own.orient.preselected, row.orient.preselected);
    EXPECT_EQ(own.frame.scale, row.frame.scale);
  });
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
  ForEachClassRow([&](const styles::StyleRow& row) {
    EXPECT_TRUE(cfg.FindKey(row.section, "coordinate"));
    // The section's own class decides what an uncalibrated board of the section maps from.
    const styles::StyleRow* own = styles::SectionRow(row.section);
    ASSERT_NE(nullptr, own);
    RawRange r = rawrange::ForStyle(row.section);
    EXPECT_EQ(own->raw.xMax, r.xMax);
    EXPECT_EQ(own->raw.yMin, r.yMin);
  });
  EXPECT_EQ(16384, rawrange::ForStyle("ZynBoardWorkETPD").xMax);
  EXPECT_EQ(32767, rawrange::ForStyle("NoSuchStyle").xMax);
}

// The whiteboard application's "StartDual" (8) and "StartDualSplit" (9) connect the second user
// exactly where the row says the style has that mode: the tools and tests read the row.
class StyleRowModes : public StyleTest {};

TEST_F(StyleRowModes, DualAndSplitAreWhatEachClassAccepts) {
  ForEachClassRow([&](const styles::StyleRow& row) {
    // No board behind it: the modes are the class's answer, not the board's.
    std::unique_ptr<CZynBoardWorkBase> work = styles::Maker(row.code)(Env());
    app.Clear();
    EXPECT_EQ(row.dual, work->Command(8, 5000));
    EXPECT_EQ(row.dual ? 1 : 0, app.Count("dual connect 5000"));
    work->Command(10, 0);
    EXPECT_EQ(row.split, work->Command(9, 5001));
    EXPECT_EQ(row.split ? 1 : 0, app.Count("dual connect 5001"));
    work->Command(10, 0);
  });
}

}  // namespace
