// Pointer injection through the kernel's uinput: the board becomes a virtual absolute pointer
// (ABS_X/ABS_Y over the desktop's pixels, left, right and middle button), which every X server
// and Wayland compositor takes through libinput like a real one. The device exists as long as
// the object, that is as long as the board's work thread. Without a device (uinput unusable)
// the object stays usable and does nothing.
#pragma once

#include <cstdint>
#include <functional>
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
  using ExtentSource = std::function<monitors::Rect()>;
  using SeamFactory = std::function<std::unique_ptr<IUinputSeam>()>;

  // Creates the device at once. The extent is the desktop's layout in pixels: the axes cover it
  // and screen points are taken relative to its origin. A device's axes cannot change, so when
  // the layout does (a monitor comes or goes), the device is made again at the next motion
  // with no button held.
  CMouseCtrlUinput(const std::string& styleName, const UinputIdentity& identity, ExtentSource extent,
                   SeamFactory makeSeam);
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
  bool Build();
  void FollowLayout();
  bool Step(const char* what, int result);
  void Frame(unsigned type, unsigned code, int value);
  void Button(unsigned code, bool press);

  mutable std::mutex m_Mutex;
  const UinputIdentity m_Identity;
  ExtentSource m_ExtentSource;
  SeamFactory m_MakeSeam;
  std::unique_ptr<IUinputSeam> m_pSeam;
  monitors::Rect m_Extent;
  unsigned m_nHeld = 0;  // buttons pressed through this device, one bit each
  bool m_bReady = false;
  int m_nError = 0;
  std::string m_FailedStep;
  bool m_bWriteFailed = false;  // logged once
};
