// The single-digit pattern classes: fish with their fins, sashimi, Franken,
// Mutant and kraken forms, skyscrapers, kites, turbot fish, empty
// rectangles, X-chains and X-cycles, on real positions where a player would
// name them.
//
// Each row of the pattern table (pattern_positions.h) holds a position of a
// puzzle of the data sets (the puzzle's line and the candidate grid at that
// point of its solve), found once by the search below. The test loads the
// position, finds the pattern with its shape finder (which reads only the
// cube), evaluates the logic as the path display does and checks the name,
// the class flags and that the logic removes no digit of the solution.
//
// VOREL_FIND_PATTERNS=1 build/tests/engine_tests --gtest_filter='FishClasses.SearchPositions'
// searches the data sets again and prints the rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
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
#include "engine/model/hooks.h"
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
using oracle::rset;

namespace {

// Shards of the soundness sweep; the other tests do not use the parameter.
class FishClasses : public solver::SolverFixture, public ::testing::WithParamInterface<int> {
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
  // Evaluates the logic as the path display does, then classifies it.
  static int classify(const Logic& lg, int flags = CLASSIFY_DISPLAY) {
    oracle::make_path(lg);
    if (eval_path(0, SP_ZONES) == PATH_FAILED) return -1;
    return classify_logic(0, 99, flags);
  }
  static std::string name() { return g_class_name; }
};

// What the evaluated logic removes or places against the solution (81
// digits 1-9); empty when nothing.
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

[[maybe_unused]] std::vector<uint8_t> solved_grid() {
  std::vector<uint8_t> out;
  for (const char* p = oracle::kSolved; *p; p++) out.push_back(static_cast<uint8_t>(*p - '0'));
  return out;
}

// ---- The patterns ---------------------------------------------------------------------

struct Pattern {
  const char* label;
  Logic (*find)();
};

const Pattern kPatterns[] = {
    {"X-Wing rows", [] { return find_basic_fish(2, K_ROW, K_COL); }},
    {"X-Wing columns", [] { return find_basic_fish(2, K_COL, K_ROW); }},
    {"Swordfish rows", [] { return find_basic_fish(3, K_ROW, K_COL); }},
    {"Swordfish columns", [] { return find_basic_fish(3, K_COL, K_ROW); }},
    {"Jellyfish rows", [] { return find_basic_fish(4, K_ROW, K_COL); }},
    {"Jellyfish columns", [] { return find_basic_fish(4, K_COL, K_ROW); }},
    {"finned X-Wing", [] { return find_finned_rows(2, true); }},
    {"sashimi X-Wing", [] { return find_finned_rows(2, false); }},
    {"finned Swordfish",
     [] {
       return find_finned_rows(3, true, [](const DigitLogic& dl, int fin_row) {
         for (int b : dl.bases)
           if (b != fin_row && members(b).size() == 3) return true;
         return false;
       });
     }},
    {"finned X-Cycle",
     [] {
       // Rows of two candidates and a fin row whose box holds only its own
       // candidates: a loop through the fin row with the fin beside it.
       return find_finned_rows(3, true, [](const DigitLogic& dl, int fin_row) {
         for (int b : dl.bases)
           if (b != fin_row && members(b).size() != 2) return false;
         int in_columns = 0;
         for (int c : members(fin_row))
           for (int s : dl.covers) in_columns += kind_bit(s) == K_COL && holds(s, c);
         for (int s : dl.covers)
           if (kind_bit(s) == K_BOX && dl.bases_in(s) != 1) return false;
         return in_columns == 2;
       });
     }},
    {"Franken fish", [] { return find_mixed_fish(3, true); }},
    {"Franken X-Wing", [] { return find_mixed_fish(2, true); }},
    {"Mutant fish", [] { return find_mixed_fish(3, false); }},
    {"Skyscraper rows", [] { return find_skyscraper(K_ROW, false); }},
    {"Skyscraper columns", [] { return find_skyscraper(K_COL, false); }},
    {"Skyscraper dual-ends", [] { return find_skyscraper(K_ROW, true); }},
    {"Two String Kite", [] { return find_two_link_chain(K_ROW, K_COL); }},
    {"Turbot Fish", [] { return find_two_link_chain(K_BOX, K_ROW); }},
    {"Empty Rectangle", [] { return find_empty_rectangle(false); }},
    {"filled Empty Rectangle", [] { return find_empty_rectangle(true); }},
    {"finned X-Wing columns", [] { return find_finned(K_COL, 2, true); }},
    {"sashimi X-Wing columns", [] { return find_finned(K_COL, 2, false); }},
    {"finned Swordfish columns",
     [] {
       return find_finned(K_COL, 3, true, [](const DigitLogic& dl, int fin_line) {
         for (int b : dl.bases)
           if (b != fin_line && members(b).size() == 3) return true;
         return false;
       });
     }},
    {"sashimi Swordfish columns", [] { return find_finned(K_COL, 3, false); }},
    {"overlapping truths, four", [] { return find_overlapping_digit_truths(4); }},
    {"overlapping truths, eight", [] { return find_overlapping_digit_truths(8); }},
    {"X-Chain", [] { return find_x_chain(4); }},
    {"X-Cycle (loop)", [] { return find_x_loop(4); }},
    {"Kraken X-Wing", find_kraken_x_wing_rows},
    {"rank 2 3-way overlap", find_rank2_three_way},
    {"All Row pattern", [] { return find_all_rows_pattern(7); }},
    {"overlapping truths", [] { return find_overlapping_digit_truths(7); }},
};

const Pattern* pattern(const char* label) {
  for (const Pattern& p : kPatterns)
    if (std::strcmp(p.label, label) == 0) return &p;
  return nullptr;
}

// ---- Patterns of real positions ------------------------------------------------------

const auto& kPatternCases = kFishPositions;

std::string stats_text() {
  const ClassStats& g = g_gstats;
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "rank %d nbase %d nlink %d nspan %d nsat %d mec %d fins %d nomin %d U[1..4] %d %d %d %d L[1..4] %d %d %d %d "
                "self0 %d elims %d min %d max %d",
                g.rank, g.nbase, g.nlink, g.nspan, g.nsat, g.max_extra_cover, g.has_fins, g.no_min_cover, g.hist_u[1],
                g.hist_u[2], g.hist_u[3], g.hist_u[4], g.hist_l[1], g.hist_l[2], g.hist_l[3], g.hist_l[4], g.hist_self[0],
                g_elim_count, g.elim_min_links, g.elim_max_links);
  return buf;
}

