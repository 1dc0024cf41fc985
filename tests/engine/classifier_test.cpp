#include "engine/logic/classifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/logic/singles.h"
#include "engine/model/als.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class Classifier : public EngineTest {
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
    g_solving = 0;
    g_path_filter = 0;
    g_classify_off = 0;
    clear_assume_sets();
    reset_edit_buffer();
    std::strcpy(g_class_name, "previous");
    gui_record().clear();
  }

  // Evaluates the logic as the path display does, then classifies it.
  static int classify(const Logic& lg, int flags = CLASSIFY_DISPLAY, int max_rank = 99) {
    make_path(lg);
    eval_path(0, SP_ZONES);
    return classify_logic(0, max_rank, flags);
  }

  static std::string name() { return g_class_name; }

  // The first puzzle of the data files (within the can limit) in which the
  // finder sees its pattern; the grid stays loaded.
  template <class Finder>
  static Logic first_with(Finder finder) {
    for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt", "magictour_top1465.txt"}) {
      for (const std::string& p : puzzles_of(file, 1500)) {
        load_puzzle(p);
        if (g_inode > MAX_CANS) continue;
        Logic lg = finder();
        if (!lg.truths.empty()) return lg;
      }
    }
    return {};
  }
};

// ---- Fixtures and finders ------------------------------------------------------------

// Which of the candidate's four sets (R, C, N, B as bits 0-3) hold it alone.
int alone_mask(int c) {
  std::vector<int> s = sets_of(c);
  int m = 0;
  for (int k = 0; k < 4; k++)
    if (members(s[k]).size() == 1) m |= 1 << k;
  return m;
}

// True when the candidate's digit is placed 8 times or one of its houses has
// eight digits placed (the full-house and last-digit names take those).
bool last_digit_or_full_house(int c) {
  int r = c / 81, col = (c / 9) % 9, d = c % 9, b = r / 3 * 3 + col / 3;
  int placed = 0;
  for (int cell = 0; cell < 81; cell++)
    if (g_cube[cell * 9 + d] == CUBE_VALUE) placed++;
  if (placed == 8) return true;
  int er = 0, ec = 0, eb = 0;
  for (int k = 0; k < 9; k++) {
    er += members(rset(r, k)).empty();
    ec += members(cset(col, k)).empty();
    eb += members(bset(b, k)).empty();
  }
  return er == 8 || ec == 8 || eb == 8;
}

// A single whose alone-mask is `want`: the first set of the mask is the truth,
// the candidate's other sets that hold more candidates are the links.
Logic single_logic(int c) {
  std::vector<int> s = sets_of(c);
  int m = alone_mask(c);
  Logic lg;
  for (int k = 0; k < 4; k++) {
    if ((m >> k) & 1) {
      if (lg.truths.empty()) lg.truths.push_back(s[k]);
    } else {
      lg.links.push_back(s[k]);
    }
  }
  return lg;
}

Logic find_single(int want) {
  for (int c = 0; c < NCANDS; c++) {
    if (!(g_cube[c] & CUBE_OPEN) || alone_mask(c) != want || last_digit_or_full_house(c)) continue;
    return single_logic(c);
  }
  return {};
}

// One digit-set truth of `truth_kind` (0 row, 1 column, 3 box) whose
// candidates all lie in one set of `link_kind` that holds more candidates.
Logic find_locked_kind(int truth_kind, int link_kind) {
  for (int i = 0; i < 81; i++) {
    int t = truth_kind * 81 + i;
    std::vector<int> m = members(t);
    if (m.size() < 2) continue;
    int l = sets_of(m[0])[link_kind];
    bool inside = true;
    for (int c : m) inside = inside && sets_of(c)[link_kind] == l;
    if (inside && members(l).size() > m.size()) return {{t}, {l}};
  }
  return {};
}

// Two digits of one house (kind 0 row, 1 column, 3 box) sharing exactly the
// same two cells, which hold other digits too: truths the two digit sets,
// links the two cells.
Logic find_hidden_pair_kind(int kind) {
  for (int h = 0; h < 9; h++)
    for (int d1 = 0; d1 < 9; d1++)
      for (int d2 = d1 + 1; d2 < 9; d2++) {
        std::vector<int> a = members(kind * 81 + h * 9 + d1), b = members(kind * 81 + h * 9 + d2);
        if (a.size() != 2 || b.size() != 2 || a[0] / 9 != b[0] / 9 || a[1] / 9 != b[1] / 9) continue;
        int n0 = static_cast<int>(digits_of(a[0] / 81, (a[0] / 9) % 9).size());
        int n1 = static_cast<int>(digits_of(a[1] / 81, (a[1] / 9) % 9).size());
        if (n0 + n1 <= 4) continue;
        return {{kind * 81 + h * 9 + d1, kind * 81 + h * 9 + d2},
                {nset(a[0] / 81, (a[0] / 9) % 9), nset(a[1] / 81, (a[1] / 9) % 9)}};
      }
  return {};
}

