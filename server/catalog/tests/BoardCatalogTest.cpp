// The board catalogue: which entries are taken, which are skipped and why, and how files,
// folders and BOARD_DRIVER_BOARDS combine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BoardCatalog.h"
#include "BuiltinCatalog.h"
#include "TempDir.h"

namespace {

// A catalogue that keeps its log lines.
struct Catalog {
  // Declared before the catalogue because members are built in order: the callback may then write
  // here from the catalogue's first moment. The callback captures this, so a copy of the struct
  // would go on logging into the original.
  std::vector<std::string> lines;
  CBoardCatalog catalog{[this](const std::string& line) { lines.push_back(line); }};

  // Joins the lines for failure messages and for searches where it does not matter which line
  // holds the text.
  std::string Log() const {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }
};

std::string Doc(const std::string& boards) { return "<boards>\n" + boards + "\n</boards>\n"; }

// One board element and its expected outcome. The element must stay on a single line, since the
// good entry that the test adds follows on the next one.
struct EntryCase {
  const char* xml;
  const char* problem;  // nullptr: taken; otherwise a piece of the one log line
};

// Each rejected row carries a single fault, so the log line can only be about that one. The
// accepted rows cover the edges: hex digits in either case, style 0, no name, and a disabled entry
// that gives nothing but its ids. Numbers are read strictly: "2x" and " 4" both fail. A range is
// minimum x, minimum y, maximum x, maximum y, so "500 0 100 2000" fails on x, where 100 is not
// above 500, although its y values are in order.
const EntryCase kEntries[] = {
    {R"(<board vendor="10C4" product="1320" kind="serial" baud="57600" style="24" name="Serial pen board"/>)", nullptr},
    {R"(<board vendor="1314" product="1001" kind="hid" style="24" name="HID pen board"/>)", nullptr},
    {R"(<board vendor="1bcf" product="2c99" kind="camera" style="14" camera="USB 2.0 Camera" name="Camera board"/>)", nullptr},
    {R"(<board vendor="abcd" product="0001" kind="hid" style="0"/>)", nullptr},
    {R"(<board vendor="abcd" product="0002" kind="hid" style="21"/>)", nullptr},
    {R"(<board vendor="1314" product="1001" disabled="1"/>)", nullptr},
    {R"(<board vendor="13x4" product="1001" kind="hid" style="24"/>)", "vendor \"13x4\" is not four hex digits"},
    {R"(<board vendor="1314" product="10011" kind="hid" style="24"/>)", "product \"10011\" is not four hex digits"},
    {R"(<board vendor="" product="1001" kind="hid" style="24"/>)", "vendor \"\" is not four hex digits"},
    {R"(<board vendor="0x14" product="1001" kind="hid" style="24"/>)", "is not four hex digits"},
    {R"(<board product="1001" kind="hid" style="24"/>)", "missing vendor"},
    {R"(<board vendor="1314" kind="hid" style="24"/>)", "missing product"},
    {R"(<board vendor="1314" product="1001" style="24"/>)", "missing kind"},
    {R"(<board vendor="1314" product="1001" kind="hid"/>)", "missing style"},
    {R"(<board vendor="1314" product="1001" kind="usb" style="24"/>)", "unknown kind \"usb\""},
    {R"(<board vendor="1314" product="1001" kind="hid" style="25"/>)", "style \"25\" is not a style code 0..24"},
    {R"(<board vendor="1314" product="1001" kind="hid" style="-1"/>)", "is not a style code"},
    {R"(<board vendor="1314" product="1001" kind="hid" style="2x"/>)", "is not a style code"},
    {R"(<board vendor="1314" product="1001" kind="hid" style=" 4"/>)", "is not a style code"},
    {R"(<board vendor="10C4" product="1320" kind="serial" style="24"/>)", "missing baud"},
    {R"(<board vendor="10C4" product="1320" kind="serial" baud="12345" style="24"/>)", "baud \"12345\" is not a serial speed"},
    {R"(<board vendor="1314" product="1001" kind="hid" baud="57600" style="24"/>)", "baud is for serial boards only"},
    {R"(<board vendor="1314" product="1001" kind="hid" style="24" camera="X"/>)", "camera is for camera boards only"},
    {R"(<board vendor="1314" product="1001" kind="hid" style="24" disabled="yes"/>)", "disabled \"yes\" is neither 1 nor 0"},
    {R"(<board vendor="1314" product="1001" kind="hid" style="24" speed="9600"/>)", "unknown attribute \"speed\""},
    {R"(<device vendor="1314" product="1001" kind="hid" style="24"/>)", "<device> is not a <board>"},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="0 0 153600 102400"/>)", nullptr},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="0 0 153600"/>)", "is not four numbers"},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="0 0 1 2 3"/>)", "is not four numbers"},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="0 0 x 2"/>)", "is not four numbers"},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="500 0 100 2000"/>)", "each maximum above"},
    {R"(<board vendor="1314" product="2007" kind="hid" style="7" range="0 0 100 nan"/>)", "is not four numbers"},
};

