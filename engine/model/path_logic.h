// Path logic evaluation: reading the result of a truth solving off the
// permutations, evaluating a path whose links are chosen automatically,
// splitting a candidate selection into truths and links, and reducing a logic
// by turning unneeded truths into links and dropping unneeded links.
//
// The results themselves are in results.h.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"
#include "engine/model/paths.h"

inline constexpr int LOGIC_PASS_START = 23;
inline constexpr int SET_LIST_SIZE = 400;
inline constexpr int MAX_ORDERED_TRUTHS = 25;  // more ordered truths are only marked
// Record of the edit buffer used to show the progress of a reduction: the one
// after the last record a path may be stored in, so it never holds a path.
inline constexpr int PROGRESS_PATH = PATH_SLOTS - 1;
static_assert(PROGRESS_PATH >= MAX_PATH, "the progress record must lie past every stored path");

// collect_results modes.
enum : int { COLLECT_PLAIN = 0, COLLECT_ZONES = 1, COLLECT_COUNT_ONLY = 3333 };

// Pass stamps: the truths of the path get g_set_visit[set] = pass; their open
// candidates and the result candidates get their CandInfo visit = pass.
extern int g_logic_pass;
extern int g_set_visit[NSETS];

extern int16_t g_set_list[SET_LIST_SIZE];  // the list handed to solve_set_list
extern int g_set_list_count;
extern int g_pl_path;                    // the path under evaluation
extern int16_t* g_pl_bases;              // and its two lists
extern int16_t* g_pl_links;
extern uint8_t g_saved_result_flags[NCANDS];  // the reference flags of a reduction
extern int g_cover_progress_shown;       // 1 while a reduction's progress is shown
// 1 (the default): drop_redundant_links answers its trials by counting the
// permutations where it can; 0: it solves every trial (for comparison).
extern int g_link_trial_shortcut;
// While non-zero the visualizer stays off whatever the preference bit says
// (the puzzle maker rates without it); the preference word stays the user's.
extern int g_visualizer_held;

// Reads the permutations of the current level against g_logic_cans and
// g_link_cans. 0x40000000 when there are eliminations, | 0x2000000 with zone
// candidates (0 in COLLECT_COUNT_ONLY, which writes neither path nor zones).
int collect_results(int path, int mode);
// Evaluates a path with automatically chosen links: the rank of the reduced
// logic, 0 when it was too large and only marked, -999999 on failure or stop.
int path_logic(int path, int keep_assumptions);
// Evaluates a path drawn as candidates; returns 1 (0 when it has no truth).
int split_path_sets(int path);
// Turns the truths that the result does not need into links: the number
// converted, or -999999.
int resplit_bases(int path);
// Drops the links that the result does not need: kept links minus truths, or
// -999999.
int drop_redundant_links(int path);
void select_link_sets(int mode);
void mark_link_sets();
// Assignments x 65536 + eliminations, counted from the result flags of the
// cans; flags & 2 also stamps each result candidate with the pass.
int count_path_marks(int flags);
// True while the visualizer shows the progress of a reduction: its preference
// bit set and not held off.
bool visualizer_on();
// One progress frame of a reduction: kind 2 converting truths, 3 dropping links.
void show_cover_progress(const uint8_t* roles, int index, int set, int kind);
