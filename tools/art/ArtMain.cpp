// board-art: draws the pictures of the three tools into an install tree.
// Usage: board-art INSTALL_DIR
#include <wx/init.h>

#include <cstdio>

#include "ArtSet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INSTALL_DIR\n", argv[0]);
    return 2;
  }
  wxInitializer init;
  if (!init.IsOk()) return 1;
  const int failed = art::WriteAllArt(argv[1]);
  if (failed > 0) {
    std::fprintf(stderr, "board-art: %d picture(s) could not be written below %s\n", failed, argv[1]);
    return 1;
  }
  std::printf("board-art: %zu pictures below %s\n", art::AllArt().size(), argv[1]);
  return 0;
}
