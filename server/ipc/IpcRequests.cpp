/*
 * Turns a client's topic and item text into the command number and value for the work thread. The
 * topic comes from TopicFromName, and StartRequest or StopRequest then combine it with the item,
 * reading numeric items through ParseCount. No state is kept between calls, so a result depends on
 * the arguments alone. A default WorkRequest means accepted with nothing to do, and only an Orient
 * count out of range turns a start down.
 */
#include "IpcRequests.h"

#include <cctype>
#include <climits>

#include "Log.h"
#include "OrientAdvise.h"

namespace ipcreq {
namespace {

struct TopicName {
  const char* name;
  Topic topic;
};

const TopicName kTopics[] = {
    {"Orient", Topic::Orient},         {"SideKey", Topic::SideKey},
    {"PENSET", Topic::PenSet},         {"DriversSet", Topic::DriversSet},
    {"SetSpeed", Topic::SetSpeed},     {"CAMVIEWER", Topic::CamViewer},
};

struct DriversItem {
  const char* item;
  int number;
  int value;
};

// "DriversSet" start items; any other item does nothing.
const DriversItem kDriversItems[] = {
    {"save", 5, 0},  {"data", 6, 1},  {"auto0", 7, 0},
    {"auto1", 7, 1}, {"auto2", 7, 2}, {"auto3", 7, 3},
};

WorkRequest Command(int number, int value) {
  WorkRequest r;
  r.command = true;
  r.number = number;
  r.value = value;
  return r;
}

// A run of collected points, with what the client announced after the count.
WorkRequest Run(int number, int count, const std::string& item) {
  WorkRequest r = Command(number, count);
  r.announce = true;
  r.advises = AnnouncedAdvises(item);
  return r;
}

WorkRequest OrientStart(const std::string& item) {
  const int count = ParseCount(item);
  // ParseCount gives 0 for text without a leading number, so "abc" is refused here just like "0"
  // or "26".
  if (count < 1 || count > kMaxOrientPoints) {
    zlog::Message("Orient: refused point count %d (1 to %d)", count, kMaxOrientPoints);
    WorkRequest r;
    r.accept = false;
    return r;
  }
  return Run(1, count, item);
}

WorkRequest DriversStart(const std::string& item) {
  for (const DriversItem& d : kDriversItems) {
    if (item == d.item) {
      WorkRequest r = Command(d.number, d.value);
      r.echoAuto1 = item == "auto1";
      return r;
    }
  }
  return WorkRequest();
}

}  // namespace

Topic TopicFromName(const std::string& name) {
  for (const TopicName& t : kTopics)
    if (name == t.name) return t.topic;
  return Topic::Unknown;
}

int ParseCount(const std::string& item) {
  std::size_t i = 0;
  bool negative = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
  long long value = 0;
  for (; i < item.size() && std::isdigit(static_cast<unsigned char>(item[i])); ++i) {
    // Once value has passed INT_MAX, further digits are skipped but no longer added. It therefore
    // stays below about 2.2e10, the long long cannot overflow, and the clamp below still sees a
    // number out of range.
    if (value <= INT_MAX) value = value * 10 + (item[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

WorkRequest StartRequest(Topic topic, const std::string& item) {
  switch (topic) {
    case Topic::Orient:
      return OrientStart(item);
    case Topic::SideKey: {
      const int count = ParseCount(item);
      // A count below 1 selects command 3 instead of a refusal: "four" parses to 0 and gives 3/0,
      // while "4" gives a run of command 2 with value 4.
      return count < 1 ? Command(3, 0) : Run(2, count, item);
    }
    case Topic::PenSet:
      return Command(4, 0);
    case Topic::SetSpeed:
      return Command(12, ParseCount(item));
    case Topic::DriversSet:
      return DriversStart(item);
    case Topic::CamViewer:
    case Topic::Unknown:
      break;
  }
  return WorkRequest();
}

WorkRequest StopRequest(Topic topic, const std::string& item) {
  if (topic == Topic::Orient || topic == Topic::SideKey) return Command(0, 0);
  if (topic == Topic::DriversSet && item == "data") return Command(6, 0);
  return WorkRequest();
}

}  // namespace ipcreq
