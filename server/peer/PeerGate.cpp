/*
 * Decides whether a peer may use a channel: the socket-owner lookup names the users holding the
 * peer's sockets, and each must be the own user or root. The raw-address overload converts both
 * ends and hands over to the Endpoint one. A failed conversion, a failed lookup and an empty
 * answer are refusals too. Refusals go through one logger whose memory of past lines is guarded by
 * a mutex.
 */
#include "PeerGate.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "Log.h"

namespace peer {
namespace {

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buf[1024];
  // The strings of entry point into buf, so the name is copied into the returned string before buf
  // goes. A user without an account, or an entry too long for buf, gives "?".
  if (getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return "?";
}

}  // namespace

CPeerGate::CPeerGate(std::string channel, std::shared_ptr<ISocketOwners> owners)
    : m_Channel(std::move(channel)), m_pOwners(std::move(owners)), m_OwnUid(geteuid()) {}

bool CPeerGate::Admit(Proto proto, const sockaddr* theirs, socklen_t theirsLen, const sockaddr* ours,
                      socklen_t oursLen) {
  Endpoint a, b;
  if (!Endpoint::From(theirs, theirsLen, a) || !Endpoint::From(ours, oursLen, b)) {
    // If theirs did not convert, a still holds its defaults and is logged as [::]:0.
    LogRefusal(false, 0, a);
    return false;
  }
  return Admit(proto, a, b);
}

bool CPeerGate::Admit(Proto proto, const Endpoint& theirs, const Endpoint& ours) {
  std::vector<uid_t> uids;
  if (!m_pOwners || !m_pOwners->Owners(proto, theirs, ours, uids) || uids.empty()) {
    LogRefusal(false, 0, theirs);
    return false;
  }
  // Two sockets may share a UDP port (SO_REUSEADDR): all of them must be ours.
  for (uid_t uid : uids) {
    if (!Allowed(uid)) {
      LogRefusal(true, uid, theirs);
      return false;
    }
  }
  return true;
}

void CPeerGate::LogRefusal(bool known, uid_t uid, const Endpoint& theirs) {
  std::lock_guard<std::mutex> lock(m_LogMutex);
  if (!known) {
    if (m_bLoggedUnknown) return;
    m_bLoggedUnknown = true;
    zlog::Message("%s: refused %s, whose owner is not in the kernel's socket table; later ones "
                  "are refused without a line",
                  m_Channel.c_str(), theirs.Text().c_str());
    return;
  }
  // insert reports false for a user already in the set, so the test and the marking are one step.
  if (!m_Logged.insert(uid).second) return;
  zlog::Message("%s: refused %s of user %u (%s): only user %u and root may use it; later ones of "
                "this user are refused without a line",
                m_Channel.c_str(), theirs.Text().c_str(), static_cast<unsigned>(uid),
                UserName(uid).c_str(), static_cast<unsigned>(m_OwnUid));
}

}  // namespace peer
