#include "engine/logic/step_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/clipboard_texts.h"
#include "engine/model/cover_logic.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/logic/step_solver.h"

uint8_t g_step_grids[MAX_STEPS][NCANDS];
StepStatus g_step_statuses[MAX_STEPS];
SetBits g_step_logic[MAX_STEPS][2];
int16_t g_step_truths[MAX_STEPS][STEP_TRUTHS];
int16_t g_step_truth_counts[MAX_STEPS];
uint32_t g_step_path_flags[MAX_STEPS];

int g_step_cursor;
int g_step_last;
int g_step_shown;
SetBits g_step_compare[2];
StepStatus g_step_status;

const char* const g_method_names[6] = {"path", "whip", "path", "path", "path", "path"};

namespace {
// The end of each step's path (an ordered chain's target), which its linking
// reads with its flags.
int16_t g_step_chain_ends[MAX_STEPS];

const EngineState kState{g_step_compare,      g_step_cursor,     g_step_grids,        g_step_last,
                         g_step_logic,        g_step_path_flags, g_step_shown,        g_step_status,
                         g_step_statuses,     g_step_truth_counts, g_step_truths,     g_step_chain_ends};

bool window_open() { return g_solver_window_open != 0; }

// Copies text into a field of size bytes, cut to fit.
void put_text(char* field, size_t size, const char* text) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

// A status line "<method>[<truths>] <name>. ".
void put_status_line(char* field, size_t size, int truths, const char* name) {
  char line[STEP_STATUS_LINE + CLASS_NAME_SIZE + 16];
  std::snprintf(line, sizeof line, "%s[%d] %s. ", method_name(), truths, name);
  put_text(field, size, line);
}

// The current path's truths and links, as one 84-byte pair.
void current_logic(SetBits (&out)[2]) {
  out[0] = *g_cur_truths;
  out[1] = *g_cur_links;
}

int compare_logic(const SetBits (&step)[2], int n) {
  n = std::clamp(n, 0, 2);
  SetBits now[2];
  current_logic(now);
  for (int i = 0; i < n; i++)
    if (std::memcmp(now[i].bytes, step[i].bytes, sizeof now[i].bytes) != 0) return 0;
  return 1;
}

// The edit buffer cut to path 0, whose pair lies at the start of the pool.
void cut_to_path0() {
  g_cur_path = 0;
  g_path_count = 1;
  LogicPath& p = g_paths[0];
  p.truth_offset = 0;
  p.link_offset = static_cast<int>(sizeof(SetBits));
  g_setbits_next = SETBITS_PAIR_BYTES;
  g_cur_path_mask = p.mask;
  point_at_path(0);
}

void copy_truths_from_slot(int slot) {
  LogicPath& p = g_paths[0];
  const int n = std::clamp<int>(g_step_truth_counts[slot], 0, STEP_TRUTHS);
  std::memcpy(p.ordered, g_step_truths[slot], sizeof(int16_t) * n);
  p.ordered_count = static_cast<int16_t>(n);
  p.flags = g_step_path_flags[slot];
  p.chain_end = g_step_chain_ends[slot];
}

// Status fields of a path (the counts, indexes and letter).
void status_counts(int path, int step) {
  LogicPath& p = g_paths[path];
  StepStatus& s = g_step_status;
  s.status_bits = 0;
  if (p.flags & PF_SINGLES_STEP) {
    s.status_bits = 1;
    p.ordered_count = 1;
    p.base_count = 1;
  }
  if (p.flags & PF_FINAL_STEP) {
    s.status_bits |= 2;
    p.ordered_count = 0;
    p.base_count = 0;
  }
  s.reduced_links = p.solve_counts[1];
  s.truths = p.base_count;
  s.path_index = static_cast<int16_t>(path);
  s.search_letter = static_cast<uint8_t>(p.search_letter);
  s.path_count = static_cast<int16_t>(g_path_count);
  if (step != -1) s.step_index = static_cast<int16_t>(step);
  s.placed = static_cast<int16_t>(g_placed_count);
  s.open_cands = static_cast<int16_t>(g_inode);
  s.perm_count = g_perm_count;
}

// The short set solution of the path's truths and links, as the copy writes
// it, on one line: the set-list paste reads it back as the same logic. Empty
// for a path without truths.
std::string set_solution_line(int path) {
  const SetBits& truth_bits = *path_truths(path);
  const SetBits& link_bits = *path_links(path);
  int16_t truths[NSETS], links[NSETS];
  int nt = 0, nl = 0;
  for (int s = 0; s < NSETS; s++) {
    if (setbits_test(truth_bits, s))
      truths[nt++] = static_cast<int16_t>(s);
    else if (setbits_test(link_bits, s))
      links[nl++] = static_cast<int16_t>(s);
  }
  if (nt == 0) return "";
  std::string text = set_solution_head(path, truths, nt, links, nl);
  char list[ELIM_TEXT_SIZE];
  if (elim_list_text(g_result_flags, list, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS, sizeof list) > 0) {
    std::string second = list;
    cut_last_comma(second);
    text += second;
  } else {
    cut_last_comma(text);
  }
  // Each line break with the indent after it becomes one space.
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n' || text[i] == '\r') {
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\n' || text[i + 1] == '\r')) i++;
      if (!line.empty() && line.back() != ' ') line += ' ';
      continue;
    }
    line += text[i];
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The chain text of a step of the path: "Single assignments" for a pass of
// singles, nothing for the final grid, the chain a chain search wrote for the
// path while the path still holds that chain's truths, else the set solution
// of the path's own truths and links. A text left by another path is never
// taken.
void put_chain_text(char* field, size_t size, int path) {
  const LogicPath& p = g_paths[path];
  if (p.flags & PF_SINGLES_STEP) {
    put_text(field, size, "Single assignments");
    return;
  }
  field[0] = 0;
  if ((p.flags & PF_FINAL_STEP) || path >= g_path_count) return;
  if (const char* chain = own_chain_text(path)) {
    put_text(field, size, chain);
    return;
  }
  put_text(field, size, set_solution_line(path).c_str());
}

// The edit buffer restarts with one empty path.
void restart_edit_buffer() {
  clear_result_marks();
  g_elim_count = 0;
  g_assign_count = 0;
  g_path_count = 0;
  new_path(1);
}

// Every numbered open candidate: bits 1 or 2 eliminate it, else bit 4 places it.
void commit_marks(const uint8_t* marks) {
  for (int k = 0; k < g_inode && k < NCANDS; k++) {
    const int cand = g_can_cand[k];
    if (cand < 0 || cand >= NCANDS) continue;
    if (marks[cand] & 3)
      g_cube[cand] = CUBE_ELIMINATED;
    else if (marks[cand] & 4)
      g_cube[cand] = CUBE_VALUE;
  }
}

}  // namespace