// A hidden pair of a row whose two cells share a box in which the first digit
// has no other candidate: truths the box set of the first digit and the row
// set of the second.
Logic find_box_line_pair() {
  Logic lg = find_hidden_pair_kind(0);
  if (lg.truths.empty()) return {};
  std::vector<int> a = members(lg.truths[0]);
  int b = sets_of(a[0])[3];
  if (sets_of(a[1])[3] != b || members(b).size() != 2) return {};
  return {{b, lg.truths[1]}, lg.links};
}

// A bivalue cell and a two-candidate row set of another row that share no
// candidate and, with every link they touch, eliminate something.
Logic find_two_set_logic() {
  for (int cell = 0; cell < 81; cell++) {
    int r = cell / 9, c = cell % 9;
    if (digits_of(r, c).size() != 2) continue;
    for (int s = 0; s < 81; s++) {
      if (s / 9 == r || members(s).size() != 2) continue;
      std::vector<int> t = {nset(r, c), s};
      if (eliminates(t)) return {t, all_links(t)};
    }
  }
  return {};
}

// A bivalue cell and the two-candidate row set through one of its candidates.
Logic find_overlap_with_cell() {
  for (int cell = 0; cell < 81; cell++) {
    int r = cell / 9, c = cell % 9;
    std::vector<int> ds = digits_of(r, c);
    if (ds.size() != 2) continue;
    for (int d : ds) {
      if (members(rset(r, d)).size() != 2) continue;
      std::vector<int> t = {nset(r, c), rset(r, d)};
      if (eliminates(t)) return {t, all_links(t)};
    }
  }
  return {};
}

// The solved grid opened so that r1c1 holds only 5 and is alone in each of
// its four sets, with no full house and no last digit: "Single, Last".
void load_last_single() {
  load_opened({{0, 0, {4}}, {0, 5, {7, 1}}, {5, 0, {6, 1}}, {1, 1, {6, 3}}, {3, 1, {4, 0}}});
}

// ---- Early exits ---------------------------------------------------------------------------

TEST_F(Classifier, EarlyExits) {
  // A solved grid is a solution whatever the path holds.
  load_opened({});
  make_path({{rset(0, 0)}, {}});
  EXPECT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 1);
  EXPECT_EQ(name(), "Solution");
  EXPECT_TRUE(g_paths[0].flags & PF_CLASSIFIED);
  EXPECT_EQ(g_paths[0].als_cover, -1);

  // An empty path is named and kept; truths without a result are rejected.
  load_puzzle(puzzles_of("solution_counts.txt", 1)[0]);
  make_path({{}, {}});
  EXPECT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 1);
  EXPECT_EQ(name(), "----");
  int wide = 0;
  while (members(wide).size() < 2) wide++;
  std::strcpy(g_class_name, "previous");
  EXPECT_EQ(classify({{wide}, {}}), 0);
  EXPECT_EQ(name(), "----");
  EXPECT_FALSE(g_paths[0].flags & PF_CLASSIFIED);

  // Switched off: nothing is named.
  g_classify_off = 1;
  std::strcpy(g_class_name, "previous");
  make_path({{}, {}});
  EXPECT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 0);
  EXPECT_EQ(name(), "previous");
  g_classify_off = 0;

  // The unique-rectangle sets changed the result.
  Logic locked = find_locked();
  ASSERT_FALSE(locked.truths.empty());
  for (auto [effect, text] : {std::pair{1, "AUR Elimination"}, {2, "AUR Assignment"}, {3, "AUR Elimination"}}) {
    make_path(locked);
    eval_path(0, SP_ZONES);
    g_aur_effect = effect;
    EXPECT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 1);
    EXPECT_EQ(name(), text);
  }
  g_aur_effect = 0;
}

// ---- Singles and one truth -------------------------------------------------------------

