// The search levels and the native schedules of the step solver.
//
// The native method walks the levels (chain lengths in sets) from short to
// long and runs, at each level, a fixed sequence of searches, each with its
// own letter, set filter and permutation settings; it stops soon after the
// first level that yields paths and escalates to wider searches when nothing
// short is found. search_levels runs one searcher over every target for a
// range of levels.
//
// Everything runs on the engine thread inside a find or solve.
#pragma once

// Runs the searcher of g_search_method (1 whips, 2 ribbons, 3 permutation
// strings) for levels first..last over every target candidate, each call with
// the budget left (g_search_budget minus the paths in the buffer); a level at
// which a search records finishes and ends the walk; a stop or a full buffer
// ends it at once. Returns g_path_count.
int search_levels(int first, int last);

// The staged schedule: find 1 when finding (automatic mode), 0 when solving.
// Escalates g_search_stage (kept from round to round of a solve) when the
// first paths come late. Returns g_path_count.
int staged_search(int find);

// The find schedule of the native method outside automatic mode (part of the
// step solver's find). Returns g_path_count.
int find_schedule();

// Test seam: when set, search_levels calls this in place of the searcher of
// g_search_method.
using SearcherFn = int (*)(int node, int level, int budget);
extern SearcherFn g_searcher_override;
