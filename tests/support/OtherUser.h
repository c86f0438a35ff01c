// A process of another local user, for tests of who may talk to the daemon: a forked child that
// drops to "nobody" (possible when the tests run as root, as in CI), runs a small job of plain
// system calls, reports its result through a pipe and then keeps running, with its sockets open,
// until the test lets it go, so that the daemon finds those sockets in the kernel's table.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class OtherUser {
 public:
  // Empty when a process of another user can be made here; otherwise why not.
  static std::string WhyNot();
  // The user the child runs as.
  static uid_t Uid();

  // `job` runs in the child after the drop; its result (0..255) is what Result returns.
  explicit OtherUser(const std::function<int()>& job);
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // The job's result; -1 when the child could not drop or did not answer within timeoutMs.
  int Result(int timeoutMs);
  // Ends the child (its sockets close).
  void Release();

 private:
  pid_t m_Pid = -1;
  int m_Result = -1;  // read end of the result pipe
  int m_Hold = -1;    // write end of the hold pipe: the child leaves when it closes
};