TEST_F(Classifier, SinglesOfRealGrids) {
  struct Case {
    int mask;
    const char* name;
  } cases[] = {
      {1, "Single, Hidden, Row"}, {2, "Single, Hidden, Column"}, {4, "Single, Naked"},
      {8, "Single, Hidden, Box"}, {5, "Single, Two House"},      {7, "Single, Three House"},
  };
  for (const auto& c : cases) {
    Logic lg = first_with([&] { return find_single(c.mask); });
    ASSERT_FALSE(lg.truths.empty()) << c.name;
    EXPECT_EQ(classify(lg), 1) << c.name;
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(g_paths[0].rank, 0) << c.name;
  }
}

TEST_F(Classifier, SinglesOfPlacedDigitsAndHouses) {
  // Opened cells of the solved grid; the single is r1c1 = 5 (digit 4).
  struct Case {
    std::vector<OpenCell> cells;
    int truth;
    const char* name;
  } cases[] = {
      // 5 is placed in the eight other cells; r1c1 is also a full house
      {{{0, 0, {4}}}, nset(0, 0), "Single, Last Digit"},
      // row 1 full; another 5 open elsewhere (the column is full too: rows first)
      {{{0, 0, {4}}, {3, 1, {4, 0}}}, nset(0, 0), "Single, Full House, Row"},
      {{{0, 0, {4}}, {0, 5, {7, 4}}, {3, 1, {4, 0}}}, nset(0, 0), "Single, Full House, Column"},
      {{{0, 0, {4}}, {0, 5, {7, 4}}, {5, 0, {6, 4}}, {3, 1, {4, 0}}}, nset(0, 0), "Single, Full House, Box"},
      {{{0, 0, {4}}, {0, 5, {7, 1}}, {5, 0, {6, 1}}, {1, 1, {6, 3}}, {3, 1, {4, 0}}}, nset(0, 0), "Single, Last"},
  };
  for (const auto& c : cases) {
    load_opened(c.cells);
    Logic lg = {{c.truth}, {}};
    for (int s : sets_of(cand(0, 0, 4)))
      if (s != c.truth) lg.links.push_back(s);
    EXPECT_EQ(classify(lg), 1) << c.name;
    EXPECT_EQ(name(), c.name);
  }
}

TEST_F(Classifier, SingleWithoutLinksIsBareAndFourOverlappingTruthsAreALastDigit) {
  load_last_single();
  const int x = cand(0, 0, 4);
  EXPECT_EQ(classify({{nset(0, 0)}, {}}), 1);
  EXPECT_EQ(name(), "Single, Bare");
  EXPECT_EQ(g_paths[0].rank, 0);

  EXPECT_EQ(classify({sets_of(x), {}}), 1);
  EXPECT_EQ(name(), "Single, Last Digit");
  EXPECT_TRUE(g_class_flags & CLASS_OVERLAP);
  EXPECT_EQ(g_paths[0].class_flags & CLASS_OVERLAP, CLASS_OVERLAP);
}

TEST_F(Classifier, SeveralSinglesAreNamedByTheFirstSingleTruth) {
  // A hidden single of a row and a naked single of one grid, in both orders.
  Logic hidden, naked;
  first_with([&] {
    hidden = find_single(1);
    naked = find_single(4);
    return hidden.truths.empty() || naked.truths.empty() ? Logic{} : hidden;
  });
  ASSERT_FALSE(hidden.truths.empty());
  ASSERT_FALSE(naked.truths.empty());
  std::set<int> links(hidden.links.begin(), hidden.links.end());
  links.insert(naked.links.begin(), naked.links.end());
  Logic both = {{hidden.truths[0], naked.truths[0]}, {links.begin(), links.end()}};
  ASSERT_EQ(classify(both, CLASSIFY_SEARCH), 1);
  EXPECT_EQ(name(), "Single, Hidden, Row");
  std::swap(both.truths[0], both.truths[1]);
  ASSERT_EQ(classify(both, CLASSIFY_SEARCH), 1);
  EXPECT_EQ(name(), "Single, Naked");
}

TEST_F(Classifier, SingleRefusesASetOfMoreCandidates) {
  load_last_single();
  g_gstats.truth1 = nset(0, 5);  // the cell r1c6 holds 8 and 2
  g_gstats.nbase = 1;
  g_gstats.class_trace = 0;
  std::strcpy(g_class_name, "previous");
  EXPECT_EQ(class_single(0), 0);
  EXPECT_EQ(name(), "previous");
  EXPECT_TRUE(gui_record().logged("singset\n"));
  EXPECT_EQ(gui_record().logs.back().kind, 3);
}

