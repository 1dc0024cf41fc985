#include "engine/model/cover_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/classifier.h"
#include "engine/model/als.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class CoverLogic : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_logic_mode = 0;
    g_style_flags = 0;
    g_vset_truths = 0;
    g_aur_count = 0;
    g_stop = 0;
    clear_assume_sets();
    reset_edit_buffer();
    std::memset(g_cube, 0, sizeof g_cube);
    gui_record().clear();
  }

  // The first puzzle of the data files in which the finder sees its pattern.
  static Logic first_with(Logic (*finder)(), std::string* puzzle = nullptr) {
    for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt", "magictour_top1465.txt"}) {
      for (const std::string& p : puzzles_of(file, 400)) {
        load_puzzle(p);
        Logic lg = finder();
        if (!lg.truths.empty()) {
          if (puzzle) *puzzle = p;
          return lg;
        }
      }
    }
    return {};
  }

  // Solves the logic through solve_set_list with truths role 1 and links role 10.
  static int solve_list(const Logic& lg, int mode = 0) {
    std::memset(g_set_roles, 0, sizeof g_set_roles);
    std::vector<int16_t> list;
    for (int t : lg.truths) {
      g_set_roles[t] = ROLE_BASE;
      list.push_back(static_cast<int16_t>(t));
    }
    for (int l : lg.links) {
      g_set_roles[l] = ROLE_LINK_CAND | ROLE_LINK;
      list.push_back(static_cast<int16_t>(l));
    }
    return solve_set_list(0, list.data(), static_cast<int>(list.size()), mode);
  }

};

// The first row with at least n unsolved cells, and those cells.
std::vector<int> open_cells_of_a_row(size_t n, int* row) {
  for (int r = 0; r < 9; r++) {
    std::vector<int> cells;
    for (int c = 0; c < 9; c++)
      if (digits_of(r, c).size() >= 2) cells.push_back(c);
    if (cells.size() >= n) {
      cells.resize(n);
      *row = r;
      return cells;
    }
  }
  return {};
}

Logic find_one_truth() {
  for (int i = 0; i < 81; i++)
    if (digits_of(i / 9, i % 9).size() >= 3) return {{nset(i / 9, i % 9)}, {}};
  return {};
}

Logic find_shared_links() {
  int r;
  std::vector<int> cells = open_cells_of_a_row(3, &r);
  if (cells.empty()) return {};
  Logic lg;
  std::set<int> ds;
  for (int c : cells) {
    lg.truths.push_back(nset(r, c));
    for (int d : digits_of(r, c)) ds.insert(d);
  }
  for (int d : ds) lg.links.push_back(rset(r, d));
  return lg;
}

// Two cells of a row and a digit that the row has only in those two cells,
// with that digit's row set as a link lying wholly inside the truths.
Logic find_inside_link() {
  for (int r = 0; r < 9; r++)
    for (int d = 0; d < 9; d++) {
      std::vector<int> cs = cols_of(r, d);
      if (cs.size() != 2 || digits_of(r, cs[0]).size() < 3 || digits_of(r, cs[1]).size() < 3) continue;
      return {{nset(r, cs[0]), nset(r, cs[1])}, {rset(r, d)}};
    }
  return {};
}

