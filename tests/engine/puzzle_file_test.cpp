#include "engine/model/puzzle_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/copy_texts.h"
#include "engine/view/diagram.h"
#include "engine/view/engine_main.h"
#include "engine/view/paste_grid.h"
#include "engine/view/popup_edit.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "platform/clock.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/solver_support.h"
#include "tests/support/engine_waits.h"
#include "tests/support/file_bytes.h"
#include "tests/support/killed_run.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/scratch_left.h"
#include "tests/support/list_rows.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kGridA =
    "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";
constexpr const char* kGridB =
    "7.8...3.....2.1...5.........4.....263...8.......1...9..9.6....4....7.5...........";

uint32_t le(const Bytes& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; i--) v = (v << 8) | b[at + i];
  return v;
}

void put_le(Bytes& b, size_t at, uint32_t v, int width) {
  for (int i = 0; i < width; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t float_bits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

size_t rec_at(int index) { return PFILE_HEADER_SIZE + static_cast<size_t>(index) * g_record_size; }

// The line of a write of file that failed for the reason given.
std::string write_failed(const fs::path& file, const std::string& reason = "No space left on device") {
  return "Can't write " + file.string() + ": " + reason + "\n";
}

void set_grid(const char* text) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(text[i] == '.' ? 0 : text[i] - '0');
  digits_to_cube();
}

// A time-stamp counter that gives every new puzzle id a value of its own.
std::atomic<uint64_t> g_next_tsc{0x100000010ull};
uint64_t counting_tsc() { return g_next_tsc++; }

// Every setting that the settings block carries, derived from k, so that two
// values of k differ in every field. The values are already in the form the
// clean-up of a load leaves, so that they come back unchanged.
void fill_settings(int k) {
  g_settings_kept = {0x01010101 * k, 0x02020202 * k, static_cast<uint16_t>(0x0303 * k),
                     static_cast<uint16_t>(0x0404 * k), {1, static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 2),
                                                         static_cast<uint8_t>(k + 3), static_cast<uint8_t>(k + 4),
                                                         static_cast<uint8_t>(k + 5)}};
  g_view_flags = 0x50 + k;
  g_logic_view_bits = static_cast<uint8_t>(3 * k);
  g_view_extra_bits = static_cast<uint8_t>(0x80 | k);
  g_truth_size_mask = static_cast<uint16_t>(0x100 + k);
  for (int r = 0; r < 9; r++) g_givens[r] = k * 1000 + r;
  g_vset_truths = static_cast<uint16_t>(0x30 | (k % 4 + 1));
  for (int i = 0; i < 42; i++) {
    g_work_truths.bytes[i] = static_cast<uint8_t>(7 * k + i);
    g_work_links.bytes[i] = static_cast<uint8_t>(11 * k + i);
    g_swap_truths.bytes[i] = static_cast<uint8_t>(13 * k + i);
    g_swap_links.bytes[i] = static_cast<uint8_t>(17 * k + i);
  }
  g_opacity = 0.1f * static_cast<float>(k);
  g_logic_mode = MODE_TRUTHS | MODE_LINKS_TO_ELIMS | (k == 1 ? MODE_APPLY_AURS : MODE_NO_MULTI_ELIM);
  g_filter_digits = 0x20 * k + 1;
  for (int i = 0; i < 81; i++) g_cell_colours[i] = static_cast<uint8_t>(i * k);
  g_view_rx = 0.1f * static_cast<float>(k);
  g_view_ry = -0.2f * static_cast<float>(k);
  g_view_rz = 0.3f * static_cast<float>(k);
  g_cur_path = 5 * k;
  g_view_options = k;
  g_style_flags = 0x2000000 | 0x200 | 0x100000 | (0x10 * k);
  std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "http://site.org/p%d", k);
  g_cross_x = static_cast<int16_t>(10 * k);
  g_cross_y = static_cast<int16_t>(-10 * k);
  g_trace_flags = 0x70 + k;
  g_trace_limits = {static_cast<int16_t>(k), static_cast<int16_t>(k + 1), static_cast<int16_t>(k + 2),
                    static_cast<int16_t>(k + 3), static_cast<uint16_t>(k + 4), static_cast<uint16_t>(k + 5),
                    static_cast<uint16_t>(k + 6), static_cast<uint16_t>(k + 7), 0x01020300u + k, 0x05060700u + k};
  g_trace_tie_mode = static_cast<uint8_t>(0x20 + k);
  g_trace_option = static_cast<uint8_t>(0x30 + k);
  g_trace_seed_mode = static_cast<uint8_t>(0x40 + k);
  g_trace_aux_option = static_cast<uint8_t>(0x50 + k);
  g_diagram_switch = static_cast<uint8_t>(k);
  g_diag_truth_count = k;
  g_diag_link_count = k + 1;
  g_diag_state = k + 2;
  for (int i = 0; i < DIAG_MAX_SETS; i++) {
    g_diag_truths[i] = static_cast<int16_t>(i + k);
    g_diag_links[i] = static_cast<int16_t>(0x1000 + i + k);
  }
}

// Each test works in a fresh folder of its own, which is also the home folder.
class PuzzleFiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-pfile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", dir_.c_str());
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", dir_.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "test.sud");
    platform::set_tsc_source(counting_tsc);
    platform::set_write_budget(-1);
    g_explorer_folder = 0;
    g_puzzle_url[0] = 0;
    gui_record().clear();
  }
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    platform::set_write_budget(-1);
    g_home_dir[0] = 0;
    fs::remove_all(dir_);
  }

  fs::path pfile() const { return dir_ / "test.sud"; }

  // A file of puzzles whose titles are the given ones; record i holds grid A
  // with the value of r1c1 removed for odd i, so the records differ.
  // The puzzle clipboard holding a record of another puzzle file
  // (other.sud), for a paste; its bytes in clipboard. test.sud is the
  // current file again afterwards.
  void clip_from_another_file(Bytes* clipboard) {
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "other.sud");
    ASSERT_EQ(new_pfile(dir_.c_str(), "other.sud"), 1);
    set_grid(kGridB);
    ASSERT_EQ(save_puzzle(-1, "clip"), 1);
    const uint16_t first = 0;
    ASSERT_EQ(copy_records(&first, 1, list_now()), 1);
    *clipboard = read_file(dir_ / CLIPBOARD_FILE_NAME);
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "test.sud");
  }

  void make_file(const std::vector<std::string>& titles) {
    ASSERT_EQ(new_pfile(dir_.c_str(), "test.sud"), 1);
    for (size_t i = 0; i < titles.size(); i++) {
      set_grid(kGridA);
      if (i % 2) g_cube[cand_index(0, 0, 3)] = CUBE_OPEN;
      g_cube[cand_index(8, 8, 0)] = static_cast<uint8_t>(CUBE_OPEN | CUBE_RED | i);
      ASSERT_EQ(save_puzzle(-1, titles[i].c_str()), 1);
    }
  }

  std::vector<std::string> titles() {
    std::vector<std::string> out;
    int n = read_pfile_index();
    for (int i = 0; i < n; i++) out.emplace_back(g_index_titles[i]);
    return out;
  }

  // Writes a header with the given count (and no records) over the file.
  void set_header(int count, int case_num, int version = 1) {
    Bytes b = read_file(pfile());
    if (b.size() < PFILE_HEADER_SIZE) b.resize(PFILE_HEADER_SIZE);
    put_le(b, 0, static_cast<uint32_t>(count), 4);
    put_le(b, 4, static_cast<uint32_t>(case_num), 4);
    put_le(b, 8, static_cast<uint32_t>(version), 4);
    write_file(pfile(), b);
  }

  fs::path dir_;
};

// ---- Layout ----------------------------------------------------------------------

TEST_F(PuzzleFiles, NewFileAndOneSaveHaveTheExactLayout) {
  ASSERT_EQ(new_pfile(dir_.c_str(), "test.sud"), 1);
  EXPECT_EQ(g_puzzle_count, 0);
  Bytes empty = read_file(pfile());
  Bytes expected_header(PFILE_HEADER_SIZE, 0);
  expected_header[8] = 1;
  EXPECT_EQ(empty, expected_header);

  set_grid(kGridA);
  g_cube[cand_index(0, 1, 4)] |= CUBE_BLUE;                    // an open candidate with a mark
  g_cube[cand_index(1, 1, 1)] = CUBE_ELIMINATED | CUBE_RED;    // an elimination with a mark
  const Bytes cube(g_cube, g_cube + NCANDS);
  fill_settings(3);
  g_next_tsc = 0x1289ABCDEFull;  // the low word has its top bit set: the high word is all ones
  ASSERT_EQ(save_puzzle(-1, "First puzzle"), 1);

  Bytes b = read_file(pfile());
  ASSERT_EQ(b.size(), 128u + 1890u);  // the record ends after its settings block
  EXPECT_EQ(le(b, 0, 4), 1u);         // count
  EXPECT_EQ(le(b, 4, 4), 0u);         // case_num
  EXPECT_EQ(le(b, 8, 4), 1u);         // version
  EXPECT_EQ(g_puzzle_count, 1);
  EXPECT_EQ(g_case_num, 0);

  // Entry.
  const size_t r = rec_at(0);
  EXPECT_EQ(le(b, r + 0, 4), 99998u);
  EXPECT_EQ(le(b, r + 4, 4), 3u);  // id and web address
  EXPECT_EQ(le(b, r + 8, 4), 63u);
  EXPECT_EQ(le(b, r + 12, 4), 0u);
  EXPECT_EQ(le(b, r + 16, 4), 0x89ABCDEFu);
  EXPECT_EQ(le(b, r + 20, 4), 0xFFFFFFFFu);
  for (int i = 24; i < 36; i++) EXPECT_EQ(b[r + i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 36])), "First puzzle");
  for (int i = 36 + 12; i < 128; i++) EXPECT_EQ(b[r + i], 0) << i;
  EXPECT_EQ(g_puzzle_id[0], 0x89ABCDEFu);
  EXPECT_EQ(g_puzzle_id[1], 0xFFFFFFFFu);
  EXPECT_STREQ(g_puzzle_title, "First puzzle");
  EXPECT_EQ(g_puzzle_has_url, 1);

  // Cube.
  EXPECT_TRUE(std::equal(cube.begin(), cube.end(), b.begin() + static_cast<long>(r + 128)));

  // Settings block, by record offset.
  struct Field {
    size_t at;
    int width;
    uint32_t value;
  };
  std::vector<Field> fields = {
      {873, 4, 0x03030303}, {877, 4, 0x06060606}, {885, 4, 0x53},   {891, 1, 9},     {893, 1, 0x83},
      {895, 2, 0x0909},     {897, 2, 0x0C0C},     {899, 2, 0x103},  {933, 2, 0x34},  {977, 4, 3008},
      {985, 4, float_bits(0.1f * 3)},             {989, 4, MODE_TRUTHS | MODE_LINKS_TO_ELIMS | MODE_NO_MULTI_ELIM},
      {993, 4, 0x61},       {1097, 4, float_bits(0.1f * 3)},        {1101, 4, float_bits(-0.2f * 3)},
      {1105, 4, float_bits(0.3f * 3)},            {1109, 4, 15},    {1113, 4, 3},    {1117, 4, 0x2100230},
      {1325, 2, 30},        {1327, 2, 0xFFE2},    {1371, 4, 0x73},  {1375, 4, 0x05060703}, {1379, 4, 0x01020303},
      {1399, 1, 0x23},      {1400, 1, 0x33},      {1401, 1, 0x43},  {1402, 1, 0x53}, {1403, 1, 3},
      {1414, 4, 3},         {1418, 4, 4},         {1422, 4, 5},
  };
  for (int row = 0; row < 8; row++) fields.push_back({901 + 4u * row, 4, 3000u + row});
  const uint32_t kept_e[6] = {1, 4, 5, 6, 7, 8};
  for (int i = 0; i < 6; i++) fields.push_back({997u + i, 1, kept_e[i]});
  // The eight 16-bit trace limits, last first: max_ms down to range_end.
  for (int i = 0; i < 8; i++) fields.push_back({1383u + 2 * i, 2, static_cast<uint32_t>(3 + 7 - i)});
  for (int i = 0; i < 100; i++) {
    fields.push_back({1426u + 2 * i, 2, static_cast<uint32_t>(i + 3)});
    fields.push_back({1626u + 2 * i, 2, static_cast<uint32_t>(0x1000 + i + 3)});
  }
  for (int i = 0; i < 42; i++) {
    fields.push_back({935u + i, 1, static_cast<uint8_t>(21 + i)});   // working truths
    fields.push_back({1229u + i, 1, static_cast<uint8_t>(39 + i)});  // swap truths
    fields.push_back({1271u + i, 1, static_cast<uint8_t>(51 + i)});  // swap links
    fields.push_back({1329u + i, 1, static_cast<uint8_t>(33 + i)});  // working links
  }
  for (int i = 0; i < 81; i++) fields.push_back({1016u + i, 1, static_cast<uint8_t>(3 * i)});
  const std::string url = "http://site.org/p3";
  for (size_t i = 0; i < 100; i++) fields.push_back({1129 + i, 1, i < url.size() ? static_cast<uint8_t>(url[i]) : 0u});

  std::vector<bool> covered(2000, false);
  for (const Field& f : fields) {
    EXPECT_EQ(le(b, r + f.at, f.width), f.value) << "record offset " << f.at;
    for (int i = 0; i < f.width; i++) covered[f.at + i] = true;
  }
  // Every other byte of the block is reserved and written as zero.
  for (size_t at = 857; at < 1890; at++)
    if (!covered[at]) {
      EXPECT_EQ(b[r + at], 0) << "reserved byte " << at;
    }

  // The clues of the grid, and the candidates of its open cells but the one
  // eliminated above.
  const int clues = static_cast<int>(81 - std::count(kGridA, kGridA + 81, '.'));
  const std::string saved = "Save " + std::to_string(clues) + " clues, " + std::to_string((81 - clues) * 9 - 1) + " cand.\n";
  EXPECT_EQ(gui_record().count_logged(saved), 1) << gui_record().all_logs();

  // A low word without its top bit gives a high word of zero.
  g_next_tsc = 0xFF12345678ull;
  g_puzzle_url[0] = 0;
  ASSERT_EQ(save_puzzle(0, "Again", list_now()), 1);
  b = read_file(pfile());
  EXPECT_EQ(le(b, r + 4, 4), 1u);  // no web address now
  EXPECT_EQ(le(b, r + 16, 4), 0x12345678u);
  EXPECT_EQ(le(b, r + 20, 4), 0u);
  EXPECT_EQ(le(b, 0, 4), 1u);  // saved over: the count stays
}

TEST_F(PuzzleFiles, TitlesAreCutToNinetyOneCharacters) {
  const std::string t95(95, 'x');
  const std::string t91(91, 'x');
  make_file({"one"});

  ASSERT_EQ(save_puzzle(-1, t95.c_str()), 1);
  Bytes b = read_file(pfile());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[rec_at(1) + 36])), t91);
  EXPECT_EQ(b[rec_at(1) + 36 + 91], 0);
  EXPECT_EQ(std::string(g_puzzle_title), t91);

  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", std::string(95, 'y').c_str());
  set_puzzle_title(buffer, pfile().c_str(), 0, list_now(pfile().c_str()));
  EXPECT_EQ(std::string(buffer), std::string(91, 'y'));  // cut in the caller's buffer
  EXPECT_EQ(titles(), (std::vector<std::string>{std::string(91, 'y'), t91}));

  ASSERT_GT(insert_puzzle(0, t95.c_str(), list_now()), 0);
  EXPECT_EQ(titles()[0], t91);
}