TEST_F(Classifier, LockedCandidatesAndSingleSetLogic) {
  struct Case {
    int truth_kind, link_kind;
    const char* name;
  } cases[] = {
      {3, 0, "Locked candidates, pointing"},
      {3, 1, "Locked candidates, pointing"},
      {0, 3, "Locked candidates, claiming"},
      {1, 3, "Locked candidates, claiming"},
  };
  for (const auto& c : cases) {
    Logic lg = first_with([&] { return find_locked_kind(c.truth_kind, c.link_kind); });
    ASSERT_FALSE(lg.truths.empty()) << c.name;
    EXPECT_EQ(classify(lg), 1) << c.name;
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(g_paths[0].rank, 0) << c.name;

    // A second declared link makes it plain single set logic of rank 1.
    std::vector<int> m = members(lg.truths[0]);
    lg.links.push_back(sets_of(m[0])[4 - c.truth_kind - c.link_kind]);
    EXPECT_EQ(classify(lg), 1) << c.name;
    EXPECT_EQ(name(), "Single Set Logic") << c.name;
    EXPECT_EQ(g_paths[0].rank, 1) << c.name;
  }
}

// ---- Two truths ---------------------------------------------------------------------------

TEST_F(Classifier, PairsOfRealGrids) {
  struct Case {
    Logic (*finder)();
    bool extra_link;
    const char* name;
    bool rank0;  // the links are an exact cover of the truths
  } cases[] = {
      {find_naked_pair, false, "Naked Pair", true},
      {find_naked_pair, true, "Naked Pair, Locked", true},
      {[] { return find_hidden_pair_kind(0); }, false, "Hidden Pair, Row", true},
      {[] { return find_hidden_pair_kind(1); }, false, "Hidden Pair, Column", true},
      {[] { return find_hidden_pair_kind(3); }, false, "Hidden Pair, Box", true},
      {[] { return find_hidden_pair_kind(0); }, true, "Hidden Pair, Locked !", true},
      {find_box_line_pair, false, "Hidden Pair, box/line", true},
      {find_two_set_logic, false, "Two set logic-", false},
  };
  for (const auto& c : cases) {
    Logic lg = first_with(c.finder);
    ASSERT_FALSE(lg.truths.empty()) << c.name;
    if (c.extra_link) {
      // One more declared link through a truth candidate.
      int x = members(lg.truths[0])[0];
      for (int s : sets_of(x)) {
        if (std::find(lg.truths.begin(), lg.truths.end(), s) == lg.truths.end() &&
            std::find(lg.links.begin(), lg.links.end(), s) == lg.links.end()) {
          lg.links.push_back(s);
          break;
        }
      }
    }
    EXPECT_EQ(classify(lg), 1) << c.name;
    EXPECT_EQ(name(), c.name);
    if (c.rank0) {
      EXPECT_EQ(g_paths[0].rank, 0) << c.name;
    }
  }
}

TEST_F(Classifier, UncoveredCandidatesOnlyForTheDisplay) {
  // Two singles, of which only the first lies in a link.
  std::vector<OpenCell> cells = {{0, 0, {4}}, {0, 5, {7, 1}}, {5, 0, {6, 1}}, {1, 1, {6, 3}}, {3, 1, {4, 0}},
                                 {8, 8, {8}}};
  load_opened(cells);
  Logic lg = {{nset(0, 0), nset(8, 8)}, {rset(0, 4)}};
  EXPECT_EQ(classify(lg, CLASSIFY_DISPLAY), 1);
  EXPECT_EQ(name(), "Uncovered Candidates");
  EXPECT_TRUE(g_paths[0].flags & PF_CLASSIFIED);
  EXPECT_EQ(classify(lg, CLASSIFY_SEARCH), 1);
  EXPECT_EQ(name(), "Single, Last");
}

TEST_F(Classifier, OverlappingTruthsWithACellAreRejected) {
  Logic lg = first_with(find_overlap_with_cell);
  ASSERT_FALSE(lg.truths.empty());
  EXPECT_EQ(classify(lg), 0);
  EXPECT_EQ(name(), "Overlap Truths");
  EXPECT_TRUE(g_class_flags & CLASS_OVERLAP);
  EXPECT_FALSE(g_paths[0].flags & PF_CLASSIFIED);
}

// ---- Rank and fall-back ------------------------------------------------------------------

