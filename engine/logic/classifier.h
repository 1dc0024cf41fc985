// The logic classifier: names an evaluated logic (a path of the edit buffer)
// by kind and rank.
//
// classify_logic gathers statistics over the path's truths, selected links and
// eliminations into g_gstats, works out the rank (links of a minimal cover
// minus truths), and runs the class tests in a fixed order, from the trivial
// (solution, singles, locked candidates, pairs) to the rank tests and the
// "Rank %d Logic" fall-back. The winning test writes g_class_name and may set
// bits of g_class_flags. Nothing in the grid changes.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/results.h"

inline constexpr int CLASS_STAMP_START = 3;

// classify_logic flags.
enum : int {
  CLASSIFY_DISPLAY = 0x1,  // interactive display: trace, ALS highlight arrays
  CLASSIFY_SEARCH = 0x2,   // logic found by a search: no "Uncovered Candidates" test
};

// g_class_flags bits set by the dispatcher and the tests that share it.
enum : uint32_t {
  CLASS_REDUCED = 0x1,          // the name ends in ", reduced"
  CLASS_GROUPED = 0x2,          // ", grouped"
  CLASS_USES_ALS = 0x4,
  CLASS_USES_AHS = 0x8,
  CLASS_FRANKEN = 0x80,         // single-digit names: "Frank..." in the name
  CLASS_MUTANT = 0x100,         // "Mutant"
  CLASS_HAS_FINS = 0x200,       // a logic whose fins are shown ("Finned")
  CLASS_SASHIMI = 0x400,        // "Sashim..."
  CLASS_ONE_DIGIT = 0x800,      // named by the single-digit pattern tests
  CLASS_ALL_PATTERN = 0x8000000,  // an "All Row/Column/Box" single-digit pattern
  CLASS_OVERLAP = 0x20000000,   // the truths overlap
  // Multi-digit families of the rank tests.
  CLASS_BRANCHED = 0x1000,          // rank 2 branched chains and loops
  CLASS_ALC3 = 0x8000,
  CLASS_W_RING = 0x10000,
  CLASS_M_RING = 0x20000,           // M-Rings and ALC2
  CLASS_W_WING = 0x40000,
  CLASS_M_WING = 0x80000,
  CLASS_S_WING = 0x100000,
  CLASS_PURPLE_COW = 0x200000,
  CLASS_XY_WING = 0x400000,         // XY-Wing and XYZ-Wing of three cells
  CLASS_HYBRID_WING = 0x800000,
  CLASS_XY_RING = 0x1000000,
  CLASS_MIXED_SUBSET = 0x4000000,
  CLASS_NICE_LOOP = 0x10000000,     // "Nice Loop, Discon."
  CLASS_UNKNOWN_TYPE = 0x40000000,  // an M-Wing or S-Wing of no known type
  CLASS_RANK_GENERIC = 0x80000000,  // "Rank 1 Logic", "Rank 2 Logic" and the like
};

// ClassStats::class_done: results computed at most once per classification.
enum : int {
  DONE_ALS_COVERS = 0x1,
  DONE_BEST_COVER = 0x2,
  DONE_KRAKEN = 0x4,
  DONE_FINS = 0x8,
  DONE_ONESHOOT = 0x10,
  DONE_BANDS = 0x20,
};

// ClassStats::set_role bits.
enum : uint8_t {
  CROLE_TRUTH = 0x1,
  CROLE_LINK = 0x2,       // a selected link
  CROLE_INTERNAL = 0x4,   // a link joining two candidates of one truth, and that truth
  CROLE_BRIDGE = 0x8,     // a link joining candidates of two different truths
};