using PuzzleGivens = EngineTest;

TEST_F(PuzzleGivens, PackUnpackAndText) {
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  for (int c = 0; c < 9; c++) g_cube[cand_index(0, c, c)] = CUBE_VALUE;  // row 1: 1..9
  g_cube[cand_index(1, 0, 6)] = CUBE_VALUE;                              // row 2: 7 in column 1
  g_cube[cand_index(1, 8, 2)] = CUBE_VALUE;                              //        3 in column 9
  g_cube[cand_index(2, 4, 4)] = CUBE_VALUE | CUBE_RED;                   // a marked value is no given
  g_cube[cand_index(3, 2, 1)] = CUBE_OPEN;                               // an open candidate neither
  pack_givens();
  EXPECT_EQ(g_givens[0], 987654321);
  EXPECT_EQ(g_givens[1], 300000007);
  for (int r = 2; r < 9; r++) EXPECT_EQ(g_givens[r], 0) << r;

  char text[82];
  EXPECT_EQ(givens_text(text), 0);
  EXPECT_EQ(std::string(text, 18), "123456789700000003");
  EXPECT_EQ(std::strlen(text), 81u);
  g_cube[cand_index(1, 8, 2)] = CUBE_OPEN;  // the given 3 in r2c9 is no longer a value
  EXPECT_EQ(givens_text(text), 1);

  unpack_givens();
  EXPECT_EQ(g_cube[cand_index(1, 8, 2)], CUBE_VALUE);
  EXPECT_EQ(g_cube[cand_index(1, 8, 3)], CUBE_ELIMINATED);
  for (int d = 0; d < 9; d++) EXPECT_EQ(g_cube[cand_index(2, 4, d)], CUBE_OPEN) << d;
  pack_givens();
  EXPECT_EQ(g_givens[0], 987654321);
  EXPECT_EQ(g_givens[1], 300000007);
}

// ---- Load and save --------------------------------------------------------------------

TEST_F(PuzzleFiles, SaveAndLoadRoundTripEverySetting) {
  make_file({"zero"});
  set_grid(kGridB);
  g_cube[cand_index(0, 1, 1)] |= CUBE_BLUE | CUBE_PATH;
  g_cube[cand_index(4, 4, 4)] = CUBE_ELIMINATED | CUBE_CAND_MARK;
  const Bytes cube(g_cube, g_cube + NCANDS);
  fill_settings(1);
  ASSERT_EQ(save_puzzle(-1, "round trip"), 1);
  const Bytes first = read_file(pfile());
  const uint32_t id[2] = {g_puzzle_id[0], g_puzzle_id[1]};

  // Everything different, then the record back.
  set_grid(kGridA);
  fill_settings(2);
  g_puzzle_id[0] = g_puzzle_id[1] = 0;
  char title[PFILE_TITLE_SIZE] = "";
  g_just_loaded = 0;
  gui_record().clear();
  ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
  EXPECT_STREQ(title, "round trip");
  EXPECT_TRUE(std::equal(cube.begin(), cube.end(), g_cube));
  EXPECT_EQ(g_puzzle_id[0], id[0]);
  EXPECT_EQ(g_puzzle_id[1], id[1]);
  EXPECT_EQ(g_puzzle_has_url, 1);
  EXPECT_EQ(g_record_version, 63);
  EXPECT_EQ(g_stored_logic_kind, 0);
  EXPECT_EQ(g_just_loaded, 1);
  EXPECT_EQ(g_case_num, 1);
  EXPECT_EQ(g_cur_path, 5);
  EXPECT_STREQ(g_puzzle_url, "http://site.org/p1");
  EXPECT_EQ(g_trace_limits.range_end, 1);
  EXPECT_EQ(g_trace_limits.max_perms, 0x05060701u);
  EXPECT_EQ(g_diag_link_count, 2);
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();

  // A save of what was loaded writes the same record again, new id apart.
  ASSERT_EQ(save_puzzle(1, "round trip", list_now()), 1);
  const Bytes second = read_file(pfile());
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); i++) {
    if (i >= rec_at(1) + 16 && i < rec_at(1) + 24) continue;  // the id
    EXPECT_EQ(second[i], first[i]) << "byte " << i;
  }

  // Cube only: the settings stay as they are.
  fill_settings(2);
  set_grid(kGridA);
  ASSERT_EQ(load_puzzle(1, title, LOAD_CUBE_ONLY, list_now()), 1);
  EXPECT_TRUE(std::equal(cube.begin(), cube.end(), g_cube));
  EXPECT_EQ(g_cur_path, 10);
  EXPECT_STREQ(g_puzzle_url, "http://site.org/p2");
  EXPECT_EQ(g_work_truths.bytes[0], 14);
}

TEST_F(PuzzleFiles, StoredViewWordSelectsPartialLoads) {
  struct Case {
    int view_word;
    int kind;  // g_stored_logic_kind after the load
  } cases[] = {{0, 1}, {2, 2}, {5, 0}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view_word);
    fs::remove(pfile());
    make_file({});
    set_grid(kGridA);
    fill_settings(1);
    g_view_flags = c.view_word;
    ASSERT_EQ(save_puzzle(-1, "p"), 1);
    fill_settings(2);
    g_logic_mode = (g_logic_mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_CANDIDATES;
    char title[PFILE_TITLE_SIZE];
    ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 1);
    EXPECT_EQ(g_stored_logic_kind, c.kind);
    // The logic is always taken...
    EXPECT_EQ(g_work_truths.bytes[0], 7);
    EXPECT_EQ(g_work_links.bytes[0], 11);
    EXPECT_EQ(g_cell_colours[80], 80);
    // ...and the givens; the rest of the block only by a full load.
    const bool full = c.kind == 0;
    EXPECT_EQ(g_cur_path, full ? 5 : 10);
    EXPECT_EQ(g_givens[0], 1000);  // the record's puzzle's, whatever the load takes
    EXPECT_EQ(g_swap_truths.bytes[0], full ? 13 : 26);
    EXPECT_EQ(g_view_flags, full ? c.view_word : 0x52);
    EXPECT_EQ(g_logic_mode & MODE_EDIT_MASK, MODE_TRUTHS);  // stored, or set by a partial load
  }
}

TEST_F(PuzzleFiles, OldRecordsAndOutOfRangeSettingsAreCleanedAtLoad) {
  struct Case {
    int version;
    int explorer;
    bool old;          // "fix file" and the defaults of an old record
    bool version_log;  // "Puzzle Version %d"
  } cases[] = {{62, 0, true, true}, {62, 1, true, false}, {40, 0, true, true}, {63, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << "/" << c.explorer);
    fs::remove(pfile());
    make_file({"p"});
    Bytes b = read_file(pfile());
    const size_t r = rec_at(0);
    put_le(b, r + 8, static_cast<uint32_t>(c.version), 4);
    put_le(b, r + 985, float_bits(1.5f), 4);  // opacity out of (0, 1]
    put_le(b, r + 1325, 2000, 2);              // cross-hair x out of range
    put_le(b, r + 1327, 5, 2);
    put_le(b, r + 933, 0x70, 2);               // no virtual-set truths
    put_le(b, r + 989, MODE_CANDIDATES | MODE_STRONG_LINKS | MODE_LOG_PATHS | MODE_SHOW_FINS | MODE_IGNORE_SINGLES | 0x200000, 4);
    put_le(b, r + 1117, 0x1000000 | 0x3C0000 | 0x10, 4);
    for (int i = 0; i < 6; i++) b[r + 997 + i] = 0x77;
    write_file(pfile(), b);
    g_explorer_folder = c.explorer;
    gui_record().clear();

    char title[PFILE_TITLE_SIZE];
    ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 1);
    const GuiRecorder& rec = gui_record();
    EXPECT_EQ(rec.count_logged("fix file\n"), c.old ? 1 : 0);
    EXPECT_EQ(rec.count_logged("Puzzle Version " + std::to_string(c.version) + "\n"), c.version_log ? 1 : 0);
    EXPECT_EQ(rec.count_logged("Allow Strong Links=On\n"), 1);
    for (const auto& l : rec.logs) {
      if (l.text == "fix file\n") {
        EXPECT_EQ(l.kind, 2);
      }
      if (l.text.rfind("Puzzle Version", 0) == 0) {
        EXPECT_EQ(l.kind, 1);
      }
      if (l.text == "Allow Strong Links=On\n") {
        EXPECT_EQ(l.kind, 4);
      }
    }
    EXPECT_FLOAT_EQ(g_opacity, 1.0f);
    EXPECT_EQ(g_cross_x, 0);
    EXPECT_EQ(g_cross_y, 0);
    EXPECT_EQ(g_vset_truths, 0x71);
    EXPECT_EQ(g_logic_mode & (MODE_LOG_PATHS | MODE_SHOW_FINS | MODE_IGNORE_SINGLES | 0x200000), 0u);
    EXPECT_NE(g_logic_mode & MODE_LINKS_TO_ELIMS, 0u);
    EXPECT_EQ(g_logic_mode & MODE_EDIT_MASK, c.old ? MODE_TRUTHS : MODE_CANDIDATES);
    EXPECT_EQ(g_style_flags, 0x2000000 | 0x200 | 0x100000 | 0x10);
    const uint8_t old_e[6] = {1, 15, 1, 0, 10, 1};
    const uint8_t new_e[6] = {1, 0x77, 0x77, 0x77, 0x77, 0x77};
    for (int i = 0; i < 6; i++) EXPECT_EQ(g_settings_kept.e[i], c.old ? old_e[i] : new_e[i]) << i;
  }
}

TEST_F(PuzzleFiles, ARecordWithoutIdGetsOneAndKeepsItsOtherFlags) {
  make_file({"a", "b"});
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1) + 4, ENTRY_HAS_URL, 4);  // web address, no id
  put_le(b, rec_at(1) + 16, 0, 4);
  put_le(b, rec_at(1) + 20, 0, 4);
  write_file(pfile(), b);

  g_next_tsc = 0x7000000055ull;
  char title[PFILE_TITLE_SIZE];
  ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
  EXPECT_EQ(g_puzzle_id[0], 0x55u);
  EXPECT_EQ(g_puzzle_id[1], 0u);
  EXPECT_EQ(g_puzzle_has_url, 1);
  b = read_file(pfile());
  EXPECT_EQ(le(b, rec_at(1) + 4, 4), 3u);  // the id bit joins the web-address bit
  EXPECT_EQ(le(b, rec_at(1) + 16, 4), 0x55u);
  EXPECT_EQ(le(b, 4, 4), 1u);  // case_num follows the load
  EXPECT_EQ(read_pfile_index(), 2);
  EXPECT_EQ(g_index_has_url[1], 1);

  // The id is found again, in the current file and by path.
  EXPECT_EQ(find_puzzle_id(nullptr, 0x55, 0), 1);
  EXPECT_EQ(find_puzzle_id(pfile().c_str(), 0x55, 0), 1);
  EXPECT_EQ(find_puzzle_id(nullptr, 0x55, 1), -1);
  const std::string missing = (dir_ / "missing.sud").string();
  EXPECT_EQ(find_puzzle_id(missing.c_str(), 0x55, 0), -2);
}

TEST_F(PuzzleFiles, LoadRefusals) {
  char title[PFILE_TITLE_SIZE] = "";
  set_grid(kGridB);
  const Bytes cube(g_cube, g_cube + NCANDS);

  // No file.
  EXPECT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 0);
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "Can't load puzzle-1\n");
  EXPECT_EQ(gui_record().logs[0].kind, 5);

  // A negative index.
  EXPECT_EQ(load_puzzle(-1, title, LOAD_PFILE, list_now()), 0);
  EXPECT_STREQ(title, "test case<0.");

  // An empty file: no message.
  make_file({});
  gui_record().clear();
  g_record_version = 9;
  EXPECT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 0);
  EXPECT_EQ(g_record_version, 0);
  EXPECT_TRUE(gui_record().logs.empty());

  // Beyond the end, and an entry that is no puzzle.
  fs::remove(pfile());
  make_file({"a", "b"});
  set_grid(kGridB);
  gui_record().clear();
  EXPECT_EQ(load_puzzle(2, title, LOAD_PFILE, list_now()), 0);
  EXPECT_EQ(gui_record().count_logged("Too many puzzles\n"), 1);
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1), 12345, 4);
  write_file(pfile(), b);
  EXPECT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 0);
  EXPECT_EQ(gui_record().count_logged("Invalid file entry\n"), 1);
  EXPECT_EQ(g_puzzle_count, 2);
  EXPECT_TRUE(std::equal(cube.begin(), cube.end(), g_cube));
  for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, 3) << l.text;
}

TEST_F(PuzzleFiles, BackupFileRestoresCubeAndSettings) {
  char title[PFILE_TITLE_SIZE] = "kept";
  EXPECT_EQ(load_puzzle(0, title, LOAD_BACKUP), 0);
  EXPECT_EQ(gui_record().count_logged("Can't open restore file\n"), 1);

  set_grid(kGridA);
  fill_settings(1);
  g_opacity = 0.0f;  // cleaned at load
  Bytes backup(BACKUP_SIZE);
  std::memcpy(backup.data(), g_cube, NCANDS);
  settings_to_bytes(backup.data() + NCANDS);
  write_file(dir_ / "puzzle.bak", backup);

  // A short backup is refused and changes nothing.
  write_file(dir_ / "short.bak", Bytes(backup.begin(), backup.end() - 1));
  fs::rename(dir_ / "puzzle.bak", dir_ / "full.bak");
  fs::rename(dir_ / "short.bak", dir_ / "puzzle.bak");
  set_grid(kGridB);
  fill_settings(2);
  EXPECT_EQ(load_puzzle(0, title, LOAD_BACKUP), 0);
  EXPECT_EQ(g_cur_path, 10);
  EXPECT_EQ(g_cube[cand_index(0, 0, 6)], CUBE_VALUE);  // grid B still

  fs::rename(dir_ / "full.bak", dir_ / "puzzle.bak");
  g_just_loaded = 0;
  EXPECT_EQ(load_puzzle(0, title, LOAD_BACKUP), 1);
  EXPECT_EQ(g_cube[cand_index(0, 0, 3)], CUBE_VALUE);  // grid A
  EXPECT_EQ(g_cur_path, 5);
  EXPECT_FLOAT_EQ(g_opacity, 1.0f);
  EXPECT_EQ(g_just_loaded, 1);
  EXPECT_STREQ(title, "kept");
}

// ---- Index -------------------------------------------------------------------------------

