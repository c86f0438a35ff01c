/*
 * Each call loads the config file from the folder afresh, and Set saves it back at once, so no
 * parsed copy is held between calls.
 */
#include "InstallTree.h"

#include "ConfigXML.h"

InstallTree::InstallTree() {
  m_Dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
}

bool InstallTree::Set(const std::string& section, const std::string& key, const std::string& attr,
                      const std::string& value) {
  CConfigXML cfg;
  if (!cfg.Open(ConfigPath().c_str())) return false;
  return cfg.SetString(section.c_str(), key.c_str(), attr.c_str(), value.c_str()) && cfg.Save();
}

std::string InstallTree::Get(const std::string& section, const std::string& key,
                             const std::string& attr) {
  CConfigXML cfg;
  std::string value;
  // A config that cannot be opened yields the empty string, so the caller cannot tell that from an
  // empty value.
  if (cfg.Open(ConfigPath().c_str())) cfg.GetString(section.c_str(), key.c_str(), attr.c_str(), value);
  return value;
}

std::map<std::string, std::string> InstallTree::Env() const {
  return {{"BOARD_DRIVER_HOME", Home()}, {"BOARD_WHITEBOARD_RUN", m_Dir.File("no-whiteboard")}};
}
