// fake-control PORT: a stand-in control server for trying the tools by hand. Prints every request
// of the client ("connect:SideKey", "start:28", ...) and reads commands from standard input:
// "a" sends an advise ("fin"), "d" drops the connection, "q" ends.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FakeIpcServer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  FakeIpcServer server(std::atoi(argv[1]));
  if (!server.Listening()) {
    std::fprintf(stderr, "fake-control: cannot listen\n");
    return 1;
  }
  std::printf("listening:%d\n", server.Port());
  std::fflush(stdout);
  size_t printed = 0;
  for (;;) {
    const auto log = server.Log();
    for (; printed < log.size(); ++printed) std::printf("%s\n", log[printed].c_str());
    std::fflush(stdout);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 50) <= 0) continue;
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return 0;
    const char c = line[0];
    if (c == 'a') server.Advise("fin");
    if (c == 'd') server.Drop();
    if (c == 'q') return 0;
  }
}
