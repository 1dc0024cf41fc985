// The set tracks: the overlap test that chooses the skewed candidate layout,
// and the tracks marked into the occupancy grid of bars and tracks.
#include "engine/view/set_tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/view/board.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

// Every candidate open, except the digits of rows or boxes that a case keeps
// to some cells.
class SetTracks : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    all_open();
    g_defs.image_options = 0;
    g_logic_mode = MODE_TRUTHS;
    g_aur_count = 0;
    std::memset(g_set_roles, 0, sizeof g_set_roles);
  }

  static void all_open() {
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    make_cand_recs();
    make_sets();
    make_links();
  }

  // Digit d of the box (0..8) open only in the given cells (row, column).
  static void box_only(int box, int d, std::vector<std::pair<int, int>> cells) {
    for (int k = 0; k < 9; k++) {
      const int r = box / 3 * 3 + k / 3, c = box % 3 * 3 + k % 3;
      g_cube[cand(r, c, d)] = CUBE_ELIMINATED;
    }
    for (auto [r, c] : cells) g_cube[cand(r, c, d)] = CUBE_OPEN;
    make_cand_recs();
    make_sets();
    make_links();
  }

  // Digit d of the row open only in the given columns.
  static void row_only(int r, int d, std::vector<int> cols) {
    for (int c = 0; c < 9; c++) g_cube[cand(r, c, d)] = CUBE_ELIMINATED;
    for (int c : cols) g_cube[cand(r, c, d)] = CUBE_OPEN;
    make_cand_recs();
    make_sets();
    make_links();
  }

  static int overlap(const std::vector<int>& sets, int links = 0) {
    std::vector<int16_t> list(sets.begin(), sets.end());
    std::memset(g_track_map, 0, sizeof g_track_map);
    return tracks_overlap(list.data(), static_cast<int>(list.size()), links);
  }
};

// ---- The overlap test ----------------------------------------------------------------

