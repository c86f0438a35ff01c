/*
 * Forks a child that switches to another account, runs the job and sends one result byte through
 * the first pipe. The child then blocks on the second pipe, whose write end the parent holds, so
 * closing that end is what lets it go. Release must therefore close the pipe before it waits for
 * the child.
 */
#include "OtherUser.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Target {
  uid_t uid = 0;
  gid_t gid = 0;
  bool found = false;
};

Target Nobody() {
  Target t;
  if (const passwd* p = getpwnam("nobody")) {
    t.uid = p->pw_uid;
    t.gid = p->pw_gid;
    t.found = true;
  }
  return t;
}

}  // namespace

std::string OtherUser::WhyNot() {
  if (geteuid() != 0) return "the tests do not run as root, so no process of another user can be made";
  if (!Nobody().found) return "this machine has no user \"nobody\"";
  return "";
}

uid_t OtherUser::Uid() { return Nobody().uid; }

OtherUser::OtherUser(const std::function<int()>& job) {
  const Target who = Nobody();
  int result[2], hold[2];
  if (pipe2(result, O_CLOEXEC) != 0) return;
  if (pipe2(hold, O_CLOEXEC) != 0) {
    close(result[0]);
    close(result[1]);
    return;
  }
  m_Pid = fork();
  if (m_Pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(result[0]);
    // The child's own copy of the write end would keep the read below from ever seeing the end of
    // the pipe.
    close(hold[1]);
    unsigned char code = 255;
    // Groups go first, because after setuid the process may no longer change them.
    if (who.found && setgroups(0, nullptr) == 0 && setgid(who.gid) == 0 && setuid(who.uid) == 0 &&
        geteuid() == who.uid) {
      const int r = job();
      // 255 is kept for a failed drop, so job results are squeezed below it: -1 arrives as 254 and
      // 300 as 253.
      code = static_cast<unsigned char>(r < 0 ? 254 : r > 253 ? 253 : r);
    }
    (void)!write(result[1], &code, 1);
    char c;
    while (read(hold[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(result[1]);
  close(hold[0]);
  m_Result = result[0];
  m_Hold = hold[1];
}

OtherUser::~OtherUser() {
  Release();
  if (m_Result >= 0) close(m_Result);
}

int OtherUser::Result(int timeoutMs) {
  if (m_Result < 0) return -1;
  pollfd p{m_Result, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return -1;
  unsigned char code = 255;
  if (read(m_Result, &code, 1) != 1 || code == 255) return -1;
  return code;
}

void OtherUser::Release() {
  if (m_Hold >= 0) close(m_Hold);
  m_Hold = -1;
  if (m_Pid > 0) {
    // The child leaves as soon as the hold pipe closes; bounded all the same.
    for (int i = 0; i < 100 && waitpid(m_Pid, nullptr, WNOHANG) == 0; ++i) usleep(20000);
    // Once the loop has reaped the child this returns -1, not 0, so a pid that is already gone is
    // not signalled.
    if (waitpid(m_Pid, nullptr, WNOHANG) == 0) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  }
  m_Pid = -1;
}
