// The control channel relay's reader of client messages, fed the way the relay is: the client's
// bytes arrive in arbitrary pieces, each appended to what is waiting, and whole messages are taken
// off the front until one is incomplete or invalid. Whatever the pieces, the outcome must be the
// one of reading the whole stream at once, and a taken message must lie inside what was there.
//
// Input: a limits byte, a piece-size byte, then the client's stream.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "IpcWire.h"

namespace {

struct Outcome {
  std::vector<std::size_t> lengths;  // messages taken, in order
  bool invalid = false;
};

// `piece` 0: the whole stream in one read.
Outcome Read(const std::vector<std::uint8_t>& stream, std::size_t piece,
             const ipcwire::Limits& limits) {
  Outcome out;
  std::vector<std::uint8_t> waiting;
  bool first = true;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    const std::size_t n = piece == 0 ? stream.size() - pos : std::min(piece, stream.size() - pos);
    waiting.insert(waiting.end(), stream.begin() + pos, stream.begin() + pos + n);
    pos += n;
    for (;;) {
      std::size_t length = 0;
      const ipcwire::Check c =
          ipcwire::CheckClientMessage(waiting.data(), waiting.size(), first, limits, length);
      if (c == ipcwire::Check::Incomplete) break;
      if (c == ipcwire::Check::Invalid) {
        out.invalid = true;
        return out;
      }
      if (length == 0 || length > waiting.size()) abort();
      // A message within the limits is at most its fields: code, two strings, data, a format.
      if (length > 1 + 2 * (4 + limits.maxString) + 4 + limits.maxData + 1) abort();
      out.lengths.push_back(length);
      waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(length));
      first = false;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Bytes in(data, size);
  const std::uint8_t l = in.Byte();
  ipcwire::Limits limits;
  if (l & 1) limits = ipcwire::Limits{static_cast<std::size_t>(l >> 1), 64u * (l >> 4)};
  const std::size_t piece = in.Byte() % 17;  // 1..16 bytes a read, or 0: all at once
  const std::string rest = in.Rest();
  const std::vector<std::uint8_t> stream(rest.begin(), rest.end());

  const Outcome whole = Read(stream, 0, limits);
  const Outcome pieces = Read(stream, piece == 0 ? 1 : piece, limits);
  if (whole.invalid != pieces.invalid || whole.lengths != pieces.lengths) abort();
  return 0;
}
