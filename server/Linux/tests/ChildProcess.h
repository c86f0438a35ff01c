// A program run by a test, with its standard input and output on pipes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class CChildProcess {
 public:
  // Starts the program with extra environment entries ("NAME=value").
  CChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  bool Started() const { return m_nPid > 0; }
  bool Send(const std::string& text);
  void CloseInput();
  // The next output line starting with prefix (other lines are kept in Seen()); empty when none
  // came within timeoutMs or the output ended.
  std::string WaitLine(const std::string& prefix, int timeoutMs = 10000);
  // Exit status, waiting up to timeoutMs; -1 when still running (it is then killed).
  int Wait(int timeoutMs = 10000);
  const std::vector<std::string>& Seen() const { return m_Seen; }

 private:
  pid_t m_nPid = -1;
  int m_nIn = -1;
  int m_nOut = -1;
  std::string m_Buffer;
  std::vector<std::string> m_Seen;
};
