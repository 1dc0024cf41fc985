// The step-solver window's report without wx: the engine's step history, edit
// buffer and found-path order turned into one value that the window applies
// on the GUI thread (the solution list's text with its style runs, where each
// step line and path row begins, the counters, the score, what the button
// rules decide from, and with print the dump text).
//
// format_solver_report reads the engine's state: call it with the model lock
// held (on the engine thread, where the engine holds it; on the GUI thread
// inside a park). Positions are character offsets of the list text, which is
// Latin-1: one byte is one character and a newline counts one, as the GTK text
// control counts insertion points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SOLVER_MAX_STEP_LINES = 400;
inline constexpr int SOLVER_MAX_PATH_ROWS = 99;

// List colours (0xRRGGBB).
inline constexpr uint32_t REPORT_BLACK = 0x000000;
inline constexpr uint32_t REPORT_NAVY = 0x000080;
inline constexpr uint32_t REPORT_GREEN = 0x006600;
inline constexpr uint32_t REPORT_BLUE = 0x0000CC;
inline constexpr uint32_t REPORT_RED = 0xDD0000;
inline constexpr uint32_t REPORT_GREY = 0x505050;
inline constexpr int REPORT_FONT_POINTS = 9;

// A stretch of the list text [start, end) in a style other than the ordinary
// one (black, base font).
struct ReportRun {
  int start = 0;
  int end = 0;
  uint32_t colour = REPORT_BLACK;
  bool bold = false;
  bool underline = false;
  bool operator==(const ReportRun&) const = default;
};

struct SolverReport {
  int kind = 0;
  bool print = false;
  std::string text;  // the list, Latin-1
  std::vector<ReportRun> runs;
  int step_line_starts[SOLVER_MAX_STEP_LINES] = {};
  int step_line_count = 0;  // step lines written (at most SOLVER_MAX_STEP_LINES)
  int path_row_starts[SOLVER_MAX_PATH_ROWS + 1] = {};
  int path_row_count = 0;
  int path_rows_end = 0;  // just before the end of the last path row
  std::string path_counter;  // "%d/%d"
  std::string step_counter;
  std::string score;         // "Total=..   Most=..  (..)"
  double solve_time_ms = 0;
  int found_paths = 0;
  int step_total = 0;
  int step_shown = 0;
  bool few_paths = false;        // fewer than 2 paths in the edit buffer: Apply Path off
  bool enable_apply = false;     // path rows were due under the shown step: Apply Path on
  bool rows_written = false;
  bool shown_step_dashes = false;  // the shown step's status line begins with "----"
  bool can_apply = false;  // Apply Path's rule (solver_apply_allowed) when the report was made
  int solve_label_step = 0;
  std::string dump;  // with print: what goes to the dump file after the header
};

// The report of kind (0, 1, 2, 3, 4, 7 or 8) with print; false when there is
// none to give (kind 3 during a batch run).
bool format_solver_report(int kind, int print, SolverReport& out);

// Apply Path's one rule: the shown step lists two or more found paths to
// choose from (the list's path rows under it: a step before the last line,
// not the solved step, its status line not "----", the edit buffer holding
// two or more paths that the step solver listed), and no find or solve runs.
// Call with the model lock held.
bool solver_apply_allowed();

// The path index of entry row of the step solver's list, -1 when the list
// has no such entry (call with the model lock held).
int listed_path_index(int row);

// "Time: %.3fs" from a second up, else "Time: %.2fms".
std::string solver_time_text(double ms);
// "Found: %d paths".
std::string solver_found_text(int found);
// The score line: "Total=%d   Most=%d  (%3.2f)".
std::string solver_score_text(int total, int most, double average);

// The dump's header line that Print writes before the report.
inline constexpr const char* kSolverPrintHeader = "\nTEZ solver solution:\n";
