// Board style codes 0..20, the one table of what each code means. A row holds every fact about a
// style: the name the local link sends, the work-thread class the factory makes (and its maker,
// server side), the configuration section of that class, the raw range its reports can carry,
// the kind of conversion its calibration uses, what its reports and calibration look like, and
// what the tools may offer for it. The rows themselves are in StyleRows.inc.
//
// Pure data: linked by board-server and by the tools alike, without the toolkit or X.
#pragma once

#include <string>

// The board units a style's decoding can yield.
struct RawRange {
  double xMin = 0;
  double xMax = 0;
  double yMin = 0;
  double yMax = 0;
};

namespace styles {

enum { kStyleCount = 21, kProvisionalFirst = 22, kProvisionalLast = 24 };

enum class ConversionKind {
  kPoints,  // calibration points, bilinear cells
  kAtf,     // per-cell projective transforms (camera boards)
};

enum class Family { kNone, kPen, kTouch, kCamera };

// The point counts orient-tool offers, in display order (0 ends a shorter list), and the one
// selected at start.
struct OrientChoices {
  int shown[4];
  int preselected;
};

// What frame-setup can do for a touch frame.
struct FrameSetup {
  bool sizes;        // "DriversSet" "data": a size per touch
  bool autoMeasure;  // "auto1".."auto3" average thirty sizes in the daemon
  int scale;         // VALUE1_T / VALUE2_T compare this multiple of a size
  bool speed;        // "SetSpeed" 0/1: the speed-first switch
};

// What a work-thread class does, the same for every code it serves.
struct StyleTraits {
  Family family;
  const char* label;    // what people call the board: "ETPD", "IRX", ...
  const char* section;  // the class's m_StyleName and configuration section
  ConversionKind conversion;
  int reportLength;     // bytes of one report as the read loop takes it
  int calibrationSkip;  // reports dropped at the start of each calibration touch
  int softKeys;         // soft keys sidekey-tool has the daemon learn
  bool deriveKeySize;   // the soft-key size comes from the learned positions, not the file
  bool penButtons;      // a pen with front and back buttons that penset-tool assigns
  bool penKeyChoice;    // "Flag"/"bKeyPen": the fourth pen-tray sensor is a pen or an eraser
  bool dual;            // two users, second pointer to the whiteboard application (command 8)
  bool split;           // two users on the two halves of the board (command 9)
  OrientChoices orient;
  FrameSetup frame;     // all false and 0 for a board frame-setup has nothing for
  bool hubOnly;         // taken only when its USB device hangs on a hub
};

struct StyleRow : StyleTraits {
  int code;
  const char* linkName;   // "StyleET" ... "StyleETPD"
  const char* workClass;  // the class CreateWork makes; nullptr: the code has no work thread
  // What the class's decoding can yield for this code: the range the protocol fixes, or else
  // the whole range its report fields can encode. Never a guess at what a board uses.
  RawRange raw;
  // True when the protocol fixes the range (a digitiser's bit width, the camera's frame), so a
  // point outside it cannot come from this board. False for the encodable range of a field whose
  // real span is the board's own (a frame's size, a digitiser's resolution).
  bool rangeFixed;
};

// The row of a code 0..20, or nullptr.
const StyleRow* Row(int code);

// Every row, for walking the table.
const StyleRow* Rows(int& count);

// "StyleET" ... "StyleETPD" for 0..20; nullptr for every other code.
const char* StyleCodeName(int code);

// The work-thread class CreateWork makes for a code, or nullptr when it makes none.
const char* WorkClassName(int code);

// The configuration section (m_StyleName) of that class, or nullptr when the code has no class.
const char* WorkStyleName(int code);

// The row of the class that owns a configuration section (class "C" + section; else the first row
// naming the section), or nullptr for a section no row names. Codes sharing a section share its
// calibration record; this row says what an uncalibrated board of the section's own class reports.
const StyleRow* SectionRow(const std::string& section);

// What the section's own class does; for a section no row names, what every other style does
// (skip 8, 28 soft keys, 4/9/20 calibration points, nothing else).
const StyleTraits& SectionTraits(const std::string& section);

// The section of the camera boards' class (their picture settings, "CAMERSET", live there).
const char* CameraSection();

}  // namespace styles
