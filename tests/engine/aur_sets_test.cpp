/*
 * Checks how candidates flagged CUBE_UR_NODE become sets with a limit, and how the path logic uses
 * those limits to drop permutations. The cases load a small grid or a real puzzle, flag nodes in
 * g_cube and call rebuild(), which remakes g_aur_sets, g_aur_masks and g_aur_count. Expected
 * values come from independent readings: a brute-force pairing of the nodes, counts worked out by
 * hand, or the oracle with its permutations filtered. All of this state is global, so a grid must
 * be loaded before its nodes are marked, and the marks must be followed by a rebuild before
 * anything is read.
 */
#include "engine/model/aur_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/grid_eval.h"
#include "engine/model/path_logic.h"
#include "engine/model/perms.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class AurSets : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_logic_mode = 0;
    g_style_flags = 0;
    g_vset_truths = 0;
    g_stop = 0;
    g_defs.settings = 0;
    // One solution is the plain case: marked nodes make their sets and no "no solution" line is
    // logged. Cases that need another count set it after loading the grid.
    g_solution_count = 1;
    clear_assume_sets();
    reset_edit_buffer();
    gui_record().clear();
  }
};

// All three fields count from 0, so {0, 3, 1} is digit 2 in r1c4.
struct Node {
  int row, col, digit;
};

int cand_of(const Node& n) { return cand(n.row, n.col, n.digit); }

// Marks the nodes in the cube and renumbers, the way the engine does after a
// change of the marks.
void mark_nodes(const std::vector<Node>& nodes) {
  // The flag is added with OR so that the candidate's open or eliminated state survives; a node on
  // an eliminated candidate therefore stays recognisable as one.
  for (const Node& n : nodes) g_cube[cand_of(n)] |= CUBE_UR_NODE;
  rebuild();
}

// Keeps the stored order, which differs by kind: rectangles list the later node first, footprints
// ascend by candidate number.
std::vector<int> set_cands(int a) {
  const AurSet& s = g_aur_sets[a];
  return std::vector<int>(s.cands, s.cands + s.count);
}

// The rectangles an independent reading of the nodes gives: every pair whose
// rows, columns and digits all differ, all eight candidates open, lying in
// exactly two boxes, each rectangle once.
std::set<std::set<int>> expected_rectangles(const std::vector<Node>& nodes) {
  // A set of sets merges pairs that span the same rectangle: nodes (0,0,0)-(1,3,1) and
  // (0,3,0)-(1,0,1) yield the same eight candidates.
  std::set<std::set<int>> out;
  for (size_t i = 0; i < nodes.size(); i++)
    for (size_t j = i + 1; j < nodes.size(); j++) {
      const Node &a = nodes[i], &b = nodes[j];
      // A shared row, column or digit would leave fewer than eight distinct candidates.
      if (a.row == b.row || a.col == b.col || a.digit == b.digit) continue;
      std::set<int> rect, boxes;
      bool open = true;
      for (int r : {a.row, b.row})
        for (int c : {a.col, b.col}) {
          // Boxes are numbered 0-8 by rows: r=1, c=3 gives 0 + 1 = 1, and r=3, c=0 gives 3 + 0 =
          // 3.
          boxes.insert(r / 3 * 3 + c / 3);
          for (int d : {a.digit, b.digit}) {
            rect.insert(cand(r, c, d));
            open = open && (g_cube[cand(r, c, d)] & CUBE_OPEN);
          }
        }
      // Rows 0,1 with columns 0,3 touch boxes 0 and 1 and qualify. Columns 0,1 would stay in box
      // 0, and rows 0,3 with columns 0,3 would touch boxes 0, 1, 3 and 4.
      if (open && boxes.size() == 2) out.insert(rect);
    }
  return out;
}

// Rows 1, 2 and 4 by columns 1, 2 and 4, every cell open to digits 1 and 2.
void load_rectangle_grid() {
  // Two lines share a band or stack and the third lies in the next, so this one grid offers
  // rectangles in one, two and four boxes.
  std::vector<OpenCell> cells;
  for (int r : {0, 1, 3})
    for (int c : {0, 1, 3}) cells.push_back({r, c, {0, 1}});
  load_opened(cells);
}

