// The ALS and AHS classes: covers of the truths by almost locked and almost
// hidden sets, the cheapest cover, and the names given through it.
//
// The rank tests that call the naming tests are not built yet, so the tests
// classify a logic (which gathers the statistics) and then call the naming
// test a rank test calls for it: class_rank1_als_nn for logic of cells,
// class_rank1_als_rcnb after the automatic cover search for other logic.
//
// The pattern table (pattern_positions.h) holds positions of the data sets
// found once by the search below:
// VOREL_FIND_PATTERNS=1 build/tests/engine_tests --gtest_filter='AlsClasses.SearchPositions'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/logic/als_classes.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/model/als.h"
#include "engine/model/cover_logic.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "support/gui_recorder.h"
#include "support/pattern_finders.h"
#include "support/pattern_positions.h"
#include "tests/engine/solver_support.h"

using namespace patterns;
using oracle::bset;
using oracle::cand;
using oracle::cset;
using oracle::nset;
using oracle::rset;

namespace {

class AlsClasses : public solver::SolverFixture {
 protected:
  void SetUp() override {
    SolverFixture::SetUp();
    g_logic_mode = 0;
    g_style_flags = 0;
    g_defs.settings = 0;
    g_solving = 0;
    g_path_filter = 0;
    g_aur_count = 0;
  }
  // Evaluates and classifies the logic (the statistics the naming tests
  // read); false when the evaluation failed or the classifier refused it.
  static bool classify(const Logic& lg) {
    oracle::make_path(lg);
    if (eval_path(0, SP_ZONES) == PATH_FAILED) return false;
    return classify_logic(0, 99, CLASSIFY_DISPLAY) == 1;
  }
  static std::string name() { return g_class_name; }
  // The statistics of the logic without evaluating it (the cover tests read
  // only the truths).
  static void stats_of(const Logic& lg) {
    oracle::make_path(lg);
    g_gstats.nbase = static_cast<int>(lg.truths.size());
    get_gstats(0, CLASSIFY_SEARCH);
  }
};

// Which naming test a rank test calls for the logic.
enum Namer { CELLS, MIXED };

// Runs the naming test on the classified logic; its return value.
int name_by(Namer namer) {
  std::strcpy(g_class_name, "none");
  g_class_flags = 0;
  if (namer == CELLS) return class_rank1_als_nn();
  find_als_covers(0);
  return class_rank1_als_rcnb();
}

std::string against_solution(const std::vector<uint8_t>& solution) {
  std::string out;
  for (int i = 0; i < std::min(g_elim_count, MAX_ELIM_LIST); i++) {
    const int c = g_elim_list[i];
    if (solution[c / 9] == c % 9 + 1) out += "removes " + oracle::describe({c});
  }
  for (int i = 0; i < std::min(g_assign_count, MAX_ASSIGN_LIST); i++) {
    const int c = g_assign_list[i];
    if (solution[c / 9] != c % 9 + 1) out += "places " + oracle::describe({c});
  }
  return out;
}

// The entries of a stored cover.
std::vector<int> cover_entries(int cover) {
  std::vector<int> out;
  for (int i = 0; i < g_cover_lens[cover]; i++)
    if (g_cover_starts[cover][i] & COVER_ALS_FLAG) out.push_back(g_cover_starts[cover][i] & COVER_INDEX_MASK);
  return out;
}

// ---- The patterns ---------------------------------------------------------------------

struct Pattern {
  const char* label;
  Logic (*find)();
  Namer namer;
};

const Pattern kPatterns[] = {
    {"ALS and a cell", [] { return find_als_chain(2, 2, 2, 1); }, CELLS},
    {"two ALS", [] { return find_als_chain(2, 2, 2); }, CELLS},
    {"three ALS", [] { return find_als_chain(3, 2, 3); }, CELLS},
    {"four ALS", [] { return find_als_chain(4, 2, 2, -1, true); }, CELLS},
    {"death blossom", [] { return find_death_blossom(2); }, CELLS},
    {"death blossom, three petals", [] { return find_death_blossom(3); }, CELLS},
    {"one ALS chain", find_one_als_chain, MIXED},
    {"one AHS chain", find_one_ahs_chain, MIXED},
};

const Pattern* pattern(const char* label) {
  for (const Pattern& p : kPatterns)
    if (std::strcmp(p.label, label) == 0) return &p;
  return nullptr;
}

// ---- Patterns of real positions ------------------------------------------------------

const auto& kPatternCases = kAlsPositions;

TEST_F(AlsClasses, PatternsOfRealPositions) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.label);
    const std::string puzzle = puzzle_on_line(c.file, c.line);
    const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
    ASSERT_EQ(solution.size(), 81u);
    ASSERT_TRUE(load_grid_text(c.grid));
    find_all_als();
    const Pattern* p = pattern(c.label);
    ASSERT_NE(p, nullptr);
    const Logic lg = p->find();
    ASSERT_FALSE(lg.truths.empty()) << "the shape is no longer found in the position";
    ASSERT_TRUE(classify(lg));
    EXPECT_EQ(against_solution(solution), "");
    EXPECT_EQ(name_by(p->namer), 1);
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(static_cast<uint32_t>(g_class_flags), c.flags);
  }
}

