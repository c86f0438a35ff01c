// The makers of the work-thread classes that the style rows name. Each class's file defines its
// own with BOARD_WORK_MAKER(Class); the factory finds it through the row, so it keeps no list.
#pragma once

#include <memory>
#include <utility>

class CZynBoardWorkBase;
struct WorkEnvironment;

using WorkMaker = std::unique_ptr<CZynBoardWorkBase> (*)(WorkEnvironment);

#define BOARD_WORK_MAKER_NAME(Class) Make##Class
#define BOARD_WORK_MAKER_DECL(Class) std::unique_ptr<CZynBoardWorkBase> BOARD_WORK_MAKER_NAME(Class)(WorkEnvironment env)
#define BOARD_WORK_MAKER(Class) \
  BOARD_WORK_MAKER_DECL(Class) { return std::make_unique<Class>(std::move(env)); }

namespace styles {

// The maker of a code's class, or nullptr when the code has no work thread.
WorkMaker Maker(int code);

}  // namespace styles
