#include "engine/model/path_logic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/hooks.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/view_settings.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class PathLogic : public EngineTest {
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
    g_defs.settings = 0;
    clear_assume_sets();
    reset_edit_buffer();
    gui_record().clear();
    // A test may set the counts without the lists: no list of another test
    // may show through.
    g_elim_count = 0;
    g_assign_count = 0;
    std::memset(g_elim_list, 0, sizeof g_elim_list);
    std::memset(g_assign_list, 0, sizeof g_assign_list);
  }


  // The engine's result, read off the result flags.
  static Result engine_result() {
    Result r;
    for (int k = 0; k < g_inode; k++) {
      int c = g_can_cand[k];
      uint8_t f = g_result_flags[c];
      if (f & RESULT_INNER_ELIM)
        r.internal.insert(c);
      else if (f & RESULT_ELIM)
        r.external.insert(c);
      if (f & RESULT_ASSIGN) r.assigned.insert(c);
    }
    return r;
  }

  static std::vector<int> link_list() {
    const LogicPath& p = g_paths[0];
    return std::vector<int>(path_link_list(0), path_link_list(0) + p.link_count);
  }
};

struct Found {
  std::string puzzle;
  Logic logic;
};

// The first puzzle with a single solution in which the finder sees its pattern.
Found first_with(Logic (*finder)()) {
  for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt", "magictour_top1465.txt"}) {
    for (const std::string& p : puzzles_of(file, 500)) {
      load_puzzle(p);
      Logic lg = finder();
      if (!lg.truths.empty() && !solution_of(p).empty()) {
        load_puzzle(p);
        return {p, lg};
      }
    }
  }
  return {};
}

