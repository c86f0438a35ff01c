/*
 * Holds socket rows under a mutex and answers who can be at the far end of one of our sockets.
 * Matches applies the rules row by row, and Owners collects the user id of each match. An id may
 * appear more than once, and no match gives an empty list with a true result.
 */
#include "SocketTable.h"

#include <algorithm>

namespace peer {
namespace {

constexpr int kTcpTimeWait = 6;

// For TCP the row is seen from the peer's side, so its local end is theirs and its remote end
// ours; the row of our own accepted socket is the reverse and does not match.
bool Matches(Proto proto, const CSocketTable::Row& row, const Endpoint& theirs, const Endpoint& ours) {
  if (row.proto != proto) return false;
  if (row.inode == 0) return false;  // no process holds it (TIME_WAIT, orphaned)
  if (proto == Proto::Tcp)
    return row.state != kTcpTimeWait && row.local == theirs && row.remote == ours;
  if (row.local.port != theirs.port) return false;
  // A socket bound to the wildcard address can also send from this address, so it counts once the
  // port agrees.
  if (!(row.local.addr == theirs.addr || row.local.IsAny())) return false;
  // A connected UDP socket sends only to its peer.
  return row.remote.port == 0 || row.remote == ours;
}

}  // namespace

void CSocketTable::Add(const Row& row) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Rows.push_back(row);
}

void CSocketTable::Remove(Proto proto, const Endpoint& local) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Rows.erase(std::remove_if(m_Rows.begin(), m_Rows.end(),
                              [&](const Row& r) { return r.proto == proto && r.local == local; }),
               m_Rows.end());
}

void CSocketTable::SetReadable(bool readable) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bReadable = readable;
}

bool CSocketTable::Owners(Proto proto, const Endpoint& theirs, const Endpoint& ours,
                          std::vector<uid_t>& uids) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  uids.clear();
  if (!m_bReadable) return false;
  for (const Row& row : m_Rows)
    if (Matches(proto, row, theirs, ours)) uids.push_back(row.uid);
  return true;
}

}  // namespace peer
