// The truth/link diagram: its tables on real logics and on small grids made
// for one rule each, the choice of rows and the order of columns, the letters,
// the drawing in its three views (golden canvases), the drag, the stored
// diagram with its comparison, store and retrieve (also through a puzzle file),
// the mouse operations that reach it, and the largest diagrams.
#include "engine/view/diagram.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/hooks.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

using namespace oracle;
namespace fs = std::filesystem;

namespace {

constexpr int BACKGROUND = 0xecead8;
// Where the tests draw the diagram.
constexpr int DX = 300, DY = 200;
const std::string kGoldens = std::string(VOREL_TEST_DATA_DIR) + "/diagram_goldens.txt";

int pixel(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

int count_in(int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y <= std::min(y1, CANVAS_H - 1); y++)
    for (int x = std::max(x0, 0); x <= std::min(x1, CANVAS_W - 1); x++) n += pixel(x, y) == colour;
  return n;
}

// The k-th letter handed out: "A".."Z", "a".."z", then the codes after 'z'
// up to 255.
int letter_seq(int k) {
  if (k < 26) return 'A' + k;
  if (k < 52) return 'a' + k - 26;
  return std::min(123 + k - 52, 255);
}

std::vector<int> row_sets() { return std::vector<int>(g_dgm_row_sets, g_dgm_row_sets + g_dgm_rows); }
std::vector<int> col_ids() { return std::vector<int>(g_dgm_col_sets, g_dgm_col_sets + g_dgm_cols); }

int row_of(int set) {
  for (int r = 0; r < g_dgm_rows; r++)
    if (g_dgm_row_sets[r] == set) return r;
  return -1;
}
int col_of(int id) {
  for (int c = 0; c < g_dgm_cols; c++)
    if (g_dgm_col_sets[c] == id) return c;
  return -1;
}

std::set<int> refs_of(int r, int c) {
  std::set<int> out;
  for (int k = 0; k < DGM_SLOTS; k++)
    if (g_dgm_cells[r][c][k] != 0) out.insert(g_dgm_cells[r][c][k] - 1);
  return out;
}

// The candidates of a diagram row's set: a truth's members, or the cans of
// the eliminations.
std::vector<int> row_cands(int set) {
  if (set != VSET2) return members(set);
  std::vector<int> out;
  for (int k = 0; k < g_inode; k++)
    if (can_has(g_set_cans[VSET2], k)) out.push_back(g_can_cand[k]);
  return out;
}

bool selected(int s) { return (g_set_flags[s] & SF_SELECTED_LINK) != 0; }

// Every candidate open in the first 35 cells (rows 1-4 but r4c9): 315 cans,
// 171 row, column and box sets with candidates.
std::vector<int> wide_grid() {
  std::vector<OpenCell> cells;
  for (int i = 0; i < 35; i++) cells.push_back({i / 9, i % 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}});
  load_opened(cells);
  std::vector<int> sets;
  for (int s = 0; s < NCSETS; s++)
    if (s / 81 != SET_N && g_set_info[s].open_count > 0) sets.push_back(s);
  return sets;
}

class TruthDiagram : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    init_bit_tables();
    init_box_tables();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
    g_cell_size = 14;
    set_geometry();
    g_background = BACKGROUND;
    make_palette();
    g_view3d = 0;
    g_view_flags = 5;
    g_tilt_sq = 0.0f;
    g_style_flags = 0;
    g_view_options = 0;
    g_filter_digits = 0;
    g_filter_drawn = 0;
    g_logic_mode = MODE_TRUTHS;
    g_vset_truths = 0;
    g_aur_count = 0;
    g_aur_kind = 0;
    g_solver_window_open = 0;
    g_chain_mode = 0;
    g_batch_mode = 0;
    g_defs.settings = 0;
    g_cover_group = 0;
    g_cover_group_count = 0;
    g_evaluated_group = -1;
    g_last_drawn_path = -1;
    g_perm_shown = 0;
    g_stop = 1;
    g_interface_level = 2;
    g_diagram_switch = 1;
    g_mouse_rotation = 0;
    g_mouse_x = 0;
    g_mouse_y = 0;
    clear_assume_sets();
    reset_edit_buffer();
    std::memset(g_result_flags, 0, NCANDS);
    rot_matrix(g_view_matrix, 0, 0, 0);
    set_draw_target(g_main_canvas, CANVAS_W);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  }

  // The logic evaluated and drawn as a frame of the view loop shows it.
  static void show(const Logic& lg) {
    make_path(lg);
    g_last_drawn_path = -1;
    g_evaluated_group = -1;
    show_path(0, 0);
  }

  // The diagram of the logic built straight from its sets, without an
  // evaluation: its links selected and in the link role, no eliminations.
  static void build(const Logic& lg, uint32_t flags = 0) {
    make_path(lg, flags);
    std::memset(g_set_roles, 0, sizeof g_set_roles);
    for (int l : lg.links) g_set_roles[l] = ROLE_LINK;
    can_clear(g_set_cans[VSET2]);
    g_elim_count = 0;
    build_diagram(0);
  }

  static void draw() {
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    draw_diagram(DX, DY);
  }

  // The mouse over the middle of a diagram cell as the last frame drew it.
  static void point_at_cell(int r, int c) {
    g_mouse_x = DGM_MOUSE_X + c * g_dgm_col_w + g_dgm_col_w / 2;
    g_mouse_y = DGM_MOUSE_Y + r * g_dgm_row_h + g_dgm_row_h / 2;
  }

  // The top-left corner of a cell as draw_diagram places it.
  static std::pair<int, int> cell_xy(int r, int c) { return {DX + 40 + c * g_dgm_col_w, DY + 30 + r * g_dgm_row_h}; }

  // The diagram against its definition: one row per truth (and the
  // elimination row), one column per selected link that meets a row and per
  // uncovered truth candidate, in each cell the row's candidates that the
  // column's link holds (all of them up to three), and letters for the
  // candidates of more than one cell, handed out in candidate order.
  static void expect_matrix(const std::vector<int>& truths, bool elim_row) {
    std::vector<int> rows = truths;
    if (elim_row) rows.push_back(VSET2);
    std::map<std::pair<int, int>, std::set<int>> cells;
    for (int t : rows) {
      const std::vector<int> cands = row_cands(t);
      std::set<int> covered;
      for (int l = 0; l < NCSETS; l++) {
        if (l == t || !selected(l)) continue;
        const std::vector<int> ml = members(l);
        for (int c : cands)
          if (std::find(ml.begin(), ml.end(), c) != ml.end()) {
            cells[{t, l}].insert(c);
            covered.insert(c);
          }
      }
      for (int c : cands)
        if (!covered.count(c)) cells[{t, DGM_CAND_COLUMN + c}].insert(c);
    }
    std::vector<int> got = row_sets(), want = rows;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got, want);
    std::set<int> ids;
    for (const auto& [key, cands] : cells) ids.insert(key.second);
    const std::vector<int> cols = col_ids();
    ASSERT_EQ(std::set<int>(cols.begin(), cols.end()), ids);
    ASSERT_EQ(static_cast<int>(ids.size()), g_dgm_cols);

    std::map<int, int> cells_of;  // candidate -> cells
    for (const auto& [key, cands] : cells)
      for (int c : cands) cells_of[c]++;
    for (int r = 0; r < g_dgm_rows; r++)
      for (int c = 0; c < g_dgm_cols; c++) {
        const auto it = cells.find({g_dgm_row_sets[r], g_dgm_col_sets[c]});
        const std::set<int> want_cell = it == cells.end() ? std::set<int>{} : it->second;
        const std::set<int> got_cell = refs_of(r, c);
        if (want_cell.size() <= 3) {
          EXPECT_EQ(got_cell, want_cell) << "cell " << r << " " << c;
        } else {
          EXPECT_EQ(got_cell.size(), 3u);
          EXPECT_TRUE(std::includes(want_cell.begin(), want_cell.end(), got_cell.begin(), got_cell.end()));
        }
        // A cell that holds a lettered candidate shows it first.
        bool any = false;
        for (int k = 0; k < DGM_SLOTS; k++) {
          const int ref = g_dgm_cells[r][c][k];
          any = any || (ref != 0 && cells_of[ref - 1] > 1);
        }
        if (any) {
          EXPECT_GT(cells_of[g_dgm_cells[r][c][0] - 1], 1) << "cell " << r << " " << c;
        }
      }
    int k = 0;
    EXPECT_EQ(g_dgm_letters[0], ' ');
    for (int c = 0; c < NCANDS; c++) {
      const int n = cells_of.count(c) ? cells_of[c] : 0;
      const int want_letter = n == 0 ? ' ' : n == 1 ? '*' : letter_seq(k++);
      ASSERT_EQ(g_dgm_letters[c + 1], want_letter) << c;
    }
  }
};

