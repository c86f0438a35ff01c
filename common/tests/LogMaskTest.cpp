// Trace masks: a trace is written exactly while its mask (or "all") is enabled, also after the
// masks were cleared and enabled again (the cheap "no mask at all" check must follow them).
#include <gtest/gtest.h>

#include <string>

#include "Log.h"

namespace {

std::string TraceOutput(const char* mask) {
  testing::internal::CaptureStdout();
  zlog::Trace(mask, "trace of %s", mask);
  zlog::Out("debug text\n");
  return testing::internal::GetCapturedStdout();
}

TEST(LogMask, TracesFollowTheEnabledMasks) {
  zlog::DisableAllMasks();
  EXPECT_EQ(TraceOutput("IPC"), "");

  zlog::EnableMask("IPC");
  EXPECT_NE(TraceOutput("IPC").find("trace of IPC"), std::string::npos);
  EXPECT_EQ(TraceOutput("Orient"), "");
  EXPECT_FALSE(zlog::IsMaskEnabled(zlog::DebugMask()));

  zlog::DisableAllMasks();
  EXPECT_EQ(TraceOutput("IPC"), "");
  EXPECT_FALSE(zlog::IsMaskEnabled("IPC"));

  zlog::EnableMask("all");
  const std::string all = TraceOutput("Orient");
  EXPECT_NE(all.find("trace of Orient"), std::string::npos);
  EXPECT_NE(all.find("debug text"), std::string::npos);
  zlog::DisableAllMasks();
}

}  // namespace
