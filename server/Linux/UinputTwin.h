// A simulated /dev/uinput for tests: the same calls as the kernel device through libevdev, with
// the kernel's refusals (events before the device exists, an ABS axis without its range, a code
// that was not enabled, a second creation), and a record of everything as text lines:
//   create name="..." bus=0003 vendor=1314 product=1001 abs=0:0..1919 abs=1:0..1079 key=272 ...
//   E <CLOCK_MONOTONIC ns> <type> <code> <value>
//   refused <call> <errno name> <type> <code> <value>
//   destroy
// Like the kernel, it passes on only what a reader of the event node would see: an axis value or
// button state that did not change, and a SYN_REPORT after nothing, leave no line.
// (The kernel drops an event of a code that was not enabled without an error; the twin refuses
// it loudly instead, so that a test sees it.)
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "UinputSeam.h"

class CUinputTwin : public IUinputSeam {
 public:
  using Recorder = std::function<void(const std::string& line)>;

  // openError: what Open returns (0, or e.g. -ENOENT for "module not loaded").
  explicit CUinputTwin(Recorder recorder, int openError = 0);
  ~CUinputTwin() override;
  CUinputTwin(const CUinputTwin&) = delete;
  CUinputTwin& operator=(const CUinputTwin&) = delete;

  // Appends lines to the file named by BOARD_UINPUT_TWIN, opened once per process by
  // OpenRecordFile (0, or the negative errno that a twin over it then gives from Open).
  static Recorder FileRecorder();
  static int OpenRecordFile();

  int Open() override;
  void SetName(const std::string& name) override;
  void SetIds(uint16_t bustype, uint16_t vendor, uint16_t product) override;
  int EnableCode(unsigned type, unsigned code, const UinputRange* range) override;
  int Create() override;
  int Write(unsigned type, unsigned code, int value) override;
  std::string DevNode() const override;

 private:
  int Refuse(const char* call, int error, unsigned type, unsigned code, int value);
  bool Enabled(unsigned type, unsigned code) const;
  bool Passes(unsigned type, unsigned code, int value);

  Recorder m_Recorder;
  int m_nOpenError;
  bool m_bOpen = false;
  bool m_bCreated = false;
  std::string m_Name;
  uint16_t m_nBus = 0, m_nVendor = 0, m_nProduct = 0;
  std::set<std::pair<unsigned, unsigned>> m_Codes;
  std::map<unsigned, UinputRange> m_Ranges;
  int m_nNumber = 0;
  std::map<std::pair<unsigned, unsigned>, int> m_Values;  // axis values and button states
  int m_nFrameEvents = 0;                                 // passed since the last SYN_REPORT
};
