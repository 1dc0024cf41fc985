// Pasted grids: the blocks a pasted text is read as (puzzle lines, pencil-mark
// grids, candidate layers, letter templates), the state they leave, the round
// trip through the grid texts, and malformed texts, which must leave the cube,
// the solution count, the edit buffer and the undo ring exactly as they were.
#include "engine/view/paste_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/copy_texts.h"
#include "engine/view/grid_transform.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/solver_support.h"
#include "tests/support/list_rows.h"

namespace {

const std::string kPuzzle = ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";
const std::string kSolution = "652483917978162435314975628825736149791824563436519872269348751547291386183657294";

// The puzzle with only its first n givens.
std::string first_givens(int n) {
  std::string s = kPuzzle;
  for (char& ch : s)
    if (ch != '.' && n-- <= 0) ch = '.';
  return s;
}

// 81 cell texts as a grid: nine lines of cells separated by spaces.
std::string grid_of(const std::vector<std::string>& cells) {
  std::string s;
  for (int i = 0; i < 81; i++) {
    s += cells[static_cast<size_t>(i)];
    s += i % 9 == 8 ? "\n" : " ";
  }
  return s;
}

// The candidates of a cell as digits ("" none), values as "=d".
std::string cell_state(int cell) {
  std::string s;
  for (int d = 0; d < 9; d++) {
    const uint8_t b = g_cube[cell * 9 + d] & CUBE_STATE_MASK;
    if (b == CUBE_VALUE) s += "=" + std::to_string(d + 1);
    if (b == CUBE_OPEN) s += static_cast<char>('1' + d);
  }
  return s;
}

std::string values_line() {
  std::string s(81, '0');
  for (int c = 0; c < NCANDS; c++)
    if ((g_cube[c] & CUBE_STATE_MASK) == CUBE_VALUE) s[static_cast<size_t>(c / 9)] = static_cast<char>('1' + c % 9);
  return s;
}

// What a failed paste must leave alone.
struct Snapshot {
  std::vector<uint8_t> cube, paths, pools, undo;
  int solutions, path_count, cur_path, undo_pos, undo_first, undo_top, undo_depth;
  static Snapshot take() {
    Snapshot s;
    s.cube.assign(g_cube, g_cube + NCANDS);
    const auto* p = reinterpret_cast<const uint8_t*>(g_paths);
    s.paths.assign(p, p + sizeof(LogicPath) * static_cast<size_t>(g_path_count));
    const auto* q = reinterpret_cast<const uint8_t*>(g_setbits_pool);
    s.pools.assign(q, q + sizeof g_setbits_pool);
    const auto* u = reinterpret_cast<const uint8_t*>(g_undo_grids);
    s.undo.assign(u, u + sizeof g_undo_grids);
    s.solutions = g_solution_count;
    s.path_count = g_path_count;
    s.cur_path = g_cur_path;
    s.undo_pos = g_undo_pos;
    s.undo_first = g_undo_first;
    s.undo_top = g_undo_top;
    s.undo_depth = g_undo_depth;
    return s;
  }
  void expect_same(const Snapshot& o, const std::string& what) const {
    EXPECT_TRUE(cube == o.cube) << what << ": cube changed";
    EXPECT_EQ(solutions, o.solutions) << what;
    EXPECT_EQ(path_count, o.path_count) << what;
    EXPECT_EQ(cur_path, o.cur_path) << what;
    EXPECT_TRUE(paths == o.paths && pools == o.pools) << what << ": edit buffer changed";
    EXPECT_TRUE(undo == o.undo && undo_pos == o.undo_pos && undo_first == o.undo_first && undo_top == o.undo_top &&
                undo_depth == o.undo_depth)
        << what << ": undo ring changed";
  }
};

class PasteGrid : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    reset_edit_buffer();
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
    ASSERT_EQ(new_path(1), 1);
    reset_undo(0);
    g_logic_mode = MODE_TRUTHS;
    // A position of its own, so that a failed paste has something to keep.
    oracle::load_puzzle(kPuzzle);
    oracle::rebuild();
    g_solution_count = 5;
    push_undo(0, 1);
    gui_record().clear();
  }

  static int paste(const std::string& text) {
    std::memset(g_paste_text, 0, PASTE_TEXT_SIZE);
    std::memcpy(g_paste_text, text.data(), std::min(text.size(), static_cast<size_t>(PASTE_TEXT_SIZE - 1)));
    return paste_grid();
  }
  static bool logged(const std::string& text) { return gui_record_snapshot().logged(text); }
  static std::string logs() { return gui_record_snapshot().all_logs(); }
};

// ---- Good input ------------------------------------------------------------------------

