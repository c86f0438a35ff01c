/*
 * Turns a style's settings into the action codes of two pen keys; Load parses into local strings,
 * then publishes them to the locked members and to the side-key object.
 */
#include "PenKeyCodes.h"

#include "ConfigXML.h"
#include "Log.h"
#include "SidekeyProcess.h"
#include "ZynBoardWorkETPD.h"

bool CPenKeyCodes::Read(const std::string& configPath, const std::string& section,
                        int isDefaultWhenMissing, std::string& front, std::string& back) {
  CConfigXML cfg;
  if (!cfg.Open(configPath.c_str())) return false;
  int isDefault = isDefaultWhenMissing;
  cfg.GetInt(section.c_str(), "ETPANSET", "Is_Default", isDefault, isDefaultWhenMissing);
  if (isDefault == 1) {
    front = "elfc";
    back = "elbc";
    return true;
  }
  // Besides 1, only 0 is accepted; another number counts as a failed read.
  if (isDefault != 0) return false;
  int frontIndex = 0, backIndex = 0;
  cfg.GetInt(section.c_str(), "ETPANSET", "FRONT", frontIndex, 0);
  cfg.GetInt(section.c_str(), "ETPANSET", "BACK", backIndex, 0);
  const char* f = CZynBoardWorkETPD::PenTrayCode(frontIndex);
  const char* b = CZynBoardWorkETPD::PenTrayCode(backIndex);
  // Both codes are checked before either output is written, so one bad index cannot leave a
  // half-changed pair.
  if (!f || !b) return false;
  front = f;
  back = b;
  return true;
}

void CPenKeyCodes::Load(const std::string& configPath, const std::string& section,
                        CSidekeyProcess* sidekey) {
  // Read outside the lock: a slow file must not hold up a key press on the work thread.
  std::string front = Front(), back = Back();
  // The result can be ignored: the strings start as the current actions, and a failed Read leaves
  // them so.
  Read(configPath, section, m_nIsDefaultWhenMissing, front, back);
  zlog::Out("front:%s back:%s\n", front.c_str(), back.c_str());
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Front = front;
    m_Back = back;
  }
  // Runs after the lock is released, on the local copies.
  if (sidekey) {
    sidekey->SetFrontCode(front);
    sidekey->SetBackCode(back);
  }
}

std::string CPenKeyCodes::Front() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Front;
}

std::string CPenKeyCodes::Back() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Back;
}
