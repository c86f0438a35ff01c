/*
 * Checks that the info hot key is an exact match: key code 73 with Ctrl and Alt, where a further
 * or missing modifier or another key code is refused.
 */
#include <gtest/gtest.h>

#include "ToolSupport.h"

TEST(InfoHotKey, OnlyCtrlAltIWithNoOtherModifier) {
  const struct {
    int key, modifiers;
    bool hot;
  } cases[] = {
      {73, wxMOD_CONTROL | wxMOD_ALT, true},
      {73, wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT, false},
      {73, wxMOD_CONTROL, false},
      {73, wxMOD_ALT, false},
      {105, wxMOD_CONTROL | wxMOD_ALT, false},  // key code of "i" is not the letter key code
      {74, wxMOD_CONTROL | wxMOD_ALT, false},
  };
  for (const auto& c : cases) EXPECT_EQ(toolsupport::IsInfoHotKey(c.key, c.modifiers), c.hot) << c.key << "/" << c.modifiers;
}
