// A board catalogue file as an administrator (or anyone who can write BOARD_DRIVER_BOARDS) may
// have written it, read after the shipped one as board-server reads its sources; then the boards
// taken and the udev rules made from it. Every entry in effect that is not switched off (which
// needs only the ids) must be one a board can be: a kind the daemon knows and a style code 0..24.
//
// Input: the file's text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BoardCatalog.h"
#include "BoardEntry.h"
#include "BuiltinCatalog.h"
#include "FuzzSupport.h"
#include "UdevRule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBoardCatalog catalog([](const std::string&) {});
  catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  catalog.LoadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");
  for (const BoardEntry& e : catalog.Entries()) {
    if (e.disabled) continue;
    if (!ConnectionKindName(e.record.m_nKind)) abort();
    if (e.record.m_nStyle < 0 || e.record.m_nStyle > 24) abort();
  }
  catalog.SupportedDevices();
  UdevRules(catalog.Entries());
  return 0;
}
