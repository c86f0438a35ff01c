#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  m_Pid = fork();
  if (m_Pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-ac", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The server may write its number in more than one piece: read up to the line end, since
  // closing the pipe before that makes the server's next write fail and the server quit.
  struct pollfd p = {fds[0], POLLIN, 0};
  std::string num;
  while (num.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    num.append(buf, static_cast<size_t>(n));
  }
  if (num.find('\n') != std::string::npos) {
    num.erase(num.find('\n'));
    while (!num.empty() && num.back() == ' ') num.pop_back();
    if (!num.empty()) m_Display = ":" + num;
  }
  close(fds[0]);
}

Xvfb::~Xvfb() {
  if (m_Pid > 0) {
    kill(m_Pid, SIGTERM);
    waitpid(m_Pid, nullptr, 0);
  }
}