TEST(BoardCatalog, EntriesTakenOrSkippedWithOneLineNamingFileEntryAndProblem) {
  for (const EntryCase& c : kEntries) {
    // A fresh catalogue for each row: many rows share the ids 1314:1001 and would otherwise meet
    // as overrides, with log lines of their own.
    Catalog cat;
    // A good entry after the one under test shows that the rest of the file still counts.
    EXPECT_TRUE(cat.catalog.LoadText(
        Doc(std::string("  ") + c.xml + "\n  <board vendor=\"9999\" product=\"0001\" kind=\"hid\" style=\"20\"/>"),
        "test.xml"))
        << c.xml;
    const auto& entries = cat.catalog.Entries();
    if (!c.problem) {
      EXPECT_TRUE(cat.lines.empty()) << c.xml << "\n" << cat.Log();
      // Two entries even for the disabled row: a switched-off board stays in Entries() and is left
      // out only by SupportedDevices().
      EXPECT_EQ(entries.size(), 2u) << c.xml;
      continue;
    }
    // ASSERT rather than EXPECT, because the next checks index lines[0]. It ends the whole test,
    // so later rows are not tried after such a failure.
    ASSERT_EQ(cat.lines.size(), 1u) << c.xml << "\n" << cat.Log();
    // rfind with start position 0 can match only at the beginning, which makes this a "starts
    // with" check. Entries are counted from 1, lines from the top of the text.
    EXPECT_EQ(cat.lines[0].rfind("test.xml: entry 1 (line 2): ", 0), 0u) << cat.lines[0];
    EXPECT_NE(cat.lines[0].find(c.problem), std::string::npos) << cat.lines[0];
    EXPECT_NE(cat.lines[0].find("entry skipped"), std::string::npos) << cat.lines[0];
    ASSERT_EQ(entries.size(), 1u) << c.xml;
    // The survivor must be the good entry, not the faulty one taken by mistake.
    EXPECT_EQ(entries[0].Ids(), "9999:0001");
  }
}

