// The actions of a pen's front and back keys, from the style's "ETPANSET" settings.
//
// Loaded on the main thread (command 4, after penset-tool saved) and read by the work thread at
// every key press, so both sides go through one small lock.
#pragma once

#include <mutex>
#include <string>

class CSidekeyProcess;

class CPenKeyCodes {
 public:
  // isDefaultWhenMissing: what a missing "Is_Default" means for this style (1: default actions).
  explicit CPenKeyCodes(int isDefaultWhenMissing) : m_nIsDefaultWhenMissing(isDefaultWhenMissing) {}

  // Reads the settings: "elfc"/"elbc" when Is_Default is 1, the pen-tray actions FRONT and BACK
  // when it is 0. False, and nothing changed, when the file cannot be read or names an action
  // outside the table.
  static bool Read(const std::string& configPath, const std::string& section,
                   int isDefaultWhenMissing, std::string& front, std::string& back);

  // Reads and applies the settings (the current actions stay when they cannot be read), logs
  // them and hands them to the side keys.
  void Load(const std::string& configPath, const std::string& section, CSidekeyProcess* sidekey);

  std::string Front() const;
  std::string Back() const;

 private:
  const int m_nIsDefaultWhenMissing;
  mutable std::mutex m_Lock;
  std::string m_Front;
  std::string m_Back;
};
