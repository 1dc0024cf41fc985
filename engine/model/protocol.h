// The words, bits and codes between the GUI thread and the engine thread.
//
// Rules both sides follow:
//  - A request is stored by assignment: a newer request replaces a pending one.
//    The GUI stores command bits by assignment as well; engine code that adds a
//    bit (CMD_NO_AUTO) ORs it in.
//  - view_loop(0) clears g_command and g_request on entry, so a start control
//    tests g_stop first: while g_stop is 0 (a long operation runs) it only sets
//    g_stop to 1; while it is 1 it stores its request or command. The GUI
//    tests through its own stop (stop_long_operation), which also takes an
//    operation asked for and not yet begun as one that runs, and a frame's
//    own evaluation of its path as none.
//  - The engine sets g_stop to 0 when a long operation starts and to 1 when it
//    ends; every rebuild cycle ends with g_stop = 1. An operation the user
//    asked for (a solve, a find, a navigator run) starts through
//    begin_user_operation, which keeps a stop asked for since the ask.
//  - The view loop polls in this order: key mailbox, select-candidate pick,
//    reload request, command word, request word, change detection.
//  - The key mailbox holds one key; a second key overwrites the first; the
//    engine takes it with exchange(0).
//  - A reload is posted by writing g_reload_index and g_load_kind first and
//    then g_reload = 1 with release order; the current puzzle's index
//    (g_puzzle_index) changes only when the load is done.
//  - Board hand-over: the engine sets g_board_pending to 1 and posts
//    CB_BOARD_READY; the panel draws the board image and stores 0.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"

// ---- Request bits (g_request), in the order tool_command tests them --------
enum : int {
  REQ_BATCH = 0x80,
  REQ_SINGLES = 0x100,
  REQ_CLEAR_CELL_COLOURS = 0x40,
  REQ_CLEAR_CAND_MARKS = 0x400,
  REQ_CLEAR_USER_MARKS = 0x200000,
  REQ_RESTORE_ORIGINAL = 0x400000,
  REQ_REBUILD = 1,
  REQ_UNDO = 0x20,
  REQ_REDO = 0x200,
  REQ_BASE_COVER = 0x8000,
  REQ_NEW_PUZZLE = 2,
  REQ_EDIT_GROUP = 0x800,
  REQ_EDIT_ALL_GROUPS = 0x2000,
  REQ_END_GROUP_EDIT = 0x1000,
  REQ_REMOVE_LINKS = 0x4000,
  REQ_ALL_ELIMS = 0x40000,
  REQ_CLEANUP_BUFFER = 0x80000,
};

// The request bits in precedence order: the first one set in g_request decides.
inline constexpr int kRequestOrder[] = {
    REQ_BATCH,         REQ_SINGLES,      REQ_CLEAR_CELL_COLOURS, REQ_CLEAR_CAND_MARKS,
    REQ_CLEAR_USER_MARKS, REQ_RESTORE_ORIGINAL, REQ_REBUILD,     REQ_UNDO,
    REQ_REDO,          REQ_BASE_COVER,   REQ_NEW_PUZZLE,         REQ_EDIT_GROUP,
    REQ_EDIT_ALL_GROUPS, REQ_END_GROUP_EDIT, REQ_REMOVE_LINKS,  REQ_ALL_ELIMS,
    REQ_CLEANUP_BUFFER,
};

// ---- Command bits (g_command) ----------------------------------------------
enum : int {
  // tested by view_command, in this order
  CMD_PASTE_GRID = 0x100000,
  CMD_PASTE_SETS = 0x20,
  CMD_PASTE_NRCZT = 0x80,
  CMD_PASTE_RIBBON = 0x40,
  CMD_PASTE_EUREKA = 0x4000,
  CMD_PASTE_EUREKA_ASIS = 0x8000,
  CMD_ADD_EUREKA = 0x10000,
  CMD_ADD_EUREKA_ASIS = 0x20000,
  CMD_NICE_LOOP = 1,
  CMD_BACKTRACK = 2,
  CMD_BACKTRACK_SAVE = 0x4000000,
  CMD_QUICK_EDIT = 0x100,
  CMD_NEW_EDIT = 0x200,
  CMD_CONVERT_TRUTHS = 0x2000000,
  CMD_COVER_GROUPS = 8,
  CMD_TOGGLE_ASSUMES = 0x80000,
  // left to the outer level (engine_main)
  CMD_REEVAL = 0x1000,
  CMD_FIND = 0x8000000,
  CMD_SOLVE = 4,
  CMD_CHAOS = 0x40000000,
  // read elsewhere
  CMD_NO_AUTO = 0x10,
  CMD_SOLVE2 = 0x40000,
  CMD_EDIT_SAVE = 0x400,
  CMD_EDIT_ABORT = 0x800,
  CMD_EDIT_ADD_CANDS = 0x1000000,
};