// Loads the position of a table row and finds its pattern; the ALS list is
// built.
Logic load_case(const char* label) {
  for (const PatternCase& c : kPatternCases) {
    if (std::strcmp(c.label, label) != 0) continue;
    if (!load_grid_text(c.grid)) return {};
    find_all_als();
    return pattern(label)->find();
  }
  return {};
}

// The death blossom's cover is the one highlighted although another stored
// cover has fewer parts.
TEST_F(AlsClasses, DeathBlossomCoverIsTheOneHighlighted) {
  const Logic lg = load_case("death blossom");
  ASSERT_TRUE(classify(lg));
  ASSERT_EQ(name_by(CELLS), 1);
  ASSERT_EQ(name(), "Death Blossom");
  const int chosen = g_gstats.als_cover_index;
  const int cheapest = g_gstats.best_cover;
  ASSERT_GE(chosen, 0);
  ASSERT_GE(cheapest, 0);
  EXPECT_NE(chosen, cheapest);
  EXPECT_GT(g_cover_lens[chosen], g_cover_lens[cheapest]);

  // The stem is the cover's one plain set; each petal's cells carry its
  // number, the stem's cell none.
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  std::memset(g_als_set_marks, 0, sizeof g_als_set_marks);
  mark_cover_als(chosen);
  const std::vector<int> petals = cover_entries(chosen);
  ASSERT_EQ(petals.size(), 2u);
  for (size_t i = 0; i < petals.size(); i++)
    for (int m = 0; m < g_als_heads[petals[i]].member_count; m++) {
      const int cell = g_als_members[petals[i]][m] - 162;
      EXPECT_EQ(g_als_cell_marks[(cell % 9) * 9 + cell / 9], i + 1);
    }
  const int stem = lg.truths[0] - 162;
  EXPECT_EQ(g_als_cell_marks[(stem % 9) * 9 + stem / 9], 0);
}

