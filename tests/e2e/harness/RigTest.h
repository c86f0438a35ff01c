// The base of the end-to-end fixtures around one board: the rig, with the pieces a test talks to
// under short names, checked at set-up; over uinput, the device's record checked at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BoardRig.h"

class RigTest : public ::testing::Test {
 protected:
  explicit RigTest(RigOptions options = RigOptions()) : rig(options) {}

  void SetUp() override {
    ASSERT_TRUE(rig.Ok()) << rig.Problem();
    pointer = &rig.Pointer();
  }
  void TearDown() override { EXPECT_EQ("", rig.UinputProblems()) << rig.Diagnostics(); }

  // board-sim, board-server and the family's board, plugged in and drawing.
  void StartBoard(const rig::BoardFamily& family) {
    ASSERT_EQ("", rig.Start(family));
    Started();
  }
  // board-sim and board-server, no board yet.
  void StartServer() {
    ASSERT_TRUE(rig.StartServer()) << rig.Diagnostics();
    Started();
  }
  void Started() {
    sim = &rig.Sim();
    server = &rig.Server();
  }
  std::string Diagnostics(size_t from = 0) { return rig.Diagnostics(from); }

  BoardRig rig;
  InstallTree& tree = rig.Tree();
  const int port = rig.Port();
  UdpPeer* const app = &rig.Whiteboard();
  PointerLog* pointer = nullptr;
  ChildProcess* sim = nullptr;
  ChildProcess* server = nullptr;
};
