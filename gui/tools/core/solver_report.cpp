/*
 * Renders the solver's step history as one text with colour runs and, for printing, as a plain
 * dump followed by a score and a path summary. format_solver_report walks the steps once and sends
 * each piece through Writer, whose text offsets also become the recorded starts of step lines and
 * path rows. The functions read the engine's step and path globals directly, so these must not
 * change during a call.
 */
#include "gui/tools/core/solver_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size passed includes the NUL, which lands on the string's own terminator.
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return s;
}

// A fixed text field read up to its first NUL, never past its size.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The list under construction: the text, its runs and, with print, the line
// buffer of the step being written.
class Writer {
 public:
  explicit Writer(SolverReport& r) : r_(r) {}
  int pos() const { return static_cast<int>(r_.text.size()); }
  // Only text that differs from plain black gets a run, covering start up to but not including the
  // new end. With print the text is also gathered in line, which reaches the dump only through
  // flush; clearing line first drops it.
  void put(const std::string& s, uint32_t colour = REPORT_BLACK, bool bold = false, bool underline = false) {
    if (s.empty()) return;
    const int start = pos();
    r_.text += s;
    if (colour != REPORT_BLACK || bold || underline) r_.runs.push_back({start, pos(), colour, bold, underline});
    if (r_.print) line += s;
  }
  void flush() {
    r_.dump += line;
    line.clear();
  }
  std::string line;

 private:
  SolverReport& r_;
};

// Bit 5 of the record's solver options: the notation display (the Settings
// menu's item).
constexpr uint16_t kNotationBit = 0x20;

bool searched_letter(uint8_t c) { return c == 'f' || c == 'a' || c == 'r' || c == 'o'; }

}  // namespace

bool solver_apply_allowed() {
  if (g_solving != 0) return false;
  // Index last is the open line after the finished steps: with a total of 5, only steps 0-4 can be
  // applied.
  const int last = std::clamp(g_step_total, 0, MAX_STEPS - 1);
  const int shown = g_step_shown;
  if (shown < 0 || shown >= last) return false;
  const StepStatus& s = g_step_statuses[shown];
  if (s.status_bits & 2) return false;
  if (std::strncmp(s.status_line, "----", 4) == 0) return false;
  // Applying needs a choice of at least two paths, of which some are listed.
  return g_path_count >= 2 && g_listed_paths > 0;
}

// Translates a row of the path list into a path number through the engine's sort order; -1 for a
// row outside the list.
int listed_path_index(int row) {
  if (row < 0 || row >= g_listed_paths || row >= MAX_LISTED_PATHS) return -1;
  return g_path_order[row].index;
}

std::string solver_time_text(double ms) {
  // 1500 gives "Time: 1.500s", 12.5 gives "Time: 12.50ms".
  return ms >= 1000 ? format("Time: %.3fs", ms / 1000) : format("Time: %.2fms", ms);
}

std::string solver_found_text(int found) { return format("Found: %d paths", found); }

std::string solver_score_text(int total, int most, double average) {
  return format("Total=%d   Most=%d  (%3.2f)", total, most, average);
}