// ---- Tables -----------------------------------------------------------------------------------

TEST_F(TruthDiagram, TheTablesHoldEachTruthsCandidatesUnderItsLinksOnRealLogics) {
  struct Finder {
    const char* name;
    Logic (*find)();
    bool every_link;
  } finders[] = {
      {"locked candidates", find_locked, false}, {"locked candidates, every link", find_locked, true},
      {"x-wing", find_xwing, false},             {"naked pair", find_naked_pair, false},
      {"hidden pair", find_hidden_pair, true},   {"xy-wing, every link", find_xy_wing, true},
      {"short chain", find_short_chain, true},   {"finned swordfish, every link", find_finned_swordfish, true},
  };
  int tested = 0;
  for (const Finder& f : finders) {
    SCOPED_TRACE(f.name);
    for (const std::string& p : puzzles_of("solution_counts.txt", 40)) {
      load_puzzle(p);
      if (g_inode > MAX_CANS) continue;
      Logic lg = f.find();
      if (lg.truths.empty()) continue;
      if (f.every_link) lg.links = all_links(lg.truths);
      show(lg);
      expect_matrix(lg.truths, !can_empty(g_set_cans[VSET2]));
      tested++;
      break;
    }
  }
  EXPECT_GE(tested, 6);
}

// The small logic: rows of digits 1-5 and 6, each with the links that give
// one kind of cell (see each line).
Logic small_logic() {
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {0, 2, {0}}, {0, 5, {0}},  // row 1, digit 1
               {1, 3, {1}}, {1, 4, {1}},                             // row 2, digit 2
               {2, 6, {2}}, {2, 7, {2}},                             // row 3, digit 3
               {3, 0, {3}}, {3, 1, {3}}, {3, 2, {3}},                // row 4, digit 4
               {4, 3, {4}}, {4, 4, {4}},                             // row 5, digit 5
               {6, 6, {5}}, {6, 7, {5}}});                           // row 7, digit 6
  return {{rset(0, 0), rset(1, 1), rset(2, 2), rset(3, 3), rset(4, 4), rset(6, 5)},
          {bset(0, 0), cset(0, 0), cset(1, 0), cset(2, 0), cset(5, 0),  // three lettered in one cell, a '*'
           bset(1, 1), cset(3, 1), cset(4, 1),                          // two lettered in one cell
           bset(2, 2),                                                  // two '*' in one cell
           bset(3, 3),                                                  // three '*' in one cell
           bset(4, 4), cset(4, 4),                                      // a '*' before a letter
           cset(7, 5)}};                                                // r7c7 in no link
}

// The large logic: a real grid's logic with every link of its truths,
// evaluated, with its elimination row.
Logic large_logic() {
  for (const std::string& p : puzzles_of("solution_counts.txt", 40)) {
    load_puzzle(p);
    if (g_inode > MAX_CANS) continue;
    Logic lg = find_xy_wing();
    if (lg.truths.empty()) continue;
    lg.links = all_links(lg.truths);
    return lg;
  }
  return {};
}

TEST_F(TruthDiagram, LettersFollowACandidateAcrossItsCellsAndSmallBoxesMarkTheOthers) {
  const Logic lg = small_logic();
  build(lg);
  expect_matrix(lg.truths, false);
  // Lettered in candidate order: r1c1, r1c2, r1c3 (digit 1), r2c4, r2c5
  // (digit 2), r5c5 (digit 5).
  const std::pair<int, char> letters[] = {{cand(0, 0, 0), 'A'}, {cand(0, 1, 0), 'B'}, {cand(0, 2, 0), 'C'},
                                          {cand(1, 3, 1), 'D'}, {cand(1, 4, 1), 'E'}, {cand(4, 4, 4), 'F'}};
  for (auto [c, ch] : letters) EXPECT_EQ(g_dgm_letters[c + 1], ch) << c;
  EXPECT_EQ(g_dgm_letters[cand(0, 5, 0) + 1], '*');
  EXPECT_EQ(g_dgm_letters[cand(4, 3, 4) + 1], '*');
  EXPECT_EQ(g_dgm_letters[cand(8, 8, 8) + 1], ' ');
  // r1c1 is in its column's cell and in the box's cell, with one letter.
  const int r0 = row_of(rset(0, 0));
  EXPECT_EQ(g_dgm_cells[r0][col_of(cset(0, 0))][0], cand(0, 0, 0) + 1);
  EXPECT_TRUE(refs_of(r0, col_of(bset(0, 0))).count(cand(0, 0, 0)));
  // In the box-5 cell the lettered r5c5 comes before the '*' r5c4.
  const int r4 = row_of(rset(4, 4)), b4 = col_of(bset(4, 4));
  EXPECT_EQ(g_dgm_cells[r4][b4][0], cand(4, 4, 4) + 1);
  EXPECT_EQ(g_dgm_cells[r4][b4][1], cand(4, 3, 4) + 1);
  // r7c7 has a candidate column; r7c8 its link's.
  const int r6 = row_of(rset(6, 5));
  EXPECT_EQ(refs_of(r6, col_of(DGM_CAND_COLUMN + cand(6, 6, 5))), std::set<int>{cand(6, 6, 5)});
  EXPECT_EQ(refs_of(r6, col_of(cset(7, 5))), std::set<int>{cand(6, 7, 5)});
}

