// A private X server for one test, on a free display number.
#pragma once

#include <sys/types.h>

#include <string>

class Xvfb {
 public:
  // resetsWhenIdle: the server resets whenever its last client leaves, as a display manager's
  // server does; by default it never resets (-noreset).
  explicit Xvfb(int width = 1920, int height = 1080, bool resetsWhenIdle = false);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Ok() const { return !m_Display.empty(); }
  const std::string& Display() const { return m_Display; }  // ":N"

 private:
  pid_t m_Pid = -1;
  std::string m_Display;
};
