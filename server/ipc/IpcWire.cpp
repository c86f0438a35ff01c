/*
 * Measures one client message in a byte buffer without consuming or copying it. CheckClientMessage
 * finds the field layout for the code byte and adds up the field sizes from there. It keeps no
 * progress between calls, so after Incomplete the check starts over from the code byte.
 */
#include "IpcWire.h"

namespace ipcwire {
namespace {

enum Field : std::uint8_t { kEnd, kString, kFormat, kData };

struct Layout {
  std::uint8_t code;
  Field fields[4];
};

// What each code a client may send carries after its code byte.
const Layout kLayouts[] = {
    {kConnect, {kString, kEnd}},
    {kExecute, {kFormat, kData, kEnd}},
    {kRequest, {kString, kFormat, kEnd}},
    {kPoke, {kString, kFormat, kData, kEnd}},
    {kAdviseStart, {kString, kEnd}},
    {kAdviseStop, {kString, kEnd}},
    {kAdvise, {kString, kFormat, kData, kEnd}},
    {kDisconnect, {kEnd}},
};

const Layout* FindLayout(std::uint8_t code) {
  for (const Layout& l : kLayouts)
    if (l.code == code) return &l;
  return nullptr;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

}  // namespace

Check CheckClientMessage(const std::uint8_t* buf, std::size_t n, bool first, const Limits& limits,
                         std::size_t& length) {
  if (n == 0) return Check::Incomplete;
  if ((buf[0] == kConnect) != first) return Check::Invalid;
  const Layout* layout = FindLayout(buf[0]);
  if (!layout) return Check::Invalid;

  std::size_t pos = 1;
  for (Field f : layout->fields) {
    if (f == kEnd) break;
    if (f == kFormat) {
      pos += 1;
      continue;
    }
    if (n < pos + 4) return Check::Incomplete;
    const std::uint32_t size = Le32(buf + pos);
    // Judged as soon as the four length bytes are in, so a huge claim is Invalid at once instead
    // of Incomplete until its body arrives. It also bounds how far pos can grow.
    if (size > (f == kString ? limits.maxString : limits.maxData)) return Check::Invalid;
    pos += 4 + size;
  }
  if (n < pos) return Check::Incomplete;
  length = pos;
  return Check::Complete;
}

}  // namespace ipcwire
