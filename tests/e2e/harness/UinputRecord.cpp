/*
 * Replays a text log of uinput calls into pointer events and a final pointer state.
 * ReadUinputRecord gathers the axis and key values of a frame in a Pending; SYN_REPORT hands it to
 * CloseFrame, which updates the running state, appends the events and empties the frame. Lines
 * that break the expected order are noted in problems and reading goes on.
 */
#include "UinputRecord.h"

#include <X11/X.h>
#include <linux/input-event-codes.h>

#include <sstream>

namespace {

struct ButtonRow {
  int code;
  int button;  // X button number, as the XI2 log names them
  unsigned mask;
};
const ButtonRow kButtons[] = {
    {BTN_LEFT, 1, Button1Mask}, {BTN_MIDDLE, 2, Button2Mask}, {BTN_RIGHT, 3, Button3Mask}};

struct Pending {
  // -1 marks an axis the frame did not mention.
  int x = -1, y = -1;
  std::vector<std::pair<int, int>> keys;  // code, value
  int count = 0;
  unsigned long time = 0;
};

void CloseFrame(UinputRecord& r, Pending& frame) {
  if (frame.x >= 0 || frame.y >= 0) {
    // An axis left out keeps its last value: from 10,20 a frame with just x 15 gives a motion to
    // 15,20.
    if (frame.x >= 0) r.state.x = frame.x;
    if (frame.y >= 0) r.state.y = frame.y;
    PointerEvent e;
    e.kind = PointerEvent::kMotion;
    e.x = r.state.x;
    e.y = r.state.y;
    e.time = frame.time;
    r.events.push_back(e);
  }
  // Buttons follow the motion, so a press counts at the frame's new position. A key without a row
  // in kButtons leaves no event.
  for (const auto& key : frame.keys) {
    for (const ButtonRow& row : kButtons) {
      if (row.code != key.first) continue;
      PointerEvent e;
      e.kind = key.second ? PointerEvent::kPress : PointerEvent::kRelease;
      e.button = row.button;
      e.time = frame.time;
      r.events.push_back(e);
      r.state.mask = key.second ? (r.state.mask | row.mask) : (r.state.mask & ~row.mask);
    }
  }
  frame = Pending();
}

}  // namespace

UinputRecord ReadUinputRecord(const std::string& text) {
  UinputRecord r;
  Pending frame;
  bool alive = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (lines.eof()) break;  // a line still being written
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "create") {
      if (alive) r.problems.push_back("a second device while one lives: " + line);
      alive = true;
      r.devices.push_back(line);
      // A new device starts with no position or buttons from the one before; events and problems
      // run on across devices.
      r.state = PointerState();
      r.state.ok = true;
    } else if (kind == "destroy") {
      if (frame.count) r.problems.push_back("destroyed in the middle of a frame");
      frame = Pending();
      alive = false;
      ++r.destroyed;
    } else if (kind == "refused") {
      r.problems.push_back(line);
    } else if (kind == "E") {
      long long ns = 0;
      int type = -1, code = -1, value = 0;
      words >> ns >> type >> code >> value;
      if (!words || !alive) {
        r.problems.push_back("event outside a device's life: " + line);
        continue;
      }
      if (type == EV_SYN && code == SYN_REPORT) {
        CloseFrame(r, frame);
        continue;
      }
      // A frame is dated by its first event, in milliseconds: 1234567890 ns becomes 1234.
      // SYN_REPORT itself is not counted, so an empty frame has count 0.
      if (!frame.count) frame.time = static_cast<unsigned long>(ns / 1000000);
      ++frame.count;
      if (type == EV_ABS && code == ABS_X) frame.x = value;
      else if (type == EV_ABS && code == ABS_Y) frame.y = value;
      else if (type == EV_KEY) frame.keys.push_back({code, value});
      else r.problems.push_back("unexpected event: " + line);
    }
  }
  r.openFrameEvents = frame.count;
  return r;
}