TEST_F(PuzzleFiles, IndexListsTitlesWebAddressesAndFixesTheCaseNumber) {
  EXPECT_EQ(read_pfile_index(), 0);
  EXPECT_EQ(gui_record().count_logged("No puzzle file\n"), 1);

  make_file({"a", "b", "c"});
  std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "https://forum.example.org/t=1");
  set_grid(kGridA);
  ASSERT_EQ(save_puzzle(-1, "d"), 1);
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1), 0, 4);  // not a puzzle
  write_file(pfile(), b);

  struct Case {
    int case_num;
    int shown;
    bool fixed;
  } cases[] = {{2, 2, false}, {4, 4, false}, {5, 4, true}, {-1, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.case_num);
    set_header(4, c.case_num);
    const Bytes before = read_file(pfile());
    gui_record().clear();
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", " <no puzzle> ", "c", "d"}));
    EXPECT_EQ(g_puzzle_count, 4);
    EXPECT_EQ(g_case_num, c.shown);
    EXPECT_EQ(gui_record().count_logged("fix case_num\n"), c.fixed ? 1 : 0);
    EXPECT_EQ(read_file(pfile()), before);  // listing changes nothing
  }
  EXPECT_EQ(g_index_has_url[0], 0);
  EXPECT_EQ(g_index_has_url[3], 1);

  set_header(4, 0, 2);
  gui_record().clear();
  EXPECT_EQ(read_pfile_index(), 4);
  EXPECT_EQ(gui_record().count_logged("Old or wrong file version.\n"), 1);
  EXPECT_EQ(g_pfile_version, 2);
}

TEST_F(PuzzleFiles, ASavedFileOfTwoThousandPuzzlesCanBeListed) {
  make_file({"first"});
  fs::resize_file(pfile(), rec_at(1999));  // records 1 to 1998 are zeros
  set_header(1999, 0);
  set_grid(kGridA);
  ASSERT_EQ(save_puzzle(-1, "last"), 1);
  gui_record().clear();
  EXPECT_EQ(read_pfile_index(), 2000);
  EXPECT_FALSE(gui_record().logged("Too many puzzles in file"));
  EXPECT_STREQ(g_index_titles[0], "first");
  EXPECT_STREQ(g_index_titles[1], " <no puzzle> ");
  EXPECT_STREQ(g_index_titles[1999], "last");

  // Full: saving more and inserting are refused, also before a command's
  // dialog; saving over a record is not.
  const Bytes before = read_file(pfile());
  EXPECT_EQ(save_puzzle(-1, "more"), 0);
  EXPECT_EQ(save_puzzle(2000, "more", list_now()), 0);
  EXPECT_EQ(insert_puzzle(0, "more", list_now()), 0);
  EXPECT_FALSE(pfile_write_allowed(nullptr, false, NewRecord::kAppend));
  EXPECT_FALSE(pfile_write_allowed(nullptr, true, NewRecord::kInsert));
  EXPECT_TRUE(pfile_write_allowed(nullptr, true));
  EXPECT_EQ(gui_record().count_logged("File limit: 2000 puzzles\n"), 5);
  EXPECT_FALSE(gui_record().logged("changed since"));
  for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, 4) << l.text;
  EXPECT_EQ(read_file(pfile()), before);
  EXPECT_EQ(save_puzzle(1999, "over", list_now()), 1);
  EXPECT_EQ(read_pfile_index(), 2000);

  // A count beyond that is not listed, and said once, when the file is read
  // (not at each list from the bytes known); the file's own number is the
  // one the list takes, never the number of the file read before.
  fs::resize_file(pfile(), rec_at(2001));
  set_header(2001, 7);
  g_case_num = 99;
  // Nor the web-address marks of the file read before: none of its rows
  // shows one.
  g_index_has_url[0] = g_index_has_url[1999] = 1;
  gui_record().clear();
  EXPECT_EQ(read_pfile_index(), 2000);
  EXPECT_EQ(g_case_num, 7);
  EXPECT_EQ(std::count(std::begin(g_index_has_url), std::end(g_index_has_url), 1), 0);
  EXPECT_EQ(known_pfile_index(), 2000);
  EXPECT_EQ(gui_record().count_logged("Too many puzzles in file\n"), 1);
  EXPECT_STREQ(g_index_titles[0], "");
  // Its titles are still known by their records.
  EXPECT_EQ(known_record_title(pfile().string(), 0), "first");
  set_header(2001, -3);
  EXPECT_EQ(read_pfile_index(), 2000);
  EXPECT_EQ(g_case_num, 2000);
  // The commands reach the puzzles the list shows: a load, a save over a
  // record and a delete count those alone, and no row past them loads.
  char title[PFILE_TITLE_SIZE];
  EXPECT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 1);
  EXPECT_EQ(g_puzzle_count, 2000);
  EXPECT_EQ(load_puzzle(2000, title, LOAD_PFILE, list_now()), 0);
  EXPECT_EQ(save_puzzle(0, "again", list_now()), 1);
  EXPECT_EQ(g_puzzle_count, 2000);
  fs::resize_file(pfile(), rec_at(2002));
  set_header(2002, 0);
  ASSERT_EQ(delete_puzzle(1, list_now()), 1);
  EXPECT_EQ(g_puzzle_count, 2000);
  EXPECT_EQ(le(read_file(pfile()), 0, 4), 2001u);

  // Insertion stops one record earlier (a file of 1,999 records, nothing
  // past them).
  fs::resize_file(pfile(), rec_at(1999));
  set_header(1999, 0);
  gui_record().clear();
  EXPECT_FALSE(pfile_write_allowed(nullptr, false, NewRecord::kInsert));
  EXPECT_TRUE(pfile_write_allowed(nullptr, false, NewRecord::kAppend));
  EXPECT_EQ(gui_record().count_logged("File limit: 2000 puzzles\n"), 1);
  EXPECT_EQ(insert_puzzle(0, "x", list_now()), 0);
  set_header(1998, 0);
  EXPECT_EQ(insert_puzzle(0, "x", list_now()), 1);
  EXPECT_EQ(g_puzzle_count, 1999);
}

// ---- Insert and delete -----------------------------------------------------------------------

TEST_F(PuzzleFiles, InsertKeepsTheOrderAndEveryOtherRecord) {
  make_file({"a", "b", "c"});
  const Bytes before = read_file(pfile());
  auto record = [](const Bytes& b, int i) {
    return Bytes(b.begin() + static_cast<long>(rec_at(i)), b.begin() + static_cast<long>(rec_at(i) + RECORD_DATA_SIZE));
  };

  set_grid(kGridB);
  EXPECT_EQ(insert_puzzle(1, "x", list_now()), 2);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "x", "b", "c"}));
  EXPECT_EQ(g_case_num, 1);
  Bytes after = read_file(pfile());
  EXPECT_EQ(le(after, 4, 4), 1u);
  EXPECT_EQ(record(after, 0), record(before, 0));
  EXPECT_EQ(record(after, 2), record(before, 1));
  EXPECT_EQ(record(after, 3), record(before, 2));
  EXPECT_EQ(le(after, rec_at(1) + 4, 4), 1u);  // the id; no web address, no flag for one
  EXPECT_EQ(after[rec_at(1) + 128 + cand_index(0, 0, 6)], CUBE_VALUE);
  EXPECT_EQ(find_puzzle_id(nullptr, g_puzzle_id[0], g_puzzle_id[1]), 1);
  EXPECT_FALSE(scratch_left(dir_));

  // At the count, or beyond it: appended as the last record.
  EXPECT_EQ(insert_puzzle(4, "y", list_now()), 5);
  EXPECT_EQ(insert_puzzle(99, "z", list_now()), 6);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "x", "b", "c", "y", "z"}));
  EXPECT_EQ(g_case_num, 5);
  char title[PFILE_TITLE_SIZE];
  EXPECT_EQ(load_puzzle(5, title, LOAD_PFILE, list_now()), 1);
  EXPECT_STREQ(title, "z");
  EXPECT_EQ(insert_puzzle(0, "w", list_now()), 1);
  EXPECT_EQ(titles().front(), "w");

  EXPECT_EQ(insert_puzzle(-1, "v"), 0);
  EXPECT_EQ(titles().size(), 7u);
}

TEST_F(PuzzleFiles, DeleteMovesTheCaseNumberWithItsRecord) {
  struct Case {
    int case_before;
    int deleted;
    int case_after;
  } cases[] = {{2, 2, 0}, {3, 1, 2}, {4, 0, 3}, {1, 3, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.case_before << " delete " << c.deleted);
    fs::remove(pfile());
    make_file({"a", "b", "c", "d", "e"});
    set_header(5, c.case_before);
    std::vector<std::string> expected = {"a", "b", "c", "d", "e"};
    const std::string named = expected[c.case_before];
    expected.erase(expected.begin() + c.deleted);
    EXPECT_EQ(delete_puzzle(c.deleted, list_now()), 1);
    EXPECT_EQ(g_puzzle_count, 4);
    EXPECT_EQ(g_case_num, c.case_after);
    EXPECT_EQ(titles(), expected);
    EXPECT_EQ(g_case_num, c.case_after);  // as stored in the file
    if (c.case_before != c.deleted) {
      EXPECT_EQ(expected[c.case_after], named);
    }
  }
  const Bytes before = read_file(pfile());
  EXPECT_EQ(delete_puzzle(4, list_now()), 0);
  EXPECT_EQ(delete_puzzle(-1, list_now()), 0);
  EXPECT_EQ(read_file(pfile()), before);
  EXPECT_FALSE(scratch_left(dir_));

  while (read_pfile_index() > 0) ASSERT_EQ(delete_puzzle(0, list_now()), 1);
  EXPECT_EQ(read_file(pfile()).size(), 128u);
}

// ---- Damaged files and failed writes ----------------------------------------------------------

TEST_F(PuzzleFiles, DamagedFilesAreReadWithinTheirBounds) {
  make_file({"a", "b", "c"});
  Bytes b = read_file(pfile());
  // Record 0: a title and a web address that fill their fields, a current
  // path and diagram counts out of range.
  std::memset(&b[rec_at(0) + 36], 'T', 92);
  std::memset(&b[rec_at(0) + 1129], 'h', 100);
  put_le(b, rec_at(0) + 1109, 999999, 4);
  put_le(b, rec_at(0) + 1414, 500, 4);
  put_le(b, rec_at(0) + 1418, 2, 4);
  // Record 1 is cut in its cube; record 2 is missing.
  b.resize(rec_at(1) + 500);
  write_file(pfile(), b);

  // The count names three records; the file holds two of them.
  gui_record().clear();
  EXPECT_EQ(titles(), (std::vector<std::string>{std::string(91, 'T'), "b"}));
  EXPECT_EQ(gui_record().count_logged("Damaged puzzle file: 3 puzzles counted, 2 held\n"), 1);

  char title[PFILE_TITLE_SIZE];
  set_grid(kGridB);
  const Bytes cube(g_cube, g_cube + NCANDS);
  for (int index : {1, 2}) {
    gui_record().clear();
    EXPECT_EQ(load_puzzle(index, title, LOAD_PFILE, list_now()), 0) << index;
    EXPECT_EQ(gui_record().count_logged(index == 1 ? "Invalid file entry\n" : "Too many puzzles\n"), 1) << index;
    EXPECT_TRUE(std::equal(cube.begin(), cube.end(), g_cube)) << index;
  }
  EXPECT_EQ(read_file(pfile()).size(), b.size());  // nothing written

  ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 1);
  EXPECT_EQ(std::string(title), std::string(91, 'T'));
  EXPECT_EQ(std::string(g_puzzle_url), std::string(99, 'h'));
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_EQ(g_diag_truth_count, 0);
  EXPECT_EQ(g_diag_link_count, 0);
  char url[PUZZLE_URL_SIZE];
  rw_puzzle_url(url, pfile().c_str(), 0, 0, list_now(pfile().c_str()));
  EXPECT_EQ(std::string(url), std::string(99, 'h'));

  // A header cut short reads as an empty file of a wrong version; a negative
  // count as no records.
  write_file(pfile(), Bytes(50, 0));
  gui_record().clear();
  EXPECT_EQ(read_pfile_index(), 0);
  EXPECT_EQ(gui_record().count_logged("Old or wrong file version.\n"), 1);
  set_header(-5, 0);
  EXPECT_EQ(read_pfile_index(), 0);
  EXPECT_EQ(delete_puzzle(0, list_now()), 0);
  EXPECT_EQ(find_puzzle_id(nullptr, 0, 0), -1);
}

