// A recording twin of the XTest connection: every primitive becomes one text in Calls().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "XTestSeam.h"

class CXTestRecorder : public IXTestSeam {
 public:
  // Texts: "motion X Y", "press B", "release B", "flush". The log is shared so that it outlives
  // the seam, which the pointer object owns and destroys.
  explicit CXTestRecorder(std::shared_ptr<std::vector<std::string>> log);

  void FakeMotion(int x, int y) override;
  void FakeButton(unsigned button, bool press) override;
  void Flush() override;

 private:
  std::shared_ptr<std::vector<std::string>> m_pLog;
};
