// The kernel's socket table held as rows: CProcSocketOwners fills one from /proc/net for each
// question, and tests and fuzz targets fill one by hand as the stand-in for the kernel. Both
// answer by the same rules, so a stand-in admits and refuses exactly what the kernel's table would.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <vector>

#include "SocketOwners.h"

namespace peer {

class CSocketTable : public ISocketOwners {
 public:
  // One socket as the kernel lists it: `state` is the kernel's state number (TCP_TIME_WAIT is 6;
  // an unconnected UDP socket shows 7), `inode` 0 for a socket no process holds.
  struct Row {
    Proto proto = Proto::Udp;
    Endpoint local, remote;
    int state = 0;
    uid_t uid = 0;
    unsigned long inode = 0;
  };

  void Add(const Row& row);
  // Drops every row of `proto` bound to `local`: the socket was closed.
  void Remove(Proto proto, const Endpoint& local);
  // A table that cannot be read (no /proc) answers every question false.
  void SetReadable(bool readable);

  bool Owners(Proto proto, const Endpoint& theirs, const Endpoint& ours,
              std::vector<uid_t>& uids) override;

 private:
  std::mutex m_Mutex;  // the gates of the control channel and the link may ask from two threads
  std::vector<Row> m_Rows;
  bool m_bReadable = true;
};

}  // namespace peer
