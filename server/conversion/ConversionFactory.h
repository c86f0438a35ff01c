// Makes the conversion object of a board style.
#pragma once

#include <memory>
#include <string>

#include "ConversionBase.h"
#include "InstallPaths.h"

// The new object has no points and a 0 x 0 screen until Initialize runs. The kind follows the
// style table's conversion kind of the section.
std::unique_ptr<CConversionBase> CreateConversion(const std::string& styleName,
                                                  const std::string& keyName,
                                                  const std::string& configPath = paths::ConfigFile());
