/*
 * Copies camera settings from the configuration into the struct's integer fields, driven by one
 * table of names and member pointers. LoadFile opens the file and hands it to Load, which visits
 * each row.
 */
#include "CamSettings.h"

#include <cstddef>

#include "ConfigXML.h"
#include "StyleTable.h"

namespace {

// Ties an attribute name to the field it fills; a new setting needs a row here to be loaded.
struct SettingRow {
  const char* name;
  int CCamSettings::*field;
};
const SettingRow kSettings[] = {
    {"BkUpV", &CCamSettings::nBkUpV},         {"NewV", &CCamSettings::nNewV},
    {"SqrV", &CCamSettings::nSqrV},             {"SqrLtV", &CCamSettings::nSqrLtV},
    {"SqrPenVMax", &CCamSettings::nSqrPenVMax}, {"SqrPenVMin", &CCamSettings::nSqrPenVMin},
    {"SqrPenHWV", &CCamSettings::nSqrPenHWV},   {"BkUdV", &CCamSettings::nBkUdV},
    {"BkAreaV", &CCamSettings::nBkAreaV},      {"KeyMax", &CCamSettings::nKeyMax},
    {"Exposure", &CCamSettings::nExposure},    {"Bright", &CCamSettings::nBright},
    {"Contrast", &CCamSettings::nContrast},    {"Gain", &CCamSettings::nGain},
    {"ExpCount", &CCamSettings::nExpCount},
};

}  // namespace

void CCamSettings::Load(const CConfigXML& cfg) {
  for (const SettingRow& row : kSettings) {
    // Starts from the value held, so that an absent attribute leaves the field unchanged.
    int value = this->*row.field;
    cfg.GetInt(styles::CameraSection(), "CAMERSET", row.name, value, value);
    this->*row.field = value;
  }
}

void CCamSettings::LoadFile(const char* path) {
  CConfigXML cfg;
  if (cfg.Open(path)) Load(cfg);
}
