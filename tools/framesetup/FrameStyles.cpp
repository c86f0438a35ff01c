/*
 * Copies the style table into this tool's own rows and looks them up by section. Build keeps the
 * table's order, because Find uses a style's code as the index.
 */
#include "FrameStyles.h"

#include <vector>

#include "StyleTable.h"

namespace framestyles {
namespace {

// One row per style code; only the touch frames' are ever handed out.
std::vector<Row> Build() {
  int count = 0;
  const styles::StyleRow* rows = styles::Rows(count);
  std::vector<Row> built;
  for (int code = 0; code < count; ++code) {
    const styles::StyleRow& s = rows[code];
    const styles::FrameSetup& f = s.frame;
    built.push_back({s.section ? s.section : "", std::string(s.label) + " touch frame", f.sizes, f.autoMeasure,
                     f.scale, f.speed});
  }
  return built;
}

}  // namespace

const Row* Find(const std::string& section) {
  // Built once, at the first call, and never changed, so returned pointers stay valid.
  static const std::vector<Row> rows = Build();
  const styles::StyleRow* style = styles::SectionRow(section);
  if (!style || style->family != styles::Family::kTouch) return nullptr;
  return &rows[static_cast<size_t>(style->code)];
}

}  // namespace framestyles