TEST(BoardCatalog, EntryFieldsBecomeTheDeviceRecord) {
  Catalog cat;
  cat.catalog.LoadText(Doc(R"(<board vendor="10c4" product="1320" kind="serial" baud="57600" style="24" name="Serial"/>
<board vendor="1BCF" product="2C99" kind="camera" style="14" camera="Cam Name" name="Camera board"/>
<board vendor="1BCF" product="2C98" kind="camera" style="15"/>
<board vendor="1314" product="200D" kind="hid" style="13" range="-2000.5 100 40000 52000"/>)"),
                       "f.xml");
  // The checks below index up to entry 3, so a short list has to stop the test here.
  ASSERT_EQ(cat.catalog.Entries().size(), 4u) << cat.Log();
  const DeviceRecord& ranged = cat.catalog.Entries()[3].record;
  EXPECT_TRUE(ranged.m_bHasRange);
  // Exact comparison is fine: -2000.5 and the whole numbers after it have exact binary forms.
  EXPECT_EQ(ranged.m_Range[0], -2000.5);
  EXPECT_EQ(ranged.m_Range[1], 100);
  EXPECT_EQ(ranged.m_Range[2], 40000);
  EXPECT_EQ(ranged.m_Range[3], 52000);
  EXPECT_FALSE(cat.catalog.Entries()[0].record.m_bHasRange);
  const DeviceRecord& serial = cat.catalog.Entries()[0].record;
  EXPECT_EQ(serial.m_nVendorId, 0x10C4u);
  EXPECT_EQ(serial.m_nProductId, 0x1320u);
  EXPECT_EQ(serial.m_nKind, kConnCp210x);
  EXPECT_EQ(serial.m_nBaudRate, 57600);
  EXPECT_EQ(serial.m_nStyle, 24);
  EXPECT_EQ(cat.catalog.Entries()[0].name, "Serial");
  EXPECT_EQ(cat.catalog.Entries()[0].source, "f.xml");
  const DeviceRecord& camera = cat.catalog.Entries()[1].record;
  EXPECT_EQ(camera.m_nKind, kConnCamera);
  // A camera entry has no baud attribute, and the record then holds 0.
  EXPECT_EQ(camera.m_nBaudRate, 0);
  EXPECT_EQ(camera.m_strCameraProduct, "Cam Name");
  // This entry names no camera, so the record gets the default product name.
  EXPECT_EQ(cat.catalog.Entries()[2].record.m_strCameraProduct, "USB 2.0 Camera");
}

TEST(BoardCatalog, ShippedCatalogueIsTheTwoPenBoardsInOrder) {
  Catalog cat;
  ASSERT_TRUE(cat.catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName()));
  EXPECT_TRUE(cat.lines.empty()) << cat.Log();
  // SupportedDevices() returns the plain records in entry order, so the index checks below also
  // fix the order of the shipped boards.
  std::vector<DeviceRecord> table = cat.catalog.SupportedDevices();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].m_nVendorId, 0x10C4u);
  EXPECT_EQ(table[0].m_nProductId, 0x1320u);
  EXPECT_EQ(table[0].m_nKind, kConnCp210x);
  EXPECT_EQ(table[0].m_nBaudRate, 57600);
  EXPECT_EQ(table[0].m_nStyle, 24);
  EXPECT_EQ(table[1].m_nVendorId, 0x1314u);
  EXPECT_EQ(table[1].m_nProductId, 0x1001u);
  EXPECT_EQ(table[1].m_nKind, kConnHid);
  EXPECT_EQ(table[1].m_nBaudRate, 0);
  EXPECT_EQ(table[1].m_nStyle, 24);
}

TEST(BoardCatalog, DuplicateInOneFileIsSkippedButALaterFileOverridesInPlace) {
  Catalog cat;
  cat.catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  cat.catalog.LoadText(Doc(R"(<board vendor="10C4" product="1320" kind="hid" style="20" name="first"/>
<board vendor="10c4" product="1320" kind="hid" style="19" name="second"/>
<board vendor="1314" product="1001" disabled="1"/>
<board vendor="4242" product="0001" kind="hid" style="20"/>)"),
                       "admin.xml");
  // Three results from four entries in the second file: the first replaces the built-in serial
  // board in slot 0, the second is dropped as a repeat although its vendor is written in lower
  // case, the third switches off slot 1, and the fourth is appended as slot 2.
  const auto& e = cat.catalog.Entries();
  ASSERT_EQ(e.size(), 3u) << cat.Log();
  EXPECT_EQ(e[0].Ids(), "10C4:1320");
  EXPECT_EQ(e[0].name, "first");
  EXPECT_EQ(e[0].record.m_nKind, kConnHid);
  EXPECT_EQ(e[0].source, "admin.xml");
  EXPECT_TRUE(e[1].disabled);
  EXPECT_EQ(e[2].Ids(), "4242:0001");
  EXPECT_NE(cat.Log().find("admin.xml: entry 2 (line 3): 10C4:1320 is already listed in this file; entry skipped"),
            std::string::npos)
      << cat.Log();
  // The switched-off board is no longer taken.
  std::vector<DeviceRecord> table = cat.catalog.SupportedDevices();
  // Of the three entries, slot 1 is disabled, so 4242 moves up to index 1 here while it stays at
  // index 2 in Entries().
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].m_nVendorId, 0x10C4u);
  EXPECT_EQ(table[1].m_nVendorId, 0x4242u);
}

