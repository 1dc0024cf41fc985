// The engine thread's body, its stopwatches and its control.
//
// engine_main sets the engine up once, then runs two nested loops: the load
// loop (at start and on every reload request) and the rebuild loop, which
// rebuilds the model after every change and then waits for the next result of
// the view loop (engine/view/view_loop.h). It leaves its loops when the quit
// flag is raised.
#pragma once

#include <cstdint>

inline constexpr uint32_t TICKS_PER_MS_MIN = 200000;   // a 0.2 GHz processor
inline constexpr uint32_t TICKS_PER_MS_MAX = 9000000;  // a 9 GHz processor
inline constexpr int CALIBRATION_MS = 400;
inline constexpr uint64_t TSC_READ_COST = 13;  // ticks one counter reading costs

inline constexpr int ENGINE_HEAD_START_MS = 500;
inline constexpr int ENGINE_PARK_WAIT_MS = 250;
inline constexpr int ENGINE_CLOSE_WAIT_MS = 2000;
inline constexpr char ENGINE_BUSY_TEXT[] = "Engine busy: stop it first\n";

extern int g_primes[200];        // the first 200 primes
extern uint32_t g_ticks_per_ms;  // time-stamp ticks per millisecond
extern uint32_t g_ticks_per_us;  // g_ticks_per_ms / 1000
// The argument vector handed to engine_main: "tolm" and nine empty words.
extern const char* const g_engine_argv[11];

// ---- Thread body ------------------------------------------------------------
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
// Measures the time-stamp counter against the millisecond clock over 400 ms
// and logs "%5.3f GHz. CPU\n".
void calibrate_clock();

// ---- Stopwatches --------------------------------------------------------------
// Each elapsed value is reading - start - TSC_READ_COST, unsigned 64-bit.
void trace_clock_start();
uint64_t trace_clock_ticks();
void search_clock_start();
uint64_t search_clock_ticks();
void view_clock_start();
uint64_t view_clock_us();  // elapsed ticks / g_ticks_per_us
void aux_clock_start();
uint64_t aux_clock_ticks();
// A new 64-bit puzzle id: the time-stamp counter now.
uint64_t new_puzzle_id();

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
void resume_engine();
// Stops what runs (g_stop = 1), raises the quit flag and waits up to wait_ms
// for the engine to leave its loops; true when it did and has been joined.
bool close_engine(int wait_ms);
