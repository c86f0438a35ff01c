#include "ConversionFactory.h"

#include "Conversion.h"
#include "StyleTable.h"

std::unique_ptr<CConversionBase> CreateConversion(const std::string& styleName,
                                                  const std::string& keyName,
                                                  const std::string& configPath) {
  // The camera styles' projective conversion is chosen here by the table's conversion kind once
  // it is built; until then every style gets the calibration-point conversion.
  return std::make_unique<CConversion>(styleName, keyName, configPath);
}
