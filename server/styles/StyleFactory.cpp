// The style factory: which work-thread class serves a board style code.
#include <functional>

#include "WorkThread.h"
#include "ZynBoardWorkET.h"
#include "ZynBoardWorkETPD.h"
#include "ZynBoardWorkPS.h"
#include "ZynBoardWorkPSD.h"
#include "ZynBoardWorkUI.h"

namespace {

struct StyleMaker {
  int code;
  std::function<std::unique_ptr<IWorkThread>()> make;
};

template <class T>
std::unique_ptr<IWorkThread> Make() {
  return std::make_unique<T>();
}

const StyleMaker kMakers[] = {
    {0, Make<CZynBoardWorkET>},
    {1, Make<CZynBoardWorkETPD>},
    {2, Make<CZynBoardWorkPS>},
    {4, Make<CZynBoardWorkPSD>},
    {13, Make<CZynBoardWorkUI>},
    {19, Make<CZynBoardWorkETPD>},
    {20, Make<CZynBoardWorkETPD>},
};

}  // namespace

std::unique_ptr<IWorkThread> CreateWork(int styleCode) {
  for (const StyleMaker& m : kMakers)
    if (m.code == styleCode) return m.make();
  return nullptr;
}