// A naked pair r1c1/r1c2 of digits 1 and 2 that eliminates 1 from r1c6, and k
// bivalue cells elsewhere, each covered by two column links of its own: every
// such cell needs one more link than truths, so the rank is k.
struct PairChain {
  static void load() {
    load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 5, {0, 7}},
                 {3, 3, {2, 3}}, {5, 7, {4, 5}}, {7, 4, {6, 7}}, {8, 2, {2, 8}}});
  }
  static Logic logic(int k) {
    static const int cells[4][3] = {{3, 3, 2}, {5, 7, 4}, {7, 4, 6}, {8, 2, 2}};
    static const int second[4] = {3, 5, 7, 8};
    Logic lg = {{nset(0, 0), nset(0, 1)}, {rset(0, 0), rset(0, 1)}};
    for (int i = 0; i < k; i++) {
      lg.truths.push_back(nset(cells[i][0], cells[i][1]));
      lg.links.push_back(cset(cells[i][1], cells[i][2]));
      lg.links.push_back(cset(cells[i][1], second[i]));
    }
    return lg;
  }
};

TEST_F(Classifier, FallBackNamesByRank) {
  const int doubling = bset(0, 0);  // holds r1c1 and r1c2 of digit 1 again
  struct Case {
    int k;
    std::vector<int> extra;
    const char* name;
    bool reduced;
  } cases[] = {
      {3, {}, "Rank 3 Logic", false},
      {3, {doubling}, "Rank 3 Logic, reduced", true},
      {4, {}, "Rank 4 Logic", false},
      {4, {doubling}, "Rank 4 Logic, reduced", true},
      // the elimination r1c6 = 1 seen by four selected links
      {3, {cset(5, 0), nset(0, 5), bset(1, 0)}, "R3 Chain, 4-Way Overlap", false},
      // by three, with a doubly covered truth candidate
      {3, {doubling, cset(5, 0), nset(0, 5)}, "R3 Chain, 3-Way, reduced", false},
  };
  PairChain::load();
  for (const auto& c : cases) {
    Logic lg = PairChain::logic(c.k);
    lg.links.insert(lg.links.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(classify(lg), 1) << c.name;
    ASSERT_EQ(g_elim_count, 1) << c.name;
    EXPECT_EQ(g_elim_list[0], cand(0, 5, 0));
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(g_paths[0].rank, c.k) << c.name;
    EXPECT_EQ(g_gstats.rank, c.k) << c.name;
    EXPECT_EQ((g_class_flags & CLASS_REDUCED) != 0, c.reduced) << c.name;
    EXPECT_EQ(g_paths[0].class_flags, static_cast<uint32_t>(g_class_flags)) << c.name;
    EXPECT_TRUE(g_paths[0].flags & PF_RANKED);
    // more than two truths, all of them bivalue cells: one off the weight for each
    EXPECT_EQ(g_paths[0].weight_correction, -(2 + c.k)) << c.name;
  }
}

TEST_F(Classifier, HigherRankThanAllowedIsRejectedAndRolesComeBack) {
  PairChain::load();
  make_path(PairChain::logic(3));
  eval_path(0, SP_ZONES);
  uint8_t roles[NSETS];
  std::memcpy(roles, g_set_roles, sizeof roles);
  EXPECT_EQ(classify_logic(0, 2, CLASSIFY_DISPLAY), 0);
  EXPECT_EQ(g_paths[0].rank, 3);
  EXPECT_EQ(std::memcmp(roles, g_set_roles, sizeof roles), 0);
  EXPECT_EQ(classify_logic(0, 3, CLASSIFY_DISPLAY), 1);
  EXPECT_EQ(std::memcmp(roles, g_set_roles, sizeof roles), 0);
}

// A hidden pair of r1c1 and r1c2 (digits 1 and 2) whose links have no exact
// cover of its candidates, a bivalue cell r4c4 with its two column links, and
// nine selected links that touch no truth: eleven links more than truths.
const std::vector<int> kFarLinks = {rset(5, 4), rset(5, 5), cset(7, 4), cset(7, 5), nset(5, 7),
                                    bset(5, 4), bset(5, 5), rset(7, 6), rset(7, 7)};

void load_uncoverable(Logic* lg) {
  load_opened({{0, 0, {0, 1, 2}}, {0, 1, {0, 1, 4}}, {1, 2, {0, 5}}, {3, 3, {2, 3}}, {5, 7, {4, 5}}, {7, 4, {6, 7}}});
  *lg = {{rset(0, 0), rset(0, 1), nset(3, 3)}, {nset(0, 0), bset(0, 0), cset(1, 1), cset(3, 2), cset(3, 3)}};
  lg->links.insert(lg->links.end(), kFarLinks.begin(), kFarLinks.end());
}

// Without an exact cover the smallest cover group gives the rank: five of the
// fourteen links (r1c1, the box, c2's digit 2 and c4's digits 3 and 4) cover
// the three truths, so the rank is 5 - 3 = 2, not the eleven declared links
// more than the truths.
TEST_F(Classifier, NoExactCoverTakesTheRankOfTheSmallestCoverGroup) {
  Logic lg;
  load_uncoverable(&lg);
  EXPECT_EQ(classify(lg, CLASSIFY_SEARCH), 1);
  ASSERT_GT(g_elim_count, 0);
  EXPECT_EQ(g_gstats.no_min_cover, 1);
  EXPECT_EQ(g_paths[0].rank, 2);
  // Rank 2 reaches the rank 2 tests: the row truths make it no logic of
  // cells, nothing names a chain or loop shape, and the box link covers r1c1
  // and r1c2 of digit 1 twice while the elimination sees fewer than three
  // links.
  EXPECT_EQ(name(), "Rank 2 Logic, reduced");
  EXPECT_EQ((g_gstats.mv_word >> 15) & 7, 2u);

  // The step solver's path filter refuses a logic without an exact cover
  // before any group search.
  g_solving = 1;
  g_path_filter = 1;
  EXPECT_EQ(classify(lg, CLASSIFY_SEARCH), 0);
  EXPECT_EQ(g_paths[0].rank, -1);
}

// A truth candidate that no selected link holds leaves no cover group either:
// the declared links stand, up to eight more than the truths.
TEST_F(Classifier, WithoutACoverGroupTheDeclaredLinksGiveTheRank) {
  struct Case {
    int far_links;
    int rank;
    const char* name;
  } cases[] = {// rank 1: the rank 1 tests name every logic of rank 1; this one
               // fits no chain, wing or ALS shape (r1c1 and r1c2 of digit 1 are
               // covered twice, the elimination sees one selected link)
               {0, 1, "Rank 1 Logic, reduced"},
               {7, 8, "Rank 8 Logic, reduced"},
               {8, -1, "Unknown Logic!"},
               {9, -1, "Unknown Logic!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.far_links);
    Logic lg;
    load_uncoverable(&lg);
    // Without c4's digit 4, r4c4's 4 is in no link.
    lg.links = {nset(0, 0), bset(0, 0), cset(1, 1), cset(3, 2)};
    lg.links.insert(lg.links.end(), kFarLinks.begin(), kFarLinks.begin() + c.far_links);
    EXPECT_EQ(classify(lg, CLASSIFY_SEARCH), 1);
    ASSERT_GT(g_elim_count, 0);
    EXPECT_EQ(g_gstats.no_min_cover, 1);
    EXPECT_EQ(g_paths[0].rank, c.rank);
    EXPECT_EQ(name(), c.name);
  }
}

// ---- Statistics --------------------------------------------------------------------------

// An XY-Wing: r1c1 {1,2}, r1c5 {1,3}, r5c1 {2,3} eliminate 3 from r5c5.
void load_xy_wing(Logic* lg) {
  load_opened({{0, 0, {0, 1}}, {0, 4, {0, 2}}, {4, 0, {1, 2}}, {4, 4, {2, 5}}});
  *lg = {{nset(0, 0), nset(0, 4), nset(4, 0)}, {rset(0, 0), cset(0, 1), cset(4, 2), rset(4, 2)}};
}

TEST_F(Classifier, StatisticsOfAnXyWing) {
  Logic lg;
  load_xy_wing(&lg);
  ASSERT_EQ(classify(lg), 1);
  ASSERT_EQ(g_elim_count, 1);
  const ClassStats& g = g_gstats;
  EXPECT_EQ(g.nbase, 3);
  EXPECT_EQ(g.nlink, 4);
  EXPECT_EQ(g.nspan, 4);
  EXPECT_EQ(g.nlspan, 4);
  EXPECT_EQ(g.nsat, 0);
  EXPECT_EQ(std::vector<int>(g.span_list, g.span_list + 4), lg.links);
  EXPECT_EQ(g.rank, 1);
  EXPECT_EQ(g.no_min_cover, 0);
  EXPECT_EQ(g.truth_type_count[2], 3);
  EXPECT_EQ(g.truth_size_hist[2], 3);
  EXPECT_EQ(g.truth_size_hist_type[2][2], 3);
  EXPECT_EQ(g.bivalue_truths, 3);
  EXPECT_EQ(g.bilocal_truths, 0);
  EXPECT_EQ(g.link_type_count[0], 2);
  EXPECT_EQ(g.link_type_count[1], 2);
  EXPECT_EQ(g.link_cover[rset(0, 0)], 2);
  EXPECT_EQ(g.link_cover[cset(4, 2)], 1);
  EXPECT_EQ(g.link_cover_hist[1], 2);
  EXPECT_EQ(g.link_cover_hist[2], 2);
  EXPECT_EQ(g.row_mask, 0x11);
  EXPECT_EQ(g.col_mask, 0x11);
  EXPECT_EQ(g.digit_mask, 0x7);
  EXPECT_EQ(g.box_mask, 0xb);
  EXPECT_EQ(g.nrows, 2);
  EXPECT_EQ(g.nboxes, 3);
  EXPECT_EQ(g.ndigits, 3);
  EXPECT_EQ(g.digit_count[0], 2);
  EXPECT_EQ(g.truth_overlap, 0);
  EXPECT_EQ(g.max_extra_cover, 0);
  EXPECT_TRUE(can_empty(g.multi_cans));
  EXPECT_EQ(count_cans(g.truth_cans), 6);
  // Each end of the wing meets the pivot and the elimination: all reach 2.
  EXPECT_EQ(g.hist_u[2], 3);
  EXPECT_EQ(g.hist_r[1], 2);
  EXPECT_EQ(g.hist_r[2], 1);
  EXPECT_EQ(g.hist_l[1], 2);
  EXPECT_EQ(g.hist_l[2], 1);
  EXPECT_EQ(g.hist_self[0], 3);
  EXPECT_EQ(g.set_role[nset(0, 0)], CROLE_TRUTH);
  EXPECT_EQ(g.set_role[rset(0, 0)], CROLE_LINK | CROLE_BRIDGE);
  EXPECT_EQ(g.set_role[cset(0, 1)], CROLE_LINK | CROLE_BRIDGE);
  EXPECT_EQ(g.set_role[cset(4, 2)], CROLE_LINK);
  EXPECT_EQ(g.elim_min_links, 2);
  EXPECT_EQ(g.elim_max_links, 2);
  EXPECT_EQ(g.elim_digit_mask, 1 << 2);
  EXPECT_EQ(g.one_truth_type, 1);
  EXPECT_EQ(g.one_link_type, 0);
  EXPECT_EQ(g.truth1, nset(0, 0));
  EXPECT_EQ(g.truth2, nset(0, 4));
  EXPECT_EQ(g.mv_word, (1u << 15) | (2u << 18) | (2u << 21));
  EXPECT_EQ(g_paths[0].weight_correction, -3);
  EXPECT_EQ(g_paths[0].weight, 0);
  EXPECT_FALSE(gui_record().logged("nlspan!=nspan"));
}

TEST_F(Classifier, InternalLinksAndDoubleCoverOfAHiddenPair) {
  Logic lg = first_with([] { return find_hidden_pair_kind(0); });
  ASSERT_FALSE(lg.truths.empty());
  // The box of the two cells holds both candidates of the first digit again.
  std::vector<int> m = members(lg.truths[0]);
  int box = sets_of(m[0])[3];
  bool same_box = box == sets_of(m[1])[3];
  if (same_box) lg.links.push_back(box);
  ASSERT_EQ(classify(lg), 1);
  const ClassStats& g = g_gstats;
  EXPECT_EQ(g.bilocal_truths, 2);
  EXPECT_EQ(g.truth_type_count[0], 2);
  EXPECT_EQ(g.link_type_count[2], 2);
  // each cell link joins the two truths
  EXPECT_EQ(g.hist_r[2], 2);
  EXPECT_EQ(g.hist_u[1], 2);
  if (same_box) {
    // the box link joins two candidates of one truth
    EXPECT_EQ(g.set_role[box], CROLE_LINK | CROLE_INTERNAL);
    EXPECT_TRUE(g.set_role[lg.truths[0]] & CROLE_INTERNAL);
    EXPECT_EQ(g.max_extra_cover, 1);
    EXPECT_EQ(count_cans(g.multi_cans), 2);
    EXPECT_EQ(g.hist_self[1], 1);
    EXPECT_EQ(name(), "Hidden Pair, Locked !");
  }
}

TEST_F(Classifier, TraceLinesAndHighlightClearing) {
  Logic lg;
  load_xy_wing(&lg);
  std::memset(g_als_cell_marks, 5, sizeof g_als_cell_marks);
  g_als_set_marks[7] = 3;
  classify(lg, CLASSIFY_SEARCH);
  EXPECT_EQ(g_als_cell_marks[40], 5) << "a search leaves the highlight alone";
  EXPECT_TRUE(gui_record().logs.empty()) << "no trace without the display flag";

  g_defs.settings = PREF_CLASS_TRACE;
  classify(lg, CLASSIFY_DISPLAY);
  for (uint8_t v : g_als_cell_marks) ASSERT_EQ(v, 0);
  EXPECT_EQ(g_als_set_marks[7], 0);
  std::vector<std::pair<std::string, int>> want = {
      {"U=[0,0,3,0,0,0,0,0,0]\n", 0},
      {"R=[0,2,1,0,0,0,0,0,0]\n", 0},
      {"L=[0,2,1,0,0,0,0,0,0]\n", 0},
      {"MV(1,0,0,0,0,0,2,2,0)\n", 0},
      {"class_rank0\n", 1},
      {"class_rank1\n", 1},
  };
  for (const auto& [text, kind] : want) {
    bool found = false;
    for (const auto& l : gui_record().logs) found = found || (l.text == text && l.kind == kind);
    EXPECT_TRUE(found) << text;
  }
  g_defs.settings = 0;
}

// ---- ALS highlight ---------------------------------------------------------------------

TEST_F(Classifier, CoverHighlightNumbersItsAlsEntries) {
  // Row 1: r1c1 {1,2}, r1c2 {2,3} form an ALS of the row. Column 9: r2c9 {4,5},
  // r3c9 {5,6} one of the column. Digit 7 of row 5 sits in r5c1 and r5c2, and
  // digit 8 of row 5 in r5c2 and r5c3: an AHS of the row.
  load_opened({{0, 0, {0, 1}}, {0, 1, {1, 2}}, {1, 8, {3, 4}}, {2, 8, {4, 5}},
               {4, 0, {6, 0}}, {4, 1, {6, 7}}, {4, 2, {7, 1}}});
  find_all_als();
  auto entry = [](int family, int first_member) {
    for (int e = 0; e < g_als_count; e++)
      if (g_als_heads[e].family == family && g_als_members[e][0] == first_member) return e;
    return -1;
  };
  const int row_als = entry(ALS_ROW, nset(0, 0));
  const int col_als = entry(ALS_COLUMN, nset(1, 8));
  const int row_ahs = entry(AHS_ROW, rset(4, 6));
  ASSERT_GE(row_als, 0);
  ASSERT_GE(col_als, 0);
  ASSERT_GE(row_ahs, 0);
  g_cover_count = 1;
  g_cover_sets[0] = static_cast<int16_t>(row_als | COVER_ALS_FLAG);
  g_cover_sets[1] = static_cast<int16_t>(rset(8, 8));  // a plain set: skipped
  g_cover_sets[2] = static_cast<int16_t>(col_als | COVER_ALS_FLAG);
  g_cover_sets[3] = static_cast<int16_t>(row_ahs | COVER_ALS_FLAG);
  g_cover_starts[0] = g_cover_sets;
  g_cover_lens[0] = 4;
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  std::memset(g_als_set_marks, 0, sizeof g_als_set_marks);
  g_als_cell_marks[1 * 9 + 4] = 3;  // r5c2, already held by another ALS

  mark_cover_als(0);
  auto cell = [](int r, int c) { return g_als_cell_marks[c * 9 + r]; };
  EXPECT_EQ(cell(0, 0), 1);
  EXPECT_EQ(cell(0, 1), 1);
  EXPECT_EQ(cell(1, 8), 2);
  EXPECT_EQ(cell(2, 8), 2);
  EXPECT_EQ(cell(4, 0), 3);  // AHS members mark the cells of their candidates
  EXPECT_EQ(cell(4, 1), 3);  // held by this number already: kept
  EXPECT_EQ(cell(4, 2), 3);
  EXPECT_EQ(g_als_set_marks[nset(0, 0)], 1);
  EXPECT_EQ(g_als_set_marks[nset(2, 8)], 2);
  EXPECT_EQ(g_als_set_marks[rset(4, 6)], 3);
  EXPECT_EQ(g_als_set_marks[rset(8, 8)], 0);

  // A cell of another number becomes 9 when a digit-set member passes it.
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  g_als_cell_marks[2 * 9 + 4] = 2;  // r5c3
  g_cover_sets[0] = static_cast<int16_t>(row_ahs | COVER_ALS_FLAG);
  g_cover_lens[0] = 1;
  mark_cover_als(0);
  EXPECT_EQ(cell(4, 2), 9);
  EXPECT_EQ(cell(4, 0), 1);

  // Numbers outside the stored covers change nothing.
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  mark_cover_als(1);
  mark_cover_als(-1);
  for (uint8_t v : g_als_cell_marks) ASSERT_EQ(v, 0);
}

}  // namespace