TEST_F(TruthDiagram, TheEliminationRowComesLastUnlessHiddenOrEmpty) {
  for (const std::string& p : puzzles_of("solution_counts.txt", 200)) {
    load_puzzle(p);
    if (g_inode <= MAX_CANS && !find_locked().truths.empty()) break;
  }
  const Logic lg = find_locked();
  ASSERT_FALSE(lg.truths.empty());
  // A truth without links eliminates nothing.
  const Logic alone{{lg.truths[0]}, {}};
  struct Case {
    const char* what;
    Logic logic;
    int style;
    bool elim_row;
  } cases[] = {{"eliminations", lg, 0, true},
               {"\"Hide Diagram Eliminations\"", lg, STYLE_HIDE_DGM_ELIMS, false},
               {"no eliminations", alone, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_style_flags = c.style;
    show(c.logic);
    EXPECT_EQ(g_dgm_rows, static_cast<int>(c.logic.truths.size()) + (c.elim_row ? 1 : 0));
    EXPECT_EQ(g_dgm_row_sets[g_dgm_rows - 1] == VSET2, c.elim_row);
    expect_matrix(c.logic.truths, c.elim_row);
  }
}

// ---- Rows -----------------------------------------------------------------------------------------

TEST_F(TruthDiagram, RowsFollowTheReachOfTheEliminationsAndOfThePreviousRows) {
  // Digit 1 in rows 1, 2, 3 and 5, digit 9 in row 6; the column sets of
  // digit 1 are in the link role.
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {1, 4, {0}}, {1, 5, {0}}, {2, 0, {0}}, {2, 4, {0}}, {5, 7, {8}},
               {5, 8, {8}}, {4, 1, {0}}, {4, 6, {0}}});
  const int A = rset(0, 0), B = rset(1, 0), C = rset(2, 0), D = rset(5, 8), E = rset(4, 0);
  const int16_t truths[] = {static_cast<int16_t>(A), static_cast<int16_t>(B), static_cast<int16_t>(C),
                            static_cast<int16_t>(D), static_cast<int16_t>(E)};
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  for (int c : {0, 1, 4, 5}) g_set_roles[cset(c, 0)] = ROLE_LINK;
  auto can = [](int r, int c, int d) { return static_cast<int>(g_can_index[cand(r, c, d)]); };

  struct Case {
    const char* what;
    std::vector<int> placed;   // the rows so far
    std::vector<int> elims;    // candidates eliminated
    int mark_a, mark_e;        // ALS marks of A and E
    int index;                 // of the truth chosen
  } cases[] = {
      {"row 0 without eliminations: the first truth", {}, {}, 0, 0, 0},
      {"row 0 in reach of the eliminations, the first on a tie", {}, {cand(2, 4, 0)}, 0, 0, 1},
      {"row 0 with eliminations out of reach: the first unplaced", {}, {cand(5, 7, 8)}, 0, 0, 0},
      {"after A: the first of C and E", {A}, {}, 0, 0, 2},
      {"after A, E of A's mark", {A}, {}, 3, 3, 4},
      {"after A, E marked but A not", {A}, {}, 0, 3, 2},
      {"after A, C: B in C's reach", {A, C}, {}, 0, 0, 1},
      {"after A, C, B: back to A's reach", {A, C, B}, {}, 0, 0, 4},
      {"after A, C, B, E: none in reach, the first unplaced", {A, C, B, E}, {}, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_dgm_build++;
    for (size_t k = 0; k < c.placed.size(); k++) {
      g_dgm_row_sets[k] = static_cast<int16_t>(c.placed[k]);
      g_dgm_row_build[c.placed[k]] = g_dgm_build;
    }
    g_dgm_rows = static_cast<int>(c.placed.size());
    can_clear(g_set_cans[VSET2]);
    for (size_t k = 0; k < c.elims.size(); k++) {
      can_add(g_set_cans[VSET2], can(c.elims[k] / 81, (c.elims[k] / 9) % 9, c.elims[k] % 9));
      g_elim_list[k] = static_cast<int16_t>(c.elims[k]);
    }
    g_elim_count = static_cast<int>(c.elims.size());
    g_als_set_marks[A] = static_cast<uint8_t>(c.mark_a);
    g_als_set_marks[E] = static_cast<uint8_t>(c.mark_e);
    EXPECT_EQ(diagram_rows(truths, 5, static_cast<int>(c.placed.size())), c.index);
  }
  EXPECT_EQ(gui_record().count_logged("vset killoff\n"), 0);
}

TEST_F(TruthDiagram, TheFirstRowReadsOnlyTheEliminationsTheListRecords) {
  // Set 325 holds two eliminations, the list records one: the entry after
  // it is stale and must not count.
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {1, 4, {0}}, {1, 5, {0}}, {2, 0, {0}}, {2, 4, {0}}});
  const int16_t truths[] = {static_cast<int16_t>(rset(0, 0)), static_cast<int16_t>(rset(1, 0)),
                            static_cast<int16_t>(rset(2, 0))};
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  for (int c : {0, 1, 4, 5}) g_set_roles[cset(c, 0)] = ROLE_LINK;
  g_dgm_build++;
  can_clear(g_set_cans[VSET2]);
  can_add(g_set_cans[VSET2], g_can_index[cand(2, 0, 0)]);
  can_add(g_set_cans[VSET2], g_can_index[cand(1, 5, 0)]);
  g_elim_list[0] = static_cast<int16_t>(cand(2, 0, 0));
  g_elim_list[1] = static_cast<int16_t>(cand(1, 4, 0));  // stale: would make row 3 the first
  g_elim_count = 1;
  EXPECT_EQ(diagram_rows(truths, 3, 0), 0);
  EXPECT_EQ(gui_record().count_logged("vset killoff\n"), 1);

  // More eliminations than the list can record: set 325 takes all 315 cans,
  // the list its first 300.
  const std::vector<int> sets = wide_grid();
  std::vector<int16_t> list(sets.begin(), sets.begin() + 20);
  for (int k = 0; k < g_inode; k++) can_add(g_set_cans[VSET2], k);
  for (int i = 0; i < MAX_ELIM_LIST; i++) g_elim_list[i] = g_can_cand[i];
  g_elim_count = MAX_ELIM_LIST;
  for (int s = 0; s < NCSETS; s++) g_set_roles[s] = s / 81 == SET_N ? ROLE_LINK : 0;
  g_dgm_build++;
  const int first = diagram_rows(list.data(), static_cast<int>(list.size()), 0);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 20);
  EXPECT_EQ(gui_record().count_logged("vset killoff\n"), 2);
}

// ---- Columns ------------------------------------------------------------------------------------

