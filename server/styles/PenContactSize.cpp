/*
 * Sorts a measured contact size into one of three tool codes by two thresholds that can be
 * reloaded while classification runs.
 */
#include "PenContactSize.h"

#include <cstring>

#include "ConfigXML.h"

void CPenContactSize::Load(const std::string& configPath, const std::string& section) {
  CConfigXML cfg;
  // A file that cannot be opened leaves all three values as they were.
  if (!cfg.Open(configPath.c_str())) return;
  struct Key {
    const char* attr;
    std::atomic<int>* member;
  } keys[] = {{"VALUE1_T", &m_nValue1}, {"VALUE2_T", &m_nValue2}, {"GESTURE_T", &m_nGesture}};
  for (const Key& k : keys) {
    int value = k.member->load();
    cfg.GetInt(section.c_str(), "DriverSet", k.attr, value, 0);
    k.member->store(value);
  }
}

const char* CPenContactSize::Classify(int value) const {
  if (m_nGesture == 0) return nullptr;
  // With thresholds 10 and 20, 10 gives "earh", 11 and 20 give "moue" and 21 gives "pend".
  if (value <= m_nValue1) return "earh";
  return value > m_nValue2 ? "pend" : "moue";
}

bool CPenContactSize::IsEraser(const char* code) { return code && strcmp(code, "earh") == 0; }

bool CPenContactSize::SetReporting(int value) {
  if (value != 0 && value != 1) return false;
  m_bReport = value == 1;
  return true;
}
