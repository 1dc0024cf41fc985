// Trace tools, candidate marks and the chaotic search.
//
// A trace assumes one candidate (a node) or one set and expands the truth
// permutations set by set, always taking the set that adds the fewest
// permutations, until the permutations die out (a node trace: the assumption
// is contradicted) or give eliminations or assignments (a set trace). The
// chaotic search traces every node or every set of a range, keeps what it
// finds in the found-logic store, retraces and shortens the kept logic and
// stores the results as paths. Everything here runs on the engine thread and
// ends at once when g_stop is raised.
#pragma once

#include <cstdint>

// Retrace start: the order index the retrace takes alone, -1 every record.
extern int8_t g_retrace_start;

// The step table of the last trace is the step records of the expansion
// (g_step_rec_*, g_new_elims, g_new_assigns; 299 entries each).

// ---- Arguments ----------------------------------------------------------------------
// Modes of trace_node: 0 a scan (logs its successes), 1 the marks, 2 the
// best-node trace, 3 a path scan (graph).
enum : int { TRACE_SCAN = 0, TRACE_MARKS = 1, TRACE_BEST = 2, TRACE_GRAPH = 3 };
// Flags of trace_node and trace_set.
enum : int {
  TRACE_RECORD = 0x20000,      // record every step for the graph (a set trace goes on after a hit)
  TRACE_RECORD_NODE = 0x40000, // record the steps of a node trace
  TRACE_QUIET = 0x100000,      // log nothing on success
};
// Result codes of trace_node besides its letters.
enum : int { TRACE_CONTRADICTION = 0, TRACE_PERM_LIMIT = 2, TRACE_LENGTH_LIMIT = 4, TRACE_BEST_LIMIT = 5 };

// Room of a trace_set_line text.
inline constexpr int TRACE_LINE_SIZE = 512;

// ---- Entry ----------------------------------------------------------------------------
int start_chaos();
// Passes of the chaotic search over the sets from..to; returns g_stop.
int chaos_search(int from, int to, int passes);

// ---- Traces -----------------------------------------------------------------------------
// From one numbered candidate taken as true (as false with trace flags
// 0x18000): 0 contradiction, 2, 4, 5 limits, or '[', '!', 't', 'X'.
int trace_node(int cand, int mode, int flags);
// From one set: 0 when eliminations or assignments were reached, else '+',
// '-', ']', '!', '>', '*', '$' or 'X'.
int trace_set(int set, int flags);
// The result line of the last set trace into text; logs it.
void trace_set_line(char (&text)[TRACE_LINE_SIZE], int letter);
// Re-expands record `start` of the found order with `count` of its truths:
// 0 on success, else the failure letter.
int retrace(int start, int count);
// Shortens the chain of the last retrace of record `result`; ' ' when a
// shorter chain was found (it is then the result in g_chaos_truths), else a
// limit letter, 'X' when stopped, or 0 when nothing could be dropped.
int reduce_set_path(int result, int start);

// ---- Marks -------------------------------------------------------------------------------
void marks_node();
void marks_set(int set);

// ---- Scans and graphs --------------------------------------------------------------------
// Traces every numbered candidate with fixed limits; the candidate of the last
// success (its sets in list, count sets), or -1.
int best_node_trace(int16_t* list, int* count);
void scan_node_set_paths(int from, int to);
// The candidate filter of the node traces (trace flags 0x80 and 0x8000).
bool node_passes_filter(int cand);
// After a pass: the line of the best result; 1 when no open candidate is left.
int chaos_line();
// The longer form of the last pass's line, prepared by chaos_line.
extern char g_chaos_long_line[128];