TEST_F(TruthDiagram, NewColumnsAreOrderedByTheEliminationsAndByWhatTheyStillSee) {
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {1, 2, {0}}, {4, 1, {0}}, {4, 6, {0}}, {1, 4, {0, 3}}, {2, 0, {0}},
               {2, 4, {0}}});
  const int A = rset(0, 0), X = nset(1, 4), Y = rset(2, 0), E = rset(4, 0);
  auto can = [](int c) { return static_cast<int>(g_can_index[c]); };
  auto select = [](std::vector<int> links) {
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    for (int l : links) g_set_flags[l] |= SF_SELECTED_LINK;
  };
  auto elims = [&](std::vector<int> cands) {
    can_clear(g_set_cans[VSET2]);
    for (int c : cands) can_add(g_set_cans[VSET2], can(c));
  };
  auto start = [](std::vector<int> truths, std::vector<int> placed, std::vector<int> cols) {
    g_dgm_build++;
    g_dgm_truth_count = static_cast<int>(truths.size());
    for (size_t i = 0; i < truths.size(); i++) g_dgm_truths[i] = static_cast<int16_t>(truths[i]);
    for (int s : placed) g_dgm_row_build[s] = g_dgm_build;
    std::memset(g_dgm_cells, 0, sizeof g_dgm_cells);
    g_dgm_cols = static_cast<int>(cols.size());
    for (size_t i = 0; i < cols.size(); i++) g_dgm_col_sets[i] = static_cast<int16_t>(cols[i]);
  };
  struct Case {
    const char* what;
    std::function<void()> setup;
    int set, row, n;
    std::vector<int> cols;  // the columns afterwards
  } cases[] = {
      {"row 0: a column meeting the eliminations moves to the front",
       [&] { select({cset(0, 0), nset(0, 0), cset(1, 0), nset(0, 1)}); elims({cand(4, 1, 0)}); start({A, Y}, {A}, {}); },
       A, 0, 2, {cset(1, 0), nset(0, 0), cset(0, 0), nset(0, 1)}},
      {"row 0 without eliminations keeps its order",
       [&] { select({cset(0, 0), nset(0, 0), cset(1, 0), nset(0, 1)}); elims({}); start({A, Y}, {A}, {}); },
       A, 0, 2, {cset(0, 0), nset(0, 0), cset(1, 0), nset(0, 1)}},
      {"the last row is not reordered",
       [&] { select({cset(0, 0), nset(0, 0), cset(1, 0), nset(0, 1)}); elims({cand(4, 1, 0)}); start({A}, {A}, {}); },
       A, 0, 1, {cset(0, 0), nset(0, 0), cset(1, 0), nset(0, 1)}},
      {"a candidate column stays where it is",
       [&] { select({cset(6, 0)}); elims({cand(4, 1, 0)}); start({E, Y}, {E}, {}); },
       E, 0, 2, {DGM_CAND_COLUMN + cand(4, 1, 0), cset(6, 0)}},
      {"... while a link column passes it",
       [&] { select({cset(6, 0)}); elims({cand(4, 1, 0), cand(4, 6, 0)}); start({E, Y}, {E}, {}); },
       E, 0, 2, {cset(6, 0), DGM_CAND_COLUMN + cand(4, 1, 0)}},
      {"a later row: the column the unplaced truth sees goes last",
       [&] { select({rset(1, 0), rset(1, 3)}); elims({}); start({A, X, Y}, {A, X}, {cset(0, 0)}); },
       X, 1, 3, {cset(0, 0), rset(1, 3), rset(1, 0)}},
      {"a later row with nothing unplaced keeps its order",
       [&] { select({rset(1, 0), rset(1, 3)}); elims({}); start({A, X, Y}, {A, X, Y}, {cset(0, 0)}); },
       X, 1, 3, {cset(0, 0), rset(1, 0), rset(1, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    ASSERT_EQ(diagram_columns(c.set, c.row, c.n), 0);
    EXPECT_EQ(col_ids(), c.cols);
    // Every candidate went with its column.
    for (int col = 0; col < g_dgm_cols; col++)
      for (int cd : refs_of(c.row, col)) {
        const int id = g_dgm_col_sets[col];
        const std::vector<int> m = id >= DGM_CAND_COLUMN ? std::vector<int>{id - DGM_CAND_COLUMN} : members(id);
        EXPECT_NE(std::find(m.begin(), m.end(), cd), m.end()) << id;
      }
  }
}

TEST_F(TruthDiagram, ColumnsOverflowAfterTheLastAndAFullCellKeepsItsFirstTwo) {
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {1, 2, {0}}, {2, 0, {0}}});
  std::memset(g_set_flags, 0, sizeof g_set_flags);
  g_set_flags[cset(0, 0)] |= SF_SELECTED_LINK;
  g_set_flags[cset(1, 0)] |= SF_SELECTED_LINK;
  // Row 1, digit 1 needs two new columns.
  struct Case {
    int before, result, after;
  } cases[] = {{159, 0, 161}, {160, -1, 161}, {161, -1, 161}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::memset(g_dgm_cells, 0, sizeof g_dgm_cells);
    g_dgm_cols = c.before;
    for (int i = 0; i < c.before; i++) g_dgm_col_sets[i] = static_cast<int16_t>(5000 + i);
    EXPECT_EQ(diagram_columns(rset(0, 0), 0, 1), c.result);
    EXPECT_EQ(g_dgm_cols, c.after);
  }

  // The eliminations of box 1, digit 1 (four cans) in its one column: the
  // fourth overwrites the third.
  std::memset(g_set_flags, 0, sizeof g_set_flags);
  g_set_flags[bset(0, 0)] |= SF_SELECTED_LINK;
  can_clear(g_set_cans[VSET2]);
  for (int c : {cand(0, 0, 0), cand(0, 1, 0), cand(1, 2, 0), cand(2, 0, 0)}) can_add(g_set_cans[VSET2], g_can_index[c]);
  std::memset(g_dgm_cells, 0, sizeof g_dgm_cells);
  g_dgm_cols = 0;
  ASSERT_EQ(diagram_columns(VSET2, 0, 0), 0);
  EXPECT_EQ(col_ids(), std::vector<int>{bset(0, 0)});
  EXPECT_EQ(g_dgm_cells[0][0][0], cand(0, 0, 0) + 1);
  EXPECT_EQ(g_dgm_cells[0][0][1], cand(0, 1, 0) + 1);
  EXPECT_EQ(g_dgm_cells[0][0][2], cand(2, 0, 0) + 1);
}

// ---- Builds of many truths ----------------------------------------------------------------------

TEST_F(TruthDiagram, OrderedTruthsShowTheirFirstEightyAndTooManyTruthsFailTheBuild) {
  const std::vector<int> sets = wide_grid();
  ASSERT_GE(sets.size(), 162u);
  // The cells as links keep the columns few.
  std::vector<int> cells;
  for (int i = 0; i < 35; i++) cells.push_back(nset(i / 9, i % 9));

  Logic lg{std::vector<int>(sets.begin(), sets.begin() + 100), cells};
  LogicPath& p = make_path(lg, PF_ORDERED);
  for (int i = 0; i < 80; i++) p.ordered[i] = static_cast<int16_t>(sets[99 - i]);
  p.ordered_count = 80;
  can_clear(g_set_cans[VSET2]);
  build_diagram(0);
  ASSERT_EQ(g_dgm_rows, 80);
  for (int i = 0; i < 80; i++) EXPECT_EQ(g_dgm_row_sets[i], sets[99 - i]) << i;

  // Unordered: 161 truths build, 162 fail and forget the stored counts.
  struct Case {
    int truths, rows;
  } cases[] = {{161, 161}, {162, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.truths);
    g_diag_truth_count = 7;
    g_diag_link_count = 9;
    make_path({std::vector<int>(sets.begin(), sets.begin() + c.truths), cells});
    build_diagram(0);
    EXPECT_EQ(g_dgm_rows, c.rows);
    EXPECT_EQ(g_dgm_cols, c.rows ? 35 : 0);
    EXPECT_EQ(g_diag_truth_count, c.rows ? 7 : 0);
    EXPECT_EQ(g_diag_link_count, c.rows ? 9 : 0);
  }
}

TEST_F(TruthDiagram, LettersBeyondTheAlphabetEndAt255AndNeverWrap) {
  // Every candidate of rows 1-4 is in its column's cell and its box's: 315
  // lettered candidates, far more than the 185 codes from 'A' to 255.
  wide_grid();
  std::vector<int> truths, links;
  for (int s = 0; s < NCSETS; s++) {
    if (g_set_info[s].open_count == 0) continue;
    if (s / 81 == SET_R) truths.push_back(s);
    if (s / 81 == SET_C || s / 81 == SET_B) links.push_back(s);
  }
  build({truths, links});
  ASSERT_EQ(g_dgm_rows, static_cast<int>(truths.size()));
  expect_matrix(truths, false);
  int lettered = 0, last = 0;
  for (int c = 0; c < NCANDS; c++) {
    const int ch = g_dgm_letters[c + 1];
    if (ch == ' ' || ch == '*') continue;
    EXPECT_GT(ch, 'A' - 1);
    EXPECT_GE(ch, last);
    last = ch;
    lettered++;
  }
  EXPECT_EQ(lettered, 315);
  EXPECT_EQ(std::count(g_dgm_letters, g_dgm_letters + DGM_LETTERS, 255), 315 - 184);
  // A cell of such a candidate still counts as lettered.
  const int r = row_of(truths.back()), col = col_of(links.back());
  ASSERT_GE(col, 0);
  EXPECT_EQ(count_row_letter(255, r) + count_col_letter(255, col) > 0, true);
}

// ---- The largest diagram ------------------------------------------------------------------------

// Drags the cell (from) to the cell (to) with the frames of the view loop
// between, and lets go.
void drag_cell(std::pair<int, int> from, std::pair<int, int> to) {
  g_mouse_x = DGM_MOUSE_X + from.second * g_dgm_col_w + 1;
  g_mouse_y = DGM_MOUSE_Y + from.first * g_dgm_row_h + 1;
  ASSERT_EQ(diagram_mouse(0), DGM_MOUSE_DRAG);
  g_mouse_x = DGM_MOUSE_X + to.second * g_dgm_col_w + 1;
  g_mouse_y = DGM_MOUSE_Y + to.first * g_dgm_row_h + 1;
  draw_diagram(DX, DY);
  EXPECT_EQ(diagram_mouse(1), DGM_MOUSE_NONE);
  draw_diagram(DX, DY);
}

