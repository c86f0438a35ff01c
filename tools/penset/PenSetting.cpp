/*
 * Moves the pen button choice between the configuration file and PenSetValues. Load, Save and
 * ReadStyleName each open the file for themselves and close it again, so nothing stays open
 * between calls. The style name from ReadStyleName is the section that Load and Save work in.
 */
#include "PenSetting.h"

#include "ConfigXML.h"
#include "StyleTable.h"

namespace penset {

namespace {
constexpr const char* kKey = "ETPANSET";
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<PenAction>& Actions() {
  static const std::vector<PenAction> actions = {
      {"新建页", "Res/penset_res/New page.bmp"}, {"保存页", "Res/penset_res/Save.bmp"},
      {"上一页", "Res/penset_res/Pre page.bmp"}, {"下一页", "Res/penset_res/Next page.bmp"},
      {"选择", "Res/penset_res/Mouse.bmp"},      {"画笔", "Res/penset_res/Pen.bmp"},
      {"板擦", "Res/penset_res/Eraser.bmp"},
  };
  return actions;
}

int ComboPosition(int storedIndex) {
  // With seven actions, 0 to 6 pass unchanged, while 7 or a negative index gives -1.
  return storedIndex >= 0 && storedIndex < static_cast<int>(Actions().size()) ? storedIndex : -1;
}

PenSetValues Load(const char* configPath, const std::string& style) {
  PenSetValues values;
  CConfigXML config;
  config.Open(configPath);
  config.GetInt(style.c_str(), kKey, "Is_Default", values.isDefault, 0);
  config.GetInt(style.c_str(), kKey, "FRONT", values.front, 0);
  config.GetInt(style.c_str(), kKey, "BACK", values.back, 0);
  config.Close();
  return values;
}

bool Save(const char* configPath, const std::string& style, const PenSetValues& values) {
  CConfigXML config;
  if (!config.Open(configPath)) return false;
  // The chain stops at the first attribute that cannot be set, and the file is then not saved, so
  // a partial choice is never written.
  const bool set = config.SetInt(style.c_str(), kKey, "Is_Default", values.isDefault) &&
                   config.SetInt(style.c_str(), kKey, "FRONT", values.front) &&
                   config.SetInt(style.c_str(), kKey, "BACK", values.back);
  const bool saved = set && config.Save();
  config.Close();
  return saved;
}

std::string ReadStyleName(const char* configPath) {
  // Room for 31 characters and the terminator. The zero fill makes the result empty when nothing
  // is read into it.
  char buffer[32] = {};
  CConfigXML config;
  config.Open(configPath);
  config.GetString("Global", "CurrentRun", "TYPE", buffer, sizeof buffer);
  config.Close();
  return buffer;
}

bool HasPenButtons(const std::string& style) { return styles::SectionTraits(style).penButtons; }

}  // namespace penset