TEST_F(FishClasses, PatternsOfRealPositions) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.label);
    const std::string puzzle = puzzle_on_line(c.file, c.line);
    ASSERT_EQ(puzzle.size(), 81u);
    const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
    ASSERT_EQ(solution.size(), 81u);
    ASSERT_TRUE(load_grid_text(c.grid));
    const Pattern* p = pattern(c.label);
    ASSERT_NE(p, nullptr);
    const Logic lg = p->find();
    ASSERT_FALSE(lg.truths.empty()) << "the shape is no longer found in the position";
    ASSERT_EQ(classify(lg), 1);
    EXPECT_EQ(name(), c.name) << stats_text();
    EXPECT_EQ(static_cast<uint32_t>(g_class_flags), c.flags) << name();
    EXPECT_EQ(g_paths[0].class_flags, c.flags);
    EXPECT_GT(g_elim_count + g_assign_count, 0);
    EXPECT_EQ(against_solution(solution), "") << name();
    // The compact text of the truths and links up to seven truths.
    EXPECT_EQ(g_gstats.logic_text[0] == 0, lg.truths.size() >= 8);
  }
}

// Loads the position of a table row and finds its pattern.
Logic load_case(const char* label) {
  for (const PatternCase& c : kPatternCases) {
    if (std::strcmp(c.label, label) != 0) continue;
    if (!load_grid_text(c.grid)) return {};
    return pattern(label)->find();
  }
  return {};
}

