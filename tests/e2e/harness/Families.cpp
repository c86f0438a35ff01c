// The test board families. Each is a catalogue entry, a plug line, set-up lines, an encoder and
// capabilities; the style table gives the link name and the configuration section.
#include <X11/X.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "BoardFamily.h"
#include "BoardRig.h"
#include "EtpdReport.h"
#include "InstallTree.h"
#include "IrFrameReports.h"
#include "PenReports.h"
#include "StyleTable.h"
#include "TouchReport.h"

namespace rig {

int Target(int side, int i, int n) { return static_cast<int>(side * 0.92 / (n - 1) * i + side * 0.04); }

int RoundPixel(double v) {
  const double whole = std::trunc(v);
  return static_cast<int>(whole) + (v - whole > 0.5 ? 1 : 0);
}

std::string Pair(Raw r) {
  char text[64];
  snprintf(text, sizeof text, "(%f,%f)", r.x, r.y);
  return text;
}

void FourPointRecord(const BoardFamily& f, Raw (&dots)[4]) {
  dots[0] = {0.10 * f.span, 0.15 * f.span};
  dots[1] = {0.10 * f.span, 0.85 * f.span};
  dots[2] = {0.90 * f.span, 0.15 * f.span};
  dots[3] = {0.90 * f.span, 0.85 * f.span};
}

bool BoardFamily::Has(unsigned cap) const {
  if ((caps & cap) != cap) return false;
  const styles::StyleRow* row = styles::Row(styleCode);
  if ((cap & kDual) && !row->dual) return false;
  if ((cap & kSplit) && !row->split) return false;
  if ((cap & kSoftKeys) && row->softKeys == 0) return false;
  return true;
}

int BoardFamily::CalibrationSkip() const { return styles::Row(styleCode)->calibrationSkip; }

std::string BoardFamily::LinkName() const { return styles::Row(styleCode)->linkName; }
std::string BoardFamily::Section() const { return styles::Row(styleCode)->section; }

Pixel BoardFamily::PixelOf(Raw r) const {
  return pixelOf ? pixelOf(*this, r) : PixelOfDecoded(Decoded(r));
}

Pixel BoardFamily::PixelOfDecoded(Raw d) const {
  Raw dots[4];
  FourPointRecord(*this, dots);
  const double x0 = Target(kWidth, 0, 2), x1 = Target(kWidth, 1, 2);
  const double y0 = Target(kHeight, 0, 2), y1 = Target(kHeight, 1, 2);
  return {RoundPixel(x0 + (d.x - dots[0].x) * (x1 - x0) / (dots[2].x - dots[0].x)),
          RoundPixel(y0 + (d.y - dots[0].y) * (y1 - y0) / (dots[1].y - dots[0].y))};
}

void BoardFamily::WriteRecord(InstallTree& tree) const {
  if (writeRecord) return writeRecord(tree, *this);
  Raw dots[4];
  FourPointRecord(*this, dots);
  tree.Set(Section(), "coordinate", "dotNum", "4");
  for (int i = 0; i < 4; ++i) tree.Set(Section(), "coordinate", "dot" + std::to_string(i), Pair(dots[i]));
}

namespace {

int Int(double v) { return static_cast<int>(v); }

// What every description starts from.
BoardFamily Described(const char* name, int code, const char* catalogue, const char* plug, double span,
                      unsigned caps) {
  BoardFamily f;
  f.name = name;
  f.styleCode = code;
  f.catalogue = catalogue;
  f.plug = plug;
  f.span = span;
  f.caps = caps;
  return f;
}

// ---- pen boards ----

std::string Etpd(uint8_t pen, uint8_t status, Raw r) {
  return etpd::SimLine(etpd::Report(pen, status, Int(r.x), Int(r.y)));
}

std::string Ps(uint8_t header, uint8_t status, Raw r) {
  return penreport::ReportLine(penreport::Ps(header, status, Int(r.x), Int(r.y)));
}

std::string UiLine(uint8_t code, Raw r) {
  int a = 0, b = 0;
  penreport::UiValues(r.x, r.y, a, b);
  return penreport::RawLine(penreport::Ui(code, a, b));
}

BoardFamily EtpdBoard() {
  // Identified as a board without keys on its frame: soft keys apply.
  BoardFamily f = Described("ETPD", 20, "", "hid E5 AF", 16384,
                            kStroke | kUnplugRelease | kCalibration | kSoftKeys | kDual | kReplug);
  f.touch = [](Raw r) { return Etpd(etpd::kPen1, etpd::kTouch, r); };
  f.lift = [](Raw r) { return Etpd(etpd::kPen1, etpd::kUp, r); };
  f.pair = [](Raw t, Raw s, bool down) {
    const uint8_t status = down ? etpd::kTouch : etpd::kUp;
    return std::vector<std::string>{Etpd(etpd::kPen1, status, t), Etpd(etpd::kPen2, status, s)};
  };
  return f;
}

BoardFamily PsBoard() {
  BoardFamily f = Described("PS", 2, "pen-boards.xml", "serial 10C4:2002", 4095,
                            kStroke | kUnplugRelease | kCalibration | kReplug);
  f.touch = [](Raw r) { return Ps(0xEE, penreport::kContact, r); };
  f.lift = [](Raw r) { return Ps(0xEE, penreport::kLift, r); };
  f.decoded = [](Raw r) { return Raw{std::trunc(r.x), std::trunc(r.y)}; };
  return f;
}

BoardFamily PsdBoard() {
  // Split only: the board has no plain dual mode.
  BoardFamily f = Described("PSD", 4, "pen-boards.xml", "hid 1314:2004", 4095,
                            kStroke | kUnplugRelease | kSilenceRelease | kCalibration | kSoftKeys | kSplit | kReplug);
  f.smoothing = Smoothing::kSmoothed;
  f.touch = [](Raw r) { return Ps(penreport::kPsdPen1, penreport::kContact, r); };
  f.lift = [](Raw r) { return Ps(penreport::kPsdPen1, penreport::kLift, r); };
  f.pair = [](Raw t, Raw s, bool down) {
    const uint8_t status = down ? penreport::kContact : penreport::kLift;
    return std::vector<std::string>{Ps(penreport::kPsdPen1, status, t), Ps(penreport::kPsdPen2, status, s)};
  };
  // A timed contact is never lifted by the board: silence ends it.
  f.silentTouch = [](Raw r) { return std::vector<std::string>{Ps(penreport::kPsdPen1, penreport::kTimedContact, r)}; };
  f.decoded = [](Raw r) { return Raw{std::trunc(r.x), std::trunc(r.y)}; };
  return f;
}

BoardFamily UiBoard() {
  BoardFamily f = Described("UI", 13, "pen-boards.xml", "hid 1314:200D", 13435,
                            kStroke | kUnplugRelease | kCalibration | kReplug);
  f.smoothing = Smoothing::kWeighted;
  f.touch = [](Raw r) { return UiLine(penreport::kUiTouch, r); };
  f.lift = [](Raw r) { return UiLine(penreport::kUiLift, r); };
  f.decoded = [](Raw r) {
    int a = 0, b = 0;
    penreport::UiValues(r.x, r.y, a, b);
    Raw out{0, 0};
    penreport::UiRotate(a, b, out.x, out.y);
    return out;
  };
  f.bOf = [](Raw r) {
    int a = 0, b = 0;
    penreport::UiValues(r.x, r.y, a, b);
    return b;
  };
  return f;
}

// ---- touch frames ----

BoardFamily TwoPointFrame(const char* name, int code, const char* plug, uint8_t id) {
  BoardFamily f = Described(name, code, "two-point-frames.xml", plug, 32767,
                            kStroke | kUnplugRelease | kCalibration | kSoftKeys | kDual | kSplit | kReplug);
  f.touch = [id](Raw r) { return touchreport::Line(id, touchreport::Touch(Int(r.x), Int(r.y))); };
  f.stray = [id](Raw r) { return touchreport::Line(id, touchreport::Point{0x44, 1, Int(r.x), Int(r.y), 0, 0}); };
  f.lift = [id](Raw r) { return touchreport::Line(id, touchreport::Lift(Int(r.x), Int(r.y))); };
  f.pair = [id](Raw t, Raw s, bool down) {
    auto point = [down](Raw r, int finger) {
      return down ? touchreport::Touch(Int(r.x), Int(r.y), finger) : touchreport::Lift(Int(r.x), Int(r.y), finger);
    };
    return std::vector<std::string>{touchreport::Line(id, point(t, 1), point(s, 2))};
  };
  return f;
}

BoardFamily IrFrame() {
  // No stroke: the frame smooths a moving touch in a way no model here plays (each report
  // moves the pointer part of the way), so its positions cannot be checked to the pixel.
  BoardFamily f = Described("IR", 7, "touch-ir.xml", "hid 1314:2007", 32767,
                            kUnplugRelease | kCalibration | kReplug);
  f.setup = {"forget"};
  for (const std::string& rule : irframe::ModelRules(std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data", 20))
    f.setup.push_back(rule);
  f.touch = [](Raw r) { return penreport::ReportLine(irframe::At(irframe::kTouch, Int(r.x), Int(r.y))); };
  f.lift = [](Raw) { return penreport::ReportLine(irframe::Lift()); };
  f.stray = [](Raw r) { return penreport::ReportLine(irframe::At(0xB3, Int(r.x), Int(r.y))); };
  return f;
}

// ---- camera boards ----

// The camera sees the board at an angle: screen -> board (tenths of a camera pixel) is
// projective, so only the per-cell projective transforms give back the screen everywhere.
const double kView[3][3] = {{1.3, 0.1, 300}, {0.05, 1.6, 200}, {0.00012, 0.00005, 1}};

void Project(const double m[3][3], double x, double y, double& ox, double& oy) {
  const double w = m[2][0] * x + m[2][1] * y + m[2][2];
  ox = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
  oy = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
}

std::string Spot(const char* what, Raw r) {
  return std::string(what) + " " + std::to_string(r.x) + " " + std::to_string(r.y);
}

// The image processing tunes the camera and learns the background from its first frames; a
// spot shown then becomes background and is never seen again. Probe spots along the top row of
// the board (the tests never draw there), each at a new place, answer once the processing is past
// them.
std::string WaitCameraDraws(BoardRig& r) {
  const BoardFamily& f = Family("LT");
  PointerLog& pointer = r.Pointer();
  for (int attempt = 0; attempt < 40; ++attempt) {
    const Raw probe = {36.0 + 6 * attempt, 30};
    const Pixel want = f.PixelOf(probe);
    auto nearProbe = [&](const PointerEvent& e) {
      return e.kind == PointerEvent::kMotion && std::abs(e.x - want.x) <= f.tolerance &&
             std::abs(e.y - want.y) <= f.tolerance;
    };
    const size_t mark = pointer.Mark();
    r.Send(Spot("spot", probe));
    int at = pointer.WaitFor(nearProbe, 700, mark);
    const bool seen = at >= 0;
    // Lit for at least three frames: a shorter tap stays open and would join the first run of
    // a key code shown soon after (how soon, in frames, depends on how fast the build runs).
    for (int frame = 1; frame < 3 && at >= 0; ++frame) at = pointer.WaitFor(nearProbe, 3000, static_cast<size_t>(at) + 1);
    r.Send("dark");
    if (!seen) continue;
    if (at < 0) return "the probe spot was not seen for three frames\n" + r.Diagnostics(mark);
    if (pointer.WaitButton(PointerEvent::kRelease, 1, 3000, mark) < 0) return "the probe was not released\n" + r.Diagnostics(mark);
    if (!r.Button1ComesUp(3000)) return "button 1 stays down after the probe\n" + r.Diagnostics(mark);
    return "";
  }
  return "the camera board never drew\n" + r.Diagnostics();
}

BoardFamily CameraBoard() {
  // The span is in camera pixels (x reaches 320).
  BoardFamily f = Described("LT", 14, "pen-boards.xml", "camera 1908:2311", 240,
                            kStroke | kUnplugRelease | kSilenceRelease | kReplug);
  f.tolerance = 4;
  f.touch = [](Raw r) { return Spot("spot", r); };
  f.lift = [](Raw) { return std::string("dark"); };
  // The camera keeps sending frames; a stall is its silence.
  f.silentTouch = [](Raw r) { return std::vector<std::string>{Spot("spot", r), "stall 1500"}; };
  f.writeRecord = [](InstallTree& tree, const BoardFamily& self) {
    const std::string section = self.Section();
    tree.Set(section, "coordinate", "dotNum", "9");
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double bx = 0, by = 0;
        Project(kView, Target(kWidth, i, 3), Target(kHeight, j, 3), bx, by);
        tree.Set(section, "coordinate", "dot" + std::to_string(i * 3 + j), Pair({bx, by}));
      }
  };
  f.pixelOf = [](const BoardFamily&, Raw r) { return CameraPixel(r); };
  f.settle = WaitCameraDraws;
  return f;
}

// ---- variants: the same board over another connection or pointer output ----

BoardFamily Over(BoardFamily f, const char* name, const char* plug, unsigned caps) {
  f.name = name;
  f.plug = plug;
  f.caps = caps;
  return f;
}

BoardFamily OverUinput(BoardFamily f, const char* name, unsigned caps) {
  f.name = name;
  f.uinput = true;
  f.caps = caps;
  return f;
}

std::vector<BoardFamily> MakeFamilies() {
  std::vector<BoardFamily> all = {
      EtpdBoard(),
      Over(EtpdBoard(), "ETPDoverSerial", "serial E5 A5", kStroke | kUnplugRelease),
      OverUinput(EtpdBoard(), "ETPDoverUinput", kStroke | kUnplugRelease),
      PsBoard(),
      Over(PsBoard(), "PSoverHID", "hid 1314:2002", kStroke),
      PsdBoard(),
      Over(PsdBoard(), "PSDoverSerial", "serial 10C4:2004", kStroke),
      UiBoard(),
      TwoPointFrame("IRX", 10, "hid 1314:200A", touchreport::kIrxId),
      TwoPointFrame("DVT", 17, "hid 1314:2011", touchreport::kDvtId),
      OverUinput(TwoPointFrame("IRX", 10, "hid 1314:200A", touchreport::kIrxId), "IRXoverUinput", kStroke),
      // The same frame under its second style code: only its name on the link differs.
      Over(TwoPointFrame("IRX11", 11, "hid 1314:200B", touchreport::kIrxId), "IRX11", "hid 1314:200B", kStroke),
      IrFrame(),
      CameraBoard(),
  };
  // A made-up board: a PS digitiser from another maker, known to the daemon only through the
  // tests' catalogue. Its description is all it takes to run every shared behaviour on it.
  BoardFamily madeUp = PsBoard();
  madeUp.name = "MadeUpPS";
  madeUp.catalogue = "made-up-boards.xml";
  madeUp.plug = "hid 4242:0C02";
  all.push_back(madeUp);
  return all;
}

}  // namespace

Pixel CameraPixel(Raw spot) {
  const double(&a)[3][3] = kView;
  double inv[3][3];
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
    }
  double sx = 0, sy = 0;
  Project(inv, spot.x * 10, spot.y * 10, sx, sy);
  return {static_cast<int>(sx), static_cast<int>(sy)};
}

const std::vector<BoardFamily>& Families() {
  static const std::vector<BoardFamily> all = MakeFamilies();
  return all;
}

std::vector<BoardFamily> FamiliesWith(unsigned caps) {
  std::vector<BoardFamily> out;
  for (const BoardFamily& f : Families())
    if (f.Has(caps)) out.push_back(f);
  return out;
}

const BoardFamily& Family(const std::string& name) {
  for (const BoardFamily& f : Families())
    if (f.name == name) return f;
  throw std::out_of_range("no test board family " + name);
}

}  // namespace rig
