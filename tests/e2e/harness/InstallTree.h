// A throw-away install folder for one test: Config/config.xml copied from the shipped default
// (or given), used through BOARD_DRIVER_HOME.
#pragma once

#include <map>
#include <string>

#include "TempDir.h"

class InstallTree {
 public:
  InstallTree();
  const std::string& Home() const { return m_Dir.Path(); }
  std::string ConfigPath() const { return m_Dir.File("Config/config.xml"); }
  // Sets attribute `attr` of section/key in the config (the key element must exist).
  bool Set(const std::string& section, const std::string& key, const std::string& attr,
           const std::string& value);
  std::string Get(const std::string& section, const std::string& key, const std::string& attr);
  // The environment a program under test needs: BOARD_DRIVER_HOME and a run file that does not
  // exist, so nothing outside the test is started.
  std::map<std::string, std::string> Env() const;

 private:
  TempDir m_Dir;
};
