// One connection to the default X display, faking pointer events through the XTest extension.
#pragma once

#include <memory>

#include "XTestSeam.h"

struct _XDisplay;

class CXTestDisplay : public IXTestSeam {
 public:
  // Opens the display named by DISPLAY; null (with a log line saying why) when there is no
  // X server or it lacks XTest.
  static std::unique_ptr<IXTestSeam> Open();
  // From now on a lost X server (it died or the session ended) ends the process with one log
  // line and exit status 1, for every connection of the process; nothing can be released in a
  // display that is gone, and the session starts the daemon again with its new X server.
  static void ExitWhenDisplayLost();
  ~CXTestDisplay() override;
  CXTestDisplay(const CXTestDisplay&) = delete;
  CXTestDisplay& operator=(const CXTestDisplay&) = delete;

  void FakeMotion(int x, int y) override;
  void FakeButton(unsigned button, bool press) override;
  void Flush() override;

 private:
  explicit CXTestDisplay(_XDisplay* display) : m_pDisplay(display) {}
  _XDisplay* m_pDisplay;
};
