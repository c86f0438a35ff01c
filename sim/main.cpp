// board-sim SOCKET: see README.md.
#include <csignal>
#include <cstdio>

#include "BoardSim.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: board-sim SOCKET < script\n");
    return 2;
  }
  // Writing to a socket whose peer has gone then returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  CBoardSim sim(argv[1]);
  return sim.Run();
}