TEST_F(PathLogic, RealLogicsAgreeWithTheOracleAndTheSolution) {
  struct Case {
    const char* name;
    Logic (*finder)();
  };
  const Case cases[] = {
      {"locked candidates", find_locked},   {"X-Wing", find_xwing},
      {"finned Swordfish", find_finned_swordfish}, {"naked pair", find_naked_pair},
      {"hidden pair", find_hidden_pair},    {"XY-Wing", find_xy_wing},
      {"short AIC", find_short_chain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Found f = first_with(c.finder);
    ASSERT_FALSE(f.logic.truths.empty());
    std::vector<uint8_t> solution = solution_of(f.puzzle);
    ASSERT_EQ(solution.size(), 81u);
    load_puzzle(f.puzzle);

    const std::vector<int>& truths = f.logic.truths;
    Logic full{truths, all_links(truths)};
    Result expect = result_of(full, perms(full));
    ASSERT_FALSE(expect.external.empty() && expect.internal.empty());

    LogicPath& p = make_path({truths, {}});
    g_stop = 0;
    int rank = path_logic(0, 0);
    ASSERT_NE(rank, PATH_FAILED);
    EXPECT_TRUE(p.flags & PF_EVALUATED);

    // The result.
    Result got = engine_result();
    EXPECT_EQ(got.external, expect.external) << describe(got.external) << "/ " << describe(expect.external);
    EXPECT_EQ(got.internal, expect.internal) << describe(got.internal) << "/ " << describe(expect.internal);
    EXPECT_EQ(got.assigned, expect.assigned);
    int total = static_cast<int>(expect.external.size() + expect.internal.size());
    EXPECT_EQ(g_elim_count, total);
    EXPECT_EQ(p.elim_count, total);
    EXPECT_EQ(g_assign_count, static_cast<int>(expect.assigned.size()));
    EXPECT_TRUE(p.flags & PF_HAS_ELIMS);
    // Listed external ones first, each part in can order.
    std::vector<int> listed(g_elim_list, g_elim_list + g_elim_count), order;
    order.insert(order.end(), expect.external.begin(), expect.external.end());
    order.insert(order.end(), expect.internal.begin(), expect.internal.end());
    EXPECT_EQ(listed, order);

    // Never a solution digit.
    for (int k = 0; k < g_inode; k++) {
      int cand = g_can_cand[k];
      bool is_solution = solution[cand / 9] == cand % 9 + 1;
      if (g_result_flags[cand] & RESULT_ELIM) {
        EXPECT_FALSE(is_solution) << describe({cand});
      }
      if (g_result_flags[cand] & RESULT_ASSIGN) {
        EXPECT_TRUE(is_solution) << describe({cand});
      }
    }

    // The reduced links give the same result, and each of them is needed.
    std::vector<int> kept = link_list();
    EXPECT_EQ(rank, static_cast<int>(kept.size() - truths.size()));
    EXPECT_EQ(p.solve_counts[1], static_cast<int>(kept.size()));
    EXPECT_EQ(result_of({truths, kept}, perms({truths, kept})), expect);
    for (size_t i = 0; i < kept.size(); i++) {
      std::vector<int> fewer = kept;
      fewer.erase(fewer.begin() + static_cast<long>(i));
      EXPECT_FALSE(result_of({truths, fewer}, perms({truths, fewer})) == expect) << "link " << kept[i];
    }
    for (int s = 0; s < NCSETS; s++) {
      bool listed_link = std::find(kept.begin(), kept.end(), s) != kept.end();
      EXPECT_EQ((g_set_flags[s] & SF_SELECTED_LINK) != 0, listed_link) << s;
      EXPECT_EQ(setbits_test(*g_cur_links, s), listed_link) << s;
    }
  }
}

TEST_F(PathLogic, AssumptionsCountOnlyWhenKept) {
  Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  std::vector<int> m = members(f.logic.truths[0]);
  set_assume(m[0], 1);
  make_path({f.logic.truths, {}});
  ASSERT_NE(path_logic(0, 0), PATH_FAILED);
  EXPECT_FALSE(g_result_flags[m[0]] & RESULT_ASSIGN);
  EXPECT_EQ(g_assume_flags, 2);
  make_path({f.logic.truths, {}});
  ASSERT_NE(path_logic(0, 1), PATH_FAILED);
  EXPECT_TRUE(g_result_flags[m[0]] & RESULT_ASSIGN);
  EXPECT_EQ(g_assume_flags, 2);
}

TEST_F(PathLogic, ElimationZonesAndSet325) {
  Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  const std::vector<int>& t = f.logic.truths;
  int d = t[0] % 9, r1 = t[0] / 9, r2 = t[1] / 9;
  std::vector<int> cols = cols_of(r1, d);
  make_path(f.logic);
  g_style_flags = 8;
  ASSERT_EQ(solve_path(0, SP_ZONES | SP_NO_VSET), 0);
  // Every candidate of the two columns that is not open and not in a truth
  // row is seen by both permutations of the X-Wing.
  int zones = 0;
  for (int c : cols)
    for (int r = 0; r < 9; r++) {
      int x = cand(r, c, d);
      if (r == r1 || r == r2 || (g_cube[x] & CUBE_OPEN)) continue;
      zones++;
      EXPECT_EQ(g_result_flags[x] & (RESULT_ELIM | RESULT_ZONE), RESULT_ELIM | RESULT_ZONE);
    }
  ASSERT_GT(zones, 0);
  EXPECT_EQ(g_paths[0].result_word, zones);
  EXPECT_TRUE(g_paths[0].flags & PF_ZONES);
  // Set 325 holds every eliminated can and counts them.
  EXPECT_EQ(count_cans(g_set_cans[VSET2]), g_elim_count);
  EXPECT_EQ(g_set_info[VSET2].open_count, g_elim_count);
  EXPECT_EQ(count_path_marks(0), g_assign_count * 65536 + g_elim_count);
}

TEST_F(PathLogic, ResultListsStopAt300And81) {
  // 35 cells with every digit open and one cell with a single candidate X;
  // every candidate but Z is in the virtual set. Truths: the virtual set and
  // X's cell, so X is the only permutation; the row set of X and Z is a link.
  std::vector<OpenCell> cells;
  cells.push_back({0, 0, {0}});
  for (int i = 1; i < 35; i++) cells.push_back({i / 9, i % 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}});
  load_opened(cells);
  int x = cand(0, 0, 0), z = cand(0, 1, 0);
  for (int c = 0; c < NCANDS; c++)
    if ((g_cube[c] & CUBE_OPEN) && c != z) g_cube[c] |= CUBE_VSET;
  rebuild();
  ASSERT_EQ(g_inode, 307);
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  g_set_roles[VSET] = ROLE_BASE;
  g_set_roles[nset(0, 0)] = ROLE_BASE;
  g_set_roles[rset(0, 0)] = ROLE_LINK_CAND | ROLE_LINK;
  int16_t list[] = {VSET, static_cast<int16_t>(nset(0, 0)), static_cast<int16_t>(rset(0, 0))};
  ASSERT_EQ(solve_set_list(0, list, 3, 0), static_cast<int>(PF_HAS_ELIMS));
  EXPECT_EQ(g_elim_count, MAX_ELIM_LIST);
  EXPECT_EQ(g_elim_list[0], z);  // the external one first
  int flagged = 0;
  for (int c = 0; c < NCANDS; c++) flagged += (g_result_flags[c] & RESULT_ELIM) != 0;
  EXPECT_EQ(flagged, 306);
  EXPECT_EQ(count_cans(g_set_cans[VSET2]), 306);
  EXPECT_EQ(g_assign_count, 1);
  EXPECT_EQ(g_assign_list[0], x);

  // 144 single-candidate truths and no link: all of them assigned, 81 listed.
  cells.clear();
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 9; c++) cells.push_back({r, c, {c}});
  for (int c = 0; c < 9; c++) {
    std::vector<int> ds;
    for (int d = 0; d < 9; d++)
      if (d != c) ds.push_back(d);
    cells.push_back({8, c, ds});
  }
  load_opened(cells);
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  std::vector<int16_t> truths;
  for (int r = 0; r < 8; r++)
    for (int d = 0; d < 9; d++) truths.push_back(static_cast<int16_t>(rset(r, d)));
  for (int c = 0; c < 9; c++)
    for (int d = 0; d < 9; d++)
      if (d != c) truths.push_back(static_cast<int16_t>(cset(c, d)));
  for (int16_t s : truths) g_set_roles[s] = ROLE_BASE;
  ASSERT_EQ(solve_set_list(0, truths.data(), static_cast<int>(truths.size()), 0), 0);
  EXPECT_EQ(g_assign_count, MAX_ASSIGN_LIST);
  int assigned = 0;
  for (int c = 0; c < NCANDS; c++) assigned += (g_result_flags[c] & RESULT_ASSIGN) != 0;
  EXPECT_EQ(assigned, 144);
}

