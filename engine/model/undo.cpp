#include "engine/model/undo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/pfile_known.h"
#include "engine/model/record_clipboard.h"
#include "platform/entry_paths.h"

uint8_t g_undo_grids[UNDO_STATES][NCANDS];
uint8_t g_undo_game_marks[UNDO_STATES][81];
uint8_t g_undo_solutions[UNDO_STATES][81];
uint8_t g_undo_cell_colours[UNDO_STATES][81];
int g_undo_givens[UNDO_STATES][9];
uint32_t g_undo_path_flags[UNDO_STATES];
int16_t g_undo_ordered[UNDO_STATES][UNDO_ORDERED_MAX];
int16_t g_undo_ordered_counts[UNDO_STATES];
SetBits g_undo_setbits[UNDO_STATES][2];

int g_undo_pos;
int g_undo_first;
int g_undo_top;
SharedWord<int> g_undo_depth{0};
SharedWord<int> g_undo_size{0};
SharedWord<int> g_undo_enabled{0};
SharedWord<int> g_redo_enabled{0};
SharedWord<uint32_t> g_state_serial{1};
SharedWord<uint32_t> g_stored_serial{1};

namespace {

// The indexes before the last snapshot that was written, for cancel_undo.
int g_saved_pos, g_saved_first, g_saved_top;
// The serial of the state each slot holds.
uint32_t g_undo_serials[UNDO_STATES];
// The end of each slot's path (an ordered chain's target), which its linking
// reads with its flags.
int16_t g_undo_chain_ends[UNDO_STATES];
// The solution count of each slot's puzzle, which goes with its solution
// digits: a state of another puzzle (Clear and Edit New Puzzle, a paste)
// brings back its own, and the singles and the solver read it.
int g_undo_solution_counts[UNDO_STATES];
uint32_t g_last_serial = 1;
// Slot top holds a state (written by undo_last before it steps back): a redo
// may reach it. After a push that advanced, top is the slot the next
// snapshot goes to, which holds nothing yet.
bool g_top_held = false;
// The record each slot's state belongs to: a row of a puzzle file, by the
// file's path and its key (pfile_key), or none.
struct Home {
  std::string path;
  std::string key;
  int row = -1;
};
Home g_undo_homes[UNDO_STATES];
const EngineState kHomes{[] {
  for (Home& h : g_undo_homes) h = Home{};
}};

// A change is about to be made: the state it makes gets a new serial.
void next_serial() { g_state_serial = ++g_last_serial; }

// Serials start at 1 and only grow: this one is no state's.
constexpr uint32_t kNoState = 0;

const EngineState kState{g_saved_pos, g_saved_top, g_saved_first, g_redo_enabled,
                          g_undo_cell_colours, g_undo_givens, g_undo_depth, g_undo_enabled, g_undo_first,
                          g_undo_game_marks, g_undo_grids, g_undo_ordered, g_undo_ordered_counts,
                          g_undo_path_flags, g_undo_pos, g_undo_setbits, g_undo_size,
                          g_undo_solutions, g_undo_top, g_state_serial, g_stored_serial,
                          g_undo_serials, g_last_serial, g_top_held,
                          g_undo_chain_ends, g_undo_solution_counts};

constexpr int ring(int i) { return i & (UNDO_STATES - 1); }

void recount() {
  g_undo_depth = ring(g_undo_pos - g_undo_first);
  g_undo_size = ring(g_undo_top - g_undo_first);
}

// The current path's record, or null when the index lies outside the buffer's
// records (its path part is then neither stored nor restored).
LogicPath* current_record() {
  return (g_cur_path >= 0 && g_cur_path < PATH_SLOTS) ? &g_paths[g_cur_path] : nullptr;
}

bool slot_matches(int slot) {
  const uint8_t* saved = g_undo_grids[slot];
  for (int c = 0; c < NCANDS; c++)
    if ((saved[c] ^ g_cube[c]) & UNDO_CUBE_MASK) return false;
  if (current_record() == nullptr) return true;
  return std::memcmp(g_undo_setbits[slot][0].bytes, path_truths(g_cur_path)->bytes, sizeof(SetBits)) == 0 &&
         std::memcmp(g_undo_setbits[slot][1].bytes, path_links(g_cur_path)->bytes, sizeof(SetBits)) == 0;
}

void write_slot(int slot) {
  std::memcpy(g_undo_grids[slot], g_cube, NCANDS);
  std::memcpy(g_undo_game_marks[slot], g_game_marks, 81);
  std::memcpy(g_undo_solutions[slot], g_solution, 81);
  g_undo_solution_counts[slot] = g_solution_count;
  std::memcpy(g_undo_cell_colours[slot], g_cell_colours, 81);
  std::memcpy(g_undo_givens[slot], g_givens, sizeof g_givens);
  const LogicPath* p = current_record();
  if (p == nullptr) return;
  g_undo_path_flags[slot] = p->flags;
  g_undo_chain_ends[slot] = p->chain_end;
  int n = p->ordered_count;
  if (n < 0) n = 0;
  if (n > UNDO_ORDERED_MAX) n = UNDO_ORDERED_MAX;
  g_undo_ordered_counts[slot] = static_cast<int16_t>(n);
  std::memcpy(g_undo_ordered[slot], p->ordered, sizeof p->ordered);
  g_undo_setbits[slot][0] = *path_truths(g_cur_path);
  g_undo_setbits[slot][1] = *path_links(g_cur_path);
}

void read_slot(int slot) {
  std::memcpy(g_solution, g_undo_solutions[slot], 81);
  g_solution_count = g_undo_solution_counts[slot];
  std::memcpy(g_cell_colours, g_undo_cell_colours[slot], 81);
  std::memcpy(g_givens, g_undo_givens[slot], sizeof g_givens);
  std::memcpy(g_game_marks, g_undo_game_marks[slot], 81);
  std::memcpy(g_cube, g_undo_grids[slot], NCANDS);
  LogicPath* p = current_record();
  if (p == nullptr) return;
  p->flags = g_undo_path_flags[slot];
  p->chain_end = g_undo_chain_ends[slot];
  p->ordered_count = g_undo_ordered_counts[slot];
  std::memcpy(p->ordered, g_undo_ordered[slot], sizeof p->ordered);
  *path_truths(g_cur_path) = g_undo_setbits[slot][0];
  *path_links(g_cur_path) = g_undo_setbits[slot][1];
  // The path's candidate mask follows the restored path marks of the cube.
  marks_to_path(g_cur_path);
}

// The key of a state's file: looked up once for each file (a state is kept
// at every change, mostly of the same file).
std::string key_of(const std::string& path) {
  static std::string last_path, last_key;
  if (path != last_path) {
    last_path = path;
    last_key = pfile_key(path);
  }
  return last_key;
}

void set_undo_enabled(int on) {
  g_undo_enabled = on;
  enable_undo(on);
}

void set_redo_enabled(int on) {
  g_redo_enabled = on;
  enable_redo(on);
}

}  // namespace