TEST_F(AurSets, NodePairsMakeTheRectanglesThatLieInTwoBoxes) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<int> closed;  // candidates eliminated before the nodes are read
    // Number of sets worked out by hand, or -1 to rely on expected_rectangles alone.
    int sets;
  } cases[] = {
      {"corners inside one box", {{0, 0, 0}, {1, 1, 1}}, {}, 0},
      {"two boxes", {{0, 0, 0}, {1, 3, 1}}, {}, 1},
      {"four boxes", {{0, 0, 0}, {3, 3, 1}}, {}, 0},
      {"one rectangle from two pairs", {{0, 0, 0}, {0, 3, 0}, {1, 0, 1}, {1, 3, 1}}, {}, 1},
      {"a shared row", {{0, 0, 0}, {0, 3, 1}}, {}, 0},
      {"a corner not open", {{0, 0, 0}, {1, 3, 1}}, {cand(0, 3, 1)}, 0},
      {"nine nodes",
       {{0, 0, 0}, {0, 1, 1}, {0, 3, 0}, {1, 0, 1}, {1, 1, 0}, {1, 3, 1}, {3, 0, 0}, {3, 1, 1}, {3, 3, 0}},
       {},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_rectangle_grid();
    // Must come after the load and before mark_nodes, whose rebuild has to see the closed
    // candidate. Here it is a corner of the rectangle but not itself a node.
    for (int x : c.closed) g_cube[x] = CUBE_ELIMINATED;
    gui_record().clear();
    mark_nodes(c.nodes);
    const std::set<std::set<int>> expect = expected_rectangles(c.nodes);
    if (c.sets >= 0) {
      EXPECT_EQ(static_cast<int>(expect.size()), c.sets);
    }
    ASSERT_EQ(g_aur_count, static_cast<int>(expect.size()));
    EXPECT_EQ(g_aur_kind, expect.empty() ? 0 : AUR_KIND_RECTANGLES);
    std::set<std::set<int>> got;
    for (int a = 0; a < g_aur_count; a++) {
      const AurSet& s = g_aur_sets[a];
      EXPECT_EQ(s.kind, AUR_SET_RECTANGLE);
      // Four cells filled with only the two digits hold four of the eight candidates, one per
      // cell; a limit of 3 rules out exactly that filling.
      EXPECT_EQ(s.limit, 3);
      ASSERT_EQ(s.count, 8);
      std::vector<int> v = set_cands(a);
      got.insert(std::set<int>(v.begin(), v.end()));
      // The corners, smaller first, span the same eight candidates.
      EXPECT_LT(s.rows[0], s.rows[1]);
      EXPECT_LT(s.cols[0], s.cols[1]);
      EXPECT_LT(s.digits[0], s.digits[1]);
      std::set<int> corners;
      for (int r : {s.rows[0], s.rows[1]})
        for (int col : {s.cols[0], s.cols[1]})
          for (int d : {s.digits[0], s.digits[1]}) corners.insert(cand(r, col, d));
      EXPECT_EQ(corners, std::set<int>(v.begin(), v.end()));
      // The mask holds the candidates' cans.
      EXPECT_EQ(count_cans(g_aur_masks[a]), 8);
      // Masks are indexed by can number, not by candidate number, so g_can_index has to translate
      // first.
      for (int x : v) EXPECT_TRUE(can_has(g_aur_masks[a], g_can_index[x]));
    }
    // Together with the equal counts above, this also shows that no rectangle is stored twice.
    EXPECT_EQ(got, expect);
    EXPECT_FALSE(gui_record().logged("Too many URs"));
  }
}

TEST_F(AurSets, TheRectangleListsRowsThenColumnsThenDigitsTheLaterNodeFirst) {
  load_rectangle_grid();
  mark_nodes({{0, 0, 0}, {1, 3, 1}});
  ASSERT_EQ(g_aur_count, 1);
  // Compared as a vector, so the order itself is fixed: the digit changes fastest and the row
  // slowest, each starting from the second node's value.
  EXPECT_EQ(set_cands(0), (std::vector<int>{cand(1, 3, 1), cand(1, 3, 0), cand(1, 0, 1), cand(1, 0, 0),
                                             cand(0, 3, 1), cand(0, 3, 0), cand(0, 0, 1), cand(0, 0, 0)}));
}

// Six cells of one band in a loop (r1c1-r1c4-r2c4-r2c7-r3c7-r3c1), each open to
// digits 1 and 2: every touched set and cell holds two of the twelve nodes.
std::vector<Node> loop_nodes() {
  std::vector<Node> out;
  for (auto [r, c] : std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {1, 3}, {1, 6}, {2, 6}, {2, 0}})
    for (int d : {0, 1}) out.push_back({r, c, d});
  return out;
}