// The command bits view_command tests, in its order.
inline constexpr int kViewCommandOrder[] = {
    CMD_PASTE_GRID, CMD_PASTE_SETS,    CMD_PASTE_NRCZT,     CMD_PASTE_RIBBON,
    CMD_PASTE_EUREKA, CMD_PASTE_EUREKA_ASIS, CMD_ADD_EUREKA, CMD_ADD_EUREKA_ASIS,
    CMD_NICE_LOOP,  CMD_BACKTRACK,     CMD_BACKTRACK_SAVE,  CMD_QUICK_EDIT,
    CMD_NEW_EDIT,   CMD_CONVERT_TRUTHS, CMD_COVER_GROUPS,   CMD_TOGGLE_ASSUMES,
};
// The bits view_command leaves to engine_main (it answers VL_ESCAPE and keeps them).
inline constexpr int CMD_OUTER_MASK = CMD_REEVAL | CMD_FIND | CMD_SOLVE | CMD_CHAOS;

// ---- View loop result codes -------------------------------------------------
enum : int {
  VL_NONE = 0,
  VL_PICKED = 6,
  VL_ESCAPE = 27,
  VL_NEW_EDIT = 69,
  VL_QUICK_EDIT = 101,
  VL_QUIT = 113,
  VL_REBUILD_QUIET = 1000,
  VL_NEW_PUZZLE = 1001,
  VL_POLL = 1005,
  VL_EXIT = 1006,
  VL_RELOAD = 1007,
  VL_REBUILD = 1008,
  VL_PASTE_GRID = 1009,
  VL_SINGLES = 1010,
  VL_PASTE_NRCZT = 1013,
  VL_PASTE_SETS = 1014,
  VL_PASTE_NICE_LOOP = 1016,
  VL_PASTE_EUREKA = 1017,
  VL_PASTE_EUREKA_ASIS = 1018,
  VL_ADD_EUREKA = 1019,
  VL_ADD_EUREKA_ASIS = 1020,
  VL_PASTE_RIBBON = 1021,
};

// ---- Logic mode bits (g_logic_mode) ----------------------------------------
enum : uint32_t {
  MODE_MORE_DETAIL = 0x10,
  MODE_LOG_PATHS = 0x100,
  MODE_APPLY_VS = 0x200,
  MODE_SHOW_FINS = 0x400,
  MODE_LINKS_TO_ELIMS = 0x1000,
  MODE_TRUTHS = 0x8000,
  MODE_STRONG_LINKS = 0x80000,
  MODE_APPLY_AURS = 0x400000,
  MODE_NO_MULTI_ELIM = 0x1000000,
  MODE_IGNORE_BOXLINE = 0x2000000,
  MODE_CANDIDATES = 0x4000000,
  MODE_COVER_GROUPS = 0x8000000,
  MODE_IGNORE_SINGLES = 0x10000000,
  MODE_AUTO = 0x20000000,
  MODE_EDIT_MASK = 0x0c008000,
};

// ---- Keys, modifiers, mouse buttons ----------------------------------------
enum : int {
  KEY_SPECIAL = 300,
  KEY_LEFT = 316,
  KEY_UP = 317,
  KEY_RIGHT = 318,
  KEY_DOWN = 319,
};
enum : int { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CONTROL = 4 };
enum : int { MOUSE_LEFT = 1, MOUSE_RIGHT = 2 };

// ---- Callbacks, panel texts, load kinds ------------------------------------
enum : int {
  CB_THREAD_EXIT = 2,
  CB_APPLY_COLOURS = 14,
  CB_CLEAR_LOG = 16,
  CB_SET_TEXT = 17,
  CB_BOARD_READY = 102,
  CB_COUNTERS_CHANGED = 104,
  CB_ASK_USER = 106,
};
enum : int { PANEL_VALUES = 1, PANEL_LABELS = 2, PANEL_STATUS = 4 };
// Load modes: the cube and title only; the cube, title and settings; the
// backup file. The cube-only mode is for load_puzzle's callers alone: the
// loads of the load loop (g_load_kind) are LOAD_PFILE, from the start-up's
// on, or LOAD_BACKUP.
enum : int { LOAD_CUBE_ONLY = 0, LOAD_PFILE = 1, LOAD_BACKUP = 3 };

