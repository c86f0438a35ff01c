/*
 * Runs CConfigXML and the configtext helpers against real files in a temporary folder: loading
 * with retries, typed reads, writes to existing elements, saving and loading again. The fixture
 * tests start from one sample document loaded before each of them, while the plain tests write
 * what they need themselves. The retry given to SetOpenRetry (attempts, pause in ms) outlives the
 * CConfigXML objects, so tests that shorten it put 15 and 200 back at their end; the
 * default-timing test depends on that.
 */
#include "ConfigXML.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>

#include "TempDir.h"

namespace {

// The irregular parts are deliberate: a section that occurs twice, an integer that does not parse
// and one with trailing letters, a malformed dot1 between good pairs, and a HOTKEY that stops at
// key3. Tests compare values and exact text from here, so an edit here means checking them too.
const char* kSample = R"xml(<?xml version="1.0"?>
<Config>
  <Global>
    <port num="5000"/>
    <CurrentRun TYPE="ZynBoardWorkETPD"/>
  </Global>
  <ZynBoardWorkETPD>
    <Constants LIMIT_COUNT="12" RC1="0.75" BAD="abc" LEAD="42xyz"/>
    <coordinate dotNum="4" dot0="(1.5,2.25)" dot1="(bad)" dot2="(3,4)" dot3="(5.000000,-6.5)"/>
    <HOTKEY key0="(1,1)" key1="(2,2)" key2="(3,3)" key3="(4,4)"/>
  </ZynBoardWorkETPD>
  <ZynBoardWorkETPD>
    <Constants LIMIT_COUNT="99"/>
    <Secondonly x="1"/>
  </ZynBoardWorkETPD>
</Config>
)xml";

class ConfigXMLTest : public ::testing::Test {
 protected:
  // Two attempts 10 ms apart keep a test that opens a missing file short. A failed ASSERT here
  // makes gtest skip the test body.
  void SetUp() override {
    CConfigXML::SetOpenRetry(2, 10);
    path = dir.Write("Config/config.xml", kSample);
    ASSERT_TRUE(cfg.Open(path.c_str()));
  }
  // gtest runs this after a failed assertion as well, so the short retry does not leak into later
  // tests.
  void TearDown() override { CConfigXML::SetOpenRetry(15, 200); }

  // Members are destroyed in reverse order, so cfg and path go before dir.
  TempDir dir;
  std::string path;
  CConfigXML cfg;
};

// before seeds the variable, so a value left alone can be told from the default -1; result says
// whether the element was found, not whether its attribute could be read.
struct IntCase {
  const char* section;
  const char* key;
  const char* attr;
  int before;
  bool result;
  int after;
};

// The default is stored only when the section or key is not found: Secondonly starts at 7, returns
// false and leaves -1. With the element there but the attribute missing or unreadable, the call
// returns true and the caller's value stands: BAD starts at 33 and stays 33.
TEST_F(ConfigXMLTest, GetIntTable) {
  const IntCase cases[] = {
      {"Global", "port", "num", 0, true, 5000},
      {"ZynBoardWorkETPD", "Constants", "LIMIT_COUNT", 0, true, 12},  // first section wins
      {"ZynBoardWorkETPD", "Secondonly", "x", 7, false, -1},  // later duplicate is invisible
      {"ZynBoardWorkETPD", "Constants", "MISSING", 33, true, 33},  // attribute missing: kept
      {"ZynBoardWorkETPD", "Constants", "BAD", 33, true, 33},      // does not parse: kept
      {"ZynBoardWorkETPD", "Constants", "LEAD", 0, true, 42},      // starts with an integer
      {"Global", "nokey", "num", 5, false, -1},                    // missing key: default
      {"NoSection", "port", "num", 5, false, -1},
      {"", "port", "num", 5, false, -1},
  };
  for (const IntCase& c : cases) {
    int value = c.before;
    EXPECT_EQ(c.result, cfg.GetInt(c.section, c.key, c.attr, value, -1)) << c.key << "/" << c.attr;
    EXPECT_EQ(c.after, value) << c.key << "/" << c.attr;
  }
}

