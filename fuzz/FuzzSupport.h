// Shared set-up of the fuzz targets: a private folder with a copy of the shipped configuration,
// the log silenced, and a byte reader over the fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzsupport {

// Once per process: standard output (the daemon's log) is dropped unless FUZZ_LOG=1,
// configuration opens fail at once instead of retrying for seconds.
void QuietProcess();
// A folder of this process in memory (/dev/shm when there is one: the configuration save syncs
// to disk, which would set the pace), removed at exit.
const std::string& PrivateDir();
// The shipped config.xml, read once.
const std::string& DefaultConfigText();
// The shipped config.xml as one board reads it: "Global" and the board's own section, without
// the comments (about 16 of its 150 nodes). A style reads nothing else, and reads its
// configuration again at every calibration start, reload and pen-tray change.
std::string ConfigTextFor(const char* section);
// Writes text to path (replacing it); false on failure.
bool WriteFile(const std::string& path, const std::string& text);

// Reads the fuzzer's input front to back; past the end every read gives 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : m_p(data), m_n(size) {}
  bool Empty() const { return m_n == 0; }
  std::size_t Left() const { return m_n; }
  std::uint8_t Byte() {
    if (m_n == 0) return 0;
    --m_n;
    return *m_p++;
  }
  // Up to n bytes (fewer at the end).
  std::string Take(std::size_t n) {
    if (n > m_n) n = m_n;
    std::string s(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    m_n -= n;
    return s;
  }
  std::string Rest() { return Take(m_n); }
  // Up to n bytes into out, without a string between; how many.
  std::size_t TakeInto(unsigned char* out, std::size_t n) {
    if (n > m_n) n = m_n;
    if (n == 0) return 0;  // out may be null then
    std::memcpy(out, m_p, n);
    m_p += n;
    m_n -= n;
    return n;
  }

 private:
  const std::uint8_t* m_p;
  std::size_t m_n;
};

}  // namespace fuzzsupport
