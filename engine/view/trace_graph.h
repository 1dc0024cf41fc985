// The trace graph on the board canvas, the key wait of the path scans and the
// expansion's progress in the counter panel. The trace tools below reach these
// through the hooks seam (engine/model/hooks.h).
#pragma once

// Geometry of the graph on the board canvas.
inline constexpr int TRACE_GRAPH_MARGIN = 4;
inline constexpr int TRACE_GRAPH_TOP = 34;      // first row of the bar area
inline constexpr int TRACE_GRAPH_HEIGHT = 160;  // rows of the bar area
inline constexpr int TRACE_GRAPH_PAPER = 0xf4f4ec;
inline constexpr int TRACE_GRAPH_AXIS = 0x404040;
inline constexpr int TRACE_GRAPH_ELIM = 0xc02020;    // steps that eliminate
inline constexpr int TRACE_GRAPH_ASSIGN = 0x20a020;  // steps that assign
inline constexpr int TRACE_GRAPH_INK = 0x000000;

// Draws the bar graph of the last trace's step records on the board canvas:
// the title "<name> sols=<permutations left> max=<largest step>" (index: a set
// number below 324 with trace flag 0x2000 clear, else a candidate), " n =<steps>", one
// bar per step (height by the logarithm of its permutations, in colour), a
// tick under every step that eliminates (red) or assigns (green), and the
// eliminated and assigned candidates by step; then presents the board and
// the view.
void draw_trace_graph(int index, int colour);
// The key wait of a scan: the key, or 0 once g_stop is raised or the engine
// is asked to quit.
int wait_scan_key();
// Stores value, the required truths and the step's permutations in the
// counter panel's search fields, refreshes the values and tells the GUI.
void report_expansion(int value);
