/*
 * Keeps one process-wide record of the chosen monitor and the last monitor list, and turns them
 * into the rectangle that points are mapped onto. SetChoice and SetMonitors may come in either
 * order: each stores its part under the mutex, then Publish works out the area again. Publish
 * leaves the result in packed atomics, which Current reads without taking the mutex.
 */
#include "MonitorArea.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Log.h"

namespace monitorarea {
namespace {

// Going through 32 unsigned bits keeps a negative b from sign-extending over a: Pack(1920, -1)
// gives 0x00000780FFFFFFFF, from which High returns 1920 and Low -1.
std::uint64_t Pack(int a, int b) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}
int High(std::uint64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v >> 32)); }
int Low(std::uint64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

struct State {
  std::mutex mutex;
  Choice choice;
  std::vector<Monitor> monitors;
  Rect whole;
  bool haveMonitors = false;
  Source last = Source::WholeScreen;
  // Read per point without the lock: origin and size of the area.
  std::atomic<std::uint64_t> origin{0};
  std::atomic<std::uint64_t> size{0};
  // The whole layout, read per motion by the uinput pointer.
  std::atomic<std::uint64_t> layoutOrigin{0};
  std::atomic<std::uint64_t> layoutSize{0};
};

State& TheState() {
  static State s;
  return s;
}

// Call with the mutex held. With neither a list nor a chosen name the area stays empty, and
// ToPixels then keeps its own screen size.
void Publish(State& s) {
  Rect area;
  if (s.haveMonitors) {
    const Resolved r = Resolve(s.choice, s.monitors, s.whole);
    // Comparing with the previous source logs only the change, not every new list while the
    // monitor stays away.
    if (r.source == Source::Gone && s.last != Source::Gone)
      zlog::Message("monitor \"%s\" is gone: the board is mapped onto the whole screen", s.choice.name.c_str());
    if (r.source == Source::Named && s.last == Source::Gone)
      zlog::Message("monitor \"%s\" is back", s.choice.name.c_str());
    s.last = r.source;
    area = r.rect;
  } else if (!s.choice.name.empty()) {
    area = s.choice.rect;  // no monitor list yet: where it was chosen
  }
  s.origin.store(Pack(area.x, area.y));
  s.size.store(Pack(area.width, area.height));
}

}  // namespace

void SetChoice(const Choice& choice) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A different name starts with no Gone state, so its own absence is logged even if the previous
  // choice was missing too.
  if (choice.name != s.choice.name) s.last = Source::WholeScreen;
  s.choice = choice;
  Publish(s);
}

void SetMonitors(const std::vector<Monitor>& monitors, const Rect& wholeScreen) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.monitors = monitors;
  s.whole = wholeScreen;
  s.haveMonitors = true;
  s.layoutOrigin.store(Pack(wholeScreen.x, wholeScreen.y));
  s.layoutSize.store(Pack(wholeScreen.width, wholeScreen.height));
  Publish(s);
}

Rect Current() {
  const State& s = TheState();
  const std::uint64_t origin = s.origin.load();
  const std::uint64_t size = s.size.load();
  return Rect{High(origin), Low(origin), High(size), Low(size)};
}

Rect Layout() {
  const State& s = TheState();
  const std::uint64_t origin = s.layoutOrigin.load();
  const std::uint64_t size = s.layoutSize.load();
  return Rect{High(origin), Low(origin), High(size), Low(size)};
}

void Reset() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.choice = Choice();
  s.monitors.clear();
  s.whole = Rect();
  s.haveMonitors = false;
  s.last = Source::WholeScreen;
  s.origin.store(0);
  s.size.store(0);
  s.layoutOrigin.store(0);
  s.layoutSize.store(0);
}

}  // namespace monitorarea