int push_undo(int update_gui, int advance) {
  if (advance && g_undo_pos != g_undo_first && slot_matches(ring(g_undo_pos - 1))) {
    // The state is in the ring already; the change that follows still makes
    // a new one.
    next_serial();
    return 0;
  }
  g_saved_pos = g_undo_pos;
  g_saved_first = g_undo_first;
  g_saved_top = g_undo_top;
  write_slot(g_undo_pos);
  g_undo_serials[g_undo_pos] = g_state_serial;
  Home& home = g_undo_homes[g_undo_pos];
  home.row = grid_home(&home.path);
  home.key = home.row >= 0 ? key_of(home.path) : std::string();
  if (advance) {
    next_serial();
    g_undo_pos = ring(g_undo_pos + 1);
    g_undo_top = g_undo_pos;
    g_top_held = false;
    // At most UNDO_STATES - 1 states behind pos: the oldest one goes.
    if (g_undo_pos == g_undo_first) g_undo_first = ring(g_undo_first + 1);
  } else if (g_undo_pos == g_undo_top) {
    g_top_held = true;
  }
  if (update_gui) {
    set_redo_enabled(0);
    set_undo_enabled(1);
  }
  recount();
  return 1;
}

void restore_undo(int update_gui, int step_back) {
  if (g_undo_pos == g_undo_first) return;
  if (step_back) {
    // Stepping back from a top that holds no state (a push advanced to it
    // and nothing was written there since): no redo reaches it, nor a slot
    // written before, under an earlier puzzle.
    if (g_undo_pos == g_undo_top && !g_top_held) g_undo_top = ring(g_undo_pos - 1);
    g_undo_pos = ring(g_undo_pos - 1);
  }
  read_slot(g_undo_pos);
  g_state_serial = g_undo_serials[g_undo_pos];
  if (update_gui) {
    set_redo_enabled(g_undo_pos != g_undo_top ? 1 : 0);
    if (g_undo_pos == g_undo_first) set_undo_enabled(0);
  }
  recount();
  // The record the state belongs to comes back with it; whether the grid is
  // that record's puzzle is the record's bytes' to say (grid_record_update).
  const Home& home = g_undo_homes[g_undo_pos];
  grid_home_restored(home.path, home.row);
}

