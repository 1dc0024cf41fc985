/*
 * Checks how the settings record is laid out, saved and loaded, and how the dump and solver text
 * files are started, appended to and reported when they fail. The code under test works on
 * globals: g_home_dir names the folder it writes to, g_defs is the record, and g_image_dir,
 * g_board_colour, g_maker_options and g_shade_level are live values that a save puts into the
 * record and a load takes out of it. The DefsFiles fixture points these at a scratch folder and
 * resets the dump state before a test runs. Tests then read the raw bytes back from disk and
 * compare the messages collected by the GUI recorder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/model/defs.h"
#include "engine/model/dumps.h"
#include "engine/view/palette.h"
#include "platform/files.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/killed_run.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/scratch_left.h"

namespace fs = std::filesystem;

namespace {

// Reads an unsigned little-endian number by going from the highest byte down and shifting each one
// in: bytes 02 01 at width 2 give 0x01, then 0x0102. Width may be at most 4, and at + width must
// lie within b, since nothing here checks it.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; i--) v = (v << 8) | b[at + i];
  return v;
}

// Each test works in a fresh home folder of its own.
class DefsFiles : public EngineTest {
 protected:
  // The base fixture is set up first. The globals outlive a single test, so the home folder, the
  // record, the image folder, the open dump files and the recorded messages are all reset here.
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-defs-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl must be a writable array and holds the
    // real folder name only after the call.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    uint8_t zero[DEFS_SIZE] = {};
    defs_from_bytes(g_defs, zero);
    std::strcpy(g_image_dir, "./images/");
    // A dump file still open from an earlier test would go on taking texts in that test's folder.
    // Once closed, the next write makes a new file under the new home.
    close_dump_files();
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().clear();
  }
  // Dump files are closed before their folder is removed, and g_home_dir is emptied so that it
  // does not name a folder that is gone.
  void TearDown() override {
    close_dump_files();
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }
  // The scratch folder itself. Some tests point g_home_dir at a missing folder below it, but this
  // path stays the same, so TearDown still removes the right tree.
  fs::path home_;
};

// A record whose every field holds a value of its own, so that a field at a
// wrong offset or of a wrong width shows.
void fill_distinct(Defs& d) {
  // The numbers are made of bytes that count up (01 02, 03 04, 05 06 07 08 and so on), so swapped
  // bytes or neighbouring fields cannot give the same result by chance.
  d.image_index = 0x0102;
  d.settings = 0x0304;
  d.board_colour = 0x05060708;
  // Cleared before the copy so that the bytes after the terminating NUL have a known value when
  // the whole array is written out.
  std::memset(d.image_dir, 0, sizeof d.image_dir);
  std::strcpy(d.image_dir, "pics/");
  d.stamp = 0x090a0b0c;
  std::memset(d.browser, 0, sizeof d.browser);
  std::strcpy(d.browser, "/usr/bin/browser");
  // Each filler run gets a byte of its own (0x5a, 0x6b, 0x7c), so a test can tell from the first
  // and last byte of a run where it starts and stops.
  std::memset(d.reserved_412, 0x5a, sizeof d.reserved_412);
  d.maker_options = 0x11121314;
  d.shade_level = 0x15161718;
  d.image_options = 0x191a1b1c;
  d.solver_options = 0x1d1e;
  d.solver_select = 0x1f20;
  d.max_truths = 0x2122;
  d.min_truths = 0x2324;
  d.image_background = 0x25;
  d.reserved_733 = 0x26;
  d.link_width = 0x27;
  d.forward_width = 0x28;
  d.max_perms = 0x292a;
  d.min_perms = 0x2b2c;
  for (int i = 0; i < 4; i++) d.method_options[i] = static_cast<uint16_t>(0x3000 + i);
  std::memset(d.reserved_748, 0x6b, sizeof d.reserved_748);
  // A negative value, to cover the sign: -20 in 16 bits is 65536 - 20 = 65516, or 0xffec, which is
  // what the offset test expects at 752.
  d.frame_x = -20;
  d.frame_y = 0x3536;
  d.favor = 0x3738393a;
  std::memset(d.tail, 0x7c, sizeof d.tail);
}

using DefsRecord = EngineTest;

// Pins the byte layout that files on disk depend on. Moving, widening or reordering a field in the
// written form breaks this test, and would also make existing records read wrongly.
TEST_F(DefsRecord, FieldsSitAtTheirOffsetsLittleEndian) {
  static Defs d;
  fill_distinct(d);
  std::vector<uint8_t> b(DEFS_SIZE);
  defs_to_bytes(d, b.data());
  struct Field {
    size_t offset;
    int width;
    uint32_t value;
  } fields[] = {
      {0, 2, 0x0102},       {2, 2, 0x0304},       {4, 4, 0x05060708},   {208, 4, 0x090a0b0c},
      {712, 4, 0x11121314}, {716, 4, 0x15161718}, {720, 4, 0x191a1b1c}, {724, 2, 0x1d1e},
      {726, 2, 0x1f20},     {728, 2, 0x2122},     {730, 2, 0x2324},     {732, 1, 0x25},
      {733, 1, 0x26},       {734, 1, 0x27},       {735, 1, 0x28},       {736, 2, 0x292a},
      {738, 2, 0x2b2c},     {740, 2, 0x3000},     {742, 2, 0x3001},     {744, 2, 0x3002},
      {746, 2, 0x3003},     {752, 2, 0xffec},     {754, 2, 0x3536},     {756, 4, 0x3738393a},
  };
  for (const Field& f : fields) EXPECT_EQ(le(b, f.offset, f.width), f.value) << "offset " << f.offset;
  // The two strings fill the gaps in the table above: 8 up to the stamp at 208, and 212 up to the
  // filler at 412, 200 bytes each.
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), "pics/");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[212]), "/usr/bin/browser");
  // First and last bytes of the three filler runs: 412 to 711, 748 to 751 and 760 to 807.
  EXPECT_EQ(b[412], 0x5a);
  EXPECT_EQ(b[711], 0x5a);
  EXPECT_EQ(b[748], 0x6b);
  EXPECT_EQ(b[751], 0x6b);
  EXPECT_EQ(b[760], 0x7c);
  EXPECT_EQ(b[807], 0x7c);
  // The byte at 722 is the third byte of the image options.
  EXPECT_EQ(d.image_flags(), b[722]);
}

TEST_F(DefsRecord, EveryByteSurvivesAReadAndAWrite) {
  std::vector<uint8_t> in(DEFS_SIZE);
  // As 37 is odd, the pattern takes 256 different values before it repeats (11, 48, 85, ...), so a
  // byte that is dropped, moved or swapped with a near one shows, reserved bytes included.
  for (int i = 0; i < DEFS_SIZE; i++) in[i] = static_cast<uint8_t>(i * 37 + 11);
  static Defs d;
  defs_from_bytes(d, in.data());
  std::vector<uint8_t> out(DEFS_SIZE);
  defs_to_bytes(d, out.data());
  EXPECT_EQ(in, out);
  // The cast matters here: bytes 752 and 753 are 0xbb and 0xe0, so the field reads 0xe0bb, which
  // is -8005 as a signed 16-bit number but 57531 as an unsigned one.
  EXPECT_EQ(d.frame_x, static_cast<int16_t>(le(in, 752, 2)));
  EXPECT_EQ(d.max_truths, static_cast<int16_t>(le(in, 728, 2)));
}

TEST_F(DefsFiles, SaveWritesTheRecordWithStampAndZeroedTail) {
  fill_distinct(g_defs);
  // These live values differ from what fill_distinct put in g_defs, so finding them in the file
  // proves that the save copies the globals into the record first.
  std::strcpy(g_image_dir, "shots/");
  g_board_colour = 0x123456;
  g_maker_options = 0x40003;
  g_shade_level = 180;
  save_defs();
  std::vector<uint8_t> first = read_file(home_ / "vorel.dfs");
  ASSERT_EQ(first.size(), static_cast<size_t>(DEFS_SIZE));
  // fill_distinct set the stamp to 0x090a0b0c, so the save must have put its own in place.
  EXPECT_EQ(le(first, 208, 4), DEFS_STAMP);
  EXPECT_EQ(le(first, 4, 4), 0x123456u);
  EXPECT_EQ(le(first, 712, 4), 0x40003u);
  EXPECT_EQ(le(first, 716, 4), 180u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&first[8]), "shots/");
  EXPECT_EQ(le(first, 724, 2), 0x1d1eu);  // fields the save does not touch are kept
  EXPECT_EQ(first[412], 0x5a);
  // The tail held 0x7c before the save. ASSERT stops at the first wrong byte instead of reporting
  // the whole run.
  for (int i = 760; i < DEFS_SIZE; i++) ASSERT_EQ(first[i], 0) << i;

  // Saving again with nothing changed must give the same bytes, and neither save may leave a
  // scratch file behind.
  save_defs();
  EXPECT_EQ(read_file(home_ / "vorel.dfs"), first);
  EXPECT_FALSE(scratch_left(home_));
}

TEST_F(DefsFiles, SaveWritesTheLogicSettingsFile) {
  // Each table gets its own base (0, 0x1000, 0x2000, 0x3000), so tables written in the wrong order
  // are noticed.
  for (int i = 0; i < 256; i++) {
    g_logic_pref_default[i] = static_cast<uint16_t>(i);
    g_logic_pref_current[i] = static_cast<uint16_t>(0x1000 + i);
    g_logic_pref_user1[i] = static_cast<uint16_t>(0x2000 + i);
    g_logic_pref_user2[i] = static_cast<uint16_t>(0x3000 + i);
  }
  g_logic_pref_count = 105;
  save_defs();
  std::vector<uint8_t> set = read_file(home_ / "vlogic.set");
  // Two 4-byte words, then four tables of 256 two-byte entries: 8 + 4 * 512 = 2056.
  ASSERT_EQ(set.size(), 2056u);
  EXPECT_EQ(le(set, 0, 4), 105u);
  EXPECT_EQ(le(set, 4, 4), 0u);
  // Samples entries 0, 85, 170 and 255 of each table. For t = 2 and i = 85 the offset is 8 + 1024
  // + 170 = 1202 and the value 0x2055.
  for (int t = 0; t < 4; t++)
    for (int i = 0; i < 256; i += 85)
      EXPECT_EQ(le(set, 8 + t * 512 + i * 2, 2), static_cast<uint32_t>(t * 0x1000 + i));
}

TEST_F(DefsFiles, SaveFailuresAreLogged) {
  // The settings file cannot replace a folder of the same name: the folder
  // stays, and the log says why.
  fs::create_directory(home_ / "vlogic.set");
  // save_defs returns the same line that it logs, newline included, so both are compared with the
  // same text.
  EXPECT_EQ(save_defs(), "Can't write " + (home_ / "vlogic.set").string() + ": Is a directory\n");
  // The record is written before the logic settings file, so it is there although the second step
  // failed.
  EXPECT_TRUE(fs::exists(home_ / "vorel.dfs"));
  EXPECT_TRUE(fs::is_directory(home_ / "vlogic.set"));
  GuiRecorder r = gui_record_snapshot();
  ASSERT_EQ(r.logs.size(), 2u);
  EXPECT_EQ(r.logs[0].text,
            "Not the program's own file: " + (home_ / "vlogic.set").string() + " is a folder, left as it is\n");
  EXPECT_EQ(r.logs[1].text, "Can't write " + (home_ / "vlogic.set").string() + ": Is a directory\n");
  // The kind tells the two failures apart: 4 for the logic settings file, 3 for the record.
  EXPECT_EQ(r.logs[1].kind, 4);

  // A home folder that is gone: the record fails and nothing more is tried.
  gui_record().clear();
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", (home_ / "missing").c_str());
  const std::string line = "Can't write " + (home_ / "missing/vorel.dfs").string() + ": No such file or directory\n";
  EXPECT_EQ(save_defs(), line);
  r = gui_record_snapshot();
  ASSERT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.logs[0].text, line);
  EXPECT_EQ(r.logs[0].kind, 3);

  // A full disk: the line gives the system's reason; both files stay as
  // they were.
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
  // The folder made above goes, so that the loop can check that no settings file appears after the
  // record has failed.
  fs::remove(home_ / "vlogic.set");
  const std::vector<uint8_t> before = read_file(home_ / "vorel.dfs");
  // A changed colour makes the new record differ from the one on disk, so a replaced file could
  // not pass for the old one.
  g_board_colour = 0x0a0b0c;
  // With 0 not even the first byte fits; with 100 the write breaks off partway through the record.
  // A budget of -1 lifts the limit again.
  for (long long budget : {0LL, 100LL}) {
    gui_record().clear();
    platform::set_write_budget(budget);
    EXPECT_EQ(save_defs(), "Can't write " + (home_ / "vorel.dfs").string() + ": No space left on device\n");
    platform::set_write_budget(-1);
    EXPECT_EQ(read_file(home_ / "vorel.dfs"), before);
    EXPECT_FALSE(fs::exists(home_ / "vlogic.set"));
    EXPECT_FALSE(scratch_left(home_));
  }
  // Enough for the whole record but only 100 of the 2056 bytes of the settings file. The record
  // keeps its new contents: the two files are not replaced as a pair.
  platform::set_write_budget(DEFS_SIZE + 100);
  EXPECT_EQ(save_defs(), "Can't write " + (home_ / "vlogic.set").string() + ": No space left on device\n");
  platform::set_write_budget(-1);
  EXPECT_EQ(le(read_file(home_ / "vorel.dfs"), 4, 4), 0x0a0b0cu);
}

TEST_F(DefsFiles, LoadPrefersTheRecordThenTheBackupAndAdjustsIt) {
  // With neither file present the load returns 0 and the record stays as SetUp left it.
  EXPECT_EQ(load_defs(), 0);  // neither file
  EXPECT_EQ(g_defs.settings, 0);

  static Defs src;
  fill_distinct(src);
  // All bits are set so that those the load clears stand out: 0x0002, 0x0040 and 0x4000 go,
  // leaving 0xbfbd. In solver_options the reverse is tested: the lowest bit starts clear and the
  // load sets it.
  src.settings = 0xffff;
  src.solver_options = 0x0f00;
  src.board_colour = 0x00abcdef;
  src.maker_options = 0x10005;
  src.shade_level = 222;
  ASSERT_TRUE(write_defs_file((home_ / "vorelbak.dfs").c_str(), src));
  // The load also resets the four logic tables to 1 + 64 * i (1, 65, 6401 and 16321 at the sampled
  // entries). The 7s make sure that old contents cannot satisfy the check.
  for (int i = 0; i < 256; i++) g_logic_pref_user2[i] = 7;

  EXPECT_EQ(load_defs(), 1);
  EXPECT_EQ(g_defs.settings, 0xffff & ~(0x0002 | 0x0040 | 0x4000));
  EXPECT_EQ(g_defs.solver_options, 0x0f01);
  EXPECT_EQ(g_board_colour, 0x00abcdef);
  EXPECT_EQ(g_maker_options, 0x10005u);
  EXPECT_EQ(g_shade_level, 222);
  EXPECT_STREQ(g_image_dir, "pics/");
  EXPECT_EQ(g_defs.frame_x, -20);
  EXPECT_EQ(g_defs.favor, 0x3738393a);
  EXPECT_EQ(g_defs.reserved_412[299], 0x5a);
  for (int i : {0, 1, 100, 255}) {
    EXPECT_EQ(g_logic_pref_default[i], 1 + 64 * i);
    EXPECT_EQ(g_logic_pref_current[i], 1 + 64 * i);
    EXPECT_EQ(g_logic_pref_user1[i], 1 + 64 * i);
    EXPECT_EQ(g_logic_pref_user2[i], 1 + 64 * i);
  }

  // With both present the record wins.
  src.shade_level = 150;
  // The backup still holds a shade level of 222, so reading 150 shows which file was used.
  ASSERT_TRUE(write_defs_file((home_ / "vorel.dfs").c_str(), src));
  EXPECT_EQ(load_defs(), 1);
  EXPECT_EQ(g_shade_level, 150);
}

TEST_F(DefsFiles, ImageFolderWithoutEndInTheRecordIsIgnored) {
  static Defs src;
  fill_distinct(src);
  std::memset(src.image_dir, 'x', sizeof src.image_dir);  // 200 characters, no NUL
  ASSERT_TRUE(write_defs_file((home_ / "vorel.dfs").c_str(), src));
  std::strcpy(g_image_dir, "./images/");
  // Only the folder name is passed over: the load still succeeds, and g_image_dir keeps its
  // earlier value.
  EXPECT_EQ(load_defs(), 1);
  EXPECT_STREQ(g_image_dir, "./images/");
}

// Checks the backup record that comes with the build, first as raw bytes and then through
// load_defs, against the ranges given below.
TEST_F(DefsFiles, TheBuiltHomeFolderHasASoundDefaultRecord) {
  fs::path built = fs::path(VOREL_HOME_DIR) / "vorelbak.dfs";
  ASSERT_TRUE(fs::exists(built)) << built;
  std::vector<uint8_t> bytes = read_file(built);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(le(bytes, 208, 4), DEFS_STAMP);
  for (int i = 760; i < DEFS_SIZE; i++) ASSERT_EQ(bytes[i], 0) << i;

  // The scratch home has no vorel.dfs, so the load falls back to this copy, and the built folder
  // itself is only read.
  fs::copy_file(built, home_ / "vorelbak.dfs");
  ASSERT_EQ(load_defs(), 1);
  EXPECT_STREQ(g_image_dir, "./images/");
  EXPECT_GE(g_shade_level, 130);
  EXPECT_LE(g_shade_level, 230);
  EXPECT_EQ(g_defs.settings & 0x1000, 0);  // no browser chosen
  EXPECT_GE(g_defs.max_truths, g_defs.min_truths);
  EXPECT_LE(g_defs.max_truths, 24);
  EXPECT_GE(g_defs.min_truths, 0);
  EXPECT_GE(g_defs.link_width, 1);
  EXPECT_LE(g_defs.link_width, 5);
  EXPECT_GE(g_defs.forward_width, 1);
  EXPECT_LE(g_defs.forward_width, 5);
  EXPECT_GE(g_defs.max_perms, 1);
  EXPECT_LE(g_defs.max_perms, 500);
  EXPECT_GE(g_defs.min_perms, 1);
  EXPECT_LE(g_defs.min_perms, 50);
  EXPECT_LE(g_defs.image_background, 3);
}

// Returns the permission bits without the file type, or 0 if the file cannot be examined. None of
// the modes expected below is 0, so a missing file fails the comparison.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every file made here gets mode 0666 less the umask; a record saved over an
// existing one keeps that one's mode.
TEST_F(DefsFiles, FilesTakeTheUmaskAndASaveKeepsTheMode) {
  const char* names[] = {"vorel.dfs", "vlogic.set", "vdump.txt", "solver.txt"};
  // The umask belongs to the whole process and can be read only by setting it, so the old one is
  // kept here and put back at the end.
  const mode_t saved_mask = ::umask(0);
  for (mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(testing::Message() << std::oct << mask);
    ::umask(mask);
    // Each round needs new files: a dump file left open would not be made again, and a save over
    // an existing record would keep the old mode. The masks then give 0666, 0644 and 0600.
    close_dump_files();
    for (const char* name : names) fs::remove(home_ / name);
    save_defs();
    write_dumpfile("dump", 1);
    write_solver_file("solver");
    // A null line closes the solver file, so the next round opens a new one.
    write_solver_file(nullptr);
    for (const char* name : names) EXPECT_EQ(mode_of(home_ / name), 0666 & ~mask) << name;
  }
  ::umask(0022);
  // With umask 0022 a new file would get 0644, so finding 0604 after the save shows that the mode
  // came from the old file.
  ASSERT_EQ(::chmod((home_ / "vorel.dfs").c_str(), 0604), 0);
  g_board_colour = 0x654321;
  save_defs();
  EXPECT_EQ(mode_of(home_ / "vorel.dfs"), 0604u);
  EXPECT_EQ(le(read_file(home_ / "vorel.dfs"), 4, 4), 0x654321u);
  ::umask(saved_mask);
}

// A record the user may not write is not replaced by a save.
TEST_F(DefsFiles, AReadOnlyRecordIsKept) {
  save_defs();
  const fs::path record = home_ / "vorel.dfs";
  ASSERT_EQ(::chmod(record.c_str(), 0444), 0);
  const std::vector<uint8_t> before = read_file(record);
  std::string why;
  // The check runs as an ordinary user because root is not held back by mode bits. The callback
  // returns a different number for each failed check, and a negative code means that it could not
  // be run this way, so the test is skipped.
  const int code = run_as_ordinary_user({home_.string(), record.string(), (home_ / "vlogic.set").string()},
                                        [&] {
                                          // Without a changed colour, a record that was wrongly
                                          // replaced would hold the same bytes as before.
                                          g_board_colour = 0x123123;
                                          save_defs();
                                          if (!gui_record_snapshot().logged("Can't write " + record.string() +
                                                                            ": Permission denied\n"))
                                            return 1;
                                          if (read_file(record) != before) return 2;
                                          if (mode_of(record) != 0444) return 3;
                                          return 0;
                                        },
                                        why);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
}

TEST_F(DefsFiles, DumpFileIsMadeAfreshPerRunThenAppended) {
  write_file(home_ / "vdump.txt", {'o', 'l', 'd', '\n'});
  write_dumpfile("first", 1);
  // A second argument of 0 leaves out the newline, so the next text continues the same line:
  // "second" and " part" join.
  write_dumpfile("second", 0);
  write_dumpfile(" part", 1);
  std::vector<uint8_t> got = read_file(home_ / "vdump.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), "first\nsecond part\n");

  close_dump_files();  // a new run
  write_dumpfile("next run", 1);
  got = read_file(home_ / "vdump.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), "next run\n");
}

TEST_F(DefsFiles, DumpFileThatCannotBeMadeIsReportedOnce) {
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", (home_ / "missing").c_str());
  write_dumpfile("a", 1);
  write_dumpfile("b", 1);
  GuiRecorder r = gui_record_snapshot();
  // Two texts were tried but one message is expected: the failure is reported for the first and
  // not repeated.
  ASSERT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.logs[0].text, "Can't write " + (home_ / "missing/vdump.txt").string() + ": No such file or directory\n");
  EXPECT_EQ(r.logs[0].kind, 3);
}

// The run's first dump texts ended (as by a crash or a kill) before each of
// their steps in turn, in a child process: the dump file is the earlier
// run's, whole, or gone, or this run's texts so far.
TEST_F(DefsFiles, DumpFileEndedAtAnyStepHoldsTheEarlierRunsOrThisRunsTextsSoFar) {
  const std::string texts = "one\ntwo\n";
  int ends = 0;
  // n moves the cut one step later each round until the run gets through whole; 20 is just an
  // upper bound.
  for (long n = 0; n < 20; n++) {
    // The child must begin as a new run, so no dump file may still be open when it starts.
    close_dump_files();
    write_file(home_ / "vdump.txt", {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'});
    const RunEnd end = run_ended_before_call(
        n,
        [] {
          write_dumpfile("one", 1);
          write_dumpfile("two", 1);
        },
        platform::kMovesAndRemovals | platform::kWrites);
    ASSERT_NE(end, RunEnd::lost);
    SCOPED_TRACE("ended before step " + std::to_string(n));
    const std::vector<uint8_t> got = read_file(home_ / "vdump.txt");
    const std::string now(got.begin(), got.end());
    if (end == RunEnd::finished) {
      EXPECT_EQ(now, texts);
      break;
    }
    ends++;
    // rfind with position 0 can match only at the start, so this asks whether now is a beginning
    // of texts. An empty string counts as one, which covers a file that is gone or still empty.
    EXPECT_TRUE(now == "earlier\n" || texts.rfind(now, 0) == 0) << now;
  }
  // Guards against a test that proves nothing: if no steps were counted, the first round would
  // finish and the loop would end without a single cut.
  EXPECT_GE(ends, 5);
}

// Texts the disk cannot take: the first failed write of the run's dump file
// names it and the reason, once; the texts after it are still tried.
TEST_F(DefsFiles, ADumpTextTheDiskCannotTakeIsReportedOnce) {
  write_dumpfile("kept", 1);
  // Two bytes are left, so "lo" of "lost" reaches the file and "also lost" adds nothing. With the
  // limit lifted, "after" follows directly, which gives "loafter".
  platform::set_write_budget(2);
  write_dumpfile("lost", 1);
  write_dumpfile("also lost", 1);
  platform::set_write_budget(-1);
  write_dumpfile("after", 1);
  const std::vector<uint8_t> got = read_file(home_ / "vdump.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), "kept\nloafter\n");
  EXPECT_EQ(gui_record_snapshot().all_logs(),
            "Can't write " + (home_ / "vdump.txt").string() + ": No space left on device\n");
}

// In a home folder the user may not write, the earlier run's dump files
// cannot be replaced: they are emptied and written from their start, then
// appended. A dump file with a second name elsewhere is not emptied (the
// other name's bytes would go): its texts are dropped.
TEST_F(DefsFiles, DumpFilesInAFolderTheUserMayNotWriteAreStartedAfreshInPlace) {
  const fs::path dump = home_ / "vdump.txt", solver = home_ / "solver.txt";
  const fs::path other = home_ / "elsewhere", shared = other / "notes.txt";
  write_file(dump, {'o', 'l', 'd', ' ', 't', 'e', 'x', 't', '\n'});
  write_file(solver, {'o', 'l', 'd', '\n'});
  ASSERT_TRUE(fs::create_directory(other));
  write_file(shared, {'m', 'i', 'n', 'e', '\n'});
  const auto text = [](const fs::path& p) {
    const std::vector<uint8_t> b = read_file(p);
    return std::string(b.begin(), b.end());
  };
  std::string why;
  const int code = run_as_ordinary_user(
      {home_.string(), dump.string(), solver.string(), other.string(), shared.string()},
      [&] {
        // Without write permission on the folder, no file in it can be created, renamed or
        // removed, although the files themselves can still be written. The mode is set back to
        // 0700 after the child has ended, so that TearDown can empty the folder.
        if (::chmod(home_.c_str(), 0555) != 0) return 1;
        write_dumpfile("new text", 1);
        write_dumpfile("more", 1);
        write_solver_file("line");
        write_solver_file(nullptr);
        if (text(dump) != "new text\nmore\n") return 2;
        if (text(solver) != "line\n") return 3;
        // Starting the files afresh in place counts as success, so nothing may have been logged.
        if (gui_record_snapshot().logs.size() != 0) return 4;
        // A new run whose dump file has a second name.
        close_dump_files();
        gui_record().clear();
        // The second name is made in the other folder, which can still be written. Both names now
        // lead to the same bytes, so emptying the dump file would empty notes.txt too.
        if (::unlink(shared.c_str()) != 0 || ::link(dump.c_str(), shared.c_str()) != 0) return 5;
        write_dumpfile("dropped", 1);
        if (text(shared) != "new text\nmore\n") return 6;
        if (!gui_record_snapshot().logged("Can't write " + dump.string() + ": Permission denied\n")) return 7;
        return 0;
      },
      why);
  ::chmod(home_.c_str(), 0700);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
}

TEST_F(DefsFiles, DumpFileMayGetDescriptorZero) {
  // With standard input closed the dump file is given descriptor 0; it must
  // still count as open, or every write would make the file afresh.
  int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  // An open call gets the lowest free descriptor, so the next file opened takes 0.
  close(0);
  write_dumpfile("one", 1);
  write_dumpfile("two", 1);
  // This must come before dup2, which would otherwise close descriptor 0 while the dump file was
  // still using it.
  close_dump_files();
  dup2(saved_stdin, 0);
  close(saved_stdin);
  std::vector<uint8_t> got = read_file(home_ / "vdump.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), "one\ntwo\n");
}

TEST_F(DefsFiles, SolverFileAppendsLinesUntilClosed) {
  write_file(home_ / "solver.txt", {'x'});
  // The first line replaces the old contents and later ones are appended. After the null line the
  // file is closed, so the next write opens it anew under the current home folder.
  write_solver_file("a");
  write_solver_file("b");
  write_solver_file(nullptr);
  std::vector<uint8_t> got = read_file(home_ / "solver.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), "a\nb\n");

  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", (home_ / "missing").c_str());
  write_solver_file("c");
  write_solver_file("d");
  EXPECT_EQ(gui_record_snapshot().count_logged("Can't write " + (home_ / "missing/solver.txt").string() +
                                              ": No such file or directory\n"),
            1);
}

}  // namespace

// Bitset lines: fill where the mask is clear, '1' or the digit where set,
// '0' elsewhere; only the filter's positions unless mode bit 1 is set.
TEST_F(DefsFiles, DumpBitsLines) {
  // The number of cans, which also limits the length of a line.
  g_inode = 12;
  CanSet bits{}, mask{};
  for (int i : {0, 3, 10}) can_add(bits, i);
  // Position 5 is left out of the mask but is in the filter below, so the fill character shows up
  // in the filtered line too.
  for (int i = 0; i < 12; i++)
    if (i != 5) can_add(mask, i);
  can_clear(g_dump_filter);
  for (int i : {0, 1, 5}) can_add(g_dump_filter, i);
  struct Case {
    int first, end, mode;
    const char* line;
  };
  // Bits 0, 3 and 10 are set. Mode bit 0 prints digits, here i % 9 + 1, so they become 1, 4 and 2.
  // Mode 0 keeps only filter positions 0, 1 and 5, giving "10_". The last case starts at 2 and
  // stops after 12 characters, at position 13; positions 12 and 13 are not in the mask and print
  // as fill.
  const Case cases[] = {
      {0, 12, 2, "L 10010_000010 s\n"},
      {0, 12, 3, "L 10040_000020 s\n"},
      {0, 12, 0, "L 10_ s\n"},
      {2, 40, 2, "L 010_000010__ s\n"},  // at most as many characters as cans
  };
  for (const Case& c : cases) {
    // Makes each case start a new file, so that it holds that case's line alone.
    close_dump_files();
    dump_bits("L", bits, mask, c.first, c.end, "s", '_', c.mode);
    std::vector<uint8_t> got = read_file(home_ / "vdump.txt");
    EXPECT_EQ(std::string(got.begin(), got.end()), c.line) << c.mode;
  }
}