TEST_F(PuzzleFiles, AFullDiskLeavesTheFileAsItWas) {
  make_file({"a", "b", "c"});
  const Bytes before = read_file(pfile());
  set_grid(kGridB);

  // Each operation with room for less than it has to write.
  struct Op {
    const char* name;
    int (*run)();
    std::vector<long long> budgets;
  } ops[] = {
      {"insert", [] { return insert_puzzle(1, "x", list_now()); }, {0, 100, 128, 2000, 8017}},
      {"insert at end", [] { return insert_puzzle(3, "x", list_now()); }, {0, 128, 6127, 8017}},
      {"delete", [] { return delete_puzzle(1, list_now()); }, {0, 100, 128, 2000, 4127}},
      {"append", [] { return save_puzzle(-1, "x"); }, {0, 100, 1889}},
      {"save over a record", [] { return save_puzzle(1, "x", list_now()); }, {0, 40, 1000, 1889}},
  };
  for (const Op& op : ops) {
    for (long long budget : op.budgets) {
      SCOPED_TRACE(testing::Message() << op.name << " with " << budget << " bytes");
      gui_record().clear();
      platform::set_write_budget(budget);
      EXPECT_EQ(op.run(), 0);
      platform::set_write_budget(-1);
      EXPECT_EQ(read_file(pfile()), before);
      EXPECT_EQ(gui_record().count_logged(write_failed(pfile())), 1) << gui_record().all_logs();
      EXPECT_EQ(g_puzzle_count, 3);
      EXPECT_FALSE(scratch_left(dir_));
    }
  }
  // With room on the disk the same operations go through.
  EXPECT_EQ(insert_puzzle(1, "x", list_now()), 2);
  EXPECT_EQ(delete_puzzle(1, list_now()), 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c"}));
}

// Another program that rewrites the file while a command writes its
// replacement (its own copy put in place, the last record dropped) keeps
// its change: the command writes nothing, and says that the file changed
// since it was read.
Bytes g_other_programs_file;
TEST_F(PuzzleFiles, AFileRewrittenByAnotherProgramMeanwhileIsNotReplaced) {
  make_file({"a", "b", "c"});
  set_grid(kGridB);
  const Bytes before = read_file(pfile());
  g_other_programs_file.assign(before.begin(), before.begin() + static_cast<long>(rec_at(2)));
  put_le(g_other_programs_file, 0, 2u, 4);
  struct Op {
    const char* name;
    int (*run)();
  } ops[] = {
      {"insert", [] { return insert_puzzle(1, "x", list_now()); }},
      {"delete", [] { return delete_puzzle(1, list_now()); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    write_file(pfile(), before);
    ASSERT_EQ(read_pfile_index(), 3);
    gui_record().clear();
    platform::set_before_replace_hook([](const std::string& target) {
      const std::string other = target + ".other";
      write_file(other, g_other_programs_file);
      fs::rename(other, target);
    });
    EXPECT_EQ(op.run(), 0);
    platform::set_before_replace_hook(nullptr);
    EXPECT_EQ(read_file(pfile()), g_other_programs_file);
    EXPECT_EQ(gui_record().count_logged(pfile().string() + " changed since it was read: nothing written\n"), 1)
        << gui_record().all_logs();
    EXPECT_FALSE(scratch_left(dir_));
  }
}

// A write into a file another program removed since its list was read names
// the file and the reason; nothing is made in its place.
TEST_F(PuzzleFiles, AWriteIntoAFileThatIsGoneNamesItAndWhy) {
  make_file({"a", "b"});
  const std::string path = pfile().string();
  const std::vector<ListRead> shown = {list_now(), list_now()};
  fs::remove(pfile());
  set_grid(kGridB);
  struct Op {
    const char* name;
    std::function<void()> run;
  } ops[] = {
      {"save", [&] { EXPECT_EQ(save_puzzle(1, "x", shown[1]), 0); }},
      {"insert", [&] { EXPECT_EQ(insert_puzzle(1, "x", shown[1]), 0); }},
      {"delete", [&] { EXPECT_EQ(delete_puzzle(1, shown[1]), 0); }},
      {"title", [&] {
         char title[] = "x";
         set_puzzle_title(title, path.c_str(), 1, shown[1]);
       }},
      {"last puzzle used", [] {
         g_puzzle_index = 1;
         EXPECT_EQ(set_default_case(), 0);
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    gui_record().clear();
    op.run();
    EXPECT_EQ(gui_record().all_logs(), write_failed(pfile(), "No such file or directory"));
    EXPECT_FALSE(fs::exists(pfile()));
    EXPECT_FALSE(scratch_left(dir_));
  }
}

// A header that counts more records than the file holds: every operation
// takes the records the file holds, and says so in the log.
TEST_F(PuzzleFiles, ACountBeyondTheRecordsIsCutToThem) {
  make_file({"a", "b"});
  const std::string path = pfile().string();
  char title[PFILE_TITLE_SIZE];
  for (int claimed : {3, 1000, 0x7fffffff}) {
    SCOPED_TRACE(claimed);
    set_header(claimed, 0);
    const Bytes before = read_file(pfile());
    gui_record().clear();
    EXPECT_EQ(read_pfile_index(), 2);
    EXPECT_EQ(g_puzzle_count, 2);
    EXPECT_EQ(std::string(g_index_titles[1]), "b");
    EXPECT_TRUE(gui_record().logged("Damaged puzzle file")) << gui_record().all_logs();
    EXPECT_FALSE(gui_record().logged("Too many puzzles in file"));
    EXPECT_EQ(load_puzzle(2, title, LOAD_PFILE, list_now()), 0);
    EXPECT_TRUE(gui_record().logged("Too many puzzles\n"));
    char text[PUZZLE_URL_SIZE] = "http://x.org";
    set_puzzle_title(text, path.c_str(), 50, list_now(path.c_str()));
    rw_puzzle_url(text, path.c_str(), 50, 1, list_now(path.c_str()));
    EXPECT_EQ(gui_record().count_logged("Beyond end of pfile\n"), 2);
    EXPECT_EQ(read_file(pfile()), before);
  }

  // The rewrites copy only the records there are. (A count of a thousand
  // keeps what a rewrite of the whole count would write small.)
  set_header(1000, 0);
  ASSERT_EQ(delete_puzzle(0, list_now()), 1);
  EXPECT_EQ(read_file(pfile()).size(), rec_at(1));
  EXPECT_EQ(titles(), std::vector<std::string>{"b"});
  set_header(1000, 0);
  set_grid(kGridB);
  ASSERT_EQ(insert_puzzle(0, "x", list_now()), 1);
  EXPECT_EQ(read_file(pfile()).size(), rec_at(2));
  EXPECT_EQ(titles(), (std::vector<std::string>{"x", "b"}));
  // An append follows the last record, leaving no gap.
  set_header(1000, 0);
  ASSERT_EQ(save_puzzle(-1, "y"), 1);
  EXPECT_EQ(read_file(pfile()).size(), rec_at(2) + RECORD_DATA_SIZE);
  EXPECT_EQ(titles(), (std::vector<std::string>{"x", "b", "y"}));
  EXPECT_EQ(le(read_file(pfile()), 0, 4), 3u);
}

// Bytes past the records the header counts (another program's, no record
// of the file) are the user's all the same: every rewrite keeps them as
// they are after its records, and an append, which would write over them,
// is refused and writes nothing.
TEST_F(PuzzleFiles, BytesPastTheCountedRecordsAreKeptByEveryRewrite) {
  make_file({"a", "b", "c"});
  set_header(2, 0);
  const Bytes tail = [&] {
    const Bytes b = read_file(pfile());
    return Bytes(b.begin() + static_cast<long>(rec_at(2)), b.end());
  }();
  ASSERT_EQ(tail.size(), static_cast<size_t>(RECORD_DATA_SIZE));
  // The file's records, then its tail.
  const auto expect_file = [&](const std::vector<std::string>& want) {
    const Bytes b = read_file(pfile());
    EXPECT_EQ(titles(), want);
    ASSERT_EQ(b.size(), rec_at(static_cast<int>(want.size())) + tail.size());
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(rec_at(static_cast<int>(want.size()))), b.end()), tail);
  };
  ASSERT_EQ(delete_puzzle(0, list_now()), 1);
  expect_file({"b"});
  set_grid(kGridB);
  ASSERT_EQ(insert_puzzle(0, "x", list_now()), 1);
  expect_file({"x", "b"});
  ASSERT_EQ(insert_puzzle(2, "z", list_now()), 3);
  expect_file({"x", "b", "z"});
  const uint16_t first = 0;
  ASSERT_EQ(copy_records(&first, 1, list_now()), 1);
  ASSERT_EQ(cut_records(&first, 1, -1, list_now()), -1);
  expect_file({"b", "z"});
  ASSERT_EQ(paste_records(1, list_now()), 1);
  expect_file({"b", "x", "z"});
  // An append would write over them: refused, the file as it was, also
  // before a command's dialog; an insert is not.
  const Bytes before = read_file(pfile());
  gui_record().clear();
  EXPECT_FALSE(pfile_write_allowed(nullptr, false, NewRecord::kAppend));
  EXPECT_EQ(save_puzzle(-1, "y"), 0);
  EXPECT_EQ(gui_record().count_logged(pfile().string() +
                                      " holds bytes past its 3 puzzles, which a new puzzle would be written over: "
                                      "nothing written\n"),
            2)
      << gui_record().all_logs();
  EXPECT_TRUE(pfile_write_allowed(nullptr, true, NewRecord::kInsert));
  EXPECT_EQ(read_file(pfile()), before);
}

// A save that fails on the way, over a record (the last one is short) or
// after the last one, leaves every byte of the file as it was, the record it
// would have replaced included, and no file beside it; with room for all of
// it the save changes only its record and the header, and the next append
// follows the records.
TEST_F(PuzzleFiles, EveryFailedSaveLeavesTheFileAsItWas) {
  make_file({"a", "b", "c"});
  const Bytes before = read_file(pfile());
  // What a save writes: the record and the header, in place.
  const long long needed = RECORD_DATA_SIZE + PFILE_HEADER_SIZE;
  set_grid(kGridB);
  struct Case {
    const char* name;
    int index;
    int at;
    std::vector<std::string> saved;
  } cases[] = {{"over b", 1, 1, {"a", "replacement", "c"}},
               {"over the short last record", 2, 2, {"a", "b", "replacement"}},
               {"appended", -1, 3, {"a", "b", "c", "replacement"}}};
  const long long budgets[] = {0, 40, 1000, RECORD_DATA_SIZE - 1, RECORD_DATA_SIZE, RECORD_DATA_SIZE + 40, needed - 1};
  for (const Case& c : cases) {
    for (long long budget : budgets) {
      SCOPED_TRACE(testing::Message() << c.name << " with " << budget << " bytes");
      write_file(pfile(), before);
      ASSERT_EQ(read_pfile_index(), 3);
      gui_record().clear();
      platform::set_write_budget(budget);
      EXPECT_EQ(save_puzzle(c.index, "replacement", list_now()), 0);
      platform::set_write_budget(-1);
      ASSERT_EQ(read_file(pfile()), before);
      EXPECT_EQ(gui_record().count_logged(write_failed(pfile())), 1) << gui_record().all_logs();
      EXPECT_EQ(g_puzzle_count, 3);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
    SCOPED_TRACE(c.name);
    write_file(pfile(), before);
    // The save writes the file in place: a second name of it (a hard link)
    // still names the saved file.
    const fs::path other = dir_ / "other name";
    fs::create_hard_link(pfile(), other);
    platform::set_write_budget(needed);
    ASSERT_EQ(save_puzzle(c.index, "replacement", list_now()), 1);
    platform::set_write_budget(-1);
    EXPECT_TRUE(fs::equivalent(pfile(), other));
    fs::remove(other);
    EXPECT_EQ(titles(), c.saved);
    const Bytes after = read_file(pfile());
    ASSERT_EQ(after.size(), std::max(before.size(), rec_at(c.at) + RECORD_DATA_SIZE));
    for (size_t i = PFILE_HEADER_SIZE; i < before.size(); i++) {
      const bool in_record = i >= rec_at(c.at) && i < rec_at(c.at) + RECORD_DATA_SIZE;
      if (!in_record) {
        ASSERT_EQ(after[i], before[i]) << i;
      }
    }
    ASSERT_EQ(save_puzzle(-1, "y"), 1);
    std::vector<std::string> expected = c.saved;
    expected.push_back("y");
    EXPECT_EQ(titles(), expected);
    EXPECT_EQ(read_file(pfile()).size(), rec_at(static_cast<int>(expected.size()) - 1) + RECORD_DATA_SIZE);
  }
}

// An edit in place that fails on the way (a title, a web address and its
// flag, the id a load gives a record without one) leaves the record as it
// was: what was written of it is put back.
TEST_F(PuzzleFiles, AFailedEditInPlaceLeavesTheRecordAsItWas) {
  make_file({"a", "b"});
  Bytes no_id = read_file(pfile());
  put_le(no_id, rec_at(1) + 4, 0, 4);
  write_file(pfile(), no_id);
  const Bytes before = read_file(pfile());
  const std::string path = pfile().string();
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<long long> budgets;
  } cases[] = {
      {"title",
       [&path] {
         char title[] = "replacement title";
         set_puzzle_title(title, path.c_str(), 1, list_now(path.c_str()));
       },
       {0, 4, 40, 127}},
      {"web address",
       [&path] {
         char url[PUZZLE_URL_SIZE] = "http://forum.example.org/t=9";
         rw_puzzle_url(url, path.c_str(), 1, 1, list_now(path.c_str()));
       },
       {0, 2, 4, 20, 103}},
      {"new id",
       [] {
         char title[PFILE_TITLE_SIZE];
         ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
       },
       {0, 2, 4, 8, 11}},
      {"last puzzle used",
       [] {
         g_puzzle_index = 1;
         g_case_num = 0;
         EXPECT_EQ(set_default_case(), 0);
         EXPECT_EQ(g_case_num, 0);
       },
       {0, 2}},
  };
  for (const Case& c : cases) {
    for (long long budget : c.budgets) {
      SCOPED_TRACE(testing::Message() << c.name << " with " << budget << " bytes");
      write_file(pfile(), before);
      gui_record().clear();
      platform::set_write_budget(budget);
      c.run();
      platform::set_write_budget(-1);
      ASSERT_EQ(read_file(pfile()), before);
      // The load's case number fails as well.
      EXPECT_GE(gui_record().count_logged(write_failed(pfile())), 1) << gui_record().all_logs();
    }
  }
}

// Ended (as by a crash or a kill) before each of its writes in turn, in a
// child process, an edit in place leaves its record as it was or whole, and
// every other byte of the file as it was: a load that gives a record its id
// never leaves the flag that says it has one over id words not yet written;
// a web address's flag never stands over a field that holds no address; a
// title and a save over a record are one write each. The header's last
// puzzle used is the old one or the new one.
TEST_F(PuzzleFiles, EndedAtAnyWriteAnEditInPlaceLeavesItsRecordAsItWasOrWhole) {
  make_file({"a", "b"});
  Bytes prepared = read_file(pfile());
  // Record 1 of an older program: no id, its id words 0; record 0 carries a
  // web address.
  put_le(prepared, rec_at(1) + 4, 0, 4);
  put_le(prepared, rec_at(1) + 16, 0, 4);
  put_le(prepared, rec_at(1) + 20, 0, 4);
  put_le(prepared, rec_at(0) + 4, ENTRY_HAS_ID | ENTRY_HAS_URL, 4);
  const char kOld[] = "http://site.org/old";
  std::memset(&prepared[rec_at(0) + REC_URL], 0, PUZZLE_URL_SIZE);
  std::memcpy(&prepared[rec_at(0) + REC_URL], kOld, sizeof kOld);
  const std::string path = pfile().string();
  // The fields an edit may change, each written whole or not at all.
  struct Field {
    size_t at, size;
  };
  const auto fields_of = [](int r) {
    return std::vector<Field>{{4, 4},                                 // the header's last puzzle used
                              {rec_at(r) + 4, 4},                     // flags
                              {rec_at(r) + 16, 8},                    // id
                              {rec_at(r) + 36, 92},                   // title
                              {rec_at(r) + REC_URL, PUZZLE_URL_SIZE}};  // web address
  };
  struct Case {
    const char* what;
    int record;
    bool one_write;  // the whole record at once
    std::function<void()> run;
  } cases[] = {
      {"a load gives a record its id", 1, false,
       [] {
         char title[PFILE_TITLE_SIZE];
         if (load_puzzle(1, title, LOAD_PFILE, list_now()) != 1) ::_exit(1);
       }},
      {"a web address given", 1, false,
       [&path] {
         char url[PUZZLE_URL_SIZE] = "http://forum.example.org/t=9";
         if (rw_puzzle_url(url, path.c_str(), 1, 1, list_now(path.c_str())) != 1) ::_exit(1);
       }},
      {"a web address taken away", 0, false,
       [&path] {
         char url[PUZZLE_URL_SIZE] = "no address";
         if (rw_puzzle_url(url, path.c_str(), 0, 1, list_now(path.c_str())) != 1) ::_exit(1);
       }},
      {"a title", 1, false,
       [&path] {
         char title[] = "a new title";
         set_puzzle_title(title, path.c_str(), 1, list_now(path.c_str()));
       }},
      {"a save over a record", 1, true,
       [] {
         set_grid(kGridB);
         if (save_puzzle(1, "saved", list_now()) != 1) ::_exit(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file the edit leaves when it runs to its end (the child's ids are
    // the same at every run: each starts from this process's counter).
    write_file(pfile(), prepared);
    ASSERT_EQ(run_ended_before_call(-1, c.run, platform::kWrites), RunEnd::finished);
    const Bytes done = read_file(pfile());
    ASSERT_NE(done, prepared);
    const std::vector<Field> fields = fields_of(c.record);
    int ends = 0;
    for (long n = 0; n < 20; n++) {
      write_file(pfile(), prepared);
      const RunEnd end = run_ended_before_call(n, c.run, platform::kWrites);
      ASSERT_NE(end, RunEnd::lost) << n;
      SCOPED_TRACE("ended before write " + std::to_string(n));
      const Bytes now = read_file(pfile());
      ASSERT_EQ(now.size(), prepared.size());
      if (end == RunEnd::finished) {
        EXPECT_EQ(now, done);
        break;
      }
      ends++;
      // Each byte as it was or as the edit leaves it; each field wholly one
      // or the other; a save's record wholly one or the other.
      for (size_t i = 0; i < now.size(); i++) ASSERT_TRUE(now[i] == prepared[i] || now[i] == done[i]) << i;
      const auto same = [](const Bytes& a, const Bytes& b, size_t at, size_t size) {
        return std::equal(a.begin() + static_cast<long>(at), a.begin() + static_cast<long>(at + size),
                          b.begin() + static_cast<long>(at));
      };
      for (const Field& f : fields) {
        EXPECT_TRUE(same(now, prepared, f.at, f.size) || same(now, done, f.at, f.size)) << f.at;
      }
      const size_t r = rec_at(c.record);
      if (c.one_write) {
        EXPECT_TRUE(same(now, prepared, r, RECORD_DATA_SIZE) || same(now, done, r, RECORD_DATA_SIZE));
      }
      // The record's flags say nothing its fields do not hold.
      const uint32_t flags = le(now, r + 4, 4);
      if (flags & ENTRY_HAS_ID) {
        EXPECT_NE(le(now, r + 16, 4), 0u) << "an id flag over id words not written";
      }
      if (flags & ENTRY_HAS_URL) {
        EXPECT_TRUE(is_http_url(reinterpret_cast<const char*>(&now[r + REC_URL])))
            << "an address flag over " << reinterpret_cast<const char*>(&now[r + REC_URL]);
      }
    }
    EXPECT_GE(ends, 1);
  }
}

// Writing a new id back into a record, or a web address flag, changes those
// fields only: the title's last byte and the reserved bytes stay.
TEST_F(PuzzleFiles, EntryWriteBacksChangeOnlyTheirFields) {
  make_file({"a", "b"});
  Bytes b = read_file(pfile());
  const size_t r = rec_at(1);
  put_le(b, r + 4, 0, 4);  // no id
  put_le(b, r + 12, 0x5a5a5a5a, 4);
  std::memset(&b[r + 24], 0x33, 12);
  std::memset(&b[r + 36], 'T', 92);  // a title that fills its field
  write_file(pfile(), b);
  const Bytes entry(b.begin() + static_cast<long>(r), b.begin() + static_cast<long>(r + PFILE_ENTRY_SIZE));
  auto entry_now = [&] {
    const Bytes now = read_file(pfile());
    return Bytes(now.begin() + static_cast<long>(r), now.begin() + static_cast<long>(r + PFILE_ENTRY_SIZE));
  };
  // Bytes of the entry outside the flags and the id.
  auto same_but_flags_and_id = [&](const Bytes& now) {
    for (size_t i = 0; i < PFILE_ENTRY_SIZE; i++) {
      if ((i >= 4 && i < 8) || (i >= 16 && i < 24)) continue;
      if (now[i] != entry[i]) return false;
    }
    return true;
  };

  g_next_tsc = 0x7000000066ull;
  char title[PFILE_TITLE_SIZE];
  ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
  Bytes now = entry_now();
  EXPECT_EQ(le(now, 4, 4), 1u);
  EXPECT_EQ(le(now, 16, 4), 0x66u);
  EXPECT_TRUE(same_but_flags_and_id(now));
  EXPECT_EQ(now[127], 'T');

  char url[PUZZLE_URL_SIZE] = "http://forum.example.org/t=9";
  rw_puzzle_url(url, pfile().c_str(), 1, 1, list_now(pfile().c_str()));
  now = entry_now();
  EXPECT_EQ(le(now, 4, 4), 3u);
  EXPECT_TRUE(same_but_flags_and_id(now));
}

// Files the program makes get mode 0666 less the umask; a file rewritten
// through a temporary file keeps the mode it had.
TEST_F(PuzzleFiles, NewFilesTakeTheUmaskAndRewrittenFilesKeepTheirMode) {
  const fs::path built = fs::path(VOREL_HOME_DIR) / "puzzle" / "__vnew__.su_";
  ASSERT_TRUE(fs::exists(built)) << built;
  fs::copy_file(built, dir_ / "__vnew__.su_");
  const mode_t saved_mask = ::umask(0);
  for (mode_t mask : {0000, 0022, 0027, 0077}) {
    SCOPED_TRACE(testing::Message() << std::oct << mask);
    ::umask(mask);
    fs::remove(pfile());
    fs::remove(dir_ / "voreln.sud");
    ASSERT_EQ(new_pfile(dir_.c_str(), "test.sud"), 1);
    EXPECT_EQ(mode_of(pfile()), 0666 & ~mask);
    set_grid(kGridA);
    EXPECT_EQ(save_puzzle(-1, "a"), 1);
    ASSERT_EQ(make_default_pfile(dir_.c_str()), 1);
    EXPECT_EQ(mode_of(dir_ / "voreln.sud"), 0666 & ~mask);
  }
  ::umask(0022);
  for (mode_t mode : {0600, 0640, 0666}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(::chmod(pfile().c_str(), mode), 0);
    EXPECT_EQ(insert_puzzle(0, "b", list_now()), 1);
    EXPECT_EQ(mode_of(pfile()), mode);
    EXPECT_EQ(delete_puzzle(0, list_now()), 1);
    EXPECT_EQ(mode_of(pfile()), mode);
    ASSERT_EQ(::chmod((dir_ / "voreln.sud").c_str(), mode), 0);
    ASSERT_EQ(make_default_pfile(dir_.c_str()), 1);
    EXPECT_EQ(mode_of(dir_ / "voreln.sud"), mode);
  }
  ::umask(saved_mask);
}

// What a user who may read a puzzle file but not write it can do with it:
// 0 when every check holds, else the number of the first that failed.
int read_only_file_checks(const fs::path& dir, const fs::path& file) {
  const Bytes before = read_file(file);
  const std::string path = file.string();
  char title[PFILE_TITLE_SIZE];
  auto unchanged = [&] { return read_file(file) == before && !scratch_left(dir); };
  auto refused = [&] {
    const bool ok = gui_record().count_logged(write_failed(file, "Permission denied")) == 1 && unchanged();
    gui_record().clear();
    return ok;
  };
  gui_record().clear();
  if (read_pfile_index() != 2) return 1;
  // Both records load, also the one without an id, whose new id stays
  // unwritten.
  if (load_puzzle(0, title, LOAD_PFILE, list_now()) != 1 || std::string(title) != "a") return 2;
  if (load_puzzle(1, title, LOAD_PFILE, list_now()) != 1 || std::string(title) != "b") return 3;
  if (!unchanged() || gui_record().logged("Can't write")) return 4;
  gui_record().clear();
  set_grid(kGridB);
  if (save_puzzle(-1, "x") != 0 || !refused()) return 5;
  if (save_puzzle(0, "x", list_now()) != 0 || !refused()) return 6;
  if (insert_puzzle(0, "x", list_now()) != 0 || !refused()) return 7;
  if (delete_puzzle(0, list_now()) != 0 || !refused()) return 8;
  char text[PUZZLE_URL_SIZE] = "http://new.example.org";
  set_puzzle_title(text, path.c_str(), 0, list_now(path.c_str()));
  if (!refused()) return 9;
  rw_puzzle_url(text, path.c_str(), 0, 1, list_now(path.c_str()));
  if (!refused()) return 10;
  // The check before a command's dialog refuses as the write does.
  list_now();
  if (pfile_write_allowed(nullptr) || !refused()) return 13;
  char url[PUZZLE_URL_SIZE] = "";
  rw_puzzle_url(url, path.c_str(), 0, 0, list_now(path.c_str()));
  if (std::string(url) != "http://site.org/a" || !gui_record().logs.empty()) return 11;
  if (mode_of(file) != 0444) return 12;
  return 0;
}

// A read-only puzzle file can be read and loaded, and every write to it is
// refused.
TEST_F(PuzzleFiles, AReadOnlyFileIsReadAndNeverWritten) {
  ASSERT_EQ(new_pfile(dir_.c_str(), "test.sud"), 1);
  for (const char* t : {"a", "b"}) {
    set_grid(kGridA);
    std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "http://site.org/%s", t);
    ASSERT_EQ(save_puzzle(-1, t), 1);
  }
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1) + 4, 0, 4);  // record 1 has no id
  write_file(pfile(), b);
  ASSERT_EQ(::chmod(pfile().c_str(), 0444), 0);

  std::string why;
  const int code = run_as_ordinary_user({dir_.string(), pfile().string()},
                                        [&] { return read_only_file_checks(dir_, pfile()); }, why);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << "check " << code << " of read_only_file_checks failed " << why;
}

// A load from a file of the methods library (the home folder's library
// folder, also reached through a link) only shows the puzzle: the file keeps
// every byte, its last puzzle used and a record without an id alike. A load
// from any other file, also from a folder whose name begins as the
// library's, stores both as before.
TEST_F(PuzzleFiles, ALoadFromTheLibraryWritesNothingBack) {
  fs::create_directories(dir_ / LIBRARY_DIR_NAME / "01_Basics");
  fs::create_directory_symlink(dir_ / LIBRARY_DIR_NAME, dir_ / "linked");
  struct Case {
    const char* what;
    fs::path folder;
    bool library;
  };
  for (const Case& c : {Case{"a sample of the library", dir_ / LIBRARY_DIR_NAME / "01_Basics", true},
                        Case{"the library through a link", dir_ / "linked" / "01_Basics", true},
                        Case{"the user's puzzle file", dir_ / "puzzle", false},
                        Case{"a folder beside the library", dir_ / "library-old", false}}) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    fs::remove(c.folder / "test.sud");
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", c.folder.c_str());
    ASSERT_EQ(new_pfile(c.folder.c_str(), "test.sud"), 1);
    // Made as the library's editor makes its files.
    g_explorer_folder = 2;
    for (const char* t : {"a", "b", "c"}) {
      set_grid(kGridA);
      ASSERT_EQ(save_puzzle(-1, t), 1);
    }
    Bytes before = read_file(c.folder / "test.sud");
    put_le(before, 4, 0, 4);               // the last puzzle used: the first
    put_le(before, rec_at(1) + 4, 0, 4);   // record 2 has no id
    write_file(c.folder / "test.sud", before);
    EXPECT_EQ(is_library_file((c.folder / "test.sud").string()), c.library);

    g_explorer_folder = 0;
    char title[PFILE_TITLE_SIZE];
    ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
    EXPECT_STREQ(title, "b");
    const Bytes after = read_file(c.folder / "test.sud");
    if (c.library) {
      EXPECT_TRUE(after == before) << "the library's file was written";
    } else {
      EXPECT_EQ(le(after, 4, 4), 1u);
      EXPECT_EQ(le(after, rec_at(1) + 4, 4), static_cast<uint32_t>(ENTRY_HAS_ID));
    }
    // The record loaded is the grid's own puzzle (by its givens against the
    // record's bytes as the file holds them; where its new id is not written
    // too).
    EXPECT_EQ(grid_is_own_puzzle(1), 1);
    if (c.library) {
      // Another program moved another record to the row: the file is not as
      // its list was read, and a save by row writes nothing.
      Bytes other = before;
      put_le(other, rec_at(0) + 36, 'b', 1);
      std::copy(other.begin() + static_cast<long>(rec_at(0)), other.begin() + static_cast<long>(rec_at(1)),
                other.begin() + static_cast<long>(rec_at(1)));
      write_file(c.folder / "test.sud", other);
      g_explorer_folder = 2;
      EXPECT_EQ(save_puzzle(1, "b"), 0);
      EXPECT_TRUE(read_file(c.folder / "test.sud") == other);
      write_file(c.folder / "test.sud", before);
      // Outside the library's editor (the viewer open, or none) no write
      // reaches a file of the library: each is refused with its line, and
      // the file keeps every byte.
      for (const int explorer : {0, 1}) {
        SCOPED_TRACE(explorer);
        g_explorer_folder = explorer;
        gui_record().clear();
        const std::string path = (c.folder / "test.sud").string();
        EXPECT_EQ(save_puzzle(1, "b", list_now()), 0);
        EXPECT_EQ(save_puzzle(-1, "d"), 0);
        EXPECT_EQ(insert_puzzle(0, "d", list_now()), 0);
        EXPECT_EQ(delete_puzzle(0, list_now()), 0);
        EXPECT_FALSE(pfile_write_allowed(nullptr, false));
        const std::string line =
            explorer == 0 ? path + " is a file of the Sudoku Methods Library: nothing written. To keep the puzzle, "
                                   "save it into a puzzle file of your own: open that file in the Puzzle File "
                                   "Explorer and choose Save as New Puzzle in the menu of its puzzle list\n"
                          : path + " is shown by the Sudoku Methods Library, which writes nothing: nothing written\n";
        EXPECT_EQ(gui_record().count_logged(line), 5);
        EXPECT_TRUE(read_file(c.folder / "test.sud") == before);
      }
      g_explorer_folder = 2;
    }
    ASSERT_EQ(save_puzzle(1, "b", list_now()), 1);
    EXPECT_EQ(find_puzzle_id(nullptr, g_puzzle_id[0], g_puzzle_id[1]), 1);
    g_explorer_folder = 0;
  }
}

// Every save of the grid, as a new record, over a record or inserted before
// one, stores its title and web address with the flag that marks an address
// (the list's " &&", Goto URL); a text that is no web address is stored
// without it.
TEST_F(PuzzleFiles, EverySaveStoresTheWebAddressWithItsFlag) {
  struct Op {
    const char* name;
    int (*run)(const char* title);
    int at;  // the record written
  } ops[] = {
      {"save as new", [](const char* t) { return save_puzzle(-1, t); }, 2},
      {"save over a record", [](const char* t) { return save_puzzle(0, t, list_now()); }, 0},
      {"insert before a record", [](const char* t) { return insert_puzzle(1, t, list_now()); }, 1},
      {"insert at the end", [](const char* t) { return insert_puzzle(99, t); }, 2},
  };
  for (const Op& op : ops) {
    for (const char* url : {"https://forum.example.org/t=7", "no address"}) {
      SCOPED_TRACE(::testing::Message() << op.name << ", " << url);
      fs::remove(pfile());
      g_puzzle_url[0] = 0;
      make_file({"a", "b"});
      std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "%s", url);
      g_puzzle_has_url = is_http_url(url) ? 0 : 1;  // the opposite, to be set
      ASSERT_NE(op.run("Saved"), 0);
      const bool flag = is_http_url(url) != 0;
      EXPECT_EQ(g_puzzle_has_url, flag ? 1 : 0);
      const Bytes b = read_file(pfile());
      EXPECT_EQ(le(b, rec_at(op.at) + 4, 4), static_cast<uint32_t>(ENTRY_HAS_ID | (flag ? ENTRY_HAS_URL : 0)));
      EXPECT_STREQ(reinterpret_cast<const char*>(&b[rec_at(op.at) + 36]), "Saved");
      EXPECT_STREQ(reinterpret_cast<const char*>(&b[rec_at(op.at) + REC_URL]), url);
      ASSERT_GT(read_pfile_index(), op.at);
      EXPECT_EQ(g_index_has_url[op.at], flag ? 1 : 0);
    }
  }
}

// The grid counts as saved after a save or an insert that reached the disk,
// and only then (the exit questions read it).
TEST_F(PuzzleFiles, OnlyASaveOrInsertThatWentThroughMarksTheGridSaved) {
  make_file({"a"});
  EXPECT_EQ(state_changed_since_stored(), 0);
  struct Op {
    const char* name;
    int (*run)();
  } ops[] = {
      {"save", [] { return save_puzzle(0, "b", list_now()); }},
      {"insert", [] { return insert_puzzle(1, "c", list_now()); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    push_undo(0, 1);
    g_cube[cand_index(4, 4, 4)] ^= CUBE_OPEN;
    EXPECT_EQ(state_changed_since_stored(), 1);
    platform::set_write_budget(0);
    EXPECT_EQ(op.run(), 0);
    platform::set_write_budget(-1);
    EXPECT_EQ(state_changed_since_stored(), 1);
    EXPECT_NE(op.run(), 0);
    EXPECT_EQ(state_changed_since_stored(), 0);
  }
}

// ---- New files, the default file, titles and web addresses ----------------------------------------

TEST_F(PuzzleFiles, NewFileRefusesAnExistingName) {
  make_file({"a"});
  gui_record().clear();
  const Bytes before = read_file(pfile());
  EXPECT_EQ(new_pfile(dir_.c_str(), "test.sud"), 0);
  EXPECT_EQ(gui_record().count_logged("Puzzle file exists.\n"), 1);
  EXPECT_EQ(read_file(pfile()), before);
  for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, 3);

  // A full disk: nothing is made, and the line names the file and why.
  gui_record().clear();
  platform::set_write_budget(10);
  EXPECT_EQ(new_pfile(dir_.c_str(), "short.sud"), 0);
  platform::set_write_budget(-1);
  EXPECT_FALSE(fs::exists(dir_ / "short.sud"));
  EXPECT_EQ(gui_record().all_logs(), write_failed(dir_ / "short.sud"));
  EXPECT_FALSE(scratch_left(dir_));
}

// New File ended (as by a crash or a kill) before each of its steps in turn
// (each entry it makes, moves or removes, each write, each line of its
// record), in a child process, also where rename takes no flags and where no
// hard link can be made. After the next start the name holds nothing or the
// whole new file (a header of no records): a new file written whole goes in
// at its name, and nothing else of it stands, no empty entry at the name nor
// a scratch file; the start after it says nothing. Run to its end it leaves
// the file alone and names nothing.
TEST_F(PuzzleFiles, NewFileEndedAtAnyStepIsWholeOrNamedAtTheNextStart) {
  const fs::path folder = dir_ / "files", records = dir_ / "records";
  const fs::path made = folder / "new.sud";
  Bytes whole(PFILE_HEADER_SIZE, 0);
  whole[8] = PFILE_VERSION;
  struct Condition {
    const char* what;
    std::function<void()> set;
  } conditions[] = {
      {"", [] {}},
      {", rename without flags", [] { platform::inject_failure(platform::FileCall::renameat2, EINVAL); }},
      {", rename without flags, no hard links",
       [] {
         platform::inject_failure(platform::FileCall::renameat2, EINVAL);
         platform::inject_failure(platform::FileCall::link, EPERM);
       }},
  };
  for (const Condition& c : conditions) {
    SCOPED_TRACE(std::string("new file") + c.what);
    int ends = 0;
    for (long n = 0; n < 60; n++) {
      fs::remove_all(folder);
      fs::remove_all(records);
      fs::create_directories(folder);
      write_file(folder / "mine.sud", Bytes{'m', 'i', 'n', 'e'});
      const RunEnd end = run_ended_before_call(
          n,
          [&] {
            platform::set_operation_records(records.string());
            c.set();
            if (new_pfile(folder.c_str(), "new.sud") != 1) ::_exit(1);
          },
          platform::kEveryCall);
      ASSERT_NE(end, RunEnd::lost) << n;
      SCOPED_TRACE("ended before step " + std::to_string(n));
      // A new file the run wrote whole (as its record says) goes in.
      bool written = false;
      if (fs::exists(records))
        for (const auto& e : fs::directory_iterator(records)) {
          const Bytes text = read_file(e.path());
          written = written || std::string(text.begin(), text.end()).find("\nwhole ") != std::string::npos;
        }
      const bool was_in = fs::exists(fs::symlink_status(made)) && read_file(made) == whole;
      std::string notice;
      for (const std::string& line : platform::interrupted_operations(records.string())) notice += line;
      EXPECT_TRUE(platform::interrupted_operations(records.string()).empty());
      EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << notice;
      EXPECT_EQ(read_file(folder / "mine.sud"), (Bytes{'m', 'i', 'n', 'e'}));
      if (fs::exists(fs::symlink_status(made))) {
        EXPECT_EQ(read_file(made), whole) << notice;
      } else {
        EXPECT_FALSE(written) << notice;
      }
      if (written && !was_in) {
        EXPECT_NE(notice.find("Put in its place, as the command that wrote it meant: "), std::string::npos) << notice;
      }
      for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path() == made || e.path().filename() == "mine.sud") continue;
        ADD_FAILURE() << e.path() << " stands after the start; it said: " << notice;
      }
      if (end == RunEnd::finished) {
        EXPECT_EQ(notice, "");
        EXPECT_EQ(read_file(made), whole);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
        break;
      }
      ends++;
    }
    EXPECT_GE(ends, 2);
  }
}

// A new file the file system refuses: the line says why, in the system's
// words; nothing is made.
TEST_F(PuzzleFiles, NewFileThatTheSystemRefusesSaysWhy) {
  struct Case {
    const char* what;
    fs::path folder;
    std::string name;
    const char* reason;
  };
  const Case cases[] = {
      {"a name too long", dir_, std::string(252, 'n') + ".sud", "File name too long"},
      {"no such folder", dir_ / "no-such-folder", "x.sud", "No such file or directory"},
      {"a file in place of the folder", dir_ / "plain", "x.sud", "Not a directory"},
  };
  const auto names_in = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  };
  write_file(dir_ / "plain", Bytes{'p'});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui_record().clear();
    EXPECT_EQ(new_pfile(c.folder.c_str(), c.name.c_str()), 0);
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text,
              "Can't open new puzzle file " + (c.folder / c.name).string() + ": " + c.reason + "\n");
    EXPECT_EQ(gui_record().logs[0].kind, 3);
  }
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"plain"});

  // A folder this user may not write (root may write any: the check runs as
  // an ordinary user).
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  gui_record().clear();
  std::string why;
  const int code = run_as_ordinary_user(
      {dir_.string(), locked.string()},
      [&] {
        if (new_pfile(locked.c_str(), "x.sud") != 0) return 1;
        if (gui_record().logs.size() != 1) return 2;
        return gui_record().logs[0].text ==
                       "Can't open new puzzle file " + (locked / "x.sud").string() + ": Permission denied\n"
                   ? 0
                   : 3;
      },
      why);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
  EXPECT_TRUE(names_in(locked).empty());
}

