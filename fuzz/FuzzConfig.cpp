// The configuration file as anyone may have written it (the shared folder is world-writable):
// loaded, read through every accessor with every name the shipped file has, changed, saved and
// loaded again, then used the way board-server uses it when a board arrives (conversion, pointer
// settings, calibration, side keys, pen tray).
//
// Input: the file's bytes.
#include <tinyxml2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "FuzzSupport.h"
#include "ScreenSize.h"
#include "WorkFakes.h"
#include "ZynBoardWorkETPD.h"

namespace {

struct Name {
  std::string section, key, attr;
};

// Every (section, key, attribute) of the shipped file.
const std::vector<Name>& Names() {
  static const std::vector<Name> names = [] {
    std::vector<Name> out;
    tinyxml2::XMLDocument doc;
    const std::string& text = fuzzsupport::DefaultConfigText();
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) abort();
    for (auto* s = doc.RootElement()->FirstChildElement(); s; s = s->NextSiblingElement())
      for (auto* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
        for (auto* a = k->FirstAttribute(); a; a = a->Next())
          out.push_back({s->Name(), k->Name(), a->Name()});
    return out;
  }();
  return names;
}

void ReadEverything(const CConfigXML& cfg) {
  for (const Name& n : Names()) {
    int i = 0;
    cfg.GetInt(n.section.c_str(), n.key.c_str(), n.attr.c_str(), i, -1);
    char small[8];
    if (cfg.GetString(n.section.c_str(), n.key.c_str(), n.attr.c_str(), small, sizeof small) &&
        std::char_traits<char>::length(small) >= sizeof small)
      abort();  // not terminated inside its capacity
    std::string s;
    cfg.GetString(n.section.c_str(), n.key.c_str(), n.attr.c_str(), s);
    RealPair pairs[28];
    cfg.GetRealPairs(n.section.c_str(), n.key.c_str(), "dot", 28, pairs);
    cfg.GetRealPairs(n.section.c_str(), n.key.c_str(), "key", 28, pairs);
  }
}

// What was set and saved is what the next load reads.
void RoundTrip(const std::string& path) {
  const RealPair want[2] = {{1.5, 16000.25}, {-3, 0.125}};
  bool pairs = false, text = false;
  {
    CConfigXML cfg;
    if (!cfg.Open(path.c_str())) return;
    text = cfg.SetString("Global", "CurrentRun", "TYPE", "ZynBoardWorkETPD");
    pairs = cfg.SetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 2, want);
    if (!cfg.Save()) return;
  }
  CConfigXML cfg;
  if (!cfg.Open(path.c_str())) abort();
  std::string type;
  if (text && (!cfg.GetString("Global", "CurrentRun", "TYPE", type) || type != "ZynBoardWorkETPD"))
    abort();
  RealPair got[2];
  if (pairs && (!cfg.GetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 2, got) ||
                got[0].x != want[0].x || got[0].y != want[0].y || got[1].x != want[1].x ||
                got[1].y != want[1].y))
    abort();
}

// A board arrives: its work thread reads its settings from this file.
void BoardArrives(const std::string& path) {
  FakeApp app;
  std::vector<std::string> pointer;
  std::mutex lock;
  WorkEnvironment env;
  env.configPath = path;
  env.makeMouse = [&](const std::string& name) {
    return std::make_unique<RecordingMouse>(name, &pointer, &lock);
  };
  CZynBoardWorkETPD work(env);
  auto* device = new FakeDevice(true);
  if (!work.Init(device)) return;
  // A stroke through the conversion and the side keys the file describes, corner to corner, then
  // a calibration started and ended and the calibration reloaded.
  const int points[][2] = {{1, 1}, {16384, 16384}, {8192, 8192}};
  for (const auto& p : points) {
    device->Push(FakeDevice::EtpdAt(0xEE, 0x81, p[0], p[1]));
    work.ReadOnce();
  }
  device->Push(FakeDevice::EtpdAt(0xEE, 0x83, 8192, 8192));
  work.ReadOnce();
  work.Command(1, 4);
  work.Command(0, 0);
  work.ReloadConversion();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
  Names();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::PrivateDir() + "/config.xml";
  if (!fuzzsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size)))
    abort();
  {
    CConfigXML cfg;
    if (!cfg.Open(path.c_str())) return 0;
    ReadEverything(cfg);
  }
  RoundTrip(path);
  BoardArrives(path);
  return 0;
}
