#include "ConversionFactory.h"

#include "Conversion.h"

std::unique_ptr<CConversionBase> CreateConversion(const std::string& styleName,
                                                  const std::string& keyName,
                                                  const std::string& configPath) {
  return std::make_unique<CConversion>(styleName, keyName, configPath);
}