// The number in the attribute name picks the slot, so the bad dot1 does not shift dot2 and dot3
// down.
TEST_F(ConfigXMLTest, RealPairsKeepUnparsedAndMissingEntries) {
  RealPair dots[6];
  // The sample holds no -1, so a slot that still has it was not written.
  for (RealPair& p : dots) p = {-1, -1};
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 6, dots));
  EXPECT_DOUBLE_EQ(1.5, dots[0].x);
  EXPECT_DOUBLE_EQ(2.25, dots[0].y);
  EXPECT_DOUBLE_EQ(-1, dots[1].x);  // "(bad)"
  EXPECT_DOUBLE_EQ(3, dots[2].x);
  EXPECT_DOUBLE_EQ(-6.5, dots[3].y);
  EXPECT_DOUBLE_EQ(-1, dots[4].x);  // missing

  RealPair keys[28];
  for (RealPair& p : keys) p = {-7, -7};
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkETPD", "HOTKEY", "key", 28, keys));
  EXPECT_DOUBLE_EQ(4, keys[3].y);
  // Only key0 to key3 exist; the other 24 slots must come back as they went in.
  for (int i = 4; i < 28; ++i) EXPECT_DOUBLE_EQ(-7, keys[i].x) << i;

  EXPECT_FALSE(cfg.GetRealPairs("ZynBoardWorkETPD", "nokey", "dot", 2, dots));
  // The result reports the element, not how many pairs were read, so asking for none still
  // succeeds.
  EXPECT_TRUE(cfg.GetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 0, dots));
}

TEST_F(ConfigXMLTest, WritesNeverCreateElementsAndSaveKeepsTheRest) {
  EXPECT_FALSE(cfg.SetInt("ZynBoardWorkETPD", "nokey", "a", 1));
  EXPECT_FALSE(cfg.SetString("NoSection", "port", "num", "1"));
  // The null array goes with a count of 1, so the missing key has to be noticed before a pair is
  // read.
  EXPECT_FALSE(cfg.SetRealPairs("ZynBoardWorkETPD", "nokey", "dot", 1, nullptr));
  ASSERT_TRUE(cfg.SetInt("Global", "port", "num", 4870));
  ASSERT_TRUE(cfg.SetString("Global", "CurrentRun", "NEW", "x"));
  // 1e6 must come out as 1000000.000000, in fixed notation without an exponent.
  RealPair p[2] = {{12.5, 3}, {-0.25, 1e6}};
  ASSERT_TRUE(cfg.SetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 2, p));
  ASSERT_TRUE(cfg.Save());
  cfg.Close();

  // The raw text shows what the accessors cannot: attribute order and the shadowed second section.
  std::string text = ReadFileText(path);
  EXPECT_EQ(std::string::npos, text.find("nokey"));
  EXPECT_NE(std::string::npos, text.find("<port num=\"4870\"/>"));
  // A new attribute goes to the end, existing ones stay in place.
  EXPECT_NE(std::string::npos, text.find("TYPE=\"ZynBoardWorkETPD\" NEW=\"x\""));
  EXPECT_NE(std::string::npos, text.find("dot0=\"(12.500000,3.000000)\""));
  EXPECT_NE(std::string::npos, text.find("dot1=\"(-0.250000,1000000.000000)\""));
  // The second, invisible duplicate section survives the save.
  EXPECT_NE(std::string::npos, text.find("Secondonly"));

  CConfigXML again;
  ASSERT_TRUE(again.Open(path.c_str()));
  int port = 0;
  // The default differs from the saved 4870, so a read that finds nothing fails the check below.
  again.GetInt("Global", "port", "num", port, 4869);
  EXPECT_EQ(4870, port);
}

// The parser takes text after the root element; a save must not turn that into a file that no
// longer loads (the next start would lose the calibration).
TEST(ConfigXMLSave, TextBesideTheRootDoesNotMakeTheSavedFileUnreadable) {
  CConfigXML::SetOpenRetry(1, 0);
  TempDir dir;
  const std::string path = dir.Write("config.xml",
                                     "<?xml version=\"1.0\"?>\n<BoardDriver><Global><port num=\"4869\"/>"
                                     "</Global></BoardDriver>\nstray a=\"0\"/></Global></BoardDriver>\n");
  {
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(path.c_str()));
    ASSERT_TRUE(cfg.SetInt("Global", "port", "num", 4870));
    ASSERT_TRUE(cfg.Save());
  }
  CConfigXML again;
  ASSERT_TRUE(again.Open(path.c_str())) << ReadFileText(path);
  int port = 0;
  again.GetInt("Global", "port", "num", port, 0);
  EXPECT_EQ(4870, port);
  CConfigXML::SetOpenRetry(15, 200);
}

