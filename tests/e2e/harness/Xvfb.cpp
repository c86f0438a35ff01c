#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

Xvfb::Xvfb(int width, int height, bool resetsWhenIdle) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Built before the fork: the child of a threaded test must not allocate.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<const char*> args = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                                   screen.c_str(), "-nolisten", "tcp", "-ac"};
  // -noreset: a program that probes the display (connect, disconnect) while it is the only
  // client would otherwise reset the server under its own next connection.
  if (!resetsWhenIdle) args.push_back("-noreset");
  args.push_back(nullptr);
  m_Pid = fork();
  if (m_Pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp("Xvfb", const_cast<char* const*>(args.data()));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the number and the line end separately, and dies of SIGPIPE if the pipe is
  // closed in between: read up to the line end.
  std::string num;
  struct pollfd p = {fds[0], POLLIN, 0};
  char c = 0;
  while (c != '\n' && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1)
    if (c >= '0' && c <= '9') num += c;
  if (c == '\n' && !num.empty()) m_Display = ":" + num;
  close(fds[0]);
}

Xvfb::~Xvfb() {
  if (m_Pid > 0) {
    kill(m_Pid, SIGTERM);
    waitpid(m_Pid, nullptr, 0);
  }
}