TEST_F(PuzzleFiles, ARelativeFolderIsTakenFromTheHomeFolder) {
  fs::create_directory(dir_ / "puzzle");
  ASSERT_EQ(new_pfile((dir_ / "puzzle").c_str(), "voreln.sud"), 1);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "./puzzle/");
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "voreln.sud");
  set_grid(kGridA);
  ASSERT_EQ(save_puzzle(-1, "home"), 1);
  EXPECT_EQ(read_file(dir_ / "puzzle" / "voreln.sud").size(), 128u + 1890u);
  EXPECT_EQ(titles(), std::vector<std::string>{"home"});
}

TEST_F(PuzzleFiles, DefaultFileIsMadeFromTheTemplate) {
  const fs::path built = fs::path(VOREL_HOME_DIR) / "puzzle" / "__vnew__.su_";
  ASSERT_TRUE(fs::exists(built)) << built;
  EXPECT_EQ(make_default_pfile(dir_.c_str()), 0);  // no template yet
  fs::copy_file(built, dir_ / "__vnew__.su_");

  ASSERT_EQ(make_default_pfile(dir_.c_str()), 1);
  EXPECT_EQ(read_file(dir_ / "voreln.sud"), read_file(built));
  EXPECT_FALSE(scratch_left(dir_));

  std::snprintf(g_pfile_name, sizeof g_pfile_name, "voreln.sud");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Sample 1", "Sample 2", "Sample 3", "Sample 4"}));
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    fill_settings(2);
    char title[PFILE_TITLE_SIZE];
    ASSERT_EQ(load_puzzle(i, title, LOAD_PFILE, list_now()), 1);
    EXPECT_EQ(g_stored_logic_kind, 0);  // a full record
    EXPECT_EQ(find_puzzle_id(nullptr, g_puzzle_id[0], g_puzzle_id[1]), i);  // given an id by the load
    int values = 0;
    for (int c = 0; c < NCANDS; c++) values += g_cube[c] == CUBE_VALUE;
    EXPECT_GE(values, 17);
    int givens[9];
    std::memcpy(givens, g_givens, sizeof givens);
    pack_givens();
    EXPECT_EQ(std::memcmp(givens, g_givens, sizeof givens), 0);
    EXPECT_EQ(g_cur_path, 0);
    EXPECT_EQ(g_trace_limits.range_end, 242);
    EXPECT_EQ(g_truth_size_mask, 14);
  }
}