TEST_F(ConfigXMLTest, GetStringCutsToCapacity) {
  char buf[5];
  ASSERT_TRUE(cfg.GetString("Global", "CurrentRun", "TYPE", buf, sizeof buf));
  EXPECT_STREQ("ZynB", buf);
  std::string s = "old";
  // Unlike GetInt, which keeps the caller's value for a missing attribute, this overload returns
  // false and empties the string.
  EXPECT_FALSE(cfg.GetString("Global", "CurrentRun", "NOPE", s));
  EXPECT_EQ("", s);
}

// The expected mode is the old one masked with 0666, for example 06755 gives 0644. Under a usual
// umask of 022 a file merely created with 0666 would end as 0644, so the mode has to be set apart
// from creation.
TEST_F(ConfigXMLTest, SaveReplacesTheFileAtomicallyKeepingItsReadWriteBits) {
  // Set-id, sticky and execute bits of the old file are never carried over.
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {{0640, 0640}, {0666, 0666}, {0777, 0666}, {04666, 0666}, {02766, 0666},
               {01622, 0622}, {06755, 0644}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, chmod(path.c_str(), c.before));
    ASSERT_TRUE(cfg.SetInt("Global", "port", "num", static_cast<int>(c.before)));
    ASSERT_TRUE(cfg.Save()) << std::oct << c.before;
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The mask drops the file type but keeps the set-id and sticky bits, so a carried-over one
    // would show.
    EXPECT_EQ(c.after, st.st_mode & 07777) << std::oct << c.before;
  }
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.File("Config"))) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(1, files);
}

// Renaming over a file needs write permission on the folder, not on the file, so mode 0444 alone
// would not stop a replacing save; Save itself has to refuse. The change in memory still succeeds.
TEST_F(ConfigXMLTest, ReadOnlyFileIsNotReplaced) {
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  ASSERT_TRUE(cfg.SetInt("Global", "port", "num", 1));
  EXPECT_FALSE(cfg.Save());
  EXPECT_EQ(kSample, ReadFileText(path));
}

// A failed load leaves an object that can still be called: reads return false and GetInt still
// stores its default, here 4869 over 1, while writes and Save return false.
TEST_F(ConfigXMLTest, AccessorsAfterAFailedOpen) {
  CConfigXML bad;
  EXPECT_FALSE(bad.Open(dir.File("missing.xml").c_str()));
  int port = 1;
  EXPECT_FALSE(bad.GetInt("Global", "port", "num", port, 4869));
  EXPECT_EQ(4869, port);
  EXPECT_FALSE(bad.SetInt("Global", "port", "num", 1));
  std::string s;
  EXPECT_FALSE(bad.GetString("Global", "CurrentRun", "TYPE", s));
  EXPECT_FALSE(bad.Save());
}

// Broken content is retried just like a missing file, since either may be complete a moment later.
TEST(ConfigXMLOpen, MissingOrBrokenFilesFailAfterAllAttempts) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
  } cases[] = {{"missing.xml", nullptr}, {"broken.xml", "<Config><Global></Config>"},
               {"empty.xml", ""}, {"notxml.xml", "port=4869"}};
  CConfigXML::SetOpenRetry(3, 20);
  for (const Case& c : cases) {
    std::string path = c.text ? dir.Write(c.name, c.text) : dir.File(c.name);
    CConfigXML cfg;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cfg.Open(path.c_str())) << c.name;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 40) << c.name;  // two pauses between three attempts
    EXPECT_FALSE(cfg.IsLoaded());
  }
  CConfigXML::SetOpenRetry(15, 200);
}

// What waiting cannot mend is refused at once with the default three-second retry, in one log
// line: a FIFO (would block a plain open), a folder, a file over 1 MB even when it is valid XML,
// and (for a user other than root) a file without read permission.
TEST(ConfigXMLOpen, UnreadableFilesAreRefusedAtOnceWithOneLogLine) {
  TempDir dir;
  std::string big = "<?xml version=\"1.0\"?>\n<Config><Global><port num=\"1\"/></Global><!--";
  // 1,100,000 characters exceed 1 MB whether that is counted as 1,000,000 or 1,048,576 bytes.
  big.append(1100000, 'x');
  big += "--></Config>\n";
  std::string fifo = dir.File("fifo.xml");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
  std::string folder = dir.File("folder.xml");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
  std::string noread = dir.Write("noread.xml", kSample);
  ASSERT_EQ(0, chmod(noread.c_str(), 0));
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{fifo, "not a regular file"},
               {folder, "not a regular file"},
               {dir.Write("big.xml", big), "larger than 1 MB"},
               {noread, "Permission denied"}};
  for (const Case& c : cases) {
    if (c.path == noread && geteuid() == 0) continue;  // root reads it anyway
    CConfigXML cfg;
    // gtest allows one stdout capture at a time, so nothing before GetCapturedStdout may leave
    // this round early.
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cfg.Open(c.path.c_str())) << c.path;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(s, 0.5) << c.path;
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
    EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
    EXPECT_FALSE(cfg.IsLoaded());
  }
}