std::vector<Node> loop_nodes_but_first() {
  std::vector<Node> all = loop_nodes();
  // The dropped node is digit 1 of r1c1, which leaves r1c4 as the only node for digit 1 in row 1.
  return std::vector<Node>(all.begin() + 1, all.end());
}

void load_loop(bool extra_cell) {
  std::vector<OpenCell> cells;
  // loop_nodes lists each cell twice, once per digit; taking only digit 0 adds each cell once.
  for (const Node& n : loop_nodes())
    if (n.digit == 0) cells.push_back({n.row, n.col, {0, 1}});
  // This cell holds no node. Its presence is what turns AUR_KIND_PAIRED_ALL into AUR_KIND_PAIRED.
  if (extra_cell) cells.push_back({5, 5, {0, 1, 2}});
  load_opened(cells);
}

// Rows 1-3 by columns 1, 4 and 7, every cell open to digits 1-3: the nine
// cells can be filled as any 3x3 Latin square.
std::vector<Node> latin_nodes() {
  std::vector<Node> out;
  for (int r = 0; r < 3; r++)
    for (int c : {0, 3, 6})
      for (int d = 0; d < 3; d++) out.push_back({r, c, d});
  return out;
}

TEST_F(AurSets, TenOrMoreNodesAreOneFootprintPattern) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    // A plain function pointer, so the lambdas given here can't capture anything.
    void (*load)();
    int kind;
    // Candidates in one footprint, one per cell: nine for the 3x3 square, six for the loop.
    int truths;
    // Distinct cell, row, column and box sets holding nodes. The square has 9 cells and 3 x 3 sets
    // each for rows, columns and boxes, 36 in all; the loop has 6 + 6 + 6 + 6 = 24.
    int touched;
  } cases[] = {
      {"a Latin square: twelve exact footprints", latin_nodes(),
       [] {
         std::vector<OpenCell> cells;
         for (int r = 0; r < 3; r++)
           for (int c : {0, 3, 6}) cells.push_back({r, c, {0, 1, 2}});
         load_opened(cells);
       },
       AUR_KIND_EXACT, 9, 36},
      {"a loop over all the open cells", loop_nodes(), [] { load_loop(false); }, AUR_KIND_PAIRED_ALL, 6, 24},
      {"a loop beside another open cell", loop_nodes(), [] { load_loop(true); }, AUR_KIND_PAIRED, 6, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.load();
    gui_record().clear();
    mark_nodes(c.nodes);
    ASSERT_EQ(g_aur_count, 1) << gui_record().all_logs();
    EXPECT_EQ(g_aur_kind, c.kind);
    const AurSet& s = g_aur_sets[0];
    EXPECT_EQ(s.kind, AUR_SET_FOOTPRINT);
    EXPECT_EQ(s.count, c.nodes.size());
    EXPECT_EQ(g_aur_truths, c.truths);
    // One below a full footprint, 8 or 5 here, so a permutation may hold part of the pattern but
    // not a whole filling.
    EXPECT_EQ(s.limit, c.truths - 1);
    EXPECT_EQ(g_aur_touched_count, c.touched);
    std::vector<int> want;
    for (const Node& n : c.nodes) want.push_back(cand_of(n));
    // The loop lists r3c7 before r3c1, so its nodes are not in candidate order until sorted.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(set_cands(0), want);
    EXPECT_EQ(count_cans(g_aur_masks[0]), static_cast<int>(c.nodes.size()));
    // Least and greatest row, column and digit of the nodes.
    int lo[3] = {9, 9, 9}, hi[3] = {0, 0, 0};
    for (const Node& n : c.nodes) {
      const int v[3] = {n.row, n.col, n.digit};
      for (int i = 0; i < 3; i++) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    }
    EXPECT_EQ(s.rows[0], lo[0]);
    EXPECT_EQ(s.rows[1], hi[0]);
    EXPECT_EQ(s.cols[1], hi[1]);
    EXPECT_EQ(s.digits[1], hi[2]);
  }
}

