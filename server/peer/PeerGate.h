// The door of a loopback channel: only processes of the daemon's own user, or root, get in.
//
// The control channel and the local link listen on 127.0.0.1, where every local account can
// reach them; another user's session on the same machine must not drive this user's board. Each
// connection or datagram is looked up in the kernel's socket table (ISocketOwners) by its
// address and port; it is let in only when every socket that can have sent it belongs to an
// allowed user. A refusal is logged once per user (and once for senders that could not be found),
// so a flood of datagrams costs no more than one log line.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "SocketOwners.h"

namespace peer {

class CPeerGate {
 public:
  // `channel` names the door in log lines ("control channel", "link").
  explicit CPeerGate(std::string channel,
                     std::shared_ptr<ISocketOwners> owners = std::make_shared<CProcSocketOwners>());

  // True when the other end `theirs` of our socket at `ours` belongs to the allowed users.
  bool Admit(Proto proto, const sockaddr* theirs, socklen_t theirsLen, const sockaddr* ours,
             socklen_t oursLen);
  bool Admit(Proto proto, const Endpoint& theirs, const Endpoint& ours);

  // The daemon's own user (the effective user, which owns the sockets it makes); root is always
  // allowed. Tests set another.
  void SetOwnUser(uid_t uid) { m_OwnUid = uid; }

 private:
  bool Allowed(uid_t uid) const { return uid == m_OwnUid || uid == 0; }
  void LogRefusal(bool known, uid_t uid, const Endpoint& theirs);

  std::string m_Channel;
  std::shared_ptr<ISocketOwners> m_pOwners;
  uid_t m_OwnUid;
  std::mutex m_LogMutex;
  std::set<uid_t> m_Logged;  // users whose refusal has been logged
  bool m_bLoggedUnknown = false;
};

}  // namespace peer
