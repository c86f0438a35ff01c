// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }
  // Writes text to a file below the folder, creating intermediate folders.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string m_Path;
};

std::string ReadFileText(const std::string& path);