// The names by the form of the chosen cover, set up on the entries of a real
// list: the cover as the exact-cover search stores it, the statistics as the
// classifier leaves them. Four ALS of cells are eight cell truths or more
// (the real position names them "4 ALS-XY Logic"); the chain word of six
// truths or fewer comes with truths of digit sets that hold the ALS'
// candidates, set up here.
TEST_F(AlsClasses, NamesByTheFormOfTheCover) {
  ASSERT_FALSE(load_case("three ALS").truths.empty());
  std::vector<int> als, ahs;
  for (int e = 0; e < g_als_count; e++) {
    const AlsHead& h = g_als_heads[e];
    if (h.cand_count == 2 * h.member_count) continue;
    (h.family < 3 ? als : ahs).push_back(e);
  }
  ASSERT_GE(als.size(), 5u);
  ASSERT_GE(ahs.size(), 2u);
  const struct {
    Namer namer;
    int nals, nahs, nsets, nbase, plain;  // plain: truths without internal links
    const char* name;
    int flags;
  } cases[] = {
      {CELLS, 1, 0, 0, 3, 3, "Single ALS (!)", CLASS_USES_ALS},
      {CELLS, 1, 0, 1, 3, 3, "ALS-XZ Rule", CLASS_USES_ALS},
      {CELLS, 1, 0, 2, 4, 4, "ALS Chain", CLASS_USES_ALS},
      {CELLS, 1, 0, 3, 7, 7, "ALS Logic", CLASS_USES_ALS},
      {CELLS, 2, 0, 0, 4, 4, "ALS-XZ Rule", CLASS_USES_ALS},
      {CELLS, 3, 0, 0, 4, 4, "ALS-XY Wing", CLASS_USES_ALS},
      {CELLS, 4, 0, 0, 4, 4, "4 ALS-XY Chain", CLASS_USES_ALS},
      {CELLS, 5, 0, 0, 9, 9, "5 ALS-XY Logic", CLASS_USES_ALS},
      {CELLS, 2, 0, 1, 4, 4, "ALS-XY Chain + Cell", CLASS_USES_ALS},
      {CELLS, 2, 0, 2, 8, 8, "ALS-XY Logic + Cells", CLASS_USES_ALS},
      {MIXED, 1, 0, 1, 3, 3, "One ALS Chain", CLASS_USES_ALS},
      {MIXED, 0, 1, 1, 3, 3, "One AHS Chain", CLASS_USES_AHS},
      {MIXED, 0, 1, 1, 3, 2, "One AHS Chain, grouped", CLASS_USES_AHS | CLASS_GROUPED},
      {MIXED, 2, 0, 0, 4, 4, "ALS Chain", CLASS_USES_ALS},
      {MIXED, 0, 2, 1, 7, 7, "AHS Logic", CLASS_USES_AHS},
      {MIXED, 1, 1, 0, 5, 5, "ALS/AHS Chain", CLASS_USES_ALS | CLASS_USES_AHS},
  };
  static int16_t bases[9];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClassStats& g = g_gstats;
    std::memset(&g, 0, sizeof g);
    for (int i = 0; i < c.nbase; i++) bases[i] = static_cast<int16_t>(rset(i, 0));
    g.base_list = bases;
    g.nbase = c.nbase;
    g.hist_self[0] = static_cast<uint8_t>(c.plain);
    g.elim_min_links = 99;
    g.class_done = DONE_ALS_COVERS;
    g.als_mask_used = c.namer == CELLS ? 7 : 0;
    int n = 0;
    for (int i = 0; i < c.nals; i++) g_cover_sets[n++] = static_cast<int16_t>(als[static_cast<size_t>(i)] | COVER_ALS_FLAG);
    for (int i = 0; i < c.nahs; i++) g_cover_sets[n++] = static_cast<int16_t>(ahs[static_cast<size_t>(i)] | COVER_ALS_FLAG);
    for (int i = 0; i < c.nsets; i++) g_cover_sets[n++] = static_cast<int16_t>(cset(i, 8));
    g_cover_starts[0] = g_cover_sets;
    g_cover_lens[0] = static_cast<uint16_t>(n);
    g_cover_count = 1;
    std::strcpy(g_class_name, "none");
    g_class_flags = 0;
    EXPECT_EQ(c.namer == CELLS ? class_rank1_als_nn() : class_rank1_als_rcnb(), 1);
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(g_class_flags, c.flags);
    EXPECT_EQ(g.als_cover_index, 0);
    EXPECT_EQ(g.cover_nals, c.nals + c.nahs);
    EXPECT_EQ(g.cover_nsets, c.nsets);
  }
}

// The texts of the six families.
TEST_F(AlsClasses, EntryTexts) {
  const struct {
    std::vector<oracle::OpenCell> cells;
    int family;
    const char* text;
  } cases[] = {
      {{{3, 1, {0, 1}}, {3, 4, {1, 2}}}, ALS_ROW, "als:(123)r4c25\n"},
      {{{1, 6, {3, 4}}, {5, 6, {4, 5}}}, ALS_COLUMN, "als:(456)r26c7\n"},
      {{{6, 6, {6, 7}}, {8, 8, {7, 8}}}, ALS_BOX, "als:(789)b9a19\n"},
      {{{0, 0, {0}}, {0, 1, {0, 1}}, {0, 2, {1}}}, AHS_ROW, "ahs:(12)r1c123\n"},
      {{{0, 4, {3}}, {1, 4, {3, 4}}, {2, 4, {4}}}, AHS_COLUMN, "ahs:(45)r123c5\n"},
      {{{3, 3, {6}}, {4, 4, {6, 7}}, {5, 5, {7}}}, AHS_BOX, "ahs:(78)b5a159\n"},
  };
  for (const auto& c : cases) {
    oracle::load_opened(c.cells);
    find_all_als();
    int entry = -1;
    for (int e = 0; e < g_als_count && entry < 0; e++)
      if (g_als_heads[e].family == c.family) entry = e;
    ASSERT_GE(entry, 0) << c.text;
    char text[ALS_TEXT_SIZE];
    format_als(text, entry);
    EXPECT_STREQ(text, c.text);
  }
  char text[ALS_TEXT_SIZE] = "x";
  format_als(text, g_als_count);
  EXPECT_STREQ(text, "");
}

