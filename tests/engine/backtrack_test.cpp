#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "engine/model/backtrack.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Digits = std::vector<uint8_t>;

Digits to_digits(const std::string& text) {
  Digits d(81, 0);
  for (int c = 0; c < 81; c++) {
    if (text[c] >= '1' && text[c] <= '9') d[c] = static_cast<uint8_t>(text[c] - '0');
  }
  return d;
}

struct CountCase {
  std::string puzzle;
  int count;
  std::string solution;  // empty when the file gives none
};

std::vector<CountCase> load_counts() {
  std::vector<CountCase> out;
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/solution_counts.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 83 || line[0] == '#') continue;
    CountCase c;
    c.puzzle = line.substr(0, 81);
    const size_t second = line.find(':', 82);
    c.count = std::stoi(line.substr(82, second == std::string::npos ? std::string::npos : second - 82));
    if (second != std::string::npos) c.solution = line.substr(second + 1, 81);
    out.push_back(c);
  }
  return out;
}

// True when the grid is complete, every house holds nine different digits and
// every clue is kept.
bool valid_solution(const uint8_t* grid, const Digits& clues) {
  for (int c = 0; c < 81; c++) {
    if (grid[c] < 1 || grid[c] > 9) return false;
    if (clues[c] && clues[c] != grid[c]) return false;
  }
  for (int i = 0; i < 9; i++) {
    int row = 0, col = 0, box = 0;
    for (int k = 0; k < 9; k++) {
      row |= 1 << grid[i * 9 + k];
      col |= 1 << grid[k * 9 + i];
      box |= 1 << grid[(i / 3 * 3 + k / 3) * 9 + i % 3 * 3 + k % 3];
    }
    if (row != 0x3fe || col != 0x3fe || box != 0x3fe) return false;
  }
  return true;
}

// The search as a plain recursion over the grid: full passes of naked and
// hidden singles, the first cell with the fewest candidates, masks and digits
// saved and restored around each branch. The fast search must find the same
// solutions in the same order and leave the same top-level grid.
struct PlainSearch {
  uint8_t grid[81];
  uint16_t masks[81];
  int solutions = 0;
  uint8_t grids[100][81];
  uint8_t branch[81] = {};
  int limit = 2;

  static bool peers(int a, int b) {
    if (a == b) return false;
    const int ra = a / 9, ca = a % 9, rb = b / 9, cb = b % 9;
    return ra == rb || ca == cb || (ra / 3 == rb / 3 && ca / 3 == cb / 3);
  }

  // Places digit v (1-9); false when the cell holds another digit.
  bool place(int c, int v, int& count) {
    if (grid[c] && grid[c] != v) return false;
    const uint16_t bit = static_cast<uint16_t>(1 << (v - 1));
    if (masks[c] & bit) count++;
    masks[c] = 0;
    grid[c] = static_cast<uint8_t>(v);
    for (int p = 0; p < 81; p++)
      if (peers(c, p)) masks[p] = static_cast<uint16_t>(masks[p] & ~bit);
    return true;
  }