// The fins and the kraken check belong to one classification: the next one
// starts without them, also when it leaves before the statistics, and a
// logic that never looks for fins carries no fin flag.
TEST_F(FishClasses, FinsAndKrakenDoNotOutliveTheirClassification) {
  const Logic finned = load_case("finned X-Wing");
  ASSERT_FALSE(finned.truths.empty());
  ASSERT_EQ(classify(finned), 1);
  ASSERT_EQ(g_gstats.has_fins, 1);
  ASSERT_TRUE(g_class_flags & CLASS_HAS_FINS);
  ASSERT_FALSE(can_empty(g_fin_cans));

  // A logic without a result leaves at once.
  const Logic finned_again = load_case("finned X-Wing");
  ASSERT_EQ(classify(finned_again), 1);
  const Logic nothing = {{finned.truths[0]}, {}};
  EXPECT_EQ(classify(nothing), 0);
  EXPECT_EQ(g_gstats.has_fins, 0);
  EXPECT_EQ(g_gstats.class_done, 0);
  EXPECT_TRUE(can_empty(g_fin_cans));

  // A basic fish (rank 0, no fin search) after the finned one.
  ASSERT_EQ(classify(finned), 1);
  const Logic basic = load_case("X-Wing rows");
  ASSERT_EQ(classify(basic), 1);
  EXPECT_EQ(name().rfind("X-Wing, Rows", 0), 0u) << name();
  EXPECT_EQ(g_gstats.has_fins, 0);
  EXPECT_FALSE(g_class_flags & CLASS_HAS_FINS);
  EXPECT_FALSE(g_paths[0].class_flags & CLASS_HAS_FINS);

  // Seven rows of digit 1 over seven columns and a fin in the third box,
  // opened on the solved grid: a finned fish too large for the fin search
  // (six truths at most), so its fins are never computed and it is sashimi.
  // With the finned X-Wing's fins left standing it would be named finned
  // (0x200). Rows and columns counted from 0.
  const std::vector<std::pair<int, std::vector<int>>> rows = {
      // row, the columns of its candidates of 1 (the solution's first; row 1's
      // last is the fin)
      {1, {3, 8, 7}}, {2, {0, 2}}, {3, {5, 0}}, {4, {8, 4}}, {5, {1, 5, 3}}, {6, {2, 1}}, {7, {4, 3}}};
  // Row 0: its own 1 and the eliminated candidate.
  std::vector<oracle::OpenCell> cells = {{0, 7, {0, 1}}, {0, 8, {0, 1}}};
  Logic leviathan;
  for (const auto& [r, cols] : rows) {
    leviathan.truths.push_back(rset(r, 0));
    for (int c : cols) cells.push_back({r, c, {0, oracle::kSolved[r * 9 + c] == '1' ? 1 : oracle::kSolved[r * 9 + c] - '1'}});
  }
  for (int c : {0, 1, 2, 3, 4, 5, 8}) leviathan.links.push_back(cset(c, 0));
  leviathan.links.push_back(bset(2, 0));
  ASSERT_EQ(classify(load_case("finned X-Wing")), 1);
  ASSERT_EQ(g_gstats.has_fins, 1);
  oracle::load_opened(cells);
  ASSERT_EQ(classify(leviathan), 1);
  EXPECT_EQ(against_solution(solved_grid()), "");
  EXPECT_EQ(name(), "Leviathan, Sashimi, Rows r2345678/c1234569b3 ") << stats_text();
  EXPECT_EQ(g_class_flags, CLASS_SASHIMI | CLASS_ONE_DIGIT);
  EXPECT_FALSE(g_paths[0].class_flags & CLASS_HAS_FINS);

  const Logic kraken = load_case("Kraken X-Wing");
  ASSERT_FALSE(kraken.truths.empty());
  ASSERT_EQ(classify(kraken), 1);
  ASSERT_EQ(g_gstats.kraken_ok, 1);
  EXPECT_EQ(classify({{kraken.truths[0]}, {}}), 0);
  EXPECT_EQ(g_gstats.kraken_ok, 0);
}

