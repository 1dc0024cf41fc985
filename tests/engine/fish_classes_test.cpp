// The single-digit pattern classes: fish with their fins, sashimi, Franken,
// Mutant and kraken forms, skyscrapers, kites, turbot fish, empty
// rectangles, X-chains and X-cycles, on real positions where a player would
// name them.
//
// Each row of the pattern table holds a position of a puzzle of the data sets
// (the puzzle's line and the candidate grid at that point of its solve),
// found once by the search below. The test loads the position, finds the
// pattern with its shape finder (which reads only the cube), evaluates the
// logic as the path display does and checks the name, the class flags and
// that the logic removes no digit of the solution.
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
#include "tests/engine/pattern_finders.h"
#include "tests/engine/solver_support.h"
#include "tests/support/gui_recorder.h"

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

struct PatternCase {
  const char* label;  // the finder of kPatterns
  const char* file;   // the puzzle: data file and line
  int line;
  const char* grid;   // the position
  const char* name;
  uint32_t flags;     // the whole class flag word
};

const PatternCase kPatternCases[] = {
    {"X-Wing rows", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 127 14579 =8 2357 234579 23678 3569 268 45789 278 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 17 13479 =6 12357 23457 136 =7 59 =2 168 134689 1345 1358 3458 68 46 468 =1 =9 =2 =7 35 35 =5 12 =3 78 678 678 129 =4 29 =9 12 =7 35 =4 35 12 68 68",
     "X-Wing, Rows r89/c27 ", 0x800},
    {"X-Wing columns", "magictour_top1465.txt", 4,
     "=7 126 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 126 78 =3 78 29 =4 129 =1 =4 57 357 =9 357 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 2567 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 358 =7 38 =4 46 168 136 38 =7 23489 =5 1368 1289 46 15678 13567 358 24 234589 29 1368 1289",
     "X-Wing, Columns c18/r89 ", 0x800},
    {"Swordfish rows", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 12479 14579 =8 2357 234579 23678 3569 268 45789 24789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 1479 13479 =6 12357 23457 136 =7 59 =2 14689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "Swordfish, Rows r479/c235 ", 0x800},
    {"Swordfish columns", "magictour_top1465.txt", 6,
     "=3 16 =7 89 =4 12689 268 256 2568 256 456 2456 378 378 368 468 =9 =1 =8 146 =9 =5 12 126 246 37 37 =4 56 1256 389 389 389 =7 1256 256 2579 3578 25 =1 =6 47 289 2345 234589 1679 3678 16 =2 =5 47 1689 1346 34689 1567 4567 1456 479 1279 1259 =3 =8 24679 167 =9 38 3478 12378 1238 =5 12467 2467 157 =2 38 =6 13789 13589 19 147 479",
     "Swordfish, Columns c237/r237 ", 0x800},
    {"Jellyfish rows", "magictour_top1465.txt", 4,
     "=7 126 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 126 78 =3 78 29 =4 129 =1 =4 57 357 =9 357 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 2567 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 358 =7 38 =4 46 168 136 38 =7 23489 =5 1368 1289 46 15678 13567 358 24 234589 29 1368 1289",
     "Jellyfish, Rows r1356/c2356 ", 0x800},
    {"Jellyfish columns", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 12479 14579 =8 2357 234579 23678 3569 268 45789 24789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 1479 13479 =6 12357 23457 136 =7 59 =2 14689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "Jellyfish, Columns c4679/r2356 ", 0x800},
    {"finned X-Wing", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 1279 14579 =8 2357 234579 23678 3569 268 45789 2789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 179 13479 =6 12357 23457 136 =7 59 =2 1689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "X-Wing, Finned, Rows", 0xa00},
    {"finned X-Wing columns", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 267 25679 1237 59 12 =6 127 459 =8 2357 3459 23678 3569 268 45789 278 45789 3459 2367 =1 1236 346 1246 378 =5 13678 23 =9 2378 123 =8 59 3479 17 13479 =6 12357 2357 136 =7 59 =2 168 13689 345 1358 3458 68 46 468 =1 =9 =2 =7 35 35 =5 12 =3 78 678 678 129 =4 29 =9 12 =7 35 =4 35 12 68 68",
     " X-Wing, Finned, Columns", 0xa00},
    {"finned Swordfish", "magictour_top1465.txt", 9,
     "356 =4 79 3578 =1 367 =2 3689 3689 2356 2568 268 35 2456 =9 145 =7 1346 2356 =1 79 3578 24567 23467 589 34689 345689 125 2579 12 =4 =3 57 =6 1289 12789 =8 267 236 179 679 167 147 =5 234 1456 5679 1346 =2 =8 1567 1479 1349 13479 =7 236 =5 139 249 =8 149 12469 12469 124 28 1248 =6 24579 1247 =3 1249 578 =9 2368 12468 1357 2457 1234 1578 12468 1245678",
     "Swordfish, Finned, Rows r257/c579b9 ", 0xa00},
    {"finned Swordfish columns", "magictour_top1465.txt", 9,
     "356 =4 79 3578 =1 367 =2 3689 35689 2356 23568 2368 358 2456 =9 1458 =7 134568 2356 =1 79 3578 24567 23467 4589 34689 345689 125 2579 12 =4 =3 157 =6 1289 12789 =8 2367 12346 179 679 167 147 =5 12347 13456 35679 1346 =2 =8 1567 1479 1349 13479 =7 236 =5 139 249 =8 149 12469 12469 124 28 1248 =6 24579 1247 =3 12489 1245789 =9 2368 123468 1357 2457 12347 14578 12468 1245678",
     "Swordfish, Finned,Columns c237/r289b3 ", 0xa00},
    {"sashimi X-Wing", "magictour_top1465.txt", 26,
     "=3 168 =7 59 5689 =4 19 =2 569 456 26 2456 =1 2569 23679 =8 3456 345679 =9 1268 124568 2357 2568 235678 1347 13456 34567 1678 12678 1268 47 =3 157 147 =9 4568 167 =5 39 =8 1249 1279 12347 1346 3467 178 =4 39 =6 1259 12579 1237 1358 3578 4678 36789 468 2349 24689 23689 =5 3478 =1 =2 1368 14568 345 =7 13568 349 348 3489 14578 13789 1458 3459 14589 13589 =6 3478 =2",
     "X-Wing, Sashimi, Rows", 0xc00},
    {"sashimi X-Wing columns", "magictour_top1465.txt", 58,
     "=7 169 =8 136 =2 13459 56 456 456 =4 26 25 78 567 578 =3 =9 =1 =3 169 159 16 14569 1459 =2 78 78 1589 =4 =6 =2 179 1789 159 358 3589 159 1289 125 168 =3 149 =7 456 4569 189 37 37 =5 1469 1489 169 2468 24689 18 =5 137 =9 18 =6 =4 237 237 =6 378 379 =4 578 =2 59 =1 3579 =2 179 =4 137 15 135 =8 56 569",
     "X-Wing, Sashimi, Columns", 0xc00},
    {"sashimi Swordfish columns", "magictour_top1465.txt", 14,
     "=8 124 =9 46 26 246 =3 1567 1257 246 234 2346 =7 =5 =1 24 89 89 =5 124 =7 89 =3 89 246 16 12 19 =7 158 358 =4 358 189 =2 =6 =3 248 12468 68 =9 2678 178 1578 1578 269 2589 2568 =1 267 25678 789 =4 =3 179 =6 1358 =2 17 3579 178 13789 =4 12479 2349 1234 3469 =8 34679 =5 13679 1279 12479 234589 123458 34569 167 345679 26 136789 12789",
     "Swordfish, Sashimi Columns c146/r189b1 ", 0xc00},
    {"finned X-Cycle", "magictour_top1465.txt", 38,
     "=8 459 45 69 =2 46 =3 =7 =1 =3 =2 67 =8 479 =1 469 569 4569 49 =1 67 =5 479 =3 2469 28 24689 =7 48 =9 =1 =6 458 24 23 2345 =5 46 =3 =2 49 47 =8 =1 4679 =1 468 =2 49 =3 4578 4679 569 45679 49 =3 =1 467 =8 =2 =5 69 679 =6 57 58 37 =1 =9 27 =4 2378 =2 79 48 3467 =5 46 =1 38 36789",
     "X-Cycle, Finned, Rows", 0xa00},
    {"Franken X-Wing", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "X-Wing, Franken c46/r9b5 ", 0x880},
    {"Franken fish", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Swordfish, Franken r567/c3b69 ", 0x880},
    {"Mutant fish", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Swordfish, Mutant r7c12/b149 ", 0x900},
    {"Skyscraper rows", "magictour_top1465.txt", 4,
     "=7 12 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 26 78 =3 78 29 =4 129 =1 =4 57 57 =9 =3 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 57 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 58 =7 38 =4 =4 =8 =1 =3 =7 29 =5 =6 29 =6 57 357 58 24 24589 29 138 1289",
     "Skyscraper, Rows", 0x0},
    {"Skyscraper columns", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 12479 14579 =8 2357 234579 23678 3569 268 45789 24789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 1479 13479 =6 12357 23457 136 =7 59 =2 14689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "Skyscraper, Columns", 0x0},
    {"Skyscraper dual-ends", "magictour_top1465.txt", 4,
     "=7 12 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 26 78 =3 78 29 =4 129 =1 =4 57 57 =9 =3 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 57 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 58 =7 38 =4 =4 =8 =1 =3 =7 29 =5 =6 29 =6 57 357 58 24 24589 29 138 1289",
     "Skyscraper, Rows, dual-ends", 0x0},
    {"Two String Kite", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 1279 14579 =8 2357 234579 23678 3569 268 45789 2789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 179 13479 =6 12357 23457 136 =7 59 =2 1689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "Two String Kite", 0x0},
    {"Turbot Fish", "magictour_top1465.txt", 4,
     "=7 12 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 26 78 =3 78 29 =4 129 =1 =4 57 57 =9 =3 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 57 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 58 =7 38 =4 =4 =8 =1 =3 =7 29 =5 =6 29 =6 57 357 58 24 24589 29 138 1289",
     "Turbot Fish", 0x0},
    {"Empty Rectangle", "magictour_top1465.txt", 13,
     "34679 =8 249 259 =1 3467 5679 2569 2567 14679 1246 =5 289 4678 4678 6789 =3 12678 13679 1236 129 2589 35678 3678 =4 125689 125678 14 124 124 =6 289 =5 389 =7 1348 =8 =9 =3 =1 47 47 =2 56 56 56 56 =7 =3 289 289 89 1489 148 =2 =7 48 58 3568 368 =1 4568 =9 13459 1345 =6 =7 23589 12389 358 2458 23458 1359 135 189 =4 235689 123689 35678 2568 235678",
     "Empty Rectangle", 0x0},
    {"filled Empty Rectangle", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Empty Rectangle, Filled", 0x0},
    {"X-Chain", "magictour_top1465.txt", 4,
     "=7 126 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 126 78 =3 78 29 =4 129 =1 =4 57 357 =9 357 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 2567 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 358 =7 38 =4 46 168 136 38 =7 23489 =5 1368 1289 46 15678 13567 358 24 234589 29 1368 1289",
     "X-Chain", 0x800},
    {"X-Cycle (loop)", "magictour_top1465.txt", 4,
     "=7 126 =8 =9 46 46 =3 15 125 =9 =3 =4 =2 =5 =1 =6 78 78 =5 126 126 78 =3 78 29 =4 129 =1 =4 57 357 =9 357 =8 =2 =6 =3 26 =9 =4 =8 26 =1 57 57 =8 2567 2567 =1 26 2567 =4 =9 =3 =2 =9 35 =6 =1 358 =7 38 =4 46 168 136 38 =7 23489 =5 1368 1289 46 15678 13567 358 24 234589 29 1368 1289",
     "X-Cycle (loop)", 0x800},
    {"Kraken X-Wing", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 267 25679 1237 59 12 =6 127 459 =8 2357 3459 23678 3569 268 45789 278 45789 3459 2367 =1 1236 346 1246 378 =5 13678 23 =9 2378 123 =8 59 3479 17 13479 =6 12357 2357 136 =7 59 =2 168 13689 345 1358 3458 68 46 468 =1 =9 =2 =7 35 35 =5 12 =3 78 678 678 129 =4 29 =9 12 =7 35 =4 35 12 68 68",
     "Kraken X-Wing, Rows", 0x800},
    {"rank 2 3-way overlap", "magictour_top1465.txt", 3,
     "=4 569 1268 5789 =3 15789 259 2567 25679 1237 359 12 =6 12479 14579 =8 2357 234579 23678 3569 268 45789 24789 45789 23459 23567 =1 1236 346 1246 378 =5 13678 123 =9 2378 123 =8 59 3479 1479 13479 =6 12357 23457 136 =7 59 =2 14689 134689 1345 1358 3458 68 46 468 =1 469 =2 =7 356 3569 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 =7 35 468 35 12 1268 268",
     "Swordfish, R2, 3-Way Overlap r9c47/r36c25b5 ", 0x800},
    {"All Row pattern", "magictour_top1465.txt", 16,
     "=8 2 27 567 567 =9 =4 =1 =3 =9 56 147 =3 145678 14568 2567 2678 578 =3 56 147 145678 =2 14568 5679 6789 5789 =2 =4 =8 1569 1356 =7 1369 369 19 67 39 39 1468 1468 1468 167 =5 =2 67 =1 =5 69 36 =2 3679 346789 4789 =5 389 39 =2 1478 1348 1379 3479 =6 14 =7 2369 1456 1456 13456 =8 2349 1459 14 238 236 145678 =9 134568 12357 2347 1457",
     "All Row 1-Digit Pattern", 0x8000800},
    {"overlapping truths, four", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Jellyfish, Endofins  r239b8/c1246789 ", 0x20000800},
    {"overlapping truths", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Single Digit Pattern, Overlap Truths", 0x20000800},
    {"overlapping truths, eight", "magictour_top1465.txt", 3,
     "=4 12569 1256789 5789 =3 15789 259 2567 25679 1237 12359 12579 =6 12479 14579 =8 2357 234579 23678 23569 256789 45789 24789 45789 23459 23567 =1 1236 12346 1246 3478 =5 134678 1234 =9 23478 123 =8 12459 3479 1479 13479 =6 12357 23457 136 =7 14569 =2 14689 134689 1345 1358 3458 68 46 468 =1 4689 =2 =7 3568 35689 =5 126 =3 789 6789 6789 129 =4 2689 =9 1246 124678 34578 4678 345678 1235 123568 23568",
     "Single Digit Pattern, Overlap Truths", 0x20000800},
};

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
// single-digit tests, and a path of rank 1 that the ALS tests name as the rank
// tests will call them, must remove no digit of the solution and place only
// the solution's digits. The names seen make a histogram.

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kShards = 24;
constexpr size_t kPerShard = kSanitized ? 1 : 8;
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
  if (one_digit_name(name)) check_named(path, name);
  if (g_paths[path].rank != 1 || g_gstats.nbase < 3 || g_gstats.truth_overlap) return;
  const bool cells = g_gstats.truth_type_count[2] == g_gstats.nbase;
  const bool digit_sets = g_gstats.truth_type_count[2] == 0 && g_gstats.link_type_count[2] == 0;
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
  EXPECT_GT(sweep.classified, 0);
  std::printf("shard %d: %zu puzzles (%d stopped at the time limit), %d paths saved, %d classified by the searches, "
              "%d saved unclassified (%d evaluated)\n",
              GetParam(), puzzles.size(), sweep.cut_short, sweep.saves, sweep.classified, sweep.unclassified,
              sweep.evaluated);
  for (const auto& [name, count] : sweep.names) std::printf("  name %5d  %s\n", count, name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, FishClasses, ::testing::Range(0, kShards));

// ---- The search (run on request) ---------------------------------------------------

// Puzzles of a data file with their line numbers (counted from 1).
std::vector<std::pair<int, std::string>> numbered_puzzles(const char* file, size_t limit) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + file);
  std::string text;
  for (int n = 1; out.size() < limit && std::getline(in, text); n++)
    if (text.size() >= 81 && text[0] != '#') out.push_back({n, text.substr(0, 81)});
  return out;
}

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