TEST_F(PasteGrid, GoodTextsLoadAsTheirKindOfBlock) {
  std::vector<std::string> pm(81, "123456789");
  pm[0] = "7";
  pm[1] = "17";
  pm[2] = ".";
  std::vector<std::string> layer(81), letters(81);
  for (int i = 0; i < 81; i++) {
    layer[static_cast<size_t>(i)] = i % 7 == 0 ? "." : std::string(1, static_cast<char>('1' + i % 6));
    letters[static_cast<size_t>(i)] = i % 10 == 0 ? "." : std::string(1, static_cast<char>('A' + i % 9));
  }
  std::vector<std::string> ten_letters = letters;
  ten_letters[5] = "J";

  struct Case {
    const char* name;
    std::string text;
    const char* input_line;  // the "Input" line, or null when none
    const char* message;     // a further line the paste must log
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"puzzle line, 17+ givens", kPuzzle, "Input 1 puzzle \n", "Paste Puzzle",
       [] {
         EXPECT_EQ(g_solution_count, 1);
         char givens[128] = {};
         givens_text(givens);
         std::string want = kPuzzle;
         for (char& ch : want)
           if (ch == '.') ch = '0';
         EXPECT_EQ(std::string(givens, 81), want);
         for (int cell = 0; cell < 81; cell++)
           if (kPuzzle[static_cast<size_t>(cell)] != '.') {
             EXPECT_EQ(cell_state(cell), std::string("=") + kPuzzle[static_cast<size_t>(cell)]);
           }
       }},
      {"puzzle line, 16 givens", first_givens(16), "Input , 1 grid\n", "Improper Grid\n", nullptr},
      {"82 cells through paste_grid", kPuzzle + ".", "Input , 1 grid\n", nullptr, nullptr},
      {"pencil-mark grid", grid_of(pm), "Input , 1 grid\n", nullptr,
       [] {
         EXPECT_EQ(cell_state(0), "=7");
         EXPECT_EQ(cell_state(1), "17");
         EXPECT_EQ(cell_state(2), "");
         EXPECT_EQ(cell_state(3), "123456789");
         EXPECT_EQ(g_path_count, 1);
         EXPECT_EQ(g_logic_mode & MODE_AUTO, 0u);
       }},
      {"candidate layer", grid_of(layer), "Input , 1 grid\n", "Layer Loaded\n",
       [] {
         EXPECT_EQ(cell_state(0), "");
         EXPECT_EQ(cell_state(1), "2");
         EXPECT_EQ(cell_state(6), "1");
         EXPECT_EQ(g_solution_count, 0);
       }},
      {"letter template", grid_of(letters), "Input , 1 grid\n", "Template Loaded\n",
       [] {
         EXPECT_TRUE(gui_record_snapshot().logged("Temlate Read\n"));
         EXPECT_EQ(cell_state(0), "");
         EXPECT_EQ(cell_state(1), "1");  // 'B', the first letter seen
         EXPECT_EQ(cell_state(2), "2");
         EXPECT_EQ(cell_state(9), "9");  // 'A', the ninth
         EXPECT_EQ(g_solution_count, 0);
       }},
      {"template with a tenth letter", grid_of(ten_letters), "Input , 1 grid\n", "Improper Grid\n",
       [] { EXPECT_FALSE(gui_record_snapshot().logged("Temlate Read\n")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(paste(c.text), 1);
    if (c.input_line) {
      EXPECT_TRUE(logged(c.input_line)) << logs();
    }
    if (c.message) {
      EXPECT_NE(logs().find(c.message), std::string::npos) << logs();
    }
    if (c.check) c.check();
  }
}

TEST_F(PasteGrid, PastePuzzleReadsNoMoreThan82CellsAndRefusesThe82nd) {
  for (const std::string& text : {kPuzzle + "1", kPuzzle + std::string(200, '5')}) {
    SetUp();
    const Snapshot before = Snapshot::take();
    std::strcpy(g_paste_text, text.c_str());
    EXPECT_EQ(paste_puzzle(0, 1), 0);
    EXPECT_TRUE(logged("Bad Puzzle\n"));
    Snapshot::take().expect_same(before, text.substr(81));
  }
  SetUp();
  std::strcpy(g_paste_text, (kPuzzle.substr(0, 30) + "\n|  *  |\n" + kPuzzle.substr(30)).c_str());
  EXPECT_EQ(paste_puzzle(0, 0), 1);
  EXPECT_EQ(values_line().substr(0, 9), "050083017");
}

TEST_F(PasteGrid, ALayerDoesNotAffectTheNextPaste) {
  std::vector<std::string> layer(81), pm(81, "123456789");
  for (int i = 0; i < 81; i++) layer[static_cast<size_t>(i)] = std::string(1, static_cast<char>('1' + i % 6));
  pm[40] = "5";
  ASSERT_EQ(paste(grid_of(layer)), 1);
  ASSERT_TRUE(logged("Layer Loaded\n"));
  gui_record().clear();
  ASSERT_EQ(paste(grid_of(pm)), 1);
  EXPECT_FALSE(logged("Layer Loaded\n"));
  EXPECT_EQ(cell_state(40), "=5");
  EXPECT_EQ(cell_state(0), "123456789");
}

// The stored givens after a paste belong to what was pasted: a puzzle's (or
// a grid's) values that fix one solution, else none; the givens of the puzzle
// before the paste never stay under a pasted grid. A paste that fails leaves
// them as they were.
TEST_F(PasteGrid, APasteThatFixesNoOneSolutionLeavesNoGivens) {
  const std::string other = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";
  const auto zeros_of = [](std::string line) {
    for (char& ch : line)
      if (ch == '.') ch = '0';
    return line;
  };
  std::vector<std::string> pm(81, "123456789"), layer(81), letters(81), solved_pm(81);
  pm[0] = "7";
  for (int i = 0; i < 81; i++) {
    const size_t k = static_cast<size_t>(i);
    layer[k] = std::string(1, static_cast<char>('1' + i % 6));
    letters[k] = i % 10 == 0 ? "." : std::string(1, static_cast<char>('A' + i % 9));
    solved_pm[k] = kPuzzle[k] != '.' ? std::string(1, kPuzzle[k]) : "123456789";
  }
  struct Case {
    const char* name;
    std::string text;
    std::string givens;  // the givens after the paste (zeros: none)
  };
  const std::string none(81, '0');
  const std::vector<Case> cases = {
      {"a pencil-mark grid of many solutions", grid_of(pm), none},
      {"a candidate layer", grid_of(layer), none},
      {"a letter template", grid_of(letters), none},
      {"a puzzle line of several solutions", first_givens(17), none},
      {"a pencil-mark grid whose values fix one solution", grid_of(solved_pm), zeros_of(kPuzzle)},
      {"a puzzle line and its grid", kPuzzle + "\n" + grid_of(pm), zeros_of(kPuzzle)},
      {"a grid that is cut short", grid_of(pm).substr(0, 150), zeros_of(other)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    oracle::load_puzzle(other);
    pack_givens();
    paste(c.text);
    char givens[128] = {};
    givens_text(givens);
    EXPECT_EQ(std::string(givens, 81), c.givens) << logs();
    if (c.givens == none) {
      EXPECT_NE(g_solution_count, 1) << logs();
    }
  }
}

// A state of kPuzzle as a pencil-mark grid: the givens, three more cells
// solved (r1c1, r1c3, r1c4), the rest open with the solution's candidate
// and one more.
std::string state_grid() {
  std::vector<std::string> cells(81);
  for (int i = 0; i < 81; i++) {
    const char sol = kSolution[static_cast<size_t>(i)];
    if (kPuzzle[static_cast<size_t>(i)] != '.' || i == 0 || i == 2 || i == 3) {
      cells[static_cast<size_t>(i)] = std::string(1, sol);
    } else {
      const char other = sol == '9' ? '1' : static_cast<char>(sol + 1);
      cells[static_cast<size_t>(i)] = std::string(1, std::min(sol, other)) + std::max(sol, other);
    }
  }
  return grid_of(cells);
}

TEST_F(PasteGrid, APuzzleAndAPencilMarkGridLoadTheGridOverThePuzzlesGivens) {
  ASSERT_EQ(paste(kPuzzle + "\n\n" + state_grid()), 1);
  EXPECT_TRUE(logged("Input 1 puzzle , 1 grid\n")) << logs();
  // The puzzle's givens are the givens; the grid's own values are open singles.
  char givens[128] = {};
  givens_text(givens);
  std::string want = kPuzzle;
  for (char& ch : want)
    if (ch == '.') ch = '0';
  EXPECT_EQ(std::string(givens, 81), want);
  EXPECT_EQ(cell_state(1), "=5");
  EXPECT_EQ(cell_state(0), "6");
  EXPECT_EQ(cell_state(3), "4");
  EXPECT_EQ(cell_state(4), "=8");
  EXPECT_EQ(cell_state(5), "=3");
  EXPECT_EQ(cell_state(6), "19");
}

TEST_F(PasteGrid, GridTextsPastedBackGiveTheSamePosition) {
  // A real position: the puzzle with its givens' peers removed and a few more
  // candidates gone, no cell left with a single open candidate.
  oracle::load_puzzle(first_givens(30));
  for (int cell = 0; cell < 81; cell++) {
    int open = 0;
    for (int d = 0; d < 9; d++) open += (g_cube[cell * 9 + d] & CUBE_OPEN) ? 1 : 0;
    if (open > 3) g_cube[cell * 9 + (kSolution[static_cast<size_t>(cell)] - '1' + 1) % 9] &= ~CUBE_OPEN;
  }
  // A cell with one open candidate reads back as a value: make it one.
  for (int cell = 0; cell < 81; cell++) {
    const std::string s = cell_state(cell);
    if (s.size() == 1) g_cube[cell * 9 + s[0] - '1'] = CUBE_VALUE;
  }
  std::vector<std::string> before(81);
  for (int cell = 0; cell < 81; cell++) before[static_cast<size_t>(cell)] = cell_state(cell);
  char text[GRID_TEXT_SIZE];
  grid_text(text, 2);
  gui_record().clear();
  ASSERT_EQ(paste(text), 1);
  for (int cell = 0; cell < 81; cell++) EXPECT_EQ(cell_state(cell), before[static_cast<size_t>(cell)]) << cell;

  // The puzzle line gives the same givens back.
  SetUp();
  oracle::load_puzzle(first_givens(30));
  const std::string values = values_line();
  grid_text(text, 1);
  ASSERT_EQ(paste(text), 1);
  EXPECT_TRUE(logged("Input 1 puzzle \n")) << logs();
  EXPECT_EQ(values_line(), values);
}

// Every copy that carries a state, read back over another puzzle with its
// givens. The grid with its puzzle line gives the state itself: its givens (on
// the "original" line once more than the givens are solved), or none for a
// grid entered by hand, its values, and its open candidates, also where a
// cell keeps one. The puzzle line carries the values alone: they come back as
// the givens, with the candidates their peers leave. A puzzle file record, the
// puzzle clipboard and the backup carry the cube byte for byte. (The
// pencil-mark grid alone cannot tell a cell with one open candidate from a
// value; the test above reads it back on a state without such cells.)
class PasteRoundTrip : public PasteGrid {
 protected:
  void SetUp() override {
    PasteGrid::SetUp();
    ASSERT_TRUE(solver::ready_solver());
    if (folder_.empty()) {
      char tmpl[] = "/tmp/vorel-paste-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      folder_ = tmpl;
    }
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", folder_.c_str());
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", folder_.c_str());
    g_explorer_folder = 0;
  }
  void TearDown() override {
    g_home_dir[0] = 0;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // An empty puzzle file of that name in the test's folder, made current.
  void fresh_pfile(const char* name) const {
    std::filesystem::remove(folder_ / name);
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", name);
    ASSERT_EQ(new_pfile(folder_.c_str(), name), 1);
  }

  std::filesystem::path folder_;
};

TEST_F(PasteRoundTrip, EveryCopyOfAStateReadsBackAsThatState) {
  // A puzzle the step solver finishes with logic beyond singles: the grids
  // after its singles, after its first logic step, and its last.
  const char* const hard = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";
  solver::load(hard);
  g_solver_window_open = 1;
  set_step_index(0);
  g_path_count = 0;
  new_path(1);
  step_solver(1);
  g_solver_window_open = 0;
  std::vector<uint8_t> after_singles, before_logic, after_logic, final_grid;
  SetBits logic_truths{}, logic_links{};
  for (int i = 0; i < g_step_total; i++) {
    const std::vector<uint8_t> next(g_step_grids[i + 1], g_step_grids[i + 1] + NCANDS);
    const StepStatus& st = g_step_statuses[i];
    if (st.status_bits == 1 && after_singles.empty()) after_singles = next;
    if (st.status_bits == 0 && st.truths > 0 && after_logic.empty()) {
      before_logic.assign(g_step_grids[i], g_step_grids[i] + NCANDS);
      after_logic = next;
      logic_truths = g_step_logic[i][0];
      logic_links = g_step_logic[i][1];
    }
  }
  ASSERT_GT(g_step_total, 2);
  ASSERT_EQ(g_step_statuses[g_step_total - 1].status_bits, 2) << g_step_statuses[g_step_total - 1].status_line;
  final_grid.assign(g_step_grids[g_step_total], g_step_grids[g_step_total] + NCANDS);
  ASSERT_FALSE(after_singles.empty());
  ASSERT_FALSE(after_logic.empty());

  const auto on_hard = [hard](const std::vector<uint8_t>& grid) {
    return [hard, grid] {
      oracle::load_puzzle(hard);
      pack_givens();
      std::memcpy(g_cube, grid.data(), NCANDS);
    };
  };
  // The step's logic as the current path on its grid, evaluated: the copy
  // marks its eliminations and assignments.
  const auto logic_shown = [&, on_hard] {
    on_hard(before_logic)();
    oracle::rebuild();
    *path_truths(0) = logic_truths;
    *path_links(0) = logic_links;
    make_path_lists(0, 1);
    eval_path(0, 1);
    g_stop = 1;
    int marked = 0;
    for (int c = 0; c < NCANDS; c++) marked += (g_result_flags[c] & (RESULT_ELIM | RESULT_ASSIGN)) ? 1 : 0;
    ASSERT_GT(marked, 0);
  };
  // kPuzzle with each cell of cells solved (its digit gone from its peers),
  // or left with its solution's candidate alone when open_single says so.
  const auto on_puzzle = [](std::vector<int> cells, std::function<bool(int)> open_single) {
    return [cells, open_single] {
      oracle::load_puzzle(kPuzzle);
      pack_givens();
      for (int cell : cells) {
        const int c = cell * 9 + kSolution[static_cast<size_t>(cell)] - '1';
        for (int d = 0; d < 9; d++)
          if (g_cube[cell * 9 + d] != CUBE_VALUE) g_cube[cell * 9 + d] = CUBE_ELIMINATED;
        g_cube[c] = open_single(cell) ? CUBE_OPEN : CUBE_VALUE;
        if (!open_single(cell)) eliminate_peers(c);
      }
    };
  };
  std::vector<int> open_cells, all_cells;
  for (int cell = 0; cell < 81; cell++) {
    all_cells.push_back(cell);
    if (kPuzzle[static_cast<size_t>(cell)] == '.') open_cells.push_back(cell);
  }
  const auto none = [](int) { return false; };
  // By hand: a few cells solved, candidates that are not the solution's
  // taken out of cells that keep two or more, one cell down to one.
  const auto by_hand = [on_puzzle, none] {
    on_puzzle({0, 2, 3, 79}, none)();
    for (int cell = 0; cell < 81; cell += 4) {
      int open = 0;
      for (int d = 0; d < 9; d++) open += (g_cube[cell * 9 + d] & CUBE_OPEN) ? 1 : 0;
      const int keep = cell == 8 ? 1 : 2;
      for (int d = 0; d < 9 && open > keep; d++) {
        uint8_t& b = g_cube[cell * 9 + d];
        if ((b & CUBE_OPEN) && d != kSolution[static_cast<size_t>(cell)] - '1') {
          b = CUBE_ELIMINATED;
          open--;
        }
      }
    }
  };
  // A grid entered by hand, without givens: values placed on an empty grid
  // (their digits gone from their peers), and, when singles says so, cells
  // left open with their solution's candidate alone.
  const auto hand_grid = [](std::vector<int> values, std::vector<int> singles) {
    return [values, singles] {
      oracle::load_puzzle(std::string(81, '0'));
      clear_givens();
      for (int cell : values) {
        const int c = cell * 9 + kSolution[static_cast<size_t>(cell)] - '1';
        for (int d = 0; d < 9; d++) g_cube[cell * 9 + d] = CUBE_ELIMINATED;
        g_cube[c] = CUBE_VALUE;
        eliminate_peers(c);
      }
      for (int cell : singles)
        for (int d = 0; d < 9; d++)
          g_cube[cell * 9 + d] = d == kSolution[static_cast<size_t>(cell)] - '1' ? CUBE_OPEN : CUBE_ELIMINATED;
    };
  };
  std::vector<int> given_cells = {0, 2, 3};  // kPuzzle's givens and three more: one solution
  for (int cell = 0; cell < 81; cell++)
    if (kPuzzle[static_cast<size_t>(cell)] != '.') given_cells.push_back(cell);
  // The candidate editor's new grid: values placed by hand, every other cell
  // without candidates, the first row empty.
  const auto values_alone = [] {
    oracle::load_puzzle(std::string(81, '0'));
    clear_givens();
    std::memset(g_cube, CUBE_ELIMINATED, NCANDS);
    for (int cell : {10, 20, 40, 80}) g_cube[cell * 9 + kSolution[static_cast<size_t>(cell)] - '1'] = CUBE_VALUE;
  };
  // kPuzzle with all but its first ten givens taken out again by hand (each
  // such cell open with every candidate): its givens stay stored, but too few
  // values are left for a puzzle line.
  const auto givens_taken_out = [on_puzzle, none] {
    on_puzzle({}, none)();
    int kept = 0;
    for (int cell = 0; cell < 81; cell++)
      if (kPuzzle[static_cast<size_t>(cell)] != '.' && kept++ >= 10) std::memset(g_cube + cell * 9, CUBE_OPEN, 9);
  };
  // What of the state comes back through the grid and its puzzle line.
  enum class Head {
    kGivens,    // its givens: the puzzle line (after its "original" line)
    kNoGivens,  // no givens: the givens line of zeros, then its values
  };
  struct State {
    const char* name;
    std::function<void()> make;
    Head head = Head::kGivens;
    // false: the puzzle line of the values is refused as a puzzle (too few
    // values, or no solution)
    bool puzzle_line = true;
  };
  const std::vector<State> states = {
      {"fresh", on_puzzle({}, none)},
      {"after the solver's singles", on_hard(after_singles)},
      {"the solver's first logic step shown on its grid", logic_shown},
      {"after the solver's first logic step", on_hard(after_logic)},
      {"values and eliminations by hand", by_hand},
      {"values placed, transposed", [on_puzzle, none] {
         on_puzzle({0, 2, 3, 79}, none)();
         transpose_grid();
       }},
      {"every open cell down to one candidate, no value added", on_puzzle(open_cells, [](int) { return true; })},
      {"all cells solved", on_puzzle(all_cells, none)},
      {"a wrong value placed (no solution), an open cell down to one candidate", [on_puzzle] {
         on_puzzle({2, 3}, [](int cell) { return cell == 3; })();
         // r1c1 holds 9 where the solution has 6 (9 is still a candidate there).
         for (int d = 0; d < 9; d++) g_cube[d] = d == 8 ? CUBE_VALUE : CUBE_ELIMINATED;
         eliminate_peers(8);
       },
       Head::kGivens, false},
      {"all but one solved, that one with one candidate", on_puzzle(all_cells, [](int cell) { return cell == 0; })},
      {"the step solver's final state", on_hard(final_grid)},
      {"a grid entered by hand, without givens", hand_grid({0, 10, 20, 40, 80}, {}), Head::kNoGivens, false},
      {"a grid entered by hand with an open cell of one candidate", hand_grid({0, 10, 20, 40, 80}, {30}),
       Head::kNoGivens, false},
      {"a grid entered by hand whose values fix one solution", hand_grid(given_cells, {}), Head::kNoGivens},
      {"a grid entered by hand, values alone, the first row empty", values_alone, Head::kNoGivens, false},
      {"stored givens taken out by hand, too few values left", givens_taken_out, Head::kNoGivens, false},
  };

  struct Cell {
    int value;      // 1-9, 0 none
    unsigned open;  // bit d - 1 for each open candidate d
    bool operator==(const Cell& o) const { return value == o.value && open == o.open; }
  };
  const auto cells_now = [] {
    std::vector<Cell> out(81);
    for (int c = 0; c < NCANDS; c++) {
      const uint8_t b = g_cube[c] & CUBE_STATE_MASK;
      if (b == CUBE_VALUE) out[static_cast<size_t>(c / 9)].value = c % 9 + 1;
      if (b == CUBE_OPEN) out[static_cast<size_t>(c / 9)].open |= 1u << (c % 9);
    }
    return out;
  };
  const auto givens_now = [] {
    char text[128] = {};
    givens_text(text);
    return std::string(text, 81);
  };

  // Each copy writes the state out, then reads it back into the model; what
  // it carries: the values alone, the state, or the cube's bytes.
  enum class Carries { Values, State, Bytes };
  std::string text;
  const auto copy_text = [&text](int type) {
    char buffer[GRID_TEXT_SIZE];
    grid_text(buffer, type);
    text = buffer;
  };
  char title[PFILE_TITLE_SIZE + 8];
  struct Copy {
    const char* name;
    Carries carries;
    std::function<void()> write, read;
  };
  const std::vector<Copy> copies = {
      {"the puzzle line", Carries::Values, [&] { copy_text(1); }, [&] { ASSERT_EQ(paste(text), 1) << text; }},
      {"the grid and its puzzle line", Carries::State, [&] { copy_text(3); },
       [&] { ASSERT_EQ(paste(text), 1) << text; }},
      {"a puzzle file", Carries::Bytes,
       [&] {
         fresh_pfile("state.sud");
         ASSERT_EQ(save_puzzle(-1, "state"), 1);
       },
       [&] { ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE), 1); }},
      {"the puzzle clipboard", Carries::Bytes,
       [&] {
         fresh_pfile("from.sud");
         ASSERT_EQ(save_puzzle(-1, "state"), 1);
         const uint16_t first = 0;
         ASSERT_EQ(copy_records(&first, 1, list_now()), 1);
       },
       [&] {
         fresh_pfile("to.sud");
         ASSERT_EQ(paste_records(0, list_now()), 1);
         ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE), 1);
       }},
      {"the backup", Carries::Bytes, [] { backup_puzzle(); }, [&] { ASSERT_EQ(load_puzzle(0, title, LOAD_BACKUP), 1); }},
  };

  for (const State& state : states) {
    for (const Copy& copy : copies) {
      // A few values are no puzzle: the puzzle line of them is refused as one
      // (a line of 16 digits or fewer is read as a grid).
      if (!state.puzzle_line && copy.carries == Carries::Values) continue;
      SCOPED_TRACE(std::string(state.name) + ", " + copy.name);
      SetUp();
      g_view_flags = 1;  // a record's settings, not only its stored logic
      state.make();
      oracle::rebuild();
      const std::vector<Cell> cells = cells_now();
      const std::vector<uint8_t> cube(g_cube, g_cube + NCANDS);
      const std::string givens = givens_now();
      const std::string values = values_line();
      copy.write();
      std::vector<Cell> want_cells = cells;
      std::string want_givens = givens;
      if (copy.carries == Carries::State) {
        // The "original" line stands exactly when more than the givens are
        // solved; without givens that come back the text opens with a givens
        // line of zeros so marked, then the values.
        if (state.head == Head::kGivens) {
          EXPECT_EQ(text.find(" original\r\n") != std::string::npos, values != givens) << text;
        } else {
          EXPECT_EQ(text.rfind(std::string(81, '0') + " original\r\n" + values + "\r\n+-", 0), 0u) << text;
          want_givens = std::string(81, '0');
        }
      }
      if (copy.carries == Carries::Values) {
        oracle::load_puzzle(values);
        want_cells = cells_now();
        want_givens = values;
      }

      // Another puzzle with its givens stands before the read: givens that
      // the read leaves alone would show.
      oracle::load_puzzle(hard);
      pack_givens();
      gui_record().clear();
      copy.read();
      EXPECT_EQ(logs().find("Invalid"), std::string::npos) << logs();
      EXPECT_FALSE(logged(PASTE_FIRST_PUZZLE_ONLY)) << text;
      EXPECT_EQ(givens_now(), want_givens) << text;
      const std::vector<Cell> got = cells_now();
      std::string wrong;
      for (int cell = 0; cell < 81; cell++) {
        const Cell& g = got[static_cast<size_t>(cell)];
        const Cell& w = want_cells[static_cast<size_t>(cell)];
        if (!(g == w))
          wrong += " r" + std::to_string(cell / 9 + 1) + "c" + std::to_string(cell % 9 + 1) + " value " +
                   std::to_string(g.value) + " open " + std::to_string(g.open) + " (want " + std::to_string(w.value) +
                   ", " + std::to_string(w.open) + ")";
      }
      EXPECT_EQ(wrong, "") << text;
      if (copy.carries == Carries::Bytes) {
        EXPECT_TRUE(std::equal(cube.begin(), cube.end(), g_cube));
      }
    }
  }
}