  int search() {
    for (;;) {
      int count = 0;
      for (int c = 0; c < 81; c++) {
        const uint16_t m = masks[c];
        if (m && !(m & (m - 1)) && !place(c, __builtin_ctz(m) + 1, count)) return BT_FAIL;
      }
      for (int h = 0; h < 27; h++) {
        int cells[9];
        for (int k = 0; k < 9; k++) {
          if (h < 9) cells[k] = h * 9 + k;
          else if (h < 18) cells[k] = k * 9 + (h - 9);
          else cells[k] = ((h - 18) / 3 * 3 + k / 3) * 9 + (h - 18) % 3 * 3 + k % 3;
        }
        uint16_t x = 0, y = 0, before[9];
        for (int k = 0; k < 9; k++) {
          before[k] = masks[cells[k]];
          y |= x & before[k];
          x |= before[k];
        }
        const uint16_t once = x ^ y;
        for (int v = 0; v < 9; v++) {
          if (!(once & (1 << v))) continue;
          for (int k = 0; k < 9; k++) {
            if ((before[k] & (1 << v)) && !place(cells[k], v + 1, count)) return BT_FAIL;
          }
        }
      }
      if (!count) break;
    }
    int filled = 0;
    for (int c = 0; c < 81; c++) {
      if (!masks[c] && !grid[c]) return BT_FAIL;
      filled += grid[c] != 0;
    }
    if (filled == 81) {
      std::memcpy(grids[solutions], grid, 81);
      for (int i = solutions - 1; i >= 0; i--)
        if (!std::memcmp(grids[i], grid, 81)) return BT_SOLVED;
      if (solutions < 99) solutions++;
      return BT_SOLVED;
    }
    int best = 10, cell = -1;
    for (int c = 0; c < 81; c++) {
      if (grid[c] || branch[c]) continue;
      if (__builtin_popcount(masks[c]) < best) {
        best = __builtin_popcount(masks[c]);
        cell = c;
      }
    }
    if (cell < 0) return BT_FAIL;
    branch[cell] = 1;
    int result = BT_FAIL;
    for (int v = 0; v < 9; v++) {
      if (!(masks[cell] & (1 << v))) continue;
      uint8_t saved_grid[81];
      uint16_t saved_masks[81];
      std::memcpy(saved_grid, grid, sizeof grid);
      std::memcpy(saved_masks, masks, sizeof masks);
      int count = 0;
      place(cell, v + 1, count);
      const int r = search();
      std::memcpy(grid, saved_grid, sizeof grid);
      std::memcpy(masks, saved_masks, sizeof masks);
      if (r == BT_SOLVED && solutions >= limit) {
        result = BT_SOLVED;
        break;
      }
    }
    branch[cell] = 0;
    return result;
  }
};

// Fills the solver's input for an empty grid.
void load_empty_grid() {
  for (int c = 0; c < 81; c++) {
    g_bt_grid[c] = 0;
    g_bt_masks[c] = 0x1ff;
  }
}

// Runs f on another thread; when it has not ended after the timeout, raises
// g_stop so that it ends, and reports false.
template <class F>
bool ends_within(F f, std::chrono::seconds timeout) {
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(timeout) == std::future_status::ready) return true;
  g_stop = 1;
  done.wait();
  return false;
}

// Every case starts with an empty log and an idle engine (g_stop 1), also when
// several cases run in one process.
class Backtrack : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    gui_record().on_log = nullptr;
    g_stop = 1;
  }
  void TearDown() override { gui_record().on_log = nullptr; }
};

TEST_F(Backtrack, CountsOfTheDataFile) {
  const std::vector<CountCase> cases = load_counts();
  ASSERT_GE(cases.size(), 40u);
  for (const CountCase& t : cases) {
    SCOPED_TRACE(t.puzzle);
    const Digits clues = to_digits(t.puzzle);
    const int kept = t.count < BT_MAXSOL ? t.count : BT_MAXSOL;

    EXPECT_EQ(bt_count(t.puzzle.c_str()), t.count < 2 ? t.count : 2);
    EXPECT_EQ(count_solutions81(2, clues.data()), t.count < 2 ? t.count : 2);

    ASSERT_EQ(count_solutions81(BT_MAXSOL, clues.data()), kept);
    EXPECT_EQ(g_bt_incomplete, 0);
    for (int i = 0; i < kept; i++) {
      ASSERT_TRUE(valid_solution(g_bt_grids[i], clues)) << "solution " << i;
      for (int j = 0; j < i; j++) ASSERT_NE(std::memcmp(g_bt_grids[i], g_bt_grids[j], 81), 0);
    }
    if (!t.solution.empty()) {
      EXPECT_EQ(std::memcmp(g_bt_grids[0], to_digits(t.solution).data(), 81), 0);
    }
  }
  EXPECT_FALSE(gui_record().logged("BT_MAXLEVEL"));
}