// An X-Wing both of whose columns carry an elimination.
Logic find_xwing_needing_both_columns() {
  Logic lg = find_xwing();
  if (lg.truths.empty()) return {};
  Result all = result_of(lg, perms(lg));
  for (int l : lg.links) {
    Logic one{lg.truths, {l}};
    if (result_of(one, perms(one)) == all) return {};
  }
  return lg;
}

TEST_F(PathLogic, DroppingLinksKeepsEveryNeededLink) {
  Found f = first_with(find_xwing_needing_both_columns);
  ASSERT_FALSE(f.logic.truths.empty());
  LogicPath& p = make_path(f.logic);
  for (int t : f.logic.truths) g_set_roles[t] = ROLE_BASE;
  for (int l : f.logic.links) g_set_roles[l] = ROLE_LINK_CAND | ROLE_LINK;
  ASSERT_EQ(drop_redundant_links(0), 0);  // two links minus two truths
  EXPECT_EQ(p.solve_counts[1], 2);
  for (int l : f.logic.links) EXPECT_EQ(g_set_roles[l] & (ROLE_LINK | ROLE_OUT), ROLE_LINK);
  // The last trial took a needed link away: the reference result is back.
  Result expect = result_of(f.logic, perms(f.logic));
  EXPECT_EQ(engine_result(), expect);
  EXPECT_EQ(g_elim_count, static_cast<int>(expect.external.size()));

  // A link that adds nothing is dropped: a box of a truth candidate.
  int extra = sets_of(members(f.logic.truths[0])[0])[3];
  Logic more{f.logic.truths, {f.logic.links[0], extra, f.logic.links[1]}};
  make_path(more);
  for (int t : more.truths) g_set_roles[t] = ROLE_BASE;
  for (int l : more.links) g_set_roles[l] = ROLE_LINK_CAND | ROLE_LINK;
  EXPECT_EQ(drop_redundant_links(0), 0);
  EXPECT_EQ(g_set_roles[extra] & (ROLE_LINK | ROLE_OUT), ROLE_OUT);
  EXPECT_EQ(engine_result(), expect);
}

// Marks the candidates as the path's drawing (mask and cube bit).
void draw(const std::vector<int>& cands) {
  LogicPath& p = g_paths[0];
  std::memset(p.mask, 0, sizeof p.mask);
  for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(g_cube[c] & ~CUBE_PATH);
  for (int x : cands) {
    p.mask[x >> 5] |= 1u << (x & 31);
    g_cube[x] |= CUBE_PATH;
  }
}

