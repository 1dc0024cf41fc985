// Cover-set groups: subsets of a logic's links that on their own cover every
// candidate of its truths.
//
// A logic whose links cover its truth candidates several times over may fall
// apart into smaller cover groups. The search enumerates them, smallest first,
// for the current path; the user browses them in MODE_COVER_GROUPS, edits the
// path with one group, or splits it into one new path per group. The
// classifier asks the same search for the smallest cover size
// (min_group_size), on a table of its own.
//
// A group is a bitmask over the positions of the link list g_cover_links:
// 64-bit masks in narrow mode, 128-bit masks in wide mode (g_cover_wide, a
// list of 64 or more links). The table holds up to MAX_COVER_GROUPS groups
// plus the all-links entry at the index equal to the number of groups.
//
// The search is a depth-first enumeration with an explicit stack: at each
// step it branches on the links that hold one not-yet-covered candidate,
// chosen among the candidates that the fewest unchosen links hold. It polls
// g_stop at every step and gives up past a step limit.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int MAX_COVER_LINKS = 200;     // links of the list
inline constexpr int MAX_COVER_GROUPS = 1000;   // groups stored
inline constexpr int COVER_NARROW_LINKS = 64;   // links a narrow search takes
inline constexpr int COVER_WIDE_LINKS = 128;    // links a wide search takes
inline constexpr int COVER_STEPS_NARROW = 2000000;  // pushes of one narrow search
inline constexpr int COVER_STEPS_WIDE = 4000000;    // pushes of one wide search
// The search's stack: at most one pending frame per link at each depth, and
// never deeper than the links.
inline constexpr int MAX_COVER_FRAMES = COVER_WIDE_LINKS * COVER_WIDE_LINKS;
inline constexpr int COVER_NONE = 999;  // search result: no cover found

// Bit i = link i of the list; w[1] is used in wide mode only.
struct CoverMask {
  uint64_t w[2];
};

// The cover group shown with the current path, 0 .. the number of groups.
extern int g_cover_group;
// Groups of the current path as shown to the user (0 none); also the index of
// the all-links entry.
extern int g_cover_group_count;

extern int16_t g_cover_links[MAX_COVER_LINKS];  // the sets the groups are made of
extern int g_cover_link_count;
extern CanSet g_cover_cands[MAX_COVER_LINKS];   // per link: target ∩ the link's cans
extern CoverMask g_cover_groups[MAX_COVER_GROUPS + 1];
extern int g_cover_wide;   // 1: the table holds 128-bit masks
extern int g_cover_total;  // groups stored so far in this run
extern int g_cover_found;  // groups found by the last search call
extern int g_cover_debug;  // lists every stored group in the log

// The groups of the path's links (flags bit 0: only the links whose set flags
// have SF_SELECTED_LINK; bit 1: store the all-links entry), sizes min..max
// links beyond the truths (max negative: up to 2, stopping at the first size
// that yields a group). Returns g_cover_total; g_cover_group_count is left 0
// when a search was stopped or passed its step limit.
int find_cover_groups(int path, int flags, int min_size, int max_size);
// One enumeration over links (count entries) against the target g_logic_cans,
// covers of at most max_links links, at most max_groups new groups, stored
// into the table from index g_cover_total + g_cover_found on. Returns the
// smallest cover size found, COVER_NONE when none (also for too many links),
// -1 when stopped or over the step limit.
int cover_search64(const int16_t* links, int count, int max_links, int max_groups);
int cover_search128(const int16_t* links, int count, int max_links, int max_groups);
// For the links of the running search not yet chosen: which not-yet-covered
// target candidates exactly one, exactly two, and three or more of them hold.
// 0 while some not-yet-covered candidate is held by an unchosen link, else 1.
int cover_coverage(int count, int wide);
// The smallest cover: for sizes from..to, a search with at most base count +
// size links and one group; base count + the first size that yields a group,
// 0 when none does (also when to is below from), -1 when a search was
// stopped or over its limit. Leaves the shared table and g_logic_cans alone.
int min_group_size(int path, const CanSet& target, const int16_t* links, int count, int from, int to);
// SF_SELECTED_LINK on the links of group index, off on the other links of
// the list (index at most g_cover_total).
void mark_cover_group(int index);
// The path's links become those of the group (or, with no group found, the
// links whose SF_SELECTED_LINK is set). Returns 1.
int use_fill_sets(int path, int group);
// REQ_EDIT_GROUP: the path takes the group's links; REQ_EDIT_ALL_GROUPS: one
// new path per group and one with all links, each with the path's truths.
// Back to MODE_TRUTHS afterwards.
void apply_cover_group(int path, int group);
// Makes the path current for the cover and path-logic code.
void set_cover_path(int path);