TEST_F(TruthDiagram, TheLastRowAndColumnOfAFullSizeDiagramMoveThroughTheSpareOnes) {
  // Built from a logic: 161 truths and the elimination row, the cells as
  // links.
  const std::vector<int> sets = wide_grid();
  std::vector<int> cells;
  for (int i = 0; i < 35; i++) cells.push_back(nset(i / 9, i % 9));
  make_path({std::vector<int>(sets.begin(), sets.begin() + 161), cells});
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  for (int l : cells) g_set_roles[l] = ROLE_LINK;
  can_clear(g_set_cans[VSET2]);
  for (int k = 0; k < 10; k++) {
    can_add(g_set_cans[VSET2], k);
    g_elim_list[k] = g_can_cand[k];
  }
  g_elim_count = 10;
  build_diagram(0);
  ASSERT_EQ(g_dgm_rows, DGM_MAX);
  ASSERT_EQ(g_dgm_row_sets[DGM_MAX - 1], VSET2);
  draw();

  struct Table {
    std::vector<int> rows, cols;
    std::vector<std::set<int>> first_row, last_row;
  };
  auto take = [] {
    Table t{row_sets(), col_ids(), {}, {}};
    for (int c = 0; c < g_dgm_cols; c++) {
      t.first_row.push_back(refs_of(0, c));
      t.last_row.push_back(refs_of(g_dgm_rows - 1, c));
    }
    return t;
  };
  auto check_moved = [](const Table& before, const Table& after) {
    const int rows = static_cast<int>(before.rows.size()), cols = static_cast<int>(before.cols.size());
    // The last row first, the others one down; the last column first.
    EXPECT_EQ(after.rows[0], before.rows[rows - 1]);
    for (int r = 1; r < rows; r++) ASSERT_EQ(after.rows[r], before.rows[r - 1]) << r;
    EXPECT_EQ(after.cols[0], before.cols[cols - 1]);
    for (int c = 1; c < cols; c++) ASSERT_EQ(after.cols[c], before.cols[c - 1]) << c;
    EXPECT_EQ(after.first_row[0], before.last_row[cols - 1]);
    for (int c = 1; c < cols; c++) EXPECT_EQ(after.first_row[c], before.last_row[c - 1]) << c;
  };
  const Table built = take();
  drag_cell({g_dgm_rows - 1, g_dgm_cols - 1}, {0, 0});
  check_moved(built, take());
  EXPECT_EQ(g_dgm_drag, 0);

  // Filled straight: 162 rows and 161 columns.
  g_dgm_rows = DGM_MAX;
  g_dgm_cols = DGM_MAX_COLS;
  for (int r = 0; r < DGM_MAX; r++) {
    g_dgm_row_sets[r] = static_cast<int16_t>(r);
    for (int c = 0; c < DGM_MAX_COLS; c++)
      for (int k = 0; k < DGM_SLOTS; k++) g_dgm_cells[r][c][k] = static_cast<int16_t>((r * 7 + c * 3 + k) % 729 + 1);
  }
  for (int c = 0; c < DGM_MAX_COLS; c++) g_dgm_col_sets[c] = static_cast<int16_t>(c);
  const Table full = take();
  drag_cell({DGM_MAX - 1, DGM_MAX_COLS - 1}, {0, 0});
  check_moved(full, take());

  // A stored diagram cannot match one of this size: retrieve leaves it be.
  g_diag_state = 3;
  g_diag_truth_count = g_diag_link_count = DIAG_MAX_SETS;
  const Table moved = take();
  EXPECT_EQ(retrieve_diagram(), 0);
  EXPECT_EQ(take().rows, moved.rows);
  EXPECT_EQ(take().cols, moved.cols);
}

// ---- Store, compare and retrieve ----------------------------------------------------------------