TEST_F(Backtrack, SameSolutionsInTheSameOrderAsThePlainSearch) {
  std::vector<std::string> grids;
  for (const CountCase& t : load_counts()) grids.push_back(t.puzzle);
  grids.push_back(std::string(81, '.'));
  for (const std::string& text : grids) {
    for (int limit : {2, BT_MAXSOL}) {
      SCOPED_TRACE(text + " limit " + std::to_string(limit));
      const Digits clues = to_digits(text);
      // The plain search starts from the input count_solutions81 builds.
      PlainSearch plain;
      plain.limit = limit;
      uint16_t rows[9] = {}, cols[9] = {}, boxes[9] = {};
      for (int c = 0; c < 81; c++) {
        if (!clues[c]) continue;
        const uint16_t bit = static_cast<uint16_t>(1 << (clues[c] - 1));
        rows[c / 9] |= bit;
        cols[c % 9] |= bit;
        boxes[c / 27 * 3 + c % 9 / 3] |= bit;
      }
      for (int c = 0; c < 81; c++) {
        plain.grid[c] = clues[c];
        plain.masks[c] = clues[c] ? 0
                                  : static_cast<uint16_t>(~(rows[c / 9] | cols[c % 9] |
                                                            boxes[c / 27 * 3 + c % 9 / 3]) & 0x1ff);
      }
      plain.search();

      ASSERT_EQ(count_solutions81(limit, clues.data()), plain.solutions);
      for (int i = 0; i < plain.solutions; i++)
        ASSERT_EQ(std::memcmp(g_bt_grids[i], plain.grids[i], 81), 0) << "solution " << i;
      if (plain.solutions > 0) {
        // The top level keeps the clues and the singles that follow from them.
        EXPECT_EQ(std::memcmp(g_bt_grid, plain.grid, 81), 0);
        EXPECT_EQ(std::memcmp(g_bt_masks, plain.masks, sizeof plain.masks), 0);
      }
    }
  }
}

TEST_F(Backtrack, EdgeGrids) {
  const std::string solved =
      "652483917978162435314975628825736149791824563436519872269348751547291386183657294";
  std::string row_pair(81, '0');
  row_pair[3] = row_pair[7] = '5';
  std::string col_pair(81, '0');
  col_pair[4] = col_pair[76] = '8';
  std::string box_pair(81, '0');
  box_pair[0] = box_pair[20] = '1';
  struct Case {
    const char* name;
    std::string text;
    int count;
  } cases[] = {
      {"empty grid", std::string(81, '0'), 2},
      {"two equal clues in a row", row_pair, 0},
      {"two equal clues in a column", col_pair, 0},
      {"two equal clues in a box", box_pair, 0},
      {"solved grid", solved, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(bt_count(t.text.c_str()), t.count);
    EXPECT_EQ(g_bt_incomplete, 0);
  }
  // A solved grid needs no branch: one level.
  bt_count(solved.c_str());
  EXPECT_EQ(g_bt_calls, 1);
  EXPECT_EQ(g_bt_depth, 1);
  EXPECT_EQ(std::memcmp(g_bt_grids[0], to_digits(solved).data(), 81), 0);
  EXPECT_FALSE(gui_record().logged("BT_MAXLEVEL"));
}

// Grids that break a rule before any search: every way into the search
// answers 0 solutions without entering a level. The engine is idle here
// (g_stop 1), as when a stored puzzle is restored, so a search that started
// could not be stopped.
TEST_F(Backtrack, ConflictingGridsAreRefusedBeforeTheSearch) {
  auto with = [](std::initializer_list<std::pair<int, char>> cells) {
    std::string text(81, '0');
    for (const auto& [cell, digit] : cells) text[cell] = digit;
    return text;
  };
  // r1c1 sees every digit: 1-8 in its row, 9 in its column.
  std::string no_digit = with({{1, '1'}, {2, '2'}, {3, '3'}, {4, '4'}, {5, '5'}, {6, '6'}, {7, '7'}, {8, '8'}, {45, '9'}});
  // Row 1 keeps r1c8 and r1c9 for 8 and 9, but both columns hold an 8.
  std::string no_place = with({{0, '1'}, {1, '2'}, {2, '3'}, {3, '4'}, {4, '5'}, {5, '6'}, {6, '7'}, {43, '8'}, {71, '8'}});
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"two equal digits in a row", with({{3, '5'}, {7, '5'}})},
      {"two equal digits in a column", with({{4, '8'}, {76, '8'}})},
      {"two equal digits in a box", with({{0, '1'}, {20, '1'}})},
      {"a row pair in a grid of many clues",
       "5.1.83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4"},
      {"a cell with no digit left", no_digit},
      {"a digit with no place in a row", no_place},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const Digits digits = to_digits(t.text);

    EXPECT_EQ(bt_count(t.text.c_str()), 0);
    EXPECT_EQ(g_bt_calls, 0);
    for (int limit : {2, BT_MAXSOL}) {
      EXPECT_EQ(count_solutions81(limit, digits.data()), 0);
      EXPECT_EQ(g_bt_calls, 0);
    }

    // The same grid as a cube: values and fully open empty cells.
    for (int c = 0; c < 81; c++)
      for (int d = 0; d < 9; d++)
        g_cube[c * 9 + d] = digits[c] ? (digits[c] == d + 1 ? CUBE_VALUE : CUBE_ELIMINATED) : CUBE_OPEN;
    EXPECT_EQ(count_solutions(3, 0), 0);
    EXPECT_EQ(g_bt_calls, 0);

    // The search itself, on the caller's grid and masks.
    for (int c = 0; c < 81; c++) {
      g_bt_grid[c] = digits[c];
      g_bt_masks[c] = digits[c] ? 0 : 0x1ff;
    }
    reset_bt();
    EXPECT_EQ(bt_search(1, 2, 0), BT_FAIL);
    EXPECT_EQ(g_bt_calls, 0);
    EXPECT_EQ(g_bt_solutions, 0);
    EXPECT_EQ(g_bt_incomplete, 0);
    // A refused grid is left as the caller gave it.
    EXPECT_EQ(std::memcmp(g_bt_grid, digits.data(), 81), 0);
  }

  // Cubes that no digit text can show: an empty cell without a candidate, and
  // two cells of a row left with the same one candidate.
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  std::memset(g_cube + 40 * 9, CUBE_ELIMINATED, 9);
  EXPECT_EQ(count_solutions(3, 0), 0);
  EXPECT_EQ(g_bt_calls, 0);
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  for (int cell : {0, 5})
    for (int d = 0; d < 9; d++) g_cube[cell * 9 + d] = d == 6 ? CUBE_OPEN : CUBE_ELIMINATED;
  EXPECT_EQ(count_solutions(3, 0), 0);
  EXPECT_EQ(g_bt_calls, 0);
  // A digit that the masks leave no place in a box.
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  for (int cell : {0, 1, 2, 9, 10, 11, 18, 19, 20}) g_cube[cell * 9 + 3] = CUBE_ELIMINATED;
  EXPECT_EQ(count_solutions(3, 0), 0);
  EXPECT_EQ(g_bt_calls, 0);

  // A sound grid still enters the search.
  EXPECT_EQ(bt_count(std::string(81, '0').c_str()), 2);
  EXPECT_GT(g_bt_calls, 0);
}

