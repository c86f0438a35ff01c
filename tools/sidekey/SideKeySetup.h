// The side-key tool's logic without windows: start-up checks, stored flags, icon layout and the
// order in which the keys are learned.
#pragma once

#include <string>
#include <vector>

namespace sidekey {

constexpr int kMaxKeys = 28;
constexpr int kPictureNames = 14;
// Keys 0..13 form the left column, 14..27 the right one.
constexpr int kKeysPerColumn = 14;

// Picture base names: key i and key i + 14 share "Res/sidekey_res/<name><state>.bmp".
const char* PictureName(int key);
std::string PicturePath(int key, int state);  // state 1 to come, 2 touch now, 3 taken

struct StartCheck {
  enum Result { NoBoard, HardwareKeys, Ready } result = NoBoard;
  std::string style;  // "Global"/"CurrentRun"/"TYPE", at most 29 characters
  int keyCount = 0;   // the style's soft-key count: 28, or 14 on the UI frame
};
// Reads TYPE and the style's Flag/Is_Had_Hand (default 0).
StartCheck CheckStart(const char* configPath);
int KeyCountFor(const std::string& style);
bool HasPenKeyChoice(const std::string& style);  // a fourth pen-tray sensor (IRX)

struct SideKeyFlags {
  int enable = 0;  // Flag/Enable_Soft_Sidekey
  int penKey = 0;  // Flag/bKeyPen, only read for the IRX style
};
SideKeyFlags LoadFlags(const char* configPath, const std::string& style);
// Writes Enable_Soft_Sidekey and bKeyPen; false when nothing could be written.
bool SaveFlags(const char* configPath, const std::string& style, const SideKeyFlags& flags);
// Writes Enable_Soft_Sidekey only.
bool SaveEnable(const char* configPath, const std::string& style, int enable);

struct Centre {
  double x = 0, y = 0;
};
// Icon centres of the 28 keys on a W x H screen: keys 0-13 the left column, 14-27 the right.
std::vector<Centre> IconCentres(int width, int height);
// Top-left corner of a key's 35 x 35 image: the centre minus 15, truncated.
void IconCorner(const Centre& centre, int& x, int& y);

// Which key is to be touched now; the pictures follow from it.
class CLearnProgress {
 public:
  explicit CLearnProgress(int keyCount) : m_nCount(keyCount) {}
  int Current() const { return m_nIndex; }
  int Count() const { return m_nCount; }
  // 3 taken, 2 touch now, 1 still to come.
  int PictureState(int key) const { return key < m_nIndex ? 3 : key == m_nIndex ? 2 : 1; }
  // One position was taken. False when that was the last key: the learning is complete.
  bool Advance();

 private:
  int m_nCount;
  int m_nIndex = 0;
};

}  // namespace sidekey