TEST_F(TruthDiagram, CompareSetsTheStateFromTheStoredDiagram) {
  build(small_logic());
  ASSERT_EQ(store_diagram(), 1);
  const std::vector<int> rows = row_sets(), cols = col_ids();
  struct Case {
    const char* what;
    std::function<void()> change;
    int state;
  } cases[] = {
      {"the same", [] {}, 3},
      {"rows in another order", [] { std::swap(g_dgm_row_sets[0], g_dgm_row_sets[1]); }, 1},
      {"columns in another order", [] { std::swap(g_dgm_col_sets[0], g_dgm_col_sets[2]); }, 1},
      {"a row set missing", [] { g_dgm_row_sets[0] = static_cast<int16_t>(rset(8, 8)); }, 0},
      {"a column id missing", [] { g_dgm_col_sets[1] = static_cast<int16_t>(rset(8, 8)); }, 0},
      {"another count", [] { g_dgm_cols--; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(rows.begin(), rows.end(), g_dgm_row_sets);
    std::copy(cols.begin(), cols.end(), g_dgm_col_sets);
    g_dgm_cols = static_cast<int>(cols.size());
    g_diag_state = 2;
    c.change();
    compare_diagram();
    EXPECT_EQ(g_diag_state, c.state);
  }
  // Counts beyond the stored tables (only a damaged state has them) leave the
  // state as it is.
  g_dgm_cols = static_cast<int>(cols.size());
  g_dgm_rows = g_diag_truth_count = 101;
  g_diag_state = 1;
  compare_diagram();
  EXPECT_EQ(g_diag_state, 1);
  EXPECT_EQ(gui_record().count_logged("Cmp diagram too big\n"), 1);
}

TEST_F(TruthDiagram, StoreDragAndRetrieveWithTheStateMark) {
  build(small_logic());
  // The state mark: a '*' right of the brackets' place, in its state's colour.
  auto mark = [](int colour) { return count_in(colour, DX + 10, DY + 2, DX + 30, DY + 28); };
  auto brackets = [] { return count_in(0x000003, DX, DY + 4, DX + 7, DY + 20) + count_in(0x000003, DX + 20, DY + 4, DX + 27, DY + 20); };
  draw();
  EXPECT_EQ(g_diag_state, 0);
  EXPECT_GT(mark(0x909090), 0);
  EXPECT_EQ(brackets(), 0);

  ASSERT_EQ(store_diagram(), 1);
  EXPECT_EQ(g_diagram_unsaved, 1);
  const std::vector<int> rows = row_sets(), cols = col_ids();
  draw();
  EXPECT_EQ(g_diag_state, 3);
  EXPECT_GT(mark(0xcc4444), 0);
  EXPECT_GT(brackets(), 0);

  // Rows and columns dragged around.
  drag_cell({0, 0}, {2, 1});
  drag_cell({4, 3}, {1, 0});
  draw();
  EXPECT_NE(row_sets(), rows);
  EXPECT_NE(col_ids(), cols);
  EXPECT_EQ(g_diag_state, 1);
  EXPECT_GT(mark(0x333333), 0);
  EXPECT_EQ(mark(0xcc4444), 0);
  EXPECT_GT(brackets(), 0);

  gui_record().clear();
  g_redraw = 0;
  EXPECT_EQ(retrieve_diagram(), 1);
  EXPECT_EQ(row_sets(), rows);
  EXPECT_EQ(col_ids(), cols);
  EXPECT_EQ(g_diagram_unsaved, 0);
  EXPECT_EQ(g_redraw, 1);
  draw();
  EXPECT_EQ(g_diag_state, 3);
  EXPECT_GT(mark(0xcc4444), 0);
  EXPECT_EQ(brackets(), 0);
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();
  // The cells came back with their sets: the matrix is whole again.
  expect_matrix(small_logic().truths, false);
}

TEST_F(TruthDiagram, RetrieveIgnoresAStoredDiagramThatDoesNotMatch) {
  build(small_logic());
  ASSERT_EQ(store_diagram(), 1);
  const int stored_rows = g_diag_truth_count;
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* message;
  } cases[] = {
      {"nothing stored", [] { g_diag_state = 0; }, nullptr},
      {"another count", [] { g_diag_truth_count--; }, "Diagram out of date.\n"},
      {"another row set", [] { g_diag_truths[1] = static_cast<int16_t>(rset(8, 8)); }, "Base sets are different.\n"},
      {"another column id", [] { g_diag_links[2] = static_cast<int16_t>(rset(8, 8)); }, "Cover sets are different.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(small_logic());
    std::swap(g_dgm_row_sets[0], g_dgm_row_sets[1]);  // another order than the stored one
    const std::vector<int> rows = row_sets();
    ASSERT_EQ(store_diagram(), 1);
    std::swap(g_dgm_row_sets[0], g_dgm_row_sets[1]);
    ASSERT_EQ(g_diag_truth_count, stored_rows);
    c.change();
    gui_record().clear();
    EXPECT_EQ(retrieve_diagram(), 0);
    EXPECT_NE(row_sets(), rows);
    EXPECT_TRUE(gui_record().logs.empty());
    EXPECT_EQ(reorder_diagram(1), 0);
    if (c.message) {
      EXPECT_EQ(gui_record().count_logged(c.message), 1) << gui_record().all_logs();
    } else {
      EXPECT_TRUE(gui_record().logs.empty());
    }
  }
}

TEST_F(TruthDiagram, OnlyAHundredRowsAndColumnsCanBeStored) {
  struct Case {
    int rows, cols, stored;
  } cases[] = {{100, 100, 1}, {101, 3, 0}, {3, 101, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows * 1000 + c.cols);
    gui_record().clear();
    g_diag_truth_count = g_diag_link_count = 5;
    g_diag_state = 0;
    g_diagram_unsaved = 0;
    g_dgm_rows = c.rows;
    g_dgm_cols = c.cols;
    for (int i = 0; i < DGM_MAX; i++) g_dgm_row_sets[i] = g_dgm_col_sets[i] = static_cast<int16_t>(i);
    EXPECT_EQ(store_diagram(), c.stored);
    EXPECT_EQ(g_diag_truth_count, c.stored ? c.rows : 5);
    EXPECT_EQ(g_diag_link_count, c.stored ? c.cols : 5);
    EXPECT_EQ(g_diag_state, c.stored ? 3 : 0);
    EXPECT_EQ(g_diagram_unsaved, c.stored);
    EXPECT_EQ(gui_record().count_logged("Save diagram too big\n"), 1 - c.stored);
  }
  // A stored order of a hundred rows and columns is applied again.
  g_dgm_rows = g_dgm_cols = 100;
  for (int i = 0; i < 100; i++) g_dgm_row_sets[i] = g_dgm_col_sets[i] = static_cast<int16_t>(i);
  ASSERT_EQ(store_diagram(), 1);
  for (int i = 0; i < 100; i++) {
    g_dgm_row_sets[i] = static_cast<int16_t>(99 - i);
    g_dgm_col_sets[i] = static_cast<int16_t>(99 - i);
    for (int j = 0; j < 100; j++) g_dgm_cells[i][j][0] = static_cast<int16_t>(100 * (99 - i) + 99 - j);
  }
  EXPECT_EQ(retrieve_diagram(), 1);
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(g_dgm_row_sets[i], i);
    ASSERT_EQ(g_dgm_col_sets[i], i);
    for (int j = 0; j < 100; j++) ASSERT_EQ(g_dgm_cells[i][j][0], 100 * i + j);
  }
}

TEST_F(TruthDiagram, AStoredDiagramGoesWithThePuzzleFileAndIsAppliedAfterALoad) {
  char tmpl[] = "/tmp/vorel-diagram-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", dir.c_str());
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "diagram.sud");
  ASSERT_EQ(new_pfile(dir.c_str(), "diagram.sud"), 1);

  const Logic lg = large_logic();
  ASSERT_FALSE(lg.truths.empty());
  show(lg);
  ASSERT_GE(g_dgm_rows, 4);
  const std::vector<int> natural = row_sets();
  draw();
  drag_cell({0, 0}, {3, 2});
  const std::vector<int> rows = row_sets(), cols = col_ids();
  ASSERT_NE(rows, natural);
  ASSERT_EQ(store_diagram(), 1);
  ASSERT_EQ(save_puzzle(-1, "diagram"), 1);
  EXPECT_EQ(g_diagram_unsaved, 0);

  // Forgotten, then loaded with the puzzle.
  g_diag_truth_count = g_diag_link_count = g_diag_state = 0;
  char title[PFILE_TITLE_SIZE] = "";
  ASSERT_EQ(load_puzzle(0, title, LOAD_PFILE), 1);
  EXPECT_EQ(g_diag_state, 3);
  EXPECT_EQ(g_diag_truth_count, static_cast<int>(rows.size()));
  EXPECT_EQ(g_just_loaded, 1);
  rebuild();
  g_logic_mode = MODE_TRUTHS;
  show(lg);
  EXPECT_EQ(g_just_loaded, 0);
  EXPECT_EQ(row_sets(), rows);
  EXPECT_EQ(col_ids(), cols);
  draw();
  EXPECT_EQ(g_diag_state, 3);
  // Shown again without a load: the natural order.
  show(lg);
  EXPECT_EQ(row_sets(), natural);
  fs::remove_all(dir);
}

// ---- The mouse ------------------------------------------------------------------------------------

TEST_F(TruthDiagram, ADoubleClickOnTheToggleAreaCyclesTheView) {
  g_mouse_x = 180;
  g_mouse_y = 50;
  EXPECT_EQ(diagram_mouse(0), DGM_MOUSE_TOGGLE);
  g_diagram_switch = 0;
  const int choice = g_link_choice;
  for (int want : {1, 2, 0, 1}) {
    g_redraw = 0;
    mouse_left_dclick();
    EXPECT_EQ(g_diagram_switch, want);
    EXPECT_EQ(g_redraw, 1);
    EXPECT_EQ(g_link_choice, choice);  // nothing more
  }
  // The edges of the toggle area are outside it.
  const struct {
    int x, y, result;
  } points[] = {{163, 37, 2}, {214, 65, 2}, {162, 50, 0}, {215, 50, 0}, {180, 36, 0}, {180, 66, 0}};
  for (const auto& p : points) {
    g_mouse_x = p.x;
    g_mouse_y = p.y;
    EXPECT_EQ(diagram_mouse(0), p.result) << p.x << "," << p.y;
  }
}

