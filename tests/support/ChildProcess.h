// A program started by a test: arguments and extra environment, a pipe to its standard input,
// and its standard output (with standard error) collected by a reader thread so the test can wait
// for a text or a line. BOARD_TRACE is "all" unless env sets it. The process is ended (SIGTERM,
// then SIGKILL) when the object goes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return m_Pid; }
  bool Started() const { return m_Pid > 0; }
  bool Running();
  // Writes text as it is to the program's standard input.
  bool Send(const std::string& text);
  // Writes one line (a line end is added).
  bool SendLine(const std::string& line) { return Send(line + "\n"); }
  void CloseInput();

  // Waits until the output holds `text` after position `from` (a byte offset into Output());
  // returns the offset just past the match, or std::string::npos on time-out.
  size_t WaitFor(const std::string& text, int timeoutMs, size_t from = 0);
  std::string Output();
  // The next whole output line (after the last one this returned or skipped) that starts with
  // prefix; empty when none came within timeoutMs. Lines skipped on the way stay in Output().
  std::string WaitLine(const std::string& prefix, int timeoutMs = 10000);
  // The whole output lines so far.
  std::vector<std::string> Lines();
  // Counts the occurrences of `text` in the output so far.
  int Count(const std::string& text);

  // SIGTERM, wait up to timeoutMs, then SIGKILL; returns the exit status (or 128 + signal).
  int Stop(int timeoutMs = 5000);
  // Waits for the program to end by itself; -1 on time-out. Once it has, Output() holds all it
  // wrote.
  int Wait(int timeoutMs);
  // Waits until the program's main thread has used no processor time for quietMs: it waits for
  // input, with all it had to do done. False when that did not come within timeoutMs.
  bool WaitQuiet(int quietMs, int timeoutMs);
  // Once the program has ended: all it wrote (the reader has reached the end of the pipe).
  std::string FinalOutput();

 private:
  void ReadLoop(int fd);
  // Waits for the program to end; false on time-out.
  bool WaitExit(int timeoutMs);

  pid_t m_Pid = -1;
  int m_In = -1;
  int m_Status = -1;
  bool m_Exited = false;
  std::thread m_Reader;
  std::mutex m_Mutex;
  std::condition_variable m_Cond;
  std::string m_Output;
  bool m_bOutputEnded = false;  // the reader has met the end of the pipe
  size_t m_LineCursor = 0;
};
