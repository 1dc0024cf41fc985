// The view loop: where the engine thread waits between changes. Each turn it
// polls the GUI's words in a fixed order (key mailbox, select-candidate pick,
// reload, command word, request word), carries out the small commands and
// requests itself, and draws a frame only when something it watches changed;
// otherwise it sleeps. Anything the outer loops must do ends it with a result
// code (VL_*).
//
// The same function draws single frames without polling: for image export,
// for the batch loop and for the progress display of a link reduction.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"

inline constexpr int VIEW_IDLE_SLEEP_MS = 50;   // a turn with nothing to draw
inline constexpr int VIEW_FRAME_SLEEP_MS = 10;  // after a frame, so the GUI gets time
inline constexpr uint32_t BLINK_PHASE_BIT = 0x80000;  // 2^19 us: the blink half-period
inline constexpr float TILT_FLAT = 0.003f;  // below: the view lies flat
inline constexpr float TILT_3D = 0.006f;    // from here on: the 3D view
inline constexpr int CANVAS_CENTRE_X = 625;  // centre of the 1250 x 950 main canvas
inline constexpr int CANVAS_CENTRE_Y = 475;

// view_loop modes: VIEW_ONE_FRAME draws one frame and returns 0;
// VIEW_NO_BOOKKEEPING returns right after the frame is presented. Modes other
// than 0 neither clear nor poll the protocol words and draw no overlays.
enum : int { VIEW_INTERACTIVE = 0, VIEW_ONE_FRAME = 1, VIEW_NO_BOOKKEEPING = 2 };

// ---- State of the loop -------------------------------------------------------
extern int g_clear_on_return;          // blank the canvas just before returning
extern int g_blink;                    // blink phase of clicked and marked candidates
extern int g_blink_latch;
extern SharedWord<int> g_click_pending;  // a click restarts the blink
extern int g_blink_used;               // the last frame drew blinking marks
// Path step asked for by the mouse wheel: 1 next, -1 previous, 2 or 0 none.
extern SharedWord<int> g_path_step;
extern int g_last_drawn_path;          // path drawn last, -1 none
extern float g_tilt_sq;                // squared tilt of the 3D view
extern int g_tilt_3d;                  // the tilt reached the 3D threshold
extern int g_last_view_flags;          // g_view_flags as of the last frame
extern int g_filter_drawn;             // the Truth cell filter is shown in this frame
// Drawing sizes of the candidate boxes, set bars and link stubs.
extern int g_bar_size3d;
extern int g_set_size3d;
extern int g_cand_size3d;
// Turns of the interactive loop, counted as each begins: a count that moves
// after a stop was asked for tells the GUI that the engine has left the
// operation it stopped and is back in its loop.
extern SharedWord<uint32_t> g_view_turns;

// ---- The loop ------------------------------------------------------------------
// Runs the loop (mode 0) or draws one frame (other modes); returns a result
// code. Mode 0 also leaves with VL_EXIT when the engine is asked to quit.
int view_loop(int mode);
// Carries out the pending request of g_request (the first bit in precedence
// order), then g_request = 0 and g_redraw = 1; 0 or a result code.
int tool_command();
// Carries out or translates g_command; clears the word except when it answers
// VL_ESCAPE for a bit that the outer loop dispatches.
int view_command();

// ---- Pieces of the loop ------------------------------------------------------------
// What the loop compares between turns to decide whether to draw.
struct ViewTrackers {
  int last_style = -1;      // g_style_flags seen last
  int last_size_bits = -1;  // style bits of the 3D sizes as of the last frame
  int last_mouse_x = 0;
  int last_mouse_y = 0;
  int last_blink = -1;
  int last_rotation = -1;
  int last_grid_check = -1;
  int last_grid_status = -1;
};

// The entry: view state of a freshly loaded puzzle, tilt threshold, sizes;
// in mode 0 the protocol words are cleared.
void view_loop_enter(int mode, ViewTrackers& t);
// Steps of one mode-0 turn before the change detection: the counters after a
// closed solver window, blink, key, pick, reload, command, request, style,
// pick, view flags, morph drag, path step.
// A non-zero result ends the loop.
int view_loop_poll(ViewTrackers& t);
// The change detection: true when a frame is to be drawn.
bool view_frame_due(const ViewTrackers& t);
// Draws one frame and does the bookkeeping after it.
void view_frame(int mode, ViewTrackers& t);

// The threshold check of the tilt: flattens a small tilt, switches to 3D from
// TILT_3D on unless the view flags ask for the flat board only.
void view_tilt_threshold();
// The candidate box, set bar and link stub sizes from the view, the style
// flags and the cell size.
void compute_3d_sizes();
// The Truth cell filter (filter bits 3 of the toolbar filter word, sizes of
// sets in bits 6..13): -1 when a set with open_count open candidates is not
// drawn, else its emphasis (1 for the smallest size when several are chosen).
int truth_filter_emphasis(int open_count, int filter_word);
// True when the key handler's answer ends the loop at once.
bool key_answer_ends_loop(int answer);
// The make-and-solve loop of REQ_BATCH: each pass makes a puzzle and solves
// it, then the engine is idle for a moment (g_stop 1, the model lock let go).
// It ends after the pass in which g_batch_mode was cleared (the GUI's "Make a
// New Puzzle") or the maker or the solver was stopped, leaving g_batch_mode 0
// and g_stop 1 and answering VL_REBUILD; when the engine is asked to quit it
// ends at once with VL_EXIT.
int run_batch();
// The end of one batch pass: a short solution with exactly one step of more
// than two truths is saved to the dump file; the solver's bit is cleared.
void batch_pass_report();
// The chain recorder's text in lines of the overlay: a line ends before a '-'
// or '=' outside parentheses once it holds more than CHAIN_LINE_SOFT
// characters, or after CHAIN_LINE_MAX; at most CHAIN_TEXT_LINES lines. Fills
// the first character and the length of each line; returns the line count.
inline constexpr int CHAIN_TEXT_LINES = 3;
inline constexpr int CHAIN_LINE_SOFT = 90;
inline constexpr int CHAIN_LINE_MAX = 110;
int split_chain_text(const char* text, int* start, int* len);