TEST_F(TruthDiagram, APressOnACellStartsADragAndTheClickGoesNoFurther) {
  build(small_logic());
  draw();
  const int w = g_dgm_cols * g_dgm_col_w, h = g_dgm_rows * g_dgm_row_h;
  struct Case {
    const char* what;
    int dx, dy, result;
  } cases[] = {
      {"the first cell", 0, 0, 1},       {"the last cell", w - 1, h - 1, 1},
      {"the right edge", w, 3, 0},       {"the bottom edge", 3, h, 0},
      {"left of the cells", -1, 3, 0},   {"above the cells", 3, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_dgm_drag = 0;
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    g_mouse_x = DGM_MOUSE_X + c.dx;
    g_mouse_y = DGM_MOUSE_Y + c.dy;
    EXPECT_EQ(diagram_mouse(0), c.result);
    EXPECT_EQ(g_dgm_drag, c.result);
    if (c.result) {
      EXPECT_EQ(g_dgm_pick_row, c.dy / g_dgm_row_h);
      EXPECT_EQ(g_dgm_pick_col, c.dx / g_dgm_col_w);
      EXPECT_EQ(g_dgm_target_row, g_dgm_pick_row);
      EXPECT_EQ(g_dgm_target_col, g_dgm_pick_col);
    }
    diagram_mouse(1);
  }
  // A press in the columns below the rows drops the picked and target row.
  g_dgm_pick_row = g_dgm_target_row = 2;
  g_mouse_x = DGM_MOUSE_X + 3;
  g_mouse_y = DGM_MOUSE_Y + h + 5;
  EXPECT_EQ(diagram_mouse(0), 0);
  EXPECT_EQ(g_dgm_pick_row, -1);
  EXPECT_EQ(g_dgm_target_row, -1);

  // Through the click logic: the diagram takes the left press, the
  // selection stays as it was; a right press goes on to the board.
  point_at_cell(1, 1);
  mouse_left_down();
  EXPECT_EQ(g_dgm_drag, 1);
  EXPECT_EQ(count_marked_cands() + count_marked_cells(), 0);
  mouse_left_up();
  EXPECT_EQ(g_dgm_drag, 0);
  // The Ctrl+Alt drag does not start over the diagram.
  reset_undo(0);
  point_at_cell(1, 1);
  mouse_drag(1);
  EXPECT_EQ(g_drag_state, 0);
  EXPECT_EQ(g_dgm_drag, 1);
  diagram_mouse(1);
  // A double click on a cell does nothing more than the press.
  const int choice = g_link_choice;
  mouse_left_dclick();
  EXPECT_EQ(g_link_choice, choice);
  diagram_mouse(1);

  // Nothing in the compact layout, while the view rotates, in the collapsed
  // view (but for the toggle area) and in the simple interface.
  struct Off {
    const char* what;
    std::function<void()> set;
    int toggle;
  } offs[] = {
      {"compact layout", [] { g_defs.settings = PREF_COMPACT; }, 0},
      {"mouse rotation", [] { g_mouse_rotation = 1; }, 0},
      {"collapsed", [] { g_diagram_switch = 0; }, 2},
      {"simple interface", [] { g_interface_level = 0; }, 0},
  };
  for (const Off& o : offs) {
    SCOPED_TRACE(o.what);
    o.set();
    point_at_cell(0, 0);
    EXPECT_EQ(diagram_mouse(0), 0);
    EXPECT_EQ(g_dgm_drag, 0);
    g_mouse_x = 180;
    g_mouse_y = 50;
    EXPECT_EQ(diagram_mouse(0), o.toggle);
    g_defs.settings = 0;
    g_mouse_rotation = 0;
    g_diagram_switch = 1;
    g_interface_level = 2;
  }
}

TEST_F(TruthDiagram, TheDragPreviewFollowsThePointerAndTheReleaseKeepsIt) {
  build(small_logic());
  draw();
  const std::vector<int> rows = row_sets(), cols = col_ids();
  point_at_cell(0, 0);
  ASSERT_EQ(diagram_mouse(0), DGM_MOUSE_DRAG);
  // To row 3, column 2: the picked row and column move there.
  point_at_cell(3, 2);
  draw();
  EXPECT_EQ(g_dgm_target_row, 3);
  EXPECT_EQ(g_dgm_target_col, 2);
  std::vector<int> moved_rows = rows, moved_cols = cols;
  std::rotate(moved_rows.begin(), moved_rows.begin() + 1, moved_rows.begin() + 4);
  std::rotate(moved_cols.begin(), moved_cols.begin() + 1, moved_cols.begin() + 3);
  EXPECT_EQ(row_sets(), moved_rows);
  EXPECT_EQ(col_ids(), moved_cols);
  // The target row's label and column's title are on their papers, and the
  // small boxes are in the drag's colour.
  EXPECT_GT(count_in(DGM_TARGET_ROW_PAPER, DX, DY + 30 + 3 * 8, DX + 39, DY + 37 + 3 * 8), 0);
  EXPECT_GT(count_in(DGM_TARGET_COL_PAPER, DX, DY, DX + 200, DY + 29), 0);
  EXPECT_GT(count_in(DGM_BOX_DRAG_FILL, DX, DY + 30, DX + 200, DY + 90), 0);
  // Back at the pressed cell: as it was.
  point_at_cell(0, 0);
  draw();
  EXPECT_EQ(row_sets(), rows);
  EXPECT_EQ(col_ids(), cols);
  // Beside the cells the preview stays.
  point_at_cell(1, 1);
  draw();
  const std::vector<int> preview = row_sets();
  g_mouse_x = DGM_MOUSE_X - 30;
  draw();
  EXPECT_EQ(row_sets(), preview);
  // The release keeps the rearranged diagram, drawn without the drag's marks.
  mouse_left_up();
  draw();
  EXPECT_EQ(row_sets(), preview);
  EXPECT_EQ(count_in(DGM_TARGET_ROW_PAPER, DX, DY, DX + 400, DY + 200), 0);
  EXPECT_EQ(count_in(DGM_BOX_DRAG_FILL, DX, DY, DX + 400, DY + 200), 0);
  // A new build ends a drag that runs.
  point_at_cell(0, 0);
  ASSERT_EQ(diagram_mouse(0), DGM_MOUSE_DRAG);
  build(small_logic());
  EXPECT_EQ(g_dgm_drag, 0);
}

// ---- From the GUI thread while the engine thread draws -----------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 50; }

// A GUI handler's direct call, with the engine parked.
template <class F>
auto parked(F&& f) {
  EXPECT_TRUE(park_engine_idle());
  auto result = f();
  resume_engine();
  return result;
}

TEST_F(TruthDiagram, TheGuiThreadDragsWhileTheEngineThreadDraws) {
  const char* puzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";
  platform::set_ms_source(fake_ms);
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(puzzle[i] - '0');
  digits_to_cube();
  g_puzzle_count = 0;
  g_puzzle_index = 0;
  g_engine_hooks = EngineHooks{};
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return g_stop == 1 && gui_record_snapshot().called("sync_menus(1)"); }));

  // Two rows of one digit with the columns of their candidates.
  parked([] {
    Logic lg;
    for (int d = 0; d < 9 && lg.truths.size() < 2; d++) {
      lg.truths.clear();
      for (int r = 0; r < 9 && lg.truths.size() < 2; r++)
        if (members(rset(r, d)).size() >= 2) lg.truths.push_back(rset(r, d));
    }
    std::set<int> links;
    for (int t : lg.truths)
      for (int c : members(t)) links.insert(cset((c / 9) % 9, c % 9));
    lg.links.assign(links.begin(), links.end());
    make_path(lg);
    g_command = CMD_REEVAL;
    return 0;
  });
  ASSERT_TRUE(wait_until([] { return parked([] { return g_dgm_rows >= 2 && g_dgm_cols >= 2; }); }));

  // The press, then the pointer on another cell: the next frames show the move.
  const std::vector<int> rows = parked([] {
    point_at_cell(0, 0);
    EXPECT_EQ(diagram_mouse(0), DGM_MOUSE_DRAG);
    point_at_cell(1, 1);
    return row_sets();
  });
  g_redraw = 1;
  ASSERT_TRUE(wait_until([&] { return parked([&] { return row_sets() != rows; }); }));
  const std::vector<int> moved = parked([] {
    mouse_left_up();
    return row_sets();
  });
  g_redraw = 1;
  ASSERT_TRUE(wait_until([] { return g_redraw == 0; }));
  EXPECT_EQ(parked([] { return row_sets(); }), moved);
  EXPECT_EQ(parked([] { return g_dgm_drag; }), 0);

  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

// ---- The simple interface, the view loop --------------------------------------------------------------

TEST_F(TruthDiagram, TheSimpleInterfaceBuildsAndDrawsNothing) {
  build(small_logic());
  const std::vector<int> rows = row_sets();
  const int builds = g_dgm_build;
  g_interface_level = 0;
  make_path({{rset(0, 0)}, {}});
  build_diagram(0);
  EXPECT_EQ(g_dgm_build, builds);
  EXPECT_EQ(row_sets(), rows);
  draw();
  EXPECT_EQ(count_in(BACKGROUND, 0, 0, CANVAS_W - 1, CANVAS_H - 1), CANVAS_W * CANVAS_H);
}

