// The style factory: the style table names the class of each code; this registry makes it.
#include <cstring>

#include "StyleTable.h"
#include "WorkThread.h"
#include "ZynBoardWorkDVT.h"
#include "ZynBoardWorkET.h"
#include "ZynBoardWorkETPD.h"
#include "ZynBoardWorkIR.h"
#include "ZynBoardWorkIRX.h"
#include "ZynBoardWorkLT.h"
#include "ZynBoardWorkPS.h"
#include "ZynBoardWorkPSD.h"
#include "ZynBoardWorkUI.h"

namespace {

struct ClassMaker {
  const char* workClass;
  std::unique_ptr<IWorkThread> (*make)();
};

template <class T>
std::unique_ptr<IWorkThread> Make() {
  return std::make_unique<T>();
}

// One row per work-thread class.
const ClassMaker kMakers[] = {
    {"CZynBoardWorkET", Make<CZynBoardWorkET>},
    {"CZynBoardWorkETPD", Make<CZynBoardWorkETPD>},
    {"CZynBoardWorkPS", Make<CZynBoardWorkPS>},
    {"CZynBoardWorkPSD", Make<CZynBoardWorkPSD>},
    {"CZynBoardWorkUI", Make<CZynBoardWorkUI>},
    {"CZynBoardWorkIR", Make<CZynBoardWorkIR>},
    {"CZynBoardWorkIRX", Make<CZynBoardWorkIRX>},
    {"CZynBoardWorkDVT", Make<CZynBoardWorkDVT>},
    {"CZynBoardWorkLT", Make<CZynBoardWorkLT>},
};

}  // namespace

std::unique_ptr<IWorkThread> CreateWork(int styleCode) {
  const char* workClass = styles::WorkClassName(styleCode);
  if (!workClass) return nullptr;
  for (const ClassMaker& m : kMakers)
    if (strcmp(m.workClass, workClass) == 0) return m.make();
  return nullptr;
}

bool IsWorkClassBuilt(const char* workClass) {
  for (const ClassMaker& m : kMakers)
    if (workClass && strcmp(m.workClass, workClass) == 0) return true;
  return false;
}
