// A test board family as data: where the daemon finds it (catalogue entry, plug line, reply
// rules), how its reports are written (the encoder), where its positions land (the calibration
// record and the map through it) and what it can do (capabilities). The behaviours every family
// shares run over each family whose capabilities include theirs; a new family gets all of them
// by adding its description to the list in Families.cpp.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class BoardRig;
class InstallTree;

namespace rig {

struct Raw {
  double x, y;
};
struct Pixel {
  int x, y;
  bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Target position of grid column/row i of n along a screen side, as the targets are laid out.
int Target(int side, int i, int n);
// Integer part, plus one when the dropped fraction exceeds one half (the conversion's rounding).
int RoundPixel(double v);

enum Capability : unsigned {
  kStroke = 1u << 0,       // a pressed stroke lands on the calibrated pixels, one press, one release
  kUnplugRelease = 1u << 1,  // unplugged in mid-stroke, nothing stays pressed
  kSilenceRelease = 1u << 2,  // a touch the board stops reporting is released
  kCalibration = 1u << 3,  // a 9-point run over the control channel is stored and used
  kSoftKeys = 1u << 4,     // soft keys printed on the board send their actions
  kDual = 1u << 5,         // "StartDual": pointer S goes to the application's second-user port
  kSplit = 1u << 6,        // "StartDualSplit": the right half of the screen is pointer S's
  kReplug = 1u << 7,       // unplugged and plugged again, the link hears both and it draws again
};

// What the driver does to the converted positions of one stroke before they reach the pointer.
enum class Smoothing {
  kNone,      // every position as it is
  kWeighted,  // UI: the new position weighted by its b against the last one
  kSmoothed,  // PSD: the two process-wide smoothers
};

struct BoardFamily {
  std::string name;
  int styleCode = -1;  // the style table's row: link name and configuration section
  // Catalogue file for BOARD_DRIVER_BOARDS (a name below tests/e2e/data), empty for the
  // built-in catalogue.
  std::string catalogue;
  std::string plug;                // board-sim's plug arguments
  std::vector<std::string> setup;  // board-sim lines before the plug: reply rules, camera driver
  bool uinput = false;             // the daemon's pointer output is (simulated) uinput
  unsigned caps = 0;

  // Encoder: the board-sim lines of pointer T touching or lifting at a board position.
  std::function<std::string(Raw)> touch;
  std::function<std::string(Raw)> lift;
  // Pointers T and S at once (dual and split), both touching or both lifting: the lines.
  std::function<std::vector<std::string>(Raw t, Raw s, bool down)> pair;
  // Pointer T put down at a board position, then the board falls silent without a lift.
  std::function<std::vector<std::string>(Raw)> silentTouch;
  // A report at a board position that must count for nothing in a calibration run (another
  // code, a status the board does not define); none when not set.
  std::function<std::string(Raw)> stray;
  // Where the driver decodes a sent position (UI reports carry integers that its rotation
  // turns back into reals); the position itself when not set.
  std::function<Raw(Raw)> decoded;
  // b of a report at a board position (UI smoothing), 0 for the others.
  std::function<int(Raw)> bOf;
  Smoothing smoothing = Smoothing::kNone;

  // The board positions the tests use span 0..span on both axes.
  double span = 0;
  // Pixels a position may be off: the camera's spot centroid is truncated twice on its way.
  int tolerance = 0;
  // The calibration record and where a position lands under it: a 4-point record spanning
  // 10..90 % and 15..85 % of the span when not set.
  std::function<void(InstallTree&, const BoardFamily&)> writeRecord;
  std::function<Pixel(const BoardFamily&, Raw)> pixelOf;
  // After the plug and the link's "#Zyn@IsStart": waits until the board draws (a camera learns
  // its background first). Returns a failure message, empty when ready.
  std::function<std::string(BoardRig&)> settle;

  // The description claims the capability and, for what the style row decides (dual, split,
  // soft keys), the row grants it.
  bool Has(unsigned cap) const;
  // Reports a calibration target skips before it averages, from the style row.
  int CalibrationSkip() const;
  std::string LinkName() const;
  std::string Section() const;
  Raw Decoded(Raw r) const { return decoded ? decoded(r) : r; }
  Pixel PixelOf(Raw r) const;
  // Where a position the driver has decoded already lands under the 4-point record.
  Pixel PixelOfDecoded(Raw d) const;
  void WriteRecord(InstallTree& tree) const;
};

inline void PrintTo(const BoardFamily& f, std::ostream* out) { *out << f.name; }

// Every test board family, and those with all of the capabilities `caps`.
const std::vector<BoardFamily>& Families();
std::vector<BoardFamily> FamiliesWith(unsigned caps);
const BoardFamily& Family(const std::string& name);

// The 4-point record spanning 10..90 % (x) and 15..85 % (y) of the span, in target order.
void FourPointRecord(const BoardFamily& f, Raw (&dots)[4]);
std::string Pair(Raw r);
// Where the camera board's calibration puts a spot at camera pixel (x, y).
Pixel CameraPixel(Raw spot);

}  // namespace rig