TEST_F(SetTracks, TracksOverlapOnlyAlongOneGlyphLineOfTheSameCells) {
  // Digit indexes 0-2 share the top glyph row of a cell and 0, 3, 6 its left
  // glyph column.
  struct Case {
    const char* what;
    std::function<void()> grid;
    std::vector<int> sets;
    int overlap;
  } cases[] = {
      {"digits 1 and 3 of one row", [] {}, {rset(0, 0), rset(0, 2)}, 1},
      {"digits 1 and 4 of one row", [] {}, {rset(0, 0), rset(0, 3)}, 0},
      {"digits 1 and 3 of two rows", [] {}, {rset(0, 0), rset(1, 2)}, 0},
      {"digits 1 and 3 of one row, sharing one cell", [] { row_only(0, 2, {4, 8}); }, {rset(0, 0), rset(0, 2)}, 1},
      {"digits 1 and 3 of one row, side by side", [] { row_only(0, 0, {0, 3}); row_only(0, 2, {4, 8}); },
       {rset(0, 0), rset(0, 2)}, 0},
      {"a row and a column crossing", [] {}, {rset(4, 4), cset(4, 4)}, 0},
      {"a row and a column of other digits crossing", [] {}, {rset(4, 0), cset(4, 1)}, 0},
      {"digits 1 and 4 of one column", [] {}, {cset(2, 0), cset(2, 3)}, 1},
      {"digits 1 and 2 of one column", [] {}, {cset(2, 0), cset(2, 1)}, 0},
      {"a row and its box, one digit", [] {}, {rset(0, 0), bset(0, 0)}, 0},
      {"a single candidate never skews", [] { row_only(0, 0, {4}); }, {rset(0, 0), rset(0, 1)}, 0},
      {"... nor in the other order", [] { row_only(0, 0, {4}); }, {rset(0, 1), rset(0, 0)}, 0},
      {"two candidates do", [] { row_only(0, 0, {4, 5}); }, {rset(0, 0), rset(0, 1)}, 1},
      {"cell sets take no part", [] {}, {nset(0, 0), nset(0, 1), rset(0, 0)}, 0},
      {"the virtual sets take no part", [] {}, {VSET, VSET2, rset(0, 0)}, 0},
      // Box 0, digit 1 at r1c1 and r3c3 (rows 0 + 2 <= 8): across in the row
      // of the second, down the column of the first.
      {"upper box L across its lower row", [] { box_only(0, 0, {{0, 0}, {2, 2}}); }, {bset(0, 0), rset(2, 1)}, 1},
      {"upper box L, the row of its first", [] { box_only(0, 0, {{0, 0}, {2, 2}}); }, {bset(0, 0), rset(0, 1)}, 0},
      {"upper box L down its first column", [] { box_only(0, 0, {{0, 0}, {2, 2}}); }, {bset(0, 0), cset(0, 3)}, 1},
      {"upper box L, the column of its second", [] { box_only(0, 0, {{0, 0}, {2, 2}}); },
       {bset(0, 0), cset(2, 3)}, 0},
      // Box 8 at r7c7 and r9c9 (rows 6 + 8 > 8): across the row of the first,
      // down the column of the second.
      {"lower box L across its first row", [] { box_only(8, 0, {{6, 6}, {8, 8}}); }, {bset(8, 0), rset(6, 1)}, 1},
      {"lower box L, the row of its second", [] { box_only(8, 0, {{6, 6}, {8, 8}}); }, {bset(8, 0), rset(8, 1)}, 0},
      {"lower box L down its second column", [] { box_only(8, 0, {{6, 6}, {8, 8}}); }, {bset(8, 0), cset(8, 3)}, 1},
      {"lower box L, the column of its first", [] { box_only(8, 0, {{6, 6}, {8, 8}}); }, {bset(8, 0), cset(6, 3)}, 0},
      {"a box in one row runs across it", [] { box_only(4, 2, {{3, 3}, {3, 5}}); }, {bset(4, 2), rset(3, 0)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    all_open();
    c.grid();
    EXPECT_EQ(overlap(c.sets), c.overlap);
  }
}

TEST_F(SetTracks, EverySetExaminedTakesAPassAndMarksItsOwnSlots) {
  const int pass = g_track_pass;
  EXPECT_EQ(overlap({rset(0, 0), nset(3, 3), VSET, cset(1, 4)}), 0);
  // The cell set counts as examined, the virtual set does not.
  EXPECT_EQ(g_track_pass, pass + 3);
  EXPECT_EQ(g_track_map[cand(0, 5, 0)], TRACK_ACROSS);
  EXPECT_EQ(g_track_map[cand(0, 5, 1)], 0);
  EXPECT_EQ(g_track_map[cand(6, 1, 4)], TRACK_DOWN);
  EXPECT_EQ(g_track_map[cand(6, 1, 1)], 0);
  EXPECT_EQ(g_track_stamp[cand(6, 1, 4)], g_track_pass);
}

TEST_F(SetTracks, LinksTakePartOnlyInTheLinkRole) {
  const std::vector<int> links = {rset(0, 0), rset(0, 2)};
  EXPECT_EQ(overlap(links, 1), 0);
  g_set_roles[rset(0, 0)] = ROLE_LINK;
  EXPECT_EQ(overlap(links, 1), 0);
  g_set_roles[rset(0, 2)] = ROLE_LINK_CAND | ROLE_LINK;
  EXPECT_EQ(overlap(links, 1), 1);
  g_set_roles[rset(0, 2)] = ROLE_LINK_CAND;
  EXPECT_EQ(overlap(links, 1), 0);
}

TEST_F(SetTracks, CheckTracksChoosesTheSkewedLayoutOfAPath) {
  struct Case {
    const char* what;
    Logic logic;
    bool option;
    std::vector<int> link_roles;
    int skew;
  } cases[] = {
      {"overlapping truths", {{rset(0, 0), rset(0, 2)}, {}}, false, {}, 1},
      {"truths side by side", {{rset(0, 0), rset(0, 3)}, {}}, false, {}, 0},
      {"links without the link role", {{rset(0, 0)}, {rset(0, 2)}}, false, {}, 0},
      {"a link in the link role", {{rset(0, 0)}, {rset(0, 2)}}, false, {rset(0, 2)}, 1},
      {"links alone (no truths)", {{}, {rset(0, 0), rset(0, 2)}}, false, {rset(0, 0), rset(0, 2)}, 0},
      {"\"Show Non-overlap Tracks\"", {{rset(0, 0), rset(0, 3)}, {}}, true, {}, 1},
      {"\"Show Non-overlap Tracks\" without truths", {{}, {}}, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_path(c.logic);
    std::memset(g_set_roles, 0, sizeof g_set_roles);
    for (int s : c.link_roles) g_set_roles[s] = ROLE_LINK;
    g_defs.image_options = c.option ? IMAGE_NON_OVERLAP_TRACKS : 0;
    g_track_skew = 1 - c.skew;
    EXPECT_EQ(check_tracks(0), c.skew);
    EXPECT_EQ(g_track_skew, c.skew);
  }
  // The option needs no path at all.
  reset_edit_buffer();
  g_defs.image_options = IMAGE_NON_OVERLAP_TRACKS;
  g_track_skew = 0;
  EXPECT_EQ(check_tracks(0), 1);
  g_defs.image_options = 0;
  EXPECT_EQ(check_tracks(0), 0);
  EXPECT_EQ(g_track_skew, 0);
}

// ---- Marking the tracks ----------------------------------------------------------------

// The grid row of digit index d in cell row r, and the grid column of digit
// index d in cell column c (the track positions of a cell).
int grid_row(int r, int d) { return 9 * r + g_track_sub_row[d]; }
int grid_col(int c, int d) { return 9 * c + g_track_sub_col[d]; }

// The run of value 2 along a grid row (across) or grid column: its first and
// last index, or {-1, -1}.
std::pair<int, int> run_of(bool across, int line) {
  int first = -1, last = -1;
  for (int i = 0; i < TRACK_GRID_SIZE; i++) {
    const int v = across ? g_track_grid[line][i] : g_track_grid[i][line];
    if (v == 2) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return {first, last};
}

TEST_F(SetTracks, TruthsMarkRowAndColumnTracksOverTheirCandidates) {
  row_only(1, 4, {2, 4, 6});
  for (int r = 0; r < 9; r++)
    if (r < 3 || r > 5) g_cube[cand(r, 7, 5)] = CUBE_ELIMINATED;
  make_cand_recs();
  make_sets();
  make_links();
  make_path({{rset(1, 4), cset(7, 5), bset(0, 0), nset(4, 4)}, {}});
  clear_track_grid();
  draw_path_tracks(0);
  // Row 2, digit 5: from column 3 to column 7 at the digit's track place.
  EXPECT_EQ(run_of(true, grid_row(1, 4)), std::make_pair(grid_col(2, 4), grid_col(6, 4)));
  EXPECT_EQ(g_track_grid[grid_row(1, 4)][grid_col(2, 4) - 1], -1);
  EXPECT_EQ(g_track_grid[grid_row(1, 4)][grid_col(6, 4) + 1], -1);
  // Column 8, digit 6: rows 4 to 6.
  EXPECT_EQ(run_of(false, grid_col(7, 5)), std::make_pair(grid_row(3, 5), grid_row(5, 5)));
  // Box and cell truths have no track: nothing else is marked.
  int marked = 0;
  for (auto& line : g_track_grid)
    for (int8_t v : line) marked += v != 0;
  const int row_run = grid_col(6, 4) - grid_col(2, 4) + 1, col_run = grid_row(5, 5) - grid_row(3, 5) + 1;
  EXPECT_EQ(marked, row_run + col_run + 4);

  // A path without truths marks nothing, links or not.
  make_path({{}, {rset(1, 4)}});
  g_set_roles[rset(1, 4)] = ROLE_LINK;
  clear_track_grid();
  draw_path_tracks(0);
  EXPECT_EQ(run_of(true, grid_row(1, 4)), std::make_pair(-1, -1));
}

TEST_F(SetTracks, LinksMarkTheirTracksOverTheLogicsCandidates) {
  // Row 2, digit 5 open in columns 1, 3, 5 and 8 (the link), cell r5c5 the
  // truth; few enough candidates for the can numbers.
  load_opened({{1, 0, {4}}, {1, 2, {4}}, {1, 4, {4}}, {1, 7, {4}}, {4, 4, {0, 1}}});
  const int link = rset(1, 4);
  auto can = [](int r, int c, int d) { return static_cast<int>(g_can_index[cand(r, c, d)]); };
  struct Case {
    const char* what;
    bool role, aurs, to_elims;
    std::pair<int, int> cols;  // the columns the track spans, {-1, -1} none
  } cases[] = {
      {"a link in the link role", true, false, false, {2, 4}},
      {"a link without the role", false, false, false, {-1, -1}},
      {"... while AURs are applied", false, true, false, {2, 4}},
      {"links to the eliminations", true, false, true, {2, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_path({{nset(4, 4)}, {link}});
    std::memset(g_set_roles, 0, sizeof g_set_roles);
    if (c.role) g_set_roles[link] = ROLE_LINK;
    g_aur_count = c.aurs ? 1 : 0;
    g_logic_mode = MODE_TRUTHS | (c.aurs ? +MODE_APPLY_AURS : 0) | (c.to_elims ? +MODE_LINKS_TO_ELIMS : 0);
    // The logic's candidates: r2c3 and r2c5; its elimination: r2c8.
    can_clear(g_logic_cans);
    can_add(g_logic_cans, can(1, 2, 4));
    can_add(g_logic_cans, can(1, 4, 4));
    can_clear(g_set_cans[VSET2]);
    can_add(g_set_cans[VSET2], can(1, 7, 4));
    clear_track_grid();
    draw_path_tracks(0);
    const auto run = run_of(true, grid_row(1, 4));
    const std::pair<int, int> want =
        c.cols.first < 0 ? std::make_pair(-1, -1) : std::make_pair(grid_col(c.cols.first, 4), grid_col(c.cols.second, 4));
    EXPECT_EQ(run, want);
  }
}

// ---- In the path display ----------------------------------------------------------------

TEST_F(SetTracks, ThePathDisplayMarksTheTracksAndChoosesTheLayoutOnEveryFrame) {
  // Row 1 with digits 1 and 3 in every cell (and 4 in its last two): rows
  // of digits 1 and 3 overlap, 1 and 4 do not.
  std::vector<OpenCell> cells;
  for (int c = 0; c < 9; c++) cells.push_back({0, c, c >= 7 ? std::vector<int>{0, 2, 3} : std::vector<int>{0, 2}});
  load_opened(cells);
  g_cell_size = 14;
  set_geometry();
  make_palette();
  g_view3d = 0;
  g_style_flags = 0;
  rot_matrix(g_view_matrix, 0, 0, 0);
  set_draw_target(g_main_canvas, CANVAS_W);
  struct Case {
    std::vector<int> truths;
    int skew;
  } cases[] = {{{rset(0, 0), rset(0, 2)}, 1}, {{rset(0, 0), rset(0, 3)}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skew);
    make_path({c.truths, {}});
    g_last_drawn_path = -1;
    g_evaluated_group = -1;
    g_track_skew = 1 - c.skew;
    show_path(0, 0);
    EXPECT_EQ(g_track_skew, c.skew);
    EXPECT_EQ(run_of(true, grid_row(0, 0)).first, grid_col(0, 0));
    // The next frame, without an evaluation, marks them again.
    g_last_drawn_path = 0;
    clear_track_grid();
    g_track_skew = 1 - c.skew;
    show_path(0, 0);
    EXPECT_EQ(g_track_skew, c.skew);
    EXPECT_EQ(run_of(true, grid_row(0, 0)).first, grid_col(0, 0));
  }
}

}  // namespace