bool format_solver_report(int kind, int print, SolverReport& r) {
  // Refused before r is touched, so the caller keeps its previous report.
  if (kind == 3 && g_batch_mode != 0) return false;
  r = SolverReport{};
  r.kind = kind;
  r.print = print != 0;
  const int shown = g_step_shown;
  r.step_shown = shown;
  r.path_counter = format("%d/%d", g_cur_path + 1, g_path_count);
  r.step_counter = format("%d/%d", shown + 1, g_step_total);
  r.solve_label_step = kind == 7 ? 0 : shown;
  r.solve_time_ms = g_solve_time_ms;
  r.found_paths = g_found_paths;
  r.few_paths = g_path_count < 2;
  r.can_apply = solver_apply_allowed();
  const bool notation = g_defs.solver_options & kNotationBit;

  int histogram[RATING_LEVELS] = {};
  int truth_total = 0, most = 0, perm_total = 0, counted = 0;
  Writer w(r);
  // The history's slots bound the lines whatever the copy of the total says.
  const int last = std::clamp(g_step_total, 0, MAX_STEPS - 1);
  r.step_total = last;
  // Runs through last itself, because the open line is written too: a total of 5 gives six lines.
  for (int i = 0; i <= last; i++) {
    const StepStatus& s = g_step_statuses[i];
    const bool singles = s.status_bits & 1;
    perm_total += s.perm_count;
    // Singles and the open line stay out of the truth score.
    if (!singles && i < last) {
      const int t = std::clamp<int>(s.truths, 0, RATING_LEVELS - 1);
      histogram[t]++;
      truth_total += t;
      counted++;
      most = std::max<int>(most, s.truths);
    }
    // The limit applies to the recorded starts only; later steps are still written to the text.
    if (i < SOLVER_MAX_STEP_LINES) {
      r.step_line_starts[i] = w.pos();
      r.step_line_count = i + 1;
    }
    w.line.clear();
    w.put(format("%2d. [%d.%d.%c] ", s.step_index + 1, s.placed, s.open_cands,
                 s.search_letter ? static_cast<char>(s.search_letter) : ' '));
    const std::string status = field(s.status_line, sizeof s.status_line);
    const std::string result = field(s.result_text, sizeof s.result_text);
    const uint32_t status_colour = searched_letter(s.search_letter) ? REPORT_NAVY : REPORT_BLACK;
    const bool solved = s.status_bits & 2;
    if (i == last && last >= shown) {
      if (kind == 3 && !print)
        w.put(" -- Solving\n", REPORT_RED);
      else
        w.put(" -- Find/Solve?\n");
    } else if (i != shown || i > last) {
      // An earlier step, or a later one.
      w.put(status + " ", status_colour);
      if (i > shown && solved) {
        w.put("Solved\n", REPORT_RED);
      } else {
        w.put(result, REPORT_GREEN);
        w.put("\n");
      }
    } else if (solved) {
      w.put(status + " ", status_colour, true, true);
      w.put("Solved\n", REPORT_RED);
    } else if (status.rfind("----", 0) == 0) {
      r.shown_step_dashes = true;
      w.put(status);
      w.put(" -- Find/Solve?\n");
    } else {
      w.put(status + " ", status_colour, true, true);
      if (print) {
        w.put(result, REPORT_GREEN);
        w.put("\n");
      } else {
        w.put(result, REPORT_GREEN);
        w.put(g_path_count < 2 ? " -- Find/Solve?\n" : " -- Find/Apply/Solve?\n");
      }
      // While solving (kind 3) the notation line is left out, except in print.
      if (notation && (kind != 3 || print)) {
        w.put(field(s.chain_text, sizeof s.chain_text), REPORT_BLUE);
        w.put("\n");
      }
      if (g_path_count >= 2) {
        r.enable_apply = true;
        // Puts the step's own line into the dump before its path rows, whatever the test at the
        // end of the loop would decide.
        if (print) w.flush();
        // Only the entries the step solver listed are rows.
        const int rows = std::min({g_path_count, SOLVER_MAX_PATH_ROWS, g_listed_paths});
        for (int k = 0; k < rows; k++) {
          const int p = g_path_order[k].index;
          r.path_row_starts[k] = w.pos();
          r.path_row_count = k + 1;
          r.rows_written = true;
          // Names and result texts have different array sizes, so p is checked separately for
          // each.
          const bool known = p >= 0 && p < PATH_SLOTS;
          w.put("---- ");
          w.put(format("(%d) path[%d] %s", p + 1, known ? g_path_truth_counts[p] : 0,
                       known ? field(g_path_names[p], sizeof g_path_names[p]).c_str() : ""),
                p == g_cur_path ? REPORT_BLACK : REPORT_GREY, false, p == g_cur_path);
          const std::string row_result =
              p >= 0 && p < MAX_LISTED_PATHS ? field(g_path_result_texts[p], sizeof g_path_result_texts[p]) : "";
          w.put(" => " + row_result + "\n", REPORT_GREEN);
          if (print) w.flush();
        }
        // Stops before the last row's newline.
        if (r.path_row_count > 0) r.path_rows_end = w.pos() - 1;
      }
    }
    // Steps with neither truths nor singles, and the open line, are dropped from the dump here.
    if (print && !w.line.empty() && i < last && (s.truths != 0 || singles)) w.flush();
    w.line.clear();
  }

  // Avoids a division by zero in the average when no step was scored.
  if (counted == 0) counted = 1;
  const double average = top_levels_average(histogram, 3);
  r.score = solver_score_text(truth_total, most, average);
  if (print) {
    r.dump += format("\nSCORE: Truths: total=%d, longest=%d, top 3 avg.=%3.2f Perms: total=%d avg.=%3.2f\n",
                     truth_total, most, average, perm_total, static_cast<double>(perm_total) / counted);
    r.dump += "\n";
    for (int i = 0; i < last; i++) {
      const StepStatus& s = g_step_statuses[i];
      // Skipped steps keep their numbers, so the summary's numbering can have gaps.
      if (s.truths == 0) continue;
      r.dump += format("%2d path[%2d] %s => (%s)\n", i + 1, s.truths,
                       field(s.chain_text, sizeof s.chain_text).c_str(),
                       field(s.result_text, sizeof s.result_text).c_str());
    }
  }
  return true;
}
