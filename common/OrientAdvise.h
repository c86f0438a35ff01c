// The texts board-server advises a tool during a run of collected points (at most three bytes:
// the advise carries four with the closing NUL), and how a tool says which of them it knows.
//
// A client written before "off" and the failure advise existed advances one target on every
// advise. So a tool announces what it understands with words after the count in the item of its
// start request ("9 off err"); a daemon that does not know the words reads only the count.
#pragma once

#include <string>

// A target was taken; the tool moves on to the next one.
constexpr const char* kTakenAdvise = "fin";
// The touch could not belong to the current target and was not taken; the target stays.
constexpr const char* kRejectedAdvise = "off";
// The run's points could not be saved: "e" and the error number (errno, at most two digits;
// "e0" when unknown). Sent in place of the last "fin"; nothing was stored.
constexpr char kSaveFailedMark = 'e';

// Words of the start request's item, after the count.
constexpr const char* kAnnounceRejected = "off";
constexpr const char* kAnnounceSaveFailed = "err";

// What a client announced, as bits.
enum OrientAdvises : unsigned {
  kAdvisesNone = 0,
  kAdvisesRejected = 1u,    // understands "off"
  kAdvisesSaveFailed = 2u,  // understands the failure advise
};

// The work-thread command by which the control channel hands over what the client starting the
// next run (commands 1 and 2) announced; its value is the bits.
constexpr int kAdvisesCommand = 14;

// The item of a start request: the count, then the words of what the client understands.
inline std::string AnnouncingItem(int count, unsigned advises) {
  std::string item = std::to_string(count);
  if (advises & kAdvisesRejected) item += std::string(" ") + kAnnounceRejected;
  if (advises & kAdvisesSaveFailed) item += std::string(" ") + kAnnounceSaveFailed;
  return item;
}

// The announced bits of an item: the words after the count, separated by blanks.
inline unsigned AnnouncedAdvises(const std::string& item) {
  unsigned advises = kAdvisesNone;
  std::size_t i = 0;
  while (i < item.size() && item[i] != ' ') ++i;  // the count
  while (i < item.size()) {
    while (i < item.size() && item[i] == ' ') ++i;
    std::size_t end = i;
    while (end < item.size() && item[end] != ' ') ++end;
    const std::string word = item.substr(i, end - i);
    if (word == kAnnounceRejected) advises |= kAdvisesRejected;
    if (word == kAnnounceSaveFailed) advises |= kAdvisesSaveFailed;
    i = end;
  }
  return advises;
}

// "e28" for errno 28; errors beyond two digits are sent as "e0".
inline std::string SaveFailedAdvise(int error) {
  if (error < 0 || error > 99) error = 0;
  return std::string(1, kSaveFailedMark) + std::to_string(error);
}

// True for a failure advise; *error gets its number (0 when none is given).
inline bool IsSaveFailedAdvise(const std::string& text, int* error) {
  if (text.empty() || text[0] != kSaveFailedMark || text.size() > 3) return false;
  int value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (error) *error = value;
  return true;
}