// Files that are not catalogues: each gives one line naming it, and what was there before stays.
TEST(BoardCatalog, BadFilesAreSkippedWithOneLine) {
  TempDir dir;
  // Well-formed XML that is 17 bytes over the limit, the length of the two tags, so only the size
  // check can refuse it.
  const std::string huge = "<boards>" + std::string(CBoardCatalog::kMaxFileBytes, ' ') + "</boards>";
  std::string deep = "<boards>";
  // About 300 KB of unclosed elements: small enough to pass the size check, so that the parser's
  // depth limit is what stops it.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  std::string bad;
  // Each entry has several faults (vendor, product, no kind, no style) but may log only one line.
  for (int i = 0; i < 2000; ++i) bad += "<board vendor=\"zz\" product=\"1\"/>\n";
  struct FileCase {
    const char* name;
    std::string text;
    const char* problem;
  } cases[] = {
      {"empty.xml", "", "empty, not a board catalogue"},
      {"blank.xml", "  \n\n", "empty, not a board catalogue"},
      {"truncated.xml", "<boards>\n  <board vendor=\"1314\" product=\"10", "not a board catalogue (XML_"},
      {"other.xml", "<config><board vendor=\"1314\"/></config>", "the root element is not <boards>"},
      {"text.xml", "just some words", "not a board catalogue"},
      {"huge.xml", huge, "larger than 1 MB; refused"},
      {"deep.xml", deep, "not a board catalogue (XML_ELEMENT_DEPTH_EXCEEDED"},
  };
  for (const FileCase& c : cases) {
    Catalog cat;
    // Loaded first so that the size check at the end of the loop can show that a refused file
    // leaves the two built-in boards in place.
    cat.catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
    std::string path = dir.Write(c.name, c.text);
    EXPECT_FALSE(cat.catalog.LoadFile(path)) << c.name;
    ASSERT_EQ(cat.lines.size(), 1u) << c.name << "\n" << cat.Log();
    EXPECT_EQ(cat.lines[0].rfind(path + ": ", 0), 0u) << cat.lines[0];
    EXPECT_NE(cat.lines[0].find(c.problem), std::string::npos) << cat.lines[0];
    EXPECT_EQ(cat.catalog.SupportedDevices().size(), 2u) << c.name;
  }

  Catalog full;
  // A file whose entries are all bad still counts as loaded: the return value tells whether the
  // file was a catalogue, not whether it gave any boards.
  EXPECT_TRUE(full.catalog.LoadFile(dir.Write("bad.xml", Doc(bad))));
  EXPECT_EQ(full.lines.size(), 2000u);
  EXPECT_TRUE(full.catalog.Entries().empty());

  Catalog folder;
  // LoadFile takes single files only; a folder given to it is refused with a line of its own.
  EXPECT_FALSE(folder.catalog.LoadFile(dir.Path()));
  ASSERT_EQ(folder.lines.size(), 1u);
  EXPECT_NE(folder.lines[0].find("is not a regular file"), std::string::npos) << folder.lines[0];
}