TEST_F(PathLogic, CandidateDrawingOfAnXWing) {
  Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  std::vector<uint8_t> solution = solution_of(f.puzzle);
  load_puzzle(f.puzzle);
  std::vector<int> marked;
  for (int t : f.logic.truths)
    for (int c : members(t)) marked.push_back(c);
  // The drawing read independently: fully drawn sets are truths, partly
  // drawn ones links.
  Logic drawn;
  for (int s = 0; s < NCSETS; s++) {
    std::vector<int> m = members(s);
    size_t k = 0;
    for (int c : m) k += std::count(marked.begin(), marked.end(), c);
    if (k > 0 && k == m.size()) drawn.truths.push_back(s);
    if (k > 0 && k < m.size()) drawn.links.push_back(s);
  }
  Result expect = result_of(drawn, perms(drawn));
  ASSERT_FALSE(expect.external.empty());

  make_path({});
  draw(marked);
  EXPECT_EQ(split_path_sets(0), 1);
  EXPECT_EQ(engine_result(), expect);
  for (int k = 0; k < g_inode; k++) {
    int c = g_can_cand[k];
    if (g_result_flags[c] & RESULT_ELIM) {
      EXPECT_NE(solution[c / 9], c % 9 + 1);
    }
  }
  // The reduced logic gives the same result and needs each of its links.
  const LogicPath& p = g_paths[0];
  std::vector<int> bases(path_base_list(0), path_base_list(0) + p.base_count);
  std::vector<int> links = link_list();
  EXPECT_EQ(result_of({bases, links}, perms({bases, links})), expect);
  for (size_t i = 0; i < links.size(); i++) {
    std::vector<int> fewer = links;
    fewer.erase(fewer.begin() + static_cast<long>(i));
    EXPECT_FALSE(result_of({bases, fewer}, perms({bases, fewer})) == expect);
  }
}

// A candidate whose row, column, cell or box sets hold it alone (two or more
// of them): each such set, fully selected, is a truth.
int find_lone_candidate(int* lone_sets) {
  for (int k = 0; k < g_inode; k++) {
    int c = g_can_cand[k];
    int n = 0;
    for (int s : sets_of(c)) n += members(s).size() == 1;
    bool peers = false;
    for (int s : sets_of(c)) peers = peers || members(s).size() > 1;
    if (n >= 2 && peers) {
      *lone_sets = n;
      return c;
    }
  }
  return -1;
}

TEST_F(PathLogic, CandidateDrawingOfSingleCandidateSets) {
  struct Case {
    uint32_t mode;
    int split_result;
    bool assigned;
    bool all_lone_sets_truths;  // no truth turned into a link
  };
  const Case cases[] = {
      {0, 1, true, false},
      {MODE_IGNORE_SINGLES, 0, false, false},
      {MODE_STRONG_LINKS, 1, true, true},
  };
  std::string puzzle;
  int lone = -1, n = 0;
  for (const std::string& pz : puzzles_of("solution_counts.txt", 50)) {
    load_puzzle(pz);
    lone = find_lone_candidate(&n);
    if (lone >= 0) {
      puzzle = pz;
      break;
    }
  }
  ASSERT_GE(lone, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    load_puzzle(puzzle);
    std::memset(g_result_flags, 0, NCANDS);
    make_path({});
    draw({lone});
    g_logic_mode = c.mode;
    g_stop = 0;
    EXPECT_EQ(split_path_sets(0), c.split_result);
    EXPECT_EQ(g_stop, 1);
    EXPECT_EQ(g_cur_path, 0);
    const LogicPath& p = g_paths[0];
    EXPECT_EQ((g_result_flags[lone] & RESULT_ASSIGN) != 0, c.assigned);
    if (c.mode == MODE_IGNORE_SINGLES) {
      EXPECT_EQ(p.base_count, 0);
    } else if (c.all_lone_sets_truths) {
      EXPECT_EQ(p.base_count, n);
    } else {
      EXPECT_EQ(p.base_count, 1);  // the others were turned into links
    }
  }
}

TEST_F(PathLogic, CandidateDrawingWithoutTruths) {
  load_opened({{0, 0, {4, 2}}, {0, 1, {4, 2}}});
  make_path({});
  g_paths[0].mask[cand(0, 0, 4) >> 5] |= 1u << (cand(0, 0, 4) & 31);
  g_logic_mode = MODE_IGNORE_SINGLES;
  EXPECT_EQ(split_path_sets(0), 0);
  EXPECT_EQ(g_paths[0].base_count, 0);
  EXPECT_EQ(g_stop, 1);
}