TEST_F(Backtrack, EmptyGridCountsToItsLimitAtFullDepth) {
  for (int limit : {2, 50, BT_MAXSOL}) {
    SCOPED_TRACE(limit);
    const Digits empty(81, 0);
    EXPECT_EQ(count_solutions81(limit, empty.data()), limit);
    EXPECT_EQ(g_bt_incomplete, 0);
    // Far deeper than the 39 levels an older limit allowed.
    EXPECT_GT(g_bt_depth, 39);
  }
  EXPECT_FALSE(gui_record().logged("BT_MAXLEVEL"));
}

TEST_F(Backtrack, LimitAboveTheKeptSolutionsStopsAtTheLastOne) {
  int count = -2;
  ASSERT_TRUE(ends_within(
      [&] {
        const Digits empty(81, 0);
        count = count_solutions81(1000, empty.data());
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(count, BT_MAXSOL);
}

TEST_F(Backtrack, LevelLimitMakesTheCountUnknown) {
  // Started a few levels below the limit, the empty grid runs out of levels.
  load_empty_grid();
  reset_bt();
  EXPECT_EQ(bt_search(BT_MAXLEVEL - 5, 2, 0), BT_FAIL);
  EXPECT_EQ(g_bt_incomplete, 1);
  EXPECT_EQ(gui_record().count_logged("BT_MAXLEVEL\n"), 1);

  // The flag belongs to one search: the next full search is complete.
  load_empty_grid();
  reset_bt();
  EXPECT_EQ(bt_search(1, 2, 0), BT_SOLVED);
  EXPECT_EQ(g_bt_incomplete, 0);
  EXPECT_EQ(g_bt_solutions, 2);
}

TEST_F(Backtrack, StopRaisedDuringTheSearchEndsIt) {
  // The trace lines let the stop come at a known point: entering level 10.
  gui_record().on_log = [](const std::string& text, int) {
    if (text == "[10]bt--> 0\n") g_stop = 1;
  };
  g_stop = 0;
  const Digits empty(81, 0);
  reset_bt();
  EXPECT_EQ(count_solutions81(BT_MAXSOL, empty.data()), BT_MAXSOL);  // no trace: no stop

  g_stop = 0;
  gui_record().clear();
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  EXPECT_EQ(count_solutions(BT_MAXSOL, 1), BT_COUNT_UNKNOWN);
  EXPECT_EQ(g_bt_incomplete, 1);
  EXPECT_EQ(g_bt_solutions, 0);
  // No level is entered after the stop.
  const GuiRecorder& r = gui_record();
  ASSERT_FALSE(r.logs.empty());
  EXPECT_EQ(r.logs.back().text, "[1]bt<-- 2\n");
  EXPECT_FALSE(r.logged("[11]bt-->"));

  // A search started while the engine is idle (g_stop already 1) runs to its end.
  gui_record().on_log = nullptr;
  g_stop = 1;
  EXPECT_EQ(count_solutions(BT_MAXSOL, 1), BT_MAXSOL);
  EXPECT_EQ(g_bt_incomplete, 0);
}

TEST_F(Backtrack, TraceLines) {
  const std::string solved =
      "652483917978162435314975628825736149791824563436519872269348751547291386183657294";
  for (int c = 0; c < 81; c++) {
    g_bt_grid[c] = static_cast<uint8_t>(solved[c] - '0');
    g_bt_masks[c] = 0;
  }
  g_bt_grid[0] = 0;
  g_bt_masks[0] = 0x1ff;
  reset_bt();
  bt_search(1, 2, 1);
  const GuiRecorder& r = gui_record();
  ASSERT_EQ(r.logs.size(), 2u);
  EXPECT_EQ(r.logs[0].text, "[1]bt--> 0\n");
  EXPECT_EQ(r.logs[0].kind, 2);
  EXPECT_EQ(r.logs[1].text, "[1]bt<-- 1\n");
  EXPECT_EQ(r.logs[1].kind, 0);
  EXPECT_EQ(g_bt_grid[0], 6);
}

TEST_F(Backtrack, SolutionFoundAgainIsCountedOnce) {
  const std::string puzzle =
      ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";
  const Digits clues = to_digits(puzzle);
  ASSERT_EQ(count_solutions81(2, clues.data()), 1);
  // The same grid searched again without reset_bt meets the stored solution.
  for (int c = 0; c < 81; c++) {
    g_bt_grid[c] = clues[c];
    g_bt_masks[c] = clues[c] ? 0 : 0x1ff;
  }
  EXPECT_EQ(bt_search(1, 2, 0), BT_SOLVED);
  EXPECT_EQ(g_bt_solutions, 1);
}

class BatchTest : public Backtrack {
 protected:
  std::string path_;
  void SetUp() override {
    Backtrack::SetUp();
    char name[] = "/tmp/vorel_batch_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    unlink(path_.c_str());
    Backtrack::TearDown();
  }
  void write(const std::string& text) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
};

TEST_F(BatchTest, EndsAtTheEndOfTheFile) {
  std::string unique =
      ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";
  for (char& ch : unique)
    if (ch == '.') ch = '0';
  const std::string many(81, '0');
  std::string none = unique;
  none[0] = '5';  // a second 5 in the first row
  // Three records; the last one without its line end.
  write(unique + "\n" + many + "\n" + none);
  g_stop = 1;
  ASSERT_TRUE(ends_within([&] { bt_batch_test(path_.c_str()); }, std::chrono::seconds(30)))
      << "the batch test did not stop at the end of the file";
  const GuiRecorder& r = gui_record();
  EXPECT_EQ(r.count_logged("puzzle 0+\n"), 1);
  EXPECT_EQ(r.count_logged("ret!=1\n"), 2);
  EXPECT_EQ(g_stop, 1);
}

TEST_F(BatchTest, StopEndsItAndAMissingFileIsReported) {
  write(std::string(81, '0') + "\n" + std::string(81, '0') + "\n");
  gui_record().on_log = [](const std::string& text, int) {
    if (text == "ret!=1\n") g_stop = 1;
  };
  bt_batch_test(path_.c_str());
  EXPECT_EQ(gui_record().count_logged("ret!=1\n"), 1);

  gui_record().on_log = nullptr;
  gui_record().clear();
  bt_batch_test((path_ + ".missing").c_str());
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "Can't open puzzle\n");
  EXPECT_EQ(gui_record().logs[0].kind, 4);
  EXPECT_EQ(g_stop, 1);
}

}  // namespace