void undo_last() {
  if (g_undo_pos == g_undo_first) return;
  if (g_undo_pos == g_undo_top) push_undo(1, 0);
  restore_undo(1, 1);
}

void redo_last() {
  if (g_undo_pos == g_undo_top) return;
  g_undo_pos = ring(g_undo_pos + 1);
  restore_undo(1, 0);
  if (g_undo_pos == g_undo_top) set_redo_enabled(0);
  set_undo_enabled(1);
}

void cancel_undo() {
  g_undo_pos = g_saved_pos;
  g_undo_first = g_saved_first;
  g_undo_top = g_saved_top;
  set_redo_enabled(g_undo_pos != g_undo_top ? 1 : 0);
  set_undo_enabled(g_undo_pos != g_undo_first ? 1 : 0);
  recount();
}

void take_back_change(int stored) {
  if (g_undo_pos == g_undo_first) return;
  const int slot = ring(g_undo_pos - 1);
  read_slot(slot);
  g_state_serial = g_undo_serials[slot];
  if (stored) cancel_undo();
}

void reset_undo(int update_gui) {
  g_undo_pos = g_undo_first = g_undo_top = 0;
  g_top_held = false;
  g_saved_pos = g_saved_first = g_saved_top = 0;
  g_undo_depth = 0;
  g_undo_size = 0;
  g_saved_undo_depth = 0;
  if (update_gui) {
    set_redo_enabled(0);
    set_undo_enabled(0);
  }
}

void mark_state_stored() {
  // A state that equals the newest snapshot is that snapshot's state: undoing
  // back to it must find the grid unchanged.
  if (g_undo_pos != g_undo_first && slot_matches(ring(g_undo_pos - 1)))
    g_state_serial = g_undo_serials[ring(g_undo_pos - 1)];
  g_stored_serial = g_state_serial.load();
}

void undo_rows_moved(const std::string& key, const RowMap& map) {
  for (Home& home : g_undo_homes)
    if (home.row >= 0 && home.key == key) home.row = row_through(map, home.row);
}

std::vector<std::string> undo_home_files() {
  std::vector<std::string> files;
  for (const Home& home : g_undo_homes)
    if (home.row >= 0 && std::find(files.begin(), files.end(), home.path) == files.end()) files.push_back(home.path);
  return files;
}

void undo_files_renamed(const std::string& from, const std::string& to) {
  for (Home& home : g_undo_homes) {
    std::string moved;
    if (home.row < 0 || !platform::path_after_rename(home.path, from, to, moved)) continue;
    home.path = moved;
    home.key = pfile_key(moved);
  }
}

void undo_states_stored(const std::string& path, int row, const uint8_t* record) {
  const std::string key = pfile_key(path);
  for (int slot = g_undo_first;; slot = ring(slot + 1)) {
    const bool held = slot != g_undo_top || g_top_held;
    if (held && state_is_puzzle_of(g_undo_givens[slot], g_undo_grids[slot], record))
      g_undo_homes[slot] = Home{path, key, row};
    if (slot == g_undo_top) break;
  }
}

int state_changed_since_stored() { return g_state_serial != g_stored_serial ? 1 : 0; }

void mark_state_unsaved() { g_stored_serial = kNoState; }

int unsaved_before_undo() { return g_stored_serial == kNoState ? 1 : 0; }

int undo_matches() {
  const int slot = g_undo_pos != g_undo_first ? ring(g_undo_pos - 1) : g_undo_pos;
  return slot_matches(slot) ? 1 : 0;
}

int restore_original_puzzle() {
  // What a refused restore puts back. The ring cannot do it alone: the
  // snapshot is not stored when the grid differs from the previous state only
  // in its user marks.
  uint8_t cube[NCANDS];
  std::memcpy(cube, g_cube, NCANDS);
  const int solution_count = g_solution_count;
  const int grid_check = g_grid_check, grid_status = g_grid_status;
  const int undo_on = g_undo_enabled, redo_on = g_redo_enabled;

  const int stored = push_undo(1, 1);
  unpack_givens();
  g_solution_count = 1;
  apply_singles(0);
  if (count_solutions(3, 0) == 1) {
    log_text("Original Puzzle Loaded\n", 4);
    g_solution_count = 1;
    return 1;
  }
  log_text("No valid stored puzzle\n", 4);
  // Only the cube changed; the snapshot taken for the restore goes again.
  if (stored) cancel_undo();
  std::memcpy(g_cube, cube, NCANDS);
  g_solution_count = solution_count;
  g_grid_check = grid_check;
  g_grid_status = grid_status;
  set_undo_enabled(undo_on);
  set_redo_enabled(redo_on);
  return 0;
}

void path_changed() {}
