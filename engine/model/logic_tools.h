// The logic tools: rework the current path's logic with the exact-cover
// evaluation. Find every elimination the truths can cause (adding the links
// this needs), remove the links the result does not need, turn truths that are
// not needed into links, split a mixed set list into base and cover sets, and
// find cover-set groups.
//
// They run on the engine thread inside the view loop, started through the
// request and command words. Each one logs its name, marks the engine busy
// (g_stop 0) while it runs and idle (g_stop 1) at the end, and shows a busy
// cursor while it runs when the path has more than BUSY_TRUTHS truths. A
// failed or stopped evaluation leaves the logic as it was.
//
// Before an evaluation the set roles are prepared from the path's lists: all
// cleared, ROLE_BASE for the bases, ROLE_LINK_CAND | ROLE_LINK for the links.
// Afterwards a set of the result list (g_set_list) whose role has ROLE_LINK is
// a link, any other a truth; SF_SELECTED_LINK follows the result.
#pragma once

#include <cstdint>

inline constexpr int BUSY_TRUTHS = 12;  // more truths show the busy cursor

// logic_tools types.
enum : int {
  TOOL_CONVERT_TRUTHS = 1,  // CMD_CONVERT_TRUTHS, "*Convert Truths to Links"
  TOOL_BASE_COVER = 2,      // REQ_BASE_COVER, "*Find Base/Cover Sets "
  TOOL_REMOVE_LINKS = 4,    // REQ_REMOVE_LINKS, "*Remove Unused Links"
  TOOL_COVER_GROUPS = 5,    // CMD_COVER_GROUPS, "*Find Cover Groups"
  TOOL_ALL_ELIMS = 7,       // REQ_ALL_ELIMS, "*Find All Eliminations"
};

// recompute_path flags.
enum : int { RECOMPUTE_RESPLIT = 1, RECOMPUTE_DROP_LINKS = 2 };

// Runs a tool on the current path (nothing on an empty edit buffer); Shift
// (MOD_SHIFT in g_modifiers) makes types 1 and 2 list the sets from the
// highest set type down. Afterwards the path is marked for re-evaluation and
// g_redraw is raised.
void logic_tools(int type);
// path_logic in a trial: the rank of the reduced logic, or -999999 ("None
// found"), when the logic and the undo ring are left as they were.
int find_all_eliminations(int path);
// drop_redundant_links, applied with an undo state: its result.
int remove_excess_links(int path);
// The cover groups of the reduced logic; MODE_TRUTHS again when there are
// none. The reduced rank, or -999999.
int get_cover_set_groups(int path);
// Re-evaluates a path (shown path, pasted notation): path_logic, then with
// RECOMPUTE_RESPLIT the truths the result does not need become links, and
// with RECOMPUTE_DROP_LINKS the links it does not need are dropped, each
// applied without an undo state. The last evaluation's result (0 with
// neither flag).
int recompute_path(int path, int flags, int keep);
// Lists the current sets (which bit 0 truths, bit 1 links) into out, at most
// max; a listed set without open candidates is dropped from both bitsets, a
// set that is both loses its link bit ("GBS:clear\n"). The number listed.
int list_selected_sets(int16_t* out, int max, int which);
// Roles from the path's lists (ROLE_BASE, ROLE_LINK_CAND | ROLE_LINK).
void roles_from_lists(int path);
// Every set of the path becomes a base: the link list appended to the base
// list, ROLE_BASE for all, no links left.
void links_to_bases(int path);
