// The solver's step history: while the solver window is open, every step of
// a solve (a pass of singles, a path applied) is kept with the grid it
// produced, the logic that produced it and a status record of counts and
// texts. The window lists the steps, shows any of them again and steps back
// and forth through them.
//
// Saving, loading and stepping do nothing while g_solver_window_open is 0.
//
// Threads: the step solver calls these on the engine thread. The solver
// window's buttons call prev_solver_step, next_solver_step, goto_step,
// fetch_step_logic, set_step_index and apply_path_step on the GUI thread: the
// caller holds the model lock (it takes it through the park, park_engine,
// which is refused while a solve runs), so these functions take no lock.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/paths.h"

inline constexpr int MAX_STEPS = 256;       // slots of the step history
inline constexpr int STEP_TRUTHS = 80;      // ordered truths kept per step
inline constexpr int STEP_CHAIN_TEXT = 1600;
inline constexpr int STEP_STATUS_LINE = 100;
inline constexpr int STEP_RESULT_TEXT = 150;

// Path flag bits of the two step kinds.
inline constexpr uint32_t PF_SINGLES_STEP = 0x20000;
inline constexpr uint32_t PF_FINAL_STEP = 0x800;

// The status of one step.
struct StepStatus {
  int32_t perm_count;      // permutations of the last evaluation
  uint16_t status_bits;    // 1 a singles step, 2 the final step
  int16_t path_count;      // g_path_count when the status was filled
  int16_t path_index;      // edit-buffer index of the step's path
  int16_t step_index;
  int16_t reduced_links;   // the path's link count after link reduction
  int16_t truths;          // the path's base count
  int16_t open_cands;      // g_inode
  int16_t placed;          // g_placed_count
  uint8_t search_letter;
  char chain_text[STEP_CHAIN_TEXT];
  char status_line[STEP_STATUS_LINE];  // "%s[%d] %s. " or "%s[%d] *** "
  char result_text[STEP_RESULT_TEXT];  // compact list of the step's results
};

// ---- The history ------------------------------------------------------------
extern uint8_t g_step_grids[MAX_STEPS][NCANDS];
extern StepStatus g_step_statuses[MAX_STEPS];
extern SetBits g_step_logic[MAX_STEPS][2];   // truths, links
extern int16_t g_step_truths[MAX_STEPS][STEP_TRUTHS];
// Ordered truths of each step's logic (at most STEP_TRUTHS).
extern int16_t g_step_truth_counts[MAX_STEPS];
extern uint32_t g_step_path_flags[MAX_STEPS];

extern int g_step_cursor;  // the slot being saved or shown
extern int g_step_last;    // one past the last saved step
// The step the solver window shows. (g_step_total, the copy of g_step_last
// that the window and the edit buffer read, lives with the search state in
// engine/model/search_state.h.)
extern int g_step_shown;
extern SetBits g_step_compare[2];  // a step's logic fetched for comparison
extern StepStatus g_step_status;   // the live status

// Names of the solver methods by methodflag; 6 or more use entry 0.
extern const char* const g_method_names[6];
const char* method_name();

// ---- Operations ------------------------------------------------------------
// Copies the grid, the live status and the current path's logic, ordered
// truths and flag word into slot g_step_cursor; with advance the cursor moves
// on. The stored status always carries the slot's own index and the values
// and open candidates of the grid stored with it, whatever the live status
// held: the list numbers each row once and counts the row's own grid. A full
// history refuses: a save with advance needs a slot after it for the grid
// that follows (the cursor below MAX_STEPS - 1), a save without advance a slot
// at the cursor. Returns false only when it refused.
bool save_step(int advance);
// Stores the present grid at the cursor as a step without logic of its own
// (the grid before a find or a solve, or the grid after the last step): the
// live status is cleared first, so that no texts of another step go with it.
bool save_grid_step();
// A new grid (a load, a paste, a made puzzle, a grid cleared and entered
// anew): the history starts afresh with the present grid as step 0, and the
// Found and Time of the last find or solve, which ran on another grid, are
// cleared (also while the window is closed).
void restart_step_history();
// True while the window is open and the values or candidates of the grid
// differ from those of the shown step's grid. The solver's own moves (a step
// shown, a path applied, a step posted) keep the two the same; anything else
// that changes the grid (an edit, singles, undo or redo) makes them differ.
bool grid_left_shown_step();
// True when the grid left the shown step (grid_left_shown_step) and is not
// the grid the last rebuild left either: a rebuild's own singles, placed on
// the shown step's grid, are no change of the user's at the next rebuild.
bool grid_changed_outside();
// The grid as a rebuild leaves it (after its singles), for
// grid_changed_outside at the next rebuild.
void note_rebuilt_grid();
// After a rebuild that ran no search, the shown step is made the present
// grid again. changed_outside: the grid was changed outside the solver; the
// steps after the shown one no longer follow from it and are dropped, and the
// last run's Found and Time, which belong to another grid, are cleared.
// Otherwise only a shown last step whose grid the rebuild's own singles
// changed takes the grid. Either way the window's list is reported anew.
void keep_shown_step_present(bool changed_outside);
// Shows slot g_step_cursor again (with back, the slot before it; nothing at
// slot 0): the edit buffer is cut to path 0, which takes the step's logic.
void load_step(int back);
// Shows step n; n at or after the last step shows the grid after it.
void goto_step(int n);
void prev_solver_step();
void next_solver_step();
// Cursor, last, shown and total all become n (0 empties the history).
void set_step_index(int n);
void fetch_step_logic();
// 1 when the first n * 42 bytes of the current logic (n = 1 truths, 2 truths
// and links) equal those of step g_step_shown, else 0.
int same_as_step_logic(int n);
int same_as_fetched_logic(int n);
void set_step_flags(uint32_t flags);

// Fills g_step_status from a path; step -1 keeps the step index.
void fill_step_status(int path, int step);
// Records a solver step: the status of the current path, the history after
// the shown step dropped, the step saved, the edit buffer restarted with one
// empty path. name (or null) becomes g_class_name; flags go into path 0's
// flag word; final keeps the grid after the step as well. Returns false when
// the full history refused the step.
bool post_step(const char* name, uint32_t flags, int final_step);
// Commits the current result to the grid (eliminations 0, assignments 1).
void apply_result();
// The solver window's "Apply Path": records the current path as a step and
// commits its result (accumulated: the marks of every found path).
void apply_path_step(int accumulated);

// A find's first saved path, posted as step 0 while the history is empty and
// the solver window is open. The post restarts the edit buffer and step 0
// brings back only the logic; the path's record, name and texts are put back
// afterwards so that path 0 is the found path whole.
void post_first_found_path(int path);