TEST_F(PuzzleFiles, ATemplateTooLargeOrAFailedCopyMakesNoDefaultFile) {
  write_file(dir_ / "voreln.sud", Bytes(300, 0x42));  // an earlier default file
  struct Case {
    size_t size;
    long long budget;
    int result;
  } cases[] = {{9500, -1, 1}, {10000, -1, 0}, {25000, -1, 0}, {9000, 4000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes tmpl(c.size);
    for (size_t i = 0; i < c.size; i++) tmpl[i] = static_cast<uint8_t>(i * 7);
    write_file(dir_ / "__vnew__.su_", tmpl);
    const Bytes before = read_file(dir_ / "voreln.sud");
    platform::set_write_budget(c.budget);
    EXPECT_EQ(make_default_pfile(dir_.c_str()), c.result);
    platform::set_write_budget(-1);
    EXPECT_EQ(read_file(dir_ / "voreln.sud"), c.result ? tmpl : before);
    EXPECT_FALSE(scratch_left(dir_));
  }
}

TEST_F(PuzzleFiles, TitleAndWebAddressChecks) {
  make_file({"a", "b"});
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1), 7, 4);
  write_file(pfile(), b);
  const std::string path = pfile().string();
  const std::string missing = (dir_ / "missing.sud").string();
  ASSERT_EQ(new_pfile(dir_.c_str(), "empty.sud"), 1);
  const std::string empty = (dir_ / "empty.sud").string();

  struct Case {
    const std::string* file;
    int index;
    const char* message;
    int kind;
  } cases[] = {
      {&path, -1, "Bad index entry\n", 4},     {&missing, 0, "Can't open puzzle file\n", 5},
      {&empty, 0, "Empty puzzle file\n", 4},   {&path, 2, "Beyond end of pfile\n", 4},
      {&path, 1, "Invalid file entry\n", 4},
  };
  b = read_file(pfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (int op = 0; op < 3; op++) {
      gui_record().clear();
      char text[PUZZLE_URL_SIZE] = "http://new.example.org";
      if (op == 0) set_puzzle_title(text, c.file->c_str(), c.index, list_now(c.file->c_str()));
      if (op == 1) rw_puzzle_url(text, c.file->c_str(), c.index, 1, list_now(c.file->c_str()));
      if (op == 2) rw_puzzle_url(text, c.file->c_str(), c.index, 0, list_now(c.file->c_str()));
      ASSERT_EQ(gui_record().logs.size(), 1u) << op;
      // A write to a file that does not open names it and why.
      const bool failed_write = c.file == &missing && op < 2;
      EXPECT_EQ(gui_record().logs[0].text, failed_write ? write_failed(missing, "No such file or directory")
                                                        : std::string(c.message))
          << op;
      EXPECT_EQ(gui_record().logs[0].kind, failed_write ? 3 : c.kind) << op;
      EXPECT_STREQ(text, "http://new.example.org") << op;
      EXPECT_EQ(read_file(pfile()), b) << op;
    }
  }

  // Writing sets or clears the flag by the address; reading leaves it.
  char url[PUZZLE_URL_SIZE] = "http://forum.example.org/t=5";
  rw_puzzle_url(url, path.c_str(), 0, 1, list_now(path.c_str()));
  b = read_file(pfile());
  EXPECT_EQ(le(b, rec_at(0) + 4, 4), 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[rec_at(0) + 1129]), url);
  char read_back[PUZZLE_URL_SIZE] = "";
  put_le(b, rec_at(0) + 4, 1, 4);  // the flag off behind the reader's back
  write_file(pfile(), b);
  rw_puzzle_url(read_back, path.c_str(), 0, 0, list_now(path.c_str()));
  EXPECT_STREQ(read_back, url);
  EXPECT_EQ(read_file(pfile()), b);
  char plain[PUZZLE_URL_SIZE] = "no address";
  rw_puzzle_url(plain, path.c_str(), 0, 1, list_now(path.c_str()));
  EXPECT_EQ(le(read_file(pfile()), rec_at(0) + 4, 4), 1u);
  rw_puzzle_url(url, path.c_str(), 0, 1, list_now(path.c_str()));
  EXPECT_EQ(read_pfile_index(), 2);
  EXPECT_EQ(g_index_has_url[0], 1);
}

}  // namespace