TEST_F(AurSets, FootprintsThatCannotBeMadeLeaveNoSet) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<int> closed;
    // Null when the case makes no claim about the log.
    const char* log;
  } cases[] = {
      {"an eliminated node", loop_nodes(), {cand(1, 3, 1)}, "UR node not a candidate\n"},
      // Drop one node of the loop: its row set keeps one node.
      {"a touched set with one node", loop_nodes_but_first(), {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_loop(false);
    // Closing first matters: the assignment would wipe a node mark set earlier, whereas mark_nodes
    // adds its flag to the eliminated state.
    for (int x : c.closed) g_cube[x] = CUBE_ELIMINATED;
    gui_record().clear();
    mark_nodes(c.nodes);
    EXPECT_EQ(g_aur_count, 0);
    EXPECT_EQ(g_aur_kind, 0);
    if (c.log) {
      EXPECT_EQ(gui_record().count_logged(c.log), 1) << gui_record().all_logs();
    }
  }

  // Sixty-four nodes of a solved grid, one in each of 64 cells, touch 256
  // distinct sets: more than one footprint may touch.
  std::vector<OpenCell> cells;
  std::vector<Node> nodes;
  for (int i = 0; i < 64; i++) {
    // Each node touches its own cell, row, column and box set. In a solved grid no two cells share
    // one of these for the same digit, so 64 x 4 = 256 are distinct.
    const int r = i / 9, c = i % 9, d = kSolved[i] - '1';
    cells.push_back({r, c, {d}});
    nodes.push_back({r, c, d});
  }
  load_opened(cells);
  gui_record().clear();
  mark_nodes(nodes);
  EXPECT_EQ(g_aur_count, 0);
  EXPECT_EQ(gui_record().count_logged("MAX_AUSET\n"), 1);
}

TEST_F(AurSets, TheSolutionCountDecidesWhetherTheNodesCount) {
  struct Case {
    int solutions;
    int sets;
    bool no_solution_line;
  } cases[] = {{1, 1, false}, {0, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solutions);
    load_rectangle_grid();
    g_solution_count = c.solutions;
    gui_record().clear();
    mark_nodes({{0, 0, 0}, {1, 3, 1}});
    EXPECT_EQ(g_aur_count, c.sets);
    EXPECT_EQ(gui_record().count_logged("AURs (no solution)\n"), c.no_solution_line ? 1 : 0);
  }

  // A node outside the grid, and fewer than two nodes.
  g_solution_count = 1;
  gui_record().clear();
  // Candidates are numbered 0 to 728, so 729 is the first number past the grid.
  const int16_t bad[] = {0, 729};
  make_aur_sets(bad, 2);
  EXPECT_EQ(g_aur_count, 0);
  EXPECT_EQ(gui_record().count_logged("Bad UR marker\n"), 1);
  const int16_t one[] = {0};
  // A stale count is planted so that the zero below can only come from the call.
  g_aur_count = 5;
  make_aur_sets(one, 1);
  EXPECT_EQ(g_aur_count, 0);

  // A grid the numbering refuses keeps no sets.
  load_rectangle_grid();
  mark_nodes({{0, 0, 0}, {1, 3, 1}});
  ASSERT_EQ(g_aur_count, 1);
  // Opening every candidate pushes g_inode over MAX_CANS, the case in which the numbering is
  // refused.
  for (int x = 0; x < NCANDS; x++) g_cube[x] = CUBE_OPEN;
  rebuild();
  EXPECT_GT(g_inode, MAX_CANS);
  EXPECT_EQ(g_aur_count, 0);
}

TEST_F(AurSets, ABuildKeepsAStopRequestOfItsCaller) {
  load_loop(false);
  // A request already raised must neither keep the build from making its set nor be cleared by it.
  for (int was : {0, 1}) {
    g_stop = was;
    mark_nodes(loop_nodes());
    EXPECT_EQ(g_aur_count, 1);
    EXPECT_EQ(g_stop, was);
  }
}

TEST_F(AurSets, OverlapAndScoreMarks) {
  load_rectangle_grid();
  mark_nodes({{0, 0, 0}, {1, 3, 1}});
  ASSERT_EQ(g_aur_count, 1);
  CanSet bits{};
  const std::vector<int> v = set_cands(0);
  // Three members just meet the limit of 3, and the candidate added next is no member, so the
  // overlap stays 0.
  for (int i = 0; i < 3; i++) can_add(bits, g_can_index[v[i]]);
  can_add(bits, g_can_index[cand(3, 3, 0)]);  // not in the set
  EXPECT_EQ(aur_overlap(bits), 0);
  EXPECT_EQ(aur_rejects(bits), 0);
  // The fourth member exceeds the limit: 4 - 3 = 1 is the overlap, and the set now rejects these
  // bits.
  can_add(bits, g_can_index[v[3]]);
  EXPECT_EQ(aur_overlap(bits), 1);
  EXPECT_EQ(aur_rejects(bits), 1);

  // A score on a candidate outside the bits shows what the last argument does: with 1 the 9
  // survives, with 0 it is cleared.
  g_trace_scores[cand(3, 1, 1)] = 9;
  mark_score_cands(bits, 7, 1);
  EXPECT_EQ(g_trace_scores[v[0]], 7);
  EXPECT_EQ(g_trace_scores[cand(3, 3, 0)], 7);
  EXPECT_EQ(g_trace_scores[cand(3, 1, 1)], 9);
  EXPECT_EQ(g_trace_kind, 1);
  mark_score_cands(bits, 4, 0);
  EXPECT_EQ(g_trace_scores[v[0]], 4);
  EXPECT_EQ(g_trace_scores[cand(3, 1, 1)], 0);
}

// ---- Real positions ----------------------------------------------------------------

// A puzzle of the hardest-puzzles set after its singles, the state in which
// the rectangle below is open.
void load_advanced(int index) {
  // The first `index` puzzles are read, so the wanted one is the last of them.
  const std::vector<std::string> all = puzzles_of("forum_hardest_1106.txt", index);
  ASSERT_EQ(all.size(), static_cast<size_t>(index));
  load_puzzle(all.back());
  // Placing singles can expose new ones, so each round renumbers and tries again until nothing is
  // applied, with 30 rounds as the cap.
  for (int i = 0; i < 30 && apply_singles(0xf); i++) rebuild();
  rebuild();
  ASSERT_LE(g_inode, MAX_CANS);
}

struct RealCase {
  const char* name;
  int puzzle;             // position in the data file, from 1
  int r1, r2, c1, c2, d1, d2;  // the rectangle, from 0
  bool rows;              // truths: the four row sets, else the four column sets
};

// The expansion test takes entry 0 by position, so a new case belongs at the end.
const RealCase kReal[] = {
    {"rows, external eliminations", 186, 6, 8, 0, 7, 4, 6, true},
    {"columns, an inner elimination", 180, 1, 3, 1, 2, 2, 5, false},
};

std::vector<int> rect_cands(const RealCase& c) {
  std::vector<int> out;
  for (int r : {c.r1, c.r2})
    for (int col : {c.c1, c.c2})
      for (int d : {c.d1, c.d2}) out.push_back(cand(r, col, d));
  return out;
}

// The four sets are disjoint and together cover the rectangle's eight candidates. Taking one
// candidate from each can thus reach four of them, one more than the rule allows.
std::vector<int> real_truths(const RealCase& c) {
  if (c.rows) return {rset(c.r1, c.d1), rset(c.r1, c.d2), rset(c.r2, c.d1), rset(c.r2, c.d2)};
  return {cset(c.c1, c.d1), cset(c.c1, c.d2), cset(c.c2, c.d1), cset(c.c2, c.d2)};
}

// The oracle with the AUR rule: a permutation holding more than 3 of the
// rectangle's candidates is dropped.
std::vector<Perm> aur_filtered(const std::vector<Perm>& ps, const std::vector<int>& rect) {
  std::vector<Perm> out;
  for (const Perm& p : ps) {
    int n = 0;
    for (int x : p) n += std::count(rect.begin(), rect.end(), x) > 0;
    if (n <= 3) out.push_back(p);
  }
  return out;
}

Result engine_result() {
  Result r;
  for (int k = 0; k < g_inode; k++) {
    const int c = g_can_cand[k];
    const uint8_t f = g_result_flags[c];
    // The inner flag is tested first, so a candidate carrying both elimination flags counts as
    // internal only, while an assignment is recorded independently.
    if (f & RESULT_INNER_ELIM)
      r.internal.insert(c);
    else if (f & RESULT_ELIM)
      r.external.insert(c);
    if (f & RESULT_ASSIGN) r.assigned.insert(c);
  }
  return r;
}

TEST_F(AurSets, ARealRectangleEliminatesWhatTheOracleWithTheRuleFinds) {
  for (const RealCase& c : kReal) {
    SCOPED_TRACE(c.name);
    load_advanced(c.puzzle);
    const std::vector<int> rect = rect_cands(c);
    for (int x : rect) ASSERT_TRUE(g_cube[x] & CUBE_OPEN);
    const std::vector<uint8_t> solution = solution_of(puzzles_of("forum_hardest_1106.txt", c.puzzle).back());
    ASSERT_EQ(solution.size(), 81u);
    // Two opposite corners as nodes.
    g_cube[cand(c.r1, c.c1, c.d1)] |= CUBE_UR_NODE;
    g_cube[cand(c.r2, c.c2, c.d2)] |= CUBE_UR_NODE;
    rebuild();
    ASSERT_EQ(g_aur_count, 1);

    const std::vector<int> truths = real_truths(c);
    const Logic full{truths, all_links(truths)};
    const std::vector<Perm> all = perms(full);
    const Result plain = result_of(full, all);
    const Result with_rule = result_of(full, aur_filtered(all, rect));
    // If the rule changed nothing, both runs below would expect the same result and the case would
    // prove nothing.
    ASSERT_NE(plain, with_rule);

    for (bool apply : {false, true}) {
      SCOPED_TRACE(apply ? "Apply AURs" : "without");
      g_logic_mode = apply ? static_cast<uint32_t>(MODE_APPLY_AURS) : 0u;
      // The path is given truths only, while the oracle's logic uses all links of those truths.
      make_path({truths, {}});
      g_stop = 0;
      ASSERT_NE(path_logic(0, 0), PATH_FAILED);
      const Result got = engine_result();
      const Result& want = apply ? with_rule : plain;
      EXPECT_EQ(got.internal, want.internal) << describe(got.internal) << "/ " << describe(want.internal);
      EXPECT_EQ(got.external, want.external) << describe(got.external) << "/ " << describe(want.external);
      EXPECT_EQ(got.assigned, want.assigned);
      // The path display's evaluation of the reduced logic tells that the
      // rule made the difference.
      eval_path(0, SP_ZONES);
      EXPECT_EQ(g_aur_effect != 0, apply);
      // No solution digit is removed.
      std::set<int> gone = got.internal;
      gone.insert(got.external.begin(), got.external.end());
      // x / 9 is the cell and x % 9 the digit from 0; solution digits run from 1, hence the
      // subtraction.
      for (int x : gone) EXPECT_NE(solution[x / 9] - 1, x % 9) << describe({x});
    }
  }
}

TEST_F(AurSets, TheExpansionDropsExactlyThePermutationsOverALimit) {
  const RealCase& c = kReal[0];
  load_advanced(c.puzzle);
  g_cube[cand(c.r1, c.c1, c.d1)] |= CUBE_UR_NODE;
  g_cube[cand(c.r2, c.c2, c.d2)] |= CUBE_UR_NODE;
  rebuild();
  ASSERT_EQ(g_aur_count, 1);
  const std::vector<int> truths = real_truths(c);

  // Restates the rule from the stored mask and limit, independently of the expansion's own check.
  auto over_limit = [&](const Perm& p) {
    int n = 0;
    for (int x : p) n += can_has(g_aur_masks[0], g_can_index[x]);
    return n > g_aur_sets[0].limit;
  };
  // The levels of an expansion set by set, by the set numbers or as bitsets.
  g_trace_flags = 0;  // no time limit
  // Each call restarts from one empty permutation and records the ring after every truth, so runs
  // with and without the rule can be compared level by level.
  auto levels = [&](bool apply, bool as_bits) {
    g_logic_mode = apply ? static_cast<uint32_t>(MODE_APPLY_AURS) : 0u;
    g_perm_wrap = 0;
    reset_expansion(0);
    start_empty_perm(1);
    CanSet keep;
    // With every bit set, the mask singles out no candidate.
    for (uint32_t& w : keep.w) w = ~0u;
    std::vector<std::vector<Perm>> out;
    for (int s : truths) {
      const int r = as_bits ? expand_cand_set(g_set_cans[s], keep) : expand_perms(s);
      EXPECT_EQ(r, 0);
      out.push_back(ring_perms());
    }
    return out;
  };
  for (bool as_bits : {false, true}) {
    SCOPED_TRACE(as_bits ? "expand_cand_set" : "expand_perms");
    const auto without = levels(false, as_bits);
    const auto with_rule = levels(true, as_bits);
    ASSERT_EQ(without.size(), with_rule.size());
    size_t dropped = 0;
    for (size_t step = 0; step < without.size(); step++) {
      std::vector<Perm> keep;
      // Filtering a whole level is equivalent to dropping permutations early, because growth never
      // lowers the number of members held. With a limit of 3, the first drop can come only at the
      // fourth truth.
      for (const Perm& p : without[step])
        if (!over_limit(p)) keep.push_back(p);
      dropped += without[step].size() - keep.size();
      // Vector equality also demands that the surviving permutations keep their order.
      EXPECT_EQ(with_rule[step], keep) << "step " << step;
    }
    // Guards against an empty comparison in which no permutation ever went over the limit.
    EXPECT_GT(dropped, 0u);
  }
}

}  // namespace
