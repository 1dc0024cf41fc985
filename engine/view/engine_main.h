// The engine thread's body and its control. Its clocks and stopwatches are in
// engine/model/clocks.h.
//
// engine_main sets the engine up once, then runs two nested loops: the load
// loop (at start and on every reload request) and the rebuild loop, which
// rebuilds the model after every change and then waits for the next result of
// the view loop (engine/view/view_loop.h). It leaves its loops when the quit
// flag is raised.
#pragma once

#include <cstdint>

#include "engine/model/clocks.h"

inline constexpr int ENGINE_HEAD_START_MS = 500;
inline constexpr int ENGINE_PARK_WAIT_MS = 250;
inline constexpr int ENGINE_CLOSE_WAIT_MS = 2000;
inline constexpr char ENGINE_BUSY_TEXT[] = "Engine busy: stop it first\n";

extern int g_primes[200];  // the first 200 primes
// The argument vector handed to engine_main: "tolm" and nine empty words.
extern const char* const g_engine_argv[11];

// ---- The seam ---------------------------------------------------------------
// Fills the hooks through which the model calls the view and the logic
// (engine/model/hooks.h). The engine thread calls it when it starts; the GUI
// calls it at start-up before its first engine call (load_defs,
// make_default_pfile); every test fixture calls it. It only stores function
// pointers: calling it again, at any time, changes nothing else, and nothing
// logged before is touched.
void install_engine_hooks();

// ---- Thread body ------------------------------------------------------------
// Installs the hooks, sets the engine up once and runs its loops.
void engine_main(int argc, const char* const* argv);
// The one-time start-up of the engine thread: view, palette, tables, clock
// calibration, the first canvas and the GUI's initial state.
void engine_startup();
// Top of the load loop: puzzle-derived state back to its start, then puzzle
// g_puzzle_index of the current file (or the backup, per g_load_kind).
void load_current_puzzle(bool first_load);
// Top of the rebuild loop: the model from the cube, then the long operation
// the command word asks for, then the engine goes idle (g_stop = 1).
void rebuild_model(int carried_singles);
void make_primes();

// ---- Pieces of the loops --------------------------------------------------------
// The kinds of singles the rebuild hands to apply_singles (bits 0-3), plus
// 0x1000 when solved singles are assigned: carried | 0xf with "Always Solve
// Singles", | 0x1000 without "Don't Assign Solved Singles"; 0 with CMD_NO_AUTO.
int singles_mask(int carried, unsigned settings, int command);

// The long operation a rebuild starts for the command word, first match only.
enum : int { OUTER_NONE, OUTER_CHAOS, OUTER_FIND, OUTER_SOLVE, OUTER_SOLVE2, OUTER_REEVAL };
int outer_command(int command, int just_loaded);

// What the loops do after a result of the view loop.
enum : int { LOOP_REBUILD, LOOP_RELOAD, LOOP_POLL, LOOP_LEAVE };
// Carries out the result's own action (command bits, singles kinds to carry
// into the next rebuild, closing the main window) and says how to go on.
int view_result_action(int result, int* carried_singles);

// ---- Control (called on the GUI thread) -------------------------------------------
// The thread procedure: raises g_engine_running, runs engine_main, lowers it.
void engine_thread_proc();
// Starts the engine thread with its head start; 0, or -1 when it cannot start.
int start_engine(int head_start_ms);
// Parks the engine at a release point for work on the GUI thread. Refused,
// with ENGINE_BUSY_TEXT in the log (kind 3), while a long operation runs or
// when the engine does not come to a release point within wait_ms.
bool park_engine(int wait_ms);
// The park of the GUI's own work (its handlers', gui/main/engine_park.h, and
// the image export's): the engine is taken at a release point between
// operations, once it has taken the work handed to it (a load asked for, a
// released drag's exchange). A turn of the view loop (a frame, a rebuild),
// which a busy machine can make long, is waited out, and the work handed over
// with it, up to ENGINE_CLOSE_WAIT_MS in all; a long operation refuses once it
// has run for ENGINE_PARK_WAIT_MS without a break (by platform::now_ms, which
// tests can replace). True when parked (resume_engine gives the engine back);
// false when refused, with nothing logged: the caller says so, or not.
bool park_engine_for_gui();
void resume_engine();
// Stops what runs (g_stop = 1), raises the quit flag and waits up to wait_ms
// for the engine to leave its loops; true when it did and has been joined.
bool close_engine(int wait_ms);