TEST(BoardCatalog, UnreadableFileIsSkipped) {
  // Permission bits do not stop root, so the load would succeed and the test would fail for no
  // reason.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  std::string path = dir.Write("locked.xml", Doc(R"(<board vendor="4242" product="0001" kind="hid" style="20"/>)"));
  chmod(path.c_str(), 0);
  Catalog cat;
  EXPECT_FALSE(cat.catalog.LoadFile(path));
  ASSERT_EQ(cat.lines.size(), 1u);
  EXPECT_NE(cat.lines[0].find("cannot be read: Permission denied"), std::string::npos) << cat.lines[0];
}

TEST(BoardCatalog, StandardSourcesEndWithBoardDriverBoardsInItsOrder) {
  TempDir dir;
  // b.xml is written before a.xml, so reading the folder in creation order would not give the
  // expected result.
  dir.Write("more/b.xml", Doc(R"(<board vendor="4242" product="0002" kind="hid" style="19" name="from b"/>)"));
  dir.Write("more/a.xml", Doc(R"(<board vendor="4242" product="0002" kind="hid" style="20" name="from a"/>
<board vendor="4242" product="0003" kind="hid" style="20"/>)"));
  dir.Write("more/notes.txt", "not read");
  dir.Write("more/.hidden.xml", "not read either");
  std::string one = dir.Write("one.xml", Doc(R"(<board vendor="1314" product="1001" kind="hid" style="20" name="mine"/>)"));
  // The double colon makes an empty list element, which must be passed over without a log line.
  const std::string list = one + "::" + dir.File("more") + ":" + dir.File("missing.xml");
  setenv("BOARD_DRIVER_BOARDS", list.c_str(), 1);
  Catalog cat;
  cat.catalog.LoadStandard();
  // The environment belongs to the whole process, so the variable is removed before any check can
  // leave the test.
  unsetenv("BOARD_DRIVER_BOARDS");

  const auto& e = cat.catalog.Entries();
  // Two built-in boards, one of them replaced by one.xml, plus 4242:0002 and 4242:0003 from the
  // folder.
  ASSERT_EQ(e.size(), 4u) << cat.Log();
  EXPECT_EQ(e[0].Ids(), "10C4:1320");
  EXPECT_EQ(e[0].source, "built-in");
  EXPECT_EQ(e[1].name, "mine");  // replaced in place
  EXPECT_EQ(e[1].source, one);
  EXPECT_EQ(e[2].name, "from b");  // a.xml is read before b.xml
  EXPECT_EQ(e[2].source, dir.File("more") + "/b.xml");
  EXPECT_EQ(e[3].Ids(), "4242:0003");
  // The missing file is named; the overrides are told; nothing else is said.
  EXPECT_NE(cat.Log().find(dir.File("missing.xml") + ": cannot be read: No such file or directory; file skipped"),
            std::string::npos)
      << cat.Log();
  // One line for the missing file and one for each override: one.xml over the built-in 1314:1001,
  // and b.xml over a.xml for 4242:0002.
  EXPECT_EQ(cat.lines.size(), 3u) << cat.Log();
}

TEST(BoardCatalog, RelativePathsInTheListMeanTheStartFolder) {
  TempDir dir;
  // With a null buffer getcwd allocates the result, hence the free calls at the end.
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir(dir.Path().c_str()));
  setenv("BOARD_DRIVER_BOARDS", "one.xml::/abs/two.xml:sub/dir", 1);
  AnchorBoardListToCurrentFolder();
  char* here = getcwd(nullptr, 0);  // the folder's real name
  // Only the relative elements gain the folder; the empty element and the absolute path stay as
  // they were.
  EXPECT_EQ(std::string(getenv("BOARD_DRIVER_BOARDS")),
            std::string(here) + "/one.xml::/abs/two.xml:" + here + "/sub/dir");
  unsetenv("BOARD_DRIVER_BOARDS");
  // The working folder is shared by the whole process, so later tests need it put back.
  EXPECT_EQ(0, chdir(before));
  free(here);
  free(before);
}

}  // namespace