// Fifty entries that fit inside the truths abandon the search: no cover, no
// name; forty-nine are searched.
TEST_F(AlsClasses, FiftyFittingEntriesAbandonTheSearch) {
  oracle::load_puzzle(oracle::puzzles_of("magictour_top1465.txt", 1)[0]);
  ASSERT_LE(g_inode, MAX_CANS);
  find_all_als();
  // Cells taken in reading order until fifty ALS fit inside them.
  std::vector<int> cells;
  auto fitting = [&](const std::vector<int>& truths) {
    CanSet inside{};
    for (int t : truths) for (int c : members(t)) can_add(inside, g_can_index[c]);
    int n = 0;
    for (int e = 0; e < g_als_count; e++) n += g_als_heads[e].family < 3 && can_within(g_als_cans[e], inside);
    return n;
  };
  int below = -1;
  for (int cell = 0; cell < 81; cell++) {
    if (members(nset(cell / 9, cell % 9)).size() < 2) continue;
    cells.push_back(nset(cell / 9, cell % 9));
    const int n = fitting(cells);
    if (n < 50) below = n;
    if (n >= 50) break;
  }
  ASSERT_GE(fitting(cells), 50);
  stats_of({cells, {}});
  g_cover_count = 7;
  EXPECT_EQ(find_als_covers(7), 0);
  EXPECT_EQ(g_cover_count, 0);
  std::strcpy(g_class_name, "none");
  EXPECT_EQ(class_rank1_als_nn(), 0);
  EXPECT_EQ(name(), "none");

  // One cell fewer: fewer than fifty fit, and the search runs.
  cells.pop_back();
  ASSERT_LT(fitting(cells), 50);
  ASSERT_GE(below, 1);
  stats_of({cells, {}});
  EXPECT_EQ(find_als_covers(7), 1);
}

