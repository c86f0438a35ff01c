// The pointer events an X server processes, as xi2-observer reports them: a test waits for a
// motion to a position or for a button, and counts what happened since a mark.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct PointerEvent {
  enum Kind { kMotion, kPress, kRelease };
  Kind kind = kMotion;
  int x = 0;       // motion: root position when the event arrived
  int y = 0;
  int button = 0;  // press, release
  unsigned long time = 0;  // server time, ms
};

class PointerLog {
 public:
  // Starts xi2-observer on `display`; Ok() once it is selecting events.
  explicit PointerLog(const std::string& display, int timeoutMs = 10000);
  // The pointer device that board-server's simulated uinput records into `path` (the file may
  // not exist yet): the same events, read from its frames.
  static std::unique_ptr<PointerLog> FromUinputRecord(const std::string& path);
  bool Ok() const { return m_bReady; }
  // What the observer printed, or the record (for failure messages).
  std::string Output();

  std::vector<PointerEvent> Events();
  // Index of the next event to come: events from here on happened after this call.
  size_t Mark() { return Events().size(); }

  // Index of the first event at or after `from` that matches, waiting up to timeoutMs; -1 if none.
  int WaitFor(const std::function<bool(const PointerEvent&)>& match, int timeoutMs,
              size_t from = 0);
  int WaitMotionTo(int x, int y, int timeoutMs, size_t from = 0);
  int WaitButton(PointerEvent::Kind kind, int button, int timeoutMs, size_t from = 0);
  int Count(PointerEvent::Kind kind, int button = 0, size_t from = 0);
  // Waits until Count(kind, button, from) reaches n.
  bool WaitCount(PointerEvent::Kind kind, int button, int n, int timeoutMs, size_t from = 0);
  // Events from `from` on, one per line, for failure messages.
  std::string Describe(size_t from = 0);

 private:
  PointerLog() = default;
  std::unique_ptr<ChildProcess> m_pObserver;
  std::string m_RecordPath;  // set: read the uinput record instead of the observer
  bool m_bReady = false;
};
