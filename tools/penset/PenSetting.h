// The pen-tray choice as stored in Config/config.xml: section = style name, key "ETPANSET",
// attributes "Is_Default", "FRONT" and "BACK"; and the action table the dialog offers.
#pragma once

#include <string>
#include <vector>

struct PenSetValues {
  int isDefault = 0;
  int front = 0;
  int back = 0;
};

struct PenAction {
  const char* name;    // Chinese source text, translated for display
  const char* bitmap;  // relative to the install folder
};

namespace penset {

// The seven actions in index order: a combo box position equals the action index.
const std::vector<PenAction>& Actions();

// Combo box position for a stored index; -1 (no selection) for an index the list cannot show.
int ComboPosition(int storedIndex);

// Defaults 0 when the key element is missing; an attribute that is missing reads as 0.
PenSetValues Load(const char* configPath, const std::string& style);
// Writes the three attributes. Nothing is written (false) when the file does not load or the
// key element is missing.
bool Save(const char* configPath, const std::string& style, const PenSetValues& values);

// "Global"/"CurrentRun"/"TYPE", at most 31 characters; empty when unreadable.
std::string ReadStyleName(const char* configPath);
// Only these board styles have pen buttons to set up.
bool HasPenButtons(const std::string& style);

}  // namespace penset