const char* method_name() {
  const int m = methodflag;
  return g_method_names[(m >= 0 && m < 6) ? m : 0];
}

// ---- Saving and loading -------------------------------------------------------

bool save_step(int advance) {
  if (!window_open()) return true;
  const int slot = g_step_cursor;
  if (slot < 0 || slot >= MAX_STEPS || (advance && slot >= MAX_STEPS - 1)) return false;
  std::memcpy(g_step_grids[slot], g_cube, NCANDS);
  StepStatus& stored = g_step_statuses[slot];
  stored = g_step_status;
  stored.step_index = static_cast<int16_t>(slot);
  int values = 0, cans = 0;
  count_values_and_cans(g_cube, &values, &cans);
  stored.placed = static_cast<int16_t>(values);
  stored.open_cands = static_cast<int16_t>(cans);
  current_logic(g_step_logic[slot]);
  const LogicPath& p = g_paths[g_cur_path];
  const int n = std::clamp<int>(p.ordered_count, 0, STEP_TRUTHS);
  std::memcpy(g_step_truths[slot], p.ordered, sizeof(int16_t) * n);
  g_step_truth_counts[slot] = static_cast<int16_t>(n);
  g_step_path_flags[slot] = p.flags;
  g_step_chain_ends[slot] = p.chain_end;
  g_step_shown = slot;
  if (advance) {
    g_step_cursor = slot + 1;
    g_step_last = slot + 1;
    g_step_shown = slot + 1;
  }
  g_step_total = g_step_last;
  return true;
}

bool save_grid_step() {
  g_step_status = StepStatus{};
  return save_step(0);
}

namespace {
uint8_t g_rebuilt_grid[NCANDS];
bool g_rebuilt_grid_noted = false;
}  // namespace

void restart_step_history() {
  g_rebuilt_grid_noted = false;
  set_step_index(0);
  g_found_paths = 0;
  g_solve_time_ms = 0;
  save_grid_step();
}

bool grid_left_shown_step() {
  if (!window_open()) return false;
  const uint8_t* shown = g_step_grids[std::clamp(g_step_shown, 0, MAX_STEPS - 1)];
  for (int k = 0; k < NCANDS; k++)
    if ((g_cube[k] & CUBE_STATE_MASK) != (shown[k] & CUBE_STATE_MASK)) return true;
  return false;
}