// ---- Style word (g_style_flags) ---------------------------------------------
enum : int {
  STYLE_CUBES = 0x2,             // candidates as cubes (see STYLE_CUBES_MASK)
  STYLE_LINK_ZONES = 0x4,
  STYLE_ZONES = 0x8,             // elimination zones
  STYLE_PERSPECTIVE = 0x10,      // 3D points and walls in perspective
  STYLE_VALUES = 0x20,           // values drawn large in 3D (see STYLE_VALUES_MASK)
  STYLE_HIDE_DGM_ELIMS = 0x40,   // "Hide Diagram Eliminations": no elimination row
  STYLE_TRUTH_ZONES = 0x80,
  STYLE_ALS_HIGHLIGHT = 0x100,   // the ALS of a chosen cover are highlighted
  STYLE_SHADOWS = 0x200,         // shadows on the back plane
  STYLE_TOP_WALL = 0x400,
  STYLE_HIDE_LOGIC = 0x800,
  STYLE_LARGER = 0x2000,         // candidate size steps
  STYLE_SMALLER = 0x8000,
  STYLE_SIZE_1 = 0x40000,        // the four 3D sizes
  STYLE_SIZE_2 = 0x80000,
  STYLE_SIZE_3 = 0x100000,
  STYLE_SIZE_4 = 0x200000,
  // The set bars of a path read sizes 2 to 4 as their bar styles.
  STYLE_THIN_BARS = STYLE_SIZE_2,
  STYLE_WHITE_BARS = STYLE_SIZE_3,
  STYLE_GREY_BARS = STYLE_SIZE_4,
  STYLE_ALL_LINK_CANDS = 0x400000,
  STYLE_HIDE_VALUES = 0x800000,  // hide assigned values
  STYLE_ALL_ELIMS = 0x1000000,   // "Show All Eliminates"
  STYLE_DIGIT_LABELS = 0x2000000,
  STYLE_HIDE_CANDS = 0x8000000,  // "Hide Candidates"
};
inline constexpr int STYLE_3D_SIZES = STYLE_SIZE_1 | STYLE_SIZE_2 | STYLE_SIZE_3 | STYLE_SIZE_4;
inline constexpr int STYLE_BAR_MASK = STYLE_THIN_BARS | STYLE_WHITE_BARS | STYLE_GREY_BARS;
// Cube style: this mask equal to STYLE_CUBES; large values: this mask equal to
// STYLE_VALUES.
inline constexpr int STYLE_CUBES_MASK = STYLE_HIDE_CANDS | STYLE_CUBES;
inline constexpr int STYLE_VALUES_MASK = STYLE_HIDE_VALUES | STYLE_VALUES;
// Bits whose change forces a full redraw.
inline constexpr int STYLE_REDRAW_BITS = STYLE_HIDE_CANDS | STYLE_HIDE_VALUES;

// ---- Toolbar filter word (g_filter_digits) -------------------------------------
// Bits 0-2 the cell filter (0 Cell, 1 Hatch, 2 Hide, 3 Truth); bit d+5 digit d
// selected (the Truth filter reads bits 6-13 as the truth sizes 1-8).
inline constexpr int FILTER_MODE_MASK = 0x7;
inline constexpr int FILTER_TRUTH = 3;

// The log routine's in-place flag (in the kind argument of log_text).
inline constexpr int LOG_INPLACE = 0x1000;