// The flags a name carries; a name shorter than the four characters the scan
// leaves out is not scanned, whatever lies in the buffer behind it.
TEST_F(FishClasses, NameScan) {
  const struct {
    const char* name;
    int flags;
  } cases[] = {
      {"X-Wing, Finned, Rows", CLASS_HAS_FINS},
      {" X-Wing, Finned, Columns", CLASS_HAS_FINS},
      {"Swordfish, Sashimi Columns c146/r189b1 ", CLASS_SASHIMI},
      {"Swordfish, Franken Sashimi r1/c2 ", CLASS_FRANKEN | CLASS_SASHIMI},
      {"Mutant Kraken X-Wing, Boxes", CLASS_MUTANT},
      {"Jellyfish, Mutant Finned r1/c2 ", CLASS_MUTANT | CLASS_HAS_FINS},
      {"finned, sashimi, mutant", 0},  // lower case
      {"X-Wing, Rows r27/c38 ", 0},
      {"Finne", 0},  // five characters: only the first is looked at, "Finned" is longer
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_name_flags(c.name), c.flags) << c.name;
  char buffer[32] = "Fin\0Finned, Frank Mutant";
  EXPECT_EQ(scan_name_flags(buffer), 0);
}

// The kraken and finned loops around one truth of three candidates, by the
// rank, the links that see an elimination and the fins (the statistics set
// by hand on a real grid).
TEST_F(FishClasses, KrakenLoopNames) {
  ASSERT_FALSE(load_case("Kraken X-Wing").truths.empty());
  // A set of each type with three open candidates.
  int three[4] = {-1, -1, -1, -1};
  for (int s = 0; s < 324; s++)
    if (three[s / 81] < 0 && members(s).size() == 3) three[s / 81] = s;
  int two = -1;
  for (int s = 0; s < 324 && two < 0; s++)
    if (members(s).size() == 2) two = s;
  for (int t : three) ASSERT_GE(t, 0);
  ASSERT_GE(two, 0);
  const struct {
    int type, rank, max_links, fins, digits;
    const char* name;
  } cases[] = {
      {0, 1, 2, 0, 1, "Kraken Row, Loop"},
      {1, 1, 2, 0, 1, "Kraken Column, Loop"},
      {2, 1, 2, 0, 1, "Kraken Cell, Loop"},
      {3, 1, 2, 0, 1, "Kraken Box, Loop"},
      {0, 1, 2, 1, 1, "Finned N-Digit Loop"},
      {2, 1, 2, 1, 3, "Finned Loop"},
      {0, 2, 3, 0, 1, "Kraken Row, 3-Way Overlap"},
      {2, 2, 3, 0, 2, "Kraken Cell, 3-Way Overlap"},
      {3, 2, 3, 1, 1, "Kraken Box, 3-Way Overlap"},
      {0, 1, 3, 0, 1, nullptr},  // rank 1 needs two links at each elimination
      {0, 2, 2, 0, 1, nullptr},  // rank 2 needs three
      {0, 3, 3, 0, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "none");
    ClassStats& g = g_gstats;
    static int16_t bases[3];
    bases[0] = static_cast<int16_t>(two);
    bases[1] = static_cast<int16_t>(three[c.type]);
    bases[2] = static_cast<int16_t>(two);
    std::memset(&g, 0, sizeof g);
    g.base_list = bases;
    g.nbase = 3;
    g.hist_u[2] = 2;
    g.hist_u[3] = 1;
    g.rank = c.rank;
    g.elim_max_links = static_cast<uint8_t>(c.max_links);
    g.no_min_cover = 1;
    g.ndigits = static_cast<uint8_t>(c.digits);
    g.class_done = DONE_FINS;
    g.has_fins = static_cast<uint8_t>(c.fins);
    std::strcpy(g_class_name, "previous");
    EXPECT_EQ(class_kraken_set(), c.name ? 1 : 0);
    EXPECT_EQ(name(), c.name ? c.name : "previous");
  }
  // Without a truth of three candidates nothing is named.
  ClassStats& g = g_gstats;
  static int16_t pair_only[3];
  pair_only[0] = pair_only[1] = pair_only[2] = static_cast<int16_t>(two);
  g.base_list = pair_only;
  g.rank = 1;
  g.elim_max_links = 2;
  EXPECT_EQ(class_kraken_set(), 0);
}