namespace {

// ---- The engine's load --------------------------------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

// Rebuilds finished: each ends by telling the panel that its values changed
// (the frames that evaluate the path do not).
int idle_turns() {
  GuiRecorder r = gui_record_snapshot();
  return static_cast<int>(
      std::count(r.callbacks.begin(), r.callbacks.end(), std::make_pair(+CB_COUNTERS_CHANGED, +PANEL_VALUES)));
}

bool wait_for_idle_turns(int n) {
  return wait_until([n] { return idle_turns() >= n; });
}

TEST_F(PuzzleFiles, TheEngineLoadsTheCurrentPuzzleAndItsLogic) {
  make_file({"a"});
  set_grid(kGridB);
  fill_settings(1);
  // The record's logic: the truths R11, R12 and R13 and no links, which the
  // first frame after the load evaluates in a moment.
  setbits_zero(g_work_truths);
  setbits_zero(g_work_links);
  g_work_truths.bytes[0] = 7;
  ASSERT_EQ(save_puzzle(-1, "b"), 1);
  const Bytes cube(g_cube, g_cube + NCANDS);
  set_grid(kGridA);
  fill_settings(2);
  g_cur_truths = &g_swap_truths;
  g_cur_links = &g_swap_links;
  g_view_options = 0;
  g_puzzle_index = 1;
  // The load kind as the program starts with it: the start-up load reads the
  // whole record, as every later load from the file does.
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().clear();
  }
  platform::set_ms_source(fake_ms);
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_for_idle_turns(1));

  ASSERT_TRUE(park_engine_idle());
  // The record's values are in the cube (the rebuild's singles pass may have
  // taken out candidates that the values exclude, nothing else).
  for (int i = 0; i < NCANDS; i++) {
    if (cube[i] == CUBE_VALUE) {
      EXPECT_EQ(g_cube[i], CUBE_VALUE) << i;
    } else if (cube[i] == CUBE_ELIMINATED) {
      EXPECT_EQ(g_cube[i] & CUBE_STATE_MASK, CUBE_ELIMINATED) << i;
    }
  }
  EXPECT_STREQ(g_puzzle_title, "b");
  // The record's settings block: its givens replaced those in memory.
  for (int r = 0; r < 9; r++) EXPECT_EQ(g_givens[r], 1000 + r) << r;
  // The first frame that showed the loaded puzzle ended its loaded state.
  EXPECT_EQ(g_just_loaded, 0);
  // The record's logic is the current logic: the working pair it filled went
  // into the path the rebuild stored for it. The record holds the truths R11,
  // R12 and R13; the rebuild drops R13, which has no open candidate (row 1
  // holds its 3).
  EXPECT_EQ(g_work_truths.bytes[0], 3);
  EXPECT_EQ(g_cur_truths->bytes[0], 3);
  EXPECT_NE(g_view_options & 0x4, 0);
  EXPECT_EQ(SUD[0][0], 7);  // the rebuild ran on the loaded cube
  EXPECT_FALSE(gui_record_snapshot().logged("Restore puzzle no."));
  const Bytes loaded(g_cube, g_cube + NCANDS);
  // A number outside the file leaves the puzzle as it is.
  post_reload(2, LOAD_PFILE);
  resume_engine();
  ASSERT_TRUE(wait_for_idle_turns(2));
  ASSERT_TRUE(park_engine_idle());
  EXPECT_EQ(gui_record_snapshot().count_logged("Restore puzzle no.\n"), 1);
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), g_cube));
  resume_engine();

  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

// ---- Writes by row, and files that are no puzzle files -------------------------------------

// Each operation that writes into the current puzzle file, run as a list's
// command runs it: on row 1 of the list given; run is true when the
// operation said it wrote.
struct RowWrite {
  const char* name;
  bool by_row;  // it writes over, removes or puts records before a row
  std::function<bool(const ListRead& list)> run;
};

const std::vector<RowWrite>& row_writes() {
  static const std::vector<RowWrite> writes = {
      {"save over a row", true, [](const ListRead& list) { return save_puzzle(1, "x", list) == 1; }},
      {"save as new", false, [](const ListRead&) { return save_puzzle(-1, "x") == 1; }},
      {"insert before a row", true, [](const ListRead& list) { return insert_puzzle(1, "x", list) != 0; }},
      {"insert after the last row", false, [](const ListRead&) { return insert_puzzle(g_puzzle_count, "x") != 0; }},
      {"delete a row", true, [](const ListRead& list) { return delete_puzzle(1, list) == 1; }},
      {"edit a title", true,
       [](const ListRead& list) {
         char title[] = "x";
         set_puzzle_title(title, current_pfile_path().c_str(), 1, list);
         return false;  // says nothing: the bytes tell
       }},
      {"edit a web address", true,
       [](const ListRead& list) {
         char url[PUZZLE_URL_SIZE] = "http://x.org";
         return rw_puzzle_url(url, current_pfile_path().c_str(), 1, 1, list) == 1;
       }},
      {"cut a row", true,
       [](const ListRead& list) {
         const uint16_t row = 1;
         return cut_records(&row, 1, -1, list) != -2;
       }},
      {"paste before a row", true, [](const ListRead& list) { return paste_records(1, list) > 0; }},
      {"copy a row", true,
       [](const ListRead& list) {
         const uint16_t row = 1;
         return copy_records(&row, 1, list) == 1;
       }},
      {"keep the last puzzle used", false, [](const ListRead&) { return set_default_case() == 1; }},
      // The check a command makes before its first dialog: true when the
      // write may go on.
      {"the check before a dialog", true, [](const ListRead&) { return pfile_write_allowed(nullptr); }},
  };
  return writes;
}

// A text file of a user's, 80 lines of 62 bytes, named like a puzzle file.
Bytes notes_text() {
  std::string text;
  for (int i = 0; i < 80; i++) {
    char line[63];
    std::snprintf(line, sizeof line, "Line %02d: notes about the puzzles of the week, and more notes.\n", i + 1);
    text += line;
  }
  return Bytes(text.begin(), text.end());
}

// A file whose header is no puzzle file's is listed and read, and no
// operation writes in it: each says so, naming the file, and leaves every
// byte; nor are its bytes copied into the puzzle clipboard as records.
// Neither a user's text file nor a puzzle file of another version (here with
// a record that has no id yet, which a load would otherwise give one) is
// written by a load either.
TEST_F(PuzzleFiles, NothingIsWrittenIntoAFileThatIsNoPuzzleFile) {
  // The puzzle clipboard holds a record of a real puzzle file, for the paste.
  Bytes clipboard;
  ASSERT_NO_FATAL_FAILURE(clip_from_another_file(&clipboard));

  make_file({"a", "b", "c"});
  Bytes other_version = read_file(pfile());
  put_le(other_version, 8, 2, 4);
  put_le(other_version, rec_at(0) + 4, 0, 4);  // record 0 has no id
  const struct {
    const char* name;
    Bytes bytes;
    int loads;
  } files[] = {{"a text file", notes_text(), 0}, {"a puzzle file of version 2", other_version, 1}};
  const std::string refused = pfile().string() + " is no puzzle file: nothing ";
  for (const auto& file : files) {
    for (const RowWrite& write : row_writes()) {
      SCOPED_TRACE(testing::Message() << write.name << " in " << file.name);
      write_file(pfile(), file.bytes);
      ASSERT_GE(read_pfile_index(), 3);
      const ListRead list = list_now();
      gui_record().clear();
      EXPECT_FALSE(write.run(list));
      EXPECT_EQ(read_file(pfile()), file.bytes);
      EXPECT_EQ(read_file(dir_ / CLIPBOARD_FILE_NAME), clipboard);
      EXPECT_TRUE(gui_record().logged(refused)) << gui_record().all_logs();
      EXPECT_FALSE(scratch_left(dir_));
    }
    // A load reads (the version-2 file's first record loads) and writes
    // nothing back.
    SCOPED_TRACE(file.name);
    write_file(pfile(), file.bytes);
    read_pfile_index();
    gui_record().clear();
    char title[PFILE_TITLE_SIZE];
    EXPECT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), file.loads);
    EXPECT_EQ(read_file(pfile()), file.bytes);
    // The line that says the file is of a wrong version ends its line.
    EXPECT_EQ(gui_record().count_logged("Old or wrong file version.\n"), 1);
  }
}

// The grid's record is row index of the current file, as a load leaves it
// (the engine's load names it the grid's record).
void load_as_the_engine(int index) {
  char title[PFILE_TITLE_SIZE];
  ASSERT_EQ(load_puzzle(index, title, LOAD_PFILE, list_now()), 1);
  g_puzzle_index = index;
  save_last(1);
}

// A file's bytes with record from of other inserted before record at.
Bytes with_record_of(const Bytes& file, int at, const Bytes& other, int from) {
  // A last record written short is filled out to its size.
  Bytes out(file.begin(), file.begin() + static_cast<long>(std::min(rec_at(at), file.size())));
  out.resize(rec_at(at), 0);
  Bytes rec(other.begin() + static_cast<long>(rec_at(from)),
            other.begin() + static_cast<long>(std::min(rec_at(from + 1), other.size())));
  rec.resize(g_record_size, 0);
  out.insert(out.end(), rec.begin(), rec.end());
  Bytes rest(file.begin() + static_cast<long>(std::min(rec_at(at), file.size())), file.end());
  if (rest.empty() && out.size() > rec_at(at) + RECORD_DATA_SIZE) out.resize(rec_at(at) + RECORD_DATA_SIZE);
  out.insert(out.end(), rest.begin(), rest.end());
  put_le(out, 0, le(file, 0, 4) + 1, 4);
  return out;
}

// Another program inserted a record at the top after the list was read: the
// list's row 1 ("b", selected) holds "a" (the grid's record) now. Every
// write by a row writes nothing and says that the file changed, naming it;
// the list is read again, and the selection and the grid's record follow
// their records' bytes, so that the command tried again acts on "b". The
// same with records without ids, all titled alike, where nothing but their
// bytes tells them apart.
TEST_F(PuzzleFiles, AWriteByRowAfterTheFileChangedWritesNothingAndTheListIsReadAgain) {
  Bytes clipboard;
  ASSERT_NO_FATAL_FAILURE(clip_from_another_file(&clipboard));
  const Bytes other = read_file(dir_ / "other.sud");
  for (const bool ids : {true, false}) {
    fs::remove(pfile());
    make_file(ids ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{"", "", ""});
    Bytes original = read_file(pfile());
    if (!ids) {
      for (int i = 0; i < 3; i++) put_le(original, rec_at(i) + 4, 0, 4);
      write_file(pfile(), original);
    }
    for (const RowWrite& write : row_writes()) {
      if (!write.by_row) continue;
      SCOPED_TRACE(testing::Message() << write.name << (ids ? "" : " of records without ids"));
      write_file(pfile(), original);
      read_pfile_index();
      load_as_the_engine(0);
      const ListRead list = list_now();
      const Bytes known = read_file(pfile());
      g_puzzle_sel = 1;
      // The other program's insert.
      const Bytes changed = with_record_of(known, 0, other, 0);
      write_file(pfile(), changed);
      gui_record().clear();
      EXPECT_FALSE(write.run(list));
      EXPECT_EQ(read_file(pfile()), changed);
      EXPECT_EQ(read_file(dir_ / CLIPBOARD_FILE_NAME), clipboard);
      EXPECT_EQ(g_puzzle_sel, 2);
      EXPECT_EQ(g_home_row, 1);
      EXPECT_EQ(g_puzzle_index, 1);
      EXPECT_EQ(gui_record().count_logged(pfile().string() + " changed since its list was read: nothing " +
                                          (std::string(write.name) == "copy a row" ? "copied" : "written") +
                                          ", the list is read again\n"),
                1)
          << gui_record().all_logs();
      EXPECT_TRUE(gui_record().called("refresh_puzzle_list(5)"));
      // Tried again, the command acts on the file as it is now.
      if (std::string(write.name) == "save over a row") {
        set_grid(kGridB);
        EXPECT_EQ(save_puzzle(2, "b2", list_now()), 1);
        EXPECT_EQ(titles()[2], "b2");
      }
    }
  }
}

// A save, an insert or a paste at the new-case row (past the list's rows)
// goes after whatever the file holds at the write: another program appended
// a fourth record since the list was read, and the new record goes after it;
// nothing is refused, and the record the other program added stays.
TEST_F(PuzzleFiles, AnAppendGoesAfterAnotherProgramsAppend) {
  Bytes clipboard;
  ASSERT_NO_FATAL_FAILURE(clip_from_another_file(&clipboard));
  const Bytes other = read_file(dir_ / "other.sud");
  const struct {
    const char* name;
    std::function<int()> run;
  } appends[] = {
      {"save", [] { return save_puzzle(3, "x"); }},
      {"insert", [] { return insert_puzzle(3, "x"); }},
      {"paste", [] { return paste_records(3); }},
  };
  for (const auto& append : appends) {
    SCOPED_TRACE(append.name);
    fs::remove(pfile());
    make_file({"a", "b", "c"});
    ASSERT_EQ(read_pfile_index(), 3);
    const Bytes four = with_record_of(read_file(pfile()), 3, other, 0);
    write_file(pfile(), four);
    gui_record().clear();
    set_grid(kGridB);
    EXPECT_GT(append.run(), 0);
    const std::vector<std::string> now = titles();
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(now[3], "clip");
    EXPECT_EQ(now[4], std::string(append.name) == "paste" ? "clip" : "x");
    EXPECT_FALSE(gui_record().logged("changed since its list was read")) << gui_record().all_logs();
  }
}

// A row whose record another program removed (the last one): every write by
// it is refused, as is the check before a command's dialog.
TEST_F(PuzzleFiles, AWriteByARowAnotherProgramRemovedIsRefused) {
  Bytes clipboard;
  ASSERT_NO_FATAL_FAILURE(clip_from_another_file(&clipboard));
  make_file({"a", "b", "c"});
  const Bytes three = read_file(pfile());
  Bytes two(three.begin(), three.begin() + static_cast<long>(rec_at(2)));
  put_le(two, 0, 2, 4);
  const std::function<bool()> writes[] = {
      [] { return pfile_write_allowed(nullptr); },
      [] { return save_puzzle(2, "x") != 0; },
      [] { return insert_puzzle(2, "x") != 0; },
      [] { return delete_puzzle(2) != 0; },
      [] { return paste_records(2) != 0; },
  };
  gui_record().clear();
  for (const auto& write : writes) {
    write_file(pfile(), three);
    ASSERT_EQ(read_pfile_index(), 3);
    write_file(pfile(), two);
    EXPECT_FALSE(write());
    EXPECT_EQ(read_file(pfile()), two);
  }
  EXPECT_EQ(gui_record().count_logged(pfile().string() +
                                      " changed since its list was read: nothing written, the list is read again\n"),
            5)
      << gui_record().all_logs();
}

// The list is not read again after a load, a resave or an edit of a title or
// a web address of this run's: the file holds what this run last wrote into
// it, and its rows still name their records. Writes by those rows go
// through, and the grid stays its record's puzzle through the edits.
TEST_F(PuzzleFiles, ARowStillNamesItsRecordAfterALoadOrAResaveOfThisRun) {
  make_file({"a", "b", "c"});
  Bytes b = read_file(pfile());
  put_le(b, rec_at(1) + 4, 0, 4);  // record 1 has no id
  write_file(pfile(), b);
  const ListRead list = list_now();
  ASSERT_EQ(read_pfile_index(), 3);
  gui_record().clear();
  EXPECT_TRUE(pfile_write_allowed(nullptr));
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();
  load_as_the_engine(1);
  ASSERT_EQ(le(read_file(pfile()), rec_at(1) + 4, 4), static_cast<uint32_t>(ENTRY_HAS_ID));
  set_grid(kGridB);
  EXPECT_EQ(save_puzzle(1, "b", list), 1);
  load_as_the_engine(2);
  for (int resave = 0; resave < 2; resave++) ASSERT_EQ(save_puzzle(2, "c", list), 1);
  // The current puzzle's title and web address edited in its record.
  char edited[] = "c, edited";
  set_puzzle_title(edited, nullptr, 2, list);
  char url[PUZZLE_URL_SIZE] = "http://c.org/edited";
  ASSERT_EQ(rw_puzzle_url(url, nullptr, 2, 1, list), 1);
  grid_record_update();
  EXPECT_EQ(g_last_puzzle_index, 2);
  EXPECT_EQ(grid_is_own_puzzle(2), 1);
  ASSERT_EQ(save_puzzle(2, "c", list), 1);
  EXPECT_EQ(delete_puzzle(2, list), 1);
  EXPECT_EQ(g_home_row, -1);  // the grid's record went
  EXPECT_EQ(delete_puzzle(1, list), 1);
  EXPECT_EQ(titles(), std::vector<std::string>{"a"});
  EXPECT_FALSE(gui_record().logged("changed since its list was read")) << gui_record().all_logs();
}