bool grid_changed_outside() {
  if (!grid_left_shown_step()) return false;
  if (!g_rebuilt_grid_noted) return true;
  for (int k = 0; k < NCANDS; k++)
    if ((g_cube[k] & CUBE_STATE_MASK) != g_rebuilt_grid[k]) return true;
  return false;
}

void note_rebuilt_grid() {
  for (int k = 0; k < NCANDS; k++) g_rebuilt_grid[k] = g_cube[k] & CUBE_STATE_MASK;
  g_rebuilt_grid_noted = true;
}

void keep_shown_step_present(bool changed_outside) {
  if (!window_open()) return;
  if (changed_outside) {
    set_step_index(g_step_shown);
    g_found_paths = 0;
    g_solve_time_ms = 0;
  } else if (g_step_shown != g_step_last || !grid_left_shown_step()) {
    return;
  }
  save_grid_step();
  solver_report(0, 0);
}

void load_step(int back) {
  if (!window_open()) return;
  if (back) {
    if (g_step_cursor == 0) return;
    g_step_cursor--;
  }
  const int slot = std::clamp(g_step_cursor, 0, MAX_STEPS - 1);
  cut_to_path0();
  g_step_status = g_step_statuses[slot];
  std::memcpy(g_cube, g_step_grids[slot], NCANDS);
  *g_cur_truths = g_step_logic[slot][0];
  *g_cur_links = g_step_logic[slot][1];
  copy_truths_from_slot(slot);
  marks_to_path(0);
  g_step_shown = slot;
  g_step_total = g_step_last;
}

void goto_step(int n) {
  if (!window_open()) return;
  if (n >= 0 && n < g_step_total) {
    g_step_cursor = n;
    load_step(0);
    return;
  }
  g_step_cursor = std::clamp(static_cast<int>(g_step_total), 0, MAX_STEPS - 1);
  const int slot = g_step_cursor;
  cut_to_path0();
  std::memcpy(g_cube, g_step_grids[slot], NCANDS);
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  g_paths[0].base_count = 0;
  std::memset(&g_step_status, 0, sizeof g_step_status);
  copy_truths_from_slot(slot);
  marks_to_path(0);
  g_step_shown = slot;
  g_step_total = g_step_last;
  solver_report(1, 0);
}

void prev_solver_step() {
  if (!window_open() || g_step_cursor == 0) return;
  if (g_step_cursor == g_step_last) save_step(0);
  load_step(1);
}

void next_solver_step() {
  if (!window_open() || g_step_cursor >= g_step_last) return;
  g_step_cursor++;
  load_step(0);
}

void set_step_index(int n) {
  n = std::clamp(n, 0, MAX_STEPS - 1);
  g_step_cursor = n;
  g_step_last = n;
  g_step_shown = n;
  g_step_total = n;
}

void fetch_step_logic() {
  const int slot = std::clamp(g_step_cursor, 0, MAX_STEPS - 1);
  g_step_compare[0] = g_step_logic[slot][0];
  g_step_compare[1] = g_step_logic[slot][1];
}

int same_as_step_logic(int n) {
  return compare_logic(g_step_logic[std::clamp(g_step_shown, 0, MAX_STEPS - 1)], n);
}

int same_as_fetched_logic(int n) { return compare_logic(g_step_compare, n); }

void set_step_flags(uint32_t flags) { g_step_path_flags[std::clamp(g_step_cursor, 0, MAX_STEPS - 1)] = flags; }

// ---- Steps of the solver ----------------------------------------------------------

void fill_step_status(int path, int step) {
  if (path < 0 || path >= PATH_SLOTS) return;
  status_counts(path, step);
  LogicPath& p = g_paths[path];
  StepStatus& s = g_step_status;
  put_status_line(s.status_line, sizeof s.status_line, p.base_count, g_class_name);
  if ((p.flags & PF_ORDERED) && !(p.flags & PF_HAS_ELIMS)) {
    std::memset(g_result_flags, 0, NCANDS);
    for (int i = 0; i < std::min(g_elim_count, MAX_ELIM_LIST); i++)
      if (g_elim_list[i] >= 0 && g_elim_list[i] < NCANDS) g_result_flags[g_elim_list[i]] = RESULT_ELIM;
    for (int i = 0; i < std::min(g_assign_count, MAX_ASSIGN_LIST); i++)
      if (g_assign_list[i] >= 0 && g_assign_list[i] < NCANDS) g_result_flags[g_assign_list[i]] = RESULT_ASSIGN;
  }
  put_chain_text(s.chain_text, sizeof s.chain_text, path);
  char text[ELIM_TEXT_SIZE];
  elim_list_text(g_result_flags, text, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS, sizeof text);
  put_text(s.result_text, sizeof s.result_text, text);
}

