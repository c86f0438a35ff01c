// Pointer injection through the kernel's uinput: the board becomes a virtual absolute pointer
// (ABS_X/ABS_Y over the desktop's pixels, left, right and middle button), which every X server
// and Wayland compositor takes through libinput like a real one. The device exists as long as
// the object, that is as long as the board's work thread. Without a device (uinput unusable)
// the object stays usable and does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "MonitorList.h"
#include "MouseCtrlBase.h"
#include "UinputSeam.h"

// Who the device says it is: named after the board, with its USB ids.
struct UinputIdentity {
  std::string name;
  uint16_t vendor = 0;
  uint16_t product = 0;
};

class CMouseCtrlUinput : public CMouseCtrlBase {
 public:
  // Creates the device at once. `extent` is the desktop's layout in pixels: the axes cover it
  // and screen points are taken relative to its origin.
  CMouseCtrlUinput(const std::string& styleName, const UinputIdentity& identity,
                   const monitors::Rect& extent, std::unique_ptr<IUinputSeam> seam);
  ~CMouseCtrlUinput() override;

  // The device exists.
  bool IsReady() const;
  // 0, or the negative errno of the step that failed.
  int Error() const { return m_nError; }
  // Which step failed ("open", "create" ...), for the log.
  const std::string& FailedStep() const { return m_FailedStep; }
  std::string DevNode() const;

  void LeftDown() override;
  void RightDown() override;
  void LeftUp() override;
  void RightUp() override;
  void MoveTo(int x, int y) override;

  // The device's name for a board: "<catalogue name> (vvvv:pppp)", or a generic one.
  static std::string DeviceName(const std::string& boardName, uint16_t vendor, uint16_t product);

 private:
  bool Build(const UinputIdentity& identity);
  bool Step(const char* what, int result);
  void Frame(unsigned type, unsigned code, int value);
  void Button(unsigned code, bool press);

  mutable std::mutex m_Mutex;
  std::unique_ptr<IUinputSeam> m_pSeam;
  monitors::Rect m_Extent;
  bool m_bReady = false;
  int m_nError = 0;
  std::string m_FailedStep;
  bool m_bWriteFailed = false;  // logged once
};
