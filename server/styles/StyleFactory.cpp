// The style factory: the style rows name each code's class; the class's file defines its maker.
#include <utility>

#include "StyleMakers.h"
#include "StyleTable.h"
#include "ZynBoardWorkBase.h"

#define STYLE_ROW(code, link, Class, ...) BOARD_WORK_MAKER_DECL(Class);
#define NO_CLASS(code, link)
#include "StyleRows.inc"
#undef STYLE_ROW
#undef NO_CLASS

namespace {

#define STYLE_ROW(code, link, Class, ...) BOARD_WORK_MAKER_NAME(Class),
#define NO_CLASS(code, link) nullptr,
const WorkMaker kMakers[] = {
#include "StyleRows.inc"
};
#undef STYLE_ROW
#undef NO_CLASS
static_assert(sizeof kMakers / sizeof kMakers[0] == styles::kStyleCount, "one maker entry per style row");

}  // namespace

namespace styles {

WorkMaker Maker(int code) { return Row(code) ? kMakers[code] : nullptr; }

}  // namespace styles

std::unique_ptr<IWorkThread> CreateWork(int styleCode) {
  const WorkMaker make = styles::Maker(styleCode);
  if (!make) return nullptr;
  return make(WorkEnvironment());
}
