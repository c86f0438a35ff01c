/*
 * Reads and writes the side-key flags in the config file and computes the layout and picture names
 * for the learning window, without using any toolkit window. CheckStart finds the style name,
 * which is also the section that LoadFlags, SaveFlags and SaveEnable work on. Style-dependent
 * facts come from the style table.
 */
#include "SideKeySetup.h"

#include "ConfigXML.h"
#include "StyleTable.h"

namespace sidekey {

namespace {
const char* const kNames[kPictureNames] = {"NewPage",  "Save",    "PrePage",  "NextPage",
                                           "Mouse",    "BlackPen", "RedPen",  "BluePen",
                                           "GreenPen", "Eraser",  "UserDefine2", "UserDefine1",
                                           "Orient",   "Start"};
}  // namespace

// The double modulo keeps the index within 0 to 13 even for negative keys, as % keeps the sign in
// C++: -1 gives -1 + 14 = 13, and key 14 gives 0.
const char* PictureName(int key) { return kNames[((key % kPictureNames) + kPictureNames) % kPictureNames]; }

// Key 15 in state 2 gives "Res/sidekey_res/Save2.bmp".
std::string PicturePath(int key, int state) {
  return std::string("Res/sidekey_res/") + PictureName(key) + std::to_string(state) + ".bmp";
}

int KeyCountFor(const std::string& style) { return styles::SectionTraits(style).softKeys; }

bool HasPenKeyChoice(const std::string& style) { return styles::SectionTraits(style).penKeyChoice; }

StartCheck CheckStart(const char* configPath) {
  StartCheck check;
  char type[30] = {};
  int hadHand = 0;
  CConfigXML config;
  config.Open(configPath);
  config.GetString("Global", "CurrentRun", "TYPE", type, sizeof type);
  check.style = type;
  config.GetInt(check.style.c_str(), "Flag", "Is_Had_Hand", hadHand, 0);
  config.Close();
  // Without a style there is no section to look in, so the result stays NoBoard and the key count
  // 0.
  if (check.style.empty()) return check;
  // Only exactly 1 means hardware keys; a missing or different value counts as Ready.
  check.result = hadHand == 1 ? StartCheck::HardwareKeys : StartCheck::Ready;
  check.keyCount = KeyCountFor(check.style);
  return check;
}

SideKeyFlags LoadFlags(const char* configPath, const std::string& style) {
  SideKeyFlags flags;
  CConfigXML config;
  config.Open(configPath);
  config.GetInt(style.c_str(), "Flag", "Enable_Soft_Sidekey", flags.enable, 0);
  if (HasPenKeyChoice(style)) config.GetInt(style.c_str(), "Flag", "bKeyPen", flags.penKey, 0);
  config.Close();
  return flags;
}

bool SaveFlags(const char* configPath, const std::string& style, const SideKeyFlags& flags) {
  CConfigXML config;
  if (!config.Open(configPath)) return false;
  const bool set = config.SetInt(style.c_str(), "Flag", "Enable_Soft_Sidekey", flags.enable) &&
                   config.SetInt(style.c_str(), "Flag", "bKeyPen", flags.penKey);
  // Save is reached only if both values could be set, so a half-applied change is not saved.
  const bool saved = set && config.Save();
  config.Close();
  return saved;
}

bool SaveEnable(const char* configPath, const std::string& style, int enable) {
  CConfigXML config;
  if (!config.Open(configPath)) return false;
  const bool saved = config.SetInt(style.c_str(), "Flag", "Enable_Soft_Sidekey", enable) && config.Save();
  config.Close();
  return saved;
}

std::vector<Centre> IconCentres(int width, int height) {
  std::vector<Centre> centres(kMaxKeys);
  const double w = width, h = height;
  for (int i = 0; i < kPictureNames; ++i) {
    // Fourteen rows have 13 gaps. At 1920 x 1080 row 0 lies at y = 108 - 18 = 90 and row 13 at 108
    // + 864 - 18 = 954; the columns are at x = 576 and 1308.
    const double y = 0.1 * h + i * (0.8 * h / 13) - 18;
    centres[i] = {0.3 * w, y};
    centres[i + kPictureNames] = {0.7 * w - 36, y};
  }
  return centres;
}

void IconCorner(const Centre& centre, int& x, int& y) {
  x = static_cast<int>(centre.x - 15);
  y = static_cast<int>(centre.y - 15);
}

// The index stops at the last key, so Current remains a valid key after false. With a count of 14,
// index 13 returns false and stays 13.
bool CLearnProgress::Advance() {
  if (m_nIndex + 1 >= m_nCount) return false;
  ++m_nIndex;
  return true;
}

}  // namespace sidekey