// A cover that is one ALS of bivalue cells is never chosen; one ALS with a
// cell of three candidates is.
TEST_F(AlsClasses, OneAlsOfBivalueCellsIsNeverChosen) {
  const struct {
    std::vector<oracle::OpenCell> cells;
    int best;
    const char* name;
  } cases[] = {
      {{{0, 0, {4, 1}}, {0, 1, {2, 1}}}, -1, "none"},
      {{{0, 0, {4, 1}}, {0, 1, {2, 1, 4}}}, 0, "Single ALS (!)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oracle::load_opened(c.cells);
    find_all_als();
    stats_of({{nset(0, 0), nset(0, 1)}, {}});
    ASSERT_EQ(find_als_covers(7), 1);
    ASSERT_EQ(g_cover_count, 1);
    EXPECT_EQ(best_als_cover(), c.best);
    std::strcpy(g_class_name, "none");
    class_rank1_als_nn();
    EXPECT_EQ(name(), c.name);
  }
}

// The cover entries of the ALS list reach past 511: such an entry is read
// as the entry it is, through the cover's ALS mark, never as another entry
// of the list. The solved grid with every cell opened to its digit and the
// next one fills the list.
TEST_F(AlsClasses, EntriesPastFiveHundredAndElevenInACover) {
  std::vector<oracle::OpenCell> cells;
  for (int cell = 0; cell < 81; cell++) {
    const int d = oracle::kSolved[cell] - '1';
    cells.push_back({cell / 9, cell % 9, {d, (d + 1) % 9}});
  }
  oracle::load_opened(cells);
  find_all_als();
  ASSERT_GT(g_als_count, 600);
  // An entry of two members past 511 whose number less 512 is an entry of
  // another family.
  int e = -1;
  for (int k = 512; k < g_als_count && e < 0; k++)
    if (g_als_heads[k].member_count == 2 && g_als_heads[k - 512].family != g_als_heads[k].family) e = k;
  ASSERT_GE(e, 0);
  // Its two members and a plain truth that shares nothing with them.
  std::vector<int> truths = {g_als_members[e][0], g_als_members[e][1]};
  int plain = -1;
  for (int s = 0; s < 324 && plain < 0; s++) {
    bool shared = false;
    for (int c : members(s)) shared = shared || can_has(g_als_cans[e], g_can_index[c]);
    if (!shared && members(s).size() >= 2) plain = s;
  }
  ASSERT_GE(plain, 0);
  truths.push_back(plain);
  stats_of({truths, {}});
  const int family = g_als_heads[e].family;
  ASSERT_EQ(find_als_covers(1 << family), 1);
  const int best = best_als_cover();
  ASSERT_GE(best, 0);
  EXPECT_EQ(cover_entries(best), std::vector<int>({e}));
  EXPECT_EQ(g_gstats.cover_families, 1 << family);
  EXPECT_EQ(g_gstats.cover_form, 0x5);
  // The highlight marks the entry's own sets.
  std::memset(g_als_set_marks, 0, sizeof g_als_set_marks);
  mark_cover_als(best);
  EXPECT_EQ(g_als_set_marks[g_als_members[e][0]], 1);
  EXPECT_EQ(g_als_set_marks[g_als_members[e][1]], 1);
  std::strcpy(g_class_name, "none");
  EXPECT_EQ(class_rank1_als_rcnb(), 1);
  EXPECT_EQ(name(), family < 3 ? "One ALS Chain" : "One AHS Chain");
}

// The size word takes one bit per plain set by its candidates; a set of 15
// or more (a virtual set) takes the top bit, so a test such as "every plain
// set holds at most two candidates" sees it.
TEST_F(AlsClasses, PlainSetSizesOfVirtualSets) {
  ASSERT_FALSE(load_case("three ALS").truths.empty());
  int entry = -1;
  for (int e = 0; e < g_als_count && entry < 0; e++)
    if (g_als_heads[e].cand_count != 2 * g_als_heads[e].member_count) entry = e;
  ASSERT_GE(entry, 0);
  int two = -1;
  for (int s = 0; s < 324 && two < 0; s++)
    if (members(s).size() == 2) two = s;
  const struct {
    int vset_cands;
    uint16_t sizes;
  } cases[] = {{20, 0x8000}, {15, 0x8000}, {14, 1u << 14}, {3, 1u << 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vset_cands);
    for (uint8_t& b : g_cube) b &= static_cast<uint8_t>(~CUBE_VSET);
    int marked = 0;
    for (int cand = 0; cand < NCANDS && marked < c.vset_cands; cand++)
      if (g_cube[cand] & CUBE_OPEN) {
        g_cube[cand] |= CUBE_VSET;
        marked++;
      }
    make_vset();
    ASSERT_EQ(set_open_count(VSET), c.vset_cands);
    ClassStats& g = g_gstats;
    std::memset(&g, 0, sizeof g);
    g.class_done = DONE_ALS_COVERS;
    g_cover_sets[0] = VSET;
    g_cover_sets[1] = static_cast<int16_t>(entry | COVER_ALS_FLAG);
    g_cover_sets[2] = static_cast<int16_t>(two);
    g_cover_starts[0] = g_cover_sets;
    g_cover_lens[0] = 3;
    g_cover_count = 1;
    ASSERT_EQ(best_als_cover(), 0);
    EXPECT_EQ(g.cover_sizes, c.sizes | (1u << 2));
    EXPECT_EQ(g.cover_sizes < 8, false);
  }
  // A plain set with internal links takes no bit.
  ClassStats& g = g_gstats;
  std::memset(&g, 0, sizeof g);
  g.class_done = DONE_ALS_COVERS;
  g.set_role[two] = CROLE_INTERNAL;
  g_cover_sets[0] = static_cast<int16_t>(two);
  g_cover_sets[1] = static_cast<int16_t>(entry | COVER_ALS_FLAG);
  g_cover_lens[0] = 2;
  ASSERT_EQ(best_als_cover(), 0);
  EXPECT_EQ(g.cover_sizes, 0);
}

// The best cover is chosen once per cover search: asked again it is the
// same cover, also when no caller kept its number; a search with another
// family mask chooses again among its own covers, and when nothing is chosen
// no description of an earlier cover stays.
TEST_F(AlsClasses, TheBestCoverBelongsToItsSearch) {
  const Logic lg = load_case("one AHS chain");
  ASSERT_TRUE(classify(lg));
  ASSERT_EQ(find_als_covers(0), 1);
  const int best = best_als_cover();
  ASSERT_GE(best, 0);
  EXPECT_EQ(best_als_cover(), best);
  EXPECT_EQ(g_gstats.cover_families, 1 << AHS_ROW);
  EXPECT_EQ(find_als_covers(0), 1);  // the same search: the covers stand
  EXPECT_EQ(best_als_cover(), best);

  // The cell families: nothing fits inside these truths.
  find_als_covers(7);
  EXPECT_EQ(g_cover_count, 0);
  EXPECT_EQ(best_als_cover(), -1);
  EXPECT_EQ(g_gstats.cover_form, 0);
  EXPECT_EQ(g_gstats.cover_families, 0);
  EXPECT_EQ(g_gstats.cover_nals, 0);
  EXPECT_EQ(g_gstats.cover_nsets, 0);
  EXPECT_EQ(g_gstats.cover_sizes, 0);

  // The next classification starts without the covers of this one.
  ASSERT_TRUE(classify(lg));
  EXPECT_EQ(g_gstats.class_done & (DONE_ALS_COVERS | DONE_BEST_COVER), 0);
  EXPECT_EQ(best_als_cover(), -1);
}

// ---- The search (run on request) ---------------------------------------------------

TEST_F(AlsClasses, SearchPositions) {
  const char* on = std::getenv("VOREL_FIND_PATTERNS");
  if (on == nullptr || on[0] != '1') GTEST_SKIP() << "set VOREL_FIND_PATTERNS=1 to search the data sets";
  std::vector<bool> found(std::size(kPatterns), false);
  for (const char* file : {"magictour_top1465.txt", "forum_hardest_1106.txt"}) {
    for (const auto& [line, puzzle] : numbered_puzzles(file, 200)) {
      solver::load(puzzle);
      g_solver_window_open = 1;
      set_step_index(0);
      step_solver(1);
      const int steps = g_step_total;
      for (int s = 0; s <= steps && s < MAX_STEPS; s++) {
        std::memcpy(g_cube, g_step_grids[s], NCANDS);
        for (uint8_t& b : g_cube) b &= CUBE_STATE_MASK;
        oracle::rebuild();
        if (g_inode > MAX_CANS || g_inode == 0) continue;
        const std::string grid = grid_text();
        for (size_t k = 0; k < std::size(kPatterns); k++) {
          if (found[k]) continue;
          load_grid_text(grid);
          find_all_als();
          Logic lg = kPatterns[k].find();
          if (lg.truths.empty()) continue;
          found[k] = true;
          g_logic_mode = 0;
          classify(lg);
          name_by(kPatterns[k].namer);
          std::fprintf(stderr, "%s: cover %d of %d, best %d\n", kPatterns[k].label, g_gstats.als_cover_index,
                       g_cover_count, g_gstats.best_cover);
          std::printf("    {\"%s\", \"%s\", %d,\n     \"%s\",\n     \"%s\", 0x%x},\n", kPatterns[k].label, file,
                      line, grid.c_str(), g_class_name, static_cast<unsigned>(g_class_flags));
          std::fflush(stdout);
          g_logic_mode = MODE_TRUTHS;
        }
      }
      std::fprintf(stderr, "searched %s line %d\n", file, line);
      bool all = true;
      for (bool f : found) all = all && f;
      if (all) return;
    }
  }
  for (size_t k = 0; k < std::size(kPatterns); k++)
    if (!found[k]) std::printf("not found: %s\n", kPatterns[k].label);
}

}  // namespace