// A record's id names no record: "c" carries the id of "a" (another
// program's copy, or a load ended between its writes). Once another program
// removed "b", a write by a row is refused, and the grid's record and the
// selection follow "c" by its bytes (not the first record of its id); a
// resave then writes over "c" and leaves "a" as it was. Where the other
// program also appended a byte copy of "c", the row of "c" holds a copy of it
// still: the rows stay there (byte copies are one record), and the resave
// writes there.
TEST_F(PuzzleFiles, ARecordIsKnownByItsBytesNeverByItsId) {
  struct Case {
    const char* name;
    bool copy_of_c;  // the other program appended a byte copy of "c" too
    int home;        // the grid's record after the refusal
    int sel;         // the selection after it
  } cases[] = {
      {"b removed", false, 1, 1},
      {"b removed, a copy of c added", true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pfile());
    make_file({"a", "b", "c"});
    Bytes b = read_file(pfile());
    std::copy_n(b.begin() + static_cast<long>(rec_at(0) + 16), 8, b.begin() + static_cast<long>(rec_at(2) + 16));
    b.resize(rec_at(3), 0);
    write_file(pfile(), b);
    ASSERT_EQ(read_pfile_index(), 3);
    load_as_the_engine(2);
    g_puzzle_sel = 2;
    const ListRead list = list_now();
    b = read_file(pfile());

    // The other program's change: "b" out (and a copy of "c" at the end).
    Bytes changed(b.begin(), b.begin() + static_cast<long>(rec_at(1)));
    changed.insert(changed.end(), b.begin() + static_cast<long>(rec_at(2)), b.end());
    if (c.copy_of_c) changed.insert(changed.end(), b.begin() + static_cast<long>(rec_at(2)), b.end());
    put_le(changed, 0, c.copy_of_c ? 3 : 2, 4);
    write_file(pfile(), changed);
    gui_record().clear();
    EXPECT_EQ(delete_puzzle(2, list), 0);
    EXPECT_EQ(read_file(pfile()), changed);
    EXPECT_TRUE(gui_record().logged("changed since its list was read")) << gui_record().all_logs();
    EXPECT_EQ(g_home_row, c.home);
    EXPECT_EQ(g_puzzle_sel, c.sel);
    EXPECT_EQ(g_puzzle_index, c.home);
    set_grid(kGridB);
    EXPECT_EQ(save_puzzle(g_home_row, "c", list), 1);
    const Bytes after = read_file(pfile());
    EXPECT_TRUE(std::equal(changed.begin() + static_cast<long>(rec_at(0)),
                           changed.begin() + static_cast<long>(rec_at(1)),
                           after.begin() + static_cast<long>(rec_at(0))))
        << "record \"a\" was written";
    const std::vector<std::string> want =
        c.copy_of_c ? std::vector<std::string>{"a", "c", "c"} : std::vector<std::string>{"a", "c"};
    EXPECT_EQ(titles(), want);
  }
}

// This run's own change of one of two byte-identical records, then another
// program's swap: [A A B] without ids, the first loaded (it takes an id, so
// it is A' now) and retitled; another program swaps records 1 and 2, so row
// 2 shows what row 1 held. A delete, a save or a title edit by the row as
// listed writes nothing: the list read again shows where each record is.
TEST_F(PuzzleFiles, ThisRunsChangeOfOneOfTwoCopiesThenAnotherProgramsSwapWritesNothing) {
  make_file({"A", "A", "B"});
  Bytes b = read_file(pfile());
  for (int i = 0; i < 3; i++) put_le(b, rec_at(i) + 4, 0, 4);
  // Record 1 a byte copy of record 0.
  std::copy(b.begin() + static_cast<long>(rec_at(0)), b.begin() + static_cast<long>(rec_at(1)),
            b.begin() + static_cast<long>(rec_at(1)));
  write_file(pfile(), b);
  const std::function<bool(const ListRead&)> writes[] = {
      [](const ListRead& list) { return delete_puzzle(1, list) != 0; },
      [](const ListRead& list) { return save_puzzle(1, "x", list) != 0; },
      [](const ListRead& list) {
        char t[] = "x";
        set_puzzle_title(t, nullptr, 1, list);
        return false;
      },
  };
  for (const auto& write : writes) {
    write_file(pfile(), b);
    ASSERT_EQ(read_pfile_index(), 3);
    const ListRead list = list_now();
    load_as_the_engine(0);
    char mine[] = "MY WORK";
    set_puzzle_title(mine, nullptr, 0, list);
    Bytes swapped = read_file(pfile());
    std::swap_ranges(swapped.begin() + static_cast<long>(rec_at(0)), swapped.begin() + static_cast<long>(rec_at(1)),
                     swapped.begin() + static_cast<long>(rec_at(1)));
    write_file(pfile(), swapped);
    EXPECT_FALSE(write(list));
    EXPECT_EQ(read_file(pfile()), swapped);
    // The grid's record followed its bytes, the retitled record, to row 1.
    EXPECT_EQ(g_home_row, 1);
  }
}

// A load by row reads the record the list shows, or nothing: after another
// program inserted, removed or reordered records, nothing is loaded and
// nothing is written (no last puzzle used, no id into a record the user did
// not choose), the grid stays, and the list is read again.
TEST_F(PuzzleFiles, ALoadByRowAfterTheFileChangedLoadsNothing) {
  make_file({"a", "b", "c"});
  Bytes b = read_file(pfile());
  for (int i = 0; i < 3; i++) put_le(b, rec_at(i) + 4, 0, 4);  // no ids: a load would write one
  write_file(pfile(), b);
  ASSERT_EQ(read_pfile_index(), 3);
  Bytes reordered = b;
  std::swap_ranges(reordered.begin() + static_cast<long>(rec_at(0)), reordered.begin() + static_cast<long>(rec_at(1)),
                   reordered.begin() + static_cast<long>(rec_at(1)));
  write_file(pfile(), reordered);
  set_grid(kGridB);
  const Bytes grid(g_cube, g_cube + NCANDS);
  gui_record().clear();
  char title[PFILE_TITLE_SIZE] = "kept";
  EXPECT_EQ(load_puzzle(0, title, LOAD_PFILE), LOAD_REFUSED);
  EXPECT_STREQ(title, "kept");
  EXPECT_EQ(read_file(pfile()), reordered);
  EXPECT_TRUE(std::equal(grid.begin(), grid.end(), g_cube));
  EXPECT_EQ(gui_record().count_logged(pfile().string() +
                                      " changed since its list was read: nothing loaded, the list is read again\n"),
            1)
      << gui_record().all_logs();
  EXPECT_TRUE(gui_record().called("refresh_puzzle_list(5)"));
  // The list read again, the load loads the record it shows.
  ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE, list_now()), 1);
  EXPECT_STREQ(title, "b");
}
}  // namespace

// A list older than the bytes known: another program appended a record,
// and a save as new found it (the bytes known take it) but failed on a full
// disk, so the list was not read again. It still shows three rows and its
// new-case row; a save at that row is refused once (the list read again)
// and never writes over the record the other program appended; tried again,
// it appends.
TEST_F(PuzzleFiles, ASaveByAListOlderThanAChangeFoundMeanwhileWritesOverNoRecord) {
  Bytes clipboard;
  ASSERT_NO_FATAL_FAILURE(clip_from_another_file(&clipboard));
  const Bytes other = read_file(dir_ / "other.sud");
  make_file({"a", "b", "c"});
  // The list shown, read as the window reads it.
  ASSERT_EQ(read_pfile_index(), 3);
  pfile_list_shown(pfile().string());
  write_file(pfile(), with_record_of(read_file(pfile()), 3, other, 0));
  set_grid(kGridB);
  platform::set_write_budget(0);
  EXPECT_EQ(save_puzzle(g_puzzle_count, "x"), 0);
  platform::set_write_budget(-1);
  ASSERT_EQ(g_puzzle_count, 3);
  gui_record().clear();
  EXPECT_EQ(save_puzzle(g_puzzle_count, "y"), 0);
  EXPECT_TRUE(gui_record().logged("changed since its list was read")) << gui_record().all_logs();
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "clip"}));
  ASSERT_EQ(read_pfile_index(), 4);
  pfile_list_shown(pfile().string());
  EXPECT_EQ(save_puzzle(g_puzzle_count, "y"), 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "clip", "y"}));
}

// The index the title names after the calls recorded since the last clear:
// the last set_main_title's, or before when none came.
int title_index(int before) {
  const GuiRecorder rec = gui_record_snapshot();
  for (auto it = rec.calls.rbegin(); it != rec.calls.rend(); ++it)
    if (it->rfind("set_main_title(", 0) == 0) return std::stoi(it->substr(it->rfind(',') + 1));
  return before;
}

// A pattern (no givens, one candidate per cell: digit 5 of a row truth in
// row 1 and two cells below) loaded from puzzle 5, then changed as a user
// changes it, and the engine's rebuild after the change. The title, the
// list's mark and the replace question of a save into puzzle 5 give one
// answer: candidates taken out (a cell's only one too) or a digit placed is
// the pattern worked on, still puzzle 5; a candidate the pattern lacks put
// back, the grid emptied, or another pattern or a puzzle pasted is another
// puzzle.
TEST_F(PuzzleFiles, TheTitleTheMarkAndTheReplaceQuestionGiveOneAnswerForAPatternsGrid) {
  ASSERT_TRUE(solver::ready_solver());
  constexpr int kFive = 4;
  const int kCells[][2] = {{0, 0}, {0, 4}, {0, 8}, {4, 0}, {8, 4}};
  const auto five_at = [](int row, int col) -> uint8_t& { return g_cube[cand_index(row, col, kFive)]; };
  // The text of a copy (Copy PM Grid and Puzzle) of a grid made by make.
  const auto copy_of = [](const std::function<void()>& make) {
    make();
    static char text[PASTE_TEXT_SIZE];
    grid_text_sized(text, sizeof text, 3);
    return std::string(text);
  };
  const auto pattern = [&] {
    std::memset(g_cube, 0, sizeof g_cube);
    clear_givens();
    for (const auto& rc : kCells) five_at(rc[0], rc[1]) = CUBE_OPEN;
  };
  const std::string other_pattern = copy_of([&] {
    pattern();
    five_at(0, 4) = 0;
    g_cube[cand_index(2, 2, 0)] = CUBE_OPEN;
  });
  const std::string puzzle = copy_of([] {
    set_grid(kGridB);
    pack_givens();
  });
  const auto paste = [](const std::string& text) {
    std::snprintf(g_paste_text, PASTE_TEXT_SIZE, "%s", text.c_str());
    ASSERT_EQ(paste_grid(), 1) << gui_record_snapshot().all_logs();
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    bool still_five;
    bool rebuilt = true;  // the engine rebuilds its model after the change
  } cases[] = {
      {"a cell's only candidate taken out", [&] { five_at(0, 4) = 0; }, true},
      {"all but one candidate taken out",
       [&] {
         for (const auto& rc : kCells) five_at(rc[0], rc[1]) = 0;
         five_at(8, 4) = CUBE_OPEN;
       },
       true},
      {"a digit placed", [&] { five_at(0, 0) = CUBE_VALUE; }, true},
      {"a candidate taken out and put back", [&] { five_at(0, 4) = CUBE_OPEN; }, true},
      {"a candidate the pattern lacks put back", [&] { g_cube[cand_index(0, 4, 0)] = CUBE_OPEN; }, false},
      {"a candidate taken out, another put in",
       [&] {
         five_at(0, 4) = 0;
         g_cube[cand_index(0, 4, 0)] = CUBE_OPEN;
       },
       false},
      {"every candidate taken out", [&] { std::memset(g_cube, 0, sizeof g_cube); }, false},
      {"another pattern pasted", [&] { paste(other_pattern); }, false},
      {"a puzzle pasted", [&] { paste(puzzle); }, false},
      {"a digit the record holds taken with the candidates hidden (no rebuild)",
       [&] {
         five_at(0, 0) = CUBE_VALUE;
         ASSERT_EQ(save_puzzle(4, "Pattern R1 (S)"), 1);
         grid_stored();
         ASSERT_EQ(g_puzzle_index, 4);
         g_style_flags |= STYLE_HIDE_CANDS;
         g_hover_row = 0;
         g_hover_col = 0;
         g_hover_digit = kFive;
         remove_given();
         g_style_flags &= ~STYLE_HIDE_CANDS;
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pfile());
    ASSERT_EQ(new_pfile(dir_.c_str(), "test.sud"), 1);
    set_grid(kGridA);
    pack_givens();
    for (const char* title : {"One", "Two", "Three", "Four"}) ASSERT_EQ(save_puzzle(-1, title), 1);
    pattern();
    ASSERT_EQ(save_puzzle(-1, "Pattern R1 (S)"), 1);
    ASSERT_EQ(read_pfile_index(), 5);
    g_defs.settings = static_cast<uint16_t>((g_defs.settings | PREF_NO_SOLVED_SINGLES) & ~PREF_ALWAYS_SINGLES);
    ASSERT_EQ(load_row(4), 1);
    rebuild_model(0);
    ASSERT_EQ(g_puzzle_index, 4);
    ASSERT_EQ(grid_is_own_puzzle(4), 1);
    gui_record().clear();
    c.change();
    if (HasFatalFailure()) return;
    if (c.rebuilt) rebuild_model(0);
    const int want = c.still_five ? 4 : -1;
    EXPECT_EQ(grid_is_own_puzzle(4), c.still_five ? 1 : 0) << "the question";
    EXPECT_EQ(g_puzzle_index, want) << "the list's mark";
    EXPECT_EQ(title_index(4), want) << "the title";
  }
}

// A list read while its file could not be read shows no record of it (its
// new-case row alone). Once another program makes the file with records, a
// save at that list's row 0 is refused (the list read again), never written
// over the file's first record.
TEST_F(PuzzleFiles, AListOfAFileThatCouldNotBeReadWritesOverNoRecordOnceTheFileAppears) {
  make_file({"a", "b", "c"});
  ASSERT_EQ(read_pfile_index(), 3);
  pfile_list_shown(pfile().string());
  const Bytes bytes = read_file(pfile());
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "late.sud");
  ASSERT_EQ(read_pfile_index(), 0);
  EXPECT_EQ(g_puzzle_count, 0);
  pfile_list_shown((dir_ / "late.sud").string());
  write_file(dir_ / "late.sud", bytes);
  set_grid(kGridB);
  gui_record().clear();
  EXPECT_EQ(save_puzzle(0, "x"), 0);
  EXPECT_TRUE(gui_record().logged("changed since its list was read")) << gui_record().all_logs();
  EXPECT_EQ(read_file(dir_ / "late.sud"), bytes);
}