TEST_F(CoverLogic, PermutationsAgreeWithTheBruteForceOracle) {
  struct Case {
    const char* name;
    Logic (*finder)();
    bool strong;
  };
  const Case cases[] = {
      {"one truth, no links", find_one_truth, false},
      {"X-Wing", find_xwing, false},
      {"naked pair", find_naked_pair, false},
      {"hidden pair", find_hidden_pair, false},
      {"truths sharing links", find_shared_links, false},
      {"link inside the truths", find_inside_link, false},
      {"link inside the truths, strong links", find_inside_link, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logic lg = first_with(c.finder);
    ASSERT_FALSE(lg.truths.empty());
    g_logic_mode = c.strong ? static_cast<uint32_t>(MODE_STRONG_LINKS) : 0u;
    Options o;
    o.strong_links = c.strong;
    std::vector<Perm> expect = perms(lg, o);
    ASSERT_FALSE(expect.empty());

    int r = solve_list(lg);
    EXPECT_EQ(r & ~static_cast<int>(PF_HAS_ELIMS), 0);
    EXPECT_EQ(ring_perms(), expect);
    EXPECT_EQ(g_dlx_sol_count, static_cast<int>(expect.size()));
    EXPECT_EQ(g_perm_count, static_cast<int>(expect.size()));

    make_path(lg);
    EXPECT_EQ(solve_path(0, 0), 0);
    EXPECT_EQ(ring_perms(), expect);
    EXPECT_EQ(g_paths[0].perm_count, static_cast<int>(expect.size()));
    EXPECT_TRUE(g_paths[0].flags & PF_EVALUATED);
    EXPECT_EQ(g_paths[0].solve_counts[1], static_cast<int>(lg.links.size()));
  }
}

TEST_F(CoverLogic, OneTruthWithoutLinksHasOnePermutationPerCandidate) {
  Logic lg = first_with(find_one_truth);
  std::vector<int> m = members(lg.truths[0]);
  solve_list(lg);
  std::vector<Perm> got = ring_perms();
  ASSERT_EQ(got.size(), m.size());
  for (size_t i = 0; i < m.size(); i++) EXPECT_EQ(got[i], Perm{m[i]});
  EXPECT_EQ(d_cans, static_cast<int>(m.size()));  // no link, no slack column
}

TEST_F(CoverLogic, StrongLinksDropThePermutationsThatLeaveTheLinkEmpty) {
  Logic lg = first_with(find_inside_link);
  ASSERT_FALSE(lg.truths.empty());
  solve_list(lg);
  size_t weak = ring_perms().size();
  g_logic_mode = MODE_STRONG_LINKS;
  solve_list(lg);
  std::vector<Perm> strong = ring_perms();
  EXPECT_LT(strong.size(), weak);
  std::vector<int> link = members(lg.links[0]);
  for (const Perm& p : strong) {
    int held = 0;
    for (int c : p) held += std::count(link.begin(), link.end(), c) > 0;
    EXPECT_EQ(held, 1);
  }
}

TEST_F(CoverLogic, VirtualSetTruthWithTwoTruthsOrNone) {
  std::string puzzle;
  first_with(find_one_truth, &puzzle);
  int r;
  std::vector<int> cells = open_cells_of_a_row(3, &r);
  ASSERT_FALSE(cells.empty());
  Logic lg;
  lg.truths.push_back(VSET);
  std::set<int> ds;
  for (int c : cells) {
    for (int d : digits_of(r, c)) {
      g_cube[cand(r, c, d)] |= CUBE_VSET;
      ds.insert(d);
    }
    lg.links.push_back(nset(r, c));
  }
  for (int d : ds) lg.links.push_back(rset(r, d));
  rebuild();
  ASSERT_EQ(g_vset_count, static_cast<int>(members(VSET).size()));

  // "Apply 2 Truths": every permutation holds exactly two members.
  g_vset_truths = 2;
  g_logic_mode = MODE_APPLY_VS;
  Options two;
  two.vset_mult = 2;
  std::vector<Perm> expect = perms(lg, two);
  ASSERT_FALSE(expect.empty());
  solve_list(lg);
  EXPECT_EQ(ring_perms(), expect);
  for (const Perm& p : ring_perms()) EXPECT_EQ(p.size(), 2u);

  // "Apply No Truths": an ordinary truth with one true member.
  g_vset_truths = 0;
  g_logic_mode = 0;
  std::vector<Perm> single = perms(lg);
  solve_list(lg);
  EXPECT_EQ(ring_perms(), single);
  for (const Perm& p : ring_perms()) EXPECT_EQ(p.size(), 1u);
}

// When the virtual set is applied but no solution holds a member, every
// solution is thrown away: the logic has no permutation and is illegal, rather
// than a success over an empty level, which made every candidate both
// assigned and eliminated.
TEST_F(CoverLogic, SolutionsThatAllBreakTheVirtualSetRuleMakeIllegalLogic) {
  Logic lg = first_with(find_xwing);
  ASSERT_FALSE(lg.truths.empty());
  // Members far from the X-Wing's candidates.
  std::set<int> xw;
  for (int t : lg.truths)
    for (int c : members(t)) xw.insert(c);
  int marked = 0;
  for (int c = 0; c < NCANDS && marked < 3; c++) {
    if (!(g_cube[c] & CUBE_OPEN) || xw.count(c)) continue;
    g_cube[c] |= CUBE_VSET;
    marked++;
  }
  rebuild();
  g_vset_truths = 1;
  g_logic_mode = MODE_APPLY_VS;
  Options rule;
  rule.vset_rule = 1;
  ASSERT_TRUE(perms(lg, rule).empty());

  EXPECT_EQ(solve_list(lg), PATH_FAILED);
  EXPECT_TRUE(g_paths[0].flags & PF_ILLEGAL);
  EXPECT_EQ(g_dlx_sol_count, 0);
  EXPECT_EQ(g_perm_head, g_perm_level);
  for (int c = 0; c < NCANDS; c++) EXPECT_FALSE(g_result_flags[c] & RESULT_ASSIGN) << c;

  make_path(lg);
  EXPECT_EQ(solve_path(0, 0), PATH_FAILED);
  EXPECT_TRUE(gui_record().logged("Illegal logic\n"));
  EXPECT_STREQ(g_path_names[0], "Illegal Logic");
  for (int c = 0; c < NCANDS; c++) EXPECT_EQ(g_result_flags[c] & (RESULT_ASSIGN | RESULT_ELIM), 0) << c;
}

TEST_F(CoverLogic, AssumptionsOfCandidates) {
  Logic lg = first_with(find_xwing);
  ASSERT_FALSE(lg.truths.empty());
  std::vector<int> m = members(lg.truths[0]);

  // Assumed false: in no permutation, and flagged eliminated inside the truths.
  set_assume(m[0], -1);
  Options no;
  no.assumed_false = {m[0]};
  solve_list(lg);
  EXPECT_EQ(ring_perms(), perms(lg, no));
  EXPECT_EQ(g_result_flags[m[0]] & 3, 3);
  EXPECT_EQ(g_dlx_false_count, 1);

  // Assumed true: in every permutation.
  set_assume(m[0], 0);
  set_assume(m[1], 1);
  Options yes;
  yes.assumed_true = {m[1]};
  solve_list(lg);
  EXPECT_EQ(ring_perms(), perms(lg, yes));
  ASSERT_FALSE(ring_perms().empty());

  // Assumed true outside every truth: ignored.
  set_assume(m[1], 0);
  int outside = -1;
  for (int c = 0; c < NCANDS && outside < 0; c++)
    if ((g_cube[c] & CUBE_OPEN) && c % 9 != m[0] % 9) outside = c;
  set_assume(outside, 1);
  solve_list(lg);
  EXPECT_EQ(ring_perms(), perms(lg));

  // Two assumed-true candidates of one truth cannot both be forced.
  set_assume(outside, 0);
  set_assume(m[0], 1);
  set_assume(m[1], 1);
  make_path(lg);
  EXPECT_EQ(solve_path(0, 0), PATH_FAILED);
  EXPECT_TRUE(gui_record().logged("Bad Assumption\n"));
  EXPECT_TRUE(g_paths[0].flags & PF_BAD_ASSUMPTION);
  gui_record().clear();
  EXPECT_EQ(solve_list(lg), PATH_FAILED);
  EXPECT_TRUE(gui_record().logged("Bad assumption\n"));
}

TEST_F(CoverLogic, LogicWithoutPermutationIsIllegal) {
  // Three cells of a row that share the same two digits.
  load_opened({{0, 0, {4, 2}}, {0, 1, {4, 2}}, {0, 2, {4, 2}}});
  Logic lg{{nset(0, 0), nset(0, 1), nset(0, 2)}, {rset(0, 4), rset(0, 2)}};
  ASSERT_TRUE(perms(lg).empty());
  EXPECT_EQ(solve_list(lg), PATH_FAILED);
  EXPECT_TRUE(g_paths[0].flags & PF_ILLEGAL);

  make_path(lg);
  std::strcpy(g_class_name, "X");
  EXPECT_EQ(solve_path(0, 0), PATH_FAILED);
  EXPECT_EQ(gui_record().count_logged("Illegal logic\n"), 1);
  EXPECT_STREQ(g_class_name, "Illegal Logic");
  EXPECT_STREQ(g_path_names[0], "Illegal Logic");
  EXPECT_TRUE(g_paths[0].flags & PF_ILLEGAL);
  EXPECT_TRUE(g_paths[0].flags & PF_EVALUATED);
}

TEST_F(CoverLogic, SolvePathEdgeResults) {
  load_opened({{0, 0, {4, 2}}, {0, 1, {4, 2}}});
  // No truths: the flag word comes back, marked evaluated.
  make_path({});
  g_paths[0].flags = 0x10000;
  EXPECT_EQ(solve_path(0, 0), static_cast<int>(0x10000 | PF_EVALUATED));
  // Stopped: the value of g_stop.
  make_path({{nset(0, 0), nset(0, 1)}, {rset(0, 4)}});
  g_stop = 1;
  EXPECT_EQ(solve_path(0, 0), 1);
  g_stop = 0;
  // Solved, with the status of the links.
  EXPECT_EQ(solve_path(0, 1), 0);
  EXPECT_EQ(g_paths[0].solve_counts[2], 4);  // base cans
  EXPECT_TRUE(g_set_flags[rset(0, 4)] & 0x2000);
}

TEST_F(CoverLogic, ZoneMarksOnTruthAndLinkCandidates) {
  Logic lg = first_with(find_xwing);
  make_path(lg);
  g_style_flags = 8;
  ASSERT_EQ(solve_path(0, SP_ZONES | SP_NO_VSET), 0);
  for (int t : lg.truths)
    for (int k = 0; k < 9; k++) EXPECT_TRUE(g_result_flags[g_set_info[t].static_cands[k]] & RESULT_TRUTH_CAND);
  for (int l : lg.links)
    for (int k = 0; k < 9; k++) EXPECT_TRUE(g_result_flags[g_set_info[l].static_cands[k]] & RESULT_LINK_CAND);
  // Without the style bit nothing is marked.
  g_style_flags = 0;
  ASSERT_EQ(solve_path(0, SP_ZONES), 0);
  for (int c = 0; c < NCANDS; c++) EXPECT_EQ(g_result_flags[c] & 0x30, 0);
}

TEST_F(CoverLogic, TooManyPermutationsAreRefusedWhenAsked) {
  // Six cells without a shared house, fully open, no links: 9^6 permutations.
  load_opened({{0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
               {2, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {3, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
               {4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {5, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
  Logic lg{{nset(0, 0), nset(1, 3), nset(2, 6), nset(3, 1), nset(4, 4), nset(5, 7)}, {}};
  EXPECT_EQ(solve_list(lg, SSL_ACCEPT_BIG), DLX_TOO_MANY);
  EXPECT_EQ(g_big_perm_count, BIG_PERMS + 1);
  EXPECT_TRUE(g_paths[0].flags & PF_TOO_BIG);
  EXPECT_TRUE(gui_record().logged("very big\n"));

  make_path(lg);
  gui_record().clear();
  EXPECT_EQ(solve_path(0, SP_BIG), PATH_FAILED);
  EXPECT_TRUE(gui_record().logged("DLX A limit\n"));
  EXPECT_TRUE(g_paths[0].flags & PF_TOO_BIG);
}

TEST_F(CoverLogic, ReferenceCheckStopsAtTheFirstContradiction) {
  Logic lg = first_with(find_xwing);
  ASSERT_FALSE(lg.truths.empty());
  ASSERT_NE(solve_list(lg, SSL_SAVE), PATH_FAILED);
  ASSERT_GT(g_elim_count, 0);
  EXPECT_EQ(g_check_count, count_cans(g_check_elims) + count_cans(g_check_assigns));
  // The same logic agrees with its reference.
  EXPECT_EQ(solve_list(lg, SSL_CHECK), static_cast<int>(PF_HAS_ELIMS));
  // One row alone eliminates nothing: the first permutation that leaves a
  // reference elimination true ends the search.
  Logic weaker{{lg.truths[0]}, lg.links};
  EXPECT_EQ(solve_list(weaker, SSL_CHECK), DLX_CONTRADICTED);
  EXPECT_LT(g_dlx_sol_count, static_cast<int>(perms(weaker).size()));
  // A base candidate in no link is refused before anything is built.
  Logic bare{lg.truths, {}};
  EXPECT_EQ(solve_list(bare, SSL_CHECK | SSL_COVERED), SSL_UNCOVERED);
  EXPECT_EQ(solve_list({}, 0), SSL_EMPTY);
}

TEST_F(CoverLogic, AurSetsDropPermutationsAndReportTheirEffect) {
  Logic lg = first_with(find_one_truth);
  std::vector<int> m = members(lg.truths[0]);
  g_aur_count = 1;
  std::memset(&g_aur_masks[0], 0, sizeof(CanSet));
  can_add(g_aur_masks[0], g_can_index[m[0]]);
  g_aur_sets[0].limit = 0;
  make_path(lg);

  ASSERT_EQ(solve_path(0, 0), 0);  // AURs not applied
  EXPECT_EQ(ring_perms().size(), m.size());
  EXPECT_EQ(g_aur_effect, 0);

  g_logic_mode = MODE_APPLY_AURS;
  ASSERT_EQ(solve_path(0, 0), 0);
  EXPECT_EQ(ring_perms().size(), m.size() - 1);
  EXPECT_EQ(g_aur_hit_count, 1);
  EXPECT_EQ(g_result_flags[m[0]] & 3, 3);
  EXPECT_EQ(g_aur_effect, 1);  // the elimination is the AUR's doing
}

TEST_F(CoverLogic, RowBuilderLimitsAndMessages) {
  load_opened({{0, 0, {0, 1, 2, 3}}, {0, 1, {0, 1, 2, 3}}});
  std::memset(g_logic_cans.w, 0, sizeof g_logic_cans.w);
  std::memset(g_result_flags, 0, NCANDS);
  g_dlx_stamp++;
  // Columns 1 and 2 are usable with d_cols 4: the third column fails.
  d_rows = 5;
  d_cols = 4;
  d_sets = d_cans = 0;
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  EXPECT_EQ(Bdlxadd(ctx, nset(0, 0), ADD_BASE_ROW), 1);
  EXPECT_TRUE(gui_record().logged("Bdlxadd\n"));
  dlx_free(ctx);

  // A link row makes columns only for the truths' candidates.
  g_dlx_stamp++;
  d_cols = 20;
  d_sets = d_cans = 0;
  ctx = dlx_new(d_rows, d_cols);
  ASSERT_EQ(Bdlxadd(ctx, nset(0, 0), ADD_BASE_ROW), 0);
  for (int d = 0; d < 4; d++) can_add(g_logic_cans, g_can_index[cand(0, 0, d)]);
  ASSERT_EQ(Bdlxadd(ctx, rset(0, 1), ADD_LINK_ROW), 0);
  EXPECT_EQ(d_cans, 4);
  EXPECT_EQ(dlx_entry_declared(ctx, 2, g_dlx_cand_col[cand(0, 0, 1)] + 1), 1);
  EXPECT_EQ(g_dlx_col_stamp[cand(0, 1, 1)] == g_dlx_stamp, false);
  EXPECT_EQ(d_sets, 2);
  // Rows run out silently.
  d_rows = 3;
  gui_record().clear();
  EXPECT_EQ(Bdlxadd(ctx, nset(0, 1), ADD_BASE_ROW), 1);
  EXPECT_TRUE(gui_record().logs.empty());
  dlx_free(ctx);

  // The virtual set as a link is logged and still added.
  g_cube[cand(0, 1, 2)] |= CUBE_VSET;
  rebuild();
  g_dlx_stamp++;
  d_rows = 5;
  d_sets = d_cans = 0;
  ctx = dlx_new(d_rows, d_cols);
  EXPECT_EQ(Bdlxadd(ctx, VSET, ADD_LINK_ROW), 0);
  EXPECT_TRUE(gui_record().logged("DLX with VSET link\n"));
  dlx_free(ctx);
}

TEST_F(CoverLogic, MinimumCover) {
  Logic lg = first_with(find_xwing);
  ASSERT_FALSE(lg.truths.empty());
  std::vector<int16_t> bases(lg.truths.begin(), lg.truths.end());
  // The two columns and the four cells: the columns cover with 2 links.
  std::vector<int16_t> links(lg.links.begin(), lg.links.end());
  for (int t : lg.truths)
    for (int c : members(t)) links.push_back(static_cast<int16_t>(nset(c / 81, (c / 9) % 9)));
  for (int16_t s : links) g_set_flags[s] |= SF_SELECTED_LINK;
  EXPECT_EQ(min_exact_cover(bases.data(), 2, links.data(), static_cast<int>(links.size()), 0), 2);
  EXPECT_EQ(g_cover_count, 1);  // the cells need four links: past the depth
  // Unselected links do not count; a base candidate without a link: no cover.
  g_set_flags[links[0]] = 0;
  for (size_t i = 2; i < links.size(); i++) g_set_flags[links[i]] = 0;
  EXPECT_EQ(min_exact_cover(bases.data(), 2, links.data(), static_cast<int>(links.size()), 0), 0);
  // The path form reads the path's lists.
  make_path({lg.truths, {lg.links[0], lg.links[1]}});
  EXPECT_EQ(path_min_cover(0, 0), 2);
  for (int16_t s : links) g_set_flags[s] |= SF_SELECTED_LINK;
  // Covers longer than the truths plus the allowed extra are not looked at.
  std::vector<int16_t> cells(links.begin() + 2, links.end());
  EXPECT_EQ(min_exact_cover(bases.data(), 2, cells.data(), static_cast<int>(cells.size()), 1), 0);
  EXPECT_EQ(min_exact_cover(bases.data(), 2, cells.data(), static_cast<int>(cells.size()), 2), 4);
}

// Cover search over an ALS list: entries at or above 512 must read back as
// themselves, and a cover of first-list sets only is never stored.
TEST_F(CoverLogic, ExactCoversUseAnAlmostLockedSet) {
  load_opened({{0, 0, {1, 2}}, {0, 1, {1, 2, 3}}, {0, 2, {2, 3}}});
  CanSet mask;
  std::memset(&mask, 0, sizeof mask);
  std::vector<int> all;
  for (int c : {cand(0, 0, 1), cand(0, 0, 2), cand(0, 1, 1), cand(0, 1, 2), cand(0, 1, 3), cand(0, 2, 2),
                cand(0, 2, 3)}) {
    can_add(mask, g_can_index[c]);
    all.push_back(c);
  }
  std::vector<int16_t> sets = {static_cast<int16_t>(nset(0, 0)), static_cast<int16_t>(nset(0, 1)),
                               static_cast<int16_t>(nset(0, 2))};
  // Entry 700: the three cells as one ALS; entry 3: the first cell alone.
  for (int e : {700, 3}) std::memset(&g_als_cans[e], 0, sizeof(CanSet));
  for (int c : all) can_add(g_als_cans[700], g_can_index[c]);
  can_add(g_als_cans[3], g_can_index[cand(0, 0, 1)]);
  can_add(g_als_cans[3], g_can_index[cand(0, 0, 2)]);
  std::vector<int16_t> als = {700, 3};
  EXPECT_EQ(find_exact_covers(mask, sets.data(), 3, als.data(), 2), 2);
  EXPECT_EQ(g_cover_min_len, 1);
  std::set<std::vector<int>> covers;
  for (int i = 0; i < g_cover_count; i++) {
    std::vector<int> cv(g_cover_starts[i], g_cover_starts[i] + g_cover_lens[i]);
    std::sort(cv.begin(), cv.end());
    covers.insert(cv);
  }
  std::set<std::vector<int>> expect = {{700 | COVER_ALS_FLAG},
                                       {nset(0, 1), nset(0, 2), 3 | COVER_ALS_FLAG}};
  EXPECT_EQ(covers, expect);
  for (int i = 0; i < g_cover_count; i++)
    for (int k = 0; k < g_cover_lens[i]; k++) {
      int16_t e = g_cover_starts[i][k];
      if (e & COVER_ALS_FLAG) EXPECT_TRUE((e & COVER_INDEX_MASK) == 700 || (e & COVER_INDEX_MASK) == 3);
      else EXPECT_LT(e, NSETS);
    }
}

TEST_F(CoverLogic, ExactCoverLimits) {
  // Seventeen single-candidate cells, each coverable by two one-can ALS
  // entries: 2^17 covers of 17 entries each.
  std::vector<OpenCell> cells;
  for (int i = 0; i < 17; i++) cells.push_back({i / 9, i % 9, {(i / 9 + i % 9) % 9}});
  load_opened(cells);
  CanSet mask;
  std::memset(&mask, 0, sizeof mask);
  std::vector<int16_t> als;
  for (int k = 0; k < g_inode; k++) {
    can_add(mask, k);
    for (int j = 0; j < 2; j++) {
      int e = 2 * k + j;
      std::memset(&g_als_cans[e], 0, sizeof(CanSet));
      can_add(g_als_cans[e], k);
      als.push_back(static_cast<int16_t>(e));
    }
  }
  ASSERT_EQ(g_inode, 17);
  int n = find_exact_covers(mask, nullptr, 0, als.data(), static_cast<int>(als.size()));
  EXPECT_EQ(n, MAX_ASOLLEN / 17);
  EXPECT_TRUE(gui_record().logged("MAX_ASOLLEN\n"));

  // Twelve cells: 4096 covers, stored up to 2999.
  gui_record().clear();
  can_clear(mask);
  for (int k = 0; k < 12; k++) can_add(mask, k);
  std::vector<int16_t> twelve(als.begin(), als.begin() + 24);
  EXPECT_EQ(find_exact_covers(mask, nullptr, 0, twelve.data(), 24), MAX_COVERS);
  EXPECT_TRUE(gui_record().logged("limiting dlx\n"));
}

TEST_F(CoverLogic, FootprintsOfADeadlyRectangle) {
  // Two rows of one band and two columns of two stacks whose corners hold
  // two digits crosswise in the solved grid.
  int r1 = -1, r2 = -1, c1 = -1, c2 = -1;
  for (int a = 0; a < 9 && r1 < 0; a++)
    for (int b = a + 1; b < 9 && r1 < 0; b++)
      for (int x = 0; x < 9 && r1 < 0; x++)
        for (int y = x + 1; y < 9 && r1 < 0; y++) {
          if (a / 3 != b / 3 || x / 3 == y / 3) continue;
          char p = kSolved[a * 9 + x], q = kSolved[a * 9 + y];
          if (kSolved[b * 9 + x] == q && kSolved[b * 9 + y] == p) r1 = a, r2 = b, c1 = x, c2 = y;
        }
  ASSERT_GE(r1, 0);
  int d1 = kSolved[r1 * 9 + c1] - '1', d2 = kSolved[r1 * 9 + c2] - '1';
  load_opened({{r1, c1, {d1, d2}}, {r1, c2, {d1, d2}}, {r2, c1, {d1, d2}}, {r2, c2, {d1, d2}}});
  CanSet area;
  std::memset(&area, 0, sizeof area);
  for (int k = 0; k < g_inode; k++) can_add(area, k);
  std::set<int> touched;
  for (int k = 0; k < g_inode; k++)
    for (int s : sets_of(g_can_cand[k])) touched.insert(s);
  std::vector<int16_t> sets(touched.begin(), touched.end());
  ASSERT_EQ(sets.size(), 16u);
  int truths = 0;
  EXPECT_EQ(aur_footprints(sets.data(), 16, &truths, area), 2);
  EXPECT_EQ(truths, 4);
  EXPECT_EQ(ring_perms().size(), 2u);

  // Nothing relaxed (every kind touched four times): the same two footprints.
  AurSet aur{};
  for (int k = 0; k < 4; k++) aur.touched[k] = 4;
  aur.relax_threshold = 4;
  EXPECT_EQ(relaxed_footprints(sets.data(), 16, &truths, aur, area), 2);
  EXPECT_EQ(truths, 4);
  // Cells relaxed: both footprints still fill every cell, so their one mask
  // is seen twice and the search is not open.
  aur.touched[2] = 5;
  EXPECT_EQ(relaxed_footprints(sets.data(), 16, &truths, aur, area), 2);
}

}  // namespace
