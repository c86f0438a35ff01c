// Pointer injection into the X server: the five primitives as XTest events on one display
// connection, each flushed at once. Without a display the object stays usable and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "MouseCtrlBase.h"
#include "XTestSeam.h"

class CMouseCtrlLinux : public CMouseCtrlBase {
 public:
  using SeamOpener = std::function<std::unique_ptr<IXTestSeam>()>;

  // Opens the default X display.
  explicit CMouseCtrlLinux(const std::string& styleName);
  // Tests pass an opener that hands out a recording seam (or null for "no display").
  CMouseCtrlLinux(const std::string& styleName, SeamOpener opener);
  ~CMouseCtrlLinux() override;

  // False when a connection exists already or the display cannot be opened.
  bool OpenDisplay();
  // False without a connection.
  bool CloseDisplay();
  bool HasDisplay() const;

  void LeftDown() override;
  void RightDown() override;
  void LeftUp() override;
  void RightUp() override;
  void MoveTo(int x, int y) override;

 private:
  void Button(unsigned button, bool press);

  SeamOpener m_Opener;
  // Xlib is not thread-safe by itself and the main thread may inject too (side-key right click).
  mutable std::mutex m_DisplayMutex;
  std::unique_ptr<IXTestSeam> m_pDisplay;
};
