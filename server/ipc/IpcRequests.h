// What the control channel does for each request a client sends: the table from topic and item to
// the work thread's command. Pure functions, so that the table is tested without sockets.
#pragma once

#include <string>

namespace ipcreq {

// Topics a client may open; any other is refused.
enum class Topic { Orient, SideKey, PenSet, DriversSet, SetSpeed, CamViewer, Unknown };

Topic TopicFromName(const std::string& name);  // exact, case-sensitive

// The decimal number at the start of an item, with an optional sign; 0 when the item does not
// start with a number. Values beyond the int range are clamped to it.
int ParseCount(const std::string& item);

// Largest point count of a screen calibration (the calibration record holds 25 points).
constexpr int kMaxOrientPoints = 25;

struct WorkRequest {
  bool accept = true;   // the reply to the client (while a board works)
  bool command = false;  // send number/value to the work thread
  int number = 0;
  int value = 0;
  bool echoAuto1 = false;  // "auto1" is also written to standard output
  // Runs of collected points (commands 1 and 2): first tell the work thread what the client
  // announced it understands (kAdvisesCommand with these bits).
  bool announce = false;
  unsigned advises = 0;
};

// StartAdvise while a board works.
WorkRequest StartRequest(Topic topic, const std::string& item);
// StopAdvise while a board works (always accepted).
WorkRequest StopRequest(Topic topic, const std::string& item);

}  // namespace ipcreq
