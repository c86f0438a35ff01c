/*
 * Runs a program on pipes and collects its standard output and error, mixed, in m_Output. The
 * constructor forks and starts a thread in ReadLoop, which appends under m_Mutex and signals
 * m_Cond, where WaitFor and WaitLine sleep. The exit is followed apart from the output: Running
 * reaps the child and stores its status, and WaitExit, Wait and Stop build on it. Running takes no
 * lock, so keep it and its callers on one thread.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  int in[2], out[2];
  // Close-on-exec keeps these ends out of other programs the test starts, which could otherwise
  // hold a pipe open and delay its end of file. The dup2 copies in the child do not carry the
  // flag.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  m_Pid = fork();
  if (m_Pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    // The programs' trace lines are what tests wait on; a test that wants them off says so.
    setenv("BOARD_TRACE", "all", 0);
    // The caller's values overwrite both the inherited ones and the trace default set just above.
    for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Standard error is already the pipe, so a failed start shows up in Output() with exit status
    // 127.
    fprintf(stderr, "exec %s: %s\n", args[0], strerror(errno));
    _exit(127);
  }
  close(in[0]);
  // While the parent kept this write end, the reader would never see the end of the output.
  close(out[1]);
  m_In = in[1];
  // Holds for the whole test process: writing to a program that has gone makes Send return false
  // instead of ending the test.
  signal(SIGPIPE, SIG_IGN);
  int fd = out[0];
  m_Reader = std::thread([this, fd] { ReadLoop(fd); });
}

ChildProcess::~ChildProcess() {
  // Stopping comes first because the join returns only at the end of the output, which also needs
  // any child holding the pipe to let go of it.
  Stop(3000);
  if (m_Reader.joinable()) m_Reader.join();
  CloseInput();
}

void ChildProcess::ReadLoop(int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Output.append(buf, static_cast<size_t>(n));
    m_Cond.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bOutputEnded = true;
  m_Cond.notify_all();
}

bool ChildProcess::Running() {
  // A child can be reaped once; after that its process id may belong to another program, so it is
  // not asked about again.
  if (m_Pid <= 0 || m_Exited) return false;
  int status = 0;
  pid_t r = waitpid(m_Pid, &status, WNOHANG);
  if (r == m_Pid) {
    m_Exited = true;
    // A death by signal is reported as shells do: SIGKILL (9) gives 137.
    m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

bool ChildProcess::Send(const std::string& text) {
  if (m_In < 0) return false;
  return write(m_In, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseInput() {
  if (m_In >= 0) close(m_In);
  m_In = -1;
}

size_t ChildProcess::WaitFor(const std::string& text, int timeoutMs, size_t from) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  size_t pos = std::string::npos;
  m_Cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    pos = from <= m_Output.size() ? m_Output.find(text, from) : std::string::npos;
    return pos != std::string::npos;
  });
  // Returns the position just past the match, ready to pass as `from` for the next search: "ready"
  // found at 10 gives 15.
  return pos == std::string::npos ? pos : pos + text.size();
}

std::string ChildProcess::Output() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Output;
}

std::string ChildProcess::WaitLine(const std::string& prefix, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  std::string found;
  bool ok = m_Cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t nl;
    while ((nl = m_Output.find('\n', m_LineCursor)) != std::string::npos) {
      std::string line = m_Output.substr(m_LineCursor, nl - m_LineCursor);
      // The cursor passes each complete line whether it matches or not, so a later WaitLine cannot
      // find a line this one skipped. WaitFor and Lines do not use the cursor.
      m_LineCursor = nl + 1;
      if (line.compare(0, prefix.size(), prefix) == 0) {
        found = line;
        return true;
      }
    }
    return false;
  });
  return ok ? found : std::string();
}

std::vector<std::string> ChildProcess::Lines() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<std::string> lines;
  size_t start = 0, nl;
  while ((nl = m_Output.find('\n', start)) != std::string::npos) {
    lines.push_back(m_Output.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

int ChildProcess::Count(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  int n = 0;
  // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t p = m_Output.find(text); p != std::string::npos; p = m_Output.find(text, p + 1)) ++n;
  return n;
}

bool ChildProcess::WaitExit(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(10000);
  }
  return true;
}

int ChildProcess::Wait(int timeoutMs) {
  // -1 cannot be mistaken for an exit status, since those are 0 or more. The wait for the output
  // below comes on top of timeoutMs.
  if (!WaitExit(timeoutMs)) return -1;
  // The reader may still be taking in the program's last lines: Output() is to hold all of them.
  // A program that left the pipe to a child of its own has no end of output to wait for.
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Cond.wait_for(lock, std::chrono::seconds(2), [this] { return m_bOutputEnded; });
  return m_Status;
}

namespace {
// Processor time the thread has used, in clock ticks; -1 when it cannot be read.
long long ThreadTicks(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  FILE* f = fopen(path.c_str(), "re");
  if (!f) return -1;
  char line[1024] = {};
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  // The name in parentheses may hold spaces: the fields are counted from its closing one.
  const char* p = read ? strrchr(line, ')') : nullptr;
  unsigned long long utime = 0, stime = 0;
  // Skips the closing parenthesis and space, then eleven fields from the state on, to reach user
  // and system time.
  if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return -1;
  return static_cast<long long>(utime + stime);
}
}  // namespace

// Quiet means that the main thread's processor time stood still for quietMs; other threads are not
// looked at. Work shorter than a clock tick may go unnoticed.
bool ChildProcess::WaitQuiet(int quietMs, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  long long last = ThreadTicks(m_Pid);
  auto since = Clock::now();
  // A reading of -1, at the start or later, ends the loop with false.
  while (last >= 0 && Clock::now() < end) {
    usleep(20000);
    const long long now = ThreadTicks(m_Pid);
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= std::chrono::milliseconds(quietMs)) {
      return true;
    }
  }
  return false;
}

std::string ChildProcess::FinalOutput() {
  // Once the program has ended, joining the reader ensures its last output is in; while it runs,
  // this is the output so far.
  if (!Running() && m_Reader.joinable()) m_Reader.join();
  return Output();
}

int ChildProcess::Stop(int timeoutMs) {
  if (m_Pid <= 0) return -1;
  if (Running()) {
    kill(m_Pid, SIGTERM);
    // SIGTERM lets the program end in its own way; SIGKILL follows if timeoutMs was not enough.
    // The second wait reaps it and sets the status returned.
    if (!WaitExit(timeoutMs)) {
      kill(m_Pid, SIGKILL);
      WaitExit(5000);
    }
  }
  return m_Status;
}
