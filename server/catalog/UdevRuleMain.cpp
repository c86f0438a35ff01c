// board-udev-rule: prints the udev rules for the shipped catalogue (run at build time to make the
// package's rules file, so that the rule and the catalogue cannot drift apart).
#include <cstdio>

#include "BoardCatalog.h"
#include "BuiltinCatalog.h"
#include "UdevRule.h"

int main() {
  bool broken = false;
  CBoardCatalog catalog([&broken](const std::string& line) {
    fprintf(stderr, "board-udev-rule: %s\n", line.c_str());
    broken = true;
  });
  catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  // The shipped catalogue must be clean: a broken entry would silently lose a board's access.
  if (broken || catalog.Entries().empty()) return 1;
  fputs(UdevRules(catalog.Entries()).c_str(), stdout);
  return 0;
}