// Statistics of the logic under classification; every class test reads them.
// Each classification that gets past the early exits sets every field afresh.
struct ClassStats {
  int class_done;
  int nbase;              // truths
  int nlink;              // entries of the link list
  int nspan;              // declared (selected) links counted by the truth solving
  int nsat;               // selected links holding a candidate of every permutation
  int16_t nlspan;         // selected links met in the link list
  int16_t span_list[NSETS];  // those links in list order
  const int16_t* base_list;
  const int16_t* link_list;
  CanSet truth_cans;      // open candidates of the truths
  CanSet multi_cans;      // truth candidates held by two or more selected links
  uint8_t set_role[NSETS];
  uint8_t link_cover[NSETS];     // per selected link: truth candidates it holds
  uint8_t cover_count[NCANDS];   // per truth candidate: selected links holding it
  uint8_t truth_type_count[4];   // R, C, N, B truths
  uint8_t link_type_count[4];    // r, c, n, b selected links (243 and up count as b)
  uint8_t truth_size_hist[16];   // truths by open-candidate count
  uint8_t truth_size_hist_type[4][16];
  uint8_t link_cover_hist[16];   // selected links by link_cover
  uint8_t link_cover_hist_type[4][16];
  uint8_t bilocal_truths;        // R, C, B truths of two candidates
  uint8_t bivalue_truths;        // cell truths of two candidates
  uint16_t row_mask, col_mask, digit_mask, box_mask;  // of the truth candidates
  uint8_t nrows, ncols, nboxes;
  uint8_t digit_count[9];        // truth candidates per digit
  uint8_t ndigits;
  uint8_t truth_overlap;         // truth candidates met again in a later truth
  uint8_t max_extra_cover;       // greatest cover_count minus one
  uint8_t hist_u[16];            // truths by reach
  uint8_t hist_r[16];            // truths by links into other truths
  uint8_t hist_l[16];            // truths by multiply covering links met
  uint8_t hist_self[16];         // truths by internal links / 2
  uint8_t elim_min_links;        // least selected links among an elimination's sets (99: none)
  uint8_t elim_max_links;        // greatest
  int elim_digit_mask;
  int rank;
  uint8_t no_min_cover;
  uint8_t one_truth_type;
  uint8_t one_link_type;
  int truth1, truth2;
  uint32_t mv_word;
  uint8_t class_trace;
  uint8_t saved_roles[NSETS];
  int16_t als_cover_index;       // chosen ALS cover, -1 none
  // Single-digit patterns: fins and the kraken check, each computed at most
  // once per classification (DONE_FINS, DONE_KRAKEN), and the compact text of
  // the truths and links that the pattern names end with.
  uint8_t has_fins;
  uint8_t kraken_ok;
  char logic_text[64];
  // ALS and AHS covers: the family mask of the last cover search (0 the
  // automatic one), the cheapest cover that uses an entry (-1 none; kept apart
  // from als_cover_index, which a naming test may point at another cover),
  // and the description of that cover.
  int als_mask_used;
  int16_t best_cover;
  uint8_t cover_form;       // 0x1 a plain set, 0x2 two or more; 0x4 an ALS/AHS entry, 0x8 two or more
  uint8_t cover_families;   // bit 1 << family of each entry
  uint8_t cover_nals;       // entries
  uint8_t cover_nsets;      // plain sets
  uint16_t cover_sizes;     // bit 1 << open count of each plain set without internal links (0x8000: 15 or more)
  // The rank tests: selected links held by every permutation beyond the
  // declared ones (", Locked"), and the band data of the truth candidates
  // with the one-box test's result, each computed at most once per
  // classification (DONE_BANDS, DONE_ONESHOOT).
  uint8_t locked_links;
  uint8_t shoot_bits;       // 0x1 rows within one band, 0x2 columns within one stack (at most 3 each)
  uint8_t shoot_result;     // oneshoot: 0, 1 or 2
};

extern ClassStats g_gstats;

// The name of the last classified logic, g_class_name, and name_logic are in
// engine/model/results.h.
// Class flag word of the last classification.
extern int g_class_flags;
// ALS highlight: per cell (column*9 + row) the number of the ALS holding it,
// 9 for a cell of two ALS; per set the number of its ALS.
extern uint8_t g_als_cell_marks[81];
extern uint8_t g_als_set_marks[NSETS];
// When non-zero classify_logic refuses at once.
extern int g_classify_off;
// Generation stamps of candidates and sets met during a classification.
extern int g_class_gen;
extern int g_class_stamp[NCANDS];

// Names the path; 1 when a name was written and the path record updated, 0
// when the logic was rejected (rank above max_rank, an empty result,
// overlapping truths that no test takes, or a refusal).
int classify_logic(int path, int max_rank, int flags);
// What get_gstats settled.
enum : int {
  STATS_GO_ON = 0,   // on to the rank and the class tests
  STATS_FINISH = 1,  // named here; the path record takes the name
  STATS_REJECT = 2,  // rejected ("Overlap Truths")
};
// The statistics of the path into g_gstats (run by classify_logic after its
// early exits), with the names that the statistics alone decide.
int get_gstats(int path, int flags);
// Fall-back name by rank; always 1.
int class_rankn();
// Highlights the ALS entries of stored cover `cover` in g_als_cell_marks and
// g_als_set_marks, numbering them from 1.
void mark_cover_als(int cover);