// A line of exactly 81 cells, the first line with cells, ends its puzzle
// block at its line end (a " original" after the cells is no cells); the
// texts without such a line are read as before.
TEST_F(PasteGrid, APuzzleLineEndsItsBlockAtItsLineEnd) {
  std::string zeros = kPuzzle;
  for (char& ch : zeros)
    if (ch == '.') ch = '0';
  std::vector<std::string> pm(81, "123456789");
  pm[0] = "7";
  pm[2] = "19";
  const std::string grid = grid_of(pm);
  const std::string separator_line = "+" + std::string(100, '-') + "+";
  const auto givens_are = [](const std::string& line) {
    return [line] {
      char givens[128] = {};
      givens_text(givens);
      std::string want = line;
      for (char& ch : want)
        if (ch == '.') ch = '0';
      EXPECT_EQ(std::string(givens, 81), want);
    };
  };
  // The grid is the state: its value stands as a value without a puzzle, as
  // an open candidate under one.
  const auto grid_loaded = [](bool under_puzzle) {
    return [under_puzzle] {
      EXPECT_EQ(cell_state(0), under_puzzle ? "7" : "=7");
      EXPECT_EQ(cell_state(2), "19");
      EXPECT_EQ(cell_state(3), "123456789");
    };
  };
  struct Case {
    const char* name;
    std::string text;
    const char* input_line;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      // Ended by its line end.
      {"puzzle line, then a grid", kPuzzle + "\n" + grid, "Input 1 puzzle , 1 grid\n", [&] {
         givens_are(kPuzzle)();
         grid_loaded(true)();
       }},
      {"puzzle line of zeros, then a grid (CR LF)", zeros + "\r\n" + grid, "Input 1 puzzle , 1 grid\n", [&] {
         givens_are(kPuzzle)();
         grid_loaded(true)();
       }},
      {"two puzzle lines", zeros + "\n" + kPuzzle, "Input 2 puzzles \n", givens_are(kPuzzle)},
      {"givens marked original, alone", zeros + " original", "Input 1 puzzle \n", givens_are(kPuzzle)},
      {"givens marked original, then a puzzle line", zeros + " original\n" + kPuzzle + "\n", "Input 2 puzzles \n",
       givens_are(kPuzzle)},
      // As before: a puzzle up to its blank line, or no puzzle line at all.
      {"puzzle line and layout up to a blank line, then a grid", kPuzzle + "\n" + separator_line + "\n\n" + grid,
       "Input 1 puzzle , 1 grid\n", [&] {
         givens_are(kPuzzle)();
         grid_loaded(true)();
         EXPECT_FALSE(logged("Bad Puzzle\n"));
       }},
      {"16 givens on the line, then a grid", first_givens(16) + "\n" + grid, "Input , 1 grid\n", nullptr},
      {"82 cells on the line, then a grid", kPuzzle + ".\n" + grid, "Input , 1 grid\n", nullptr},
      {"a cell after the mark", zeros + " original.\n" + grid, "Input , 1 grid\n", nullptr},
      {"another word after the cells", zeros + " Original\n" + grid, "Input , 1 grid\n", nullptr},
      {"a cell before the line", ".\n" + kPuzzle + "\n" + grid, "Input , 1 grid\n", nullptr},
      {"blank first, then the grid alone", "\n\n" + grid, "Input , 1 grid\n", grid_loaded(false)},
      // No givens: a givens line of zeros so marked, then the values (any
      // number of them), then the grid; its single digit is a value only
      // where the values line has it.
      {"no givens, the grid's digit among the values (LF, spaces at the line ends)",
       std::string(81, '0') + " original \n7" + std::string(80, '0') + "\t\n" + grid, "Input , 1 grid\n",
       [&] {
         givens_are(std::string(81, '0'))();
         grid_loaded(false)();
       }},
      {"no givens, the grid's digit not among the values",
       "\r\n" + std::string(81, '.') + " original\r\n" + std::string(81, '.') + "\r\n" + grid, "Input , 1 grid\n",
       [&] {
         givens_are(std::string(81, '0'))();
         grid_loaded(true)();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Givens of the puzzle before the paste, which no case keeps.
    oracle::load_puzzle(first_givens(20));
    pack_givens();
    paste(c.text);
    EXPECT_TRUE(logged(c.input_line)) << logs();
    if (c.check) c.check();
  }
}

// A text of several puzzles is a puzzle and its state only when one holds
// every given of the other with its digit: then the puzzle gives the givens
// and the state the cells (a state line's values; a pencil-mark grid's cells,
// its own values open singles). Any other text of puzzles, such as a list of
// them one a line, loads its first puzzle alone, as that puzzle pasted alone
// does, and says so. Each given holds its digit in every case.
TEST_F(PasteGrid, APuzzleLoadsWithItsOwnStateOnlyAndAListLoadsItsFirstPuzzleAlone) {
  // Another puzzle, of the digits 1-8 (loaded first of two by the digit rule).
  const std::string other = "4.....8.5.3..........7......2.....6.....8.4......1.......6.3.7.5..2.....1.4......";
  const std::string third = "1.......2.9.4...5...6...7...5.9.3.......7.......85..4.7.....6...3...9.8...2.....1";
  std::string state = kPuzzle;  // three more cells solved
  for (size_t cell : {0u, 2u, 3u}) state[cell] = kSolution[cell];
  std::string zeros = kPuzzle;
  for (char& ch : zeros)
    if (ch == '.') ch = '0';
  // A whole grid written one digit a cell, cells apart, and in nine lines of
  // nine digits.
  const auto spaced = [](const std::string& line) {
    std::vector<std::string> cells;
    for (char ch : line) cells.emplace_back(1, ch);
    return grid_of(cells);
  };
  const auto nine_lines = [](const std::string& line) {
    std::string s;
    for (size_t r = 0; r < 9; r++) s += line.substr(r * 9, 9) + "\n";
    return s;
  };
  std::string transposed = kSolution;  // a solved grid that holds other digits in kPuzzle's givens
  for (size_t cell = 0; cell < 81; cell++) transposed[cell] = kSolution[(cell % 9) * 9 + cell / 9];
  const auto dots_to_zeros = [](std::string line) {
    for (char& ch : line)
      if (ch == '.') ch = '0';
    return line;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string givens, values;  // as puzzle lines
    bool first_alone;            // the first puzzle alone, and the line that says so
  };
  const std::vector<Case> cases = {
      {"puzzle, then its state", kPuzzle + "\n" + state + "\n", kPuzzle, state, false},
      {"puzzle, then its state (CR LF)", kPuzzle + "\r\n" + state + "\r\n", kPuzzle, state, false},
      {"state, then its puzzle", state + "\n" + kPuzzle, kPuzzle, state, false},
      {"givens marked original, then the state", zeros + " original\r\n" + state + "\r\n", kPuzzle, state, false},
      {"puzzle, blank line, its pencil-mark grid", kPuzzle + "\n\n" + state_grid(), kPuzzle, kPuzzle, false},
      {"puzzle, its pencil-mark grid", kPuzzle + "\n" + state_grid(), kPuzzle, kPuzzle, false},
      {"two unrelated puzzles", kPuzzle + "\n" + other + "\n", kPuzzle, kPuzzle, true},
      {"two unrelated puzzles, the other first", other + "\n" + kPuzzle + "\n", other, other, true},
      {"two unrelated puzzles (CR LF)", kPuzzle + "\r\n" + other + "\r\n", kPuzzle, kPuzzle, true},
      {"two unrelated puzzles, a blank line between", kPuzzle + "\n\n" + other, kPuzzle, kPuzzle, true},
      {"two unrelated puzzles, a blank line between (CR LF)", kPuzzle + "\r\n\r\n" + other + "\r\n", kPuzzle,
       kPuzzle, true},
      {"two unrelated puzzles, then a pencil-mark grid", kPuzzle + "\n" + other + "\n\n" + state_grid(), kPuzzle,
       kPuzzle, true},
      {"three puzzles", kPuzzle + "\n" + other + "\n" + third + "\n", kPuzzle, kPuzzle, true},
      {"puzzle, its state and another puzzle", kPuzzle + "\n" + state + "\n" + other + "\n", kPuzzle, kPuzzle,
       true},
      // A grid of single digits on the line right after a puzzle line whose
      // digits it holds is that puzzle's state as a grid (the pencil-mark
      // grid under the grid-and-puzzle copy): its other digits are open
      // single candidates. Elsewhere it is a puzzle.
      {"puzzle, its solution as a grid on the next line", kPuzzle + "\n" + spaced(kSolution), kPuzzle, kPuzzle,
       false},
      {"puzzle, its solution as a grid on the next line (CR LF)", kPuzzle + "\r\n" + spaced(kSolution), kPuzzle,
       kPuzzle, false},
      {"puzzle, blank line, its solution as a grid", kPuzzle + "\n\n" + spaced(kSolution), kPuzzle, kSolution,
       false},
      {"puzzle, its solution in nine lines of digits", kPuzzle + "\n" + nine_lines(kSolution), kPuzzle, kSolution,
       false},
      {"puzzle, another solved grid on the next line", kPuzzle + "\n" + spaced(transposed), kPuzzle, kPuzzle, true},
      {"two unrelated puzzles, the second's solution as a grid", other + "\n" + kPuzzle + "\n" + spaced(kSolution),
       other, other, true},
      // The batch's report lines in the dump file: each grid with its mark.
      {"the batch's report lines", zeros + "+\n" + dots_to_zeros(other) + "*\n" + third + "+\n", kPuzzle, kPuzzle,
       true},
      {"the batch's report lines of one grid (CR LF)", zeros + "+\r\n" + zeros + "*\r\n", kPuzzle, kPuzzle, false},
      {"a line of layout characters, then three puzzles",
       "# ---- #\n" + kPuzzle + "\n" + other + "\n" + third + "\n", kPuzzle, kPuzzle, true},
  };
  const auto cube_now = [] { return std::vector<uint8_t>(g_cube, g_cube + NCANDS); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int r = 0; r < 9; r++) g_givens[r] = 0;
    ASSERT_EQ(paste(c.text), 1);
    char givens[128] = {};
    givens_text(givens);
    EXPECT_EQ(std::string(givens, 81), dots_to_zeros(c.givens));
    EXPECT_EQ(values_line(), dots_to_zeros(c.values));
    for (int cell = 0; cell < 81; cell++) {
      if (givens[cell] != '0') {
        EXPECT_EQ(cell_state(cell), std::string("=") + givens[cell]) << cell;
      }
    }
    const GuiRecorder r = gui_record_snapshot();
    const int notices = static_cast<int>(std::count_if(r.logs.begin(), r.logs.end(), [](const auto& line) {
      return line.text == PASTE_FIRST_PUZZLE_ONLY && line.kind == 3;
    }));
    EXPECT_EQ(notices, c.first_alone ? 1 : 0) << logs();
    EXPECT_EQ(logs().find("Invalid"), std::string::npos) << logs();
    if (c.first_alone) {
      EXPECT_TRUE(logged("Input 1 puzzle \n")) << logs();
      // The same state as the first puzzle pasted alone.
      const std::vector<uint8_t> cube = cube_now();
      const int solutions = g_solution_count;
      SetUp();
      ASSERT_EQ(paste(c.givens), 1);
      EXPECT_TRUE(cube_now() == cube);
      EXPECT_EQ(g_solution_count, solutions);
    }
  }

  // A list whose first puzzle does not load changes nothing, as that puzzle
  // alone would not, and claims no puzzle read. A first line of words is no
  // comment to the puzzle reader: its letters are cells of the first puzzle,
  // one puzzle or a list after it.
  struct Failing {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::vector<Failing> failing = {
      {"the first puzzle without a solution", "11" + kPuzzle.substr(2) + "\n" + other + "\n", "No solution.\n"},
      {"a line of words, then three puzzles", "My puzzles\n" + kPuzzle + "\n" + other + "\n" + third + "\n",
       "Bad Puzzle\n"},
      {"a line of words, then two unrelated puzzles", "My puzzles\r\n" + kPuzzle + "\r\n" + other + "\r\n",
       "Bad Puzzle\n"},
      {"a line of words, then one puzzle", "My puzzles\n" + kPuzzle + "\n", "Bad Puzzle\n"},
  };
  for (const Failing& c : failing) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(paste(c.text), 1);
    EXPECT_TRUE(logged(c.message)) << logs();
    EXPECT_FALSE(logged(PASTE_FIRST_PUZZLE_ONLY)) << logs();
    Snapshot::take().expect_same(before, c.name);
  }
}

// ---- Malformed input -----------------------------------------------------------------------

TEST_F(PasteGrid, MalformedTextsLogTheirMessageAndChangeNothing) {
  std::string noise;
  std::mt19937 rng(31);
  for (int i = 0; i < 2998; i++) noise += static_cast<char>(1 + rng() % 255);
  std::string truncated_grid = grid_of(std::vector<std::string>(81, "123"));
  truncated_grid.resize(truncated_grid.size() / 2);
  std::string latin1 = kPuzzle;
  for (char& ch : latin1)
    if (ch == '.') ch = '\xe9';
  std::string nul_middle = kPuzzle;
  nul_middle[40] = 0;
  std::string compact_layer;
  for (int i = 0; i < 81; i++) compact_layer += static_cast<char>('1' + i % 6);

  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "Puzzle not recognized\n"},
      {"one character", "7", "Puzzle not recognized\n"},
      {"80 characters", kPuzzle.substr(0, 80), "Puzzle not recognized\n"},
      {"truncated grid", truncated_grid, "Improper Grid\n"},
      {"80 cells", grid_of(std::vector<std::string>(81, "12")).substr(3), "Improper Grid\n"},
      {"separators only", std::string(300, '|') + std::string(300, ' ') + std::string(300, '\n'), "Improper Grid\n"},
      {"NUL in the middle", nul_middle, "Puzzle not recognized\n"},
      {"Latin-1 for the dots", latin1, "Improper Grid\n"},
      {"Latin-1 only", std::string(200, '\xff'), "Improper Grid\n"},
      {"a layer without separators", compact_layer, "Improper Layer\n"},
      {"no solution", std::string("11") + kPuzzle.substr(2), "No solution.\n"},
      {"noise", noise, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Snapshot before = Snapshot::take();
    const int result = paste(c.text);
    if (c.message) {
      EXPECT_NE(logs().find(c.message), std::string::npos) << logs();
    }
    if (c.message && std::strcmp(c.message, "Puzzle not recognized\n") == 0) {
      EXPECT_EQ(result, 0);
    }
    if (c.message != nullptr || logged("Puzzle not recognized\n") ||
        logs().find("Improper") != std::string::npos || logs().find("No Grid Found") != std::string::npos)
      Snapshot::take().expect_same(before, c.name);
    EXPECT_EQ(g_paste_text[PASTE_TEXT_SIZE - 1], 0);
  }
}

TEST_F(PasteGrid, RandomMutationsOfGoodTextsStayInsideTheirBuffers) {
  std::vector<std::string> pm(81, "19"), layer(81, "12");
  const std::vector<std::string> good = {kPuzzle, kPuzzle + "\n\n" + grid_of(pm), grid_of(layer),
                                         grid_of(std::vector<std::string>(81, "A"))};
  std::mt19937 rng(2024);
  for (int round = 0; round < 150; round++) {
    std::string text = good[rng() % good.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[at] = static_cast<char>(rng() % 256); break;
        case 1: text.erase(at, 1 + rng() % 20); break;
        default: text.insert(at, std::string(1 + rng() % 4, static_cast<char>(rng() % 256))); break;
      }
    }
    SetUp();
    const Snapshot before = Snapshot::take();
    paste(text);
    if (logged("Puzzle not recognized\n")) Snapshot::take().expect_same(before, "mutation " + std::to_string(round));
  }
}

}  // namespace