// What the first eliminated candidate sees of the truths, counted on the
// candidates and, while the step solver runs, on the chain search's nodes.
TEST_F(FishClasses, SightOfTheFirstElimination) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.label);
    const Logic lg = load_case(c.label);
    ASSERT_EQ(classify(lg), 1);
    if (g_elim_count == 0) continue;
    const int e = g_elim_list[0];
    int seen = 0;
    std::set<int> truth_cands;
    for (int t : lg.truths)
      for (int x : members(t)) truth_cands.insert(x);
    for (int x : truth_cands) seen += oracle::sees(e, x);
    int unseen = -1;
    for (int t : lg.truths) {
      bool any = false;
      for (int x : members(t)) any = any || oracle::sees(e, x);
      if (!any) {
        unseen = t / 81;
        break;
      }
    }
    std::vector<int16_t> bases(lg.truths.begin(), lg.truths.end());
    EXPECT_EQ(seen_excess(), std::max(0, seen - 2));
    EXPECT_EQ(unseen_set_type_cans(bases.data(), static_cast<int>(bases.size())), unseen);
    solver::cube_to_search_grid();
    ASSERT_GT(build_nodes(0), 0);
    g_solving = 1;
    EXPECT_EQ(seen_excess(), std::max(0, seen - 2));
    g_solving = 0;
  }
}

// With the trace on, the tests log their sections.
TEST_F(FishClasses, TraceNamesTheSections) {
  const Logic lg = load_case("finned Swordfish columns");
  g_defs.settings = PREF_CLASS_TRACE;
  gui_record().clear();
  ASSERT_EQ(classify(lg), 1);
  for (const char* step : {"class_onedigit\n", "class_1d_mutant_sashimi_finned\n"}) {
    bool found = false;
    for (const auto& l : gui_record().logs) found = found || (l.text == step && l.kind == 1);
    EXPECT_TRUE(found) << step;
  }
  g_defs.settings = 0;
}

// Logic without a result keeps "----", and truths that allow no permutation
// keep "Illegal Logic": neither is named by these classes. Positions opened
// from the solved grid; evaluated and classified as the path display does.
TEST_F(FishClasses, NoResultAndIllegalLogicKeepTheirNames) {
  const struct {
    const char* label;
    std::vector<oracle::OpenCell> cells;
    Logic logic;
    const char* name;
  } cases[] = {
      // Digit 1 of rows 1 and 2 only in columns 4 and 8, which hold nothing else.
      {"X-Wing without an elimination",
       {{0, 3, {5, 0}}, {0, 7, {0, 1}}, {1, 3, {0, 6}}, {1, 7, {3, 0}}},
       {{rset(0, 0), rset(1, 0)}, {cset(3, 0), cset(7, 0)}},
       "----"},
      // Digit 1 of three rows in two columns.
      {"Swordfish in two columns",
       {{0, 4, {6, 0}}, {0, 5, {7, 0}}, {1, 4, {8, 0}}, {1, 5, {4, 0}}, {2, 4, {3, 0}}, {2, 5, {1, 0}}},
       {{rset(0, 0), rset(1, 0), rset(2, 0)}, {cset(4, 0), cset(5, 0)}},
       "Illegal Logic"},
      // A row of nothing but one ALS.
      {"ALS without an elimination",
       {{0, 0, {4, 1}}, {0, 1, {2, 1, 4}}},
       {{oracle::nset(0, 0), oracle::nset(0, 1)}, {rset(0, 1), rset(0, 2), rset(0, 4)}},
       "----"},
      // A naked triple of row 1 whose digits the row holds nowhere else.
      {"naked triple without an elimination",
       {{0, 0, {2, 3, 4}}, {0, 1, {2, 3, 4}}, {0, 2, {2, 3, 4}}},
       {{oracle::nset(0, 0), oracle::nset(0, 1), oracle::nset(0, 2)}, {rset(0, 2), rset(0, 3), rset(0, 4)}},
       "----"},
      // Three cells of two digits in one row.
      {"three cells of two digits",
       {{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 2, {0, 1}}},
       {{oracle::nset(0, 0), oracle::nset(0, 1), oracle::nset(0, 2)}, {rset(0, 0), rset(0, 1)}},
       "Illegal Logic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    oracle::load_opened(c.cells);
    find_all_als();
    std::strcpy(g_class_name, "previous");
    const int r = classify(c.logic);
    if (std::strcmp(c.name, "Illegal Logic") == 0) {
      EXPECT_EQ(r, -1);  // the evaluation fails; nothing is classified
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g_elim_count + g_assign_count, 0);
    }
    EXPECT_EQ(name(), c.name);
    EXPECT_FALSE(g_paths[0].flags & PF_CLASSIFIED);
  }
}