TEST_F(PathLogic, PathsTooLargeAreOnlyMarked) {
  // 26 ordered truths: the cells of a hard puzzle.
  std::string puzzle = puzzles_of("forum_hardest_1106.txt", 1)[0];
  load_puzzle(puzzle);
  Logic lg;
  for (int i = 0; i < 81 && lg.truths.size() < 26; i++)
    if (digits_of(i / 9, i % 9).size() >= 2) lg.truths.push_back(nset(i / 9, i % 9));
  ASSERT_EQ(lg.truths.size(), 26u);
  LogicPath& p = make_path(lg, PF_ORDERED);
  g_elim_count = 7;
  EXPECT_EQ(path_logic(0, 0), 0);
  EXPECT_TRUE(p.flags & PF_MARKED_ONLY);
  EXPECT_EQ(g_elim_count, 7);
  std::set<int> truth_cands;
  for (int t : lg.truths)
    for (int c : members(t)) truth_cands.insert(c);
  std::set<int> expect;
  for (int c : truth_cands)
    for (int s : sets_of(c)) {
      if (s >= 162 && s < 243) continue;  // cells are the truths
      int n = 0;
      for (int x : members(s)) n += truth_cands.count(x);
      if (n >= 2) expect.insert(s);
    }
  std::vector<int> links = link_list();
  EXPECT_EQ(std::set<int>(links.begin(), links.end()), expect);
  EXPECT_EQ(links.size(), expect.size());

  // More than 89999 permutations: six cells sharing no house, fully open.
  load_opened({{0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
               {2, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {3, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
               {4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {5, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
  LogicPath& q = make_path({{nset(0, 0), nset(1, 3), nset(2, 6), nset(3, 1), nset(4, 4), nset(5, 7)}, {}});
  EXPECT_EQ(path_logic(0, 0), 0);
  EXPECT_TRUE(q.flags & PF_MARKED_ONLY);
  EXPECT_EQ(q.link_count, 0);  // no set holds two of their candidates
}

TEST_F(PathLogic, FailuresLeaveNoResult) {
  // A logic without eliminations.
  load_opened({{0, 0, {4, 2}}, {1, 3, {4, 2}}});
  make_path({{nset(0, 0)}, {}});
  EXPECT_EQ(path_logic(0, 0), PATH_FAILED);
  EXPECT_EQ(g_elim_count, 0);
  EXPECT_EQ(g_assign_count, 0);
  // Stopped.
  Found f = first_with(find_xwing);
  make_path({f.logic.truths, {}});
  g_stop = 1;
  EXPECT_EQ(path_logic(0, 0), PATH_FAILED);
  EXPECT_EQ(g_elim_count, 0);
}

// The progress frame of a reduction uses a record past every stored path,
// also when the buffer is full, and puts everything back.
TEST_F(PathLogic, CoverProgressUsesItsOwnRecord) {
  load_opened({{0, 0, {4, 2}}, {0, 1, {4, 2}}});
  g_path_count = MAX_PATH;
  g_cur_path = 17;
  point_at_path(17);
  SetBits* truths = g_cur_truths;
  LogicPath last = g_paths[MAX_PATH - 1];
  g_logic_view_bits = 0x04;
  uint8_t roles[NSETS] = {};
  roles[rset(0, 4)] = ROLE_BASE;
  roles[rset(0, 2)] = ROLE_LINK_CAND | ROLE_LINK;                // not tried yet
  roles[cset(0, 4)] = ROLE_LINK_CAND | ROLE_COLUMN | ROLE_OUT;    // tried, dropped
  roles[cset(1, 4)] = ROLE_LINK_CAND | ROLE_LINK | ROLE_COLUMN;   // tried, kept
  g_set_flags[nset(0, 0)] = SF_FLAGGED;
  show_cover_progress(roles, 1, nset(0, 0), 3);
  EXPECT_EQ(std::memcmp(&last, &g_paths[MAX_PATH - 1], sizeof last), 0);
  EXPECT_EQ(g_cur_path, 17);
  EXPECT_EQ(g_cur_truths, truths);
  EXPECT_EQ(g_logic_view_bits, 0x04);
  EXPECT_EQ(g_cover_progress_shown, 0);
  EXPECT_EQ(g_set_flags[nset(0, 0)], SF_FLAGGED);
  const LogicPath& sp = g_paths[PROGRESS_PATH];
  std::vector<int> b(path_base_list(PROGRESS_PATH), path_base_list(PROGRESS_PATH) + sp.base_count);
  std::vector<int> l(path_link_list(PROGRESS_PATH), path_link_list(PROGRESS_PATH) + sp.link_count);
  EXPECT_EQ(b, (std::vector<int>{rset(0, 4), cset(0, 4), cset(1, 4), nset(0, 0)}));
  EXPECT_EQ(l, (std::vector<int>{rset(0, 2)}));

  // Converting truths: links that never were truths are left out.
  show_cover_progress(roles, 0, rset(0, 2), 2);
  b.assign(path_base_list(PROGRESS_PATH), path_base_list(PROGRESS_PATH) + sp.base_count);
  l.assign(path_link_list(PROGRESS_PATH), path_link_list(PROGRESS_PATH) + sp.link_count);
  EXPECT_EQ(b, (std::vector<int>{rset(0, 2), rset(0, 4)}));
  EXPECT_EQ(l, (std::vector<int>{cset(0, 4), cset(1, 4)}));
}

// The progress frame sets and clears only its own bit of the logic-view
// word: a menu that changes another bit while the frame is drawn (from the
// GUI thread) keeps its change, and a progress bit that was set stays set.
std::atomic<int> g_frames_to_toggle{0};
std::atomic<int> g_frames_toggled{0};
std::atomic<bool> g_progress_seen{true};

TEST_F(PathLogic, ACoverProgressFrameKeepsTheViewBitsChangedMeanwhile) {
  load_opened({{0, 0, {4, 2}}, {0, 1, {4, 2}}});
  uint8_t roles[NSETS] = {};
  roles[rset(0, 4)] = ROLE_BASE;
  g_frames_to_toggle = 0;
  g_frames_toggled = 0;
  g_progress_seen = true;
  // Each frame lets the other thread toggle "Show Rank-0 Links as Black" and
  // waits until it has.
  g_engine_hooks.progress_frame = [](int) {
    if (!(g_logic_view_bits & VIEW_COVER_PROGRESS)) g_progress_seen = false;
    const int n = g_frames_to_toggle.fetch_add(1) + 1;
    while (g_frames_toggled.load() < n) std::this_thread::yield();
  };
  constexpr int kFrames = 25;
  // (Told to end when the frames are over, also fewer than it waits for.)
  std::atomic<bool> frames_over{false};
  std::thread menus([&frames_over] {
    for (int n = 1; n <= kFrames; n++) {
      while (g_frames_to_toggle.load() < n && !frames_over) std::this_thread::yield();
      if (g_frames_to_toggle.load() < n) break;
      g_logic_view_bits.update([](uint8_t v) { return static_cast<uint8_t>(v ^ VIEW_BITS_RANK0_BLACK); });
      g_frames_toggled = n;
    }
  });
  for (const uint8_t start : {uint8_t{VIEW_BITS_AURS_BLACK}, uint8_t{VIEW_BITS_AURS_BLACK | VIEW_COVER_PROGRESS}}) {
    SCOPED_TRACE(static_cast<int>(start));
    g_logic_view_bits = start;
    for (int frame = 0; frame < (start & VIEW_COVER_PROGRESS ? kFrames - 12 : 12); frame++) {
      show_cover_progress(roles, frame, rset(0, 2), 3);
      const bool rank0 = (g_frames_toggled.load() % 2) != 0;
      EXPECT_EQ(g_logic_view_bits & VIEW_BITS_RANK0_BLACK, rank0 ? VIEW_BITS_RANK0_BLACK : 0) << frame;
      EXPECT_EQ(g_logic_view_bits & VIEW_COVER_PROGRESS, start & VIEW_COVER_PROGRESS) << frame;
      EXPECT_EQ(g_logic_view_bits & VIEW_BITS_AURS_BLACK, VIEW_BITS_AURS_BLACK) << frame;
    }
  }
  frames_over = true;
  menus.join();
  EXPECT_EQ(g_frames_toggled.load(), kFrames);
  EXPECT_TRUE(g_progress_seen.load());
}

TEST_F(PathLogic, VisualizerKeepsTheResult) {
  Found f = first_with(find_xwing);
  make_path({f.logic.truths, {}});
  int plain = path_logic(0, 0);
  Result without = engine_result();
  g_defs.settings = PREF_VISUALIZER;
  make_path({f.logic.truths, {}});
  EXPECT_EQ(path_logic(0, 0), plain);
  EXPECT_EQ(engine_result(), without);
  EXPECT_EQ(g_cur_path, 0);
}

}  // namespace
