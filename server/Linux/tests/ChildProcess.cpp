/*
 * Starts a program with pipes on its standard input and output, so that a test can write to it,
 * wait for a certain output line and collect its exit status. WaitLine gathers raw output in
 * m_Buffer and moves whole lines to m_Seen. Wait reaps the child and resets m_nPid, after which
 * Started is false.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

CChildProcess::CChildProcess(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env) {
  int in[2], out[2];
  // Close-on-exec drops the child's spare pipe ends, or it would hold its own input open and never
  // see its end. The dup2 copies do not inherit the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  m_nPid = fork();
  if (m_nPid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, read would never report the end of the output.
  close(out[1]);
  m_nIn = in[1];
  m_nOut = out[0];
}

CChildProcess::~CChildProcess() {
  CloseInput();
  if (m_nPid > 0 && Wait(5000) == -1) Wait(0);
  if (m_nOut >= 0) close(m_nOut);
}

bool CChildProcess::Send(const std::string& text) {
  return m_nIn >= 0 && write(m_nIn, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void CChildProcess::CloseInput() {
  if (m_nIn >= 0) close(m_nIn);
  m_nIn = -1;
}

std::string CChildProcess::WaitLine(const std::string& prefix, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl;
    while ((nl = m_Buffer.find('\n')) != std::string::npos) {
      std::string line = m_Buffer.substr(0, nl);
      m_Buffer.erase(0, nl + 1);
      m_Seen.push_back(line);
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || m_nOut < 0) return std::string();
    pollfd pfd{m_nOut, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out afresh.
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(m_nOut, chunk, sizeof chunk);
    if (n <= 0) return std::string();
    m_Buffer.append(chunk, static_cast<size_t>(n));
  }
}

int CChildProcess::Wait(int timeoutMs) {
  if (m_nPid <= 0) return -1;
  int status = 0;
  for (int waited = 0;; waited += 10) {
    pid_t done = waitpid(m_nPid, &status, WNOHANG);
    if (done == m_nPid) {
      m_nPid = -1;
      // Death by a signal is reported as in a shell: SIGTERM, 15, gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (waited >= timeoutMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(m_nPid, SIGKILL);
  waitpid(m_nPid, &status, 0);
  m_nPid = -1;
  return -1;
}