// ---- Soundness sweep --------------------------------------------------------------------
// Solves an evenly spaced sample of both puzzle sets with the step solver and
// names every path its searches store: the paths the searches classify
// through the classifier's hook, and the paths they store unclassified (too
// many truths for the search to evaluate), which the sweep evaluates and
// classifies itself when the search saves them. A path named by the
// single-digit tests or by the rank 0, 1 and 2 tests, and a path of rank 1
// that the ALS tests name as the rank 1 tests call them, must remove no digit
// of the solution and place only the solution's digits. The names seen make
// a histogram.

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kShards = 24;
constexpr size_t kPerShard = kSanitized ? 1 : 20;
constexpr std::chrono::milliseconds kSolveBudget{kSanitized ? 8000 : 1000};

bool every_puzzle() {
  const char* full = std::getenv("VOREL_FULL_SETS");
  return full != nullptr && full[0] == '1';
}

std::vector<std::string> sweep_puzzles(int shard) {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v = oracle::puzzles_of("magictour_top1465.txt", 100000);
    for (const std::string& p : oracle::puzzles_of("forum_hardest_1106.txt", 100000)) v.push_back(p);
    return v;
  }();
  const bool every = every_puzzle();
  const size_t want = kShards * kPerShard;
  // Spaced apart from the step solver's own sample.
  const size_t step = every ? 1 : std::max<size_t>(1, all.size() / want);
  std::vector<std::string> sample;
  for (size_t i = every ? 0 : step / 2; i < all.size() && (every || sample.size() < want); i += step)
    sample.push_back(all[i]);
  std::vector<std::string> out;
  for (size_t i = static_cast<size_t>(shard); i < sample.size(); i += kShards) out.push_back(sample[i]);
  return out;
}

// The state of one shard's sweep, read by the hooks.
struct Sweep {
  std::vector<uint8_t> solution;
  std::map<std::string, int> names;  // name (without the logic text) -> paths
  std::vector<std::string> unsound;
  int saves = 0, classified = 0, unclassified = 0, evaluated = 0;
  // A solve that runs past its deadline is stopped (not in a full run): a
  // puzzle that the searches cannot crack costs them every level of every
  // stage at its last round.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  int cut_short = 0;
};
Sweep* g_sweep = nullptr;