// ---- The shared words ------------------------------------------------------
extern SharedWord<int> g_request;        // one pending request bit
extern SharedWord<int> g_command;        // command bits
extern SharedWord<int> g_stop;           // 1 idle or stop requested, 0 a long operation runs
// 1 while a frame of the view loop evaluates and draws its path, which also
// runs with g_stop 0: the GUI's park waits it out as part of the engine's turn
// rather than taking it for a long operation.
extern SharedWord<int> g_frame_evaluating;
extern SharedWord<uint32_t> g_logic_mode;
extern SharedWord<int> g_redraw;         // a new frame is needed
extern SharedWord<int> g_key;            // one-key mailbox
extern SharedWord<int> g_modifiers;      // MOD_* bits
extern SharedWord<int> g_mouse_x;
extern SharedWord<int> g_mouse_y;
extern SharedWord<int> g_mouse_buttons;  // MOUSE_* bits
// The presses of the display panel's buttons, each counted once as the panel
// receives it: their number and the last MOUSE_PRESS_RING of them, each with
// its place and the buttons then held in one word, written before the number
// (release). The GUI thread alone posts them. A press the GUI gives to the
// candidate editor (the mode was on when it came) carries MOUSE_PRESS_TO_EDITOR
// with its buttons, and goes to no mouse operation; the editor takes each such
// press as a click of its own, in order, also one whose button was up again
// before it looked.
constexpr uint32_t MOUSE_PRESS_RING = 64;
static_assert((MOUSE_PRESS_RING & (MOUSE_PRESS_RING - 1)) == 0, "the ring's slots and tags wrap with the count");
constexpr int MOUSE_PRESS_TO_EDITOR = 0x80;
extern SharedWord<uint32_t> g_mouse_presses;
extern SharedWord<uint64_t> g_mouse_press_ring[MOUSE_PRESS_RING];
// A press at (x, y) of the display panel with buttons (MOUSE_* bits) held.
void post_press(int x, int y, int buttons);
// The press after the one numbered *seen: its place and buttons, and *seen
// its number. False when none came after it. Presses the ring no longer
// holds are passed over.
bool take_press(uint32_t* seen, int* x, int* y, int* buttons);
extern SharedWord<int> g_reload;         // load request (release after index and kind)
extern SharedWord<int> g_load_kind;      // LOAD_PFILE or LOAD_BACKUP
extern SharedWord<int> g_puzzle_index;   // the current puzzle's row in the current file
extern SharedWord<int> g_reload_index;   // the row a reload asks for
extern SharedWord<int> g_board_pending;  // board-image hand-over
extern SharedWord<int> g_panel_dirty;    // PANEL_* texts waiting to be shown
extern SharedWord<int> g_clear_mark_bits;  // 4 red, 8 blue, 12 both
extern SharedWord<int> g_select_mode;    // 0 off, 1 waiting for a pick, 2 or 5 picked
extern SharedWord<int> g_select_command; // the command word that started the pick mode
extern SharedWord<int> g_engine_running; // 1 once the engine thread runs

// State flags the GUI keeps and the engine reads.
extern SharedWord<int> g_solver_window_open;
extern SharedWord<int> g_step_selection_pending;
extern SharedWord<int> g_interface_level;  // 0 simple, 2 full
extern SharedWord<int> g_batch_mode;
extern SharedWord<int> g_cand_edit_on;
extern SharedWord<int> g_chain_mode;

// Option words that menus change while the engine draws.
extern SharedWord<int> g_style_flags;     // STYLE_* bits, kept with each puzzle
extern SharedWord<int> g_filter_digits;  // toolbar filter word
extern SharedWord<float> g_opacity;      // logic visibility, 0..1

// Stores a reload request: index and kind first, then the flag with release
// order, as the engine reads them after an acquire load of g_reload.
void post_reload(int puzzle_index, int load_kind);

// ---- A stop for an operation that has not begun yet ------------------------
// g_stop cannot carry a stop typed between the ask for an operation and its
// start: the engine is idle then (g_stop 1), and the operation lowers the word
// as it begins. g_stop_request carries it: the GUI raises it on Escape and on
// every other stop control, an ask clears it, and the operation reads it where
// it begins.
extern SharedWord<int> g_stop_request;

// Engine: 1 from the take of a new puzzle's request until the maker's search
// has ended (0 again, at the latest, when the view loop is entered anew). The
// request word is cleared as the request is taken, and the maker begins only
// after the turn's end has let the lock go: this word keeps the run one that
// the user asked for meanwhile, and while the maker searches.
extern SharedWord<int> g_new_puzzle_run;

// The command bits whose operations begin with begin_user_operation.
inline constexpr int CMD_USER_OPERATIONS = CMD_FIND | CMD_SOLVE | CMD_SOLVE2 | CMD_CHAOS;

// GUI: asks for an operation that begins with begin_user_operation, by its
// command bit (CMD_USER_OPERATIONS) or its request bit (REQ_BATCH,
// REQ_NEW_PUZZLE). A stop
// asked for before is forgotten: it belonged to an earlier operation. The
// word is stored with release order, after the navigator's settings of the run.
void post_user_command(int command);
void post_user_request(int request);

// GUI: the user asks to stop what runs or is about to begin. Raises
// g_stop_request and then reads g_stop: true when a long operation runs
// (g_stop 0), which the caller stops by storing g_stop = 1 when it is one to
// stop. Raised first, so that an operation that begins meanwhile either finds
// the request or shows g_stop 0 here.
bool request_stop();

// GUI: true while an operation of CMD_USER_OPERATIONS is asked for and the
// engine has not finished it (the command word keeps its bit until the
// rebuild that ran it ends), while a new puzzle is asked for and until the
// maker's search has ended (g_new_puzzle_run), and while the batch loop is
// asked for or runs, also in the moment between two of its passes, where
// g_stop is 1.
bool user_operation_asked();

// Engine: where an operation that the user asked for begins, or goes on after
// a step that marked the engine idle: g_stop = 0, unless a stop was requested
// since the ask; then g_stop stays 1 and the operation ends at its first test.
void begin_user_operation();