TEST_F(TruthDiagram, TheViewLoopDrawsItOutsideTheCompactLayout) {
  g_path_count = 0;
  g_view_flags = 5;
  g_view_flags_req = 5;
  g_board_size = 504;
  g_display_x = 10;
  g_display_y = 20;
  g_layout_base_x = 20;
  g_layout_base_y = 30;
  g_diag_state = 3;  // no diagram to compare with: the stored state's mark
  for (unsigned settings : {0u, static_cast<unsigned>(PREF_COMPACT)}) {
    SCOPED_TRACE(settings);
    g_defs.settings = static_cast<uint16_t>(settings);
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    view_frame(VIEW_INTERACTIVE, t);
    const int x = 20 + 270, y = 30 + 140;
    EXPECT_EQ(count_in(0xcc4444, x + 10, y + 2, x + 30, y + 28) > 0, settings == 0);
  }
}

// ---- Golden drawings ----------------------------------------------------------------------------------
//
// The diagram of each logic in each view is drawn on a blank canvas and
// compared with the hash of the canvas in tests/data/diagram_goldens.txt; the
// pixel checks with each say what the drawing means, so that a wrong golden
// cannot be blessed unnoticed. VOREL_BLESS_DIAGRAMS=<folder> rewrites the
// goldens' file and writes every canvas as <folder>/<name>.ppm for review.

uint64_t canvas_hash() {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof g_main_canvas; i++) h = (h ^ g_main_canvas[i]) * 1099511628211ull;
  return h;
}

void write_ppm(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << CANVAS_W << " " << CANVAS_H << "\n255\n";
  for (int i = 0; i < CANVAS_W * CANVAS_H; i++) {
    const uint8_t* p = g_main_canvas + i * 3;
    const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    out.write(rgb, 3);
  }
}

std::map<std::string, std::string> read_goldens() {
  std::map<std::string, std::string> out;
  std::ifstream in(kGoldens);
  std::string name, hash;
  while (in >> name >> hash) out[name] = hash;
  return out;
}

std::string hex(uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Pixels of the colour inside diagram cell (r, c).
int in_cell(int colour, int r, int c) {
  const int x = DX + 40 + c * g_dgm_col_w, y = DY + 30 + r * g_dgm_row_h;
  return count_in(colour, x, y, x + g_dgm_col_w - 1, y + g_dgm_row_h - 1);
}

TEST_F(TruthDiagram, GoldenDrawings) {
  const char* bless = std::getenv("VOREL_BLESS_DIAGRAMS");
  const std::map<std::string, std::string> goldens = read_goldens();
  std::ostringstream blessed;
  struct Golden {
    std::string name;
    bool large_logic;
    int view;
  };
  std::vector<Golden> list;
  for (bool large : {false, true})
    for (int view : {2, 1, 0})
      list.push_back({std::string(large ? "large" : "small") + "_logic_" +
                          (view == 2 ? "large_view" : view == 1 ? "small_view" : "collapsed"),
                      large, view});
  for (const Golden& g : list) {
    SCOPED_TRACE(g.name);
    if (g.large_logic) {
      const Logic lg = large_logic();
      ASSERT_FALSE(lg.truths.empty());
      show(lg);
      ASSERT_EQ(g_dgm_row_sets[g_dgm_rows - 1], VSET2);
    } else {
      build(small_logic());
    }
    g_diagram_switch = static_cast<uint8_t>(g.view);
    draw();
    const std::string h = hex(canvas_hash());

    // What the drawing means.
    const int cw = g.view == 2 ? 16 : 8;
    EXPECT_EQ(g_dgm_col_w, cw);
    EXPECT_EQ(g_dgm_row_h, cw);
    EXPECT_GT(count_in(0x909090, DX + 10, DY + 2, DX + 30, DY + 28), 0);  // the state mark, nothing stored
    if (g.view == 0) {
      // The title box alone.
      EXPECT_EQ(count_in(0xff00ff, 0, 0, CANVAS_W - 1, CANVAS_H - 1), 0);
      EXPECT_EQ(count_in(0x000003, DX, DY + 30, CANVAS_W - 1, CANVAS_H - 1), 0);
    } else if (!g.large_logic) {
      // Letters of three and two references, a letter alone, and the small
      // boxes of one, two and three candidates of one cell each.
      EXPECT_GT(in_cell(DGM_THREE_REFS_INK, row_of(rset(0, 0)), col_of(bset(0, 0))), 0);
      EXPECT_GT(in_cell(DGM_TWO_REFS_INK, row_of(rset(1, 1)), col_of(bset(1, 1))), 0);
      EXPECT_GT(in_cell(DGM_TWO_REFS_INK, row_of(rset(4, 4)), col_of(bset(4, 4))), 0);
      EXPECT_GT(in_cell(0x000003, row_of(rset(0, 0)), col_of(cset(0, 0))), 0);
      EXPECT_EQ(in_cell(DGM_TWO_REFS_INK, row_of(rset(0, 0)), col_of(cset(0, 0))), 0);
      const struct {
        int row_set, col_id, fill;
      } boxes[] = {{rset(0, 0), cset(5, 0), 0x00ff66}, {rset(2, 2), bset(2, 2), 0xeeee00},
                   {rset(3, 3), bset(3, 3), 0xee6600}, {rset(6, 5), DGM_CAND_COLUMN + cand(6, 6, 5), 0x00ff66}};
      for (const auto& b : boxes) {
        const int r = row_of(b.row_set), c = col_of(b.col_id);
        const int x = DX + 40 + c * cw, y = DY + 30 + r * cw;
        EXPECT_EQ(cw == 16 ? pixel(x + 5, y + 8) : pixel(x + 2, y + 3), b.fill) << b.row_set;
        EXPECT_EQ(cw == 16 ? pixel(x + 1, y + 9) : pixel(x, y + 3), 0x000003);  // the outline
      }
      // The candidate column's title is its candidate text in dark red.
      EXPECT_GT(count_in(DGM_CAND_LABEL_INK, DX, DY, CANVAS_W - 1, DY + 29), 10);
      // An empty cell of the small view has its dot.
      const int r1 = row_of(rset(1, 1)), c0 = col_of(cset(0, 0));
      const int x = DX + 40 + c0 * cw, y = DY + 30 + r1 * cw;
      ASSERT_TRUE(refs_of(r1, c0).empty());
      EXPECT_EQ(pixel(x + 2, y + 3) == 0, cw == 8);
    } else {
      // The elimination row's label is drawn, and lines join the cells of a
      // row or column between its first and last.
      const int r = g_dgm_rows - 1;
      EXPECT_GT(count_in(0, DX, DY + 30 + r * cw, DX + 39, DY + 37 + r * cw), 0);
      int lines = 0;
      for (int row = 0; row < g_dgm_rows; row++)
        for (int c = 0; c < g_dgm_cols; c++)
          if (refs_of(row, c).empty() && (g_dgm_extents[row][c] & (DGM_ROW_SPAN | DGM_COL_SPAN))) {
            EXPECT_GT(in_cell(DGM_LINE_COLOUR, row, c), 0) << row << " " << c;
            lines++;
          }
      EXPECT_GT(lines, 0);
    }

    if (bless != nullptr) {
      write_ppm(std::string(bless) + "/" + g.name + ".ppm");
      blessed << g.name << " " << h << "\n";
      continue;
    }
    const auto it = goldens.find(g.name);
    ASSERT_NE(it, goldens.end()) << "no golden; bless with VOREL_BLESS_DIAGRAMS=<folder>";
    EXPECT_EQ(h, it->second);
  }
  if (bless != nullptr) {
    std::ofstream(kGoldens) << blessed.str();
    std::printf("blessed %s, images in %s\n", kGoldens.c_str(), bless);
  }
}

}  // namespace