// A load that waits for a missing file must not hold off the other threads' loads and saves.
TEST(ConfigXMLOpen, RetryPausesDoNotHoldOffOtherThreads) {
  TempDir dir;
  std::string good = dir.Write("good.xml", kSample);
  // Eight attempts make seven pauses, so the waiting thread is busy for about 700 ms.
  CConfigXML::SetOpenRetry(8, 100);
  std::atomic<bool> started{false};
  std::thread waiting([&] {
    CConfigXML cfg;
    started = true;
    EXPECT_FALSE(cfg.Open(dir.File("missing.xml").c_str()));
  });
  while (!started) std::this_thread::yield();
  // This lands in the second pause with some 550 ms still to go; a lock held across the pauses
  // would push the work below past its 0.3 s limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  CConfigXML cfg;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(cfg.Open(good.c_str()));
  EXPECT_TRUE(cfg.SetInt("Global", "port", "num", 7));
  EXPECT_TRUE(cfg.Save());
  // Taken before the join, which waits out the other thread's remaining attempts.
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  waiting.join();
  CConfigXML::SetOpenRetry(15, 200);
  EXPECT_LT(s, 0.3);
}

// Fifteen attempts have 14 pauses of 200 ms between them, 2.8 s in all; the upper limit leaves
// room for a slow machine.
TEST(ConfigXMLOpen, DefaultRetryTakesAboutThreeSeconds) {
  CConfigXML cfg;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(cfg.Open("/nonexistent/Config/config.xml"));
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(s, 2.7);
  EXPECT_LT(s, 6.0);
}

TEST(ConfigText, Encodings) {
  EXPECT_EQ("(12.500000,3.000000)", configtext::FormatPair(12.5, 3));
  double x = 9, y = 9;
  EXPECT_TRUE(configtext::ParsePair("( 1.5, -2)", x, y));
  EXPECT_DOUBLE_EQ(1.5, x);
  EXPECT_DOUBLE_EQ(-2, y);
  // Besides wrong punctuation, numbers that are not finite are refused, including 1e999, which
  // overflows a double. In "(1,-inf)" the first number is good, yet x must stay 9: neither output
  // is written unless both are accepted.
  struct { const char* text; } bad[] = {{"1.5,2"}, {"(1.5;2)"}, {"(1.5,)"}, {""},
                                        {"(nan,1)"}, {"(1,-inf)"}, {"(1e999,2)"}, {"(2,infinity)"}};
  for (auto& b : bad) {
    x = y = 9;
    EXPECT_FALSE(configtext::ParsePair(b.text, x, y)) << b.text;
    EXPECT_EQ(9, x) << b.text;
    EXPECT_EQ(9, y) << b.text;
  }
  EXPECT_EQ("key27", configtext::IndexedName("key", 27));
  // Integers: "%d" reading, but a number outside the int range is missing, not wrapped.
  const struct {
    const char* text;
    bool ok;
    int value;
  } ints[] = {{"42", true, 42}, {" -7", true, -7}, {"42xyz", true, 42}, {"+3", true, 3},
              {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
              {"2147483648", false, 5}, {"-2147483649", false, 5},
              {"99999999999999999999999", false, 5}, {"4294967296", false, 5},
              {"abc", false, 5}, {"", false, 5}, {"-", false, 5}};
  for (const auto& c : ints) {
    int v = 5;
    EXPECT_EQ(c.ok, configtext::ParseInt(c.text, v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
  // The whole name would have 24 characters, 23 letters and the digit; the result is held to 14.
  EXPECT_EQ(14u, configtext::IndexedName("averyveryverylongprefix", 3).size());
}

}  // namespace
