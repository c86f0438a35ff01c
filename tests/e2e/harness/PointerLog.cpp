/*
 * Turns one of two text sources, the observer's output or a uinput record file, into a list of
 * events. Every query parses the whole source again, so an index from one call still fits the next
 * as long as the source only grows; that is what lets a mark be taken first and waited from later.
 * Waiting is done by polling every 10 ms.
 */
#include "PointerLog.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "UinputRecord.h"

namespace {
std::string ReadAll(const std::string& path) {
  // A file that does not exist yet reads as empty text, so a wait may begin before the record is
  // created.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

PointerLog::PointerLog(const std::string& display, int timeoutMs) {
  m_pObserver.reset(new ChildProcess({XI2_OBSERVER_BIN}, {{"DISPLAY", display}}));
  m_bReady = m_pObserver->WaitFor("READY\n", timeoutMs) != std::string::npos;
}

std::unique_ptr<PointerLog> PointerLog::FromUinputRecord(const std::string& path) {
  std::unique_ptr<PointerLog> log(new PointerLog());
  // m_pObserver stays null on this path, so a reader has to test m_RecordPath before touching it.
  log->m_RecordPath = path;
  log->m_bReady = true;
  return log;
}

std::string PointerLog::Output() { return m_RecordPath.empty() ? m_pObserver->Output() : ReadAll(m_RecordPath); }

std::vector<PointerEvent> PointerLog::Events() {
  if (!m_RecordPath.empty()) return ReadUinputRecord(ReadAll(m_RecordPath)).events;
  std::vector<PointerEvent> events;
  std::istringstream lines(m_pObserver->Output());
  std::string line;
  while (std::getline(lines, line)) {
    // Without this, "motion 10 200" caught halfway could be taken for a motion to 10 2; the next
    // call sees the full line.
    if (lines.eof()) break;  // a line still being written
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    PointerEvent e;
    if (kind == "motion") {
      e.kind = PointerEvent::kMotion;
      words >> e.x >> e.y >> e.time;
    } else if (kind == "press" || kind == "release") {
      e.kind = kind == "press" ? PointerEvent::kPress : PointerEvent::kRelease;
      words >> e.button >> e.time;
    } else {
      continue;
    }
    // A line with a missing or malformed number leaves the stream failed and gets no index.
    if (words) events.push_back(e);
  }
  return events;
}

int PointerLog::WaitFor(const std::function<bool(const PointerEvent&)>& match, int timeoutMs,
                        size_t from) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<PointerEvent> events = Events();
    for (size_t i = from; i < events.size(); ++i)
      if (match(events[i])) return static_cast<int>(i);
    // The deadline is tested after the scan, so a timeout of zero still looks once.
    if (std::chrono::steady_clock::now() >= end) return -1;
    usleep(10000);
  }
}

int PointerLog::WaitMotionTo(int x, int y, int timeoutMs, size_t from) {
  return WaitFor([x, y](const PointerEvent& e) {
    return e.kind == PointerEvent::kMotion && e.x == x && e.y == y;
  }, timeoutMs, from);
}

int PointerLog::WaitButton(PointerEvent::Kind kind, int button, int timeoutMs, size_t from) {
  return WaitFor([kind, button](const PointerEvent& e) {
    return e.kind == kind && e.button == button;
  }, timeoutMs, from);
}

int PointerLog::Count(PointerEvent::Kind kind, int button, size_t from) {
  std::vector<PointerEvent> events = Events();
  int n = 0;
  for (size_t i = from; i < events.size(); ++i)
    if (events[i].kind == kind && (kind == PointerEvent::kMotion || events[i].button == button)) ++n;
  return n;
}

bool PointerLog::WaitCount(PointerEvent::Kind kind, int button, int n, int timeoutMs,
                           size_t from) {
  // Only the sleeps are added up, so time spent parsing comes on top of timeoutMs.
  for (int waited = 0; Count(kind, button, from) < n; waited += 10) {
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
  return true;
}

std::string PointerLog::Describe(size_t from) {
  std::vector<PointerEvent> events = Events();
  std::ostringstream out;
  for (size_t i = from; i < events.size(); ++i) {
    const PointerEvent& e = events[i];
    if (e.kind == PointerEvent::kMotion)
      out << "motion " << e.x << " " << e.y << "\n";
    else
      out << (e.kind == PointerEvent::kPress ? "press " : "release ") << e.button << "\n";
  }
  return out.str();
}