bool post_step(const char* name, uint32_t flags, int final_step) {
  if (name) name_logic(name);
  g_paths[0].flags |= flags;
  set_step_index(g_step_shown);
  fill_step_status(g_cur_path, g_step_shown);
  const bool saved = save_step(1);
  restart_edit_buffer();
  if (!final_step) {
    solver_report(3, 0);
  } else {
    // The grid after the last step first: the report lists it.
    save_grid_step();
    solver_report(7, 0);
  }
  return saved;
}

void apply_result() {
  commit_marks(g_result_flags);
  g_assign_count = 0;
  g_elim_count = 0;
}

void apply_path_step(int accumulated) {
  set_step_index(g_step_shown);
  const int path = g_cur_path;
  if (path < 0 || path >= PATH_SLOTS) return;
  status_counts(path, g_step_shown);
  StepStatus& s = g_step_status;
  const LogicPath& p = g_paths[path];
  if (path < MAX_LISTED_PATHS) {
    put_status_line(s.status_line, sizeof s.status_line, p.base_count, g_path_names[path]);
    put_chain_text(s.chain_text, sizeof s.chain_text, path);
    // The result is what this step applies: a listed path's stored text may
    // be left from the search that found another path in its record.
    char text[ELIM_TEXT_SIZE];
    elim_list_text(accumulated ? g_result_marks : g_result_flags, text, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS,
                   sizeof text);
    put_text(s.result_text, sizeof s.result_text, text);
  } else {
    std::snprintf(s.status_line, sizeof s.status_line, "%s[%d] *** ", method_name(), p.base_count);
    std::snprintf(s.chain_text, sizeof s.chain_text, " *** ");
    std::snprintf(s.result_text, sizeof s.result_text, " *** ");
  }
  save_step(1);
  commit_marks(accumulated ? g_result_marks : g_result_flags);
  restart_edit_buffer();
  // The grid after the applied step is the step shown now.
  save_grid_step();
}

void post_first_found_path(int path) {
  if (!window_open() || path < 0 || path >= PATH_SLOTS) return;
  // What the post and the step's reload do not bring back.
  const LogicPath record = g_paths[path];
  const SetBits truths = *path_truths(path);
  const SetBits links = *path_links(path);
  char name[sizeof g_path_names[0]];
  std::memcpy(name, g_path_names[path], sizeof name);
  const int16_t truth_count = g_path_truth_counts[path];
  const bool listed = path < MAX_LISTED_PATHS;
  char chain_text[sizeof g_path_chain_texts[0]];
  SetBits chain_sets{}, chain_links{};
  char result_text[sizeof g_path_result_texts[0]];
  if (listed) {
    std::memcpy(chain_text, g_path_chain_texts[path], sizeof chain_text);
    chain_sets = g_path_chain_sets[path];
    chain_links = g_path_chain_links[path];
    std::memcpy(result_text, g_path_result_texts[path], sizeof result_text);
  }
  uint8_t marks[NCANDS];
  std::memcpy(marks, g_result_marks, sizeof marks);

  post_step(nullptr, 0, 0);
  // Nothing is applied by a find: the grid after the step is the grid as it
  // stands (the list's last line, and what showing that line loads).
  save_grid_step();
  goto_step(0);

  // Path 0 is the found path again, its pair at the start of the pool.
  LogicPath& p = g_paths[0];
  p = record;
  p.truth_offset = 0;
  p.link_offset = static_cast<int>(sizeof(SetBits));
  g_setbits_pool[0] = truths;
  g_setbits_pool[1] = links;
  g_cur_path = 0;
  g_path_count = 1;
  g_setbits_next = SETBITS_PAIR_BYTES;
  g_cur_path_mask = p.mask;
  point_at_path(0);
  std::memcpy(g_path_names[0], name, sizeof name);
  g_path_truth_counts[0] = truth_count;
  if (listed) {
    std::memcpy(g_path_chain_texts[0], chain_text, sizeof chain_text);
    g_path_chain_sets[0] = chain_sets;
    g_path_chain_links[0] = chain_links;
    std::memcpy(g_path_result_texts[0], result_text, sizeof result_text);
  }
  std::memcpy(g_result_marks, marks, sizeof marks);
}
