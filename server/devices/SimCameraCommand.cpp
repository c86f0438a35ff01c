/*
 * Turns the words of a camera command into a SimCameraCommand. ParseSimCameraCommand picks the
 * branch by the verb, and the helpers check word counts and number ranges before anything is
 * accepted. A verb it does not know gives kNone, while a known verb with bad arguments gives
 * kInvalid with a usage text, so a caller can tell the two apart. No state is kept between calls.
 */
#include "SimCameraCommand.h"

#include <cstdlib>

namespace {

constexpr double kMaxCoordinate = 1000;
constexpr double kMaxSize = 200;

SimCameraCommand Invalid(const std::string& why) {
  SimCameraCommand c;
  c.type = SimCameraCommand::kInvalid;
  c.error = why;
  return c;
}

bool Number(const std::string& text, double lo, double hi, double* out) {
  char* end = nullptr;
  double v = strtod(text.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the terminating null just as it
  // does after a good number. The range test is written as a negation so that "nan", which fails
  // both comparisons, is refused too.
  if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// Pairs of coordinates from words[first] on, then an optional size.
bool Spots(const std::vector<std::string>& w, size_t first, size_t pairs, SimCameraCommand* c) {
  // Here first is the index after the verb. For "spots 10 20 30 40 6" it is 1 and pairs is 2, so 5
  // words mean no size and 6 words mean the last one is the size.
  if (w.size() != first + 2 * pairs && w.size() != first + 2 * pairs + 1) return false;
  double size = 8;
  if (w.size() == first + 2 * pairs + 1 && !Number(w.back(), 1, kMaxSize, &size)) return false;
  // A bad later pair leaves earlier spots in c; the caller then drops c and returns an invalid
  // command instead.
  for (size_t i = 0; i < pairs; ++i) {
    SimSpot s;
    s.size = size;
    if (!Number(w[first + 2 * i], -kMaxCoordinate, kMaxCoordinate, &s.x) ||
        !Number(w[first + 2 * i + 1], -kMaxCoordinate, kMaxCoordinate, &s.y))
      return false;
    c->spots.push_back(s);
  }
  return true;
}

SimCameraCommand ParseKey(const std::vector<std::string>& w, size_t first) {
  SimCameraCommand c;
  c.type = SimCameraCommand::kKey;
  const size_t n = w.size() - first;
  // The count includes the verb, so only 2 or 4 words pass and a lone X is refused. It is tested
  // first, which guarantees that w[first + 1] exists.
  if ((n != 2 && n != 4) || (w[first + 1] != "front" && w[first + 1] != "back"))
    return Invalid("usage: key front|back [X Y]");
  c.key = w[first + 1] == "front" ? SimCameraCommand::kFront : SimCameraCommand::kBack;
  SimSpot at;
  at.x = 160;
  at.y = 120;
  if (n == 4 && (!Number(w[first + 2], -kMaxCoordinate, kMaxCoordinate, &at.x) ||
                 !Number(w[first + 3], -kMaxCoordinate, kMaxCoordinate, &at.y)))
    return Invalid("usage: key front|back [X Y]");
  c.spots.push_back(at);
  return c;
}

SimCameraCommand ParseFill(const std::vector<std::string>& w, size_t first) {
  static const struct {
    const char* name;
    int fill;
  } kFills[] = {{"scene", SimCameraCommand::kScene},
                {"white", SimCameraCommand::kWhite},
                {"black", SimCameraCommand::kBlack},
                {"noise", SimCameraCommand::kNoise}};
  if (w.size() == first + 2) {
    for (const auto& f : kFills) {
      if (w[first + 1] == f.name) {
        SimCameraCommand c;
        c.type = SimCameraCommand::kFill;
        c.fill = f.fill;
        return c;
      }
    }
  }
  return Invalid("usage: fill white|black|noise|scene");
}

// driver [yuyv|mjpeg] [pad N] [short N]: padding up to a row's worth, short up to every frame.
SimCameraCommand ParseDriver(const std::vector<std::string>& w, size_t first) {
  const std::string usage = "usage: driver [yuyv|mjpeg] [pad N] [short N]";
  SimCameraCommand c;
  c.type = SimCameraCommand::kDriver;
  // Options may come in any order, and a repeated one overrides the earlier. Those left out take
  // their defaults, not the values of a previous command: "driver pad 16" means YUYV, 16 bytes of
  // padding and no short frames.
  for (size_t i = first + 1; i < w.size(); ++i) {
    double n = 0;
    if (w[i] == "yuyv" || w[i] == "mjpeg") {
      c.driver.mjpegOnly = w[i] == "mjpeg";
    } else if (w[i] == "pad" && i + 1 < w.size() && Number(w[i + 1], 0, 640, &n)) {
      // A fraction is cut off, so 16.9 gives 16. The extra step of i skips the number, which would
      // otherwise be taken for an option and refused.
      c.driver.rowPadding = static_cast<int>(n);
      ++i;
    } else if (w[i] == "short" && i + 1 < w.size() && Number(w[i + 1], 0, 1000, &n)) {
      c.driver.shortEvery = static_cast<int>(n);
      ++i;
    } else {
      return Invalid(usage);
    }
  }
  return c;
}

}  // namespace

SimCameraCommand ParseSimCameraCommand(const std::vector<std::string>& w, size_t first) {
  // No word at first counts as no command, not as an error.
  if (w.size() <= first) return SimCameraCommand();
  const std::string& verb = w[first];
  SimCameraCommand c;
  if (verb == "spot" || verb == "spots") {
    c.type = SimCameraCommand::kSpots;
    if (!Spots(w, first + 1, verb == "spot" ? 1 : 2, &c))
      return Invalid(verb == "spot" ? "usage: spot X Y [SIZE]" : "usage: spots X1 Y1 X2 Y2 [SIZE]");
    return c;
  }
  if (verb == "dark") {
    if (w.size() != first + 1) return Invalid("dark takes no arguments");
    c.type = SimCameraCommand::kDark;
    return c;
  }
  if (verb == "key") return ParseKey(w, first);
  if (verb == "fill") return ParseFill(w, first);
  if (verb == "driver") return ParseDriver(w, first);
  if (verb == "stall") {
    double ms = 0;
    if (w.size() != first + 2 || !Number(w[first + 1], 0, 600000, &ms))
      return Invalid("usage: stall MS (0..600000)");
    c.type = SimCameraCommand::kStall;
    c.milliseconds = static_cast<int>(ms);
    return c;
  }
  return SimCameraCommand();
}
