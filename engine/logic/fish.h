// Single-digit patterns: fish, fins and kraken.
//
// class_onedigit names logic whose truths and links are all digit sets (row,
// column and box digit sets, no cell): fish of every size with their finned,
// sashimi, Franken, Mutant, kraken and dual-ends forms, skyscrapers, kites,
// turbot fish, empty rectangles, X-chains and X-cycles, and the rank 2 and
// higher one-digit patterns. It reads the classifier's statistics (g_gstats)
// and writes g_class_name and bits of g_class_flags. The fins, the kraken
// check and class_kraken_set serve the rank tests of multi-digit logic too.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

// The fin candidates the last fin search found, as cans.
extern CanSet g_fin_cans;
// Fish names by truth count: "X-Wing" (2 truths) ... "Greatfish" (8 or more).
extern const char* const g_fish_names[7];

// Names the logic; always 1.
int class_onedigit();
// The fins of the logic (once per classification): truth candidates outside
// the doubly covered ones that share a selected link with them, where that
// link holds an elimination. 0 at once for fewer than 2 or more than
// max_truths truths. Returns has_fins.
int get_fins(int max_truths);
// The kraken check (once per classification), kraken_ok: three or more
// truths, rank 1 or more, at most 3 eliminations, each seen by exactly two
// selected links of which one joins two truths and the other does not, the
// two sharing no truth candidate.
int check_kraken();
// Kraken and finned loops around one truth of three candidates; 1 when it
// named the logic.
int class_kraken_set();
// A step that only logs its name; 0.
int fix_sameset();
// The type (set / 81) of the first of n sets none of whose candidates the
// first eliminated candidate sees; -1 when it sees one of every set.
int unseen_set_type_cans(const int16_t* sets, int n);
// The truth candidates the first eliminated candidate sees; while the step
// solver runs counted on the chain search's nodes.
int seen_truth_cands();
// The truth candidates the first eliminated candidate sees, less 2 (0 when at
// most 2); while the step solver runs counted on the chain search's nodes.
int seen_excess();

// ", reduced" (and class flag 0x1) for rank 1: rank 1, a link held by every
// permutation, a doubly covered truth candidate and an elimination seen by one
// selected link.
void rule_reduced_r1();
// ", reduced" (and class flag 0x1) for rank 2: an elimination seen by fewer
// than rank + 1 selected links and a doubly covered truth candidate.
void rule_reduced_r2();
// ", grouped" (and class flag 0x2) unless `plain` truths have no internal link.
void append_grouped_unless(int plain);
// Appends text to g_class_name (cut at its size).
void append_name(const char* text);
// The flags the names carry: at every upper-case letter among the name's
// characters but its last four, "Mutant" 0x100, "Sashim" 0x400, "Finned"
// 0x200, "Frank" 0x80. A name of four characters or fewer is not scanned.
int scan_name_flags(const char* name);
