/*
 * Picks the conversion class for a style section: the ATF one when its style table row asks for
 * it, otherwise the general one, which also serves sections without a row.
 */
#include "ConversionFactory.h"

#include "Conversion.h"
#include "ConversionATF.h"
#include "StyleTable.h"

std::unique_ptr<CConversionBase> CreateConversion(const std::string& styleName,
                                                  const std::string& keyName,
                                                  const std::string& configPath) {
  const styles::StyleRow* row = styles::SectionRow(styleName);
  if (row && row->conversion == styles::ConversionKind::kAtf)
    return std::make_unique<CConversionATF>(styleName, keyName, configPath);
  return std::make_unique<CConversion>(styleName, keyName, configPath);
}