// Names of the single-digit tests, by their fixed parts.
bool one_digit_name(const std::string& name) {
  static const char* const kFixed[] = {
      "Skyscraper", "X-Wing", "Two String Kite", "Empty Rectangle", "Turbot Fish", "Locked 2 Set Pattern",
      "Kraken", "Mutant Kraken", "X-Chain", "Triple Empty Rectangle", "Triple Box Turbot Fish", "X-Cycle",
      "All Row", "All Column", "All Box", "Complex", "Rank 0 One-Digit Layer", "Double Empty Rectangle",
      "Grouped Turbot Chain", "Single Digit Pattern", "Finned N-Digit Loop", "Finned Loop", "Over "};
  for (const char* f : kFixed)
    if (name.rfind(f, 0) == 0) return true;
  for (const char* fish : g_fish_names)
    if (name.rfind(fish, 0) == 0) return true;
  return name.rfind(" X-Wing", 0) == 0;
}

std::string without_logic_text(std::string name) {
  const std::string t = g_gstats.logic_text;
  if (!t.empty()) {
    const size_t at = name.find(t);
    if (at != std::string::npos) name.erase(at, t.size());
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Checks the result of the path just classified when its name is one of
// these classes.
void check_named(int path, const std::string& name) {
  g_sweep->names[without_logic_text(name)]++;
  const std::string wrong = against_solution(g_sweep->solution);
  if (!wrong.empty()) g_sweep->unsound.push_back(name + ": " + wrong + " (path " + std::to_string(path) + ")");
}

// After the classifier: the single-digit names, then the ALS names of rank 1
// logic as the rank tests will ask for them. The class name and flags are
// put back, so that the search goes on as without the sweep.
void sweep_classified(int path) {
  if (!(g_paths[path].flags & PF_CLASSIFIED)) return;
  const std::string name = g_class_name;
  const int rank = g_paths[path].rank;
  const bool cells = g_gstats.truth_type_count[2] == g_gstats.nbase;
  const bool digit_sets = g_gstats.truth_type_count[2] == 0 && g_gstats.link_type_count[2] == 0;
  // Three or more truths with cell sets, of rank 0 to 2: named by the rank
  // tests.
  const bool by_rank_tests = g_gstats.nbase >= 3 && !digit_sets && !g_gstats.truth_overlap && rank >= 0 && rank <= 2 &&
                             g_gstats.truth_size_hist[1] != g_gstats.nbase;
  if (one_digit_name(name) || by_rank_tests) check_named(path, name);
  if (rank != 1 || g_gstats.nbase < 3 || g_gstats.truth_overlap) return;
  if (digit_sets) return;
  const int flags = g_class_flags;
  const int16_t cover = g_gstats.als_cover_index;
  int named;
  if (cells) {
    named = class_rank1_als_nn();
  } else {
    find_als_covers(0);
    named = class_rank1_als_rcnb();
  }
  if (named) check_named(path, g_class_name);
  name_logic(name.c_str());
  g_class_flags = flags;
  g_gstats.als_cover_index = cover;
}

void sweep_hook(int path) {
  classify_logic(path, 99, CLASSIFY_SEARCH);
  g_sweep->classified++;
  sweep_classified(path);
}

// A saved path the search did not evaluate: the sweep evaluates and
// classifies it, then puts the record back as the search left it.
void sweep_unclassified(int path) {
  if (path < 0 || path >= g_path_count || (g_paths[path].flags & PF_CLASSIFIED)) return;
  g_sweep->unclassified++;
  const LogicPath record = g_paths[path];
  char saved_name[sizeof g_path_names[0]];
  std::memcpy(saved_name, g_path_names[path], sizeof saved_name);
  const int cur = g_cur_path;
  const int stop = g_stop;
  g_stop = 0;
  if (make_path_lists(path, 1) != PATH_FAILED && path_logic(path, 0) != PATH_FAILED &&
      solve_path(path, SP_ZONES | SP_NO_VSET) != PATH_FAILED && (g_elim_count || g_assign_count)) {
    g_sweep->evaluated++;
    if (classify_logic(path, 99, CLASSIFY_SEARCH)) sweep_classified(path);
  }
  g_stop = stop;
  g_cur_path = cur;
  g_paths[path] = record;
  std::memcpy(g_path_names[path], saved_name, sizeof saved_name);
}

TEST_P(FishClasses, NamesGoOnlyToSoundLogic) {
  const std::vector<std::string> puzzles = sweep_puzzles(GetParam());
  ASSERT_FALSE(puzzles.empty());
  Sweep sweep;
  g_sweep = &sweep;
  const EngineHooks hooks = g_engine_hooks;
  g_engine_hooks.classify_found_logic = sweep_hook;
  // Every save is logged while the searches log their paths; a save the
  // search did not classify is classified at its log line.
  g_logic_mode = MODE_TRUTHS | MODE_LOG_PATHS;
  gui_record().on_log = [](const std::string& text, int) {
    if (!g_solving) return;
    if (std::chrono::steady_clock::now() > g_sweep->deadline && g_stop == 0) {
      g_stop = 1;
      g_sweep->cut_short++;
    }
    if (text.find("save[") == std::string::npos) return;
    g_sweep->saves++;
    sweep_unclassified(g_cur_path);
  };
  for (const std::string& puzzle : puzzles) {
    SCOPED_TRACE(puzzle);
    sweep.solution = oracle::solution_of(puzzle);
    ASSERT_EQ(sweep.solution.size(), 81u);
    solver::load(puzzle);
    g_solver_window_open = 1;
    set_step_index(0);
    if (!every_puzzle()) sweep.deadline = std::chrono::steady_clock::now() + kSolveBudget;
    step_solver(1);
    gui_record().clear();
  }
  gui_record().on_log = nullptr;
  g_engine_hooks = hooks;
  g_sweep = nullptr;
  for (const std::string& u : sweep.unsound) ADD_FAILURE() << u;
  // A shard of several puzzles meets classified paths (a single puzzle may
  // have none that the searches find).
  if (puzzles.size() > 1) {
    EXPECT_GT(sweep.classified, 0) << "the sweep saw no path";
  }
  std::printf("shard %d: %zu puzzles (%d stopped at the time limit), %d paths saved, %d classified by the searches, "
              "%d saved unclassified (%d evaluated)\n",
              GetParam(), puzzles.size(), sweep.cut_short, sweep.saves, sweep.classified, sweep.unclassified,
              sweep.evaluated);
  for (const auto& [name, count] : sweep.names) std::printf("  name %5d  %s\n", count, name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, FishClasses, ::testing::Range(0, kShards));

// ---- The search (run on request) ---------------------------------------------------

// Puzzles of a data file with their line numbers (counted from 1).
TEST_F(FishClasses, SearchPositions) {
  const char* on = std::getenv("VOREL_FIND_PATTERNS");
  if (on == nullptr || on[0] != '1') GTEST_SKIP() << "set VOREL_FIND_PATTERNS=1 to search the data sets";
  std::vector<bool> found(std::size(kPatterns), false);
  for (const char* file : {"magictour_top1465.txt", "forum_hardest_1106.txt"}) {
    for (const auto& [line, puzzle] : numbered_puzzles(file, 60)) {
      solver::load(puzzle);
      g_solver_window_open = 1;
      set_step_index(0);
      step_solver(1);
      for (int s = 0; s <= g_step_total && s < MAX_STEPS; s++) {
        std::memcpy(g_cube, g_step_grids[s], NCANDS);
        for (uint8_t& b : g_cube) b &= CUBE_STATE_MASK;
        oracle::rebuild();
        if (g_inode > MAX_CANS || g_inode == 0) continue;
        const std::string grid = grid_text();
        for (size_t k = 0; k < std::size(kPatterns); k++) {
          if (found[k]) continue;
          load_grid_text(grid);
          Logic lg = kPatterns[k].find();
          if (lg.truths.empty()) continue;
          found[k] = true;
          g_logic_mode = 0;
          classify(lg);
          std::printf("    {\"%s\", \"%s\", %d,\n     \"%s\",\n     \"%s\", 0x%x},\n", kPatterns[k].label, file,
                      line, grid.c_str(), g_class_name, static_cast<unsigned>(g_class_flags));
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
